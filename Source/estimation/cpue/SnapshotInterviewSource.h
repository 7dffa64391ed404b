#pragma once

#include "AskedPeriods.h"
#include "ColumnValues.h"
#include "InterviewSource.h"
#include "dao/Database.h"
#include "dao/reads/SharedRead.h"

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace vostra::cpue {

// The gathering's queries answered from memory. The catch-interview rows of the estimate's gear types
// and species that the run's periods can reach are read once, at the start of the run (rowQuery), and
// with them every answer of the saved queries the run may ask (readScenarios); a source made outside a
// run runs each saved query once per distinct pair of parameter values and keeps its answer. Every
// answer is the one SqlInterviewSource gives on the same data, in the same row order.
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

    // Reads now, in the state of the file the rows are read in (before that read ends), every answer
    // of the two saved queries that the gathering of the run may ask for, and the names its messages
    // use: the pooling group of each of `units` under the aggregation scenario, and the estimator of
    // each contact method the rows read hold under the contact-method scenario. From then on the
    // source asks the database nothing: a saved query that failed fails again where its answer is
    // asked for, as it would have failed then.
    void readScenarios(std::int32_t contactMethodScenarioId, std::int32_t aggregationScenarioId,
                       const std::vector<std::int32_t>& units);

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
    // The answer kept for `key`, or (a source not read for a run) the query's answer now; a run's
    // source asks only what it read.
    template <typename Map, typename Query>
    const typename Map::mapped_type& answer(Map& answers, const typename Map::key_type& key, Query&& query);

    dao::Database m_db;
    AskedPeriods m_asked;
    std::deque<StoredRow> m_rows; // as given, forgotten ones too; grows without moving the rows read so far
    dao::SharedReadRows m_given;
    std::vector<std::pair<std::size_t, UnreadableValue>> m_leftOut; // by place in m_rows
    std::vector<UnreadableValue> m_unreadable;
    std::size_t m_kept = 0;
    bool m_finished = true;
    // Rows of a species and gear type, and of a species, gear type and stored week, in stored order.
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>> m_bySpeciesGear;
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::vector<std::size_t>> m_byWeek;
    // The contact methods of the rows read (those of rows forgotten since included).
    std::set<double> m_modes;
    bool m_nullMode = false;
    bool m_scenariosRead = false;
    std::map<std::pair<std::int32_t, std::int32_t>, ReadAnswer<std::vector<std::int32_t>>> m_poolers;
    std::map<std::pair<std::int32_t, double>, ReadAnswer<std::optional<EstimatorLookup>>> m_lookups;
    std::map<std::int32_t, ReadAnswer<std::optional<EstimatorLookup>>> m_nullModeLookups;
    std::map<double, ReadAnswer<QString>> m_modeLabels;
    std::map<std::int32_t, ReadAnswer<QString>> m_scenarioLabels;
};

} // namespace vostra::cpue
