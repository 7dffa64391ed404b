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
QString tail(const ListingQuery& q) {
    QString sql = QLatin1Char(' ') + q.from;
    if (!q.where.isEmpty()) sql += QLatin1Char(' ') + q.where;
    return sql;
}
} // namespace

QString ListingQuery::keySql() const {
    return keySql(QString());
}

QString ListingQuery::keySql(const QString& sortTerm) const {
    QStringList terms;
    if (!sortTerm.isEmpty()) terms << sortTerm;
    if (!order.isEmpty()) terms << order;
    terms << rowKey;
    return QStringLiteral("SELECT ") + rowKey + tail(*this) + QStringLiteral(" ORDER BY ") +
           terms.join(QStringLiteral(", "));
}

QString ListingQuery::countSql() const {
    return QStringLiteral("SELECT COUNT(*)") + tail(*this);
}
