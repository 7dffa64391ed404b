#pragma once

#include "AppError.h"
#include "EngineFault.h"
#include "TaggedValue.h"
#include "dao/Database.h"
#include "dao/PreparedStatement.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstddef>
#include <map>
#include <optional>

namespace vostra::cpue {

// A database value as the engine holds it: NULL is Null, an integer that fits 32 bits is Int32, any
// other number Double. A text that reads as a number counts as that number; any other text counts as
// Null (the columns the engine reads are numeric).
engine::TaggedValue taggedValueOf(const dao::PreparedStatement& statement, int column);
engine::TaggedValue taggedValueOf(const QVariant& value);

// The same, for a column of the survey tables that a run reads: false when the stored value is
// neither NULL nor a number (a text that does not read as one, a blob), which taggedValueOf would
// take for Null without a word.
bool readNumber(const dao::PreparedStatement& statement, int column, engine::TaggedValue& into);
// An identifier of the survey tables: false unless it is stored as a whole number that fits 32 bits
// (the statement's own conversion would read "3x" as 3, 3.5 as 3 and NULL as 0).
bool readId(const dao::PreparedStatement& statement, int column, std::int32_t& into);

// A row of a survey table that the start of a run leaves out, because a column it reads as a number,
// a date or an identifier holds something else.
struct UnreadableValue {
    QString table;
    qint64 rowid = 0;
    QString column;
};
// Survey text as the program names it in a message or the event log: control characters (line breaks,
// a terminal's escapes, the marks that turn text round) written as \n, \r, \t, \xHH or \uHHHH, so that
// nobody's text can begin a line of its own or steer what shows it; and cut after `most` characters,
// saying how long it is.
inline constexpr int kNamedTextMost = 60;
QString namedSurveyText(const QString& text, int most = kNamedTextMost);

// Rows left out and their values as the user knows them: "<table>, the row of <key column> <value>,
// ...: <column> holds <value as SQL writes it>". The key columns name the row, dates in the program's
// own short date format as the windows show them; every value as namedSurveyText gives it, the held
// one cut as SQL writes it (so that a row of a long value costs its reading no more than a short
// one). The row is read now, in one statement. A run may leave out a great many rows: each table's
// statement is made once, whatever the number of rows named. Another user's lock is raised (the
// caller waits for a pause and asks again); any other failure names the row by what could be read.
class UnreadableValueNames {
public:
    explicit UnreadableValueNames(const dao::Database& db) : m_db(db) {}
    QString text(const UnreadableValue& value, const QStringList& keyColumns);

private:
    dao::Database m_db;
    std::map<QString, dao::PreparedStatement> m_statements; // by their SQL
};

// "?,?,?": the bound values of an IN (...) list of count entries.
QString sqlPlaceholders(std::size_t count);

// A database fault as the engine reports it: number, description and source of the AppError.
engine::EngineFault engineFaultOf(const AppError& error);

// What a query read ahead for a run answered, or the fault it raised, which is raised again where the
// answer is asked for (as the query would have raised it then).
template <typename T> struct ReadAnswer {
    T value{};
    std::optional<engine::EngineFault> fault;

    const T& get() const {
        if (fault) throw *fault;
        return value;
    }
    template <typename Query> static ReadAnswer of(Query&& query) {
        ReadAnswer answer;
        try {
            answer.value = query();
        } catch (const AppError& e) {
            answer.fault = engineFaultOf(e);
        } catch (const engine::EngineFault& fault) {
            answer.fault = fault;
        }
        return answer;
    }
};

} // namespace vostra::cpue
