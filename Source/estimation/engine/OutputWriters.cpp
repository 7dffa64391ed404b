/*
 * Appends an estimation run's output rows and its status row to the survey database through
 * statements prepared once in the constructor. Every writer call goes through call(): in PerCall
 * mode it gets a transaction of its own; in PerReplicate mode one transaction is opened at the
 * first call and left pending, and a call of more than one row gets a savepoint so that a failed
 * call leaves none of its rows. write() binds an OutputRow's keys and then its values by column
 * position into the insert for its table. runStatus() inserts the status row once, then changes it
 * only where it still holds what this run last stored; a refusal for a missing related row becomes
 * the definition-removed error.
 */
#include "OutputWriters.h"

#include "EstimateRunStatus.h"
#include "dao/DaoErrors.h"

namespace vostra::engine {

AppError definitionRemoved(const char* source) {
    return AppError(EstimateRunStatus::kDefinitionRemovedError, QLatin1String(source),
                    QStringLiteral("The estimate's definition was removed from the survey file while the run "
                                   "went on."));
}

namespace {

// Builds a positional insert with one placeholder per column: for example table "t" with 3 columns
// gives "INSERT INTO t VALUES (?, ?, ?)". No column names are given, so the count must equal the
// table's column count and the bound values must follow the table's column order.
QString insertInto(const char* table, int columns) {
    QString marks;
    for (int i = 0; i < columns; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QLatin1String(table), marks);
}

// Only the related-record refusal is translated; every other AppError is raised again unchanged,
// and exceptions of other types are not caught here.
void executeOutput(dao::PreparedStatement& st, const char* source) {
    try {
        st.execute();
    } catch (const AppError& e) {
        // The output tables refer to nothing but the estimate's definition: a row they refuse for want
        // of a related row belongs to a definition that another user or program deleted meanwhile.
        if (e.number() == dao::err::RelatedRecordRequired) throw definitionRemoved(source);
        throw;
    }
}

} // namespace

// The statements use m_db, which is declared before them and so is built first. m_tables is
// indexed by static_cast<int>(OutputRow::Table) in write(), so its entries must stay in the enum's
// order. Each count equals a row's keys plus values: Cpue 7+1=8, CpueSE 6+2=8, Ibar 6+1=7, Review
// 6+5=11, the summaries 7+3=10. The status insert turns into an update on a second run of the same
// estimate and sets Removal back to 0. The status update ends with RETURNING so that step() tells
// whether a row matched.
OutputWriters::OutputWriters(dao::Workspace workspace, dao::Database database, CommitMode mode)
    : m_workspace(std::move(workspace)), m_db(std::move(database)),
      m_mode(mode), m_tables{{m_db, insertInto("tblOUTPUT_Cpue", 8)},
                             {m_db, insertInto("tblOUTPUTCpueSE", 8)},
                             {m_db, insertInto("tblOUTPUT_Ibar", 7)},
                             {m_db, insertInto("tblOUTPUTIbarSE", 6)},
                             {m_db, insertInto("tblOUTPUT_Pbar", 8)},
                             {m_db, insertInto("tblOUTPUTPbarSE", 6)},
                             {m_db, insertInto("tblOUTPUT_CATCH", 8)},
                             {m_db, insertInto("tblOUTPUT_SpecialCasesToReview", 11)},
                             {m_db, insertInto("tblOUTPUT_CatchSummary", 10)},
                             {m_db, insertInto("tblOUTPUT_CpueSummary", 10)},
                             {m_db,
                              QStringLiteral("INSERT INTO tblOUTPUT_CatchTotals (EstimateID, SpeciesID, "
                                             "StrataSummed, StrataWithoutEstimate, Replicates, "
                                             "ReplicatesLeftOut, Catch, StandardError, Percentile2_5, "
                                             "Percentile97_5) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")}},
      m_status(m_db, QStringLiteral(
                         "INSERT INTO tblEstimateRunStatus (EstimateID, ReplicatesPlanned, "
                         "ReplicatesStored, RunFinished) VALUES (?, ?, ?, ?) ON CONFLICT (EstimateID) "
                         "DO UPDATE SET ReplicatesPlanned = excluded.ReplicatesPlanned, "
                         "ReplicatesStored = excluded.ReplicatesStored, RunFinished = excluded.RunFinished, "
                         "Removal = 0")),
      m_statusUpdate(m_db,
                     QStringLiteral("UPDATE tblEstimateRunStatus SET ReplicatesStored = ?, RunFinished = ? "
                                    "WHERE EstimateID = ? AND ReplicatesPlanned = ? AND ReplicatesStored = ? "
                                    "AND RunFinished = 0 RETURNING EstimateID")),
      m_outputOf(m_db, QStringLiteral("SELECT 1 FROM tblOUTPUT_Cpue WHERE EstimateID = ? LIMIT 1")),
      m_definitionOf(m_db, QStringLiteral("SELECT 1 FROM tblESTIMATE_DEFINITION WHERE EstimateID = ?")),
      m_savepoint(m_db, QStringLiteral("SAVEPOINT writer_call")),
      m_release(m_db, QStringLiteral("RELEASE writer_call")),
      m_rollbackTo(m_db, QStringLiteral("ROLLBACK TO writer_call")) {}

// Errors of the rollback are swallowed because a destructor must not throw.
OutputWriters::~OutputWriters() {
    // A run that ends by an exception has already decided about its pending rows; leave nothing open.
    if (m_pending) {
        try {
            m_workspace.Rollback();
        } catch (...) {
        }
    }
}

// PerCall opens its own transaction in call(), so only PerReplicate keeps one pending; it is
// opened lazily at the first writer call, not in the constructor.
void OutputWriters::ensureTransaction() {
    if (m_mode != CommitMode::PerReplicate || m_pending) return;
    m_workspace.BeginTrans();
    m_pending = true;
}

void OutputWriters::commitPending() {
    if (!m_pending) return;
    m_workspace.CommitTrans(); // a lock leaves it pending: the caller rolls back
    // Cleared only after the commit succeeds, so a failed commit leaves m_pending set for
    // rollbackPending() or the destructor.
    m_pending = false;
}

void OutputWriters::rollbackPending() {
    if (!m_pending) return;
    // Cleared before the rollback, so a rollback that throws is not tried again by the destructor.
    m_pending = false;
    m_workspace.Rollback();
}

void OutputWriters::call(int rowCount, const std::function<void()>& rows) {
    if (m_mode == CommitMode::PerCall) {
        m_workspace.BeginTrans();
        try {
            rows();
            m_workspace.CommitTrans();
        } catch (...) {
            // A failing rollback is swallowed so that the caller sees the call's own error.
            try {
                m_workspace.Rollback();
            } catch (...) {
            }
            throw;
        }
        return;
    }
    ensureTransaction();
    // A call of zero or one row writes straight into the pending transaction: one failed statement
    // leaves nothing, so a savepoint would only cost time.
    if (rowCount <= 1) {
        rows();
        return;
    }
    // The savepoint nests inside the pending transaction; releasing it on success folds the call's
    // rows into that transaction, to be committed later with the rest.
    m_savepoint.execute();
    try {
        rows();
        m_release.execute();
    } catch (...) {
        try {
            // Rolling back to the savepoint undoes only this call's rows; the release then drops
            // the savepoint so the next call can set it again. Errors here are swallowed so the
            // rows' error is raised.
            m_rollbackTo.execute();
            m_release.execute();
        } catch (...) {
        }
        throw;
    }
}

void OutputWriters::bind(dao::PreparedStatement& st, int index, const TaggedValue& value) {
    switch (value.kind()) {
    // Empty and Null are both stored as NULL.
    case TaggedValue::Kind::Empty:
    case TaggedValue::Kind::Null:
        st.bindNull(index);
        break;
    case TaggedValue::Kind::Boolean:
        // Yes/No columns hold 1 and 0 in the survey database.
        st.bindInt(index, value.toBool() ? 1 : 0);
        break;
    case TaggedValue::Kind::Int16:
    // Int16 values are widened and bound as 32-bit integers.
    case TaggedValue::Kind::Int32:
        st.bindInt(index, value.toInt32());
        break;
    case TaggedValue::Kind::Double:
        st.bindDouble(index, value.toDouble());
        break;
    }
}

// Parameters are 1-based: four keys bind parameters 1 to 4 and 5 is returned.
int OutputWriters::bindKeys(dao::PreparedStatement& st, std::initializer_list<std::int32_t> keys) {
    int index = 1;
    for (std::int32_t key : keys)
        st.bindInt(index++, key);
    return index;
}

// Keys take the first parameters and values follow at once: a Cpue row binds its seven keys to 1
// to 7 and its one value to 8.
void OutputWriters::write(const OutputRow& row) {
    dao::PreparedStatement& st = m_tables[static_cast<int>(row.table)];
    int index = 1;
    for (int i = 0; i < row.keyCount; ++i)
        st.bindInt(index++, row.keys[std::size_t(i)]);
    for (int i = 0; i < row.valueCount; ++i)
        bind(st, index++, row.values[std::size_t(i)]);
    executeOutput(st, "OutputWriters.write");
}

// Values are copied out of the pointed-to TaggedValues, so the row keeps nothing of the caller's.
// The counts follow the list lengths, which must stay within the arrays' 8 keys and 5 values.
OutputRow OutputRow::make(Table table, std::initializer_list<std::int32_t> keys,
                          std::initializer_list<const TaggedValue*> values) {
    OutputRow row;
    row.table = table;
    for (std::int32_t key : keys)
        row.keys[row.keyCount++] = key;
    for (const TaggedValue* value : values)
        row.values[row.valueCount++] = *value;
    return row;
}

OutputRow OutputRow::cpue(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                          std::int32_t unit, std::int32_t gear, std::int32_t species,
                          const TaggedValue& value) {
    return make(Table::Cpue, {estimateId, rep, year, week, unit, gear, species}, {&value});
}

OutputRow OutputRow::cpueSE(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                            std::int32_t gear, std::int32_t species, const TaggedValue& sampleSize,
                            const TaggedValue& pooled) {
    return make(Table::CpueSE, {estimateId, year, week, unit, gear, species}, {&sampleSize, &pooled});
}

OutputRow OutputRow::ibar(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                          std::int32_t unit, std::int32_t gear, const TaggedValue& value) {
    return make(Table::Ibar, {estimateId, rep, year, week, unit, gear}, {&value});
}

OutputRow OutputRow::ibarSE(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                            std::int32_t gear, const TaggedValue& sampleSize) {
    return make(Table::IbarSE, {estimateId, year, week, unit, gear}, {&sampleSize});
}

OutputRow OutputRow::pbar(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                          std::int32_t unit, std::int32_t gear, const TaggedValue& value,
                          const TaggedValue& value2) {
    return make(Table::Pbar, {estimateId, rep, year, week, unit, gear}, {&value, &value2});
}

OutputRow OutputRow::pbarSE(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                            std::int32_t gear, const TaggedValue& sampleSize) {
    return make(Table::PbarSE, {estimateId, year, week, unit, gear}, {&sampleSize});
}

OutputRow OutputRow::catchRow(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                              std::int32_t unit, std::int32_t gear, std::int32_t species,
                              std::int32_t catchValue) {
    // The catch figure is passed as a key, so it is bound with bindInt and the row has no value
    // columns.
    return make(Table::Catch, {estimateId, rep, year, week, unit, gear, species, catchValue}, {});
}

OutputRow OutputRow::review(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                            std::int32_t gear, std::int32_t species, const TaggedValue& daysOpen,
                            const TaggedValue& ibarValue, const TaggedValue& pbarValue,
                            const TaggedValue& pbar2Value, const TaggedValue& cpueValue) {
    return make(Table::Review, {estimateId, year, week, unit, gear, species},
                {&daysOpen, &ibarValue, &pbarValue, &pbar2Value, &cpueValue});
}

// The caller picks the table, CatchSummary or CpueSummary; both take the same columns, with the
// replicate count as the last key.
OutputRow OutputRow::summary(Table table, std::int32_t estimateId, std::int32_t year, std::int32_t week,
                             std::int32_t unit, std::int32_t gear, std::int32_t species,
                             std::int32_t replicates, const TaggedValue& standardError,
                             const TaggedValue& low, const TaggedValue& high) {
    return make(table, {estimateId, year, week, unit, gear, species, replicates},
                {&standardError, &low, &high});
}

OutputRow OutputRow::catchTotals(std::int32_t estimateId, std::int32_t species, std::int32_t strataSummed,
                                 std::int32_t strataWithoutEstimate, std::int32_t replicates,
                                 std::int32_t replicatesLeftOut, const TaggedValue& catchValue,
                                 const TaggedValue& standardError, const TaggedValue& low,
                                 const TaggedValue& high) {
    return make(Table::CatchTotals,
                {estimateId, species, strataSummed, strataWithoutEstimate, replicates, replicatesLeftOut},
                {&catchValue, &standardError, &low, &high});
}

void OutputWriters::runStatus(std::int32_t estimateId, std::int32_t planned, std::int32_t stored,
                              bool finished) {
    const QString source = QStringLiteral("OutputWriters.runStatus");
    // Passed as a single-row call, so no savepoint is set; in PerReplicate mode the status row
    // joins the pending transaction with the rows it describes.
    call(1, [&] {
        // m_statusStored is empty until the first status row of this run has been stored.
        if (!m_statusStored) {
            bindKeys(m_status, {estimateId, planned, stored, finished ? 1 : 0});
            executeOutput(m_status, "OutputWriters.runStatus");
            // The run looked for output before it began; now that it holds the file, output found is
            // another run's that began meanwhile (one that could not see this run's mark, or this one
            // its mark), and whose status row this run must not take.
            m_outputOf.bindInt(1, estimateId);
            // step() is true when a Cpue row of the estimate exists; reset() lets the statement be
            // bound again at the next first call.
            const bool taken = m_outputOf.step();
            m_outputOf.reset();
            if (taken)
                throw AppError(EstimateRunStatus::kRunElsewhereError, source,
                               QStringLiteral("Another run of the estimate has output in the survey file."));
        } else {
            // Bound in statement order, the SET values then the WHERE values: with 3 replicates
            // stored last time and 5 now, the row changes only where it still says 3 stored of the
            // same planned count and unfinished.
            bindKeys(m_statusUpdate, {stored, finished ? 1 : 0, estimateId, planned, *m_statusStored});
            const bool kept = m_statusUpdate.step();
            m_statusUpdate.reset();
            // No row returned means the row was removed, changed by another run, or already
            // finished; looking for the definition tells a removed definition from removed output.
            if (!kept) {
                // The row goes with the definition too.
                m_definitionOf.bindInt(1, estimateId);
                const bool defined = m_definitionOf.step();
                m_definitionOf.reset();
                if (!defined) throw definitionRemoved("OutputWriters.runStatus");
                throw AppError(
                    EstimateRunStatus::kOutputRemovedError, source,
                    QStringLiteral("The run's output was removed from the survey file while it ran."));
            }
        }
        // Recorded only after the insert or update succeeded, so a failed call keeps the previous
        // count for the next comparison.
        m_statusStored = stored;
    });
}

} // namespace vostra::engine
