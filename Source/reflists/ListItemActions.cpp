/*
 * Carries out a list editor's actions on any catalogue list, reading input through ListEditorView
 * and answering through the caller's ListEditResult. Each action checks its input, asks its
 * questions and then writes through runWrite; only after a committed write does it fill the result
 * and close the window. Every exception, the kValidationError refusals included, ends in the
 * action's catch block and reportFailure, so the window stays open. Replace first counts the
 * merge's twins and scenario rows, shows them in its question, and hands the counts to
 * ListItemMerger::merge, which checks them again inside the write.
 */
#include "ListItemActions.h"

#include "AppGlobals.h"
#include "ListEditorSupport.h"
#include "ListItemMerger.h"
#include "LookupTable.h"
#include "MInterface.h"
#include "ScreenPointer.h"
#include "WriteRunner.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

using namespace ListEditorSupport;

namespace {

// Runs one action's write through the write runner: its own transaction, rolled back before any
// message; a refusal travels on to the action's failure road.
void runWrite(const dao::Workspace& workspace, const QString& place, const std::function<void()>& write) {
    WriteRequest request;
    request.source = place;
    request.write = write;
    // The runner answers with a result rather than throwing; its error is rethrown here so the
    // caller's catch block reports it like any other failure.
    const WriteResult result = WriteRunner(workspace).run(request);
    if (!result.committed()) throw result.error;
}

} // namespace

// list, view and result are held by reference and must outlive the actions; the texts, database
// and workspace are kept by value.
ListItemActions::ListItemActions(const ReferenceListDef& list, ListEditorTexts texts, ListEditorView& view,
                                 ListEditResult& result, dao::Database database, dao::Workspace workspace)
    : m_list(list), m_texts(std::move(texts)), m_view(view), m_result(result), m_db(std::move(database)),
      m_ws(std::move(workspace)) {}

void ListItemActions::add() {
    const QString& place = m_texts.addPlace;
    try {
        // The trimmed texts are put back into the view before any check, so the user sees what
        // would be stored.
        const QString name = m_view.addName().trimmed();
        const QString descr = m_view.addDescription().trimmed();
        m_view.setAddTexts(name, descr);
        // For a list without a unit column the view is not asked and unit stays empty, so the unit
        // check below never fires.
        const std::optional<ListChoice> unit = inUnits() ? m_view.addUnit() : std::nullopt;
        if (inUnits() && !unit) throw AppError(kValidationError, m_texts.addSource, m_texts.noUnitText);
        if (name.isEmpty())
            throw AppError(kValidationError, m_texts.addSource,
                           QStringLiteral("The record could not be added because the Name cannot be blank."));
        // When acceptsName refuses it has already shown its own message, so the action just
        // returns: no report, window left open.
        if (acceptsName && !acceptsName(name)) return;
        const LookupTable table(m_db, m_list);
        LookupTable::Columns more;
        // Only unit lists write the extra column, e.g. {unitColumn, 7} for the unit with ID 7.
        if (unit) more.append({m_list.unitColumn, unit->id});
        qint32 id = 0;
        // The duplicate check runs inside the write, so it and the insert share one transaction.
        runWrite(m_ws, place, [&] {
            if (table.nameExists(name))
                throw AppError(kValidationError, m_texts.addSource, m_texts.duplicateNameOnAdd);
            id = table.insert(name, descr, more);
        });
        m_result.Changed = true;
        m_result.ItemID = id;
        m_result.ItemName = name;
        if (unit) m_result.DisplayName = siteDisplayName(unit->text, name);
        m_view.closeEditor();
    } catch (const std::exception& ex) {
        const AppError e = asAppError(ex, place);
        // A duplicate key (number 3022) gets the note about another user's Add appended to the
        // shown text; the logged entry keeps the plain description.
        const QString text = e.number() == 3022 ? e.description() + duplicateKeyNote() : e.description();
        reportFailure(m_texts.module, place, e, dbAdd, m_texts.itemKind, text);
        // Runs after every failed Add, refusals included, so the name list is read again before
        // the next try.
        m_view.refillAfterFailedAdd();
    }
}

void ListItemActions::remove() {
    const qint32 current = m_view.currentItemID();
    // System rows are refused before the password is asked, and the password before anything is
    // read.
    if (m_list.isSystemRow(current, m_view.currentItemName())) {
        refuseSystemRecord();
        return;
    }
    if (!passwordGiven(m_view.passwordRequired(), m_texts.deletePrompt)) return;
    const QString& place = m_texts.deletePlace;
    try {
        // The scope rows and scenario rows that the delete takes with it are part of estimate
        // definitions; those of estimates that have results must not change under them.
        QStringList performed;
        {
            WaitCursor hourglass;
            // The hourglass block ends before any message, so the refusal is not shown under a
            // wait cursor.
            performed = ListItemMerger::usesByPerformedEstimatesOfDelete(m_db, m_list, current);
        }
        if (!performed.isEmpty()) {
            MInterface::ShowMessage(ListItemMerger::performedRefusalText(m_texts.itemKind,
                                                                         m_view.currentItemName(), performed,
                                                                         QStringLiteral("deleted")),
                                    vb::Critical, vb::OKOnly, QStringLiteral("Integrity Violation"));
            return;
        }
        if (!confirm(deleteConfirmation(m_texts.itemKind, m_texts.deleteRelated),
                     QStringLiteral("Confirm Multiple Record Deletion")))
            return;
        WaitCursor hourglass;
        const LookupTable table(m_db, m_list);
        // The delete's own transaction; a failure is rolled back before reportFailure shows
        // anything.
        runWrite(m_ws, place, [&] { table.remove(current); });
        m_result.Changed = true;
        // The caller learns which item vanished: AffectedOldID is the deleted ID, ItemID -1 and
        // the name empty.
        m_result.AffectedOldID = current;
        m_result.ItemID = -1;
        m_result.ItemName = QString();
        m_view.closeEditor();
    } catch (const std::exception& ex) {
        reportFailure(m_texts.module, place, asAppError(ex, place), dbDelete, m_texts.itemKind);
    }
}

void ListItemActions::update() {
    // Password first, then the checks, the duplicate test, the confirmation and only then the
    // write.
    if (!passwordGiven(m_view.passwordRequired(), m_texts.updatePrompt)) return;
    const QString& place = m_texts.updatePlace;
    try {
        const QString name = m_view.updateName().trimmed();
        const QString descr = m_view.updateDescription().trimmed();
        const std::optional<ListChoice> unit = inUnits() ? m_view.updateUnit() : std::nullopt;
        if (inUnits() && !unit) throw AppError(kValidationError, m_texts.addSource, m_texts.noUnitText);
        // Update's refusals of the name carry "Update" as their source.
        const QString source = QStringLiteral("Update");
        if (name.isEmpty())
            throw AppError(kValidationError, source,
                           QStringLiteral("The new ") + m_texts.itemKind +
                               QStringLiteral(" cannot be blank. Please enter a name to update to"));
        if (acceptsName && !acceptsName(name)) return;
        const LookupTable table(m_db, m_list);
        // No exception for the item itself: the name must change for an update to go through.
        if (table.nameExists(name))
            throw AppError(kValidationError, source,
                           QStringLiteral("Unable to update the ") + m_texts.itemKind +
                               QStringLiteral(" name to '") + name +
                               QStringLiteral("' because this name is already ") +
                               QStringLiteral("used by another ") + m_texts.itemKind +
                               QStringLiteral(". Please select a different name"));
        if (!confirm(updateConfirmation(m_texts.itemKind, m_view.currentItemName(), name),
                     QStringLiteral("Confirm Record Update")))
            return;
        WaitCursor hourglass;
        const qint32 current = m_view.currentItemID();
        LookupTable::Columns more;
        if (unit) more.append({m_list.unitColumn, unit->id});
        runWrite(m_ws, place, [&] { table.update(current, name, descr, more); });
        m_result.Changed = true;
        m_result.ItemID = current;
        m_result.ItemName = name;
        if (unit) m_result.DisplayName = siteDisplayName(unit->text, name);
        // When the flag is false, AffectedOldID keeps whatever the result held before the editor
        // opened.
        if (updateClearsAffectedOldID) m_result.AffectedOldID = 0;
        m_view.closeEditor();
    } catch (const std::exception& ex) {
        reportFailure(m_texts.module, place, asAppError(ex, place), dbUpdate, m_texts.itemKind);
    }
}

void ListItemActions::replace() {
    if (!passwordGiven(m_view.passwordRequired(), m_texts.replacePrompt)) return;
    const QString& place = m_texts.replacePlace;
    try {
        const std::optional<ListChoice> chosen = m_view.replacement();
        // Nothing chosen (or text typed that no longer names the choice) is refused as a
        // validation error.
        if (!chosen)
            throw AppError(kValidationError, m_texts.replaceSource,
                           QStringLiteral("No ") + m_texts.itemKind +
                               QStringLiteral(" has been chosen to replace it with"));
        const QString& newName = chosen->text;
        const qint32 newId = chosen->id;
        const qint32 current = m_view.currentItemID();
        const QString oldName = m_view.currentItemName();
        // The records the merge deletes because the new item already has them are counted before
        // anything is written, so the user can still say No.
        ListItemMerger::TwinCounts twins;
        ListItemMerger::ScenarioRowCounts scenarios;
        QStringList performed;
        {
            WaitCursor hourglass;
            // countTwins throws when the chosen item is the current one, before anything is shown.
            twins = ListItemMerger::countTwins(m_db, m_list, current, newId);
            // Scenarios and estimate definitions that name the item change with it; those of estimates
            // that have results must not change under them.
            performed = ListItemMerger::usesByPerformedEstimates(m_db, m_list.dependents, current);
            scenarios = ListItemMerger::countScenarioRows(m_db, m_list.dependents, current);
        }
        if (!performed.isEmpty()) {
            MInterface::ShowMessage(
                ListItemMerger::performedRefusalText(m_texts.itemKind, oldName, performed), vb::Critical,
                vb::OKOnly, QStringLiteral("Integrity Violation"));
            return;
        }
        // When twins would be deleted, No is the default button; the lines shown leave out table
        // names.
        if (!confirm(replaceConfirmation(m_texts.itemKind, oldName, newName, twinLines(twins, false),
                                         scenarioLines(scenarios, false)),
                     QStringLiteral("Confirm Record Replacement"), !twins.isEmpty()))
            return;
        WaitCursor hourglass;
        QString unitName;
        ListItemMerger::TwinCounts deleted;
        runWrite(m_ws, place, [&] {
            // An item merged into must lie in a unit that exists.
            if (inUnits()) unitName = unitNameOf(newId, newName);
            // Passing the counts the user saw makes merge throw if more rows would now be deleted.
            deleted = ListItemMerger::merge(m_db, m_list, current, newId, &twins);
        });
        // Logged only after the commit, with what the merge actually deleted rather than the
        // earlier count.
        logReplacement(oldName, newName, deleted, scenarios);
        m_result.Changed = true;
        m_result.ItemID = newId;
        m_result.ItemName = newName;
        if (inUnits()) m_result.DisplayName = siteDisplayName(unitName, newName);
        // AffectedOldID carries the merged-away ID and ItemID the surviving one.
        m_result.AffectedOldID = current;
        m_view.closeEditor();
    } catch (const std::exception& ex) {
        reportFailure(m_texts.module, place, asAppError(ex, place), dbReplace, m_texts.itemKind);
    }
}

// "1 catch interview", one line per table; with withTables each line ends in its table's name.
QStringList ListItemActions::twinLines(const ListItemMerger::TwinCounts& twins, bool withTables) {
    // Tables without twins never reach here: countTwins and merge leave them out.
    QStringList lines;
    for (const ListItemMerger::TwinCount& t : twins)
        lines << ReferenceListCatalogue::recordsText(t.dependent.table, t.rows) +
                     (withTables ? QStringLiteral(" (") + t.dependent.table + QLatin1Char(')') : QString());
    return lines;
}

// "2 observation modes of Ibar scenarios: 'Aerial counts', 'All counts'", one line per table and
// column; with withTables each line ends in its table and column.
QStringList ListItemActions::scenarioLines(const ListItemMerger::ScenarioRowCounts& rows, bool withTables) {
    QStringList lines;
    for (const ListItemMerger::ScenarioRows& r : rows) {
        QStringList names;
        // Each scenario name is quoted; the names come already sorted and trimmed from
        // countScenarioRows.
        for (const QString& n : r.scenarios)
            names << QLatin1Char('\'') + n + QLatin1Char('\'');
        lines << ReferenceListCatalogue::recordsText(r.dependent.table, r.rows) + QStringLiteral(": ") +
                     names.join(QStringLiteral(", ")) +
                     (withTables ? QStringLiteral(" (") + r.dependent.table + QLatin1Char('.') +
                                       r.dependent.column + QLatin1Char(')')
                                 : QString());
    }
    return lines;
}

// A merge is written to the event log as an audit entry, with what it deleted and the scenarios
// whose records it re-pointed.
void ListItemActions::logReplacement(const QString& oldName, const QString& newName,
                                     const ListItemMerger::TwinCounts& deleted,
                                     const ListItemMerger::ScenarioRowCounts& scenarios) const {
    // The audit entry uses table names (withTables true), unlike the question the user saw.
    QString text = QStringLiteral("User: ") + g_oApp.UserName() + QStringLiteral(" REPLACED ") +
                   m_texts.itemKind + QStringLiteral(" '") + oldName + QStringLiteral("' with '") + newName +
                   QStringLiteral("'. ");
    if (deleted.isEmpty())
        text += QStringLiteral("No records were deleted as duplicates.");
    else
        text += QStringLiteral("Deleted as duplicates of records of '") + newName + QStringLiteral("': ") +
                twinLines(deleted, true).join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!scenarios.isEmpty())
        text += QStringLiteral(" Estimation scenario records that named '") + oldName +
                QStringLiteral("' now name '") + newName +
                QStringLiteral("' (or were deleted as duplicates): ") +
                scenarioLines(scenarios, true).join(QStringLiteral("; ")) + QLatin1Char('.');
    // Logged as a Warning with no AppError attached.
    g_oErrorOnDemand.ErrorLog(text, EventLog::Warning, QString());
}

void ListItemActions::cancel() {
    // Only Changed, ItemID and ItemName are reset; AffectedOldID and DisplayName keep their
    // values.
    m_result.Changed = false;
    m_result.ItemID = 0;
    m_result.ItemName = QString();
    m_view.closeEditor();
}

QString ListItemActions::unitNameOf(qint32 itemId, const QString& itemName) const {
    const ReferenceListDef& units = ReferenceListCatalogue::of(ListKind::ManagementUnits);
    // Joins the unit table to this list's table on the unit column and keeps the row of itemId,
    // bound to the single parameter.
    const dao::Recordset unit = m_db.OpenRecordset(
        QStringLiteral("SELECT MU.%1, MU.%2 FROM %3 AS MU, %4 AS ASD WHERE MU.%1 = ASD.%5 AND ASD.%6 = ?")
            .arg(LookupTable::quoted(units.idColumn), LookupTable::quoted(units.nameColumn),
                 LookupTable::quoted(units.table), LookupTable::quoted(m_list.table),
                 LookupTable::quoted(m_list.unitColumn), LookupTable::quoted(m_list.idColumn)),
        {itemId});
    if (unit.isEOF())
        throw AppError(kValidationError, m_texts.replacePlace,
                       QStringLiteral("Failed to find the management unit for ") + m_texts.itemKind +
                           QLatin1Char(' ') + itemName);
    // Field 1 is the unit's name; field 0 is its ID.
    return unit.Fields(1).toString();
}
