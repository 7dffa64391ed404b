#include "TopicQueries.h"

#include "ExplorerListModel.h"
#include "ExplorerTopic.h"
#include "MInterface.h"
#include "system/WallClock.h"

#include "RecordVerdicts.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/SharedPauses.h"

#include <QDateTime>
#include <QStringList>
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

// The rows listed of some records kept, found from the records: each record finds its rows by
// its whole key, and they meet the listing's joins and the filter's conditions on them. The terms
// that may lead a search are left out (the dates, which the records kept meet, and their rows by
// the join): here they would lead the search of each record's rows by a range of dates.
QString rowsOfRecords(const Topic& t, const ListingQuery& q, const QVector<ListingQuery::Term>& onRecords,
                      QVariantList& params) {
    const QString rows = t.rowKey.left(t.rowKey.indexOf(QLatin1Char('.')));
    const QString head = rowsThenRecord(t);
    Q_ASSERT(t.from.startsWith(head));
    QString sql = QStringLiteral("SELECT ") + t.rowKey + QStringLiteral(" FROM ") + t.record +
                  QStringLiteral(" CROSS JOIN ") + rows + QStringLiteral(" ON ") + t.recordJoin +
                  t.from.mid(head.size()) + QStringLiteral(" WHERE ") + t.record +
                  QStringLiteral(".rowid IN (SELECT value FROM json_each(?))");
    // What the record answers first: a record that fails it is passed over before its rows are
    // searched for.
    for (const ListingQuery::Term& term : onRecords) {
        sql += QStringLiteral(" AND ") + term.sql;
        params << term.params;
    }
    for (const ListingQuery::Term& term : q.terms) {
        if (term.leads) continue;
        sql += QStringLiteral(" AND ") + term.sql;
        params << term.params;
    }
    return sql;
}

} // namespace

ListingQuery listing(long number, const ExplorerFilter& filter, const dao::Database& db, long namedRowsAtMost,
                     const std::function<void(int percent)>& progress) {
    ListingQuery q = listing(number);
    const Topic* t = topic(number);
    if (!t) return q;
    q.terms = filter.rowTerms(number, &q.startTerm, &q.endTerm, &db);
    const ListingQuery::Term record = filter.recordTerm(number);
    if (record.sql.isEmpty()) return q;
    for (const ListingQuery::Term& term : q.terms)
        if (term.sql == QLatin1String("0")) return q; // nothing is listed, whatever the records say
    // The filter's dates, when the listing tests them, as a test of the records' own date. A test
    // only (a unary plus): carried through the join's equal dates to the rows, a range would become
    // the search of the rows in place of their record's whole key.
    ListingQuery::Term dates;
    if (q.startTerm >= 0 && !t->recordDate.isEmpty())
        dates = {QStringLiteral("+%1 >= ? AND +%1 <= ?").arg(t->recordDate),
                 {MInterface::ParseKeyDate(filter.DateStart), MInterface::ParseKeyDate(filter.DateEnd)}};
    auto verdicts = std::make_shared<RecordVerdicts>(db, t->record, record, dates);
    if (!filter.asksForMark() && !filter.asksForSheetText()) {
        // Only that the record has a paper sheet, as most have: no record is judged first. The
        // rows are found in the listing's own order, each testing its record on the record's own
        // row until the records are judged (in idle time, or before every row is read).
        q.verdicts = verdicts;
        return q;
    }

    // The records are judged from the latest down until more rows are found than may be named, or
    // every record is judged: the rows found so are those of the records kept, found by their key.
    QVariantList rowParams;
    const QString rowsSql = rowsOfRecords(*t, q, filter.recordListTerms(number, &db), rowParams);
    std::vector<qint64> found;
    // The first span on this connection: a table of a few records is judged there and then. A
    // longer one goes on in rounds of spans read side by side on connections of their own (the
    // judges), the window told how far they have got between and during the rounds.
    std::unique_ptr<RecordVerdicts::Judges> judgesMade;
    auto judges = [&]() -> RecordVerdicts::Judges& {
        if (!judgesMade) judgesMade = std::make_unique<RecordVerdicts::Judges>(db);
        return *judgesMade;
    };
    auto tell = [&] {
        if (progress && verdicts->span() > 0) progress(int(100 * verdicts->judged() / verdicts->span()));
    };
    // A statement for a few records at a time, so that a span that keeps very many (where the
    // rate found so far was low) holds the file no longer than the others; none once enough rows
    // are found. More than one such statement are read side by side by the judges.
    auto rowsOf = [&](const std::vector<qint64>& kept) {
        constexpr size_t kRecordsAtOnce = 1024;
        auto some = [&kept](size_t from) {
            return QVariantList{jsonList(
                std::vector<qint64>(kept.begin() + long(from),
                                    kept.begin() + long(std::min(kept.size(), from + kRecordsAtOnce))))};
        };
        if (kept.size() <= kRecordsAtOnce) {
            // One piece among the program's other reads of the file.
            const auto conn = db.connection();
            const dao::detail::SharedPauses pauses(conn ? conn->handle() : nullptr);
            const dao::detail::SharedPauses::Piece piece(pauses);
            db.ForEachRow(rowsSql, some(0) + rowParams, [&found](const dao::RowReader& r) {
                found.push_back(r.integer(0));
                return true;
            });
            return;
        }
        for (size_t from = 0; from < kept.size() && long(found.size()) <= namedRowsAtMost;) {
            std::vector<QVariantList> params;
            for (; from < kept.size() && int(params.size()) < judges().ways(); from += kRecordsAtOnce)
                params.push_back(some(from) + rowParams);
            for (const RecordVerdicts::Judges::Outcome& out : judges().run(rowsSql, params, tell)) {
                if (out.failure) std::rethrow_exception(out.failure);
                found.insert(found.end(), out.ids.begin(), out.ids.end());
            }
        }
    };
    while (long(found.size()) <= namedRowsAtMost) {
        // Once some are found, a span is no longer than the rows still wanted need at the rate
        // found so far (a quarter more), so that the records judged do not depend on how many
        // more the file holds.
        qint64 atMost = 0;
        if (!found.empty())
            atMost = std::max<qint64>(1024, qint64(double(namedRowsAtMost + 1 - long(found.size())) *
                                                   double(verdicts->judged()) / double(found.size()) * 1.25));
        bool more = false;
        if (verdicts->judged() == 0)
            more = verdicts->judgeNext(db, rowsOf, atMost);
        else
            more = verdicts->judgeRound(judges(), rowsOf, atMost, tell);
        if (!more) break;
        tell();
    }
    q.verdicts = verdicts;
    if (!verdicts->complete() || long(found.size()) > namedRowsAtMost) {
        // Many rows: the listing finds them in its own order, each record judged as it comes.
        q.rowsFound = long(found.size());
        return q;
    }
    if (found.empty()) {
        // None passes: nothing is listed, and the database need not look.
        q.terms.push_back({QStringLiteral("0"), {}, true});
        return q;
    }
    // The rows of the few records kept: few, they lead the search.
    return q.naming(found);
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
