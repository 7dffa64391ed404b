/*
 * Builds a step's log text and message text from its StepErrorTexts and a fault, then sends them
 * through the sink. The log entry goes first, then the message with the fixed title, the OK button
 * set and the critical style.
 */
#include "EngineErrorReport.h"

namespace vostra::engine {

std::string errorLogText(const StepErrorTexts& texts, const EngineFault& fault) {
    // Starts with kLogTextStart unless the step's texts replace it.
    std::string text(texts.logStart);
    text += texts.procedure;
    text += ".  Error: ";
    text += fault.description();
    text += ".  Error Source: ";
    text += fault.source();
    text += ".";
    return text;
}

std::string errorMessageText(const StepErrorTexts& texts, const EngineFault& fault) {
    std::string text(texts.lead);
    // The fault number is written in decimal.
    text += std::to_string(fault.number());
    text += ", Error Description: ";
    text += fault.description();
    text += texts.closing;
    return text;
}

void reportFault(EngineReportSink& sink, const StepErrorTexts& texts, const EngineFault& fault) {
    sink.logError(errorLogText(texts, fault));
    sink.showMessage(errorMessageText(texts, fault), std::string(kUnexpectedErrorTitle), kMessageButtonSetOk,
                     kMessageStyleCritical);
}

} // namespace vostra::engine
