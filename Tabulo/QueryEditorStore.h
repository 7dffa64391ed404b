#pragma once

#include "AppError.h"
#include "ReportStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Where the rows of one registered query go, as the destination editor holds it until OK.
struct QueryDestination {
    QString Author; // as read when the editor opened; shown, never written back
    QString ExcelTemplate;
    // Read as Null: the query writes where the one before it did. Written back as Null while the
    // template stays empty, so that OK, which writes every listed query, does not move the rows of
    // queries nobody touched.
    bool TemplateNull = false;
    QString ExcelSheetName;
    int ExcelTargetRow = 1;
    int ExcelTargetColumn = 1;
    QStringList Macros{QString()}; // one entry per macro row, empty ones kept; never empty
    qint32 QueryID = 0;
};

// The parameter values of one registered query, as the parameters editor holds them until OK.
struct QueryParameterSet {
    QString Author;
    QStringList Values{QString()}; // value i belongs to parameter i of the saved query; never empty
    qint32 QueryID = 0;
};

// What the three query editors (user query list, destination, parameters) read and write besides
// the report store's own operations. Every value is bound; each save is one write, whole or not
// at all, through the write runner of the store's workspace.
namespace QueryEditorStore {

// A stored slash list as the editors hold it: every piece, untrimmed, empty ones included; Null
// or the empty text is one empty entry.
QStringList slashEntries(const QVariant& stored);

// The working records of the listed queries, read in list order. A Null column leaves its field
// at its initial value; a Null target cell is the cell the export run uses for it (row 1,
// column 1).
QList<QueryDestination> readDestinations(const ReportStore& store, const QList<qint32>& queryIDs);
QList<QueryParameterSet> readParameterSets(const ReportStore& store, const QList<qint32>& queryIDs);

// Writes every record as one write (the author is the user logged on); a failure leaves every
// row as it was and is raised.
void writeDestinations(ReportStore& store, const QList<QueryDestination>& records);
void writeParameterSets(ReportStore& store, const QList<QueryParameterSet>& records);

// Registers the names, in order, as one write.
void registerQueries(ReportStore& store, const QStringList& names);
// Whether a registered query has that name (letter case aside, as the names compare).
bool isRegistered(const ReportStore& store, const QString& name);
// The names of the reports that use the registered query, each once, by name; all but the report
// `except` when it is given.
QStringList reportsUsing(const ReportStore& store, qint32 queryID, qint32 except = ReportStore::NoID);

// The worksheet's limits for the workbook made from this template: the rows and columns of
// the template's format, or of the .xls workbook the run offers when there is no template.
int maxTargetRow(const QString& templatePath);
int maxTargetColumn(const QString& templatePath);

// Reads a target row or column as typed: blanks around it are allowed and a fraction is rounded.
// Empty or non-numeric text raises 13 (Type mismatch); a number outside 1..max raises 6
// (Overflow) with a description naming the range. `what` is "row" or "column".
int readTargetCell(const QString& text, int max, const QString& what);

} // namespace QueryEditorStore
