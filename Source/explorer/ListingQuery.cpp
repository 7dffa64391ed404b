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

QString ListingQuery::countSql() const {
    return QStringLiteral("SELECT COUNT(*)") + tail(*this, false);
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
