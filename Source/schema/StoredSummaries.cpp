/*
 * Works out and stores the missing summaries of finished estimates from the replicate rows their
 * runs left in the file. missing() picks the estimates to do. store() reads the run's status, then
 * replicate 0, which fixes the strata and species that take part and gives each its index. It then
 * reads the bootstrap replicates in parts of bounded size and feeds every value to
 * EstimateSummaries, matching rows to strata with a Cursor. Finally it writes the summary rows in
 * one transaction, after checking again that the run is unchanged. Each Query resets its statement
 * as soon as its rows end or it fails, so no read stays open between parts.
 */
#include "StoredSummaries.h"

#include "EstimateSummaries.h"
#include "SurveySchema.h"

#include <QString>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace StoredSummaries {

namespace {

// Rows read by one statement at most: a few milliseconds of reading, well inside another user's wait.
constexpr std::int64_t kRowsPerPart = 20000;

using Key = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>;

// Copies the five key columns across in the key's own order.
EstimateSummaries::Stratum stratumOf(const Key& k) {
    return {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), std::get<4>(k)};
}

QString aboutEstimate(std::int32_t estimateId) {
    return QStringLiteral("the summaries of estimate %1 could not be worked out").arg(estimateId);
}

// Every error leaves this file as an UpgradeError carrying SQLite's code and the text "what:
// message".
[[noreturn]] void fail(int code, const QString& what, const QString& message) {
    throw SurveySchema::UpgradeError(code, what + QStringLiteral(": ") + message);
}

// One statement of our own. Once its rows are done (or it fails) it is reset at once: with no
// transaction open that ends the read SQLite began for it, and the file is free again.
class Query {
public:
    // `what`: what fails when the statement does, for the error.
    Query(sqlite3* db, const char* sql, const QString& what) : m_db(db), m_what(what) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK)
            failed(sqlite3_extended_errcode(db));
    }
    ~Query() { sqlite3_finalize(m_st); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Bindings outlive sqlite3_reset, so the estimate bound once at index 1 stays in place while
    // indexes 2 and 3 change for each part.
    Query& bind(int index, std::int64_t value) {
        sqlite3_bind_int64(m_st, index, value);
        return *this;
    }
    Query& bind(int index, const std::optional<double>& value) {
        if (value)
            sqlite3_bind_double(m_st, index, *value);
        else
            sqlite3_bind_null(m_st, index);
        return *this;
    }
    // True while a row is ready. At the end the statement is reset and its bindings are kept. Any
    // other result resets it and throws.
    bool next() {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) failed(sqlite3_extended_errcode(m_db));
        sqlite3_reset(m_st);
        return false;
    }
    // Steps to the end only to reach the reset in next(): it runs the inserts and ends a read
    // whose first row was enough.
    void run() {
        while (next()) {
        }
    }
    std::int32_t integer(int column) const { return sqlite3_column_int(m_st, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_st, column) == SQLITE_NULL; }
    double real(int column) const { return sqlite3_column_double(m_st, column); }
    // The five stratum columns start at `first`, in the order every select here uses: Year, Week,
    // ManagementUnitID, GearTypeID, SpeciesID.
    Key key(int first) const {
        return {integer(first), integer(first + 1), integer(first + 2), integer(first + 3),
                integer(first + 4)};
    }

private:
    // The text is read before the reset, so it is the text of the step that failed.
    [[noreturn]] void failed(int code) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_reset(m_st);
        fail(code, m_what, message);
    }

    sqlite3* m_db;
    QString m_what;
    sqlite3_stmt* m_st = nullptr;
};

void exec(sqlite3* db, const char* sql, const QString& what) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sqlite3_extended_errcode(db), what, QString::fromUtf8(sqlite3_errmsg(db)));
}

// A stratum with a point estimate, as the parts of the replicates look it up.
struct Known {
    // Sorted ascending, as the vectors are filled in std::map order.
    Key key;
    // Position of the key in `points` order, the stratum index that EstimateSummaries was sized
    // with.
    std::size_t stratum = 0;
    // Index into speciesIds. It is 0 and unused for CPUE strata.
    std::size_t species = 0;
};

// Finds the rows of one replicate among the known strata: both come in key order, so a cursor that
// starts again at each replicate finds each row's stratum in passing.
class Cursor {
public:
    explicit Cursor(const std::vector<Known>& known) : m_known(known) {}
    // Needs each replicate's keys in ascending order, which the ORDER BY gives. Keys A < C and
    // rows B then C of replicate 5: B moves the cursor to C and finds nothing, then C is found. A
    // new replicate starts again at 0. m_rep starts at -1, so the first row always restarts.
    const Known* find(std::int32_t rep, const Key& key) {
        if (rep != m_rep) {
            m_rep = rep;
            m_at = 0;
        }
        while (m_at < m_known.size() && m_known[m_at].key < key)
            ++m_at;
        return m_at < m_known.size() && m_known[m_at].key == key ? &m_known[m_at] : nullptr;
    }

private:
    const std::vector<Known>& m_known;
    std::int32_t m_rep = -1;
    std::size_t m_at = 0;
};

} // namespace

// The finished estimates that have a definition, have no row in any summary table, and have catch,
// CPUE or review output.
std::vector<std::int32_t> missing(sqlite3* db) {
    Query query(
        db,
        "SELECT F.EstimateID FROM tblEstimateRunStatus AS F WHERE F.RunFinished = 1 "
        "AND NOT EXISTS (SELECT 1 FROM tblOUTPUT_CatchTotals AS T WHERE T.EstimateID = F.EstimateID) "
        "AND NOT EXISTS (SELECT 1 FROM tblOUTPUT_CatchSummary AS T WHERE T.EstimateID = F.EstimateID) "
        "AND NOT EXISTS (SELECT 1 FROM tblOUTPUT_CpueSummary AS T WHERE T.EstimateID = F.EstimateID) "
        "AND EXISTS (SELECT 1 FROM tblESTIMATE_DEFINITION AS D WHERE D.EstimateID = F.EstimateID) "
        "AND (EXISTS (SELECT 1 FROM tblOUTPUT_CATCH AS C WHERE C.EstimateID = F.EstimateID) "
        "OR EXISTS (SELECT 1 FROM tblOUTPUT_Cpue AS C WHERE C.EstimateID = F.EstimateID) "
        "OR EXISTS (SELECT 1 FROM tblOUTPUT_SpecialCasesToReview AS V WHERE V.EstimateID = "
        "F.EstimateID)) ORDER BY F.EstimateID",
        QStringLiteral("the estimates without summaries could not be looked up"));
    std::vector<std::int32_t> ids;
    while (query.next())
        ids.push_back(query.integer(0));
    return ids;
}

bool store(sqlite3* db, std::int32_t estimateId, const std::function<void(double share)>& step) {
    const QString what = aboutEstimate(estimateId);
    std::int32_t planned = 0;
    std::int32_t replicates = 0;
    {
        Query status(
            db,
            "SELECT ReplicatesPlanned, ReplicatesStored FROM tblEstimateRunStatus WHERE EstimateID = ?1 "
            "AND RunFinished = 1",
            what);
        status.bind(1, estimateId);
        // Not finished or unknown: nothing is done. next() has already reset the statement.
        if (!status.next()) return false;
        planned = status.integer(0);
        replicates = status.integer(1);
        // Ends the read before the long reading that follows.
        status.run();
    }

    // Replicate 0: the strata with a point estimate of the catch or the CPUE, and those sent to review.
    struct Point {
        // Point catch of replicate 0. Rows whose Catch is NULL never set it.
        std::optional<std::int32_t> catchValue;
        bool cpue = false;
        // Stays empty when the CPUE row holds NULL, while `cpue` still marks the stratum.
        std::optional<double> cpueValue;
        bool review = false;
    };
    std::map<Key, Point> points;
    const auto eachRow = [&](const char* sql, const std::function<void(const Query&)>& row) {
        Query q(db, sql, what);
        q.bind(1, estimateId);
        while (q.next())
            row(q);
    };
    eachRow("SELECT Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Catch FROM tblOUTPUT_CATCH WHERE "
            "EstimateID = ?1 AND Replicate = 0 AND Catch IS NOT NULL",
            [&](const Query& q) { points[q.key(0)].catchValue = q.integer(5); });
    eachRow("SELECT Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Cpue FROM tblOUTPUT_Cpue WHERE "
            "EstimateID = ?1 AND Replicate = 0",
            [&](const Query& q) {
                Point& p = points[q.key(0)];
                p.cpue = true;
                if (!q.isNull(5)) p.cpueValue = q.real(5);
            });
    eachRow("SELECT Year, Week, ManagementUnitID, GearTypeID, SpeciesID FROM tblOUTPUT_SpecialCasesToReview "
            "WHERE EstimateID = ?1",
            [&](const Query& q) { points[q.key(0)].review = true; });

    // The estimate's strata of a species: those summed (a point estimate) and those without one.
    std::map<std::int32_t, std::int64_t> strataOfSpecies;
    // A species counts the strata with a point catch or a review. CPUE-only strata add nothing.
    for (const auto& [key, p] : points)
        if (p.catchValue || p.review) ++strataOfSpecies[std::get<4>(key)];
    std::vector<std::int32_t> speciesIds;
    std::vector<std::int64_t> speciesStrata;
    std::map<std::int32_t, std::size_t> speciesIndex;
    // Species indexes follow ascending SpeciesID.
    for (const auto& [id, strata] : strataOfSpecies) {
        speciesIndex[id] = speciesIds.size();
        speciesIds.push_back(id);
        speciesStrata.push_back(strata);
    }

    EstimateSummaries sums(estimateId, points.size(), speciesIds, speciesStrata, replicates);
    std::vector<Known> catches;
    std::vector<Known> cpues;
    // Every key of `points` takes a number, even review-only ones, so the numbers run from 0 to
    // points.size() - 1.
    std::size_t stratum = 0;
    for (const auto& [key, p] : points) {
        if (p.catchValue) {
            // at() finds the species: every key with a catch value was counted above.
            const Known k{key, stratum, speciesIndex.at(std::get<4>(key))};
            sums.catchValue(0, k.stratum, k.species, stratumOf(key), *p.catchValue);
            catches.push_back(k);
        }
        if (p.cpue) {
            sums.cpueValue(0, stratum, stratumOf(key), p.cpueValue);
            cpues.push_back({key, stratum, 0});
        }
        ++stratum;
    }
    sums.replicateDone(0);

    // The bootstrap replicates, a few at a time, in the order the run wrote them.
    Query catchPart(db,
                    "SELECT Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Catch FROM "
                    "tblOUTPUT_CATCH WHERE EstimateID = ?1 AND Replicate >= ?2 AND Replicate < ?3 ORDER BY "
                    "Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID",
                    what);
    Query cpuePart(db,
                   "SELECT Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Cpue FROM "
                   "tblOUTPUT_Cpue WHERE EstimateID = ?1 AND Replicate >= ?2 AND Replicate < ?3 ORDER BY "
                   "Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID",
                   what);
    catchPart.bind(1, estimateId);
    cpuePart.bind(1, estimateId);
    // Whole replicates per part, about kRowsPerPart rows. 800 strata give 25 replicates per part.
    // 30,000 strata give 1, and none give 20,000.
    const std::int64_t perPart =
        std::max<std::int64_t>(1, kRowsPerPart / std::max<std::int64_t>(1, points.size()));
    std::int32_t done = 0; // the replicates up to this one are summed up
    // Replicate 0 is done, so parts cover 1 to replicates - 1. With 101 replicates: [1,26),
    // [26,51), … [76,101).
    for (std::int64_t from = 1; from < replicates; from += perPart) {
        const std::int32_t to = std::int32_t(std::min<std::int64_t>(from + perPart, replicates));
        Cursor catchCursor(catches);
        catchPart.bind(2, from).bind(3, to);
        while (catchPart.next()) {
            const std::int32_t rep = catchPart.integer(0);
            // Every replicate before this row's is closed in order, even one with no catch rows at
            // all.
            while (done < rep - 1)
                sums.replicateDone(++done);
            // A NULL catch still counts as a row of its replicate: the closing above has already
            // happened.
            if (catchPart.isNull(6)) continue;
            // Rows of strata without a point catch are skipped.
            if (const Known* k = catchCursor.find(rep, catchPart.key(1)))
                sums.catchValue(rep, k->stratum, k->species, stratumOf(k->key), catchPart.integer(6));
        }
        // Closes the part's last replicates even when they had no rows. Their CPUE values are fed
        // after this, below.
        while (done < to - 1)
            sums.replicateDone(++done);
        Cursor cpueCursor(cpues);
        cpuePart.bind(2, from).bind(3, to);
        while (cpuePart.next()) {
            if (cpuePart.isNull(6)) continue;
            const std::int32_t rep = cpuePart.integer(0);
            if (const Known* k = cpueCursor.find(rep, cpuePart.key(1)))
                sums.cpueValue(rep, k->stratum, stratumOf(k->key), cpuePart.real(6));
        }
        // Share of bootstrap replicates read: with 101 replicates, 25/100 = 0.25 after the first
        // part and 1 after the last. With replicates ≤ 1 the loop never runs, and step is never
        // called.
        if (step) step(double(to - 1) / double(replicates - 1));
    }

    // Stored only for the run that was read, and only once.
    exec(db, "BEGIN IMMEDIATE", what);
    try {
        Query same(db,
                   "SELECT 1 FROM tblEstimateRunStatus WHERE EstimateID = ?1 AND ReplicatesPlanned = ?2 AND "
                   "ReplicatesStored = ?3 AND RunFinished = 1 AND NOT EXISTS (SELECT 1 FROM "
                   "tblOUTPUT_CatchTotals WHERE EstimateID = ?1) AND NOT EXISTS (SELECT 1 FROM "
                   "tblOUTPUT_CatchSummary WHERE EstimateID = ?1) AND NOT EXISTS (SELECT 1 FROM "
                   "tblOUTPUT_CpueSummary WHERE EstimateID = ?1)",
                   what);
        // planned and replicates come from the first read. A rerun or a removal changes them, or
        // clears RunFinished.
        same.bind(1, estimateId).bind(2, planned).bind(3, replicates);
        if (!same.next()) {
            exec(db, "ROLLBACK", what);
            return false;
        }
        same.run();
        Query catchSummary(
            db, "INSERT INTO tblOUTPUT_CatchSummary VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", what);
        Query cpueSummary(
            db, "INSERT INTO tblOUTPUT_CpueSummary VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", what);
        Query totals(
            db,
            "INSERT INTO tblOUTPUT_CatchTotals (EstimateID, SpeciesID, StrataSummed, "
            "StrataWithoutEstimate, Replicates, ReplicatesLeftOut, Catch, StandardError, Percentile2_5, "
            "Percentile97_5) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
            what);
        // Keys are bound first from ?1, then values. Empty optional values become NULL.
        for (const EstimateSummaries::Row& row : sums.summaryRows()) {
            Query& insert = row.table == EstimateSummaries::Row::Table::CatchSummary  ? catchSummary
                            : row.table == EstimateSummaries::Row::Table::CpueSummary ? cpueSummary
                                                                                      : totals;
            int index = 1;
            for (int i = 0; i < row.keyCount; ++i)
                insert.bind(index++, row.keys[std::size_t(i)]);
            for (int i = 0; i < row.valueCount; ++i)
                insert.bind(index++, row.values[std::size_t(i)]);
            insert.run();
        }
        exec(db, "COMMIT", what);
    } catch (...) {
        // The Query objects of the try block are finalized during unwinding, before this ROLLBACK
        // runs. Its own result is ignored, so the first error is the one thrown.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return true;
}

} // namespace StoredSummaries
