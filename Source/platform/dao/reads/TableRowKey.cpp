#include "dao/reads/TableRowKey.h"

namespace dao {

QString quotedIdentifier(const QString& identifier) {
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

namespace {

// Whether the table keeps rowids (a table made WITHOUT ROWID does not).
bool hasRowids(const Database& db, const QString& table) {
    bool withoutRowid = false;
    db.ForEachRow(QStringLiteral("SELECT wr FROM pragma_table_list(?)"), {table},
                  [&withoutRowid](const RowReader& r) {
                      withoutRowid = r.integer(0) != 0;
                      return false;
                  });
    return !withoutRowid;
}

// The first of the names that no column of the table takes for itself, or "".
QString freeName(const TableDef& def, const QStringList& names) {
    for (const QString& name : names) {
        bool taken = false;
        for (const FieldDef& f : def.fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0) taken = true;
        if (!taken) return name;
    }
    return QString();
}

// The index of the table's primary key, or "" for none. A key without an index of its own is the
// rowid under a column's name (INTEGER PRIMARY KEY).
QString primaryKeyIndex(const Database& db, const TableDef& def) {
    QString index;
    db.ForEachRow(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE origin = 'pk'"), {def.name},
                  [&index](const RowReader& r) {
                      index = r.value(0).toString();
                      return false;
                  });
    return index;
}

// The columns of the table's primary key as its index orders them; the rowid under a column's name
// in the order of its values.
std::vector<RowPlaces::KeyColumn> primaryKeyColumns(const Database& db, const TableDef& def,
                                                    const QString& index) {
    std::vector<RowPlaces::KeyColumn> columns;
    if (index.isEmpty()) {
        for (const QString& k : def.primaryKey)
            columns.push_back({quotedIdentifier(k), QStringLiteral("BINARY"), false});
        return columns;
    }
    db.ForEachRow(
        QStringLiteral("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key ORDER BY seqno"),
        {index}, [&columns](const RowReader& r) {
            columns.push_back({quotedIdentifier(r.value(0).toString()),
                               quotedIdentifier(r.value(2).toString()), r.integer(1) != 0});
            return true;
        });
    return columns;
}

} // namespace

RowPlaces::RowPlaces(QString table, std::vector<KeyColumn> columns, QStringList cells)
    : m_table(std::move(table)), m_columns(std::move(columns)), m_cells(std::move(cells)) {
    // The places looked up, and the keys they share, go by names of their own beside the table's.
    auto nameBeside = [this](const QString& name) {
        QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
        for (int i = 2; quoted.compare(m_table, Qt::CaseInsensitive) == 0; ++i)
            quoted = QStringLiteral("\"%1%2\"").arg(name).arg(i);
        return quoted;
    };
    m_alias = nameBeside(QStringLiteral("place_keys"));
    m_groupAlias = nameBeside(QStringLiteral("shared_keys"));
}

QString RowPlaces::keyColumns() const {
    QStringList names;
    for (const KeyColumn& c : m_columns)
        names << m_table + QLatin1Char('.') + c.name;
    for (const QString& c : m_cells)
        names << m_table + QLatin1Char('.') + c;
    return names.join(QStringLiteral(", "));
}

QString RowPlaces::order() const {
    QStringList terms;
    for (const KeyColumn& c : m_columns)
        terms << c.name + QStringLiteral(" COLLATE ") + c.collation +
                     (c.descending ? QStringLiteral(" DESC") : QString());
    return terms.join(QStringLiteral(", "));
}

void RowPlaces::note(qint64 place, const RowReader& row, int first) {
    if (place <= 0) return;
    const size_t k = m_columns.size();
    const size_t at = size_t(place - 1) * k;
    if (m_keys.size() < at + k) m_keys.resize(at + k);
    bool keyed = true;
    for (size_t c = 0; c < k; ++c) {
        m_keys[at + c] = row.storedValue(first + int(c));
        if (row.isNull(first + int(c))) keyed = false;
    }
    if (keyed || m_cells.isEmpty()) {
        m_unkeyed.erase(place);
        return;
    }
    std::vector<QVariant>& cells = m_unkeyed[place];
    cells.resize(size_t(m_cells.size()));
    for (size_t c = 0; c < cells.size(); ++c)
        cells[c] = row.storedValue(first + int(k + c));
}

QString RowPlaces::cellsSql(const QStringList& cells, int count) const {
    // The values of a place: the place, its key, and, once a key holding a Null has been read,
    // whether the key names the row and the row's cells when it does not.
    const int k = int(m_columns.size());
    const bool unkeyed = !m_unkeyed.empty();
    const int values = 1 + k + (unkeyed ? 1 + int(m_cells.size()) : 0);
    const QString one =
        QLatin1Char('(') + QStringList(values, QStringLiteral("?")).join(',') + QLatin1Char(')');
    auto value = [this](int column) { return m_alias + QStringLiteral(".column%1").arg(column); };
    const QString select =
        QStringLiteral("SELECT ") + value(1) +
        (cells.isEmpty() ? QString() : QStringLiteral(", ") + cells.join(QStringLiteral(", ")));
    // IS, in the key's own collation, so that the search goes through the key's index (also for a
    // key holding a Null).
    auto keyMatches = [&](const QString& of) {
        QStringList matches;
        for (int c = 0; c < k; ++c)
            matches << m_table + QLatin1Char('.') + m_columns[size_t(c)].name + QStringLiteral(" IS ") + of +
                           QStringLiteral(".column%1 COLLATE ").arg(c + 2) + m_columns[size_t(c)].collation;
        return matches.join(QStringLiteral(" AND "));
    };
    if (!unkeyed)
        // The places first (CROSS JOIN keeps that order of the search): each finds its row by its key.
        return select + QStringLiteral(" FROM (VALUES ") + QStringList(count, one).join(',') +
               QStringLiteral(") AS ") + m_alias + QStringLiteral(" CROSS JOIN ") + m_table +
               QStringLiteral(" WHERE ") + keyMatches(m_alias);

    // Rows whose key holds a Null are found by their cells, among the rows that share their key.
    const QString named = value(k + 2);
    const QString unnamed = QStringLiteral("NOT column%1").arg(k + 2);
    QStringList sharedKey, stored, bound, storedTypes, boundTypes, storedSet, boundSet;
    for (int c = 0; c < k; ++c)
        sharedKey << QStringLiteral("column%1").arg(c + 2);
    for (int c = 0; c < int(m_cells.size()); ++c) {
        const QString cell = m_table + QLatin1Char('.') + m_cells[c];
        const QString column = QStringLiteral("column%1").arg(k + 3 + c);
        stored << cell + QStringLiteral(" COLLATE BINARY");
        bound << value(k + 3 + c);
        storedTypes << QStringLiteral("typeof(") + cell + QLatin1Char(')');
        boundTypes << QStringLiteral("typeof(") + value(k + 3 + c) + QLatin1Char(')');
        // (=, which a Null never meets, for a set that only narrows the rows to compare.)
        storedSet << QStringLiteral("ifnull(") + cell + QStringLiteral(", 0)");
        boundSet << QStringLiteral("ifnull(") + column + QStringLiteral(", 0)");
    }
    // Row values, so that a wide table makes no deep expression.
    auto row = [](const QStringList& items) {
        return QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    };
    const QString places = QStringLiteral("WITH ") + m_alias + QStringLiteral(" AS (VALUES ") +
                           QStringList(count, one).join(',') + QStringLiteral(") ");
    const QString namedRows = select + QStringLiteral(" FROM ") + m_alias + QStringLiteral(" CROSS JOIN ") +
                              m_table + QStringLiteral(" WHERE ") + named + QStringLiteral(" AND ") +
                              keyMatches(m_alias);
    // The rows that share each key are read once for the page, and each is matched to the places it
    // may be through a set of the places' cells (a search, not a pass over the places), then
    // exactly: every cell byte for byte and of its own storage class (IS finds an integer 1 equal to
    // a real 1.0).
    const QString sharedKeys = QStringLiteral("(SELECT DISTINCT ") + sharedKey.join(QStringLiteral(", ")) +
                               QStringLiteral(" FROM ") + m_alias + QStringLiteral(" WHERE ") + unnamed +
                               QStringLiteral(") AS ") + m_groupAlias;
    const QString unnamedRows =
        select + QStringLiteral(" FROM ") + sharedKeys + QStringLiteral(" CROSS JOIN ") + m_table +
        QStringLiteral(" CROSS JOIN ") + m_alias + QStringLiteral(" WHERE ") + keyMatches(m_groupAlias) +
        QStringLiteral(" AND ") + row(storedSet) + QStringLiteral(" IN (SELECT ") +
        boundSet.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_alias + QStringLiteral(" WHERE ") +
        unnamed + QStringLiteral(") AND NOT ") + named + QStringLiteral(" AND ") + row(stored) +
        QStringLiteral(" IS ") + row(bound) + QStringLiteral(" AND ") + row(storedTypes) +
        QStringLiteral(" = ") + row(boundTypes);
    return places + namedRows + QStringLiteral(" UNION ALL ") + unnamedRows;
}

void RowPlaces::bind(qint64 place, QVariantList& params) const {
    params << place;
    const size_t k = m_columns.size();
    const size_t at = place > 0 ? size_t(place - 1) * k : m_keys.size();
    // A place not read finds no row: its cells stay empty, as those of a row deleted since.
    for (size_t c = 0; c < k; ++c)
        params << (at + k <= m_keys.size() ? m_keys[at + c] : QVariant());
    if (m_unkeyed.empty()) return;
    const auto unkeyed = m_unkeyed.find(place);
    params << (unkeyed == m_unkeyed.end());
    for (qsizetype c = 0; c < m_cells.size(); ++c)
        params << (unkeyed == m_unkeyed.end() ? QVariant() : unkeyed->second[size_t(c)]);
}

QString TableRowKey::cellsSql(const QStringList& cells, int count) const {
    if (places) return places->cellsSql(cells, count);
    return QStringLiteral("SELECT ") + key +
           (cells.isEmpty() ? QString() : QStringLiteral(", ") + cells.join(QStringLiteral(", "))) +
           QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE ") + key + QStringLiteral(" IN (") +
           QStringList(count, QStringLiteral("?")).join(',') + QLatin1Char(')');
}

void TableRowKey::bindKey(qint64 key, QVariantList& params) const {
    if (places)
        places->bind(key, params);
    else
        params << key;
}

TableRowKey tableRowKey(const Database& db, const TableDef& def) {
    const QString t = quotedIdentifier(def.name);
    // SQLite's names for a row's id, unless a column takes them for itself.
    const QString rowName =
        freeName(def, {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")});
    const bool rowids = hasRowids(db, def.name);
    if (rowids && !rowName.isEmpty()) return {t, t + QLatin1Char('.') + rowName, nullptr};
    const QString index = primaryKeyIndex(db, def);
    const std::vector<RowPlaces::KeyColumn> key = primaryKeyColumns(db, def, index);
    // The primary key of a table with rowids, unless it is the rowid itself, may hold Nulls: it then
    // names no row, and its rows are found by their cells.
    bool mayHoldNull = false;
    if (rowids && !index.isEmpty())
        for (const FieldDef& f : def.fields)
            if (def.primaryKey.contains(f.name) && !f.required) mayHoldNull = true;
    QStringList cells;
    if (mayHoldNull)
        for (const FieldDef& f : def.fields)
            cells << quotedIdentifier(f.name);
    auto places = key.empty() ? nullptr : std::make_shared<RowPlaces>(t, key, cells);
    QString place = rowName;
    for (int i = 1; place.isEmpty(); ++i)
        place = freeName(def, {QStringLiteral("row%1").arg(i)});
    place = quotedIdentifier(place);
    return {QStringLiteral("(SELECT row_number() OVER (%1) AS %2, * FROM %3) AS %3")
                .arg(places ? QStringLiteral("ORDER BY ") + places->order() : QString(), place, t),
            t + QLatin1Char('.') + place, places};
}

} // namespace dao
