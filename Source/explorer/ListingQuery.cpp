#include "ListingQuery.h"

#include "RecordVerdicts.h"
#include "dao/reads/TableRowKey.h"

SortKind sortKindOfCaption(const QString& caption) {
    static const QStringList numbers = {QStringLiteral("Record Num"),
                                        QStringLiteral("ManagementUnitID"),
                                        QStringLiteral("GearTypeID"),
                                        QStringLiteral("Week"),
                                        QStringLiteral("Catch"),
                                        QStringLiteral("UnitsOfGear"),
                                        QStringLiteral("FishReleased"),
                                        QStringLiteral("NumberMarked"),
                                        QStringLiteral("PrimaryObserverID"),
                                        QStringLiteral("Soak Time (hrs)"),
                                        QStringLiteral("Gear Count"),
                                        QStringLiteral("Total Count"),
                                        QStringLiteral("Year"),
                                        QStringLiteral("NumberDaysOpen"),
                                        QStringLiteral("AccessSiteID")};
    static const QStringList dates = {QStringLiteral("InterviewDate"),  QStringLiteral("FishingStartTime"),
                                      QStringLiteral("FishingEndTime"), QStringLiteral("Time In MU"),
                                      QStringLiteral("StartOpening"),   QStringLiteral("EndOpening"),
                                      QStringLiteral("SurveyStartDate")};
    if (numbers.contains(caption)) return SortKind::Number;
    if (dates.contains(caption)) return SortKind::Date;
    if (caption == QLatin1String("Time Block")) return SortKind::TimeBlock;
    return SortKind::Text;
}

namespace {

using Statement = ListingQuery::Statement;

enum class Which { All, Leading, Tested };

// The conditions of some of the terms, joined with AND ("" for none), and their values. SQLite tests
// a table's terms in the order written: those that search come after those that compare.
QString conditions(const ListingQuery& q, Which which, QVariantList& params) {
    QStringList parts;
    for (const bool searches : {false, true})
        for (const ListingQuery::Term& t : q.terms) {
            if ((which == Which::Leading && !t.leads) || (which == Which::Tested && t.leads)) continue;
            if (t.searches != searches) continue;
            parts << t.sql;
            params << t.params;
        }
    if (q.verdicts && which != Which::Leading) {
        const ListingQuery::Term t = q.verdicts->term();
        parts << t.sql;
        params << t.params;
    }
    return parts.join(QStringLiteral(" AND "));
}

// " FROM ... [lookups] [WHERE ...]" with the given conditions.
QString tail(const ListingQuery& q, bool withLookups, const QString& where) {
    QString sql = QLatin1Char(' ') + q.from;
    if (withLookups && !q.lookups.isEmpty()) sql += QLatin1Char(' ') + q.lookups;
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

// The query read with its row table taken straight through: for reads of every row, which cost
// less that way than one row at a time through an index (all over the file), as SQLite might
// choose once a filter names an indexed column. The row ids are still used where given.
ListingQuery straightThrough(const ListingQuery& query) {
    ListingQuery q = query;
    const QString head = QStringLiteral("FROM ") + q.rowKey.left(q.rowKey.lastIndexOf(QLatin1Char('.')));
    if (q.from.startsWith(head + QLatin1Char(' ')) || q.from == head)
        q.from.insert(head.size(), QStringLiteral(" NOT INDEXED"));
    return q;
}

struct OrderTerm {
    QString expr;
    bool descending = false;
};

// The terms of the listing's own order, split at the commas outside parentheses, the row key last.
QVector<OrderTerm> orderTerms(const ListingQuery& q) {
    QStringList texts;
    int depth = 0;
    QString term;
    for (const QChar c : q.order) {
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')')) --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            texts << term.trimmed();
            term.clear();
        } else {
            term += c;
        }
    }
    if (!term.trimmed().isEmpty()) texts << term.trimmed();
    texts << q.rowKey;
    QVector<OrderTerm> terms;
    for (const QString& t : texts) {
        if (t.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive))
            terms.push_back({t.left(t.size() - 5).trimmed(), true});
        else if (t.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive))
            terms.push_back({t.left(t.size() - 4).trimmed(), false});
        else
            terms.push_back({t, false});
    }
    return terms;
}

QString orderBy(const QVector<OrderTerm>& terms, bool turnedRound) {
    QStringList out;
    for (const OrderTerm& t : terms)
        out << (t.descending != turnedRound ? t.expr + QStringLiteral(" DESC") : t.expr);
    return QStringLiteral(" ORDER BY ") + out.join(QStringLiteral(", "));
}

} // namespace

Statement ListingQuery::keys(const QString& sortTerm) const {
    bool lookupsNeeded = false;
    for (const QString& table : lookupTables)
        if (sortTerm.contains(table + QLatin1Char('.'))) lookupsNeeded = true;
    // A sort orders every row: a filtered listing reads them all as the unfiltered one does.
    const ListingQuery& q = !sortTerm.isEmpty() && isFiltered() ? straightThrough(*this) : *this;
    Statement st;
    st.sql = QStringLiteral("SELECT ") + rowKey +
             (rowPlaces ? QStringLiteral(", ") + rowPlaces->keyColumns() : QString()) +
             tail(q, lookupsNeeded, conditions(q, Which::All, st.params));
    if (keysNeedSorting(sortTerm)) return st;
    QStringList order;
    if (!sortTerm.isEmpty()) order << sortTerm;
    if (!this->order.isEmpty()) order << this->order;
    order << rowKey;
    st.sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return st;
}

ListingQuery ListingQuery::naming(const std::vector<qint64>& keys) const {
    ListingQuery q = *this;
    QString list = QStringLiteral("[");
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) list += QLatin1Char(',');
        list += QString::number(keys[i]);
    }
    list += QLatin1Char(']');
    q.terms.push_back({rowKey + QStringLiteral(" IN (SELECT value FROM json_each(?))"), {list}, true});
    q.namedRows = long(keys.size());
    return q;
}

Statement ListingQuery::orderedKeys(const QVariant& resumeAt, bool fromTheEnd) const {
    const QVector<OrderTerm> order = orderTerms(*this);
    const OrderTerm& first = order.first();
    // From the end back, the order is turned round, the first term's direction with it.
    const bool descending = first.descending != fromTheEnd;
    ListingQuery q = *this;
    if (resumeAt.isValid()) {
        if (const int bound = fromTheEnd ? endTerm : startTerm; bound >= 0 && bound < q.terms.size()) {
            // The listing's own bound where the read begins becomes where it resumes (always
            // within it): one bound, so that the search starts there and not at the listing's end.
            q.terms[bound].params = {resumeAt};
        } else {
            q.terms.push_back({first.expr + (descending ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?")),
                               {resumeAt},
                               true});
        }
    }
    Statement st;
    // The tested terms come first in the text, and so do their values.
    const QString tested = conditions(q, Which::Tested, st.params);
    const QString where = conditions(q, Which::Leading, st.params);
    st.sql = QStringLiteral("SELECT ") + rowKey + QStringLiteral(", ") + first.expr + QStringLiteral(", ") +
             (tested.isEmpty() ? QStringLiteral("1")
                               : QStringLiteral("ifnull(") + tested + QStringLiteral(", 0)")) +
             tail(q, false, where) + orderBy(order, fromTheEnd);
    return st;
}

Statement ListingQuery::orderValues(qint64 lowestKey, qint64 highestKey) const {
    ListingQuery q = straightThrough(*this);
    q.terms.push_back({rowKey + QStringLiteral(" BETWEEN ? AND ?"), {lowestKey, highestKey}, true});
    Statement st;
    const QString where = conditions(q, Which::All, st.params);
    st.sql = QStringLiteral("SELECT ") + rowKey;
    for (const QString& expr : orderExpressions())
        st.sql += QStringLiteral(", ") + expr;
    st.sql += tail(q, false, where);
    return st;
}

QStringList ListingQuery::orderExpressions() const {
    QStringList exprs;
    const QVector<OrderTerm> order = orderTerms(*this);
    for (qsizetype i = 0; i + 1 < order.size(); ++i) // the row key ends every order
        exprs << order[i].expr;
    return exprs;
}

Statement ListingQuery::orderedKeysOf(const QString& table, const QVariant& resumeAt) const {
    const QVector<OrderTerm> order = orderTerms(*this);
    Statement st;
    st.sql = QStringLiteral("SELECT c0, c1, 1 FROM ") + table;
    if (resumeAt.isValid()) {
        // As the listing's own statement resumes: from the rows with that value of the first term.
        st.sql +=
            order.first().descending ? QStringLiteral(" WHERE c1 <= ?") : QStringLiteral(" WHERE c1 >= ?");
        st.params << resumeAt;
    }
    QStringList by;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QString column = QStringLiteral("c%1").arg(i + 1 < order.size() ? i + 1 : 0);
        by << (order[i].descending ? column + QStringLiteral(" DESC") : column);
    }
    st.sql += QStringLiteral(" ORDER BY ") + by.join(QStringLiteral(", "));
    return st;
}

Statement ListingQuery::count() const {
    const ListingQuery& q = isFiltered() ? straightThrough(*this) : *this;
    Statement st;
    st.sql = QStringLiteral("SELECT COUNT(*)") + tail(q, false, conditions(q, Which::All, st.params));
    return st;
}

Statement ListingQuery::count(qint64 lowestKey, qint64 highestKey) const {
    ListingQuery q = straightThrough(*this);
    q.terms.push_back({rowKey + QStringLiteral(" BETWEEN ? AND ?"), {lowestKey, highestKey}, true});
    Statement st;
    st.sql = QStringLiteral("SELECT COUNT(*)") + tail(q, false, conditions(q, Which::All, st.params));
    return st;
}

Statement ListingQuery::keysBetween(qint64 lowestKey, qint64 highestKey) const {
    ListingQuery q = straightThrough(*this);
    q.terms.push_back({rowKey + QStringLiteral(" BETWEEN ? AND ?"), {lowestKey, highestKey}, true});
    Statement st;
    st.sql = QStringLiteral("SELECT ") + rowKey + tail(q, false, conditions(q, Which::All, st.params)) +
             QStringLiteral(" ORDER BY ") + rowKey;
    return st;
}

QString ListingQuery::cellsSql(int keyCount) const {
    if (rowPlaces) {
        QStringList cells;
        for (const ListingColumn& c : columns)
            cells << c.expr;
        return rowPlaces->cellsSql(cells, keyCount);
    }
    QStringList exprs = {rowKey};
    for (const ListingColumn& c : columns)
        exprs << c.expr;
    QStringList marks;
    for (int i = 0; i < keyCount; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT ") + exprs.join(QStringLiteral(", ")) + QLatin1Char(' ') + from +
           (lookups.isEmpty() ? QString() : QLatin1Char(' ') + lookups) + QStringLiteral(" WHERE ") + rowKey +
           QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}
