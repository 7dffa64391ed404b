#include "NoResultsNotice.h"

#include "basExporter.h"

namespace NoResultsNotice {

QString textFor(const dao::Database& db, const dao::QueryDef& query) {
    for (int k = 0; k < query.parameterCount(); ++k) {
        const dao::Parameter& p = query.Parameters(k);
        if (p.name.compare(QLatin1String("EstimateID"), Qt::CaseInsensitive) != 0 || !p.value.isValid())
            continue;
        bool whole = false;
        const qlonglong id = p.value.toLongLong(&whole);
        if (!whole) break;
        const dao::Recordset estimate = db.OpenRecordset(
            QStringLiteral(
                "SELECT E.Name, S.ReplicatesStored, S.ReplicatesPlanned, S.RunFinished FROM "
                "tblESTIMATE_DEFINITION AS E LEFT JOIN tblEstimateRunStatus AS S ON S.EstimateID = "
                "E.EstimateID WHERE E.EstimateID = ?"),
            {id});
        if (estimate.isEOF()) break; // no such estimate: the parameter is wrong
        const QString name = estimate.Fields(0).toString().trimmed();
        if (!estimate.Fields(3).isValid()) return neverRunText(name);
        if (estimate.Fields(3).toInt() == 0)
            return unfinishedText(name, estimate.Fields(1).toInt(), estimate.Fields(2).toInt());
        break;
    }
    return basExporter::NoResultsText();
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
