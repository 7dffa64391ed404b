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
} // namespace

QString ListingQuery::keySql(const QString& sortTerm) const {
    bool lookupsNeeded = false;
    for (const QString& table : lookupTables)
        if (sortTerm.contains(table + QLatin1Char('.'))) lookupsNeeded = true;
    const QString select = QStringLiteral("SELECT ") + rowKey + tail(*this, lookupsNeeded);
    if (keysNeedSorting(sortTerm)) return select;
    QStringList terms;
    if (!sortTerm.isEmpty()) terms << sortTerm;
    if (!order.isEmpty()) terms << order;
    terms << rowKey;
    return select + QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

QString ListingQuery::restOfKeysSql(long from) const {
    // A unary plus makes the first term an expression, which no index hands over in order.
    // Every row is wanted: the row table is read straight through rather than through one of its
    // indexes (one row at a time, all over the file), which SQLite would otherwise choose.
    ListingQuery q = *this;
    const QString head = QStringLiteral("FROM ") + rowKey.left(rowKey.lastIndexOf(QLatin1Char('.')));
    if (q.from.startsWith(head + QLatin1Char(' ')) || q.from == head)
        q.from.insert(head.size(), QStringLiteral(" NOT INDEXED"));
    const QString terms = order.isEmpty() ? rowKey : order + QStringLiteral(", ") + rowKey;
    return QStringLiteral("SELECT ") + rowKey + tail(q, false) + QStringLiteral(" ORDER BY +") + terms +
           QStringLiteral(" LIMIT -1 OFFSET %1").arg(from);
}

QString ListingQuery::lastKeysSql(long count) const {
    // The terms are split at the commas outside parentheses; each one's direction is turned round.
    // The row key ends the order both ways, so that ties fall the same way round.
    QStringList terms;
    int depth = 0;
    QString term;
    for (const QChar c : order) {
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')')) --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            terms << term.trimmed();
            term.clear();
        } else {
            term += c;
        }
    }
    if (!term.trimmed().isEmpty()) terms << term.trimmed();
    terms << rowKey;
    QStringList reversed;
    for (const QString& t : terms) {
        if (t.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive))
            reversed << t.left(t.size() - 5).trimmed();
        else if (t.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive))
            reversed << t.left(t.size() - 4).trimmed() + QStringLiteral(" DESC");
        else
            reversed << t + QStringLiteral(" DESC");
    }
    return QStringLiteral("SELECT ") + rowKey + tail(*this, false) + QStringLiteral(" ORDER BY ") +
           reversed.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT %1").arg(count);
}

QString ListingQuery::countSql() const {
    return QStringLiteral("SELECT COUNT(*)") + tail(*this, false);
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
