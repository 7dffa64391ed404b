#pragma once

#include "ListEditorView.h"
#include "ListItemMerger.h"
#include "ReferenceListCatalogue.h"
#include "dao/Database.h"
#include "dao/Workspace.h"

#include <QString>
#include <functional>

// What a list editor hands back to its caller (see EditItemResult for the values per action);
// DisplayName only for lists whose items lie in a management unit.
struct ListEditResult {
    qint32 ItemID = -1;
    QString ItemName;
    bool Changed = false;
    qint32 AffectedOldID = -1;
    QString DisplayName;
};

// The texts in which the three list editors differ, as their users have always seen them.
struct ListEditorTexts {
    QString module;    // "basEditItem": the error entries' module
    QString itemKind;  // "Species", "Access Site": the item in every text
    QString addSource; // "frmEditItem_Add()": source of Add's refusals (and of a missing unit)
    QString duplicateNameOnAdd;
    QString deleteRelated;                                    // "Catch Survey and/or 24 hour Effort Profile"
    QString deletePrompt, updatePrompt, replacePrompt;        // the password prompts
    QString addPlace, deletePlace, updatePlace, replacePlace; // the error entries' places
    QString replaceSource; // source of "No ... has been chosen to replace it with"
    QString noUnitText;    // lists whose items lie in a unit: Add or Update without one
};

// The four actions of a list editor (Add, Delete, Update, Replace) and Cancel, for any list of the
// reference-list catalogue: the questions, the checks, the write through the write runner, the
// result record, and the one road of every failure (an error entry, then the write-error
// reporter's message; the window stays open).
class ListItemActions {
public:
    ListItemActions(const ReferenceListDef& list, ListEditorTexts texts, ListEditorView& view,
                    ListEditResult& result, dao::Database database, dao::Workspace workspace);

    // A rule a new or changed name must follow; shows its own message and answers false to stop
    // the action without a report (the management units' name format).
    std::function<bool(const QString&)> acceptsName;
    // The generic editor's Update answers AffectedOldID 0; the other two leave it as set up.
    bool updateClearsAffectedOldID = false;

    void add();
    void remove();
    void update();
    void replace();
    void cancel();

private:
    static QStringList twinLines(const ListItemMerger::TwinCounts& twins, bool withTables);
    static QStringList scenarioLines(const ListItemMerger::ScenarioRowCounts& rows, bool withTables);
    void logReplacement(const QString& oldName, const QString& newName,
                        const ListItemMerger::TwinCounts& deleted,
                        const ListItemMerger::ScenarioRowCounts& scenarios) const;
    bool inUnits() const { return !m_list.unitColumn.isEmpty(); }
    QString unitNameOf(qint32 itemId, const QString& itemName) const;

    const ReferenceListDef& m_list;
    ListEditorTexts m_texts;
    ListEditorView& m_view;
    ListEditResult& m_result;
    mutable dao::Database m_db;
    dao::Workspace m_ws;
};
