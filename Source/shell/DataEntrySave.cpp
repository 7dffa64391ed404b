/*
 * Turns a window's Command into a request for the write runner on the global workspace, runs it,
 * then maps the runner's outcome to an End and calls the window's handler for that outcome.
 */
#include "DataEntrySave.h"

#include "AppGlobals.h"
#include "MInterface.h"
#include "WriteRunner.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"

namespace DataEntrySave {

End run(const Command& command) {
    WriteRequest request;
    request.write = command.write;
    request.onFailure = command.onFailure;
    request.passOverNoTransaction = command.passesOverNoTransaction;
    request.source = command.source;
    // Runs for each lock. The lock box sets answer, which stays Cancel unless the box changes it;
    // the answer is logged when the window asked for that, and only Retry makes the runner write
    // again.
    request.retryOnLock = [&command](const AppError& e) {
        int answer = vb::Cancel;
        const QString shown =
            MInterface::ReportRecordLockError(e.number(), e.description(), command.action, answer, QString());
        if (command.logLock) command.logLock(e, answer, shown);
        return answer == vb::Retry;
    };
    const WriteResult result = WriteRunner(g_oWorkspace).run(request);
    switch (result.outcome) {
    case WriteOutcome::Committed:
        return End::Committed;
    case WriteOutcome::Lock:
        return End::Lock;
    case WriteOutcome::Duplicate:
        if (command.onDuplicate) {
            command.onDuplicate();
            return End::Duplicate;
        }
        break;
    case WriteOutcome::Failed:
        if (result.error.number() == dao::err::RelatedRecordRequired && command.onItemGone) {
            command.onItemGone(result.error);
            return End::ItemGone;
        }
        break;
    }
    // Reached for a duplicate with no onDuplicate, and for a failure that is not a missing related
    // record or that has no onItemGone.
    command.onUnexpected(result.error);
    return End::Failed;
}

} // namespace DataEntrySave
