#pragma once

#include "FieldProblem.h"

#include <QString>
#include <QtGlobal>
#include <limits>

// What a whole-number column of a survey record can hold, as the program and the estimation read
// it back: an Integer column 16 bits, a Long (whole number) column 32 bits, and a count that the
// estimation reads as a 16-bit integer (gear counts, units of gear) at most 32,767. SQLite itself
// would store any 64-bit value, so the windows check every typed number against its column before
// a save, and the record editors refuse what slipped past.
struct WholeNumberRange {
    qint64 minimum = 0;
    qint64 maximum = 0;

    constexpr bool holds(qint64 value) const { return value >= minimum && value <= maximum; }
    constexpr bool holds(double value) const { return value >= double(minimum) && value <= double(maximum); }

    // An Integer column: -32,768 to 32,767.
    static constexpr WholeNumberRange integer() { return {-32768, 32767}; }
    // A Long (whole number) column: a 32-bit value.
    static constexpr WholeNumberRange wholeNumber() {
        return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    }
    // A count kept in a Long column: 0 to 2,147,483,647.
    static constexpr WholeNumberRange count() { return {0, std::numeric_limits<qint32>::max()}; }
    // A count the estimation reads as a 16-bit integer: 0 to 32,767.
    static constexpr WholeNumberRange count16() { return {0, 32767}; }

    constexpr bool operator==(const WholeNumberRange&) const = default;
};

namespace WholeNumber {

// A number as a box or cell holds it.
struct Reading {
    enum Kind { Value, Empty, NotANumber, OutOfRange };
    Kind kind = Empty;
    qint64 value = 0; // for Value only

    bool fits() const { return kind == Value; }
};

// Reads a typed whole number (blanks around it, an optional sign); digits beyond what 64 bits hold
// still read as out of range, never as "not a number".
Reading read(const QString& text, WholeNumberRange range);

// The tooltip of a field whose number does not fit: "This number is too large: the largest number
// this field holds is 32,767."
QString reason(WholeNumberRange range, bool tooLarge = true);

// Adds a problem (field, row and column taken from where, the reason from the range) when the value
// lies outside the range; true when it fits. Texts that are empty or no number at all pass: the
// window's own rules deal with them.
bool check(const QString& text, WholeNumberRange range, const FieldProblem& where, FieldProblems& problems);
bool check(double value, WholeNumberRange range, const FieldProblem& where, FieldProblems& problems);

// For values already typed (the record editors): error 6 "Overflow" from source when out of range.
void require(qint64 value, WholeNumberRange range, const QString& source);

// The summary after a refused save whose only red items are numbers that do not fit.
QString summaryText();

} // namespace WholeNumber
