/*
 * Keeps the parameters editor's working records in this file's globals: the parameter values of
 * each listed query, in list order. The records move between the report store and the dialog.
 * OnShow lists the queries, reads their records, keeps a copy as read and runs the dialog modally.
 * The combo handler fills the grid from a record and the saved query's parameter names, and
 * UpdateUDT copies the grid back. The equivalence button spreads values to other queries by
 * parameter name, and OK writes only records whose values differ from the copy. Procedures that
 * touch the dialog act only while s_dialog is set during OnShow.
 */
#include "basQueryParameters.h"

#include "CExportAssistant.h"
#include "EditorSupport.h"
#include "FlexGrid.h"
#include "QueryEditorSupport.h"
#include "TabuloGlobals.h"
#include "basExportAssistant.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "forms/ModalDriver.h"
#include "frmQueryParameters.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <cmath>

namespace basQueryParameters {

namespace {

const QString kModule = QStringLiteral("basQueryParameters::");

QList<QueryParameterSet> m_aQueryParameterSets;
// The records as read at opening, to tell which queries OK changes.
QList<QueryParameterSet> m_aAsRead;
// The report the dialog was opened for (ReportStore::NoID when none).
qint32 s_reportID = ReportStore::NoID;
// Set only while OnShow's stack-held form exists, and cleared on failure and after the modal run.
frmQueryParameters* s_dialog = nullptr;

void fail(const AppError& e, const char* procedure, const QString& sentence) {
    EditorSupport::showError(e, kModule + QString::fromLatin1(procedure), sentence);
}

} // namespace

const QList<QueryParameterSet>& records() {
    return m_aQueryParameterSets;
}

frmQueryParameters* dialog() {
    return s_dialog;
}

void frmQueryParameters_OnShow(qint32 queryID, qint32 reportID) {
    frmQueryParameters form;
    s_dialog = &form;
    s_reportID = reportID;
    try {
        ReportStore& store = basExportAssistant::model().store();
        // Record i and list entry i name the same query; the grid's name lookup, the equivalence
        // spreading and OK's question all depend on that pairing.
        const QList<qint32> ids = QueryEditorSupport::listQueries(form.cboQueryName(), store);
        m_aQueryParameterSets = QueryEditorStore::readParameterSets(store, ids);
        m_aAsRead = m_aQueryParameterSets;
        if (QueryEditorSupport::chooseQuery(form.cboQueryName(), queryID)) form.cboQueryName_Click();
    } catch (const AppError& e) {
        s_dialog = nullptr;
        fail(e, "frmQueryParameters_OnShow",
             QStringLiteral("Unable to display parameter information for the user query."));
        return;
    }
    ModalDriver<frmQueryParameters>::run(form);
    s_dialog = nullptr;
}

void frmQueryParameters_cboQueryName_OnClick(int listIndex) {
    frmQueryParameters* form = s_dialog;
    if (!form) return;
    // No record (no query chosen) shows nothing.
    if (listIndex < 0 || listIndex >= m_aQueryParameterSets.size()) return;
    const QueryParameterSet& r = m_aQueryParameterSets.at(listIndex);
    form->lblQueryID()->setText(QString::number(r.QueryID));
    form->lblAuthor()->setText(r.Author);
    // The database lookup uses the list entry's text, trimmed, as the saved query's name.
    UpdateContentsParameterGrid(r.Values, form->cboQueryName()->itemText(listIndex).trimmed());
}

void UpdateContentsParameterGrid(const QStringList& values, const QString& queryName) {
    frmQueryParameters* form = s_dialog;
    if (!form) return;
    FlexGrid& grid = *form->msflxQueryParameters();
    dao::QueryDef saved;
    try {
        // The grid is cleared before the lookup, so any failure leaves it empty.
        grid.Clear();
        saved = g_oDatabase.QueryDefs(queryName);
        basExportAssistant::model().FormatParameterGrid(grid, values, saved);
    } catch (const AppError& e) {
        if (e.number() == dao::err::ItemNotFound)
            // The one failure told with the critical icon: the list of user queries is out of date.
            MessageService::MsgBox(
                QStringLiteral("Error: ") + e.description() + QStringLiteral("\r\n\r\n") +
                    QStringLiteral("Whoa there cowboy!  The query was not found in the database!  "
                                   "Please update your list of available user queries."),
                vb::Critical, kModule + QStringLiteral("UpdateContentsParameterGrid"));
        else
            fail(e, "UpdateContentsParameterGrid",
                 QStringLiteral("Unable to populate the grid with the user query parameters."));
        // Returns before the fill, since saved holds no query to take names from.
        return;
    }
    const int c = saved.parameterCount();
    const int v = int(values.size());
    // Writes max(c, v) rows. A query with 3 parameters and 2 stored values gets names in rows 1–3
    // and values in rows 1–2, with row 3's value left blank; values beyond the parameter count
    // appear without a name.
    for (int i = 0; i < std::max(c, v); ++i) {
        if (i < v) grid.setTextMatrix(i + 1, 1, values.at(i));
        if (i < c) grid.setTextMatrix(i + 1, 0, saved.Parameters(i).name);
    }
    const int width = grid.viewport()->width();
    // Splits the width 65/35 between names and values; a 400-pixel viewport gives 260 and 140.
    grid.setColWidth(0, int(std::lround(width * 0.65)));
    grid.setColWidth(1, int(std::lround(width * 0.35)));
}

bool frmQueryParameters_UpdateUDT(int listIndex) {
    frmQueryParameters* form = s_dialog;
    if (!form) return false;
    try {
        if (listIndex < 0 || listIndex >= m_aQueryParameterSets.size())
            throw AppError(9, QStringLiteral("basQueryParameters"), QStringLiteral("Subscript out of range"));
        const FlexGrid& grid = *form->msflxQueryParameters();
        QStringList values;
        // The whole list is replaced, so the grid's row count sets the value count; an empty grid
        // stores one empty value.
        for (int row = 1; row < grid.Rows(); ++row)
            values << grid.TextMatrix(row, 1).trimmed();
        if (values.isEmpty()) values << QString();
        m_aQueryParameterSets[listIndex].Values = values;
        return true;
    } catch (const AppError& e) {
        fail(e, "frmQueryParameters_UpdateUDT", QStringLiteral("Unexpected error updating user activity."));
        return false;
    }
}

void frmQueryParameters_cmdParameterEquivalence_OnClick(const QString& queryName) {
    frmQueryParameters* form = s_dialog;
    if (!form) return;
    try {
        const dao::QueryDef shown = g_oDatabase.QueryDefs(queryName);
        // A query without parameters has nothing to share.
        if (shown.parameterCount() == 0) return;
        const FlexGrid& grid = *form->msflxQueryParameters();
        // Record k belongs to list entry k: both are every registered query by name.
        for (int i = 0; i < shown.parameterCount(); ++i) {
            const QString name = shown.Parameters(i).name;
            // The value comes from grid row i+1, so the grid's unsaved edits are what is spread.
            const QString value = grid.TextMatrix(i + 1, 1).trimmed();
            // Every listed query is looked up by name for each parameter, the shown one included,
            // so its own record takes the grid's values here as well.
            for (int k = 0; k < m_aQueryParameterSets.size(); ++k) {
                const dao::QueryDef other =
                    g_oDatabase.QueryDefs(form->cboQueryName()->itemText(k).trimmed());
                for (int j = 0; j < other.parameterCount(); ++j) {
                    if (other.Parameters(j).name != name) continue;
                    QStringList& values = m_aQueryParameterSets[k].Values;
                    // The values are padded with empties and cut to the other query's parameter
                    // count before position j is set. For example, stored {"x"}, 3 parameters, a
                    // match at j=2 and value "5" give {"x","","5"}.
                    while (values.size() < other.parameterCount())
                        values << QString();
                    values = values.mid(0, other.parameterCount());
                    values[j] = value;
                }
            }
        }
    } catch (const AppError& e) {
        // A failed lookup stops the spreading, and the values already given stay in the records.
        fail(e, "frmQueryParameters_cmdParameterEquivalence_OnClick",
             QStringLiteral("Unexpected error updating user activity."));
    }
}

bool frmQueryParameters_cmdOK_OnClick() {
    try {
        ReportStore& store = basExportAssistant::model().store();
        // Only what the user changed is written: a query nobody touched keeps its values and
        // its author, also those of reports the user is not working on.
        QList<QueryEditorSupport::ChangedQuery> changed;
        QList<QueryParameterSet> toWrite;
        for (int i = 0; i < m_aQueryParameterSets.size(); ++i) {
            const QueryParameterSet& r = m_aQueryParameterSets.at(i);
            // Only Values are compared, so a record counts as changed when its list differs in
            // count or in any entry.
            if (i < m_aAsRead.size() && r.Values == m_aAsRead.at(i).Values) continue;
            changed.append({r.QueryID, s_dialog ? s_dialog->cboQueryName()->itemText(i).trimmed()
                                                : QString::number(r.QueryID)});
            toWrite << r;
        }
        // Going back leaves nothing written and the records as edited.
        if (!QueryEditorSupport::confirmSharedChanges(store, changed, s_reportID)) return false;
        QueryEditorStore::writeParameterSets(store, toWrite);
        return true;
    } catch (const AppError& e) {
        fail(e, "frmQueryParameters_cmdOK_OnClick",
             QStringLiteral("Unable to save query parameter information on one or more queries."));
        return false;
    }
}

} // namespace basQueryParameters
