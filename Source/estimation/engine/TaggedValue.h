#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace vostra::engine {

// A field of the engine that holds Empty, Null, a Boolean, a 16- or 32-bit integer or a 64-bit
// float. Empty is a value never assigned: it is not Null and counts as 0 in arithmetic and in
// comparisons. Null means "no value": arithmetic on it is a fault, and a comparison with it is
// neither true nor false (the comparisons return std::nullopt; isTrue() reads that as false, which
// is how an If statement treats it). True counts as -1, the way it is stored in the output tables.
class TaggedValue {
public:
    enum class Kind { Empty, Null, Boolean, Int16, Int32, Double };

    TaggedValue() = default; // Empty
    TaggedValue(bool value) : m_value(value) {}
    TaggedValue(std::int16_t value) : m_value(value) {}
    TaggedValue(std::int32_t value) : m_value(value) {}
    TaggedValue(double value) : m_value(value) {}
    // Guard against a float or a pointer picking a surprising alternative (a plain int is Int32).
    TaggedValue(float) = delete;
    TaggedValue(const char*) = delete;

    static TaggedValue empty() { return {}; }
    // Inline, as kind() and toDouble()'s usual cases (a Double, an Int32): the bootstrap asks them for
    // every element it draws.
    static TaggedValue null() {
        TaggedValue v;
        v.m_value = NullTag{};
        return v;
    }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    // A number, Boolean or Empty: something arithmetic can use.
    bool isNumeric() const { return !isNull(); }

    // The value as a 64-bit float: Empty is 0, True -1, False 0; Null is a fault (invalid use of Null).
    double toDouble() const {
        if (const double* d = std::get_if<double>(&m_value)) return *d;
        if (const std::int32_t* i = std::get_if<std::int32_t>(&m_value)) return *i;
        return otherToDouble();
    }
    // Conversions to an integer round half to even and fault when out of range or Null.
    std::int16_t toInt16() const;
    std::int32_t toInt32() const;
    // Rounded to single precision (overflow fault beyond its range).
    float toSingle() const;
    // The Boolean it holds (a number is True when not 0); Null is a fault.
    bool toBool() const;

    // Readable form for logs and test messages: "Empty", "Null", "True", "3 (Int16)", "0.25".
    std::string toString() const;

    // Same kind and same value; Null equals Null here (this is identity, not the program's "=").
    friend bool operator==(const TaggedValue& a, const TaggedValue& b);

private:
    double otherToDouble() const;

    struct NullTag {
        friend bool operator==(NullTag, NullTag) { return true; }
    };
    std::variant<std::monostate, NullTag, bool, std::int16_t, std::int32_t, double> m_value;
};

// The program's comparisons: std::nullopt when either side is Null, else the numeric outcome.
std::optional<bool> equals(const TaggedValue& a, const TaggedValue& b);
std::optional<bool> greaterThan(const TaggedValue& a, const TaggedValue& b);
std::optional<bool> lessThan(const TaggedValue& a, const TaggedValue& b);
// How an If statement reads a comparison: Null counts as false.
inline bool isTrue(std::optional<bool> outcome) {
    return outcome.value_or(false);
}

} // namespace vostra::engine
