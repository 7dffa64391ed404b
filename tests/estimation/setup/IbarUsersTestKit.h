#pragma once

// Shared by the tests of the Ibar scenario editor, the users dialog and the estimate window's view
// buttons: a survey database with observation modes, Ibar scenarios, users and one estimate that
// names Ibar scenario 1 and user 1, and read-backs.
//
//   Ibar scenarios: 1 "Aerial counts" {Aerial} (named), 2 "Boats only" {Boat}, 3 "No modes" {}
//   Users:          1 "Ann Analyst" (named), 2 "Bo Biologist" with every number,
//                   3 "  Cy Crew" with a secondary number and a fax that no box can show

#include "ScenariosTestKit.h"
#include "system/EventLog.h"

namespace ibar_users_test {

using scenarios_test::closeSurvey;
using scenarios_test::exec;
using scenarios_test::messages;
using scenarios_test::rows;
using scenarios_test::scalar;
using scenarios_test::snapshot;

inline const char* const kFixture = R"SQL(
INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name) VALUES
  (1, 'Landing'), (3, 'Aerial'), (4, 'boat'), (5, 'Shore');
INSERT INTO tblIbarScenarios (InstEff_ObservationModeScenarioID, Name) VALUES
  (1, 'Aerial counts'), (2, 'Boats only'), (3, 'No modes');
INSERT INTO tblIbarScenarioDefinitions (ObservationModeScenarioID, ObservationModeID) VALUES (1, 3), (2, 4);
INSERT INTO tblUserIDs (UserID, Name, email, PrimaryPhoneNumber, SecondaryPhoneNumber, FaxNumber) VALUES
  (1, 'Ann Analyst', 'ann@river.example', '(250)-555-0100', '(___)-___-____', '(___)-___-____'),
  (2, 'Bo Biologist', 'bo@river.example', '(604)-555-0101', '(604)-555-0102', '(604)-555-0199'),
  (3, '  Cy Crew', 'cy@river.example', '(778)-555-0123', NULL, '555 0199');
INSERT INTO tblESTIMATE_DEFINITION (EstimateID, Name, UserID, InstEff_ObservationModeScenarioID)
  VALUES (1, 'Season 2008', 1, 1);
)SQL";

// A fresh database (the schema, the fixture unless bare, and extra SQL) opened as the program's.
inline QString openSurvey(const testsupport::Sandbox& box, bool bare = false,
                          const QString& extra = QString()) {
    static int n = 0;
    const QString path = box.path(QStringLiteral("ibar_users%1.db3").arg(++n));
    SurveySchema::createSurveyDatabase(path, (bare ? QString() : QString::fromUtf8(kFixture)) +
                                                 QLatin1Char('\n') + extra);
    g_oWorkspace = dao::DBEngine::CreateWorkspace();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    return path;
}

inline QStringList errorLogTexts() {
    QStringList out;
    for (const auto& e : EventLog::readAll())
        if (e.type == EventLog::Error) out << e.text;
    return out;
}

} // namespace ibar_users_test
