#pragma once

#include "AppError.h"
#include "EngineFault.h"
#include "TaggedValue.h"
#include "dao/PreparedStatement.h"

#include <QString>
#include <QVariant>
#include <cstddef>

namespace vostra::cpue {

// A database value as the engine holds it: NULL is Null, an integer that fits 32 bits is Int32, any
// other number Double. A text that reads as a number counts as that number; any other text counts as
// Null (the columns the engine reads are numeric).
engine::TaggedValue taggedValueOf(const dao::PreparedStatement& statement, int column);
engine::TaggedValue taggedValueOf(const QVariant& value);

// "?,?,?": the bound values of an IN (...) list of count entries.
QString sqlPlaceholders(std::size_t count);

// A database fault as the engine reports it: number, description and source of the AppError.
engine::EngineFault engineFaultOf(const AppError& error);

} // namespace vostra::cpue
