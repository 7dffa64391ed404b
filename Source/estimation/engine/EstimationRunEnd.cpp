#include "EstimationRunImpl.h"

#include "dao/DaoErrors.h"

#include <algorithm>

namespace vostra::engine {

using namespace runparts;

// What the end message tells of the strata that went to review and the replicates the catch
// totals leave out.
texts::RunReview EstimationRun::Impl::reviewOf(const std::vector<OutputRow>& summaryRows,
                                               std::int32_t reps) const {
    texts::RunReview review;
    review.strataWithoutEstimate = summaries.strataWithoutEstimate();
    review.strataReviewed = std::max<std::int64_t>(review.strataWithoutEstimate,
                                                   std::count(reviewKept.begin(), reviewKept.end(), char(1)));
    review.replicates = std::max(0, reps - 1);
    for (const OutputRow& row : summaryRows) {
        // tblOUTPUT_CatchTotals: ..., Replicates (keys[4]), ReplicatesLeftOut (keys[5]).
        if (row.table != OutputRow::Table::CatchTotals || row.keys[5] <= 0) continue;
        ++review.speciesLeavingOut;
        review.replicatesLeftOut = std::max<std::int64_t>(review.replicatesLeftOut, row.keys[5]);
    }
    return review;
}

// An error that ends the run: what happened to the survey file is said as such (another user's
// lock, a full disk, the file moved, the run's output or mark gone); anything else is a fault of
// the run.
RunOutcome EstimationRun::Impl::endWith(const AppError& e, bool started) {
    if (dao::err::isLock(e.number()))
        return stopSaying(e, started, texts::lockStopText(lockHeldMs, writers != nullptr),
                          texts::kLockStopTitle);
    if (e.number() == dao::err::FileMoved)
        return stopSaying(e, started, QString::fromLatin1(texts::kFileMovedPrompt), texts::kFileMovedTitle);
    if (e.number() == dao::err::DiskFull)
        return stopSaying(e, started, QString::fromLatin1(texts::kDiskFullStopPrompt),
                          texts::kDiskFullStopTitle);
    if (e.number() == EstimateRunStatus::kOutputRemovedError)
        return stopSaying(e, started, QString::fromLatin1(texts::kOutputRemovedPrompt),
                          texts::kRunStoppedTitle);
    if (e.number() == EstimateRunStatus::kDefinitionRemovedError)
        return stopSaying(e, started, QString::fromLatin1(texts::kDefinitionRemovedPrompt),
                          texts::kRunStoppedTitle);
    if (e.number() == EstimateRunStatus::kRunElsewhereError)
        // Said as when the mark shows the other run at the start; what this run has pending goes,
        // the other run's rows stay.
        return stop(started, RunOutcome::Halted, logTextOf(e), [&] {
            host.showMessage(QString::fromLatin1(texts::kRunElsewherePrompt), host.programTitle(), 0,
                             kExclamationBox);
        });
    if (e.number() == EstimateRunStatus::kMarkLostError)
        return stopSaying(e, started, QString::fromLatin1(texts::kMarkLostPrompt).arg(e.description()),
                          texts::kRunStoppedTitle);
    return fail(faultOf(e), started);
}

// The survey file let the run go no further, through no fault of its scenario: what was committed
// stays (whole replicates, an unfinished run), the rest is rolled back.
RunOutcome EstimationRun::Impl::stopSaying(const AppError& e, bool started, const QString& prompt,
                                           const char* title) {
    return stop(started, RunOutcome::Halted, logTextOf(e),
                [&] { host.showMessage(prompt, QString::fromLatin1(title), 0, kMessageStyleCritical); });
}

QString EstimationRun::Impl::logTextOf(const AppError& e) {
    return QStringLiteral("Vostra Application Error::MAINCODE::ESTIMATE.  Error: %1.  Error Source: %2.")
        .arg(e.description(), e.source());
}

// Raised when the run's mark was lost while it ran.
void EstimationRun::Impl::keepMark() const {
    if (runMark && !runMark->kept())
        throw AppError(EstimateRunStatus::kMarkLostError, QStringLiteral("MAINCODE.ESTIMATE"),
                       runMark->why());
}

RunOutcome EstimationRun::Impl::fail(const EngineFault& fault, bool started) {
    return stop(started, RunOutcome::Failed, q(errorLogText(kEstimateTexts, fault)), [&] {
        host.showMessage(q(errorMessageText(kEstimateTexts, fault)), q(std::string(kUnexpectedErrorTitle)),
                         kMessageButtonSetOk, kMessageStyleCritical);
    });
}

// Ends a run that cannot go on: the passes ahead and the output not yet committed are dropped,
// then the error is logged and told, once.
template <typename Tell>
RunOutcome EstimationRun::Impl::stop(bool started, RunOutcome outcome, const QString& logText, Tell tell) {
    queue.clear();
    output.reset();
    pool.reset();
    if (writers) {
        try {
            writers->rollbackPending();
        } catch (...) {
        }
    }
    host.logError(logText);
    tell();
    endOfRun();
    writers.reset();
    if (started) host.runFinished();
    return outcome;
}

// The end of the passes: a halt, told, or the run's summaries and its last commit, the completion
// message and the offer to compact the file.
// The user stopped the run while a read waited for a pause in other users' saves: nothing was stored.
RunOutcome EstimationRun::Impl::cancelled(bool started) {
    host.setStatusText(QString::fromLatin1(texts::kStartCancelledStatus));
    endOfRun();
    if (started) host.runFinished();
    return RunOutcome::Cancelled;
}

RunOutcome EstimationRun::Impl::finishRun(std::int32_t reps, bool halted) {
    const std::int32_t estimateId = st.definition.EstimateID;
    issuing = kNoPass;
    queue.clear();
    pool.reset();
    settleOutput();
    texts::RunReview review;
    if (!halted && st.m_bContinue) {
        // The summaries go in with the run's last rows, before the run is marked finished.
        if (lastCommittedRep >= 0) summaries.replicateDone(lastCommittedRep);
        issuing = totalPasses;
        const std::vector<OutputRow> summaryRows = summaries.rows();
        review = reviewOf(summaryRows, reps);
        review.rowsLeftOut = leftOutCount;
        review.leftOut = leftOut;
        review.leftOutListed = leftOutListed;
        for (const OutputRow& row : summaryRows)
            writerCall(kOutputSummaryTexts, false, {row});
        issuing = kNoPass;
        settleOutput();
    }
    if (halted || !st.m_bContinue) {
        // Everything written before the halt stays.
        commitOutput();
        output.reset();
        writers.reset();
        host.showMessage(QString::fromLatin1(texts::kHaltPrompt), QString::fromLatin1(texts::kHaltTitle), 0,
                         kMessageStyleCritical);
        endOfRun();
        return RunOutcome::Halted;
    }
    keepMark();
    OutputCall finished;
    finished.kind = OutputCall::Kind::Status;
    finished.pass = totalPasses;
    finished.estimateId = estimateId;
    finished.planned = reps;
    finished.stored = reps;
    finished.finished = true;
    pushOutput(std::move(finished));
    settleOutput();
    commitOutput();
    output.reset();
    writers.reset();

    host.setStatusText(QStringLiteral("Catch statistics successfully generated!"));
    host.showMessage(texts::completionText(review), QStringLiteral("Vostra"), 0, kInformationBox);
    host.hideProgress();
    if (host.showMessage(QString::fromLatin1(texts::kCompactQuestion), host.programTitle(), 4,
                         kYesNoQuestionNo) == kAnswerYes) {
        host.setStatusText(QStringLiteral("Compacting database.  Please wait..."));
        host.repaintMainWindow();
        host.compactDatabase();
    }
    endOfRun();
    return RunOutcome::Completed;
}

QString texts::completionText(const RunReview& review) {
    QString text = QString::fromLatin1(kEstimatesComplete);
    const std::int64_t without = std::max<std::int64_t>(0, review.strataWithoutEstimate);
    const std::int64_t inReplicates = std::max<std::int64_t>(0, review.strataReviewed - without);
    const auto number = [](std::int64_t n, const char* one, const char* many) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
    };
    if (without > 0 || inReplicates > 0) {
        text += QStringLiteral("  ");
        if (without > 0)
            text += number(without, "stratum has", "strata have") + QStringLiteral(" no estimate");
        if (without > 0 && inReplicates > 0)
            text += QStringLiteral(" and ") + QString::number(inReplicates) + QStringLiteral(" more");
        if (without == 0) text += number(inReplicates, "stratum", "strata");
        if (inReplicates > 0) text += QStringLiteral(" went to review in bootstrap replicates only");
        const bool one = without + inReplicates == 1;
        text += QStringLiteral(": see the table tblOUTPUT_SpecialCasesToReview for what ") +
                QLatin1String(one ? "it" : "they") + QStringLiteral(" lacked.");
        if (without > 0 && inReplicates == 0)
            text += QStringLiteral(" The catch totals of the species leave ") +
                    QLatin1String(one ? "it" : "them") + QStringLiteral(" out.");
        else if (without > 0)
            text +=
                QStringLiteral(" The catch totals of the species leave out the strata without an estimate.");
    }
    if (review.speciesLeavingOut > 0) {
        const bool one = review.speciesLeavingOut == 1;
        text += QStringLiteral("  ") +
                (one ? QStringLiteral("The catch total of 1 species leaves out ")
                     : QStringLiteral("The catch totals of ") + QString::number(review.speciesLeavingOut) +
                           QStringLiteral(" species leave out up to ")) +
                QString::number(review.replicatesLeftOut) + QStringLiteral(" of ") +
                QLatin1String(one ? "its " : "their ") + QString::number(review.replicates) +
                QStringLiteral(" bootstrap replicates (those lacking one of ") +
                QLatin1String(one ? "its" : "their") +
                QStringLiteral(" strata): see ReplicatesLeftOut in the saved query sqryEstimateCatchTotals.");
    }
    if (review.rowsLeftOut > 0) {
        const bool one = review.rowsLeftOut == 1;
        text +=
            QStringLiteral("  ") +
            (one ? QStringLiteral("1 survey row was")
                 : QString::number(review.rowsLeftOut) + QStringLiteral(" survey rows were")) +
            QStringLiteral(" left out of the estimate, because a value that must be a number, a date or an "
                           "identifier is something else: ") +
            review.leftOut.join(QStringLiteral("; "));
        const std::int64_t more = review.rowsLeftOut - review.leftOut.size();
        if (more > 0) text += QStringLiteral("; and %1 more").arg(more);
        text += QLatin1Char('.');
        // Those it does not name are found in the event log.
        if (more > 0 && !review.leftOutListed.isEmpty())
            text += QStringLiteral("  The event log '%1' lists them all.").arg(review.leftOutListed);
    }
    return text;
}

QString texts::leftOutLogText(std::int32_t estimateId, const QString& estimateName, std::int64_t rowsLeftOut,
                              std::int64_t first, const QStringList& rows) {
    // The name is the user's own text, from the survey file.
    const QString estimate = estimateName.isEmpty()
                                 ? QStringLiteral("the estimate with EstimateID %1").arg(estimateId)
                                 : QStringLiteral("the estimate '%1' (EstimateID %2)")
                                       .arg(cpue::namedSurveyText(estimateName))
                                       .arg(estimateId);
    QString text =
        (rowsLeftOut == 1 ? QStringLiteral("1 survey row was")
                          : QString::number(rowsLeftOut) + QStringLiteral(" survey rows were")) +
        QStringLiteral(" left out of a run of %1, because a value that must be a number, a date or "
                       "an identifier is something else")
            .arg(estimate);
    if (first > 0 || rows.size() < rowsLeftOut)
        text += QStringLiteral("; this entry names rows %1 to %2 of them:")
                    .arg(first + 1)
                    .arg(first + rows.size());
    else
        text += QLatin1Char(':');
    for (const QString& row : rows)
        text += QStringLiteral("\r\n\t") + row;
    return text;
}

QString texts::startWaitText(qint64 waitedMs, qint64 pauseMs) {
    const auto seconds = [](qint64 ms) {
        const qint64 n = std::max<qint64>(1, (ms + 999) / 1000);
        return n == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(n);
    };
    return QStringLiteral(
               "Other users or programs have been saving to the survey file for %1 without a pause "
               "of the %2 the estimate needs to read the survey data as it stands at one moment.  "
               "Retry waits on for a pause; Cancel stops the estimate, which then stores nothing.")
        .arg(seconds(waitedMs), seconds(pauseMs));
}

namespace {

// A time the user reads in a message: tenths of a second below ten seconds, whole seconds above.
QString secondsText(qint64 ms) {
    if (ms < 10000) {
        const QString n = QString::number(double(ms) / 1000.0, 'f', 1);
        return n == QLatin1String("1.0") ? QStringLiteral("1 second") : n + QStringLiteral(" seconds");
    }
    return QStringLiteral("%1 seconds").arg((ms + 500) / 1000);
}

} // namespace

QString texts::lockStopText(qint64 heldMs, bool storing) {
    const QString held =
        heldMs > 0
            ? QStringLiteral("has held the survey file for %1 without a pause, longer than the run waits "
                             "for it")
                  .arg(secondsText(heldMs))
            : QStringLiteral("held the survey file where the run could not wait for it");
    return QStringLiteral("Estimation halted.  Another user or program ") + held +
           (storing
                ? QStringLiteral(", so the results could not be stored.  The replicates stored so far are "
                                 "kept; the run did not finish.")
                : QStringLiteral(", so the survey data could not be read.  Nothing was stored.")) +
           QStringLiteral("  Run the estimate again when the file is free.");
}

QString texts::readWaitText(qint64 waitedMs) {
    return QStringLiteral(
               "Other users or programs have been saving to the survey file for %1 without a pause in "
               "which the estimate could read it.  Retry waits on for a pause; Cancel stops the "
               "estimate, which then stores nothing.")
        .arg(secondsText(waitedMs));
}

} // namespace vostra::engine
