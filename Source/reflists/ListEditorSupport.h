#pragma once

#include "AppError.h"
#include "MInterface.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QComboBox;

// What the three list editors share: their questions and messages, the road of a failed action,
// and the Replace combo.
namespace ListEditorSupport {

// Refusals of the editors are raised as this number and take the road of database errors.
inline constexpr long kValidationError = 30000;

QString deleteConfirmation(const QString& itemName, const QString& relatedData);
QString updateConfirmation(const QString& itemName, const QString& currentName, const QString& newName);
// twins: what the merge deletes because the new item already has the same record, one line per
// kind of record ("1 catch interview"); scenarios: the estimation scenarios' records that will name
// the new item instead, one line per kind; when there are neither the question is the plain one.
QString replaceConfirmation(const QString& itemName, const QString& oldName, const QString& newName,
                            const QStringList& twins = {}, const QStringList& scenarios = {});
// Added to the text of a duplicate key met by Add.
QString duplicateKeyNote();

// Asks through the message procedure with Yes and No; true for Yes. noByDefault: No is the
// default button (a question whose Yes deletes records).
bool confirm(const QString& prompt, const QString& title, bool noByDefault = false);
// "You cannot delete this item because it is a system record".
void refuseSystemRecord();
// The system password before Delete, Update and Replace; true when given (or not required).
bool passwordGiven(bool required, const QString& prompt);

// The failure road of an action: an error entry "Vostra Application Error::<module>::<place>.
// Error: ...", then the list editors' write-error reporter, which rolls back and shows the lock
// or "Database Error" message with shownText.
void reportFailure(const QString& module, const QString& place, const AppError& error, DbActionCode action,
                   const QString& itemKind, const QString& shownText);
inline void reportFailure(const QString& module, const QString& place, const AppError& error,
                          DbActionCode action, const QString& itemKind) {
    reportFailure(module, place, error, action, itemKind, error.description());
}
// The error caught by an action: itself when it is the program's error, otherwise an error of
// the database engine raised at place.
AppError asAppError(const std::exception& e, const QString& place);

// The entry chosen in a combo: -1 when none is selected or when the typed text no longer names
// the selected entry.
int chosenIndex(QComboBox* cbo);
// Fills the Replace combo with every item but the current one, nothing selected.
void fillReplaceCombo(QComboBox* cbo, const QString& table, const QString& idColumn,
                      const QString& nameColumn, const QString& currentName, qint32 currentId);
// The first five characters of the unit's name, a blank and the site's name.
QString siteDisplayName(const QString& unitName, const QString& siteName);

} // namespace ListEditorSupport
