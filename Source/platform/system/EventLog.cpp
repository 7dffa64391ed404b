#include "EventLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
QString g_path;
}

QString EventLog::filePath() {
    if (!g_path.isEmpty()) return g_path;
    const QString env = qEnvironmentVariable("VOSTRA_EVENT_LOG");
    if (!env.isEmpty()) return env;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Vostra/events.log");
}

void EventLog::setFilePath(const QString& path) {
    g_path = path;
}

bool EventLog::report(int type, const QString& source, int eventId, const QString& text) {
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QString entry = QStringLiteral("@@ %1 type=%2 source=%3 id=%4 length=%5\n%6\n")
                              .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                              .arg(type)
                              .arg(QString(source).replace(QLatin1Char(' '), QLatin1Char('_')))
                              .arg(eventId)
                              .arg(text.size())
                              .arg(text);
    // One write per entry, so that two programs appending at once do not interleave lines.
    const QByteArray bytes = entry.toUtf8();
    return f.write(bytes) == bytes.size();
}

QList<EventLog::Entry> EventLog::readAll() {
    QList<Entry> entries;
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly)) return entries;
    const QString all = QString::fromUtf8(f.readAll());
    static const QRegularExpression header(
        QStringLiteral(R"(^@@ (\S+) type=(\d+) source=(\S*) id=(\d+) length=(\d+)\n)"),
        QRegularExpression::MultilineOption);
    qsizetype pos = 0;
    while (pos < all.size()) {
        const auto m = header.match(all, pos, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) {
            // Skip to the next header line.
            const qsizetype next = all.indexOf(QStringLiteral("\n@@ "), pos);
            if (next < 0) break;
            pos = next + 1;
            continue;
        }
        Entry e;
        e.time = QDateTime::fromString(m.captured(1), Qt::ISODate);
        e.type = m.captured(2).toInt();
        e.source = m.captured(3).replace(QLatin1Char('_'), QLatin1Char(' '));
        e.eventId = m.captured(4).toInt();
        const qsizetype length = m.captured(5).toLongLong();
        e.text = all.mid(m.capturedEnd(), length);
        entries << e;
        pos = m.capturedEnd() + length + 1;
    }
    return entries;
}
