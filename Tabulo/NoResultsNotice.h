#pragma once

#include "dao/Database.h"
#include "dao/QueryDef.h"

#include <QString>

// What a report says when its first query gives no rows. The estimate summaries list nothing for an
// estimate whose last run did not finish, or that was never run: the parameters are right, the
// estimate has to be run in Vostra, and the report says so (or, for what a delete that stopped part-way
// left, that it is to be deleted again). Any other empty result is put down to the
// parameter values, as it always was. An estimate that finished without storing its summaries (run by an
// earlier version of the program) has them worked out before the report reads them, or the report
// says that they are missing.
namespace NoResultsNotice {

// The text for the query as it was run (its parameter values set): for a query with an EstimateID
// parameter that names an estimate of the file without a finished run, which of the two it is;
// otherwise basExporter's NoResultsText(). Database errors are raised.
QString textFor(const dao::Database& db, const dao::QueryDef& query);

QString unfinishedText(const QString& estimateName, qint32 stored, qint32 planned);
// What is left of an estimate whose delete stopped part-way.
QString partlyDeletedText(const QString& estimateName);
QString neverRunText(const QString& estimateName);

// Before the query runs: a query with an EstimateID parameter naming a finished estimate whose
// summaries are not stored (its run was one of an earlier version of the program, which stored none)
// gets them worked out now. Answers empty when there is nothing missing (any more); otherwise the
// text saying that they are missing, why they could not be worked out, and how to get them.
QString missingSummaries(dao::Database& db, const dao::QueryDef& query);

QString missingSummariesText(const QString& estimateName, const QString& why);

} // namespace NoResultsNotice
