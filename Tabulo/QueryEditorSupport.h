#pragma once

#include <QList>

class FlexGrid;
class QComboBox;
class QWidget;
class ReportStore;

// What the destination and parameters editors share besides EditorSupport.
namespace QueryEditorSupport {

// The Export Assistant's query setting (the chosen "Destination" or "Parameters") listed anew
// after an editor has written. Nothing when the assistant is not loaded.
void refreshQuerySetting();

// Lists every registered query (its ID as the entry's data) without choosing one: the chosen
// query is shown only once its working record exists. Returns the IDs in list order.
QList<qint32> listQueries(QComboBox* list, const ReportStore& store);
// Chooses the query in the list; false when it is not listed.
bool chooseQuery(QComboBox* list, qint32 queryID);

// Whether the focus that a control of the window just lost went to another control of the same
// window, and not to a message box or a menu (which are no reason to take the values).
bool focusStaysIn(const QWidget* window);

// Keeps the grid's label column and value column at these shares of its width whenever the grid
// is resized (the grid's width is only known once the dialog is laid out).
void keepColumnShares(FlexGrid* grid, double labelShare);

} // namespace QueryEditorSupport
