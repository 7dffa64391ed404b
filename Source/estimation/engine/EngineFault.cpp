/*
 * Builds the engine's run-time faults: each factory pairs one of the header's fault numbers with
 * its fixed text and the default source, and CpueStepFault copies any such fault so the CPUE step
 * can report it.
 */
#include "EngineFault.h"

#include <utility>

namespace vostra::engine {

// The base runtime_error is built first, so it copies the description before m_description takes
// it by move; what() and description() give the same text.
EngineFault::EngineFault(std::int32_t number, std::string description, std::string source)
    : std::runtime_error(description), m_number(number), m_description(std::move(description)),
      m_source(std::move(source)) {}

EngineFault EngineFault::overflow() {
    return {kOverflow, "Overflow"};
}
EngineFault EngineFault::divisionByZero() {
    return {kDivisionByZero, "Division by zero"};
}
EngineFault EngineFault::subscriptOutOfRange() {
    return {kSubscriptOutOfRange, "Subscript out of range"};
}
EngineFault EngineFault::typeMismatch() {
    return {kTypeMismatch, "Type mismatch"};
}
EngineFault EngineFault::invalidUseOfNull() {
    return {kInvalidUseOfNull, "Invalid use of Null"};
}
EngineFault EngineFault::invalidProcedureCall() {
    return {kInvalidProcedureCall, "Invalid procedure call or argument"};
}

// Keeps the cause's number, description and source unchanged.
CpueStepFault::CpueStepFault(const EngineFault& cause) : EngineFault(cause) {}

} // namespace vostra::engine
