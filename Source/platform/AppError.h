#pragma once

#include <QString>
#include <stdexcept>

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
    AppError withDescription(const QString& description) const { return {m_number, m_source, description}; }

private:
    long m_number;
    QString m_source;
    QString m_description;
};
