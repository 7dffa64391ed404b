#pragma once

#include <QString>

// The survey file the opening benchmarks work on: the demo database with catch interviews of a
// season added (each with three species rows and one other observer) until the file has about
// the size asked for.
namespace SurveyFile {
void make(const QString& path, qint64 bytes);
}
