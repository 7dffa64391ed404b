/*
 * Picks the message for a report whose first query came back empty and, before a query runs, gets
 * missing estimate summaries worked out. Both start from the query's EstimateID parameter. textFor
 * looks that estimate up together with its run status and answers the never-run, partly-deleted or
 * unfinished text, falling back to the exporter's general text. missingSummaries asks the database
 * to complete the summaries and answers a text only when that estimate still lacks them; the four
 * text builders compose the full messages.
 */
#include "NoResultsNotice.h"

#include "basExporter.h"

#include "AppError.h"

#include <optional>

namespace NoResultsNotice {

namespace {

// The estimate the query is run for: the value of its EstimateID parameter.
std::optional<qlonglong> estimateOf(const dao::QueryDef& query) {
    // Only the first EstimateID parameter (in any letter case) that has a value decides: a whole
    // number gives the estimate, and any other value ends the search with none. Parameters with
    // another name or no value are passed over.
    for (int k = 0; k < query.parameterCount(); ++k) {
        const dao::Parameter& p = query.Parameters(k);
        if (p.name.compare(QLatin1String("EstimateID"), Qt::CaseInsensitive) != 0 || !p.value.isValid())
            continue;
        bool whole = false;
        const qlonglong id = p.value.toLongLong(&whole);
        if (whole) return id;
        break;
    }
    return std::nullopt;
}

} // namespace

QString textFor(const dao::Database& db, const dao::QueryDef& query) {
    if (const std::optional<qlonglong> id = estimateOf(query)) {
        // A left join, so an estimate with no status row still comes back, with Null status
        // fields.
        const dao::Recordset estimate = db.OpenRecordset(
            QStringLiteral(
                "SELECT E.Name, S.ReplicatesStored, S.ReplicatesPlanned, S.RunFinished, S.Removal FROM "
                "tblESTIMATE_DEFINITION AS E LEFT JOIN tblEstimateRunStatus AS S ON S.EstimateID = "
                "E.EstimateID WHERE E.EstimateID = ?"),
            {*id});
        // No such estimate: the parameter is wrong.
        if (!estimate.isEOF()) {
            const QString name = estimate.Fields(0).toString().trimmed();
            // Null RunFinished, as when no status row exists: the estimate was never run.
            if (!estimate.Fields(3).isValid()) return neverRunText(name);
            // 1: its delete stopped part-way (what is left is an unfinished run's, never to be reported).
            if (estimate.Fields(3).toInt() == 0 && estimate.Fields(4).toInt() == 1)
                return partlyDeletedText(name);
            // RunFinished 0 without a stopped delete: the text names stored and planned
            // replicates, for example 40 of 100.
            if (estimate.Fields(3).toInt() == 0)
                return unfinishedText(name, estimate.Fields(1).toInt(), estimate.Fields(2).toInt());
        }
    }
    // Also reached for a finished run, an unknown estimate, or a query without a usable
    // EstimateID.
    return basExporter::NoResultsText();
}

QString missingSummaries(dao::Database& db, const dao::QueryDef& query) {
    const std::optional<qlonglong> id = estimateOf(query);
    // Nothing is done unless this estimate is listed among those without summaries; the ID is
    // narrowed to 32 bits for the lookup.
    if (!id || !db.EstimatesWithoutSummaries().contains(qint32(*id))) return QString();
    QString why;
    try {
        // A failure here is not raised: its description becomes the reason the text gives the
        // user.
        db.CompleteEstimateSummaries();
    } catch (const AppError& e) {
        why = e.description();
    }
    // Asked again: if completing stored the summaries, the report can go on.
    if (!db.EstimatesWithoutSummaries().contains(qint32(*id))) return QString();
    const dao::Recordset estimate = db.OpenRecordset(
        QStringLiteral("SELECT Name FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?"), {*id});
    // No error was raised yet the summaries are still missing, so the text puts it down to another
    // writer.
    if (why.isEmpty()) why = QStringLiteral("another user or program changed the estimate meanwhile.");
    return missingSummariesText(estimate.Fields(0).toString().trimmed(), why);
}

QString missingSummariesText(const QString& estimateName, const QString& why) {
    return QStringLiteral("Operation cancelled.  The estimate '") + estimateName +
           QStringLiteral("' was run by an earlier version of the program, which did not store its summaries "
                          "(standard errors, percentiles and catch totals), and they could not be worked out "
                          "now: ") +
           why +
           QStringLiteral("  Export the report again when no other user or program is saving to the survey "
                          "database: the summaries are then worked out first.");
}

QString partlyDeletedText(const QString& estimateName) {
    return QStringLiteral("Operation cancelled.  The delete of the estimate '") + estimateName +
           QStringLiteral(
               "' stopped before it was done, so it has no results to report.  Delete the estimate "
               "configuration again in Vostra to remove the rest.");
}

QString unfinishedText(const QString& estimateName, qint32 stored, qint32 planned) {
    return QStringLiteral("Operation cancelled.  The last run of the estimate '") + estimateName +
           QStringLiteral("' did not finish (%1 of %2 replicates were stored), so it has no results to "
                          "report.  Run the estimate again in Vostra, then export the report.")
               .arg(stored)
               .arg(planned);
}

QString neverRunText(const QString& estimateName) {
    return QStringLiteral("Operation cancelled.  The estimate '") + estimateName +
           QStringLiteral("' has not been run, so it has no results to report.  Run the estimate in "
                          "Vostra, then export the report.");
}

} // namespace NoResultsNotice
