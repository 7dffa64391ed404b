/*
 * Builds the program's error, whose description also becomes std::runtime_error's what() text, and
 * copies one with a new description, keeping its reports.
 */
#include "AppError.h"

AppError::AppError(long number, QString source, QString description)
    : std::runtime_error(description.toStdString()), m_number(number), m_source(std::move(source)),
      m_description(std::move(description)) {}

AppError AppError::withDescription(const QString& description) const {
    AppError out(m_number, m_source, description);
    out.m_reports = m_reports;
    return out;
}
