#include "ListingQuery.h"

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

QString tail(const ListingQuery& q, bool withLookups) {
    QString sql = QLatin1Char(' ') + q.from;
    if (withLookups && !q.lookups.isEmpty()) sql += QLatin1Char(' ') + q.lookups;
    if (!q.where.isEmpty()) sql += QLatin1Char(' ') + q.where;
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

QString orderBy(const QVector<OrderTerm>& terms, bool turnedRound, bool firstByIndex) {
    QStringList out;
    for (const OrderTerm& t : terms) {
        const bool descending = t.descending != turnedRound;
        // A unary plus makes the term an expression, which no index hands over in order.
        const QString expr = (!firstByIndex && out.isEmpty() ? QStringLiteral("+") : QString()) + t.expr;
        out << (descending ? expr + QStringLiteral(" DESC") : expr);
    }
    return QStringLiteral(" ORDER BY ") + out.join(QStringLiteral(", "));
}

} // namespace

QString ListingQuery::keySql(const QString& sortTerm) const {
    bool lookupsNeeded = false;
    for (const QString& table : lookupTables)
        if (sortTerm.contains(table + QLatin1Char('.'))) lookupsNeeded = true;
    // A sort orders every row: a filtered listing reads them all as the unfiltered one does.
    const ListingQuery& q = !sortTerm.isEmpty() && !where.isEmpty() ? straightThrough(*this) : *this;
    const QString select = QStringLiteral("SELECT ") + rowKey + tail(q, lookupsNeeded);
    if (keysNeedSorting(sortTerm)) return select;
    QStringList terms;
    if (!sortTerm.isEmpty()) terms << sortTerm;
    if (!order.isEmpty()) terms << order;
    terms << rowKey;
    return select + QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

QString ListingQuery::orderedKeysSql(bool everyRow, bool resumed) const {
    const QVector<OrderTerm> terms = orderTerms(*this);
    const OrderTerm& first = terms.first();
    ListingQuery q = everyRow ? straightThrough(*this) : *this;
    if (resumed) {
        const QString from =
            first.expr + (first.descending ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?"));
        q.where =
            q.where.isEmpty() ? QStringLiteral("WHERE ") + from : q.where + QStringLiteral(" AND ") + from;
    }
    return QStringLiteral("SELECT ") + rowKey + QStringLiteral(", ") + first.expr + tail(q, false) +
           orderBy(terms, false, !everyRow);
}

QString ListingQuery::lastKeysSql(long count) const {
    // The row key ends the order both ways, so that ties fall the same way round.
    return QStringLiteral("SELECT ") + rowKey + tail(*this, false) + orderBy(orderTerms(*this), true, true) +
           QStringLiteral(" LIMIT %1").arg(count);
}

QString ListingQuery::countSql() const {
    return QStringLiteral("SELECT COUNT(*)") + tail(where.isEmpty() ? *this : straightThrough(*this), false);
}

QString ListingQuery::countSql(long limit) const {
    return QStringLiteral("SELECT COUNT(*) FROM (SELECT 1") + tail(*this, false) +
           QStringLiteral(" LIMIT %1)").arg(limit);
}

QString ListingQuery::cellsSql(int keyCount) const {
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
