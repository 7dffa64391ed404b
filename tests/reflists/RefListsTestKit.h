#pragma once

// Shared by the tests of the list editors and the pickers: a survey database made from the
// schema and the fixture of this folder, read-backs, and what the scripted boxes showed.

#include "AppGlobals.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "basEditPassword.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

#include <QFile>
#include <QWidget>
#include <QtTest>

namespace reflists_test {

inline const QString kPassword = QStringLiteral("Secret1");

inline QString fixtureSql() {
    QFile f(QStringLiteral(REFLISTS_TEST_DIR "/reflists_fixture.sql"));
    if (!f.open(QIODevice::ReadOnly)) qFatal("fixture missing");
    return QString::fromUtf8(f.readAll());
}

// A fresh database: the schema, the fixture (unless bare), then extra; opened as the program's
// database on a workspace of its own.
inline QString openSurvey(const testsupport::Sandbox& box, const QString& extra = QString(),
                          bool bare = false) {
    static int n = 0;
    const QString path = box.path(QStringLiteral("survey%1.db3").arg(++n));
    SurveySchema::createSurveyDatabase(path, (bare ? QString() : fixtureSql()) + QLatin1Char('\n') + extra);
    g_oWorkspace = dao::DBEngine::CreateWorkspace();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    return path;
}

inline void closeSurvey() {
    g_oDatabase.Close();
    g_oDatabase = dao::Database();
    g_oWorkspace = dao::Workspace();
}

inline QVariant scalar(const QString& sql, const QVariantList& params = {}) {
    const dao::Recordset rs = g_oDatabase.OpenRecordset(sql, params);
    return rs.isEOF() ? QVariant() : rs.Fields(0);
}
inline qlonglong count(const QString& sql, const QVariantList& params = {}) {
    return scalar(sql, params).toLongLong();
}

// Every row of a table as text, sorted: a fingerprint to compare before and after.
inline QStringList tableRows(const QString& table) {
    const dao::Recordset rs = g_oDatabase.OpenRecordset(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
    QStringList rows;
    for (const auto& row : rs.rows()) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}
inline QStringList surveySnapshot() {
    QStringList all;
    for (const QString& t : g_oDatabase.TableDefNames())
        all << t + QStringLiteral(": ") + tableRows(t).join(QStringLiteral("; "));
    return all;
}

// The next password prompt is answered with the system password (or another text).
inline void answerPassword(const QString& typed = kPassword) {
    MessageService::queueForm({typed});
}

inline QList<MessageService::Shown> shownOf(const QString& kind) {
    QList<MessageService::Shown> out;
    for (const auto& s : MessageService::shown())
        if (s.kind == kind) out << s;
    return out;
}
inline QStringList titlesShown() {
    QStringList titles;
    for (const auto& s : shownOf(QStringLiteral("message")))
        titles << s.title;
    return titles;
}
inline int passwordPrompts() {
    return int(shownOf(QStringLiteral("form")).size());
}

inline QList<EventLog::Entry> errorEntries() {
    QList<EventLog::Entry> out;
    for (const auto& e : EventLog::readAll())
        if (e.type == EventLog::Error) out << e;
    return out;
}

template <class T> T* child(QWidget* w, const char* name) {
    T* c = w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!c) qFatal("no control %s", name);
    return c;
}

} // namespace reflists_test
