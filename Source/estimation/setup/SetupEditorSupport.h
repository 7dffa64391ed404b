#pragma once

#include "AppError.h"
#include "WriteRunner.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QListWidget;

// What the set-up editors (scenarios, estimators) share: their texts, the road of a trapped
// error, the one write of an Apply or Delete, and small list helpers.
namespace SetupEditorSupport {

// "There is output associated with this scenario ..." ending in "updated." or, for a delete,
// "removed from your system."
QString integrityText(bool forDelete);
void refuseIntegrity(bool forDelete);
// "Delete this scenario from your system.  This action is irreversible. Delete the scenario?"
QString confirmDeleteText();
// Asks it (Yes/No, exclamation icon, Yes the default); true for Yes.
bool confirmDelete(const QString& prompt);

// The error entry the editors write for a trapped error: "Vostra Application Error::" + place +
// ".  Error: " + description + ".  Error Source: " + source + "."
QString logText(const QString& place, const AppError& error);
// A trapped error: logged, then shown as message + number + ", Error Description: " +
// description + closing, critical icon, OK only.
void reportTrapped(const QString& place, const QString& message, const QString& closing, const QString& title,
                   const AppError& error);
// The message alone (the write runner has logged the error already).
void showTrapped(const QString& message, const QString& closing, const QString& title, const AppError& error);

// One Apply or Delete through the write runner: no Retry; on a refusal the log entry under place
// is written after the rollback (an estimate's claim on the item is not a database error and is
// not logged). Answers the runner's result; the caller shows its own message.
WriteResult runWrite(const std::function<void()>& write, const QString& place);
bool usedByEstimate(const WriteResult& result);

// Inserts an entry into a list kept in name order (letters compared without regard to case, as
// the database sorts names), so that moving entries back and forth keeps both lists sorted.
void insertSorted(QListWidget* list, const QString& text, qint32 id);
// The first selected entry (lowest row), or -1.
int firstSelectedRow(QListWidget* list);

// The selected position of a combo box whose text still names that entry; -1 otherwise. An entry
// whose name is blank is chosen like any other.
int chosenIndex(QComboBox* cbo);
// The identifier of the chosen entry (chosenIndex); false when none is chosen.
bool selectedId(QComboBox* cbo, qint32& id);
std::optional<qint32> chosenId(QComboBox* cbo);
// Selects the entry of that identifier; nothing when the list does not hold it (or id is none).
void selectItem(QComboBox* cbo, std::optional<qint32> id);

// How an editor's opening ended.
struct EditorClosing {
    bool shown = false;           // false: the window never opened (its lists could not be read)
    bool ok = false;              // closed with OK
    int position = 0;             // the list position recorded by OK (an opening that failed sets its own)
    std::optional<qint32> chosen; // the item chosen in the list when OK closed it
    std::optional<qint32> stored; // the item the last Apply stored
};

// The list position an editor opened at a position answers: the one OK recorded; after Cancel the
// one passed; when the window never opened, 0 if the opening said so, else the one passed.
int editorPosition(const EditorClosing& closing, int passed);

// What an editor opened for another window's list answers. `opened` is false when the editor never
// opened (its lists could not be read): it changed nothing, so the caller's list is not read again.
// `item` is the one the list ends on: the one the editor last stored (added or changed) during the
// opening; else, when it closed with OK, the one chosen in its list; else the one the caller showed
// before. Positions would not do: the caller's list is read again after the editor closed, and an
// added item moves every name after it.
struct EditorAnswer {
    bool opened = false;
    std::optional<qint32> item;
};
EditorAnswer editorChoice(const EditorClosing& closing, std::optional<qint32> shownBefore);

// New and Edit: the name box takes the place of the list it lies over. The covered list goes out of
// reach of keyboard and mouse, so no key or click can load another item under the entry.
void coverList(QComboBox* list, QLineEdit* nameBox);
// Browse: the list back in front and usable, the name box gone.
void uncoverList(QComboBox* list, QLineEdit* nameBox);

// The lists of a set-up window are read in rounds while another user may hold the survey file: a
// lock asks once, with Retry or Cancel, and Cancel ends the round (the lists after it are not
// tried); any other failure is reported for its list alone. A window's opening is one round
// (OpeningRound); a list read outside it is a round of its own.
class OpeningRound {
public:
    OpeningRound();
    ~OpeningRound();
    OpeningRound(const OpeningRound&) = delete;
    OpeningRound& operator=(const OpeningRound&) = delete;
    // True when the user cancelled at a lock: the window cannot be used and must not open.
    bool cancelled() const;
    // Tells the user the window closes because its lists could not be read.
    static void sayClosing();
};
// Reads table.[idColumn], Name in name order into a list; nothing of the list changes when the
// read fails. True when it was read.
bool readNames(QComboBox* cbo, const QString& table, const QString& idColumn);
bool readNames(QListWidget* list, const QString& table, const QString& idColumn);
bool readSql(QComboBox* cbo, const QString& sql);
// The identifiers of a list's selected entries, in list order.
QVector<qint32> selectedIds(QListWidget* list);

// Fills a combo box with table's names (readNames) without its click running on the way; nothing
// is selected afterwards and its text box is blank. False when it could not be read.
bool refillNames(QComboBox* cbo, const QString& table, const QString& idColumn);
// Selects a position; one the list does not hold (an empty list, a stale caller) selects nothing.
void selectPosition(QComboBox* cbo, int position);

// Swallows the given keys of a widget before anything else sees them (installed last, so it runs
// before the combo's type-ahead).
class KeyDiscard : public QObject {
public:
    static void install(QObject* target, QSet<int> keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyDiscard(QObject* parent, QSet<int> keys) : QObject(parent), m_keys(std::move(keys)) {}
    QSet<int> m_keys;
};

} // namespace SetupEditorSupport
