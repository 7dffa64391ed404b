#pragma once

#include "AppError.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Workspace.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// One entry of a report or query list: the row's ID and its name.
struct ReportListEntry {
    qint32 id = 0;
    QString text;
    bool operator==(const ReportListEntry& other) const = default;
};

// Tabulo's user reports, kept in three tables of the survey database:
//   tblExportableResults               one row per report (OutputID, Abbreviation = its name, ...)
//   tblUserQueries                     one row per registered saved query, with where its rows go
//                                      in the workbook and the values of its parameters
//   tblExportableResults_UserQueries   which registered queries make up which report
// Deleting a report or a registered query takes its link rows with it (cascading relationships).
//
// Every value is bound, so names, descriptions, parameters and templates are stored exactly as
// typed. Each write below happens whole or not at all: it is a transaction of its own, or part of
// the caller's when one is open (ReplaceReportUserQueries runs the two membership writes for many
// reports as one). Every failure is raised with its number and source and the
// description followed by a line asking the user to contact the system provider; nothing here
// shows a box.
class ReportStore {
public:
    // AddNewReport's answer for a name that is taken.
    static constexpr qint32 DuplicateName = -1111;
    // Stands for a new report, a query not yet registered or an empty list of IDs: no ID takes it.
    static constexpr qint32 NoID = -9999;

    // The store works on this database, opened in this workspace (writes are its transactions).
    ReportStore(dao::Workspace workspace, dao::Database database);
    // Opens the survey database at the path in the program's workspace: a file the program has
    // open already shares its connection, so every write is seen by the program's reads at once.
    static ReportStore open(const QString& databasePath);

    const dao::Database& database() const { return m_database; }

    // --- reports ---
    // Adds a report and answers its new OutputID, or DuplicateName (adding nothing) when a report
    // of that name exists, letter case aside; the caller then shows duplicateReportText().
    qint32 AddNewReport(const QString& abbreviation, const QDateTime& dateCreated, const QString& author,
                        const QString& description);
    static QString duplicateReportText(const QString& abbreviation);
    static QString duplicateReportTitle() { return QStringLiteral("Duplication error"); }
    // DateCreated, Author, Description of the report (no row when there is none).
    dao::Recordset ChangeReport(qint32 outputID) const;
    void UpdateReportDescription(qint32 outputID, const QString& description);
    // Deletes the report and, through the relationship, its link rows. An OutputID that no
    // report has changes nothing.
    void DeleteReport(qint32 outputID);
    // Every report by name (the report lists of the editors).
    QList<ReportListEntry> OutputReports() const;

    // --- registered queries ---
    // Registers a saved query by its name (trimmed); its other columns stay Null.
    void AddUserQuery(const QString& queryName);
    // Removes a registered query and, through the relationship, its place in every report.
    void DeleteUserQuery(qint32 queryID);
    // Every registered query by name.
    QList<ReportListEntry> UserQueries() const;
    // QueryID, Author, ExcelTemplate, ExcelSheetName, ExcelTargetRow, ExcelTargetColumn, ExcelMacros.
    dao::Recordset InitQueryDestination(qint32 queryID) const;
    // QueryID, Author, DefaultQueryParameters.
    dao::Recordset InitQueryParameters(qint32 queryID) const;
    // Saves where the query's rows go. Texts are stored trimmed (an empty template is the empty
    // text; no template at all is Null: the query then writes where the one before it did); row
    // and column as given. The author is the user logged on.
    void UpdateQueryDestination(qint32 queryID, const std::optional<QString>& templatePath,
                                const QString& sheetName, int targetRow, int targetColumn,
                                const QString& macros);
    // Saves the parameter values (a slash list, stored trimmed); the author as above.
    void UpdateQueryParameters(qint32 queryID, const QString& parameters);

    // --- report membership ---
    // The report's link rows go; one link row per ID is added. NoID entries are skipped (they
    // stand for "none"); any other refusal (a report or query that does not exist) is raised and
    // undoes the write whole.
    void DeleteReportUserQueries(qint32 outputID);
    void AddReportUserQueries(qint32 outputID, const QList<qint32>& queryIDs);
    // One write: every listed report gets exactly the queries listed with it.
    void ReplaceReportUserQueries(const QList<std::pair<qint32, QList<qint32>>>& reports);
    // The report's queries: QueryID, QueryName, by name.
    dao::Recordset InitSelectedReportQueries(qint32 outputID) const;
    // Every registered query whose ID is not in the list (QueryID, QueryName); an empty list
    // gives them all. The two names serve the two lists of the report query editor.
    dao::Recordset AvailableReportQueries(const QList<qint32>& queryIDs) const;
    dao::Recordset SelectedReportQueries(const QList<qint32>& queryIDs) const {
        return AvailableReportQueries(queryIDs);
    }
    // The registered queries whose ID is in the list, by name; none for an empty list.
    QList<ReportListEntry> ShowAvailableReportQueries(const QList<qint32>& queryIDs) const;
    // By QueryID: from the list (source 1) or the report's stored members (source 0); any other
    // source gives nothing.
    QList<ReportListEntry> ShowSelectedReportQueries(const QList<qint32>& queryIDs, int source,
                                                     qint32 outputID) const;

    // --- the stored text forms ---
    // A slash list: the elements joined by "/" ("a", "", "b" give "a//b"; one empty element
    // gives the empty text). An element cannot hold "/" itself.
    static QString fnMakeString(const QStringList& items);
    // Reads a slash list: split at every "/"; the empty text has no elements.
    static QStringList splitSlashList(const QString& text);
    // "4,17"; "-9999" for an empty list.
    static QString MakeIDList(const QList<qint32>& queryIDs);

    // A failure as the store and the Export Assistant's model hand it on: number and source
    // kept, the line asking the user to contact the system provider added (once).
    static AppError withContactLine(const AppError& error);

private:
    // Runs the statements of one write in a transaction of the store's workspace (nested in the
    // caller's when one is open); any failure undoes all of them before it is raised.
    void write(const std::function<void()>& statements);
    dao::Recordset read(const QString& sql, const QVariantList& params = {}) const;
    QList<ReportListEntry> entries(const QString& sql, const QVariantList& params = {}) const;

    dao::Workspace m_workspace;
    dao::Database m_database;
};
