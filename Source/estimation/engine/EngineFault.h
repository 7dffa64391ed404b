#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vostra::engine {

// A run-time fault inside an engine calculation, carrying what the engine's error report needs:
// the error number, its description and its source. The numbers and texts of the arithmetic and
// subscript faults are the ones the program has always logged ("Overflow", "Division by zero", ...),
// so a log entry written from one of these reads as it always did.
class EngineFault : public std::runtime_error {
public:
    // Numbers of the run-time faults the calculations can meet.
    static constexpr std::int32_t kInvalidProcedureCall = 5;
    static constexpr std::int32_t kOverflow = 6;
    static constexpr std::int32_t kSubscriptOutOfRange = 9;
    static constexpr std::int32_t kDivisionByZero = 11;
    static constexpr std::int32_t kTypeMismatch = 13;
    static constexpr std::int32_t kInvalidUseOfNull = 94;

    // Source of a run-time fault raised by the program itself (not by a class of its own).
    static constexpr const char* kRuntimeSource = "Vostra";

    EngineFault(std::int32_t number, std::string description, std::string source = kRuntimeSource);

    std::int32_t number() const noexcept { return m_number; }
    const std::string& description() const noexcept { return m_description; }
    const std::string& source() const noexcept { return m_source; }

    static EngineFault overflow();
    static EngineFault divisionByZero();
    static EngineFault subscriptOutOfRange();
    static EngineFault typeMismatch();
    static EngineFault invalidUseOfNull();
    static EngineFault invalidProcedureCall();

private:
    std::int32_t m_number;
    std::string m_description;
    std::string m_source;
};

// A fault that CpueCalc does not turn into its all-Null result but passes on to the CPUE step, which
// reports it as any fault of that step: an overflow in the plain Mean of Ratios sum formed after the
// curve fit has given up (see MRatiosSum.h).
class CpueStepFault : public EngineFault {
public:
    explicit CpueStepFault(const EngineFault& cause);
};

} // namespace vostra::engine
