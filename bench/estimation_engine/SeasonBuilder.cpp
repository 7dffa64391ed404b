/*
 * Builds a synthetic season survey file. It creates the schema, fills the lookup and scenario
 * tables, then for each week and unit inserts catch interviews, flights with gear counts, 24-hour
 * effort surveys and openings, and finally three estimate definitions. All inserts share one
 * transaction, committed at the end. Every random value comes from one fixed-seed generator drawn
 * in a fixed order, so the same shape gives the same file, and adding or reordering a draw changes
 * every later value.
 */
#include "SeasonBuilder.h"

#include "SurveySchema.h"
#include "dao/DBEngine.h"
#include "dao/PreparedStatement.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <random>

namespace seasonbuild {

namespace {

// Uniform in [0, 1) without the standard distributions (their output differs between libraries).
struct Uniform {
    // mt19937 output is fixed by the C++ standard for a given seed, so the sequence does not
    // depend on the library.
    std::mt19937 engine{20240611u};
    // The 32-bit draw shifted right by 5 keeps 27 bits, at most 134217727, so dividing by
    // 134217728 stays below 1.
    double operator()() { return static_cast<double>(engine() >> 5) / 134217728.0; }
    // Gives 0..n−1; for example, below(40) gives 0..39.
    int below(int n) { return static_cast<int>((*this)() * n); }
};

// Every date column uses this text form, so an episode and its catch rows carry identical strings.
QString iso(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Runs a one-off statement through a prepared statement executed once.
void run(dao::Database& db, const QString& sql) {
    dao::PreparedStatement(db, sql).execute();
}

} // namespace

void buildSeason(const QString& path, const SeasonShape& shape) {
    SurveySchema::createSurveyDatabase(path);
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    // Everything from here to the estimates runs inside this one transaction.
    ws.BeginTrans();
    Uniform u;

    // Contact methods 1 to 5: the first ones by Ratio of Means, the last share by Mean of Ratios.
    const int methods = 5;
    // The share is rounded, with at least one method. For example, a share of 0.4 gives 2, so
    // methods 4 and 5 use estimator 2 and methods 1 to 3 use estimator 1.
    const int meanOfRatiosMethods =
        std::max(1, static_cast<int>(std::lround(methods * shape.meanOfRatiosShare)));
    run(db, "INSERT INTO tblObserverNames (ObserverID, Name) VALUES (1, 'Crew')");
    for (int m = 1; m <= methods; ++m)
        run(db, QStringLiteral("INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name) VALUES "
                               "(%1, 'Contact %1')")
                    .arg(m));
    // Mode 7 is the mode every gear count row is given, and the Ibar scenario lists it.
    run(db,
        "INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name) VALUES (7, 'Aerial count')");
    run(db, "INSERT INTO tblCpueEstimatorDescriptions VALUES (1, 'RoM', 0, 30), (2, 'MoR', 1, 60)");
    run(db, "INSERT INTO tblCpueContactMethodEstimatorScenarios VALUES (1, 'Contacts', '')");
    for (int m = 1; m <= methods; ++m)
        run(db, QStringLiteral("INSERT INTO tblContactMethodEstimatorScenarioDefinitions VALUES (1, %1, %2)")
                    .arg(m)
                    .arg(m > methods - meanOfRatiosMethods ? 2 : 1));
    run(db, "INSERT INTO tblIbarScenarios VALUES (1, 'Aerial')");
    run(db, "INSERT INTO tblIbarScenarioDefinitions VALUES (1, 7)");
    run(db, "INSERT INTO tblPbarScenarios VALUES (1, 'Own sites', '')");
    run(db, "INSERT INTO tblCpueAggregationScenarios VALUES (1, 'Neighbours', '')");
    run(db, "INSERT INTO tblUserIDs (UserID, Name) VALUES (1, 'Analyst')");
    for (int g = 1; g <= shape.gears; ++g)
        run(db,
            QStringLiteral("INSERT INTO tblGearTypeDescriptions (GearTypeID, Name) VALUES (%1, 'Gear %1')")
                .arg(g));
    for (int s = 1; s <= shape.species; ++s)
        run(db, QStringLiteral("INSERT INTO tblSpecies (SpeciesID, Name) VALUES (%1, 'Species %1')").arg(s));
    for (int a = 1; a <= shape.units; ++a)
        run(db,
            QStringLiteral(
                "INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name) VALUES (%1, 'Unit %1')")
                .arg(a));
    for (int a = 1; a <= shape.units; ++a) {
        for (int k = 1; k <= shape.sites; ++k) {
            // Sites are numbered across units; with 4 sites per unit, unit 2's third site is
            // (2−1)·4 + 3 = 7.
            const int site = (a - 1) * shape.sites + k;
            run(db, QStringLiteral("INSERT INTO tblAccessSiteDescriptions VALUES (%1, 'Site %1', NULL, %2)")
                        .arg(site)
                        .arg(a));
            run(db,
                QStringLiteral("INSERT INTO tblPbarScenarioDefinitions VALUES (1, %1, %2)").arg(a).arg(site));
        }
        // Each unit pools with itself and its direct neighbours, clipped at the ends: with 3
        // units, unit 1 gets 1,2, unit 2 gets 1,2,3 and unit 3 gets 2,3.
        for (int b = std::max(1, a - 1); b <= std::min(shape.units, a + 1); ++b)
            run(db, QStringLiteral("INSERT INTO tblCpueAggregationScenarioDefinitions VALUES (1, %1, %2)")
                        .arg(a)
                        .arg(b));
    }

    // The statements are prepared once and rebound for each row.
    dao::PreparedStatement episode(
        db, "INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, "
            "FishingStartTime, FishingEndTime, PrimaryObserverID) VALUES (?, ?, ?, ?, ?, 1)");
    dao::PreparedStatement catchRow(
        db, "INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, "
            "FishingStartTime, FishingEndTime, PrimaryObserverID, SpeciesID, Week, "
            "ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips) "
            "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 0, ?, 0)");
    dao::PreparedStatement flight(
        db, "INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID) "
            "VALUES (?, ?, 1)");
    dao::PreparedStatement count(
        db,
        "INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, "
        "GearTypeID, GearActivityID, GearCount, ObservationModeID, Week) VALUES (?, ?, 1, ?, ?, ?, 7, ?)");
    dao::PreparedStatement day(
        db, "INSERT INTO tblEffortProfiles_Day (AccessSiteID, SurveyStartDate, PrimaryObserverID) "
            "VALUES (?, ?, 1)");
    dao::PreparedStatement effort(
        db, "INSERT INTO tblEffortProfiles (AccessSiteID, SurveyStartDate, PrimaryObserverID, "
            "GearTypeID, GearActivityID, TimeBlockID, ObserverGearCount, Week, ObservationModeID) "
            "VALUES (?, ?, 1, ?, 1, ?, ?, ?, 6)");
    dao::PreparedStatement opening(
        db, "INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, "
            "SpeciesID, Year, Week, NumberDaysOpen) VALUES (?, ?, ?, ?, ?, 2008, ?, ?)");

    // Statistical week 20 of 2008 begins on Monday 12 May.
    const QDate firstMonday(2008, 5, 12);
    const int firstWeek = 20;
    for (int wk = 0; wk < shape.weeks; ++wk) {
        const QDate monday = firstMonday.addDays(7 * wk);
        const int week = firstWeek + wk;
        for (int a = 1; a <= shape.units; ++a) {
            // Catch interviews.
            for (int g = 1; g <= shape.gears; ++g) {
                for (int i = 0; i < shape.interviews; ++i) {
                    // Day, hour and minute come round every 420 interviews; the seconds keep more apart.
                    const QDateTime start(monday.addDays(i % 7),
                                          QTime(5 + (i / 7) % 12, (i * 13) % 60, (i / 420) % 60));
                    // Durations run from 15 to 600 minutes in steps of 15.
                    const int minutes = 15 * (1 + u.below(40)); // a quarter of an hour to ten hours
                    const QDateTime end = start.addSecs(60 * minutes);
                    const int method = 1 + u.below(methods);
                    const int units = 1 + u.below(3);
                    episode.bindInt(1, a);
                    episode.bindInt(2, g);
                    // The interview date is the end of fishing.
                    episode.bindText(3, iso(end));
                    episode.bindText(4, iso(start));
                    episode.bindText(5, iso(end));
                    episode.execute();
                    // Catch levels off with the hours fished.
                    const double level = 2.0 + 3.0 * a + g;
                    // Example: unit 1, gear 1 and 2 units over 120 minutes give 2·6·(1 − e^(−0.6))
                    // ≈ 5.41.
                    const double expected = units * level * (1.0 - std::exp(-0.3 * minutes / 60.0));
                    for (int s = 1; s <= shape.species; ++s) {
                        // A quarter of the rows get zero fish. Because of short-circuiting, the
                        // second draw happens only for nonzero rows. Other rows scale the expected
                        // catch by 0.3..1.5, divide it by the species number and truncate.
                        const int fish = u() < 0.25 ? 0 : static_cast<int>(expected * (0.3 + 1.2 * u()) / s);
                        catchRow.bindInt(1, a);
                        catchRow.bindInt(2, g);
                        catchRow.bindText(3, iso(end));
                        catchRow.bindText(4, iso(start));
                        catchRow.bindText(5, iso(end));
                        catchRow.bindInt(6, s);
                        catchRow.bindInt(7, week);
                        catchRow.bindInt(8, method);
                        catchRow.bindInt(9, fish);
                        catchRow.bindInt(10, units);
                        catchRow.execute();
                    }
                }
            }
            // Flights, at distinct times through the week.
            for (int f = 0; f < shape.flights; ++f) {
                // The day is f % 7 and the hour is 8 + 2·(f/7) plus 0 or 1, with a drawn minute.
                const QDateTime entered(monday.addDays(f % 7),
                                        QTime(8 + 2 * (f / 7) + u.below(2), u.below(60)));
                flight.bindInt(1, a);
                flight.bindText(2, iso(entered));
                flight.execute();
                for (int g = 1; g <= shape.gears; ++g) {
                    for (int activity = 1; activity <= 2; ++activity) {
                        count.bindInt(1, a);
                        count.bindText(2, iso(entered));
                        count.bindInt(3, g);
                        count.bindInt(4, activity);
                        // Activity 1 counts 5..34 and activity 2 counts 0..4.
                        count.bindInt(5, activity == 1 ? 5 + u.below(30) : u.below(5));
                        count.bindInt(6, week);
                        count.execute();
                    }
                }
            }
            // 24-hour surveys at each of the unit's sites, Tuesday to Thursday.
            for (int k = 1; k <= shape.sites; ++k) {
                const int site = (a - 1) * shape.sites + k;
                for (int dd = 0; dd < shape.surveyDays; ++dd) {
                    // Surveys start at 06:00, beginning the day after Monday.
                    const QDateTime start(monday.addDays(1 + dd), QTime(6, 0));
                    day.bindInt(1, site);
                    day.bindText(2, iso(start));
                    day.execute();
                    for (int g = 1; g <= shape.gears; ++g) {
                        for (int block = 0; block < 24; ++block) {
                            effort.bindInt(1, site);
                            effort.bindText(2, iso(start));
                            effort.bindInt(3, g);
                            effort.bindInt(4, block);
                            // Blocks 6 to 21 count 2..13 and the other blocks count 0..2.
                            effort.bindInt(5, block >= 6 && block <= 21 ? 2 + u.below(12) : u.below(3));
                            effort.bindInt(6, week);
                            effort.execute();
                        }
                    }
                }
            }
            // Openings of every stratum.
            for (int g = 1; g <= shape.gears; ++g) {
                for (int s = 1; s <= shape.species; ++s) {
                    // Each opening runs from 08:00 the day after Monday to 20:00 three days after
                    // Monday; its NumberDaysOpen is drawn separately, from 2.0 to 4.0 in halves.
                    opening.bindText(1, iso(QDateTime(monday.addDays(1), QTime(8, 0))));
                    opening.bindText(2, iso(QDateTime(monday.addDays(3), QTime(20, 0))));
                    opening.bindInt(3, a);
                    opening.bindInt(4, g);
                    opening.bindInt(5, s);
                    opening.bindInt(6, week);
                    opening.bindDouble(7, 2.0 + 0.5 * u.below(5));
                    opening.execute();
                }
            }
        }
    }

    // The estimates: weighted approach, weekly, own unit first with at least 3 interviews; and the
    // hierarchical approach over the whole season, always pooled, with either type preferred.
    const QDate firstSunday = firstMonday.addDays(6);
    // The estimates span from the first week's Sunday to the last week's; with one week both are
    // the same day.
    const QDate lastSunday = firstSunday.addDays(7 * (shape.weeks - 1));
    // Adds one estimate with EstimateTypeID 2 and scenario 1 throughout, covering every unit,
    // species and gear. The override text goes into the SQL as written, so "NULL" stores a null
    // and "3" stores 3.
    const auto estimate = [&](int id, const char* name, bool weekly, const char* override, int approach,
                              bool preferRatioOfMeans, int replicates) {
        run(db, QStringLiteral(
                    "INSERT INTO tblESTIMATE_DEFINITION (EstimateID, Name, UserID, DateStart, DateEnd, "
                    "WeeklyEstimates, EstimateTypeID, InstEff_ObservationModeScenarioID, "
                    "\"24hr_AggregationScenarioID\", Cpue_AggregationScenarioID, "
                    "Cpue_ContactMethodEstimatorScenarioID, Cpue_PoolingOverrideNum, "
                    "MultiCpueEstimatorApproachID, PreferRatioofMeans) VALUES (%1, '%2', 1, '%3 00:00:00', "
                    "'%4 00:00:00', %5, 2, 1, 1, 1, 1, %6, %7, %8)")
                    .arg(id)
                    .arg(QString::fromLatin1(name))
                    .arg(firstSunday.toString(Qt::ISODate), lastSunday.toString(Qt::ISODate))
                    .arg(weekly ? 1 : 0)
                    .arg(QString::fromLatin1(override))
                    .arg(approach)
                    .arg(preferRatioOfMeans ? 1 : 0));
        for (int a = 1; a <= shape.units; ++a)
            run(db, QStringLiteral("INSERT INTO tblAreasInterestDefinitions VALUES (%1, %2)").arg(id).arg(a));
        for (int s = 1; s <= shape.species; ++s)
            run(db,
                QStringLiteral("INSERT INTO tblSpeciesInterestDefinitions VALUES (%1, %2)").arg(id).arg(s));
        for (int g = 1; g <= shape.gears; ++g)
            run(db, QStringLiteral("INSERT INTO tblGearInterestDefinitions VALUES (%1, %2)").arg(id).arg(g));
        run(db, QStringLiteral("INSERT INTO tblConfidenceIntervalOptions VALUES (%1, %2)")
                    .arg(id)
                    .arg(replicates));
    };
    // Only this estimate is weekly, uses approach 2 and has a pooling override of 3.
    estimate(kEstimateId, "Season, weighted weekly", true, "3", 2, true, shape.replicates);
    estimate(kWholePeriodRatioOfMeansId, "Season, hierarchical, pooled, Ratio of Means first", false, "NULL",
             1, true, shape.wholePeriodReplicates);
    estimate(kWholePeriodMeanOfRatiosId, "Season, hierarchical, pooled, Mean of Ratios first", false, "NULL",
             1, false, shape.wholePeriodReplicates);
    ws.CommitTrans();
}

} // namespace seasonbuild
