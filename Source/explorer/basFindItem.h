#pragma once

#include "ExplorerTopic.h"
#include "FindFilter.h"

#include <QString>

class QListWidget;
class QWidget;
class frmSimpleFind;

// The filter dialog's procedures: ShowFind prepares the one dialog for a topic, shows it modally and
// returns what it collected.
namespace basFindItem {

FindFilter ShowFind(long iTopic);
FindFilter RunFindDialog(long iTopic);
void CollectFindCriteria();
// "In(" + the item data of the chosen entries (all with bAll) in list order + ")".
QString BuildInClause(const QListWidget* lst, bool bAll);
void CancelFind();
void ClearFindCriteria();
void SelectAllFindCriteria();
// True when the dialog is loaded and each of its three lists has an entry selected.
bool FindListsHaveSelections();

// Unloads the dialog (the explorer closing); the next ShowFind starts afresh.
void Unload();
// The loaded dialog, or nullptr.
frmSimpleFind* dialog();

// A switched-off text box or list is greyed; switched on it takes the window colour again.
void paintSwitched(QWidget* control, bool on);

} // namespace basFindItem
