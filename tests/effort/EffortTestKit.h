#pragma once

// What the tests of the gear-count and effort windows share: the boxes shown and the log entries
// written, a record key's values as bound, another process that holds the survey file as another
// user would, and a box presenter that answers the lock question.

#include "MInterface.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>
#include <sqlite3.h>

#include <functional>
#include <iostream>
#include <string>

namespace efforttest {

inline const QString kLockTitle = QStringLiteral("Temporary edit lock");

inline QStringList prompts() {
    QStringList out;
    for (const auto& s : MessageService::shown())
        out << s.prompt;
    return out;
}

inline QList<EventLog::Entry> entriesOfType(int type) {
    QList<EventLog::Entry> out;
    for (const auto& e : EventLog::readAll())
        if (e.type == type) out << e;
    return out;
}

// The three key values of a record key ("1|02-Jul-2008 06:00|3") as the tables store them.
inline QVariantList keyParams(const QString& key) {
    const QStringList p = key.split(QLatin1Char('|'));
    return {p[0].toInt(), MInterface::ParseKeyDate(p[1]).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            p[2].toInt()};
}

// Child mode of a test program: holds the file until told to let go.
//   write: BEGIN IMMEDIATE and a write, so that our first write meets the lock;
//   read:  a read transaction, so that our writes go through and our commit meets the lock.
inline int holdFile(const std::string& mode, const char* path) {
    sqlite3* db = nullptr;
    sqlite3_open(path, &db);
    sqlite3_busy_timeout(db, 2000);
    if (mode == "write")
        sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE tblSpecies SET Description = 'held' WHERE SpeciesID = 3;",
                     nullptr, nullptr, nullptr);
    else
        sqlite3_exec(db, "BEGIN; SELECT COUNT(*) FROM tblSpecies;", nullptr, nullptr, nullptr);
    std::cout << "holding" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    const int ended = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    std::cout << "ended " << ended << std::endl;
    sqlite3_close(db);
    return 0;
}

// Starts this test program again as the holder; true once it holds the file.
inline bool startHolder(QProcess& holder, const char* mode, const QString& path) {
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--hold"), QLatin1String(mode), path});
    return holder.waitForReadyRead(5000) && holder.readLine().trimmed() == QByteArray("holding");
}

inline bool releaseHolder(QProcess& holder) {
    holder.write("go\n");
    return holder.waitForFinished(5000);
}

// Answers the boxes: the lock box after letting the other user go (when told to), every other box
// with its default button.
class LockPresenter : public MessageService::Presenter {
public:
    std::function<void()> release;
    int answer = vb::Retry;
    int lockBoxes = 0;
    int messageBox(const QString&, int style, const QString& title) override {
        if (title != kLockTitle) return MessageService::defaultAnswer(style);
        ++lockBoxes;
        if (release) release();
        return answer;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override {
        return {};
    }
    QString fileDialog(bool, const FileDialogRequest&) override { return {}; }
};

} // namespace efforttest
