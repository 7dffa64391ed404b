/*
 * Saved queries with typed, named parameters. setParameter converts each value to its declared
 * type, and bindAll matches the SQL's named parameters to the declared ones before any run.
 * OpenReadingRecordset accepts only what judged() lets through, reading it in pieces through
 * PieceQuery where that applies, or else whole while a JudgedReading stays in scope. OpenRecordset
 * reads whatever the text is, and Execute runs it, without that judging. Every failure is an
 * AppError carrying a source name for the caller.
 */
#include "dao/QueryDef.h"

#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/PieceQuery.h"
#include "system/ProgramDateFormat.h"
#include "system/WallClock.h"

#include <QDateTime>
#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace dao {

namespace detail {
// Reads the rows of a prepared statement into a recordset; keep is the most rows taken, and the
// default of -1 sets no limit, as OpenRecordset uses it.
Recordset readAllRows(sqlite3_stmt* st, const SqliteConnection& conn, const QString& source, long keep = -1);
}

namespace {

struct TypeName {
    ParamType type;
    const char* name;
};
// Display names of the parameter types, searched one way by paramTypeName and the other by
// paramTypeFromName; there is one entry for each ParamType value.
constexpr TypeName kTypeNames[] = {
    {ParamType::Integer, "Integer"}, {ParamType::Long, "Long"},         {ParamType::Single, "Single"},
    {ParamType::Double, "Double"},   {ParamType::Currency, "Currency"}, {ParamType::Text, "Text"},
    {ParamType::Date, "Date"},       {ParamType::Boolean, "Boolean"},
};

// The conversion error of setParameter, naming the value, the parameter and its declared type.
AppError mismatch(const Parameter& p, const QVariant& value) {
    return AppError(err::TypeMismatch, QStringLiteral("QueryDef.Parameters"),
                    QStringLiteral("The value '%1' cannot be used for the parameter %2 (%3).")
                        .arg(value.toString(), p.name, paramTypeName(p.type)));
}

// A value as a finite double, or none. Text is trimmed first, so " 12.5 " reads as 12.5, while
// "abc" and any infinite or NaN result give none.
std::optional<double> toNumber(const QVariant& value) {
    bool ok = false;
    const double d =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

QVariant convert(const Parameter& p, const QVariant& value) {
    // An unset (invalid) value stays invalid and is bound as Null, whatever the declared type.
    if (!value.isValid()) return {};
    switch (p.type) {
    case ParamType::Integer:
    case ParamType::Long: {
        const auto d = toNumber(value);
        // Whole numbers in range only; fractions round half to even as the engine always has.
        const double lo = p.type == ParamType::Integer ? -32768.0 : -2147483648.0;
        const double hi = p.type == ParamType::Integer ? 32767.0 : 2147483647.0;
        if (!d) throw mismatch(p, value);
        // nearbyint rounds in the current rounding mode, to even by default: 2.5 becomes 2 and 3.5
        // becomes 4. The range is checked on the rounded value, so 32767.4 passes for Integer
        // while 32767.6, which rounds to 32768, fails.
        const double r = std::nearbyint(*d);
        if (r < lo || r > hi) throw mismatch(p, value);
        return QVariant(qlonglong(r));
    }
    case ParamType::Single:
    case ParamType::Double:
    case ParamType::Currency: {
        const auto d = toNumber(value);
        if (!d) throw mismatch(p, value);
        return QVariant(*d);
    }
    // Every value converts to text; a value with no text form becomes an empty string.
    case ParamType::Text:
        return QVariant(value.toString());
    case ParamType::Date: {
        // Date and date-time values are taken through WallClock as they are; everything else is
        // read as text in the program's date format and must parse.
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
            const QDateTime dt = WallClock::fromVariant(value);
            if (dt.isValid()) return QVariant(dt);
            throw mismatch(p, value);
        }
        const QDateTime dt = ProgramDateFormat::parse(value.toString());
        if (!dt.isValid()) throw mismatch(p, value);
        return QVariant(dt);
    }
    case ParamType::Boolean: {
        // Words are tried before numbers, ignoring case and surrounding spaces. Any other text
        // must be a number, and a nonzero one gives 1, so "-1" and "2" are true and "0" is false;
        // the result is stored as 1 or 0.
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on"))
            return QVariant(1);
        if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("off"))
            return QVariant(0);
        const auto d = toNumber(value);
        if (!d) throw mismatch(p, value);
        return QVariant(*d != 0.0 ? 1 : 0);
    }
    }
    // Reached only for a ParamType value outside its enumerators; the value then passes unchanged.
    return value;
}

} // namespace

QString paramTypeName(ParamType type) {
    for (const auto& t : kTypeNames)
        if (t.type == type) return QString::fromLatin1(t.name);
    // A type absent from the table is named Text, matching paramTypeFromName's fallback for
    // unknown names.
    return QStringLiteral("Text");
}

ParamType paramTypeFromName(const QString& name) {
    for (const auto& t : kTypeNames)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return t.type;
    return ParamType::Text;
}

QueryDef::QueryDef(std::shared_ptr<detail::SqliteConnection> conn, QString name, QString sql,
                   std::vector<Parameter> params)
    : m_conn(std::move(conn)), m_name(std::move(name)), m_sql(std::move(sql)), m_params(std::move(params)) {}

const Parameter& QueryDef::Parameters(int index) const {
    if (index < 0 || index >= parameterCount())
        throw AppError(err::ItemNotFound, QStringLiteral("QueryDef.Parameters"),
                       QStringLiteral("Item not found in this collection (parameter %1 of '%2').")
                           .arg(index)
                           .arg(m_name));
    return m_params[size_t(index)];
}

void QueryDef::setParameter(int index, const QVariant& value) {
    // Throws ItemNotFound before anything changes. convert runs before the assignment, so a value
    // that fails to convert leaves the parameter's earlier value and isSet as they were.
    Parameters(index); // range check
    Parameter& p = m_params[size_t(index)];
    p.value = convert(p, value);
    p.isSet = true;
}

void QueryDef::setParameter(const QString& name, const QVariant& value) {
    // Names are compared without regard to case, and the first parameter that matches takes the
    // value.
    for (int i = 0; i < parameterCount(); ++i)
        if (m_params[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0) return setParameter(i, value);
    throw AppError(
        err::ItemNotFound, QStringLiteral("QueryDef.Parameters"),
        QStringLiteral("Item not found in this collection (parameter '%1' of '%2').").arg(name, m_name));
}

void QueryDef::bindAll(sqlite3_stmt* st) const {
    const QString source = QStringLiteral("QueryDef.OpenRecordset");
    // Unset parameters are counted before anything is bound, so a query with two unset parameters
    // raises "Expected 2." at once.
    int missing = 0;
    for (const auto& p : m_params)
        if (!p.isSet) ++missing;
    if (missing)
        throw AppError(err::TooFewParameters, source,
                       QStringLiteral("Too few parameters. Expected %1.").arg(missing));
    // Bind by name, matched without regard to case; every declared parameter must be used
    // and every parameter of the SQL declared, or a value would silently be Null.
    std::vector<bool> used(m_params.size(), false);
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, i);
        // SQLite reports the name with its prefix character (the ':' of ":start"), which mid(1)
        // drops before the comparison with the declared name.
        const QString n = raw ? QString::fromUtf8(raw).mid(1) : QString();
        size_t k = 0;
        while (k < m_params.size() && m_params[k].name.compare(n, Qt::CaseInsensitive) != 0)
            ++k;
        if (k == m_params.size())
            throw AppError(
                err::TooFewParameters, source,
                QStringLiteral("The saved query '%1' has a parameter that is not declared.").arg(m_name));
        detail::bindValue(st, i, m_params[k].value);
        used[k] = true;
    }
    // This runs after every SQL parameter is bound, so a declared parameter the SQL never uses is
    // an error even when all of the SQL's parameters were found.
    for (size_t k = 0; k < m_params.size(); ++k)
        if (!used[k])
            throw AppError(err::TooFewParameters, source,
                           QStringLiteral("The saved query '%1' does not use its parameter '%2'.")
                               .arg(m_name, m_params[k].name));
}

namespace {

// The query prepared as the judge allows it, or no statement. Judged as it is prepared: a pragma
// in it would otherwise change the connection even though the query is refused. BEGIN, ATTACH
// and setting pragmas count as read-only for SQLite, since they do not write the file
// themselves; none of them gets past the judge.
detail::Statement judged(const detail::SqliteConnection& conn, const QString& sql, const QString& source) {
    auto st = detail::prepareReading(conn, sql, source);
    // Accepted only when the statement is not EXPLAIN, SQLite marks it read-only, and it yields
    // columns; a statement that returns no columns is refused even if it writes nothing.
    if (st && sqlite3_stmt_isexplain(st.get()) == 0 && sqlite3_stmt_readonly(st.get()) != 0 &&
        sqlite3_column_count(st.get()) > 0)
        return st;
    return {};
}

} // namespace

bool QueryDef::readsOnly() const {
    // The statement is only prepared and judged, never stepped, and it is freed as soon as the
    // temporary is destroyed.
    return bool(judged(*m_conn, m_sql, QStringLiteral("QueryDef.readsOnly")));
}

std::optional<Recordset> QueryDef::OpenReadingRecordset(long keep) const {
    const QString source = QStringLiteral("QueryDef.OpenRecordset");
    // Takes the connection as an argument instead of using m_conn, so the caller decides where the
    // query is prepared; a refused query gives no statement and is not bound, while bindAll may
    // still throw for parameters.
    const auto prepared = [&](const detail::SqliteConnection& conn) {
        detail::Statement st = judged(conn, m_sql, source);
        if (st) bindAll(st.get());
        return st;
    };
    // A query from outside may work for seconds: it is read over pages the program reads out of the
    // file in pieces that step aside, so that other users' saves get in meanwhile.
    Recordset rows;
    switch (detail::PieceQuery::read(*m_conn, prepared, keep, source, rows)) {
    case detail::PieceQuery::Outcome::Read:
        return rows;
    case detail::PieceQuery::Outcome::Refused:
        return std::nullopt;
    case detail::PieceQuery::Outcome::NotHere:
        // NotHere means the piecewise reading does not apply; the query is then read in one go on
        // this connection.
        break;
    }
    const auto st = prepared(*m_conn);
    if (!st) return std::nullopt;
    // Created after preparing and kept through the whole read, so a statement that acts only when
    // stepped is still judged. If the judge refused it during the read, the error that stopped the
    // read becomes an empty answer; any other error is raised.
    const detail::JudgedReading judge(*m_conn);
    try {
        return detail::readAllRows(st.get(), *m_conn, source, keep);
    } catch (const AppError&) {
        if (judge.refused()) return std::nullopt;
        throw;
    }
}

Recordset QueryDef::OpenRecordset() const {
    const QString source = QStringLiteral("QueryDef.OpenRecordset");
    // Unlike OpenReadingRecordset, the statement is neither judged nor read in pieces, and every
    // row is read.
    auto st = detail::prepare(*m_conn, m_sql, source);
    bindAll(st.get());
    return detail::readAllRows(st.get(), *m_conn, source);
}

void QueryDef::Execute() const {
    const QString source = QStringLiteral("QueryDef.Execute");
    auto st = detail::prepare(*m_conn, m_sql, source);
    bindAll(st.get());
    int rc;
    // Any rows the statement returns are stepped past and dropped; an error is classed as a write
    // failure.
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) throw m_conn->error(rc, detail::Activity::Write, source);
}

} // namespace dao
