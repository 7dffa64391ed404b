/*
 * Holds one opened survey database with its workspace and runs the report and query statements on
 * it. Every change goes through write, which hands the statements to the write runner as one
 * transaction and raises any failure after the runner has undone it. Every read goes through read.
 * Both add the contact line to errors only once, so writes nested in other writes, as
 * ReplaceReportUserQueries and the query editors make, still give one message. The static helpers
 * build and split the slash and comma text forms stored in the tables.
 */
#include "ReportStore.h"

#include "AppError.h"
#include "CWindows.h"
#include "WriteRunner.h"
#include "dao/DBEngine.h"

#include <limits>

namespace {

// Appended once to the description of each error this store raises.
const QString kContact = QStringLiteral("\r\n\r\nContact the system provider if this problem persists.");

AppError handedOn(const AppError& e) {
    return ReportStore::withContactLine(e);
}

// "?,?,?" for the IDs, bound in order; an empty list becomes the one value no ID takes.
QString placeholders(const QList<qint32>& ids, QVariantList& params) {
    // So 'IN (?)' bound to NoID matches no query, and 'NOT IN (?)' matches every one.
    if (ids.isEmpty()) {
        params << QVariant(ReportStore::NoID);
        return QStringLiteral("?");
    }
    // For example, [4, 9] binds 4 then 9 and answers '?,?'.
    QStringList marks;
    for (qint32 id : ids) {
        params << QVariant(id);
        marks << QStringLiteral("?");
    }
    return marks.join(QLatin1Char(','));
}

QString logonName() {
    // The logged-on name, trimmed, is written as the author of each query update.
    return CWindows().UserName().trimmed();
}

// Reports and queries are numbered with 32-bit integers everywhere else in the program; the
// database would go on counting past them, so a new row beyond the last number is refused (the
// write is undone) instead of wrapping to a negative number.
qint32 checkedNewID(qint64 id, const QString& what) {
    // Values up to 2,147,483,647 pass; one more throws error 6 inside the write, so the runner
    // undoes the insert.
    if (id <= std::numeric_limits<qint32>::max()) return qint32(id);
    throw AppError(6, QStringLiteral("ReportStore"),
                   QStringLiteral("The database has used up its %1 numbers: a new %1 would need a number "
                                  "beyond 2,147,483,647, the largest this program can hold.  The %1 was not "
                                  "added.")
                       .arg(what));
}

} // namespace

ReportStore::ReportStore(dao::Workspace workspace, dao::Database database)
    : m_workspace(std::move(workspace)), m_database(std::move(database)) {}

ReportStore ReportStore::open(const QString& databasePath) {
    try {
        // The program's default workspace, the same one QueryEditorStore's outer writes run in.
        dao::Workspace workspace = dao::DBEngine::Workspaces0();
        dao::Database database = workspace.OpenDatabase(databasePath);
        return ReportStore(workspace, database);
    } catch (const AppError& e) {
        // Opening failures get the contact line as well.
        throw handedOn(e);
    }
}

void ReportStore::write(const std::function<void()>& statements) {
    // No Retry is offered here and no report rides on the error: the caller hears of the failure
    // once, after the runner has undone the write.
    WriteRequest request;
    request.write = statements;
    request.source = QStringLiteral("ReportStore");
    // The runner commits the statements as a whole or undoes all of them.
    const WriteResult result = WriteRunner(m_workspace).run(request);
    if (!result.committed()) throw handedOn(result.error);
}

dao::Recordset ReportStore::read(const QString& sql, const QVariantList& params) const {
    try {
        return m_database.OpenRecordset(sql, params);
    } catch (const AppError& e) {
        throw handedOn(e);
    }
}

QList<ReportListEntry> ReportStore::entries(const QString& sql, const QVariantList& params) const {
    dao::Recordset rs = read(sql, params);
    QList<ReportListEntry> out;
    for (; !rs.isEOF(); rs.MoveNext())
        out.append({qint32(rs.Fields(0).toLongLong()), rs.Fields(1).toString().trimmed()});
    return out;
}

// --- reports ------------------------------------------------------------------------------------

QString ReportStore::duplicateReportText(const QString& abbreviation) {
    return QStringLiteral("A report named: '") + abbreviation +
           QStringLiteral("' already exists.  Report not added.") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("Please try again using a different name.");
}

qint32 ReportStore::AddNewReport(const QString& abbreviation, const QDateTime& dateCreated,
                                 const QString& author, const QString& description) {
    // Stays DuplicateName when the name is taken.
    qint32 added = DuplicateName;
    write([&] {
        // Asked inside the write, so that nobody can add the same name in between. The name
        // column compares without regard to letter case.
        const dao::Recordset same = m_database.OpenRecordset(
            QStringLiteral("SELECT OutputID FROM tblExportableResults WHERE Abbreviation = ?"),
            {abbreviation});
        // Leaving the statements early ends the write with nothing changed; the caller sees
        // DuplicateName.
        if (same.RecordCount() > 0) return;
        m_database.Execute(
            QStringLiteral("INSERT INTO tblExportableResults (Abbreviation, DateCreated, Author, "
                           "Description) VALUES (?, ?, ?, ?)"),
            {abbreviation, dateCreated, author, description});
        // The new row's ID; past the 32-bit limit, the throw undoes the insert.
        added = checkedNewID(m_database.lastInsertId(), QStringLiteral("report"));
    });
    return added;
}

dao::Recordset ReportStore::ChangeReport(qint32 outputID) const {
    // One row with the report's creation date, author and description, or no row for an unknown
    // ID.
    return read(QStringLiteral(
                    "SELECT DateCreated, Author, Description FROM tblExportableResults WHERE OutputID = ?"),
                {outputID});
}

void ReportStore::UpdateReportDescription(qint32 outputID, const QString& description) {
    write([&] {
        m_database.Execute(
            QStringLiteral("UPDATE tblExportableResults SET Description = ? WHERE OutputID = ?"),
            {description, outputID});
    });
}

void ReportStore::DeleteReport(qint32 outputID) {
    write([&] {
        m_database.Execute(QStringLiteral("DELETE FROM tblExportableResults WHERE OutputID = ?"), {outputID});
    });
}

QList<ReportListEntry> ReportStore::OutputReports() const {
    return entries(
        QStringLiteral("SELECT OutputID, Abbreviation FROM tblExportableResults ORDER BY Abbreviation"));
}

// --- registered queries -------------------------------------------------------------------------

void ReportStore::AddUserQuery(const QString& queryName) {
    write([&] {
        // The name is trimmed before it is stored.
        m_database.Execute(QStringLiteral("INSERT INTO tblUserQueries (QueryName) VALUES (?)"),
                           {queryName.trimmed()});
        // The ID is not kept: the call is there so that a number past the limit undoes the insert.
        checkedNewID(m_database.lastInsertId(), QStringLiteral("query"));
    });
}

void ReportStore::DeleteUserQuery(qint32 queryID) {
    write([&] {
        m_database.Execute(QStringLiteral("DELETE FROM tblUserQueries WHERE QueryID = ?"), {queryID});
    });
}

QList<ReportListEntry> ReportStore::UserQueries() const {
    return entries(QStringLiteral("SELECT QueryID, QueryName FROM tblUserQueries ORDER BY QueryName"));
}

dao::Recordset ReportStore::InitQueryDestination(qint32 queryID) const {
    return read(QStringLiteral("SELECT QueryID, Author, ExcelTemplate, ExcelSheetName, ExcelTargetRow, "
                               "ExcelTargetColumn, ExcelMacros FROM tblUserQueries WHERE QueryID = ?"),
                {queryID});
}

dao::Recordset ReportStore::InitQueryParameters(qint32 queryID) const {
    return read(QStringLiteral(
                    "SELECT QueryID, Author, DefaultQueryParameters FROM tblUserQueries WHERE QueryID = ?"),
                {queryID});
}

void ReportStore::UpdateQueryDestination(qint32 queryID, const std::optional<QString>& templatePath,
                                         const QString& sheetName, int targetRow, int targetColumn,
                                         const QString& macros) {
    write([&] {
        m_database.Execute(
            QStringLiteral("UPDATE tblUserQueries SET ExcelTemplate = ?, ExcelSheetName = ?, "
                           "ExcelTargetRow = ?, ExcelTargetColumn = ?, ExcelMacros = ?, Author = ? "
                           "WHERE QueryID = ?"),
            {templatePath ? QVariant(templatePath->trimmed()) : QVariant(), sheetName.trimmed(), targetRow,
             targetColumn, macros.trimmed(), logonName(), queryID});
    });
}

void ReportStore::UpdateQueryParameters(qint32 queryID, const QString& parameters) {
    write([&] {
        m_database.Execute(
            QStringLiteral(
                "UPDATE tblUserQueries SET DefaultQueryParameters = ?, Author = ? WHERE QueryID = ?"),
            {parameters.trimmed(), logonName(), queryID});
    });
}

// --- report membership --------------------------------------------------------------------------

void ReportStore::DeleteReportUserQueries(qint32 outputID) {
    write([&] {
        m_database.Execute(QStringLiteral("DELETE FROM tblExportableResults_UserQueries WHERE OutputID = ?"),
                           {outputID});
    });
}

void ReportStore::AddReportUserQueries(qint32 outputID, const QList<qint32>& queryIDs) {
    write([&] {
        for (qint32 queryID : queryIDs) {
            // NoID entries are skipped.
            if (queryID == NoID) continue;
            m_database.Execute(
                QStringLiteral(
                    "INSERT INTO tblExportableResults_UserQueries (OutputID, QueryID) VALUES (?, ?)"),
                {outputID, queryID});
        }
    });
}

// Each report's rows are deleted and then added again. The nested writes join this outer one, so a
// failure on any report leaves the membership of every report as it was.
void ReportStore::ReplaceReportUserQueries(const QList<std::pair<qint32, QList<qint32>>>& reports) {
    write([&] {
        for (const auto& [outputID, queryIDs] : reports) {
            DeleteReportUserQueries(outputID);
            AddReportUserQueries(outputID, queryIDs);
        }
    });
}

namespace {
// Ends in a space so that an ORDER BY can be appended.
const QString kReportQueries = QStringLiteral(
    "SELECT Q.QueryID, Q.QueryName FROM tblUserQueries AS Q "
    "INNER JOIN tblExportableResults_UserQueries AS L ON Q.QueryID = L.QueryID WHERE L.OutputID = ? ");
}

dao::Recordset ReportStore::InitSelectedReportQueries(qint32 outputID) const {
    return read(kReportQueries + QStringLiteral("ORDER BY Q.QueryName"), {outputID});
}

dao::Recordset ReportStore::AvailableReportQueries(const QList<qint32>& queryIDs) const {
    QVariantList params;
    const QString in = placeholders(queryIDs, params);
    // An empty list binds NoID, so every query is then available.
    return read(QStringLiteral("SELECT QueryID, QueryName FROM tblUserQueries WHERE QueryID NOT IN (%1) "
                               "ORDER BY QueryID")
                    .arg(in),
                params);
}

QList<ReportListEntry> ReportStore::ShowAvailableReportQueries(const QList<qint32>& queryIDs) const {
    QVariantList params;
    const QString in = placeholders(queryIDs, params);
    // An empty list binds NoID, so nothing is shown.
    return entries(QStringLiteral("SELECT QueryID, QueryName FROM tblUserQueries WHERE QueryID IN (%1) "
                                  "ORDER BY QueryName")
                       .arg(in),
                   params);
}

QList<ReportListEntry> ReportStore::ShowSelectedReportQueries(const QList<qint32>& queryIDs, int source,
                                                              qint32 outputID) const {
    // Source 1 lists the queries named in the list, by ID; source 0 lists those stored for the
    // report, by ID; any other source lists none.
    if (source == 1) {
        QVariantList params;
        const QString in = placeholders(queryIDs, params);
        return entries(QStringLiteral("SELECT QueryID, QueryName FROM tblUserQueries WHERE QueryID IN (%1) "
                                      "ORDER BY QueryID")
                           .arg(in),
                       params);
    }
    if (source == 0) return entries(kReportQueries + QStringLiteral("ORDER BY Q.QueryID"), {outputID});
    return {};
}

AppError ReportStore::withContactLine(const AppError& e) {
    // Once: a write inside another write, or a store call inside a model call, does not add it twice.
    if (e.description().endsWith(kContact)) return e;
    return e.withDescription(e.description() + kContact);
}

// --- the stored text forms ----------------------------------------------------------------------

QString ReportStore::fnMakeString(const QStringList& items) {
    // For example, ['a', '', 'b'] becomes 'a//b'.
    return items.join(QLatin1Char('/'));
}

QStringList ReportStore::splitSlashList(const QString& text) {
    // Empty text gives no entries, unlike the editors' slashEntries, which gives one empty entry.
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('/'));
}

QString ReportStore::MakeIDList(const QList<qint32>& queryIDs) {
    // An empty list becomes NoID's text, a value no ID takes; [3, 7] gives '3,7'.
    if (queryIDs.isEmpty()) return QString::number(NoID);
    QStringList out;
    for (qint32 id : queryIDs)
        out << QString::number(id);
    return out.join(QLatin1Char(','));
}
