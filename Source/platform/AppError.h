#pragma once

#include <QList>
#include <QString>
#include <stdexcept>
#include <utility>

// A report that a procedure on an error's way up wants written to the event log and shown. It
// travels with the error instead of being shown where it was made: the write runner rolls the
// failed write back first and only then hands the reports on, in the order they were added, so
// no box ever waits on the user while a transaction holds the file.
struct ErrorReport {
    QString text;
    int logType = 1;       // event-log entry type (1 error, 2 warning, 4 information); 0: not logged
    int displayStyle = 16; // message-box style of the error display; -1: not shown
};

// The one error type that travels upward through the program. It carries what every handler
// reports: a number (engine error numbers live in dao/DaoErrors.h; the program's own are
// 25000 for settings and 30000 for refused input), the source that raised it, and a
// description fit to show a user.
class AppError : public std::runtime_error {
public:
    AppError() : AppError(0, QString(), QString()) {}
    AppError(long number, QString source, QString description);

    long number() const noexcept { return m_number; }
    const QString& source() const noexcept { return m_source; }
    const QString& description() const noexcept { return m_description; }

    // The same error handed on with another description, as handlers do when they add a hint.
    // Its reports go along.
    AppError withDescription(const QString& description) const;

    // Reports added on the way up, oldest first. A handler adds its own to the error it caught and
    // raises that same error again (throw;).
    const QList<ErrorReport>& reports() const noexcept { return m_reports; }
    void addReport(ErrorReport report) { m_reports.append(std::move(report)); }
    QList<ErrorReport> takeReports() { return std::exchange(m_reports, {}); }

private:
    long m_number;
    QString m_source;
    QString m_description;
    QList<ErrorReport> m_reports;
};
