#pragma once

#include "AppError.h"

#include <QString>

// Why a survey database could not be opened, in the words both programs show: the file, the reason
// (not a survey database, damaged, made by a newer version, locked, being compacted, kept in a
// write-ahead log by another program, read-only, gone) with what the user can do about it, and which
// database is still open. `program` is the program telling it ("Vostra", "Tabulo").
namespace DatabaseOpenFailure {

QString text(const QString& path, const AppError& error, const QString& program);

} // namespace DatabaseOpenFailure
