#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The program's event log: an append-only text file per user, readable by people and by tests.
// Each entry is a header line and the entry text, kept exactly as written (line breaks and tabs
// included):
//
//   @@ 2009-03-03T14:05:00 type=1 source=Vostra id=1 length=123
//   <123 characters of text>
//
// The file is $VOSTRA_EVENT_LOG when set, else events.log in the desktop's state folder for the
// program (~/.local/state/Vostra/events.log).
class EventLog {
public:
    enum Type { Error = 1, Warning = 2, Information = 4 };

    struct Entry {
        QDateTime time;
        int type = 0;
        QString source;
        int eventId = 0;
        QString text;
    };

    static QString filePath();
    static void setFilePath(const QString& path);

    // Appends one entry; false when the file could not be written (the caller decides whether
    // that matters; the error service does not).
    static bool report(int type, const QString& source, int eventId, const QString& text);

    // Every entry of the file, oldest first; entries that cannot be read are skipped.
    static QList<Entry> readAll();
};
