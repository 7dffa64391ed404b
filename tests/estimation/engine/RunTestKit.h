#pragma once

// Shared by the tests of the estimation run: survey databases made from the schema, the fixture of
// this folder and a test's own rows; a host that records what a run shows; and read-backs of the
// output tables.

#include "EstimationHost.h"
#include "EstimationRun.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"

#include <QFile>
#include <QStringList>
#include <QtTest>
#include <functional>

namespace runtest {

inline QString fixtureSql() {
    QFile f(QStringLiteral(RUN_TEST_DIR "/run_fixture.sql"));
    if (!f.open(QIODevice::ReadOnly)) qFatal("fixture missing");
    return QString::fromUtf8(f.readAll());
}

// Moves the staging rows into the survey tables, headers first.
inline QString loadStaging() {
    return QStringLiteral(R"(
INSERT OR IGNORE INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime,
    FishingEndTime, PrimaryObserverID) SELECT mu, gear, finish, start, finish, 1 FROM ci ORDER BY rowid;
INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
    PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips)
  SELECT mu, gear, finish, start, finish, 1, species, week, mode, catch, 0, units, 0 FROM ci ORDER BY rowid;
INSERT OR IGNORE INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID)
  SELECT mu, entered, 1 FROM gc ORDER BY rowid;
INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, GearActivityID, GearCount,
    ObservationModeID, Week) SELECT mu, entered, 1, gear, 1, count, mode, week FROM gc ORDER BY rowid;
INSERT OR IGNORE INTO tblEffortProfiles_Day (AccessSiteID, SurveyStartDate, PrimaryObserverID)
  SELECT site, start, 1 FROM ep ORDER BY rowid;
INSERT INTO tblEffortProfiles (AccessSiteID, SurveyStartDate, PrimaryObserverID, GearTypeID, GearActivityID,
    TimeBlockID, ObserverGearCount, Week, ObservationModeID)
  SELECT site, start, 1, gear, 1, block, count, week, 6 FROM ep ORDER BY rowid;
)");
}

// An estimate definition and its lists. numBoot < 0: no bootstrap option row.
struct Estimate {
    int id = 1;
    QString start = QStringLiteral("2008-07-13 00:00:00");
    QString end = QStringLiteral("2008-07-13 00:00:00");
    bool weekly = true;
    int approach = 2;
    QString override = QStringLiteral("2"); // "NULL" for always pooled
    bool preferRatioOfMeans = true;
    int ibarScenario = 1;
    int pbarScenario = 1;
    int aggregationScenario = 1;
    int contactScenario = 1;
    QList<int> units{1};
    QList<int> species{1};
    QList<int> gear{1};
    int numBoot = -1;

    QString sql() const {
        QString s =
            QStringLiteral(
                "INSERT INTO tblESTIMATE_DEFINITION (EstimateID, Name, UserID, DateStart, DateEnd, "
                "WeeklyEstimates, "
                "EstimateTypeID, InstEff_ObservationModeScenarioID, \"24hr_AggregationScenarioID\", "
                "Cpue_AggregationScenarioID, Cpue_ContactMethodEstimatorScenarioID, Cpue_PoolingOverrideNum, "
                "MultiCpueEstimatorApproachID, PreferRatioofMeans) VALUES (%1, 'Estimate %1', 1, '%2', '%3', "
                "%4, 2, "
                "%5, %6, %7, %8, %9, %10, %11);\n")
                .arg(id)
                .arg(start, end)
                .arg(weekly ? 1 : 0)
                .arg(ibarScenario)
                .arg(pbarScenario)
                .arg(aggregationScenario)
                .arg(contactScenario)
                .arg(override)
                .arg(approach)
                .arg(preferRatioOfMeans ? 1 : 0);
        for (int u : units)
            s += QStringLiteral("INSERT INTO tblAreasInterestDefinitions VALUES (%1, %2);\n").arg(id).arg(u);
        for (int sp : species)
            s += QStringLiteral("INSERT INTO tblSpeciesInterestDefinitions VALUES (%1, %2);\n")
                     .arg(id)
                     .arg(sp);
        for (int g : gear)
            s += QStringLiteral("INSERT INTO tblGearInterestDefinitions VALUES (%1, %2);\n").arg(id).arg(g);
        if (numBoot >= 0)
            s += QStringLiteral("INSERT INTO tblConfidenceIntervalOptions VALUES (%1, %2);\n")
                     .arg(id)
                     .arg(numBoot);
        return s;
    }
};

// A fresh survey database: the schema, the fixture, the test's rows (staging inserts and estimates).
inline QString makeSurvey(const testsupport::Sandbox& box, const QString& rows) {
    static int n = 0;
    const QString path = box.path(QStringLiteral("run%1.db3").arg(++n));
    SurveySchema::createSurveyDatabase(path, fixtureSql() + QLatin1Char('\n') + rows + loadStaging());
    return path;
}

// What a run showed, in order.
struct RecordingHost : vostra::engine::EstimationHost {
    struct Box {
        QString prompt, title;
        int buttonSet = 0, style = 0;
    };
    QStringList logs;
    QList<Box> boxes;
    QStringList statusTexts;
    QList<int> progressValues;
    int progressMaximum = -1;
    bool progressVisible = false;
    bool hourglass = false;
    bool blocked = false;
    int blockedCalls = 0;
    int hidden = 0;
    int yields = 0;
    int waitingYields = 0; // outside the run's steps (its start read, a wait for its writer)
    int compactions = 0;
    int compactAnswer = 7; // No
    // The answer to a box other than the compaction question (1, OK, when not set).
    std::function<int(const Box&)> answer;
    std::function<void()> onYield;
    std::function<void()> onWaitingYield;

    void logError(const QString& message) override { logs << message; }
    // The information entries of the event log, which this host says is at `eventLog` (written
    // nowhere when that is empty).
    QStringList infos;
    QString eventLog = QStringLiteral("/home/crew/.local/state/Vostra/events.log");
    QString logInformation(const QString& message) override {
        if (eventLog.isEmpty()) return QString();
        infos << message;
        return eventLog;
    }
    int showMessage(const QString& prompt, const QString& title, int buttonSet, int style) override {
        boxes.push_back({prompt, title, buttonSet, style});
        if (buttonSet == 4) return compactAnswer;
        return answer ? answer(boxes.back()) : 1;
    }
    QString programTitle() const override { return QStringLiteral("Vostra"); }
    void runStarted() override {
        blocked = true;
        ++blockedCalls;
    }
    void runFinished() override { blocked = false; }
    void hideEstimateWindow() override { ++hidden; }
    void setStatusText(const QString& text) override { statusTexts << text; }
    void showProgress(int maximum) override {
        progressMaximum = maximum;
        progressVisible = true;
    }
    void setProgressValue(int value) override { progressValues << value; }
    void hideProgress() override { progressVisible = false; }
    void setHourglass(bool on) override { hourglass = on; }
    void yieldToEvents() override {
        ++yields;
        if (onYield) onYield();
    }
    void yieldWhileWaiting() override {
        ++waitingYields;
        if (onWaitingYield) onWaitingYield();
    }
    void compactDatabase() override { ++compactions; }

    QStringList prompts() const {
        QStringList out;
        for (const Box& b : boxes)
            out << b.prompt;
        return out;
    }
};

// A run of an estimate on the file, on a workspace of its own.
inline vostra::engine::RunOutcome runEstimate(const QString& path, int estimateId, RecordingHost& host,
                                              vostra::engine::RunOptions options = {}) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    vostra::engine::EstimationRun run(ws, db, host, options);
    return run.ESTIMATE(estimateId);
}

// Every row of a table as text, in key order: a fingerprint of the output.
inline QStringList tableRows(const QString& path, const QString& table) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    const dao::Recordset rs =
        db.OpenRecordset(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2, 3, 4, 5, 6").arg(table));
    QStringList rows;
    for (const auto& row : rs.rows()) {
        QStringList cells;
        for (const QVariant& v : row) {
            if (!v.isValid())
                cells << QStringLiteral("NULL");
            else if (v.typeId() == QMetaType::Double)
                cells << QString::number(v.toDouble(), 'g', 17);
            else
                cells << v.toString();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

inline const QStringList& outputTables() {
    static const QStringList tables{
        QStringLiteral("tblOUTPUT_Cpue"),         QStringLiteral("tblOUTPUTCpueSE"),
        QStringLiteral("tblOUTPUT_Ibar"),         QStringLiteral("tblOUTPUTIbarSE"),
        QStringLiteral("tblOUTPUT_Pbar"),         QStringLiteral("tblOUTPUTPbarSE"),
        QStringLiteral("tblOUTPUT_CATCH"),        QStringLiteral("tblOUTPUT_SpecialCasesToReview"),
        QStringLiteral("tblOUTPUT_CatchSummary"), QStringLiteral("tblOUTPUT_CpueSummary"),
        QStringLiteral("tblOUTPUT_CatchTotals")};
    return tables;
}

// A double as the fingerprint writes it.
inline QString num(double v) {
    return QString::number(v, 'g', 17);
}

} // namespace runtest
