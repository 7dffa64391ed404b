/*
 * Shared helpers for the set-up editors: the message texts and boxes, the write wrapper that logs
 * failures, ordered insertion into list widgets, and combo box selection. It also holds the
 * list-filling calls that run inside one shared loading round. OpeningRound opens that round in
 * its constructor and closes it in its destructor; readNames() and readSql() read through whatever
 * round is open.
 */
#include "SetupEditorSupport.h"

#include "AppGlobals.h"
#include "ListLoader.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "SetupRefusals.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

namespace SetupEditorSupport {

QString integrityText(bool forDelete) {
    return QStringLiteral("There is output associated with this scenario in the database.  ") +
           QStringLiteral("This output must be deleted (if appropriate) before this ") +
           (forDelete ? QStringLiteral("scenario can be removed from your system.")
                      : QStringLiteral("scenario can be updated."));
}

// forDelete picks the closing: "removed from your system" or "updated".
void refuseIntegrity(bool forDelete) {
    MInterface::ShowMessage(integrityText(forDelete), vb::Critical, vb::OKOnly,
                            QStringLiteral("Integrity Violation"));
}

QString confirmDeleteText() {
    return QStringLiteral("Delete this scenario from your system.  ") +
           QStringLiteral("This action is irreversible. Delete the scenario?");
}

bool confirmDelete(const QString& prompt) {
    // Cleared first so that an answer left from an earlier question cannot count as Yes.
    g_sMsgAnswer.clear();
    MInterface::ShowMessage(prompt, vb::YesNo + vb::Exclamation, vb::YesNo, QStringLiteral("Confirm Delete"));
    // Only the exact answer "Yes" confirms; any other value, including the empty text, declines.
    return g_sMsgAnswer == QLatin1String("Yes");
}

QString logText(const QString& place, const AppError& error) {
    // Example: place "Apply" gives "Vostra Application Error::Apply.  Error: <description>.  Error
    // Source: <source>.".
    return QStringLiteral("Vostra Application Error::") + place + QStringLiteral(".  Error: ") +
           error.description() + QStringLiteral(".  Error Source: ") + error.source() + QLatin1Char('.');
}

void reportTrapped(const QString& place, const QString& message, const QString& closing, const QString& title,
                   const AppError& error) {
    // Logged before the box is shown.
    g_oErrorOnDemand.ErrorLog(logText(place, error), EventLog::Error, QString(), error);
    showTrapped(message, closing, title, error);
}

void showTrapped(const QString& message, const QString& closing, const QString& title,
                 const AppError& error) {
    // The number and description sit between message and closing, so message should end with text
    // that leads into the number.
    MInterface::ShowMessage(message + QString::number(error.number()) +
                                QStringLiteral(", Error Description: ") + error.description() + closing,
                            vb::Critical, vb::OKOnly, title);
}

WriteResult runWrite(const std::function<void()>& write, const QString& place) {
    WriteRequest request;
    request.write = write;
    request.source = place;
    // A kUsedByEstimate refusal gets no log report; every other failure gets one error report
    // carrying the log text.
    request.onFailure = [place](AppError& e) {
        if (e.number() != SetupRefusals::kUsedByEstimate)
            e.addReport({logText(place, e), EventLog::Error, -1});
    };
    return WriteRunner(g_oWorkspace).run(request);
}

bool usedByEstimate(const WriteResult& result) {
    // Requires both an uncommitted result and that refusal number; any other failure gives false.
    return !result.committed() && result.error.number() == SetupRefusals::kUsedByEstimate;
}

namespace {
// The database's NOCASE order: ASCII letters folded, everything else compared as it stands.
int nocaseCompare(const QString& a, const QString& b) {
    // Example: "a_" and "aB" compare '_' (0x5F) with 'B' (0x42), so "aB" sorts first. When one
    // text is a prefix of the other, the shorter sorts first.
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
} // namespace

void insertSorted(QListWidget* list, const QString& text, qint32 id) {
    int row = 0;
    // Walks past every entry that sorts at or before the text, so an equal text goes after the
    // existing ones; the list must already be in this order.
    while (row < list->count() && nocaseCompare(list->item(row)->text(), text) <= 0)
        ++row;
    auto* entry = new QListWidgetItem(text);
    // The identifier rides on the entry under MInterface::ItemDataRole.
    entry->setData(MInterface::ItemDataRole, QVariant(id));
    list->insertItem(row, entry);
}

int firstSelectedRow(QListWidget* list) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) return i;
    // -1 when nothing is selected.
    return -1;
}

int chosenIndex(QComboBox* cbo) {
    const int i = cbo->currentIndex();
    if (i < 0) return -1;
    // A typed text that no longer matches the current item, ignoring leading and trailing spaces,
    // counts as no choice.
    return cbo->currentText().trimmed() == cbo->itemText(i).trimmed() ? i : -1;
}

bool selectedId(QComboBox* cbo, qint32& id) {
    const int i = chosenIndex(cbo);
    if (i < 0) return false;
    // id is written only when an entry is chosen; otherwise the caller's value stays.
    id = MInterface::ItemData(cbo, i);
    return true;
}

std::optional<qint32> chosenId(QComboBox* cbo) {
    qint32 id = 0;
    if (!selectedId(cbo, id)) return std::nullopt;
    return id;
}

void selectItem(QComboBox* cbo, std::optional<qint32> id) {
    // nullopt clears the selection with index -1.
    cbo->setCurrentIndex(id ? MInterface::FindItemDataIndex(*id, cbo) : -1);
}

int editorPosition(const EditorClosing& closing, int passed) {
    // Not shown: a position of 0 stays 0 and any other position gives passed. Shown: only an OK
    // keeps the editor's position.
    if (!closing.shown) return closing.position == 0 ? 0 : passed;
    return closing.ok ? closing.position : passed;
}

EditorAnswer editorChoice(const EditorClosing& closing, std::optional<qint32> shownBefore) {
    // Precedence: a stored identifier, then a chosen one after OK, then what was shown before.
    if (closing.stored) return {closing.shown, closing.stored};
    if (closing.ok && closing.chosen) return {closing.shown, closing.chosen};
    return {closing.shown, shownBefore};
}

void coverList(QComboBox* list, QLineEdit* nameBox) {
    // The name box is shown and raised over the hidden combo box; uncoverList() reverses this and
    // also enables the combo box.
    nameBox->show();
    nameBox->raise();
    list->hide();
}

void uncoverList(QComboBox* list, QLineEdit* nameBox) {
    nameBox->hide();
    list->show();
    list->setEnabled(true);
    list->raise();
}

namespace {

// The round under way; set-up windows are modal, so one slot serves them all.
std::optional<ListLoader>& roundSlot() {
    // A single slot shared by every editor; an OpeningRound fills it and empties it.
    static std::optional<ListLoader> slot;
    return slot;
}

bool readInRound(const std::function<void()>& read, const QString& procedure) {
    // A read error is shown through ShowFillError under the procedure name given.
    return ListRound::read(roundSlot(), read,
                           [&](const AppError& e) { MInterface::ShowFillError(procedure, e); });
}

QString namesSql(const QString& table, const QString& idColumn) {
    // Table and column names come from the program, never from what users type.
    return QStringLiteral("SELECT %1.[%2], Name FROM %1 ORDER BY %1.[Name];").arg(table, idColumn);
}

} // namespace

OpeningRound::OpeningRound() {
    roundSlot().emplace(ListLoader::loadCancelNote());
}

OpeningRound::~OpeningRound() {
    // Ends the round when the OpeningRound goes out of scope, so reads after that run with an
    // empty slot.
    roundSlot().reset();
}

bool OpeningRound::cancelled() const {
    // False when no round is open.
    return roundSlot() && roundSlot()->cancelled();
}

void OpeningRound::sayClosing() {
    MessageService::MsgBox(ListLoader::abandonText(), vb::OKOnly | vb::Exclamation, g_oApp.Title());
}

bool readNames(QComboBox* cbo, const QString& table, const QString& idColumn) {
    return readInRound(
        [&] {
            dao::Recordset rs =
                g_oDatabase.OpenRecordset(namesSql(table, idColumn)); // before the list changes
            MInterface::FillListWithRecordset(cbo, rs);
        },
        QStringLiteral("FillListFromDB"));
}

bool readNames(QListWidget* list, const QString& table, const QString& idColumn) {
    return readInRound(
        [&] {
            dao::Recordset rs = g_oDatabase.OpenRecordset(namesSql(table, idColumn));
            MInterface::FillListWithRecordset(list, rs);
        },
        QStringLiteral("FillListFromDB"));
}

bool readSql(QComboBox* cbo, const QString& sql) {
    return readInRound(
        [&] {
            dao::Recordset rs = g_oDatabase.OpenRecordset(sql);
            MInterface::FillListWithRecordset(cbo, rs);
        },
        QStringLiteral("FillListFromSQL"));
}

QVector<qint32> selectedIds(QListWidget* list) {
    QVector<qint32> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) ids.append(MInterface::ItemData(list, i));
    return ids;
}

bool refillNames(QComboBox* cbo, const QString& table, const QString& idColumn) {
    bool read = false;
    {
        // Blocks the combo box's signals while it is refilled and its index set to -1, so no
        // selection handlers fire on the way.
        const QSignalBlocker quiet(cbo);
        read = readNames(cbo, table, idColumn);
        cbo->setCurrentIndex(-1);
    }
    // Runs after the blocker's scope has ended, so this step is not silenced.
    cbo->setEditText(QString());
    return read;
}

void selectPosition(QComboBox* cbo, int position) {
    // A position outside the list clears the selection instead of failing.
    cbo->setCurrentIndex(position >= 0 && position < cbo->count() ? position : -1);
}

void KeyDiscard::install(QObject* target, QSet<int> keys) {
    target->installEventFilter(new KeyDiscard(target, std::move(keys)));
}

bool KeyDiscard::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    // Returning true swallows a key press whose key is in the set; every other event passes on.
    return m_keys.contains(static_cast<QKeyEvent*>(event)->key());
}

} // namespace SetupEditorSupport
