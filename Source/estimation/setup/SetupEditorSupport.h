#pragma once

#include "AppError.h"
#include "WriteRunner.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>

class QComboBox;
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

// The selected position of a combo box whose text still names that entry; -1 otherwise.
int chosenIndex(QComboBox* cbo);
// The identifier of a combo box's selected entry while its text box is not blank; false otherwise.
bool selectedId(QComboBox* cbo, qint32& id);
// The identifiers of a list's selected entries, in list order.
QVector<qint32> selectedIds(QListWidget* list);

// Fills a combo box with table's names without its click running on the way; nothing is selected
// afterwards and its text box is blank.
void refillNames(QComboBox* cbo, const QString& table, const QString& idColumn);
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
