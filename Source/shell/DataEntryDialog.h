#pragma once

#include "AppError.h"
#include "DataEntrySave.h"
#include "ListLoader.h"

#include <QDialog>
#include <QString>
#include <optional>

class EntryFormGuard;

// A data-entry window that writes one survey record built from its controls (catch interviews,
// gear counts, effort surveys), with its four commands that write, said once: Add, OK, Update and
// Delete. Each command checks the screen, builds the record, hands its write to the write runner
// (the window never begins, commits or rolls back a transaction) and answers the outcome. The
// window gives what is its own: its check, its record and how it is written, its texts, and its
// answer to a chosen item that another user has deleted.
//
// Nothing typed is thrown away by a command: when a save fails (another user holds the file, the
// database refuses the write) the window stays open with everything typed, whichever command it
// was, so that the user can press it again; OK on a form with nothing to add asks first when the
// form holds typing, as Escape does.
//
// Openers set IsFindAndEdit and RecordKey (by name, as the explorer does) before showing the
// window; the window reads them once, when it loads at its first showing.
class DataEntryDialog : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool IsFindAndEdit READ IsFindAndEdit WRITE setIsFindAndEdit)
    Q_PROPERTY(QString RecordKey READ RecordKey WRITE setRecordKey)

public:
    bool IsFindAndEdit() const { return m_bIsFindAndEdit; }
    void setIsFindAndEdit(bool value) { m_bIsFindAndEdit = value; }
    QString RecordKey() const { return m_sRecordKey; }
    void setRecordKey(const QString& value) { m_sRecordKey = value; }

    // The full reset (a new form), and the screen ready for the next record after a save.
    virtual void ClearAll() = 0;
    virtual void DisplayDefault() = 0;
    // The lists, and the grid's set-up with its names, read in the round of list reads under way
    // (or one of their own); false when not all could be read.
    virtual bool LoadLists() = 0;
    virtual bool GridSettings() = 0;
    // Shows the stored record of RecordKey, or says that it is gone.
    virtual void FindAndDisplay() = 0;

public slots:
    void cmdAdd_Click();
    void cmdOK_Click();     // in find-and-edit mode OK replaces the stored record
    void cmdUpdate_Click(); // replaces the stored record on show
    void cmdDelete_Click();

protected:
    // The window's own texts.
    struct Texts {
        QString window;                     // "frmGearCounts2002", in the places of the commands' reports
        QString record;                     // "flight", in the message about a chosen item that is gone
        QString added, updated, deleted;    // the boxes after the commands
        QString updatedAudit, deletedAudit; // the audit entries: " UPDATED a gear count survey."
        QString duplicateQuestion;          // the offer to edit the stored record of the key typed
    };
    DataEntryDialog(QWidget* parent, Texts texts);
    ~DataEntryDialog() override;

    // Why the screen is not saved; the check has painted what is wrong.
    struct Refusal {
        bool nothingToAdd = false; // no rows to add (no gear, no species)
        QString text;              // what Add and Update say ("": the standard summary)
        QString okText;            // what OK says when there is something to add
    };
    // How far a save had got when it was refused.
    enum class Stage { Begin, DeleteShown, Write, Commit };
    enum class Command { Add, OK, Update, Delete };

    virtual bool checkScreen(Refusal& refusal) = 0;
    // Builds the record from the controls for the write; throws when they do not make one.
    virtual void buildRecord() = 0;
    // Inside the runner's transaction; each passes every error on.
    virtual void writeRecord() = 0;
    virtual void deleteShownRecord() = 0;
    // After a save refused because an item chosen on the form is gone: the lists read again,
    // every choice that still exists kept, what is gone shown red.
    virtual void refreshListsKeepingChoices() = 0;
    // The lock's entry in the event log: by default the text of the lock box, as information.
    virtual void logLock(const QString& place, const AppError& error, int answer, const QString& shown);
    // A refused save, after the rollback: the window may add its own report to the error.
    virtual void saveRefused(Command command, Stage stage, AppError& error);

    bool m_bIsFindAndEdit = false;
    QString m_sRecordKey;
    EntryFormGuard* m_formGuard = nullptr; // asks before Escape, the close box or OK drops typing
    QWidget* m_firstField = nullptr;       // the focus after a refused Add
    // No to the duplicate question after Add or OK keeps the screen (so that the key can be
    // changed a little) rather than clearing it; after Update No always clears it.
    bool m_bKeepScreenOnDuplicateNo = false;
    std::optional<ListLoader> m_listRound; // the round of list reads under way

private:
    QString placeOf(Command command) const; // " frmGearCounts2002::cmdAdd::Click"
    bool store(Command command, bool replacing);
    // false (reported) when the record cannot be built from the controls
    bool build(const QString& place);
    DataEntrySave::End save(Command command, const QString& place, bool replacing);
    // The record just typed has the key of a stored one: Yes shows that record for editing.
    void offerStoredRecord(Command command);
    void showRefusal(const QString& text) const;
    void inform(const QString& text) const;
    void writeAudit(const QString& phrase) const;

    Texts m_texts;
};
