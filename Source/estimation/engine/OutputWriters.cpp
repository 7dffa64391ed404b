#include "OutputWriters.h"

#include "dao/DaoErrors.h"

namespace vostra::engine {

namespace {

QString insertInto(const char* table, int columns) {
    QString marks;
    for (int i = 0; i < columns; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QLatin1String(table), marks);
}

} // namespace

OutputWriters::OutputWriters(dao::Workspace workspace, dao::Database database, CommitMode mode)
    : m_workspace(std::move(workspace)), m_db(std::move(database)), m_mode(mode),
      m_cpue(m_db, insertInto("tblOUTPUT_Cpue", 8)), m_cpueSE(m_db, insertInto("tblOUTPUTCpueSE", 8)),
      m_ibar(m_db, insertInto("tblOUTPUT_Ibar", 7)), m_ibarSE(m_db, insertInto("tblOUTPUTIbarSE", 6)),
      m_pbar(m_db, insertInto("tblOUTPUT_Pbar", 8)), m_pbarSE(m_db, insertInto("tblOUTPUTPbarSE", 6)),
      m_catch(m_db, insertInto("tblOUTPUT_CATCH", 8)),
      m_review(m_db, insertInto("tblOUTPUT_SpecialCasesToReview", 11)),
      m_savepoint(m_db, QStringLiteral("SAVEPOINT writer_call")),
      m_release(m_db, QStringLiteral("RELEASE writer_call")),
      m_rollbackTo(m_db, QStringLiteral("ROLLBACK TO writer_call")) {}

OutputWriters::~OutputWriters() {
    // A run that ends by an exception has already decided about its pending rows; leave nothing open.
    if (m_pending) {
        try {
            m_workspace.Rollback();
        } catch (...) {
        }
    }
}

void OutputWriters::ensureTransaction() {
    if (m_mode != CommitMode::PerReplicate || m_pending) return;
    m_workspace.BeginTrans();
    m_pending = true;
}

void OutputWriters::commitPending() {
    if (!m_pending) return;
    m_workspace.CommitTrans(); // a lock leaves it pending: the caller rolls back
    m_pending = false;
}

void OutputWriters::rollbackPending() {
    if (!m_pending) return;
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
            try {
                m_workspace.Rollback();
            } catch (...) {
            }
            throw;
        }
        return;
    }
    ensureTransaction();
    if (rowCount <= 1) {
        rows();
        return;
    }
    m_savepoint.execute();
    try {
        rows();
        m_release.execute();
    } catch (...) {
        try {
            m_rollbackTo.execute();
            m_release.execute();
        } catch (...) {
        }
        throw;
    }
}

void OutputWriters::bind(dao::PreparedStatement& st, int index, const TaggedValue& value) {
    switch (value.kind()) {
    case TaggedValue::Kind::Empty:
    case TaggedValue::Kind::Null:
        st.bindNull(index);
        break;
    case TaggedValue::Kind::Boolean:
        // Yes/No columns hold 1 and 0 in the survey database.
        st.bindInt(index, value.toBool() ? 1 : 0);
        break;
    case TaggedValue::Kind::Int16:
    case TaggedValue::Kind::Int32:
        st.bindInt(index, value.toInt32());
        break;
    case TaggedValue::Kind::Double:
        st.bindDouble(index, value.toDouble());
        break;
    }
}

void OutputWriters::insert(dao::PreparedStatement& st) {
    st.execute();
}

void OutputWriters::cpue(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                         std::int32_t unit, std::int32_t gear, std::int32_t species,
                         const TaggedValue& value) {
    m_cpue.bindInt(1, estimateId);
    m_cpue.bindInt(2, rep);
    m_cpue.bindInt(3, year);
    m_cpue.bindInt(4, week);
    m_cpue.bindInt(5, unit);
    m_cpue.bindInt(6, gear);
    m_cpue.bindInt(7, species);
    bind(m_cpue, 8, value);
    insert(m_cpue);
}

void OutputWriters::cpueSE(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                           std::int32_t gear, std::int32_t species, const TaggedValue& sampleSize,
                           const TaggedValue& pooled) {
    m_cpueSE.bindInt(1, estimateId);
    m_cpueSE.bindInt(2, year);
    m_cpueSE.bindInt(3, week);
    m_cpueSE.bindInt(4, unit);
    m_cpueSE.bindInt(5, gear);
    m_cpueSE.bindInt(6, species);
    bind(m_cpueSE, 7, sampleSize);
    bind(m_cpueSE, 8, pooled);
    insert(m_cpueSE);
}

void OutputWriters::ibar(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                         std::int32_t unit, std::int32_t gear, const TaggedValue& value) {
    m_ibar.bindInt(1, estimateId);
    m_ibar.bindInt(2, rep);
    m_ibar.bindInt(3, year);
    m_ibar.bindInt(4, week);
    m_ibar.bindInt(5, unit);
    m_ibar.bindInt(6, gear);
    bind(m_ibar, 7, value);
    insert(m_ibar);
}

void OutputWriters::ibarSE(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                           std::int32_t gear, const TaggedValue& sampleSize) {
    m_ibarSE.bindInt(1, estimateId);
    m_ibarSE.bindInt(2, year);
    m_ibarSE.bindInt(3, week);
    m_ibarSE.bindInt(4, unit);
    m_ibarSE.bindInt(5, gear);
    bind(m_ibarSE, 6, sampleSize);
    insert(m_ibarSE);
}

void OutputWriters::pbar(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                         std::int32_t unit, std::int32_t gear, const TaggedValue& value,
                         const TaggedValue& value2) {
    m_pbar.bindInt(1, estimateId);
    m_pbar.bindInt(2, rep);
    m_pbar.bindInt(3, year);
    m_pbar.bindInt(4, week);
    m_pbar.bindInt(5, unit);
    m_pbar.bindInt(6, gear);
    bind(m_pbar, 7, value);
    bind(m_pbar, 8, value2);
    insert(m_pbar);
}

void OutputWriters::pbarSE(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                           std::int32_t gear, const TaggedValue& sampleSize) {
    m_pbarSE.bindInt(1, estimateId);
    m_pbarSE.bindInt(2, year);
    m_pbarSE.bindInt(3, week);
    m_pbarSE.bindInt(4, unit);
    m_pbarSE.bindInt(5, gear);
    bind(m_pbarSE, 6, sampleSize);
    insert(m_pbarSE);
}

void OutputWriters::catchRow(std::int32_t estimateId, std::int32_t rep, std::int32_t year, std::int32_t week,
                             std::int32_t unit, std::int32_t gear, std::int32_t species,
                             std::int32_t catchValue) {
    m_catch.bindInt(1, estimateId);
    m_catch.bindInt(2, rep);
    m_catch.bindInt(3, year);
    m_catch.bindInt(4, week);
    m_catch.bindInt(5, unit);
    m_catch.bindInt(6, gear);
    m_catch.bindInt(7, species);
    m_catch.bindInt(8, catchValue);
    insert(m_catch);
}

void OutputWriters::review(std::int32_t estimateId, std::int32_t year, std::int32_t week, std::int32_t unit,
                           std::int32_t gear, std::int32_t species, const TaggedValue& daysOpen,
                           const TaggedValue& ibarValue, const TaggedValue& pbarValue,
                           const TaggedValue& pbar2Value, const TaggedValue& cpueValue) {
    m_review.bindInt(1, estimateId);
    m_review.bindInt(2, year);
    m_review.bindInt(3, week);
    m_review.bindInt(4, unit);
    m_review.bindInt(5, gear);
    m_review.bindInt(6, species);
    bind(m_review, 7, daysOpen);
    bind(m_review, 8, ibarValue);
    bind(m_review, 9, pbarValue);
    bind(m_review, 10, pbar2Value);
    bind(m_review, 11, cpueValue);
    insert(m_review);
}

} // namespace vostra::engine
