#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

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

// The change of a query's setting that OK is about to write. The setting belongs to the registered
// query, so every report that holds the query shares it.
struct ChangedQuery {
    qint32 queryID = 0;
    QString queryName;
};
// Before OK writes: when a changed query belongs to reports other than the one the editor was
// opened for (reportID), names them and asks whether to go on; opened for no report
// (ReportStore::NoID), when two or more reports hold it. False when the user goes back.
bool confirmSharedChanges(const ReportStore& store, const QList<ChangedQuery>& changed, qint32 reportID);

// Follows the query list of the destination and parameters editors. Whatever makes another query
// the current one (a click, the keys, the mouse wheel over the closed list, the program), the
// query shown until then first takes what was typed for it, as leaving its controls does; then
// the new one is shown.
class QuerySwitch : public QObject {
public:
    QuerySwitch(QComboBox* list, std::function<void(int)> keep, std::function<void(int)> show);
    // Something was typed for the shown query that it has not taken yet.
    void typed() { m_typed = true; }
    // The shown query has taken the editor's values (or has told why it could not).
    void kept() { m_typed = false; }

private:
    void changeTo(int index);

    std::function<void(int)> m_keep;
    std::function<void(int)> m_show;
    int m_shown = -1;
    bool m_typed = false;
};

// Keeps the grid's label column and value column at these shares of its width whenever the grid
// is resized (the grid's width is only known once the dialog is laid out).
void keepColumnShares(FlexGrid* grid, double labelShare);

} // namespace QueryEditorSupport
