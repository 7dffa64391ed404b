#pragma once

#include "AskedPeriods.h"
#include "ColumnValues.h"
#include "InterviewSource.h"
#include "dao/Database.h"
#include "dao/reads/SharedRead.h"

#include <deque>
#include <functional>
#include <map>
#include <utility>

namespace vostra::cpue {

// The gathering's queries answered from memory. The catch-interview rows of the estimate's gear types
// and species that the run's periods can reach are read once, at the start of the run (rowQuery); each
// saved query runs once per distinct pair of parameter values and its answer is kept for the rest of
// the run. Every answer is the one SqlInterviewSource gives on the same data, in the same row order.
class SnapshotInterviewSource : public InterviewSource {
public:
    // A source of the rows the periods can reach, empty until the rows of rowQuery() are read.
    SnapshotInterviewSource(dao::Database database, AskedPeriods asked);
    // A source of every period, its rows read now.
    SnapshotInterviewSource(dao::Database database, const std::vector<std::int32_t>& gearTypeIds,
                            const std::vector<std::int32_t>& speciesIds);

    // The read of the rows of the gear types and species, in insertion order, that the periods can
    // reach; each row read is kept here, and those of a window forgotten are dropped. Empty gear or
    // species lists read nothing.
    dao::SharedRead::Query rowQuery(const std::vector<std::int32_t>& gearTypeIds,
                                    const std::vector<std::int32_t>& speciesIds);
    // Drops the rows read (a read begun again).
    void clearRows();
    // Once the read has ended: the rows kept, in insertion order, ready for the questions.
    void finishRows();
    // The rows left out because a column read as a number, a date or an identifier held something
    // else (once the rows are finished), in insertion order; and the columns that name such a row.
    const std::vector<UnreadableValue>& unreadable() const { return m_unreadable; }
    static QStringList keyColumns();

    // Only the periods the source was read for may be asked.
    std::vector<InterviewRow> interviews(const std::vector<std::int32_t>& units, std::int32_t gearTypeId,
                                         std::int32_t speciesId, const GatheringPeriod& period) override;
    std::vector<std::int32_t> poolingGroup(std::int32_t aggregationScenarioId, std::int32_t unitId) override;
    std::optional<EstimatorLookup> estimatorLookup(std::int32_t contactMethodScenarioId,
                                                   const TaggedValue& observationModeId) override;
    QString observationModeLabel(const TaggedValue& observationModeId) override;
    QString contactMethodScenarioLabel(std::int32_t contactMethodScenarioId) override;

    std::size_t rowCount() const { return m_kept; }

    // Called before each query the source runs after it was made (a saved query's first answer, a
    // label): a caller whose connection another thread may be writing on waits for it there.
    void setBeforeQuery(std::function<void()> beforeQuery) { m_beforeQuery = std::move(beforeQuery); }

private:
    struct StoredRow {
        InterviewRow row;
        TaggedValue week;      // stored Week
        TaggedValue startYear; // calendar year of FishingStartTime
        QByteArray start;      // FishingStartTime as stored
        std::int32_t gear = 0, species = 0;
        bool leftOut = false; // a column does not read as it must
    };
    bool inPeriod(const StoredRow& r, const GatheringPeriod& period) const;
    void addRow(const dao::PreparedStatement& st);
    // The row at `place` is left out: `column` does not read as it must.
    void leaveOut(std::size_t place, qint64 rowid, const char* column);
    const dao::Database& db() {
        if (m_beforeQuery) m_beforeQuery();
        return m_db;
    }

    dao::Database m_db;
    AskedPeriods m_asked;
    std::function<void()> m_beforeQuery;
    std::deque<StoredRow> m_rows; // as given, forgotten ones too; grows without moving the rows read so far
    dao::SharedReadRows m_given;
    std::vector<std::pair<std::size_t, UnreadableValue>> m_leftOut; // by place in m_rows
    std::vector<UnreadableValue> m_unreadable;
    std::size_t m_kept = 0;
    bool m_finished = true;
    // Rows of a species and gear type, and of a species, gear type and stored week, in stored order.
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>> m_bySpeciesGear;
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::vector<std::size_t>> m_byWeek;
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::int32_t>> m_poolers;
    std::map<std::pair<std::int32_t, double>, std::optional<EstimatorLookup>> m_lookups;
    std::map<std::int32_t, std::optional<EstimatorLookup>> m_nullModeLookups;
};

} // namespace vostra::cpue
