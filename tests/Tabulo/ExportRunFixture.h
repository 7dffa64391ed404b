#pragma once

// A survey database for export runs: a small table, saved queries over it (with and without
// parameters, one that makes as many rows as asked) and helpers that register queries and make
// the report under test.

#include "TabuloGlobals.h"
#include "dao/DBEngine.h"

#include <QString>
#include <QVariant>

namespace exportfixture {

inline const char* kSql = R"(
CREATE TABLE tblNumbers (N INTEGER PRIMARY KEY, Label TEXT, Seen DATETIME);
WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 12)
INSERT INTO tblNumbers SELECT n, 'row ' || n, datetime('2009-03-01', '+' || n || ' days') FROM c;
INSERT INTO MSysQueries (Name, SQL) VALUES
  ('qryUpTo', 'SELECT N, Label FROM tblNumbers WHERE N <= :Upto ORDER BY N'),
  ('qryBetween', 'SELECT Label, Seen FROM tblNumbers WHERE N BETWEEN :First AND :Last ORDER BY N'),
  ('qryNothing', 'SELECT N, Label FROM tblNumbers WHERE N < 0'),
  ('qryAll', 'SELECT N FROM tblNumbers ORDER BY N'),
  ('qryCount', 'WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < :Rows) SELECT n AS N FROM c');
INSERT INTO MSysQueryParameters (QueryName, Position, Name, Type) VALUES
  ('qryUpTo', 0, 'Upto', 'Integer'),
  ('qryBetween', 0, 'First', 'Integer'), ('qryBetween', 1, 'Last', 'Integer'),
  ('qryCount', 0, 'Rows', 'Long');
INSERT INTO tblExportableResults (OutputID, Abbreviation, Description, DateCreated, Author) VALUES
  (1, 'Weekly', 'Numbers by week', '2009-03-01 00:00:00', 'jdoe');
)";

// A registered query of report 1; an invalid QVariant stores Null.
struct Query {
    qint32 id;
    QString name;
    QVariant templatePath;
    QVariant sheet;
    QVariant row;
    QVariant column;
    QVariant macros;
    QVariant parameters;
};

// Opens the database as Tabulo's main window does.
inline void openAsTabulo(const QString& path) {
    g_oWorkspace = dao::DBEngine::Workspaces0();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    g_oFile.setCurrentFile(path);
}

inline void addQuery(const Query& q) {
    g_oDatabase.Execute(
        QStringLiteral("INSERT INTO tblUserQueries (QueryID, QueryName, Author, ExcelTemplate, "
                       "ExcelSheetName, ExcelTargetRow, ExcelTargetColumn, ExcelMacros, "
                       "DefaultQueryParameters) VALUES (?, ?, 'jdoe', ?, ?, ?, ?, ?, ?)"),
        {q.id, q.name, q.templatePath, q.sheet, q.row, q.column, q.macros, q.parameters});
    g_oDatabase.Execute(
        QStringLiteral("INSERT INTO tblExportableResults_UserQueries (OutputID, QueryID) VALUES (1, ?)"),
        {q.id});
}

} // namespace exportfixture
