#include "ExplorerFilter.h"

#include "ExplorerTopic.h"
#include "MInterface.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

bool empty(const QString& s) {
    return s.trimmed().isEmpty();
}

QDateTime date(const QString& s) {
    return MInterface::ParseKeyDate(s);
}

// The columns a topic's filter tests. The listed rows' own table holds every one of them but the
// paper sheet and the mark, which are the record's (the rows' copies of the record's key equal it).
struct FilterColumns {
    const char* paperSheet;
    const char* marked;
    const char* date;
    const char* dateEnd; // openings test their end, the others the same date twice
    const char* quantity;
    const char* location;
    const char* gearType;
    const char* observer;
};

const FilterColumns kColumns[ExplorerTopics::kCount] = {
    {"tblCatchSurveys_Episode.PaperSheetID", "tblCatchSurveys_Episode.MarkedForPossibleErrors",
     "tblCatchSurveys.InterviewDate", "tblCatchSurveys.InterviewDate", "tblCatchSurveys.Catch",
     "tblCatchSurveys.ManagementUnitID", "tblCatchSurveys.GearTypeID", "tblCatchSurveys.PrimaryObserverID"},
    {"tblEffortProfiles_Day.PaperSheetID", "tblEffortProfiles_Day.MarkedForPossibleErrors",
     "tblEffortProfiles.SurveyStartDate", "tblEffortProfiles.SurveyStartDate",
     "tblEffortProfiles.ObserverGearCount", "tblEffortProfiles.AccessSiteID", "tblEffortProfiles.GearTypeID",
     "tblEffortProfiles.PrimaryObserverID"},
    {"tblGearCount_Flight.PaperSheetID", "tblGearCount_Flight.MarkedForPossibleErrors",
     "tblGearCount.TimeMUEntered", "tblGearCount.TimeMUEntered", "tblGearCount.GearCount",
     "tblGearCount.ManagementUnitID", "tblGearCount.GearTypeID", "tblGearCount.PrimaryObserverID"},
    {nullptr, nullptr, "tblAreaOpenings.StartOpening", "tblAreaOpenings.EndOpening",
     "tblAreaOpenings.NumberDaysOpen", "tblAreaOpenings.ManagementUnitID", "tblAreaOpenings.GearTypeID",
     nullptr},
};

// The same columns of the lists in the table of the records the rows belong to, where it holds
// them (by the join, a row's value is its record's): location, gear type, lead observer.
const char* const kRecordListColumns[ExplorerTopics::kCount][3] = {
    {"tblCatchSurveys_Episode.ManagementUnitID", "tblCatchSurveys_Episode.GearTypeID",
     "tblCatchSurveys_Episode.PrimaryObserverID"},
    {"tblEffortProfiles_Day.AccessSiteID", nullptr, "tblEffortProfiles_Day.PrimaryObserverID"},
    {"tblGearCount_Flight.ManagementUnitID", nullptr, "tblGearCount_Flight.PrimaryObserverID"},
    {nullptr, nullptr, nullptr},
};

// The tables the listings join on the columns of the filter's lists (every listed row has an entry
// there), with their keys: the location's (access sites for 24-hour effort surveys, management
// units for the others), the gear type's and the lead observer's.
const char* const kLocationLookup[ExplorerTopics::kCount] = {
    "tblManagementUnitDescriptions.ManagementUnitID", "tblAccessSiteDescriptions.AccessSiteID",
    "tblManagementUnitDescriptions.ManagementUnitID", "tblManagementUnitDescriptions.ManagementUnitID"};
const char* const kGearTypeLookup = "tblGearTypeDescriptions.GearTypeID";
const char* const kObserverLookup = "tblObserverNames.ObserverID";

// Whether an index of the listed rows' table begins with the column of the location's list and of
// the gear type's: whether the rows having one of a list's entries are found at once.
const bool kLocationIndexed[ExplorerTopics::kCount] = {true, true, true, true};
const bool kGearTypeIndexed[ExplorerTopics::kCount] = {false, true, true, true};

// "?,?,?" for the ids, which are added to the values bound.
QString placeholders(const QVector<qint64>& ids, QVariantList& params) {
    QStringList marks;
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        params << id;
    }
    return marks.join(QLatin1Char(','));
}

// True when some row of the column's table holds one of the ids (asked only of a column an index
// begins with: its entries answer at once).
bool someRowHolds(const dao::Database& db, const char* column, const QVector<qint64>& ids) {
    if (ids.isEmpty()) return false;
    const QString c = QString::fromLatin1(column);
    QVariantList params;
    const QString marks = placeholders(ids, params);
    bool some = true;
    db.ForEachRow(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + c.left(c.indexOf(QLatin1Char('.'))) +
                      QStringLiteral(" WHERE ") + c + QStringLiteral(" IN (") + marks + QStringLiteral("))"),
                  params, [&some](const dao::RowReader& r) {
                      some = r.integer(0) != 0;
                      return false;
                  });
    return some;
}

// True when a list names every entry of the table its column is joined on: the listing holds no
// row it would leave out.
bool namesEveryEntry(const dao::Database& db, const char* lookup, const QVector<qint64>& ids) {
    const QString key = QString::fromLatin1(lookup);
    QVariantList params;
    const QString marks = placeholders(ids, params);
    long others = 1;
    db.ForEachRow(QStringLiteral("SELECT COUNT(*) FROM ") + key.left(key.indexOf(QLatin1Char('.'))) +
                      QStringLiteral(" WHERE ") + key + QStringLiteral(" NOT IN (") + marks +
                      QStringLiteral(")"),
                  params, [&others](const dao::RowReader& r) {
                      others = long(r.integer(0));
                      return false;
                  });
    return others == 0;
}

// True when every value a date column holds lies within the range (its index hands over the two
// ends at once).
bool holdsOnlyDatesWithin(const dao::Database& db, const char* column, const QDateTime& start,
                          const QDateTime& end) {
    const QString c = QString::fromLatin1(column);
    const QString table = c.left(c.indexOf(QLatin1Char('.')));
    bool within = false;
    db.ForEachRow(
        QStringLiteral("SELECT (SELECT min(%1) FROM %2) >= ?, (SELECT max(%1) FROM %2) <= ?").arg(c, table),
        {start, end}, [&within](const dao::RowReader& r) {
            within = !r.isNull(0) && r.integer(0) != 0 && r.integer(1) != 0;
            return false;
        });
    return within;
}

// A column in a condition that must not lead the search.
QString notLeading(const char* column) {
    return QLatin1Char('+') + QString::fromLatin1(column);
}

QString jsonList(const QVector<qint64>& ids) {
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

QString ExplorerFilter::dateText(const QString& value) {
    const QDateTime dt = date(value);
    return dt.isValid() ? MInterface::FormatKeyDate(dt) : value;
}

std::optional<QVector<qint64>> ExplorerFilter::idList(const QString& inClause) {
    static const QRegularExpression form(QStringLiteral(R"(^\s*In\s*\(\s*(-?\d+(\s*,\s*-?\d+)*)\s*\)\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(inClause);
    if (!m.hasMatch()) return std::nullopt;
    QVector<qint64> ids;
    for (const QString& part : m.captured(1).split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok) return std::nullopt;
        ids << id;
    }
    return ids;
}

std::optional<double> ExplorerFilter::quantity(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

QString ExplorerFilter::likePattern(const QString& paperSheetPattern) {
    // The dialog puts one asterisk before and after the user's text; those stay wildcards, and
    // everything between them is matched as typed.
    QString text = paperSheetPattern;
    const bool lead = text.startsWith(QLatin1Char('*'));
    if (lead) text.remove(0, 1);
    const bool trail = text.endsWith(QLatin1Char('*'));
    if (trail) text.chop(1);
    QString escaped;
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return (lead ? QStringLiteral("%") : QString()) + escaped + (trail ? QStringLiteral("%") : QString());
}

bool ExplorerFilter::isCompleteFor(long topic) const {
    if (empty(DateStart) || empty(DateEnd) || empty(GearTypesIDInClause)) return false;
    const QDateTime start = date(DateStart), end = date(DateEnd);
    if (!start.isValid() || !end.isValid()) return false;
    if (!(start < end)) return false;

    const bool marked =
        MarkedPossibleErrors.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
        MarkedPossibleErrors.trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
    auto surveyFilter = [&](const QString& minimum, const QString& location) {
        for (const QString* s :
             {&PaperSheetID, &MarkedPossibleErrors, &PrimaryObserversInClause, &minimum, &location})
            if (empty(*s)) return false;
        // Texts that would not make a sound query count as incomplete too.
        return marked && quantity(minimum) && idList(location) && idList(GearTypesIDInClause) &&
               idList(PrimaryObserversInClause);
    };
    switch (topic) {
    case etCatchInterviews:
        return surveyFilter(MinCatch, ManagementUnitIDsInClause);
    case etEffortSurveys:
        return surveyFilter(MinGearCount, AccessSiteIDsInClause);
    case etGearCounts:
        return surveyFilter(MinGearCount, ManagementUnitIDsInClause);
    case etFisheryOpenings:
        if (empty(MinDaysOpen) || empty(ManagementUnitIDsInClause)) return false;
        return quantity(MinDaysOpen) && idList(ManagementUnitIDsInClause) && idList(GearTypesIDInClause);
    default:
        return true;
    }
}

QString ExplorerFilter::refusalText(long topic) {
    switch (topic) {
    case etCatchInterviews:
        return QStringLiteral("The current catch interview filter is incomplete/invalid or has not been set");
    case etEffortSurveys:
        return QStringLiteral(
            "The current 24-hr effort survey filter is incomplete/invalid or has not been set");
    case etGearCounts:
        return QStringLiteral(
            "The current instantaneous total effort survey filter is incomplete/invalid or has not been set");
    case etFisheryOpenings:
        return QStringLiteral("The current regulations filter is incomplete/invalid or has not been set");
    default:
        return QString();
    }
}

QVector<ListingQuery::Term> ExplorerFilter::rowTerms(long topic, int* startTerm, int* endTerm,
                                                     const dao::Database* db) const {
    QVector<ListingQuery::Term> t;
    if (startTerm) *startTerm = -1;
    if (endTerm) *endTerm = -1;
    if (topic < 0 || topic >= ExplorerTopics::kCount) return t;
    const FilterColumns& c = kColumns[topic];
    auto in = [&](const char* column, const char* lookup, bool indexed, const QString& list) {
        const QVector<qint64> ids = idList(list).value_or(QVector<qint64>());
        if (db && namesEveryEntry(*db, lookup, ids)) return;
        if (db && indexed && !someRowHolds(*db, column, ids)) {
            // No row has any entry of the list: nothing is listed, and the database need not look.
            t.push_back({QStringLiteral("0"), {}, true});
            return;
        }
        t.push_back({notLeading(column) + QStringLiteral(" IN (SELECT value FROM json_each(?))"),
                     {jsonList(ids)},
                     false,
                     true});
    };
    QString minimum = MinDaysOpen, location = ManagementUnitIDsInClause;
    if (topic == etCatchInterviews) minimum = MinCatch;
    if (topic == etEffortSurveys || topic == etGearCounts) minimum = MinGearCount;
    if (topic == etEffortSurveys) location = AccessSiteIDsInClause;

    const QDateTime start = date(DateStart), end = date(DateEnd);
    if (!db || !holdsOnlyDatesWithin(*db, c.date, start, end)) {
        if (endTerm) *endTerm = int(t.size());
        t.push_back({QString::fromLatin1(c.date) + QStringLiteral(" >= ?"), {start}, true});
        if (startTerm) *startTerm = int(t.size());
        t.push_back({QString::fromLatin1(c.date) + QStringLiteral(" <= ?"), {end}, true});
    }
    if (c.dateEnd != c.date) {
        // An opening ends after it starts (its window refuses any other), so one that ends by the
        // end date starts by it too: the test of the start above lets the search of the openings
        // in the order of their start begin there, and their end is tested as well.
        t.push_back({notLeading(c.dateEnd) + QStringLiteral(" <= ?"), {end}});
    }
    // The lists before the quantity: their columns are part of the rows' key, which the index of
    // that key answers when a record's rows are found by it, without reading the rows themselves.
    // (Where the rows are read anyway, the listing tests the quantity first: a list is a search.)
    in(c.location, kLocationLookup[topic], kLocationIndexed[topic], location);
    in(c.gearType, kGearTypeLookup, kGearTypeIndexed[topic], GearTypesIDInClause);
    if (c.observer) in(c.observer, kObserverLookup, false, PrimaryObserversInClause);
    t.push_back({notLeading(c.quantity) + QStringLiteral(" >= ?"), {quantity(minimum).value_or(0.0)}});
    return t;
}

QVector<ListingQuery::Term> ExplorerFilter::recordListTerms(long topic, const dao::Database* db) const {
    QVector<ListingQuery::Term> t;
    if (topic < 0 || topic >= ExplorerTopics::kCount) return t;
    const QString location = topic == etEffortSurveys ? AccessSiteIDsInClause : ManagementUnitIDsInClause;
    const char* const lookups[3] = {kLocationLookup[topic], kGearTypeLookup, kObserverLookup};
    const QString* lists[3] = {&location, &GearTypesIDInClause, &PrimaryObserversInClause};
    for (int i = 0; i < 3; ++i) {
        const char* column = kRecordListColumns[topic][i];
        if (!column) continue;
        const QVector<qint64> ids = idList(*lists[i]).value_or(QVector<qint64>());
        if (db && namesEveryEntry(*db, lookups[i], ids)) continue;
        t.push_back(
            {notLeading(column) + QStringLiteral(" IN (SELECT value FROM json_each(?))"), {jsonList(ids)}});
    }
    return t;
}

ListingQuery::Term ExplorerFilter::recordTerm(long topic) const {
    ListingQuery::Term t;
    if (topic < 0 || topic >= ExplorerTopics::kCount) return t;
    const FilterColumns& c = kColumns[topic];
    if (!c.paperSheet) return t;
    QStringList sql;
    // Without the mark asked for, every record passes that test. Asked for, it comes first: a
    // number that few records have, it leaves the paper sheet untested for most.
    if (asksForMark()) sql << QString::fromLatin1(c.marked) + QStringLiteral(" <> 0");
    // The empty box ("**") still asks for a paper sheet, whatever it says: so said, the test costs
    // the database far less than the pattern.
    if (asksForSheetText()) {
        sql << QString::fromLatin1(c.paperSheet) + QStringLiteral(" LIKE ? ESCAPE '\\'");
        t.params << likePattern(PaperSheetID);
    } else {
        sql << QString::fromLatin1(c.paperSheet) + QStringLiteral(" IS NOT NULL");
    }
    t.sql = sql.join(QStringLiteral(" AND "));
    return t;
}

bool ExplorerFilter::asksForMark() const {
    return MarkedPossibleErrors.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

bool ExplorerFilter::asksForSheetText() const {
    return likePattern(PaperSheetID) != QLatin1String("%%");
}
