#pragma once

#include "TaggedValue.h"
#include "dao/Database.h"
#include "dao/PreparedStatement.h"
#include "dao/Workspace.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

namespace vostra::engine {

// The eight output tables of the replicates, and the three summaries a finished run stores.
inline constexpr int kOutputTables = 11;

// One row of an output table, as the run's steps hand it over: the leading whole-number columns, then
// the value columns. Plain data, so that a row can wait in a queue without holding anything of the run.
struct OutputRow {
    enum class Table : std::uint8_t {
        Cpue,
        CpueSE,
        Ibar,
        IbarSE,
        Pbar,
        PbarSE,
        Catch,
        Review,
        CatchSummary,
        CpueSummary,
        CatchTotals
    };
    Table table = Table::Cpue;
    std::uint8_t keyCount = 0;
    std::uint8_t valueCount = 0;
    std::array<std::int32_t, 8> keys{};
    std::array<TaggedValue, 5> values{};

    // tblOUTPUT_Cpue: EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Cpue
    static OutputRow cpue(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                          std::int32_t unit, std::int32_t gear, std::int32_t species,
                          const TaggedValue& value);
    // tblOUTPUTCpueSE: EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, SampleSize, Pooled
    static OutputRow cpueSE(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                            std::int32_t gear, std::int32_t species, const TaggedValue& sampleSize,
                            const TaggedValue& pooled);
    // tblOUTPUT_Ibar: EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, Ibar
    static OutputRow ibar(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                          std::int32_t unit, std::int32_t gear, const TaggedValue& value);
    // tblOUTPUTIbarSE: EstimateID, Year, Week, ManagementUnitID, GearTypeID, SampleSize
    static OutputRow ibarSE(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                            std::int32_t gear, const TaggedValue& sampleSize);
    // tblOUTPUT_Pbar: EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, Pbar, Pbar2
    static OutputRow pbar(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                          std::int32_t unit, std::int32_t gear, const TaggedValue& value,
                          const TaggedValue& value2);
    // tblOUTPUTPbarSE: EstimateID, Year, Week, ManagementUnitID, GearTypeID, SampleSize
    static OutputRow pbarSE(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                            std::int32_t gear, const TaggedValue& sampleSize);
    // tblOUTPUT_CATCH: EstimateID, Replicate, Year, Week, ManagementUnitID, GearTypeID, SpeciesID, Catch
    static OutputRow catchRow(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                              std::int32_t unit, std::int32_t gear, std::int32_t species,
                              std::int32_t catchValue);
    // tblOUTPUT_SpecialCasesToReview: EstimateID, Year, Week, ManagementUnitID, GearTypeID, SpeciesID,
    // NumberDaysOpen, Ibar, Pbar, Pbar2, Cpue
    static OutputRow review(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                            std::int32_t gear, std::int32_t species, const TaggedValue& daysOpen,
                            const TaggedValue& ibarValue, const TaggedValue& pbarValue,
                            const TaggedValue& pbar2Value, const TaggedValue& cpueValue);

    // tblOUTPUT_CatchSummary or tblOUTPUT_CpueSummary: EstimateID, Year, Week, ManagementUnitID,
    // GearTypeID, SpeciesID, Replicates, StandardError, Percentile2_5, Percentile97_5
    static OutputRow summary(Table table, std::int32_t estimateId, std::int32_t year, std::int32_t week,
                             std::int32_t unit, std::int32_t gear, std::int32_t species,
                             std::int32_t replicates, const TaggedValue& standardError,
                             const TaggedValue& low, const TaggedValue& high);
    // tblOUTPUT_CatchTotals: EstimateID, SpeciesID, StrataSummed, StrataWithoutEstimate, Replicates,
    // ReplicatesLeftOut, then Catch, StandardError, Percentile2_5, Percentile97_5
    static OutputRow catchTotals(std::int32_t estimateId, std::int32_t species, std::int32_t strataSummed,
                                 std::int32_t strataWithoutEstimate, std::int32_t replicates,
                                 std::int32_t replicatesLeftOut, const TaggedValue& catchValue,
                                 const TaggedValue& standardError, const TaggedValue& low,
                                 const TaggedValue& high);

private:
    static OutputRow make(Table table, std::initializer_list<std::int32_t> keys,
                          std::initializer_list<const TaggedValue*> values);
};

// How the output rows reach the file.
enum class CommitMode {
    // One transaction over whole replicates; a savepoint around each writer call that writes more
    // than one row, so that a failed call leaves none of its rows (a single row needs none: a failed
    // statement leaves nothing). The run commits the pending transaction before any message box, at
    // a replicate boundary once it has been open a quarter of a second, and when it ends or halts.
    PerReplicate,
    // A transaction of its own for every writer call (slow; kept for comparison).
    PerCall,
};

// The error of a run whose estimate definition another user or program removed while it went on.
AppError definitionRemoved(const char* source);

// The output tables of an estimation run, appended by column position with statements prepared once. Every
// writer call goes through call(): the rows it adds are kept or discarded together. Errors are the database
// layer's AppErrors.
class OutputWriters {
public:
    OutputWriters(dao::Workspace workspace, dao::Database database, CommitMode mode);
    ~OutputWriters();

    // Runs one writer call: `rows` adds one or more rows (rowCount says how many at most). On an
    // error the call's rows are gone when it is raised again.
    void call(int rowCount, const std::function<void()>& rows);

    // Commits what the run wrote so far (PerReplicate); nothing when no transaction is pending.
    void commitPending();
    // Discards what is pending (after a failed commit).
    void rollbackPending();
    bool hasPending() const { return m_pending; }

    // Adds one output row (within a call()).
    void write(const OutputRow& row);

    // tblEstimateRunStatus: the run's planned and whole stored replicates and whether it finished, in
    // the same transaction as the output rows it describes. The first call makes the row; every later
    // one changes the row only as this run left it, so that a run whose output was removed meanwhile
    // (the row with it) never records that output as stored: that is raised
    // (EstimateRunStatus::kOutputRemovedError). The first call is refused when the estimate has output by
    // then (EstimateRunStatus::kRunElsewhereError): another run's. A row refused because the estimate's
    // definition is gone raises EstimateRunStatus::kDefinitionRemovedError, here and in write().
    void runStatus(std::int32_t estimateId, std::int32_t planned, std::int32_t stored, bool finished);

private:
    void ensureTransaction();
    static void bind(dao::PreparedStatement& st, int index, const TaggedValue& value);
    // Binds the leading whole-number columns from the first on; answers the next column's index.
    static int bindKeys(dao::PreparedStatement& st, std::initializer_list<std::int32_t> keys);

    dao::Workspace m_workspace;
    dao::Database m_db;
    CommitMode m_mode;
    bool m_pending = false;
    dao::PreparedStatement m_tables[kOutputTables];
    dao::PreparedStatement m_status, m_statusUpdate;
    dao::PreparedStatement m_outputOf, m_definitionOf;
    std::optional<std::int32_t> m_statusStored; // what this run's row says it stored
    dao::PreparedStatement m_savepoint, m_release, m_rollbackTo;
};

} // namespace vostra::engine
