#pragma once

// A survey database for the Export Assistant: reports named like the trees' fixed nodes (and one
// with no name), registered queries with and without parameters, saved destinations, a query
// whose saved query is gone, a large ID, and tables that the tables tree lists or leaves out.

#include "SurveySchema.h"
#include "TabuloGlobals.h"
#include "dao/DBEngine.h"

#include <QString>

namespace assistantfixture {

inline const char* kSql = R"(
CREATE TABLE tblNumbers (N INTEGER PRIMARY KEY, Week INTEGER, Name TEXT, Seen DATETIME);
WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 2500)
INSERT INTO tblNumbers
  SELECT n, n % 7, CASE n % 3 WHEN 0 THEN 'b' || n WHEN 1 THEN 'A' || n ELSE NULL END,
         datetime('2009-03-01', '+' || (n % 40) || ' days')
  FROM c;
CREATE TABLE tblEmptyKeyed (ID INTEGER PRIMARY KEY, Label TEXT);
CREATE TABLE tblNoIndex (A TEXT);
INSERT INTO tblNoIndex VALUES ('x');
INSERT INTO MSysQueries (Name, SQL) VALUES
  ('qryUpTo', 'SELECT N, Name FROM tblNumbers WHERE N <= :Upto ORDER BY N'),
  ('qryAll', 'SELECT N FROM tblNumbers ORDER BY N'),
  ('qryBetween', 'SELECT N FROM tblNumbers WHERE N BETWEEN :First AND :Last ORDER BY N');
INSERT INTO MSysQueryParameters (QueryName, Position, Name, Type) VALUES
  ('qryUpTo', 0, 'Upto', 'Integer'),
  ('qryBetween', 0, 'First', 'Integer'), ('qryBetween', 1, 'Last', 'Integer');
INSERT INTO tblUserQueries (QueryID, QueryName, Author, ExcelTemplate, ExcelSheetName, ExcelTargetRow,
    ExcelTargetColumn, ExcelMacros, DefaultQueryParameters) VALUES
  (1, 'qryUpTo', NULL, NULL, NULL, NULL, NULL, NULL, '5'),
  (2, 'qryAll', 'jdoe', '/data/t.xls', 'Data', 4, 2, 'A//B', NULL),
  (3, 'qryBetween', 'jdoe', NULL, NULL, NULL, NULL, NULL, '1/2/3'),
  (2000000000, 'qryGone', NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO tblExportableResults (OutputID, Abbreviation, Description, DateCreated, Author) VALUES
  (1, 'Weekly summary', 'Numbers by week', '2009-03-01 00:00:00', 'jdoe'),
  (2, 'Output Report', NULL, '2009-03-02 00:00:00', 'jdoe'),
  (3, '', 'No name', '2009-03-03 00:00:00', 'jdoe'),
  (2147483000, 'Top Level Tables', NULL, '2009-03-04 00:00:00', 'jdoe');
INSERT INTO tblExportableResults_UserQueries (OutputID, QueryID) VALUES
  (1, 1), (1, 2), (1, 3), (2, 2), (2147483000, 2000000000);
)";

// Creates the database and opens it as Tabulo's main window does. A report named like the
// database's own path is added too.
inline void create(const QString& path) {
    SurveySchema::createSurveyDatabase(path, QString::fromLatin1(kSql));
    g_oWorkspace = dao::DBEngine::Workspaces0();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    g_oFile.setCurrentFile(path);
    g_oDatabase.Execute(
        QStringLiteral("INSERT INTO tblExportableResults (OutputID, Abbreviation, Description, "
                       "DateCreated, Author) VALUES (5, ?, NULL, '2009-03-05 00:00:00', 'jdoe')"),
        {path});
    g_oDatabase.Execute(
        QStringLiteral("INSERT INTO tblExportableResults_UserQueries (OutputID, QueryID) VALUES (5, 1)"));
}

} // namespace assistantfixture
