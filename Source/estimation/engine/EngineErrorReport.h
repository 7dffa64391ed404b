#pragma once

#include "EngineFault.h"

#include <string>
#include <string_view>

namespace vostra::engine {

// The engine's common error report. The calculations of this library show and log nothing: they
// throw EngineFault (or return their Null result), and the engine step that called them reports the
// fault with its own texts, in this order:
//   1. log an error entry (type 1, empty user) through the error service: errorLogText();
//   2. show errorMessageText() titled kUnexpectedErrorTitle, button set 0 (OK), style 16 (critical);
//   3. clear the run's continue flag and leave the step (rolling back its transaction, if any).
// reportFault() does steps 1 and 2 through an EngineReportSink; step 3 is the engine's.

inline constexpr std::string_view kLogTextStart = "Vostra Application Error::MAINCODE::";

// Texts of one engine step: the procedure name of the log entry, the lead and the closing text of
// the message, and what the log entry puts before the procedure name (one procedure's entries have
// always left out the module).
struct StepErrorTexts {
    std::string_view procedure;
    std::string_view lead;
    std::string_view closing;
    std::string_view logStart = kLogTextStart;
};
inline constexpr std::string_view kUnexpectedErrorTitle = "Unexpected Error";
inline constexpr int kMessageButtonSetOk = 0;
inline constexpr int kMessageStyleCritical = 16;
inline constexpr std::string_view kCheckScenarioClosing = "  Check the scenario definition.";

// The CPUE step: reports a CpueStepFault thrown by CpueCalc.
inline constexpr StepErrorTexts kSubCpueTexts{
    "subCpue",
    "An error occurred in the main Cpue algorithm('subCpue'). Error number = ", kCheckScenarioClosing};
// The Ibar step: reports a fault thrown by IbarCalc.
inline constexpr StepErrorTexts kSubIBarTexts{
    "subIBar",
    "An error occurred in the main Ibar procedure: 'subIbar'. Error number = ", kCheckScenarioClosing};
// The Pbar step: reports a fault thrown by PbarCalc.
inline constexpr StepErrorTexts kSubPbarTexts{
    "subPbar",
    "An error occurred in the main Pbar procedure: 'subPbar'. Error number = ", kCheckScenarioClosing};
// The catch expansion: reports a fault thrown by catchFromPointValues.
inline constexpr StepErrorTexts kSubOutputCatchTexts{
    "subOUTPUT_CATCH", "An error occurred in the Catch output procedure: 'subOUTPUT_CATCH'. Error number = ",
    kCheckScenarioClosing};

// "<logStart><procedure>.  Error: <description>.  Error Source: <source>."
std::string errorLogText(const StepErrorTexts& texts, const EngineFault& fault);
// "<lead><number>, Error Description: <description><closing>"
std::string errorMessageText(const StepErrorTexts& texts, const EngineFault& fault);

// Where the engine's reports go: the error service's log and the message box service. The engine
// plugs in the real services; tests record what would have been shown.
class EngineReportSink {
public:
    virtual ~EngineReportSink() = default;
    // An error entry (type 1) with an empty user argument.
    virtual void logError(const std::string& message) = 0;
    // A modal message with the given title, button set and style (buttons + icon).
    virtual void showMessage(const std::string& prompt, const std::string& title, int buttonSet,
                             int style) = 0;
};

// Steps 1 and 2 of the common error report.
void reportFault(EngineReportSink& sink, const StepErrorTexts& texts, const EngineFault& fault);

} // namespace vostra::engine
