/*
 * Fills, searches and selects the entries of list widgets and combo boxes whose item value is a
 * row ID, and holds the key rules for name fields and for combo type-ahead. The Fill procedures
 * clear the control, then run a query or walk a given recordset, and add each row through
 * ItemList, which serves lists and combos alike. Fill errors are shown, and also logged by the SQL
 * and recordset forms, and then go no further. ComboTypeAhead routes each key press of an editable
 * combo through ComboAutoComplete.
 */
#include "MInterfaceLists.h"

#include "AppGlobals.h"
#include "forms/DataGrid.h"
#include "forms/ItemList.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace MInterface {

namespace {

void fill(const ItemList& ctl, dao::Recordset& rs) {
    while (!rs.isEOF()) {
        // Field 0 is the ID, narrowed to 32 bits, and field 1 is the shown text; reading goes from
        // the recordset's current row to its end.
        ctl.add(rs.Fields(1).toString().trimmed(), QVariant(qint32(rs.Fields(0).toLongLong())));
        rs.MoveNext();
    }
}

void showFillError(const QString& procedure, const AppError& e) {
    MessageService::MsgBox(
        QStringLiteral("A database error occurred in '%1'. Error number %2. Error text: %3")
            .arg(procedure)
            .arg(e.number())
            .arg(e.description()),
        vb::OKOnly, g_oApp.Title());
}

void logFillError(const QString& procedure, const AppError& e) {
    g_oErrorOnDemand.ErrorLog(QStringLiteral("Vostra Application Error::basUtilities::") + procedure +
                                  QStringLiteral(".  Error: ") + e.description() +
                                  QStringLiteral(".  Error Source: ") + e.source() + QLatin1Char('.'),
                              EventLog::Error, QString(), e);
}

void fillFromDB(const ItemList& ctl, const QString& table, const QString& id, const QString& name,
                const QVariant& select) {
    try {
        // Cleared before the query runs, so a failing query leaves the control empty rather than
        // with its old entries.
        ctl.clear();
        // Table and column names come from the program, never from what users type.
        dao::Recordset rs = g_oDatabase.OpenRecordset(
            QStringLiteral("SELECT %1.[%2], %3 FROM %1 ORDER BY %1.[%3];").arg(table, id, name));
        fill(ctl, rs);
        // An absent or empty vSelect selects nothing, and neither does a key that matches no
        // entry.
        if (select.isValid() && !select.toString().isEmpty()) {
            const int i = ctl.find(select);
            if (i >= 0) ctl.select(i);
        }
    } catch (const AppError& e) {
        showFillError(QStringLiteral("FillListFromDB"), e);
    }
}

void fillFromSQL(const ItemList& ctl, const QString& sql) {
    try {
        ctl.clear();
        dao::Recordset rs = g_oDatabase.OpenRecordset(sql);
        fill(ctl, rs);
    } catch (const AppError& e) {
        logFillError(QStringLiteral("FillListFromSQL"), e);
        showFillError(QStringLiteral("FillListFromSQL"), e);
    }
}

void fillWithRecordset(const ItemList& ctl, dao::Recordset& rs) {
    try {
        ctl.clear();
        fill(ctl, rs);
    } catch (const AppError& e) {
        logFillError(QStringLiteral("FillListWithRecordset"), e);
        showFillError(QStringLiteral("FillListWithRecordset"), e);
    }
}

void beepTwice() {
    QApplication::beep();
    QApplication::beep();
}

} // namespace

void FillListFromDB(QListWidget* c, const QString& t, const QString& i, const QString& n, const QVariant& s) {
    fillFromDB(ItemList(c), t, i, n, s);
}
void FillListFromDB(QComboBox* c, const QString& t, const QString& i, const QString& n, const QVariant& s) {
    fillFromDB(ItemList(c), t, i, n, s);
}
void FillListFromSQL(QListWidget* c, const QString& sql) {
    fillFromSQL(ItemList(c), sql);
}
void FillListFromSQL(QComboBox* c, const QString& sql) {
    fillFromSQL(ItemList(c), sql);
}
void FillListWithRecordset(QListWidget* c, dao::Recordset& rs) {
    fillWithRecordset(ItemList(c), rs);
}
void FillListWithRecordset(QComboBox* c, dao::Recordset& rs) {
    fillWithRecordset(ItemList(c), rs);
}

void ShowFillError(const QString& sProcedure, const AppError& error) {
    showFillError(sProcedure, error);
}

void CopyListItems(QListWidget* from, QListWidget* to) {
    for (int i = 0; i < from->count(); ++i)
        ItemList(to).add(from->item(i)->text(), from->item(i)->data(ItemDataRole));
}
void CopyListItems(QComboBox* from, QComboBox* to) {
    for (int i = 0; i < from->count(); ++i)
        to->addItem(from->itemText(i), from->itemData(i, ItemDataRole));
}

int FindListIndex(QListWidget* c, const QVariant& k) {
    return ItemList(c).find(k);
}
int FindListIndex(QComboBox* c, const QVariant& k) {
    return ItemList(c).find(k);
}
int FindItemDataIndex(qint32 v, QListWidget* c) {
    return ItemList(c).find(QVariant(v));
}
int FindItemDataIndex(qint32 v, QComboBox* c) {
    return ItemList(c).find(QVariant(v));
}
qint32 ItemData(QListWidget* c, int i) {
    return i >= 0 && i < c->count() ? qint32(c->item(i)->data(ItemDataRole).toLongLong()) : 0;
}
qint32 ItemData(QComboBox* c, int i) {
    return i >= 0 && i < c->count() ? qint32(c->itemData(i, ItemDataRole).toLongLong()) : 0;
}

void SelectListItemsByItemData(QListWidget* ctl, const QVector<qint32>& aIDs) {
    // Only adds to the selection: entries already selected stay selected, and IDs not in the list
    // are passed over.
    for (int i = 0; i < ctl->count(); ++i)
        if (aIDs.contains(qint32(ctl->item(i)->data(ItemDataRole).toLongLong())))
            ctl->item(i)->setSelected(true);
}
void SelectAllListItems(QListWidget* ctl) {
    for (int i = 0; i < ctl->count(); ++i)
        ctl->item(i)->setSelected(true);
}
void DeselectAllListItems(QListWidget* ctl) {
    for (int i = 0; i < ctl->count(); ++i)
        ctl->item(i)->setSelected(false);
}
void ClearListSelection(QListWidget* ctl) {
    DeselectAllListItems(ctl);
}
int CountSelectedItems(QListWidget* ctl) {
    int n = 0;
    for (int i = 0; i < ctl->count(); ++i)
        n += ctl->item(i)->isSelected() ? 1 : 0;
    return n;
}

int ComboAutoComplete(QComboBox* cbo, int KeyAscii, bool bLimitToList) {
    QLineEdit* edit = cbo->lineEdit();
    const QString text = edit ? edit->text() : cbo->currentText();
    const bool hasSelection = edit && edit->hasSelectedText();
    // Where the typed text ends: the start of the selection (the completed part), wherever the
    // cursor stands; after Tab has selected the whole text that is 0, so typing starts afresh.
    const int caret = !edit          ? int(text.size())
                      : hasSelection ? edit->selectionStart()
                                     : edit->cursorPosition();
    QString search;
    // Backspace with fewer than two typed characters empties the combo, so no entry stays current.
    if (KeyAscii == 8) {
        if (caret < 2) {
            cbo->setCurrentIndex(-1);
            if (edit) edit->clear();
            return 0;
        }
        // With a completed tail selected, the search is the typed part less its last character:
        // "Ha" typed with the "ke" of "Hake" selected gives caret 2 and the search "H".
        search = hasSelection ? text.left(caret - 1) : text.left(text.size() - 1).toUpper();
    } else if (KeyAscii >= 32 && KeyAscii <= 127) {
        search = hasSelection ? text.left(caret) + QChar(KeyAscii) : (text + QChar(KeyAscii)).toUpper();
    } else {
        return 0;
    }
    // The flags carry no case-sensitive match, so "hak" and "HAK" both find "Hake"; the first
    // entry in list order wins.
    const int found = cbo->findText(search, Qt::MatchStartsWith);
    if (found >= 0) {
        cbo->setCurrentIndex(found);
        if (edit) {
            const QString entry = cbo->itemText(found);
            edit->setText(entry);
            // Selects the completed tail backwards from the end: for "Hake" and the search "Hak"
            // this is setSelection(4, -1), which leaves selection start 3 as the next key's caret.
            edit->setSelection(int(entry.size()), -(int(entry.size()) - int(search.size())));
        }
        return 0;
    }
    // When no entry starts with the search, the limit swallows the key and leaves the text
    // unchanged; without the limit the key is passed on.
    return bLimitToList ? 0 : KeyAscii;
}

void FilterNameKeyAscii(int& KeyAscii) {
    const int k = KeyAscii;
    const bool accepted = k == 8 || k == 32 || k == 45 || k == 46 || (k >= '0' && k <= '9') ||
                          (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z');
    if (accepted) return;
    KeyAscii = 0;
    // Refused codes below 48 stay silent, except 34 and 44: 33 is dropped quietly, while 44 and 64
    // each beep twice.
    const bool silent = k < 48 && k != 34 && k != 44;
    if (!silent) beepTwice();
}

bool NameTextAccepted(const QString& text) {
    for (QChar c : text) {
        const int k = c.unicode();
        // Uses the key filter's set without Backspace; an empty text passes.
        const bool ok = k == 32 || k == 45 || k == 46 || (k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z') ||
                        (k >= 'a' && k <= 'z');
        if (!ok) return false;
    }
    return true;
}

QList<DataGrid::ComboItem> BuildGridComboList(dao::Recordset& rs) {
    QList<DataGrid::ComboItem> list;
    // An empty recordset returns an empty list before MoveFirst; otherwise reading starts at the
    // first row, whatever row is current.
    if (rs.RecordCount() == 0) return list;
    rs.MoveFirst();
    // Rows (7, "Cod") under the fields ID, Name give the entry 7 "Cod"; under ID, Code they give 7
    // "7".
    const bool named =
        rs.fieldCount() > 1 && rs.fieldName(1).compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0;
    while (!rs.isEOF()) {
        const QString id = QString::number(qint32(rs.Fields(0).toLongLong()));
        list.append({id, named ? rs.Fields(1).toString() : id});
        rs.MoveNext();
    }
    return list;
}

int FindGridRow(qint32 lValue, const DataGrid* grd, int lStartRow, int lCol) {
    return grd->findRow(lValue, lStartRow, lCol);
}

int FindGridColumn(qint32 lValue, const DataGrid* grd) {
    return grd->findColumn(QVariant(lValue));
}

} // namespace MInterface

void ComboTypeAhead::install(QComboBox* cbo) {
    // One stateless filter serves every combo it is installed on, since the combo is found from
    // the edit on each key.
    static ComboTypeAhead filter;
    cbo->setEditable(true);
    cbo->setInsertPolicy(QComboBox::NoInsert);
    // With no completer and NoInsert, only ComboAutoComplete changes the text, and typed text
    // never becomes a new entry.
    cbo->setCompleter(nullptr);
    cbo->lineEdit()->installEventFilter(&filter);
}

bool ComboTypeAhead::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* cbo = edit ? qobject_cast<QComboBox*>(edit->parentWidget()) : nullptr;
    if (!cbo) return false;
    int ascii = 0;
    if (key->key() == Qt::Key_Backspace)
        ascii = 8;
    else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        ascii = 13;
    else if (key->text().size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        ascii = key->text().at(0).unicode();
    else
        return false; // arrows, Tab, shortcuts: the combo handles them itself
    // With the limit on, ComboAutoComplete returns 0 for every code, so each key mapped above is
    // consumed here and the text changes only when an entry matches.
    return MInterface::ComboAutoComplete(cbo, ascii, true) == 0;
}
