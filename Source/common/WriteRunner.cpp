/*
 * Runs each save inside one transaction and retries on a lock when the request asks. The reports a
 * refused write carries go either to a presenter set by setReportPresenter or to g_oError. The
 * presenter is one process-wide static shared by every runner. presentReports takes the reports
 * off the error, so each is shown once.
 */
#include "WriteRunner.h"

#include "AppGlobals.h"
#include "dao/DaoErrors.h"
#include "dao/TransactionScope.h"

namespace {

WriteRunner::ReportPresenter& presenter() {
    static WriteRunner::ReportPresenter p;
    return p;
}

void presentWithErrorService(const ErrorReport& report, const AppError& error) {
    // A log type of zero or less skips the log and a negative display style skips the box, so a
    // report may be logged only, shown only, or both.
    if (report.logType > 0) g_oError.ErrorLog(report.text, report.logType, QString(), error);
    if (report.displayStyle >= 0)
        g_oError.ErrorDisplay(report.text, report.displayStyle, g_oApp.Title(), error);
}

} // namespace

void WriteRunner::setReportPresenter(ReportPresenter p) {
    presenter() = std::move(p);
}

void WriteRunner::presentReports(AppError& error) {
    const QList<ErrorReport> reports = error.takeReports();
    for (const ErrorReport& report : reports) {
        if (presenter())
            presenter()(report, error);
        else
            presentWithErrorService(report, error);
    }
}

WriteOutcome WriteRunner::outcomeOf(long errorNumber) {
    if (errorNumber == dao::err::DuplicateKey) return WriteOutcome::Duplicate;
    if (dao::err::isLock(errorNumber)) return WriteOutcome::Lock;
    return WriteOutcome::Failed;
}

WriteResult WriteRunner::run(const WriteRequest& request) const {
    WriteResult result;
    // A first save soon after a big file was opened waits for its check for damage: said, and with
    // the windows painting, rather than inside SQLite without a word.
    if (m_workspace.transactionLevel() == 0) m_workspace.AwaitChecks();
    for (;;) {
        ++result.attempts;
        AppError failure;
        bool stillPending = false; // this write's transaction was open when the refusal came
        try {
            TransactionScope transaction(m_workspace);
            try {
                request.write();
                transaction.commit();
                result.outcome = WriteOutcome::Committed;
                result.error = AppError();
                return result;
            } catch (...) {
                // Read before rethrowing, because the scope rolls back as the exception leaves
                // this block.
                stillPending = transaction.pending();
                throw; // the scope rolls back on the way out, before anything is shown
            }
        } catch (const AppError& e) {
            failure = e;
        } catch (const std::exception& e) {
            // A library exception becomes an Engine error under the request's source; an exception
            // of any other type leaves run uncaught.
            failure = AppError(dao::err::Engine, request.source, QString::fromLocal8Bit(e.what()));
        }

        // onFailure runs before presentReports, so any report it adds is shown with the rest,
        // last.
        if (request.onFailure) request.onFailure(failure);
        presentReports(failure);

        // Passed over only when the request allows it and this write's transaction was no longer
        // pending when the refusal came; the result keeps the 3034.
        if (request.passOverNoTransaction && failure.number() == dao::err::NoTransaction && !stillPending) {
            result.outcome = WriteOutcome::Committed;
            result.error = failure;
            return result;
        }
        result.outcome = outcomeOf(failure.number());
        result.error = failure;
        if (result.outcome == WriteOutcome::Lock && request.retryOnLock && request.retryOnLock(failure))
            continue;
        return result;
    }
}
