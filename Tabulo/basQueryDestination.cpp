/*
 * Keeps the destination editor's working records in this file's globals: for each listed query, in
 * list order, its Excel template, sheet, target row and column, and macros. The records move from
 * the report store into the dialog and back. OnShow fills the list, reads the records, keeps a
 * copy as read and runs the dialog modally. While the dialog runs, the combo handler shows a
 * record, UpdateUDT copies the dialog's fields back into one, and OK writes only the records that
 * differ from the copy. Every procedure that touches the dialog goes through s_dialog, which is
 * set only while OnShow runs, and does nothing when it is null.
 */
#include "basQueryDestination.h"

#include "CExportAssistant.h"
#include "CFile.h"
#include "EditorSupport.h"
#include "FlexGrid.h"
#include "QueryEditorSupport.h"
#include "TabuloGlobals.h"
#include "basExportAssistant.h"
#include "forms/ModalDriver.h"
#include "frmQueryDestination.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <cmath>

namespace basQueryDestination {

namespace {

// Prefix of the procedure name shown with each error, e.g.
// "basQueryDestination::frmQueryDestination_OnShow".
const QString kModule = QStringLiteral("basQueryDestination::");

QList<QueryDestination> m_aQueryDestinations;
// The records as read at opening, to tell which queries OK changes.
QList<QueryDestination> m_aAsRead;
// The report the dialog was opened for (ReportStore::NoID when none).
qint32 s_reportID = ReportStore::NoID;
// Points at the form that lives on OnShow's stack; it is reset to null on the failure path and
// after the modal run, so no procedure reaches a form that is gone.
frmQueryDestination* s_dialog = nullptr;

// QueryID and Author are not compared, so OK sees a record as changed only through its template,
// sheet, target cell or macros.
bool sameSetting(const QueryDestination& a, const QueryDestination& b) {
    return a.ExcelTemplate == b.ExcelTemplate && a.ExcelSheetName == b.ExcelSheetName &&
           a.ExcelTargetRow == b.ExcelTargetRow && a.ExcelTargetColumn == b.ExcelTargetColumn &&
           a.Macros == b.Macros;
}

void fail(const AppError& e, const char* procedure, const QString& sentence) {
    EditorSupport::showError(e, kModule + QString::fromLatin1(procedure), sentence);
}

// Raised by UpdateUDT for an index with no record, so that case is told through the same path as a
// bad entry.
AppError noRecord() {
    return AppError(9, QStringLiteral("basQueryDestination"), QStringLiteral("Subscript out of range"));
}

} // namespace

const QList<QueryDestination>& records() {
    return m_aQueryDestinations;
}

frmQueryDestination* dialog() {
    return s_dialog;
}

void frmQueryDestination_OnShow(qint32 queryID, qint32 reportID) {
    frmQueryDestination form;
    s_dialog = &form;
    s_reportID = reportID;
    try {
        // The list is filled first and its ids come back in the same order, so record i and list
        // entry i name the same query; the combo handler, UpdateUDT and OK all rely on this.
        ReportStore& store = basExportAssistant::model().store();
        const QList<qint32> ids = QueryEditorSupport::listQueries(form.cboQueryName(), store);
        m_aQueryDestinations = QueryEditorStore::readDestinations(store, ids);
        m_aAsRead = m_aQueryDestinations;
        // The record is shown only when chooseQuery reports it found the query; otherwise the
        // fields stay blank.
        if (QueryEditorSupport::chooseQuery(form.cboQueryName(), queryID)) form.cboQueryName_Click();
    } catch (const AppError& e) {
        s_dialog = nullptr;
        fail(e, "frmQueryDestination_OnShow",
             QStringLiteral("Unable to display destination information for the user query."));
        return;
    }
    ModalDriver<frmQueryDestination>::run(form);
    s_dialog = nullptr;
}

void frmQueryDestination_cboQueryName_OnClick(int listIndex) {
    frmQueryDestination* form = s_dialog;
    if (!form) return;
    // The four boxes are cleared first, so an index with no record leaves them empty instead of
    // showing the previous query.
    for (int i = 0; i < 4; ++i)
        form->txtDestination(i)->clear();
    // No record (no query chosen) shows nothing more.
    if (listIndex < 0 || listIndex >= m_aQueryDestinations.size()) return;
    const QueryDestination& r = m_aQueryDestinations.at(listIndex);
    form->lblQueryID()->setText(QString::number(r.QueryID));
    form->lblAuthor()->setText(r.Author);
    form->txtDestination(0)->setText(r.ExcelTemplate);
    form->txtDestination(1)->setText(r.ExcelSheetName);
    form->txtDestination(2)->setText(QString::number(r.ExcelTargetRow));
    form->txtDestination(3)->setText(QString::number(r.ExcelTargetColumn));
    UpdateContentsMacroGrid(r.Macros);
}

void UpdateContentsMacroGrid(const QStringList& macros) {
    frmQueryDestination* form = s_dialog;
    if (!form) return;
    FlexGrid& grid = *form->msflxExcelMacros();
    try {
        grid.Clear();
        // The loop writes macro i into row i+1, with its 1-based number in column 0; for example,
        // macros {"A","B"} give row 1 "1","A" and row 2 "2","B".
        basExportAssistant::model().FormatMacroGrid(grid, macros);
        for (int i = 0; i < macros.size(); ++i) {
            grid.setTextMatrix(i + 1, 1, macros.at(i));
            grid.setTextMatrix(i + 1, 0, QString::number(i + 1));
        }
        // Splits the visible width 10/90 between the number column and the macro column; a
        // 400-pixel viewport gives 40 and 360.
        const int width = grid.viewport()->width();
        grid.setColWidth(0, int(std::lround(width * 0.1)));
        grid.setColWidth(1, int(std::lround(width * 0.9)));
    } catch (const AppError& e) {
        fail(e, "UpdateContentsMacroGrid", QStringLiteral("Unable to populate the grid with Excel Macros."));
    }
}

bool frmQueryDestination_UpdateUDT(int listIndex) {
    frmQueryDestination* form = s_dialog;
    if (!form) return false;
    try {
        if (listIndex < 0 || listIndex >= m_aQueryDestinations.size()) throw noRecord();
        QueryDestination& r = m_aQueryDestinations[listIndex];
        // The template is taken first because the highest allowed row and column depend on it. If
        // readTargetCell throws, the template and sheet are already stored, while the row, column
        // and macros keep their old values.
        r.ExcelTemplate = form->txtDestination(0)->text().trimmed();
        r.ExcelSheetName = form->txtDestination(1)->text().trimmed();
        r.ExcelTargetRow = QueryEditorStore::readTargetCell(form->txtDestination(2)->text(),
                                                            QueryEditorStore::maxTargetRow(r.ExcelTemplate),
                                                            QStringLiteral("row"));
        r.ExcelTargetColumn = QueryEditorStore::readTargetCell(
            form->txtDestination(3)->text(), QueryEditorStore::maxTargetColumn(r.ExcelTemplate),
            QStringLiteral("column"));
        const FlexGrid& grid = *form->msflxExcelMacros();
        QStringList macros;
        // Reads column 1 from row 1 on; a grid with no rows yields one empty macro rather than an
        // empty list.
        for (int row = 1; row < grid.Rows(); ++row)
            macros << grid.TextMatrix(row, 1).trimmed();
        if (macros.isEmpty()) macros << QString();
        r.Macros = macros;
        return true;
    } catch (const AppError& e) {
        fail(e, "frmQueryDestination_UpdateUDT", QStringLiteral("Unexpected error updating user activity."));
        return false;
    }
}

QString frmQueryDestination_cmdTemplate_OnClick(const QString& queryName, const QString& kindName,
                                                const QString& extension) {
    try {
        CRegistry& registry = Tabulo::Registry();
        FileDialogRequest request;
        request.pathMustExist = true;
        request.initialDir = registry.ReadRegistry(QStringLiteral("Tabulo"),
                                                   QStringLiteral("LatestTemplatePath"), QStringLiteral(""));
        // With kindName "Excel" and extension "xlsx", the filter becomes "All Files
        // (*.*)|*.*|Excel Files (*.xlsx)|*.xlsx".
        request.title = QStringLiteral("Location of the Excel template to use with ") + queryName;
        request.filter = QStringLiteral("All Files (*.*)|*.*|") + kindName + QStringLiteral(" Files ") +
                         QStringLiteral("(*.") + extension + QStringLiteral(")|*.") + extension;
        request.filterIndex = 2;
        const QString chosen = MessageService::GetOpenFileName(request);
        // Cancel returns before the registry is touched, so the remembered folder changes only
        // when a file is actually chosen.
        if (chosen.isEmpty()) return QString();
        registry.WriteRegistry(QStringLiteral("Tabulo"), QStringLiteral("LatestTemplatePath"),
                               CFile::FilePath(chosen));
        return chosen;
    } catch (const AppError&) {
        return QString();
    }
}

bool frmQueryDestination_cmdOK_OnClick() {
    try {
        ReportStore& store = basExportAssistant::model().store();
        // Only what the user changed is written, as in the parameters editor.
        QList<QueryEditorSupport::ChangedQuery> changed;
        QList<QueryDestination> toWrite;
        for (int i = 0; i < m_aQueryDestinations.size(); ++i) {
            const QueryDestination& r = m_aQueryDestinations.at(i);
            // Records are matched with the as-read copy by position, and one without a counterpart
            // is always written. For example, if of three queries only the second's sheet changed,
            // just that one record is written.
            if (i < m_aAsRead.size() && sameSetting(r, m_aAsRead.at(i))) continue;
            // The name used in the question comes from list entry i; with no dialog open, the
            // QueryID is used as the name.
            changed.append({r.QueryID, s_dialog ? s_dialog->cboQueryName()->itemText(i).trimmed()
                                                : QString::number(r.QueryID)});
            toWrite << r;
        }
        // If the user goes back, nothing is written and the working records stay as edited.
        if (!QueryEditorSupport::confirmSharedChanges(store, changed, s_reportID)) return false;
        QueryEditorStore::writeDestinations(store, toWrite);
        return true;
    } catch (const AppError& e) {
        fail(e, "frmQueryDestination_cmdOK_OnClick",
             QStringLiteral("Unable to save destination information on one or more queries."));
        return false;
    }
}

} // namespace basQueryDestination
