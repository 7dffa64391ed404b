#include "basUserID.h"

#include "AppGlobals.h"
#include "EstimationUserStore.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "PhoneMask.h"
#include "SetupEditorSupport.h"
#include "frmUserID.h"
#include "ui_frmUserID.h"

#include <QApplication>
#include <functional>
#include <memory>
#include <optional>

namespace basUserID {

namespace {

using namespace SetupEditorSupport;

std::unique_ptr<frmUserID> s_form;

Ui::frmUserID& ui() {
    return s_form->controls();
}

QString place(const char* procedure) {
    return QStringLiteral("basUserID::") + QLatin1String(procedure);
}

QList<QLineEdit*> numberBoxes() {
    return {ui().mskPrimaryPhoneNum, ui().mskSecondaryPhoneNum, ui().mskFaxNum};
}

void refillUsers() {
    refillNames(ui().cboUserID, QStringLiteral("tblUserIDs"), QStringLiteral("UserID"));
}

void setContactsEnabled(bool enabled) {
    ui().txtemail->setEnabled(enabled);
    for (QLineEdit* box : numberBoxes())
        box->setEnabled(enabled);
}

// The layout of browse mode, as Show, Apply, Delete and leaving New or Edit have it.
void browseLayout() {
    Ui::frmUserID& u = ui();
    uncoverList(u.cboUserID, u.txtNewUserEditor);
    u.cmdApply->setEnabled(false);
    u.cmdDelete->setEnabled(true);
    u.cmdEdit->setEnabled(true);
    setContactsEnabled(false);
}

// The layout New and Edit share: the contacts open, a change pending.
void entryLayout() {
    Ui::frmUserID& u = ui();
    setContactsEnabled(true);
    u.cmdApply->setEnabled(true);
    u.cmdOK->setEnabled(true);
    u.cmdDelete->setEnabled(false);
    u.cmdEdit->setEnabled(false);
}

// Empties the name, the address and the numbers; the numbers then show the empty mask.
void emptyBoxes() {
    ui().txtNewUserEditor->clear();
    ui().txtemail->clear();
    for (QLineEdit* box : numberBoxes()) {
        box->setInputMask(QString());
        box->clear();
    }
    SetPhoneMasks();
}

// Shows a stored number in its box when the box can show it, else empties the box. Answers
// whether it could.
bool showNumber(QLineEdit* box, const QVariant& stored) {
    if (!PhoneMask::fits(stored)) {
        box->setText(PhoneMask::emptyText());
        return false;
    }
    box->setText(stored.toString());
    return true;
}

// The typed value the dialog hands to the store: the boxes' texts as they stand, the numbers as
// their masked boxes show them.
UserContacts contactsOnScreen() {
    return UserContacts{ui().txtemail->text(), ui().mskPrimaryPhoneNum->displayText(),
                        ui().mskSecondaryPhoneNum->displayText(), ui().mskFaxNum->displayText()};
}

} // namespace

frmUserID* frmUserID_Window() {
    return s_form.get();
}

QString integrityText() {
    return QStringLiteral("There is output associated with this user in the database.  ") +
           QStringLiteral("This output must be deleted (if appropriate) before this ") +
           QStringLiteral("user can be removed from your system.");
}

void refuseDelete() {
    MInterface::ShowMessage(integrityText(), vb::Critical, vb::OKOnly, QStringLiteral("Integrity Violation"));
}

void SetPhoneMasks() {
    if (!s_form) return;
    for (QLineEdit* box : numberBoxes())
        box->setInputMask(PhoneMask::inputMask());
}

namespace {

EditorClosing open(const std::function<int(QComboBox*)>& start) {
    EditorClosing closing;
    s_form = std::make_unique<frmUserID>(QApplication::activeWindow());
    frmUserID& f = *s_form;
    f.Form_Load();
    try {
        {
            // One question at most when another user holds the file; Cancel there closes.
            const OpeningRound round;
            refillUsers();
            if (round.cancelled()) {
                OpeningRound::sayClosing();
                s_form.reset();
                closing.position = -1;
                return closing;
            }
        }
        // An empty table (a new survey database) opens with nothing selected, so that New can add
        // the first user.
        selectPosition(f.controls().cboUserID, start(f.controls().cboUserID));
        browseLayout();
    } catch (const AppError& e) {
        reportTrapped(place("_Show"),
                      QStringLiteral("A database error occurred while reading from the table 'tblUserID'. "
                                     "Error number = "),
                      QStringLiteral("  Navigation cancelled."), QStringLiteral("Navigation Error"), e);
        s_form.reset();
        return closing;
    }
    ModalDriver<frmUserID>::run(f);
    closing.shown = true;
    closing.ok = !f.Cancel();
    closing.position = f.SelectedScenListIndex();
    if (closing.ok && f.SelectedScenListIndex() >= 0 &&
        f.SelectedScenListIndex() < f.controls().cboUserID->count())
        closing.chosen = MInterface::ItemData(f.controls().cboUserID, f.SelectedScenListIndex());
    closing.stored = f.lastStored();
    s_form.reset();
    return closing;
}

} // namespace

int frmUserID_Show(int& iListIndex) {
    const int passed = iListIndex;
    const EditorClosing c = open([passed](QComboBox*) { return passed; });
    return editorPosition(c, passed);
}

SetupEditorSupport::EditorAnswer frmUserID_ShowItem(std::optional<qint32> shownId) {
    const EditorClosing c = open(
        [shownId](QComboBox* list) { return shownId ? MInterface::FindItemDataIndex(*shownId, list) : -1; });
    return editorChoice(c, shownId);
}

void frmUserID_cboUserID_OnMove() {
    if (!s_form) return;
    QComboBox* cbo = ui().cboUserID;
    const int i = chosenIndex(cbo);
    if (i < 0) return;
    std::optional<StoredUserContacts> user;
    try {
        user = EstimationUserStore(g_oDatabase).find(MInterface::ItemData(cbo, i));
    } catch (const AppError& e) {
        reportTrapped(place("_cboUserID_OnMove"),
                      QStringLiteral("A database error occurred while reading from the table 'tblUserIDs'. "
                                     "Error number = "),
                      QString(), QStringLiteral("Database Error"), e);
        return;
    }
    if (!user) return;
    // Every box shows this user: a value that cannot be shown empties its box, so that nothing of
    // the user shown before stays beside this one's details.
    std::optional<AppError> unreadable;
    if (user->email.isValid()) {
        ui().txtemail->setText(user->email.toString());
    } else {
        ui().txtemail->clear();
        unreadable = AppError(94, place("frmUserID_cboUserID_OnMove"), QStringLiteral("Invalid use of Null"));
    }
    if (!showNumber(ui().mskPrimaryPhoneNum, user->primaryPhone) && !unreadable)
        unreadable =
            user->primaryPhone.isValid()
                ? AppError(380, place("frmUserID_cboUserID_OnMove"), QStringLiteral("Invalid property value"))
                : AppError(94, place("frmUserID_cboUserID_OnMove"), QStringLiteral("Invalid use of Null"));
    // The secondary and fax numbers are not worth a message.
    showNumber(ui().mskSecondaryPhoneNum, user->secondaryPhone);
    showNumber(ui().mskFaxNum, user->fax);
    if (unreadable)
        reportTrapped(place("_cboUserID_OnMove"),
                      QStringLiteral("A database error occurred while reading from the table 'tblUserIDs'. "
                                     "Error number = "),
                      QString(), QStringLiteral("Database Error"), *unreadable);
}

void frmUserID_OnNew() {
    Ui::frmUserID& u = ui();
    coverList(u.cboUserID, u.txtNewUserEditor);
    entryLayout();
    emptyBoxes();
}

void frmUserID_OnEdit() {
    Ui::frmUserID& u = ui();
    u.cboUserID->setEnabled(false);
    u.cboUserID->show();
    u.txtNewUserEditor->hide();
    entryLayout();
}

void frmUserID_OnDelete(qint32 userId) {
    const WriteResult r =
        runWrite([&] { EstimationUserStore(g_oDatabase).remove(userId); }, place("_OnDelete"));
    if (r.committed()) {
        emptyBoxes();
        refillUsers();
        selectPosition(ui().cboUserID, 0);
        browseLayout();
    } else if (usedByEstimate(r)) {
        refuseDelete();
    } else {
        showTrapped(QStringLiteral("A database error occurred while deleting from the table 'tblUserIDs'. "
                                   "Error number = "),
                    QStringLiteral("  Delete cancelled."), QStringLiteral("Database Error"), r.error);
    }
}

bool frmUserID_OnApply(bool& bEdit) {
    // The value is built once: what the write stores is what the dialog showed at OK.
    const EstimationUser user{ui().txtNewUserEditor->text(), contactsOnScreen()};
    const qint32 userId = s_form->editedUserId();
    const bool edit = bEdit;
    qint32 stored = userId;
    const WriteResult r = runWrite(
        [&] {
            EstimationUserStore writer(g_oDatabase);
            if (edit)
                writer.changeContacts(userId, user.contacts);
            else
                stored = writer.add(user);
        },
        place("_OnApply"));
    if (!r.committed()) {
        showTrapped(
            QStringLiteral("A database error occurred writing to the table 'tblUserIDs'. Error number = "),
            QStringLiteral("  Changes not made."), QStringLiteral("Database Error"), r.error);
        return false;
    }
    browseLayout();
    refillUsers();
    s_form->setLastStored(stored);
    selectPosition(ui().cboUserID, 0);
    return true;
}

void frmUserID_OnCancelEdit() {
    browseLayout();
    frmUserID_cboUserID_OnMove();
}

void frmUserID_Unload() {
    if (s_form) s_form->unload();
}

} // namespace basUserID
