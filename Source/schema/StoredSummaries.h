#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct sqlite3;

// The summaries of a finished estimate worked out from the replicates stored in the file, for a run
// that did not store them itself: a run of an earlier version of the program (finished before the file
// was brought up to version 3, or while it was), or one whose summaries an interrupted upgrade had not
// yet stored. They are added up by the run's own code (EstimateSummaries), fed with the rows in the
// order the run wrote them, so that they equal what the run would have stored.
//
// Errors are raised as SurveySchema::UpgradeError (SQLite's result code and a text); nothing is
// written then.
namespace StoredSummaries {

// The finished estimates of the file that have output but none of the three summaries, by identifier:
// a look by key for each estimate's status, cheap enough for every open.
std::vector<std::int32_t> missing(sqlite3* db);

// Works out the summaries of the finished estimate and stores them. The replicates are read some
// 20,000 rows at a time, each part a statement of its own that has ended before the next begins, so
// that the file is never kept from another user for longer than a part; `step` is told the share done
// (0 to 1) after each part. The rows go in in one short transaction, after a look that the estimate's
// run is still the finished one that was read (not removed or run again meanwhile) and that nobody
// has stored its summaries meanwhile; when either look fails nothing is written and the answer is
// false. Must not be called inside a transaction.
bool store(sqlite3* db, std::int32_t estimateId, const std::function<void(double share)>& step = {});

} // namespace StoredSummaries
