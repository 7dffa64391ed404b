#include "dao/check/TableShape.h"

#include <sqlite3.h>

namespace dao::detail {

namespace {

// The rows of a pragma about one table or index, each as its texts; none when it could not be
// read whole.
std::optional<std::vector<QStringList>> pragmaRows(sqlite3* db, const char* pragma, const QString& name,
                                                   int columns) {
    std::vector<QStringList> rows;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT * FROM ") + pragma + "(?1)";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) return std::nullopt;
    const QByteArray bound = name.toUtf8();
    sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
    int rc = SQLITE_ROW;
    // Each row keeps at most `columns` texts. A NULL value (sqlite3_column_text gives null)
    // becomes an empty string, which is why the callers test values such as "0" and "1".
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < columns && c < sqlite3_column_count(st); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        rows.push_back(row);
    }
    // Finalized before rc is checked, so the statement is released on every path.
    sqlite3_finalize(st);
    // A step that stops with an error, SQLITE_BUSY for one, drops the rows read so far rather than
    // giving a partial list.
    if (rc != SQLITE_DONE) return std::nullopt;
    return rows;
}

// The CREATE statement of an index. There is none when no such index exists or its sql is not
// text: SQLite stores NULL for the indexes it makes itself for UNIQUE and PRIMARY KEY.
std::optional<QString> indexSql(sqlite3* db, const QString& index) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?1", -1, &st,
                           nullptr) != SQLITE_OK)
        return std::nullopt;
    const QByteArray bound = index.toUtf8();
    sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
    std::optional<QString> sql;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT)
        sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return sql;
}

// SQL as SQLite reads it: words, quoted names and strings, numbers, and single characters.
struct Token {
    qsizetype start = 0;
    qsizetype end = 0;
    bool word = false; // a bare word (a keyword or an unquoted name)
};

// Characters of bare words and of numbers; anything past ASCII counts as a word character.
bool wordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() > 127;
}

// False when a string, quoted name or comment does not end.
bool tokens(const QString& sql, std::vector<Token>& out) {
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A line comment runs to the newline, or to the end of the text, which is accepted; the
        // newline itself is then skipped as space.
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0) return false;
            i = close + 2;
            continue;
        }
        Token t;
        t.start = i;
        // A quoted name or string is one token, quotes included. A doubled closing quote stands
        // for itself, as in 'it''s', but a bracketed name ends at its first ']'.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (++i;; ++i) {
                if (i >= n) return false;
                if (sql[i] != close) continue;
                if (close != QLatin1Char(']') && i + 1 < n && sql[i + 1] == close) {
                    ++i;
                    continue;
                }
                break;
            }
            ++i;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
            for (++i; i < n; ++i) {
                const QChar d = sql[i];
                const bool sign = (d == QLatin1Char('+') || d == QLatin1Char('-')) &&
                                  (sql[i - 1] == QLatin1Char('e') || sql[i - 1] == QLatin1Char('E'));
                if (!(wordChar(d) || d == QLatin1Char('.') || sign)) break;
            }
        } else if (wordChar(c)) {
            while (i < n && wordChar(sql[i]))
                ++i;
            t.word = true;
        } else {
            // Any other character is a token of its own: "<=" is two tokens, which text() joins
            // again with no space between them.
            ++i;
        }
        t.end = i;
        out.push_back(t);
    }
    return true;
}

// Tokens [from, to) as SQL again: one space where the statement had space or a comment between
// two of them (a comment would swallow what follows it), none where it had none.
QString text(const QString& sql, const std::vector<Token>& ts, std::size_t from, std::size_t to) {
    QString out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from && ts[i].start > ts[i - 1].end) out += QLatin1Char(' ');
        out += QStringView(sql).mid(ts[i].start, ts[i].end - ts[i].start);
    }
    return out;
}

bool isWord(const QString& sql, const Token& t, const char* word) {
    return t.word &&
           QStringView(sql).mid(t.start, t.end - t.start).compare(QLatin1String(word), Qt::CaseInsensitive) ==
               0;
}

bool isChar(const QString& sql, const Token& t, char c) {
    // A one-character token that is not a word, so a quoted "(" never matches.
    return !t.word && t.end == t.start + 1 && sql[t.start] == QLatin1Char(c);
}

// An index's key expression without the direction written after it.
QString withoutDirection(const QString& item, bool descending) {
    std::vector<Token> ts;
    // A lone token is the expression itself and is never stripped. Only the direction that
    // index_xinfo reports is removed; a COLLATE clause stays in the text.
    if (!tokens(item, ts) || ts.empty()) return item;
    if (ts.size() > 1 && isWord(item, ts.back(), descending ? "DESC" : "ASC"))
        return text(item, ts, 0, ts.size() - 1);
    return text(item, ts, 0, ts.size());
}

} // namespace

// Doubles each inner quote: a"b becomes "a""b".
QString TableShape::quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

bool TableShape::parseIndex(const QString& sql, QStringList& items, QString& where) {
    items.clear();
    where.clear();
    std::vector<Token> ts;
    if (!tokens(sql, ts)) return false;
    // The first "(" outside quotes, in CREATE INDEX name ON table(...), opens the list of keys.
    std::size_t open = 0;
    while (open < ts.size() && !isChar(sql, ts[open], '('))
        ++open;
    if (open == ts.size()) return false;
    int depth = 0;
    std::size_t itemStart = open + 1;
    std::size_t close = ts.size();
    // The scan starts at the opening paren, so depth is 1 inside the list. It stops at the
    // matching ")", and commas inside nested calls (depth above 1) do not split items.
    for (std::size_t i = open; i < ts.size() && close == ts.size(); ++i) {
        if (isChar(sql, ts[i], '(')) {
            ++depth;
        } else if (isChar(sql, ts[i], ')')) {
            if (--depth == 0) close = i;
        } else if (depth == 1 && isChar(sql, ts[i], ',')) {
            // An empty item, as in "(a,,b)", is refused.
            if (i == itemStart) return false;
            items << text(sql, ts, itemStart, i);
            itemStart = i + 1;
        }
    }
    // Refused when the list never closes or its last item is empty, as in "(a,)".
    if (close == ts.size() || close == itemStart) return false;
    items << text(sql, ts, itemStart, close);
    std::size_t end = ts.size();
    // Trailing semicolons are dropped before looking at what follows the list.
    while (end > close + 1 && isChar(sql, ts[end - 1], ';'))
        --end;
    if (end == close + 1) return true;
    // After the list, only WHERE followed by a condition is accepted. Example: "CREATE INDEX i ON
    // t(a, lower(b) DESC) WHERE a > 0;" gives the items "a" and "lower(b) DESC" and the WHERE "a >
    // 0".
    if (!isWord(sql, ts[close + 1], "WHERE") || end == close + 2) return false;
    where = text(sql, ts, close + 2, end);
    return true;
}

std::optional<TableShape> TableShape::of(sqlite3* db, const QString& table, bool withoutRowid) {
    TableShape shape;
    shape.table = table;
    shape.withoutRowid = withoutRowid;
    // cid, name, type, notnull, dflt_value, pk, hidden
    const auto columns = pragmaRows(db, "pragma_table_xinfo", table, 7);
    // seq, name, unique, origin, partial
    const auto indexes = pragmaRows(db, "pragma_index_list", table, 5);
    if (!columns || !indexes) return std::nullopt;
    // Notes which of the three names of the rowid a column already takes, so that a free one can
    // be chosen.
    static const char* const rowidNames[] = {"rowid", "_rowid_", "oid"};
    bool rowidNamed[3] = {false, false, false};
    int keyColumns = 0;
    QString integerKey;
    QStringList notNull;
    for (const QStringList& column : *columns) {
        const QString name = column.value(1);
        for (int i = 0; i < 3; ++i)
            if (name.compare(QLatin1String(rowidNames[i]), Qt::CaseInsensitive) == 0) rowidNamed[i] = true;
        // Counts the primary key's columns. integerKey is used only when that count is exactly 1.
        if (column.value(5) != QLatin1String("0")) {
            ++keyColumns;
            if (column.value(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                integerKey = name;
        }
        if (column.value(3) == QLatin1String("1")) notNull << name;
        // Generated columns are worked out, not stored.
        if (column.value(6) != QLatin1String("0")) continue;
        // notNull includes generated and hidden columns, because it decides keyOf's nullable;
        // required holds only columns with hidden 0.
        if (column.value(3) == QLatin1String("1")) shape.required << quoted(name);
    }
    for (const QStringList& index : *indexes)
        if (index.value(3) == QLatin1String("pk")) shape.primaryIndex = index.value(1);

    // seqno, cid, name, desc, coll, key
    const auto keysOf = [&](const QString& index) { return pragmaRows(db, "pragma_index_xinfo", index, 6); };
    // A lone INTEGER PRIMARY KEY is the rowid under the column's name (one with an index of its own is
    // not).
    const QString rowidColumn =
        !withoutRowid && keyColumns == 1 && shape.primaryIndex.isEmpty() ? integerKey : QString();
    // Maps one index_xinfo row to a Key. The column that stands for the rowid is turned into -1,
    // so an index on it counts as naming the rowid.
    const auto keyOf = [&](const QStringList& column) {
        Key key;
        key.column = column.value(1).toInt();
        if (!rowidColumn.isEmpty() && key.column >= 0 && column.value(2) == rowidColumn) key.column = -1;
        key.collation = quoted(column.value(4));
        key.descending = column.value(3) == QLatin1String("1");
        if (key.column >= 0) key.sql = quoted(column.value(2));
        if (key.column == -1) key.sql = shape.rowid;
        // Only expressions and columns not declared NOT NULL can be NULL; the rowid never is.
        key.nullable = key.column == -2 || (key.column >= 0 && !notNull.contains(column.value(2)));
        return key;
    };
    if (!withoutRowid) {
        // Uses the first name of the rowid that no column takes: with a column called rowid, it is
        // _rowid_.
        for (int i = 0; i < 3 && shape.rowid.isEmpty(); ++i)
            if (!rowidNamed[i]) shape.rowid = QLatin1String(rowidNames[i]);
        // When all three names are taken by columns, the integer primary key column names the
        // rowid; with no such column the rows cannot be named.
        if (shape.rowid.isEmpty() && !rowidColumn.isEmpty()) shape.rowid = quoted(rowidColumn);
        if (shape.rowid.isEmpty()) return std::nullopt;
    } else {
        const auto keys = shape.primaryIndex.isEmpty() ? std::nullopt : keysOf(shape.primaryIndex);
        if (!keys) return std::nullopt;
        for (const QStringList& column : *keys)
            if (column.value(5) == QLatin1String("1")) {
                shape.primaryKey.push_back(keyOf(column));
                // A primary key of a table without rowids holds no NULLs, whatever its columns
                // declare.
                shape.primaryKey.back().nullable = false;
            }
        if (shape.primaryKey.empty()) return std::nullopt;
    }

    for (const QStringList& index : *indexes) {
        Index ix;
        ix.name = index.value(1);
        // That b-tree holds the rows themselves, described by primaryKey.
        if (withoutRowid && ix.name == shape.primaryIndex) continue;
        ix.unique = index.value(2) == QLatin1String("1");
        const auto keys = keysOf(ix.name);
        if (!keys) return std::nullopt;
        const bool partial = index.value(4) != QLatin1String("0");
        int declared = 0;
        for (const QStringList& column : *keys)
            if (column.value(5) == QLatin1String("1")) {
                ++declared;
                if (column.value(1).toInt() == -2) ix.expressions = true;
            }
        // Expressions and the rows covered are known only from the statement that made the index.
        QStringList items;
        if (partial || ix.expressions) {
            const auto sql = indexSql(db, ix.name);
            // The statement must give one item for each declared key, or the items could not be
            // matched to the keys.
            if (!sql || !parseIndex(*sql, items, ix.where) || items.size() != declared) return std::nullopt;
            // Refused when index_list's partial flag and the presence of a WHERE disagree, either
            // way.
            if (partial == ix.where.isEmpty()) return std::nullopt;
        }
        for (const QStringList& column : *keys) {
            Key key = keyOf(column);
            const bool declaredKey = column.value(5) == QLatin1String("1");
            if (key.column == -2)
                key.sql = withoutDirection(items.value(int(ix.keys.size())), key.descending);
            if (key.sql.isEmpty()) return std::nullopt;
            (declaredKey ? ix.keys : ix.tail).push_back(key);
        }
        if (ix.keys.empty()) return std::nullopt;
        const std::size_t columnsOfEntry = ix.keys.size() + ix.tail.size();
        const auto at = [&](std::size_t j) -> const Key& {
            return j < ix.keys.size() ? ix.keys[j] : ix.tail[j - ix.keys.size()];
        };
        if (!withoutRowid) {
            // Each entry of a table with rowids must end in exactly the rowid.
            if (ix.tail.size() != 1 || ix.tail[0].column != -1) return std::nullopt;
            // An index of a table with rowids that names the rowid among its keys (by the column that
            // stands for it) ends with it again: its keys alone order its entries and name its row.
            std::size_t rowid = 0;
            while (rowid < ix.keys.size() && ix.keys[rowid].column != -1)
                ++rowid;
            if (rowid < ix.keys.size()) ix.tail.clear();
            // Example: an index on (name, id), where id is the lone INTEGER PRIMARY KEY, has keys
            // [name, rowid] and tail [rowid]. The tail is cleared and rowName is [1]; without id
            // among the keys, rowName points at the tail's rowid.
            ix.rowName.push_back(rowid < ix.keys.size() ? rowid : columnsOfEntry - 1);
        } else {
            // For each primary key column, records the first place in keys-then-tail with the same
            // column and collation. Example: with primary key (a, b) and an index on (b), keys [b]
            // and tail [a] give rowName [1, 0].
            for (const Key& p : shape.primaryKey) {
                std::size_t found = columnsOfEntry;
                for (std::size_t j = 0; j < columnsOfEntry && found == columnsOfEntry; ++j)
                    if (at(j).column == p.column &&
                        at(j).collation.compare(p.collation, Qt::CaseInsensitive) == 0)
                        found = j;
                if (found == columnsOfEntry) return std::nullopt;
                ix.rowName.push_back(found);
            }
        }
        shape.indexes.push_back(std::move(ix));
    }
    return shape;
}

} // namespace dao::detail
