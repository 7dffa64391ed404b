#include "TableRowKey.h"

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

// The columns of the table's primary key as its index orders them. A key without an index of its
// own is the rowid under a column's name (INTEGER PRIMARY KEY), in the order of its values.
std::vector<RowPlaces::KeyColumn> primaryKeyColumns(const Database& db, const TableDef& def) {
    QString index;
    db.ForEachRow(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE origin = 'pk'"), {def.name},
                  [&index](const RowReader& r) {
                      index = r.value(0).toString();
                      return false;
                  });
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

RowPlaces::RowPlaces(QString table, std::vector<KeyColumn> columns)
    : m_table(std::move(table)), m_columns(std::move(columns)) {
    // The places looked up go by a name of their own beside the table's.
    m_alias = QStringLiteral("\"place_keys\"");
    for (int i = 2; m_alias.compare(m_table, Qt::CaseInsensitive) == 0; ++i)
        m_alias = QStringLiteral("\"place_keys%1\"").arg(i);
}

QString RowPlaces::keyColumns() const {
    QStringList names;
    for (const KeyColumn& c : m_columns)
        names << m_table + QLatin1Char('.') + c.name;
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
    for (size_t c = 0; c < k; ++c)
        m_keys[at + c] = row.storedValue(first + int(c));
}

QString RowPlaces::cellsSql(const QStringList& cells, int count) const {
    const QString one = QLatin1Char('(') +
                        QStringList(int(m_columns.size()) + 1, QStringLiteral("?")).join(',') +
                        QLatin1Char(')');
    QStringList matches;
    for (size_t c = 0; c < m_columns.size(); ++c)
        // IS, in the key's own collation, so that the search goes through the key's index; a row of a
        // table with rowids may keep a Null in its key.
        matches << m_table + QLatin1Char('.') + m_columns[c].name + QStringLiteral(" IS ") + m_alias +
                       QStringLiteral(".column%1 COLLATE ").arg(c + 2) + m_columns[c].collation;
    // The places first (CROSS JOIN keeps that order of the search): each finds its row by its key.
    return QStringLiteral("SELECT ") + m_alias + QStringLiteral(".column1") +
           (cells.isEmpty() ? QString() : QStringLiteral(", ") + cells.join(QStringLiteral(", "))) +
           QStringLiteral(" FROM (VALUES ") + QStringList(count, one).join(',') + QStringLiteral(") AS ") +
           m_alias + QStringLiteral(" CROSS JOIN ") + m_table + QStringLiteral(" WHERE ") +
           matches.join(QStringLiteral(" AND "));
}

void RowPlaces::bind(qint64 place, QVariantList& params) const {
    params << place;
    const size_t k = m_columns.size();
    const size_t at = place > 0 ? size_t(place - 1) * k : m_keys.size();
    // A place not read finds no row: its cells stay empty, as those of a row deleted since.
    for (size_t c = 0; c < k; ++c)
        params << (at + k <= m_keys.size() ? m_keys[at + c] : QVariant());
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
    if (hasRowids(db, def.name) && !rowName.isEmpty()) return {t, t + QLatin1Char('.') + rowName, nullptr};
    const std::vector<RowPlaces::KeyColumn> key = primaryKeyColumns(db, def);
    auto places = key.empty() ? nullptr : std::make_shared<RowPlaces>(t, key);
    QString place = rowName;
    for (int i = 1; place.isEmpty(); ++i)
        place = freeName(def, {QStringLiteral("row%1").arg(i)});
    place = quotedIdentifier(place);
    return {QStringLiteral("(SELECT row_number() OVER (%1) AS %2, * FROM %3) AS %3")
                .arg(places ? QStringLiteral("ORDER BY ") + places->order() : QString(), place, t),
            t + QLatin1Char('.') + place, places};
}

} // namespace dao
