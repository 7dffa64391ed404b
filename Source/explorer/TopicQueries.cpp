#include "TopicQueries.h"

#include "ExplorerListModel.h"
#include "ExplorerTopic.h"
#include "MInterface.h"
#include "system/WallClock.h"

#include "RowidSpans.h"
#include "dao/RowSet.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <functional>
#include <limits>
#include <memory>

namespace TopicQueries {

namespace {

using K = ColumnKind;

ListingColumn col(const char* caption, const char* expr, K kind = K::Text, const char* sortExpr = nullptr) {
    return {QString::fromLatin1(caption), QString::fromLatin1(expr), kind,
            sortExpr ? QString::fromLatin1(sortExpr) : QString()};
}

// The joins decide which rows appear: a row needs the lookups joined CROSS (inner joins), and not
// those joined LEFT. Each listing starts from the table that has one row per listed row.
//
// SQLite searches the tables of a CROSS JOIN in the order written: the rows first (by the index
// of their date, or straight through), then their record by its whole key, then each lookup by
// its key. Left to choose, it may start elsewhere: from the record, when a filter's date range
// reaches it through the join's equal dates, and then search the rows by a range of dates once
// for every record instead of by the record's key; or, once it has statistics of the tables,
// from the small lookup tables, reading the rows once for each of their combinations.
QString rowsThenRecord(const Topic& t) {
    return QStringLiteral("FROM ") + t.rowKey.left(t.rowKey.indexOf(QLatin1Char('.'))) +
           QStringLiteral(" CROSS JOIN ") + t.record + QStringLiteral(" ON ") + t.recordJoin;
}

Topic catchInterviews() {
    Topic t;
    t.columns = {
        col("PaperSheetID", "tblCatchSurveys_Episode.PaperSheetID"),
        col("Possible Errors?", "tblCatchSurveys_Episode.MarkedForPossibleErrors", K::YesNo),
        col("MU", "tblManagementUnitDescriptions.Name"),
        col("Gear Type", "tblGearTypeDescriptions.Name"),
        col("UnitsOfGear", "tblCatchSurveys.UnitsOfGear", K::Number),
        col("InterviewDate", "tblCatchSurveys_Episode.InterviewDate", K::Date),
        col("Week", "tblCatchSurveys.Week", K::Number),
        col("Species", "tblSpecies.Name"),
        col("Catch", "tblCatchSurveys.Catch", K::Number),
        col("FishReleased", "tblCatchSurveys.FishReleased", K::Number),
        col("NumberMarked", "tblCatchSurveys.NumberWithClips", K::Number),
        // Whole minutes between start and end, in hours.
        col("Soak Time (hrs)",
            "((strftime('%s', tblCatchSurveys_Episode.FishingEndTime) - "
            "strftime('%s', tblCatchSurveys_Episode.FishingStartTime)) / 60) / 60.0",
            K::Number),
        col("FishingStartTime", "tblCatchSurveys_Episode.FishingStartTime", K::Date),
        col("FishingEndTime", "tblCatchSurveys_Episode.FishingEndTime", K::Date),
        col("CompletedEpisode", "tblCatchSurveys_Episode.CompletedEpisode", K::YesNo),
        col("Lead Observer", "tblObserverNames.Name"),
        col("Observation Mode", "tblObservationModeDescriptions.Name"),
        col("Observed/Hail?", "tblObservationTechnique.Name"),
        col("Notes", "tblCatchSurveys_Episode.Notes"),
        col("Primary Harvester", "tblHarvesters.Name"),
        col("FN Band", "tblNativeBands.Name"),
        col("Designation Num/Permit", "tblPermitDescriptions.Name"),
        col("ManagementUnitID", "tblCatchSurveys_Episode.ManagementUnitID", K::Number),
        col("GearTypeID", "tblCatchSurveys_Episode.GearTypeID", K::Number),
        col("PrimaryObserverID", "tblCatchSurveys_Episode.PrimaryObserverID", K::Number),
    };
    t.rowKey = QStringLiteral("tblCatchSurveys.rowid");
    t.record = QStringLiteral("tblCatchSurveys_Episode");
    t.recordDate = QStringLiteral("tblCatchSurveys_Episode.InterviewDate");
    t.recordJoin =
        QStringLiteral("tblCatchSurveys_Episode.ManagementUnitID = tblCatchSurveys.ManagementUnitID AND "
                       "tblCatchSurveys_Episode.GearTypeID = tblCatchSurveys.GearTypeID AND "
                       "tblCatchSurveys_Episode.InterviewDate = tblCatchSurveys.InterviewDate AND "
                       "tblCatchSurveys_Episode.FishingStartTime = tblCatchSurveys.FishingStartTime AND "
                       "tblCatchSurveys_Episode.FishingEndTime = tblCatchSurveys.FishingEndTime AND "
                       "tblCatchSurveys_Episode.PrimaryObserverID = tblCatchSurveys.PrimaryObserverID");
    t.from = rowsThenRecord(t) +
             QStringLiteral(
                 " CROSS JOIN tblGearTypeDescriptions ON tblGearTypeDescriptions.GearTypeID = "
                 "tblCatchSurveys.GearTypeID "
                 "CROSS JOIN tblManagementUnitDescriptions ON tblManagementUnitDescriptions.ManagementUnitID "
                 "= tblCatchSurveys.ManagementUnitID CROSS JOIN tblSpecies ON tblSpecies.SpeciesID = "
                 "tblCatchSurveys.SpeciesID CROSS JOIN tblObservationModeDescriptions ON "
                 "tblObservationModeDescriptions.ObservationModeID = tblCatchSurveys.ObservationModeID CROSS "
                 "JOIN tblObserverNames ON tblObserverNames.ObserverID = "
                 "tblCatchSurveys_Episode.PrimaryObserverID");
    t.lookups = QStringLiteral(
        "LEFT JOIN tblObservationTechnique ON tblObservationTechnique.ObservationMethodID = "
        "tblCatchSurveys_Episode.ObservationMethodID LEFT JOIN tblHarvesters ON "
        "tblHarvesters.HarvesterID = tblCatchSurveys_Episode.PrimaryHarvesterID LEFT JOIN "
        "tblNativeBands ON tblNativeBands.BandAffiliationID = tblCatchSurveys_Episode.BandID LEFT "
        "JOIN tblPermitDescriptions ON tblPermitDescriptions.PermitID = "
        "tblCatchSurveys_Episode.PermitID");
    t.lookupTables = {QStringLiteral("tblObservationTechnique"), QStringLiteral("tblHarvesters"),
                      QStringLiteral("tblNativeBands"), QStringLiteral("tblPermitDescriptions")};
    // The date of the species row equals its episode's (they are joined on it); the species rows'
    // date index gives the listing its first rows before all are read.
    t.order =
        QStringLiteral("tblCatchSurveys.InterviewDate DESC, tblSpecies.Name, tblCatchSurveys.Catch DESC");
    t.keyParts = {{23, false}, {24, false}, {6, true}, {13, true}, {14, true}, {25, false}};
    t.extraParts = {{8, false}};
    return t;
}

Topic effortSurveys() {
    Topic t;
    t.columns = {
        col("PaperSheetID", "tblEffortProfiles_Day.PaperSheetID"),
        col("MarkedForPossibleErrors", "tblEffortProfiles_Day.MarkedForPossibleErrors", K::YesNo),
        col("SurveyStartDate", "tblEffortProfiles_Day.SurveyStartDate", K::Date),
        col("Week", "tblEffortProfiles.Week", K::Number),
        col("Access site", "tblAccessSiteDescriptions.Name"),
        col("In MU", "tblManagementUnitDescriptions.Name"),
        // The block's name is its hours ("06:00-07:00"); it sorts by the hour it begins.
        col("Time Block", "tblTimeBlockDescriptions.HourBlockName", K::Text, "tblEffortProfiles.TimeBlockID"),
        col("Gear Type", "tblGearTypeDescriptions.Name"),
        col("Gear Count", "tblEffortProfiles.ObserverGearCount", K::Number),
        col("Active?", "tblGearActivityDescriptions.Name"),
        col("Lead Observer", "tblObserverNames.Name"),
        col("Observation Mode", "tblObservationModeDescriptions.Name"),
        col("Conditions", "tblObservationConditionsDescriptions.Name"),
        col("Notes", "tblEffortProfiles_Day.Notes"),
        col("AccessSiteID", "tblEffortProfiles_Day.AccessSiteID", K::Number),
        col("PrimaryObserverID", "tblEffortProfiles_Day.PrimaryObserverID", K::Number),
    };
    t.rowKey = QStringLiteral("tblEffortProfiles.rowid");
    t.record = QStringLiteral("tblEffortProfiles_Day");
    t.recordDate = QStringLiteral("tblEffortProfiles_Day.SurveyStartDate");
    t.recordJoin =
        QStringLiteral("tblEffortProfiles_Day.AccessSiteID = tblEffortProfiles.AccessSiteID AND "
                       "tblEffortProfiles_Day.SurveyStartDate = tblEffortProfiles.SurveyStartDate AND "
                       "tblEffortProfiles_Day.PrimaryObserverID = tblEffortProfiles.PrimaryObserverID");
    t.from = rowsThenRecord(t) +
             QStringLiteral(
                 " CROSS JOIN tblAccessSiteDescriptions ON tblAccessSiteDescriptions.AccessSiteID = "
                 "tblEffortProfiles_Day.AccessSiteID CROSS JOIN tblManagementUnitDescriptions ON "
                 "tblManagementUnitDescriptions.ManagementUnitID = "
                 "tblAccessSiteDescriptions.ManagementUnitID CROSS JOIN tblGearTypeDescriptions ON "
                 "tblGearTypeDescriptions.GearTypeID = tblEffortProfiles.GearTypeID CROSS JOIN "
                 "tblGearActivityDescriptions ON tblGearActivityDescriptions.GearActivityID = "
                 "tblEffortProfiles.GearActivityID CROSS JOIN tblObservationModeDescriptions ON "
                 "tblObservationModeDescriptions.ObservationModeID = tblEffortProfiles.ObservationModeID "
                 "CROSS JOIN tblObserverNames ON tblObserverNames.ObserverID = "
                 "tblEffortProfiles_Day.PrimaryObserverID CROSS JOIN tblTimeBlockDescriptions ON "
                 "tblTimeBlockDescriptions.TimeBlockID = tblEffortProfiles.TimeBlockID");
    t.lookups = QStringLiteral("LEFT JOIN tblObservationConditionsDescriptions ON "
                               "tblObservationConditionsDescriptions.ObservationConditionsID = "
                               "tblEffortProfiles_Day.ObservationConditionsID");
    t.lookupTables = {QStringLiteral("tblObservationConditionsDescriptions")};
    // As for catch interviews: the hour rows' own date, which their index orders.
    t.order = QStringLiteral("tblEffortProfiles.SurveyStartDate DESC, tblAccessSiteDescriptions.Name, "
                             "tblTimeBlockDescriptions.HourBlockName");
    t.keyParts = {{15, false}, {3, true}, {16, false}};
    t.extraParts = {{8, false}, {7, false}, {10, false}};
    return t;
}

Topic gearCounts() {
    Topic t;
    t.columns = {
        col("PaperSheetID", "tblGearCount_Flight.PaperSheetID"),
        col("Possible Errors?", "tblGearCount_Flight.MarkedForPossibleErrors", K::YesNo),
        col("Time In MU", "tblGearCount_Flight.TimeMUEntered", K::Date),
        col("Week", "tblGearCount.Week", K::Number),
        col("MU", "tblManagementUnitDescriptions.Name"),
        col("Gear Type", "tblGearTypeDescriptions.Name"),
        col("Total Count", "tblGearCount.GearCount", K::Number),
        col("Active?", "tblGearActivityDescriptions.Name"),
        col("Lead Observer", "tblObserverNames.Name"),
        col("Observation Mode", "tblObservationModeDescriptions.Name"),
        col("Conditions", "tblObservationConditionsDescriptions.Name"),
        col("Notes", "tblGearCount_Flight.Notes"),
        col("ManagementUnitID", "tblGearCount_Flight.ManagementUnitID", K::Number),
        col("PrimaryObserverID", "tblGearCount_Flight.PrimaryObserverID", K::Number),
    };
    t.rowKey = QStringLiteral("tblGearCount.rowid");
    t.record = QStringLiteral("tblGearCount_Flight");
    t.recordDate = QStringLiteral("tblGearCount_Flight.TimeMUEntered");
    t.recordJoin = QStringLiteral("tblGearCount_Flight.ManagementUnitID = tblGearCount.ManagementUnitID AND "
                                  "tblGearCount_Flight.TimeMUEntered = tblGearCount.TimeMUEntered AND "
                                  "tblGearCount_Flight.PrimaryObserverID = tblGearCount.PrimaryObserverID");
    t.from = rowsThenRecord(t) +
             QStringLiteral(
                 " CROSS JOIN tblManagementUnitDescriptions ON "
                 "tblManagementUnitDescriptions.ManagementUnitID = tblGearCount.ManagementUnitID CROSS JOIN "
                 "tblGearActivityDescriptions ON tblGearActivityDescriptions.GearActivityID = "
                 "tblGearCount.GearActivityID CROSS JOIN tblGearTypeDescriptions ON "
                 "tblGearTypeDescriptions.GearTypeID = tblGearCount.GearTypeID CROSS JOIN "
                 "tblObservationModeDescriptions ON tblObservationModeDescriptions.ObservationModeID = "
                 "tblGearCount.ObservationModeID CROSS JOIN tblObserverNames ON tblObserverNames.ObserverID "
                 "= tblGearCount_Flight.PrimaryObserverID");
    t.lookups = QStringLiteral("LEFT JOIN tblObservationConditionsDescriptions ON "
                               "tblObservationConditionsDescriptions.ObservationConditionsID = "
                               "tblGearCount_Flight.ObservationConditionsID");
    t.lookupTables = {QStringLiteral("tblObservationConditionsDescriptions")};
    // As for catch interviews: the count rows' own time, which their index orders.
    t.order = QStringLiteral("tblGearCount.TimeMUEntered DESC, tblGearTypeDescriptions.Name DESC, "
                             "tblGearCount.GearCount DESC");
    t.keyParts = {{13, false}, {3, true}, {14, false}};
    t.extraParts = {{6, false}, {8, false}};
    return t;
}

Topic fisheryOpenings() {
    Topic t;
    t.columns = {
        col("StartOpening", "tblAreaOpenings.StartOpening", K::Date),
        col("EndOpening", "tblAreaOpenings.EndOpening", K::Date),
        col("MU", "tblManagementUnitDescriptions.Name"),
        col("Gear Type", "tblGearTypeDescriptions.Name"),
        col("Species", "tblSpecies.Name"),
        col("NumberDaysOpen", "tblAreaOpenings.NumberDaysOpen", K::Number),
        col("Year", "tblAreaOpenings.Year", K::Number),
        col("Week", "tblAreaOpenings.Week", K::Number),
        col("Notes", "tblAreaOpenings.Notes"),
        col("ManagementUnitID", "tblAreaOpenings.ManagementUnitID", K::Number),
        col("GearTypeID", "tblAreaOpenings.GearTypeID", K::Number),
        col("SpeciesID", "tblAreaOpenings.SpeciesID", K::Number),
    };
    t.rowKey = QStringLiteral("tblAreaOpenings.rowid");
    t.from =
        QStringLiteral("FROM tblAreaOpenings "
                       "CROSS JOIN tblGearTypeDescriptions ON tblGearTypeDescriptions.GearTypeID = "
                       "tblAreaOpenings.GearTypeID "
                       "CROSS JOIN tblManagementUnitDescriptions "
                       "ON tblManagementUnitDescriptions.ManagementUnitID = tblAreaOpenings.ManagementUnitID "
                       "CROSS JOIN tblSpecies ON tblSpecies.SpeciesID = tblAreaOpenings.SpeciesID");
    t.order = QStringLiteral("tblAreaOpenings.StartOpening DESC, tblManagementUnitDescriptions.Name, "
                             "tblGearTypeDescriptions.Name DESC, tblAreaOpenings.NumberDaysOpen DESC");
    t.keyParts = {{1, true}, {2, true}, {10, false}, {11, false}, {12, false}};
    return t;
}

} // namespace

const Topic* topic(long number) {
    static const Topic topics[ExplorerTopics::kCount] = {catchInterviews(), effortSurveys(), gearCounts(),
                                                         fisheryOpenings()};
    return number >= 0 && number < ExplorerTopics::kCount ? &topics[number] : nullptr;
}

ListingQuery listing(long number) {
    ListingQuery q;
    if (const Topic* t = topic(number)) {
        q.columns = t->columns;
        q.rowKey = t->rowKey;
        q.from = t->from;
        q.lookups = t->lookups;
        q.lookupTables = t->lookupTables;
        q.order = t->order;
    }
    return q;
}

namespace {

QString jsonList(const std::vector<qint64>& ids) {
    QString s = QStringLiteral("[");
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) s += QLatin1Char(',');
        s += QString::number(ids[i]);
    }
    return s + QLatin1Char(']');
}

// The records that meet a condition, read straight through their table in the order of their
// rowids, a span of rowids at a time: each span's statement ends within a small part of another
// user's wait for the file, however few of its records meet the condition. No more than
// `recordsAtMost` are read (`complete` is false when there were more). While they have no more
// than `keysAtMost` rows (nor seem to be on their way to twice as many), the keys of those are read
// too, by the records' keys (`rowKeys` then holds all of them: `allKeys`).
struct Records {
    std::vector<qint64> ids;
    std::vector<qint64> rowKeys;
    bool complete = true;
    bool allKeys = false;
};
Records recordsWhere(const dao::Database& db, const Topic& t, const QString& condition,
                     const QVariantList& params, long recordsAtMost, long keysAtMost) {
    Records found;
    found.allKeys = keysAtMost >= 0;
    const QString where = QStringLiteral(" WHERE ") + t.record +
                          QStringLiteral(".rowid BETWEEN ? AND ? AND (") + condition + QStringLiteral(")");
    const QString records = QStringLiteral("SELECT rowid, NULL FROM ") + t.record + where;
    const QString withRows = QStringLiteral("SELECT ") + t.record + QStringLiteral(".rowid, ") + t.rowKey +
                             QStringLiteral(" FROM ") + t.record + QStringLiteral(" CROSS JOIN ") +
                             t.rowKey.left(t.rowKey.indexOf(QLatin1Char('.'))) + QStringLiteral(" ON ") +
                             t.recordJoin + where;
    forEachRowidSpan(db, t.record, [&](qint64 from, qint64 to, double done) {
        QVariantList bound = {from, to};
        bound << params;
        db.ForEachRow(found.allKeys ? withRows : records, bound, [&](const dao::RowReader& r) {
            const qint64 id = r.integer(0);
            if (found.ids.empty() || found.ids.back() != id) {
                if (long(found.ids.size()) >= recordsAtMost) {
                    found.complete = false;
                    return false;
                }
                found.ids.push_back(id);
            }
            if (found.allKeys) {
                found.rowKeys.push_back(r.integer(1));
                if (long(found.rowKeys.size()) > keysAtMost) {
                    // Too many to name: the rest is read without them.
                    found.allKeys = false;
                    std::vector<qint64>().swap(found.rowKeys);
                }
            }
            return true;
        });
        // When so many are met that far more rows would come than may be named, the rest is read
        // without the rows (as many again are taken for the ones to come).
        if (found.allKeys && double(found.rowKeys.size()) / done > 2.0 * double(keysAtMost)) {
            found.allKeys = false;
            std::vector<qint64>().swap(found.rowKeys);
        }
        return found.complete;
    });
    return found;
}

// Lists the rows whose record is one of these (`kept`) or none of them, looked up in a set of them.
void lookUpRecords(const dao::Database& db, const Topic& t, const std::vector<qint64>& ids, bool kept,
                   ListingQuery& q) {
    auto set = std::make_shared<dao::RowSet>();
    for (qint64 id : ids)
        set->insert(id);
    dao::RowSet::enableOn(db);
    q.rowSet = set;
    q.terms.push_back({(kept ? QString() : QStringLiteral("NOT ")) + QStringLiteral("in_row_set(?, ") +
                           t.record + QStringLiteral(".rowid)"),
                       {set->handle()}});
}

// Adds to the listing what the filter asks of the rows' records (see listing()): `few` when it
// looks for particular records (a paper sheet's text, the mark), else it leaves out the few
// records without a paper sheet.
//
// The records kept are only those within `dates` (a test of the records' own date; none for every
// date): a record outside the filter's dates has no row listed, so its rows need not be found.
void judgeRecords(const Topic& t, const ListingQuery::Term& record, const ListingQuery::Term& dates, bool few,
                  const dao::Database& db, long atMost, ListingQuery& q) {
    // In a WHERE clause a record with an unknown value fails the condition as it stands; only its
    // negation needs the unknown made false first. As it stands, the database tests the parts one
    // after another, and goes no further once one fails.
    // The dates come first: a comparison of a column near the front of the record's row, cheaper
    // than a paper sheet's pattern.
    QString passes = QLatin1Char('(') + record.sql + QLatin1Char(')');
    QVariantList passesParams = record.params;
    if (!dates.sql.isEmpty()) {
        passes = dates.sql + QStringLiteral(" AND ") + passes;
        passesParams = dates.params + record.params;
    }
    const QString fails = QStringLiteral("NOT ifnull(") + record.sql + QStringLiteral(", 0)");
    constexpr long kEvery = std::numeric_limits<long>::max();
    Records kept;
    if (!few) {
        const Records left = recordsWhere(db, t, fails, record.params, atMost, -1);
        if (left.complete) {
            if (left.ids.empty()) return; // every record passes
            long all = 0;
            db.ForEachRow(QStringLiteral("SELECT COUNT(*) FROM ") + t.record, {},
                          [&all](const dao::RowReader& r) {
                              all = long(r.integer(0));
                              return false;
                          });
            if (all - long(left.ids.size()) > atMost) {
                // Many rows: each row's record, which the listing finds by its key anyway, is looked
                // up among the few left out.
                lookUpRecords(db, t, left.ids, false, q);
                return;
            }
        }
    }
    kept = recordsWhere(db, t, passes, passesParams, kEvery, atMost);
    if (kept.ids.empty()) {
        // None passes: nothing is listed, and the database need not look.
        q.terms.push_back({QStringLiteral("0"), {}, true});
        return;
    }
    if (kept.allKeys) {
        // The rows of the few records kept: few, they lead the search.
        q.terms.push_back({t.rowKey + QStringLiteral(" IN (SELECT value FROM json_each(?))"),
                           {jsonList(kept.rowKeys)},
                           true});
        q.namedRows = long(kept.rowKeys.size());
        return;
    }
    // Many rows: each row's record is looked up among those kept.
    lookUpRecords(db, t, kept.ids, true, q);
}

} // namespace

ListingQuery listing(long number, const ExplorerFilter& filter, const dao::Database& db,
                     long namedRowsAtMost) {
    ListingQuery q = listing(number);
    const Topic* t = topic(number);
    if (!t) return q;
    q.terms = filter.rowTerms(number, &q.startTerm, &db);
    const ListingQuery::Term record = filter.recordTerm(number);
    if (record.sql.isEmpty()) return q;
    // The filter's dates, when the listing tests them, as a test of the records' own date. A test
    // only (a unary plus): carried through the join's equal dates to the rows, a range would become
    // the search of the rows in place of their record's whole key.
    ListingQuery::Term dates;
    if (q.startTerm >= 0 && !t->recordDate.isEmpty())
        dates = {QStringLiteral("+%1 >= ? AND +%1 <= ?").arg(t->recordDate),
                 {MInterface::ParseKeyDate(filter.DateStart), MInterface::ParseKeyDate(filter.DateEnd)}};
    judgeRecords(*t, record, dates, filter.looksForRecords(), db, namedRowsAtMost, q);
    return q;
}

QString recordKey(long number, const QVector<QVariant>& values, bool withExtraIdentifier) {
    const Topic* t = topic(number);
    if (!t) return QString();
    QStringList parts;
    auto add = [&](const KeyPart& part) {
        const QVariant v = part.column - 1 < values.size() ? values[part.column - 1] : QVariant();
        if (part.isDate) {
            QDateTime dt = WallClock::fromVariant(v);
            if (!dt.isValid()) dt = MInterface::ParseKeyDate(v.toString());
            parts << (dt.isValid() ? MInterface::FormatKeyDate(dt) : v.toString());
        } else {
            parts << ExplorerListModel::displayText(v, t->columns[part.column - 1].kind);
        }
    };
    for (const KeyPart& p : t->keyParts)
        add(p);
    if (withExtraIdentifier)
        for (const KeyPart& p : t->extraParts)
            add(p);
    return parts.join(QLatin1Char('|'));
}

} // namespace TopicQueries
