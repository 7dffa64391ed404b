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
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append)) return false;
    // An entry that a program killed while writing it left cut short ends without its line break: the
    // next entry begins on a line of its own all the same.
    QByteArray last;
    if (f.size() > 0 && f.seek(f.size() - 1)) last = f.read(1);
    const QString entry = QStringLiteral("%1@@ %2 type=%3 source=%4 id=%5 length=%6\n%7\n")
                              .arg(QLatin1String(!last.isEmpty() && last != "\n" ? "\n" : ""))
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

namespace {

const QRegularExpression& headerLine() {
    static const QRegularExpression header(
        QStringLiteral(R"(^@@ (\S+) type=(\d+) source=(\S*) id=(\d+) length=(\d+)\n)"),
        QRegularExpression::MultilineOption);
    return header;
}

bool headerAt(const QString& all, qsizetype pos) {
    return headerLine()
        .match(all, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

// The first header line that begins after `pos`; -1 when none does.
qsizetype nextHeader(const QString& all, qsizetype pos) {
    for (qsizetype at = all.indexOf(QStringLiteral("\n@@ "), pos); at >= 0;
         at = all.indexOf(QStringLiteral("\n@@ "), at + 1))
        if (headerAt(all, at + 1)) return at + 1;
    return -1;
}

} // namespace

QList<EventLog::Entry> EventLog::readAll() {
    QList<Entry> entries;
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly)) return entries;
    const QString all = QString::fromUtf8(f.readAll());
    qsizetype pos = 0;
    while (pos < all.size()) {
        const auto m = headerLine().match(all, pos, QRegularExpression::NormalMatch,
                                          QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) {
            // Skip to the next header line.
            pos = nextHeader(all, pos);
            if (pos < 0) break;
            continue;
        }
        const qsizetype length = m.captured(5).toLongLong();
        const qsizetype end = m.capturedEnd() + length;
        // A whole entry ends where its length says, with its line break, and the next entry (or the
        // end of the file) follows. One that a program killed while writing it was cut short: it is
        // skipped, and the reading goes on at the next header after its own, which its length may
        // reach past.
        const bool whole = length >= 0 && end < all.size() && all.at(end) == QLatin1Char('\n') &&
                           (end + 1 == all.size() || headerAt(all, end + 1));
        if (!whole) {
            pos = nextHeader(all, m.capturedStart());
            if (pos < 0) break;
            continue;
        }
        Entry e;
        e.time = QDateTime::fromString(m.captured(1), Qt::ISODate);
        e.type = m.captured(2).toInt();
        e.source = m.captured(3).replace(QLatin1Char('_'), QLatin1Char(' '));
        e.eventId = m.captured(4).toInt();
        e.text = all.mid(m.capturedEnd(), length);
        entries << e;
        pos = end + 1;
    }
    return entries;
}
