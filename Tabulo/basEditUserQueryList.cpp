/*
 * Lists every registered user query, with its ID as item data, beside the database's saved
 * queries. Adding a saved query puts a pending entry, marked PendingEntry, in the list, which is
 * registered only at OK, while removing a registered query writes to the database at once.
 * s_dialog points to the form on OnShow's stack and is set only during the modal run; each handler
 * does nothing while it is null. s_removed records an immediate removal, so the assistant's report
 * queries are refreshed on close even after Cancel.
 */
#include "basEditUserQueryList.h"

#include "CExportAssistant.h"
#include "EditorSupport.h"
#include "QueryEditorStore.h"
#include "TabuloGlobals.h"
#include "basExportAssistant.h"
#include "forms/MessageService.h"
#include "forms/ModalDriver.h"
#include "frmEditUserQueryList.h"

#include <QListWidget>

namespace basEditUserQueryList {

namespace {

const QString kModule = QStringLiteral("basEditUserQueryList::");
const QString kTitle = QStringLiteral("User Query Editor");

// A pointer to a stack object; reset to null before OnShow returns, whichever way it leaves.
frmEditUserQueryList* s_dialog = nullptr;
bool s_removed = false;

void fail(const AppError& e, const char* procedure, const QString& sentence) {
    EditorSupport::showError(e, kModule + QString::fromLatin1(procedure), sentence);
}

// Registered entries and pending entries both keep their ID in Qt::UserRole.
qint32 idOf(const QListWidgetItem* item) {
    return qint32(item->data(Qt::UserRole).toLongLong());
}

} // namespace

frmEditUserQueryList* dialog() {
    return s_dialog;
}

bool removedAny() {
    return s_removed;
}

QStringList pendingQueryNames() {
    QStringList names;
    if (!s_dialog) return names;
    const QListWidget* list = s_dialog->lstAvailableUserQueries();
    // A pending entry's name is its text: removing any entry takes its name with it.
    for (int i = 0; i < list->count(); ++i)
        if (idOf(list->item(i)) == PendingEntry) names << list->item(i)->text();
    return names;
}

void frmEditUserQueryList_OnShow() {
    frmEditUserQueryList form;
    s_dialog = &form;
    // Reset at each opening, so only removals made in this run count.
    s_removed = false;
    try {
        CExportAssistant& model = basExportAssistant::model();
        QListWidget* users = form.lstAvailableUserQueries();
        users->clear();
        for (const ReportListEntry& q : model.store().UserQueries()) {
            auto* item = new QListWidgetItem(q.text, users);
            item->setData(Qt::UserRole, QVariant(q.id));
        }
        model.InitDatabaseTableDefs(form.lstQueryDefs());
    } catch (const AppError& e) {
        // Cleared before telling the error, so no handler can reach a form that will not be shown.
        s_dialog = nullptr;
        fail(e, "frmEditUserQueryList_OnShow",
             QStringLiteral("Required User Report properties could not be found or read from the database."));
        return;
    }
    ModalDriver<frmEditUserQueryList>::run(form);
    s_dialog = nullptr;
    // The assistant no longer lists a removed query, also when the editor was left with Cancel.
    if (s_removed) EditorSupport::refreshReportQueries();
}

void frmEditUserQueryList_cmdSelect_OnClick(const QString& queryName) {
    if (!s_dialog) return;
    QListWidget* list = s_dialog->lstAvailableUserQueries();
    try {
        // refuse() returns void, so "return refuse();" both tells the message and leaves the
        // handler.
        const auto refuse = [] {
            MessageService::MsgBox(
                QStringLiteral("A query with this name already exists.  Selection cancelled."),
                vb::Exclamation, kTitle);
        };
        if (QueryEditorStore::isRegistered(basExportAssistant::model().store(), queryName)) return refuse();
        // Pending entries are checked by exact text, since they are not in the store yet.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == queryName) return refuse();
        // Reports only read: a query that would change data is never registered for one.
        if (!g_oDatabase.QueryDefs(queryName.trimmed()).readsOnly()) {
            MessageService::MsgBox(QStringLiteral("The query '") + queryName.trimmed() +
                                       QStringLiteral("' changes data, and a report may only read it.  "
                                                      "Selection cancelled."),
                                   vb::Exclamation, kTitle);
            return;
        }
        auto* item = new QListWidgetItem(queryName, list);
        // The PendingEntry mark is what pendingQueryNames() and the delete handler look for.
        item->setData(Qt::UserRole, QVariant(PendingEntry));
        list->setCurrentItem(item);
    } catch (const AppError& e) {
        fail(e, "frmEditUserQueryList_cmdSelect_OnClick",
             QStringLiteral("Error adding available query to list of available user queries."));
    }
}

void frmEditUserQueryList_OnDelete() {
    if (!s_dialog) return;
    QListWidget* list = s_dialog->lstAvailableUserQueries();
    try {
        QListWidgetItem* chosen = list->currentItem();
        // The current item must also be selected; otherwise error 381 is raised and told through
        // fail().
        if (!chosen || !chosen->isSelected())
            throw AppError(381, QStringLiteral("basEditUserQueryList"),
                           QStringLiteral("No user query is chosen."));
        const qint32 queryID = idOf(chosen);
        // A pending entry exists only in the list, so it is removed without a question.
        if (queryID == PendingEntry) {
            delete list->takeItem(list->row(chosen));
            return;
        }
        ReportStore& store = basExportAssistant::model().store();
        const QStringList reports = QueryEditorStore::reportsUsing(store, queryID);
        // No unless answered otherwise; DefaultButton2 also makes No the default button of both
        // questions.
        int answer = vb::No;
        if (reports.isEmpty())
            answer = MessageService::MsgBox(
                QStringLiteral("The selected query is not currently a member of any user reports") +
                    QStringLiteral("\r\n\r\n") +
                    QStringLiteral("This operation will take place immediately.  Remove the user query?"),
                vb::YesNo | vb::Question | vb::DefaultButton2, QStringLiteral("Remove?"));
        else
            answer = MessageService::MsgBox(
                QStringLiteral("The selected query is currently a member of the following user report(s):") +
                    QStringLiteral("\r\n\r\n'") + reports.join(QStringLiteral(", ")) +
                    QStringLiteral("'\r\n\r\n") +
                    QStringLiteral("Are you sure you want to remove the query?"),
                vb::YesNo | vb::Exclamation | vb::DefaultButton2, QStringLiteral("WARNING"));
        if (answer != vb::Yes) return;
        // The database delete comes first: if it throws, the entry stays in the list and s_removed
        // stays false.
        store.DeleteUserQuery(queryID);
        s_removed = true;
        delete list->takeItem(list->row(chosen));
    } catch (const AppError& e) {
        fail(e, "frmEditUserQueryList_OnDelete", QStringLiteral("Selected User Query could not be deleted."));
    }
}

bool frmEditUserQueryList_cmdOK_OnClick() {
    try {
        // Every pending name, in list order, in one call; on failure the editor stays open with
        // its pending entries.
        QueryEditorStore::registerQueries(basExportAssistant::model().store(), pendingQueryNames());
    } catch (const AppError& e) {
        fail(e, "frmEditUserQueryList_cmdOK_OnClick",
             QStringLiteral("Error updating the list of available user queries."));
        return false;
    }
    EditorSupport::refreshReportQueries();
    return true;
}

} // namespace basEditUserQueryList
