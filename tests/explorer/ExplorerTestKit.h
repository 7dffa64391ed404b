#pragma once

// Shared by the explorer's tests: a survey database from the schema and this folder's fixture,
// opened as the program's database, and a list view with the explorer's list model.

#include "AppGlobals.h"
#include "ExplorerListModel.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"

#include <QFile>
#include <QTreeView>
#include <QtTest>

namespace explorer_test {

// How long a test waits for a state that will come (a listing's end, a status text): wide, so that
// a loaded machine never fails it; a state that never comes still fails in the end.
constexpr int kStateWaitMs = 60000;

inline QString fixtureSql() {
    QFile f(QStringLiteral(EXPLORER_TEST_DIR "/explorer_fixture.sql"));
    if (!f.open(QIODevice::ReadOnly)) qFatal("fixture missing");
    return QString::fromUtf8(f.readAll());
}

inline QString openSurvey(const testsupport::Sandbox& box, const QString& extra = QString(),
                          bool bare = false) {
    static int n = 0;
    const QString path = box.path(QStringLiteral("survey%1.db3").arg(++n));
    SurveySchema::createSurveyDatabase(path, (bare ? QString() : fixtureSql()) + QLatin1Char('\n') + extra);
    g_oWorkspace = dao::DBEngine::CreateWorkspace();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    g_oFile.setCurrentFile(path);
    return path;
}

inline void closeSurvey() {
    g_oDatabase.Close();
    g_oDatabase = dao::Database();
    g_oWorkspace = dao::Workspace();
    g_oFile.setCurrentFile(QString());
}

// A long catch-interview topic: this many interviews (paper sheet "S-<n>") of a row for each
// species, their times scrambled against the order they are stored in.
inline void addInterviews(int interviews) {
    const auto exec = [](const QString& sql) { g_oDatabase.Execute(sql); };
    exec(QStringLiteral("INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, "
                        "InterviewDate, FishingStartTime, "
                        "FishingEndTime, PrimaryObserverID, PaperSheetID) WITH RECURSIVE n(i) AS (SELECT "
                        "1 UNION ALL SELECT "
                        "i + 1 FROM n WHERE i < %1), t(i, d) AS (SELECT i, datetime('2001-01-01', '+' "
                        "|| ((i * 7919) % "
                        "%1) || ' hours') FROM n) SELECT 1 + i % 2, 3 + i % 2, d, datetime(d, '-2 "
                        "hours'), datetime(d, "
                        "'-1 hours'), 7 + 2 * (i % 2), 'S-' || i FROM t")
             .arg(interviews));
    exec(QStringLiteral(
        "INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, "
        "FishingEndTime, PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, "
        "UnitsOfGear, NumberWithClips) SELECT e.ManagementUnitID, e.GearTypeID, e.InterviewDate, "
        "e.FishingStartTime, e.FishingEndTime, e.PrimaryObserverID, s.SpeciesID, 26, 1, (e.rowid + "
        "s.SpeciesID) % 10, 0, 1, 0 FROM tblCatchSurveys_Episode e, tblSpecies s WHERE e.InterviewDate < "
        "'2008-01-01'"));
}

// The shown texts of one column, row by row.
inline QStringList columnTexts(const ExplorerListModel& m, int column) {
    QStringList out;
    for (long p = 0; p < m.totalRows(); ++p)
        out << m.text(p, column);
    return out;
}

inline QStringList captions(const ExplorerListModel& m) {
    QStringList out;
    for (int c = 0; c < m.columnCount(); ++c)
        out << m.caption(c);
    return out;
}

// Texts of the message boxes shown since the last clear.
inline QStringList boxes() {
    QStringList out;
    for (const MessageService::Shown& s : MessageService::shown())
        if (s.kind == QLatin1String("message")) out << s.prompt;
    return out;
}

} // namespace explorer_test
