#include "TaggedValue.h"

#include "CheckedMath.h"
#include "EngineFault.h"

#include <cstdio>

namespace vostra::engine {

double TaggedValue::otherToDouble() const {
    switch (kind()) {
    case Kind::Empty:
        return 0.0;
    case Kind::Null:
        throw EngineFault::invalidUseOfNull();
    case Kind::Boolean:
        return std::get<bool>(m_value) ? -1.0 : 0.0;
    case Kind::Int16:
        return std::get<std::int16_t>(m_value);
    case Kind::Int32:
        return std::get<std::int32_t>(m_value);
    case Kind::Double:
        return std::get<double>(m_value);
    }
    throw EngineFault::typeMismatch();
}

// Values outside the 16-bit range, such as Int32 40000, fail in the checked helper after the
// widening to double.
std::int16_t TaggedValue::toInt16() const {
    return checked::toInt16(toDouble());
}
std::int32_t TaggedValue::toInt32() const {
    return checked::toInt32(toDouble());
}
float TaggedValue::toSingle() const {
    return checked::toSingle(toDouble());
}
// Any nonzero value is true, so 0.5 and True (-1) both give true.
bool TaggedValue::toBool() const {
    return toDouble() != 0.0;
}

std::string TaggedValue::toString() const {
    char buffer[64];
    switch (kind()) {
    case Kind::Empty:
        return "Empty";
    case Kind::Null:
        return "Null";
    case Kind::Boolean:
        return std::get<bool>(m_value) ? "True" : "False";
    case Kind::Int16:
        std::snprintf(buffer, sizeof buffer, "%d (Int16)", std::get<std::int16_t>(m_value));
        return buffer;
    case Kind::Int32:
        std::snprintf(buffer, sizeof buffer, "%d (Int32)", static_cast<int>(std::get<std::int32_t>(m_value)));
        return buffer;
    case Kind::Double:
        // Seventeen significant digits print a double exactly enough to read back, so 0.1 shows as
        // 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.17g", std::get<double>(m_value));
        return buffer;
    }
    return "?";
}

// Variant equality compares the alternative first, so Int16 3 and Int32 3 differ here, while
// equals() finds them equal.
bool operator==(const TaggedValue& a, const TaggedValue& b) {
    return a.m_value == b.m_value;
}

// Empty converts to 0, so equals(Empty, Int32 0) is true.
std::optional<bool> equals(const TaggedValue& a, const TaggedValue& b) {
    if (a.isNull() || b.isNull()) return std::nullopt;
    return a.toDouble() == b.toDouble();
}

std::optional<bool> greaterThan(const TaggedValue& a, const TaggedValue& b) {
    if (a.isNull() || b.isNull()) return std::nullopt;
    return a.toDouble() > b.toDouble();
}

std::optional<bool> lessThan(const TaggedValue& a, const TaggedValue& b) {
    if (a.isNull() || b.isNull()) return std::nullopt;
    return a.toDouble() < b.toDouble();
}

} // namespace vostra::engine
