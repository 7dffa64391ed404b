#pragma once

#include "AppError.h"
#include "dao/Recordset.h"
#include "forms/DataGrid.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

class QComboBox;
class QListWidget;

// The list, combo and grid procedures of the utility module. A list entry is its text and a
// 32-bit item value (the ID of the row it came from), kept in Qt::UserRole.
namespace MInterface {

constexpr int ItemDataRole = Qt::UserRole;

// Filling. FillListFromDB reads table.[ID], Name ordered by the name; with vSelect (text or ID)
// the matching entry becomes selected. Faults are shown (and, for the last two, logged); the
// entries added so far stay.
void FillListFromDB(QListWidget* ctl, const QString& sTable, const QString& sIDColumn,
                    const QString& sNameColumn, const QVariant& vSelect = QVariant());
void FillListFromDB(QComboBox* ctl, const QString& sTable, const QString& sIDColumn,
                    const QString& sNameColumn, const QVariant& vSelect = QVariant());
void FillListFromSQL(QListWidget* ctl, const QString& sSQL);
void FillListFromSQL(QComboBox* ctl, const QString& sSQL);
void FillListWithRecordset(QListWidget* ctl, dao::Recordset& rs);
void FillListWithRecordset(QComboBox* ctl, dao::Recordset& rs);
// The box a failed fill shows ("A database error occurred in '<procedure>'. ..."), for windows
// that read a list themselves and fill it with FillListWithRecordset.
void ShowFillError(const QString& sProcedure, const AppError& error);
void CopyListItems(QListWidget* ctlFrom, QListWidget* ctlTo);
void CopyListItems(QComboBox* ctlFrom, QComboBox* ctlTo);

// Searching: text keys match the trimmed text without regard to case, other keys the item value.
int FindListIndex(QListWidget* ctl, const QVariant& vKey);
int FindListIndex(QComboBox* ctl, const QVariant& vKey);
int FindItemDataIndex(qint32 lValue, QListWidget* ctl);
int FindItemDataIndex(qint32 lValue, QComboBox* ctl);
qint32 ItemData(QListWidget* ctl, int index);
qint32 ItemData(QComboBox* ctl, int index);

// Multi-select lists.
void SelectListItemsByItemData(QListWidget* ctl, const QVector<qint32>& aIDs);
void SelectAllListItems(QListWidget* ctl);
void DeselectAllListItems(QListWidget* ctl);
void ClearListSelection(QListWidget* ctl);
int CountSelectedItems(QListWidget* ctl);

// Type-ahead of an editable combo box: answers the key to pass on (0 swallows it).
int ComboAutoComplete(QComboBox* cbo, int KeyAscii, bool bLimitToList);
// The key filter of name and identifier fields: 0 for a refused key (with two beeps for most).
void FilterNameKeyAscii(int& KeyAscii);
// The same rule applied to a whole text, as pasting it would type it; true when it all passes.
bool NameTextAccepted(const QString& text);

// Grids.
// The ID list of a grid column from rows of ID and, when the second column is "Name", name (each
// ID its own name otherwise).
QList<DataGrid::ComboItem> BuildGridComboList(dao::Recordset& rs);
// The data-entry grids (rows counted with the fixed header row as row 0, as the grid does).
int FindGridRow(qint32 lValue, const DataGrid* grd, int lStartRow, int lCol);
int FindGridColumn(qint32 lValue, const DataGrid* grd);

} // namespace MInterface

// Puts the type-ahead on a combo box (made editable): every key press goes through
// ComboAutoComplete with the list as the limit, as all the program's combos do.
class ComboTypeAhead : public QObject {
    Q_OBJECT
public:
    static void install(QComboBox* cbo);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
