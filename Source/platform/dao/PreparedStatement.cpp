#include "dao/PreparedStatement.h"

#include "dao/DaoErrors.h"
#include "dao/Database.h"

#include <sqlite3.h>

namespace dao {

using detail::Activity;

PreparedStatement::PreparedStatement(const Database& database, const QString& sql)
    : m_conn(database.connection()), m_source(QStringLiteral("PreparedStatement")) {
    if (!m_conn) throw AppError(err::Engine, m_source, QStringLiteral("No survey database is open."));
    detail::Statement st = detail::prepare(*m_conn, sql, m_source);
    m_activity = sqlite3_stmt_readonly(st.get()) ? Activity::Read : Activity::Write;
    m_statement = std::shared_ptr<sqlite3_stmt>(st.release(), [](sqlite3_stmt* s) { sqlite3_finalize(s); });
}

void PreparedStatement::bindNull(int index) {
    sqlite3_bind_null(m_statement.get(), index);
}
void PreparedStatement::bindInt(int index, std::int64_t value) {
    sqlite3_bind_int64(m_statement.get(), index, value);
}
void PreparedStatement::bindDouble(int index, double value) {
    sqlite3_bind_double(m_statement.get(), index, value);
}
void PreparedStatement::bindText(int index, const QString& value) {
    const QByteArray text = value.toUtf8();
    sqlite3_bind_text(m_statement.get(), index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void PreparedStatement::bind(int index, const QVariant& value) {
    detail::bindValue(m_statement.get(), index, value);
}

bool PreparedStatement::step() {
    if (m_activity == Activity::Write && !sqlite3_stmt_busy(m_statement.get())) {
        // The first write of a transaction takes its turn against the later check of the file. Prepared
        // once, run many times: the write gate is asked as each run begins, not only when the statement
        // was prepared, so that damage found since then (during that turn's wait too) stops every write.
        if (!m_conn->inWriteTransaction()) m_conn->takeWriteTurn();
        m_conn->askGateAgain();
    }
    const int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_statement.get());
        return false;
    }
    // The error belongs to the step; reading it before the reset keeps the extended code.
    AppError error = m_conn->error(rc, m_activity, m_source);
    sqlite3_reset(m_statement.get());
    throw error;
}

void PreparedStatement::execute() {
    while (step()) {
    }
}

void PreparedStatement::reset() {
    sqlite3_reset(m_statement.get());
}

bool PreparedStatement::isNull(int column) const {
    return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}
std::int64_t PreparedStatement::columnInt(int column) const {
    return sqlite3_column_int64(m_statement.get(), column);
}
double PreparedStatement::columnDouble(int column) const {
    return sqlite3_column_double(m_statement.get(), column);
}
QByteArray PreparedStatement::columnText(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
    return QByteArray(p, sqlite3_column_bytes(m_statement.get(), column));
}
int PreparedStatement::columnType(int column) const {
    return sqlite3_column_type(m_statement.get(), column);
}

} // namespace dao
