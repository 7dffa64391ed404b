#include "DataEntryDialog.h"

#include "AppGlobals.h"
#include "CError.h"
#include "DataEntryWindow.h"
#include "EntryFormGuard.h"
#include "MInterface.h"
#include "forms/MessageService.h"
#include "forms/WindowTeardown.h"
#include "system/EventLog.h"

using End = DataEntrySave::End;

DataEntryDialog::DataEntryDialog(QWidget* parent, Texts texts) : QDialog(parent), m_texts(std::move(texts)) {}

// The window's own part is gone by now; its controls are still there until QDialog's destructor.
DataEntryDialog::~DataEntryDialog() {
    WindowTeardown::detachControls(this);
}

QString DataEntryDialog::placeOf(Command command) const {
    const char* const names[] = {"cmdAdd", "cmdOK", "cmdUpdate", "cmdDelete"};
    return QStringLiteral(" ") + m_texts.window + QStringLiteral("::") +
           QLatin1String(names[static_cast<int>(command)]) + QStringLiteral("::Click");
}

void DataEntryDialog::showRefusal(const QString& text) const {
    CError().DataValidationError(text);
}

void DataEntryDialog::inform(const QString& text) const {
    MessageService::MsgBox(text, vb::Information, g_oApp.Title());
}

void DataEntryDialog::writeAudit(const QString& phrase) const {
    g_oError.ErrorLog(QStringLiteral("User: ") + g_oApp.UserName() + phrase, EventLog::Warning, QString());
}

void DataEntryDialog::logLock(const QString&, const AppError&, int, const QString& shown) {
    g_oError.ErrorLog(shown, EventLog::Information, QString());
}

void DataEntryDialog::saveRefused(Command, Stage, AppError&) {}

bool DataEntryDialog::build(const QString& place) {
    try {
        buildRecord();
        return true;
    } catch (const AppError& e) {
        DataEntryWindow::reportUnexpected(place, e);
        return false;
    }
}

// The runner rolls back before anything is shown; a lock asks Retry or Cancel (Retry runs the whole
// write again), a duplicate key goes back to the command (Delete offers none), an item chosen on the
// form that is gone is said once and the lists are read again, anything else is reported at the
// command's place.
DataEntrySave::End DataEntryDialog::save(Command command, const QString& place, bool replacing) {
    Stage stage = Stage::Begin;
    DataEntrySave::Command save;
    save.action = command == Command::Delete ? dbDelete : replacing ? dbUpdate : dbAdd;
    save.passesOverNoTransaction = command == Command::Update || command == Command::Delete;
    save.source = g_oApp.Title();
    save.write = [this, command, replacing, &stage] {
        if (replacing || command == Command::Delete) {
            stage = Stage::DeleteShown;
            deleteShownRecord();
        }
        if (command != Command::Delete) {
            stage = Stage::Write;
            writeRecord();
        }
        stage = Stage::Commit;
    };
    save.onFailure = [this, command, &stage](AppError& e) {
        saveRefused(command, stage, e);
        stage = Stage::Begin; // a Retry starts afresh
    };
    save.logLock = [this, &place](const AppError& e, int answer, const QString& shown) {
        logLock(place, e, answer, shown);
    };
    if (command != Command::Delete) save.onDuplicate = [] {};
    save.onItemGone = [this, &place](const AppError& e) {
        DataEntryWindow::reportItemGone(place, e, m_texts.record, [this] { refreshListsKeepingChoices(); });
    };
    save.onUnexpected = [&place](const AppError& e) { DataEntryWindow::reportUnexpected(place, e); };
    return DataEntrySave::run(save);
}

void DataEntryDialog::offerStoredRecord(Command command) {
    const bool yes = MessageService::MsgBox(m_texts.duplicateQuestion, vb::YesNo | vb::Exclamation,
                                            g_oApp.Title()) == vb::Yes;
    if (yes || command == Command::Update || !m_bKeepScreenOnDuplicateNo) {
        // The lists are read again first (one question at most when another user holds the file),
        // so that the cleared screen is a new form's, with its lists' first choices, before the
        // stored record is shown.
        const ListRound round(m_listRound);
        LoadLists();
        GridSettings();
        ClearAll();
        if (yes) FindAndDisplay();
    }
    m_bIsFindAndEdit = yes;
}

// Add, OK and Update: the check, the record and its save; true once the record is stored. Every
// refusal is said where it comes, and leaves the window with what was typed (OK with nothing to
// add closes, after asking when the form holds typing); a duplicate key offers the stored record.
bool DataEntryDialog::store(Command command, bool replacing) {
    Refusal refusal;
    if (!checkScreen(refusal)) {
        if (command != Command::OK) {
            showRefusal(refusal.nothingToAdd ? QStringLiteral("There are no records to add!") : refusal.text);
            if (command == Command::Add && m_firstField) m_firstField->setFocus();
        } else if (!refusal.nothingToAdd) {
            showRefusal(refusal.okText);
        } else if (m_formGuard->mayDiscard()) {
            accept();
        }
        return false;
    }
    const QString place = placeOf(command);
    if (!build(place)) return false;
    const End end = save(command, place, replacing);
    if (end == End::Duplicate) offerStoredRecord(command);
    // After a lock the box's promise holds: pressing the command again completes it.
    return end == End::Committed;
}

void DataEntryDialog::cmdAdd_Click() {
    if (!store(Command::Add, false)) return;
    inform(m_texts.added);
    DisplayDefault();
}

void DataEntryDialog::cmdOK_Click() {
    const bool replacing = m_bIsFindAndEdit;
    if (!store(Command::OK, replacing)) return;
    inform(replacing ? m_texts.updated : m_texts.added);
    accept();
}

void DataEntryDialog::cmdUpdate_Click() {
    if (!store(Command::Update, true)) return;
    writeAudit(m_texts.updatedAudit);
    inform(m_texts.updated);
    if (m_bIsFindAndEdit)
        accept();
    else
        DisplayDefault();
}

void DataEntryDialog::cmdDelete_Click() {
    if (MessageService::MsgBox(QStringLiteral("This action is irreversible.\r\nDelete the record?"),
                               vb::YesNo | vb::Exclamation | vb::DefaultButton2, g_oApp.Title()) != vb::Yes)
        return;
    if (save(Command::Delete, placeOf(Command::Delete), false) != End::Committed) return; // stays open
    writeAudit(m_texts.deletedAudit);
    inform(m_texts.deleted);
    accept();
}
