// The users dialog worked through its controls with scripted boxes: browsing with the masked
// number boxes, New (name and contacts), Edit (contacts only), Delete with its check, question and
// the last user, the failures, and the mail link's states and hand-off.

#include "IbarUsersTestKit.h"
#include "MailLink.h"
#include "ModalDriver.h"
#include "PhoneMask.h"
#include "basUserID.h"
#include "frmUserID.h"
#include "ui_frmUserID.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

using namespace ibar_users_test;
using namespace basUserID;

namespace {

using Script = std::function<void(frmUserID&)>;

// Runs the dialog through frmUserID_Show with a script that ModalDriver hands to the dialog once
// it is open, and passes a local copy of the position. The driver is reset straight after, so a
// script is used for only one opening and never reaches the next test's dialog.
int show(int position, Script script) {
    ModalDriver<frmUserID>::set(std::move(script));
    int p = position;
    const int result = frmUserID_Show(p);
    ModalDriver<frmUserID>::reset();
    return result;
}

// Puts the dialog on screen and waits until the window system has exposed it. The key, focus and
// cursor tests need this, because their events and QCursor positions act on a window that really
// shows.
void showOnScreen(QDialog& f) {
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
}

// Reads the item texts in list order, so a comparison checks the order of the names as well as the
// names themselves.
QStringList texts(const QComboBox* cbo) {
    QStringList out;
    for (int i = 0; i < cbo->count(); ++i)
        out << cbo->itemText(i);
    return out;
}
// Selects the item whose text matches exactly. If nothing matches, the check fails with the
// missing text as its message instead of quietly setting the index to -1.
void choose(QComboBox* cbo, const QString& text) {
    const int i = cbo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    cbo->setCurrentIndex(i);
}

// What the address and the three number boxes show.
QStringList contacts(frmUserID& f) {
    // The masked boxes are read with displayText, so a blank mask position comes back as its
    // placeholder. That matches kEmpty and the stored strings such as "(250)-___-____".
    auto& u = f.controls();
    return {u.txtemail->text(), u.mskPrimaryPhoneNum->displayText(), u.mskSecondaryPhoneNum->displayText(),
            u.mskFaxNum->displayText()};
}

// Types digits into a masked box from its first position, as a user does.
void typeNumber(QLineEdit* box, const QString& digits) {
    // Starting at position 0 makes the digits fill the mask from its first slot. Three digits
    // therefore fill only the area code, and the rest keeps its placeholders, as in
    // "(250)-___-____".
    box->setCursorPosition(0);
    QTest::keyClicks(box, digits);
}

// Browse state: the name editor is hidden, the list is shown and usable, Apply is off, the five
// buttons are on and all four contact boxes are off. Every control is checked, so a single stray
// enable makes the state fail.
bool inBrowse(frmUserID& f) {
    auto& u = f.controls();
    return u.txtNewUserEditor->isHidden() && !u.cboUserID->isHidden() && u.cboUserID->isEnabled() &&
           !u.cmdApply->isEnabled() && u.cmdNew->isEnabled() && u.cmdEdit->isEnabled() &&
           u.cmdDelete->isEnabled() && u.cmdOK->isEnabled() && u.cmdCancel->isEnabled() &&
           !u.txtemail->isEnabled() && !u.mskPrimaryPhoneNum->isEnabled() &&
           !u.mskSecondaryPhoneNum->isEnabled() && !u.mskFaxNum->isEnabled();
}
// Entry state is shared by New and Edit. It does not look at the name editor or the list, so tests
// check editMode() and those controls separately.
bool inEntry(frmUserID& f) {
    auto& u = f.controls();
    return u.cmdApply->isEnabled() && !u.cmdEdit->isEnabled() && !u.cmdDelete->isEnabled() &&
           u.txtemail->isEnabled() && u.mskPrimaryPhoneNum->isEnabled() &&
           u.mskSecondaryPhoneNum->isEnabled() && u.mskFaxNum->isEnabled();
}

QStringList users() {
    return rows(
        QStringLiteral("SELECT UserID, Name, email, PrimaryPhoneNumber, SecondaryPhoneNumber, FaxNumber "
                       "FROM tblUserIDs ORDER BY 1"));
}

// kEmpty is the text of a number box with no digits. kBo holds Bo's stored address and three
// numbers, in the order contacts() returns them.
const QString kEmpty = PhoneMask::emptyText();
const QStringList kBo = {"bo@river.example", "(604)-555-0101", "(604)-555-0102", "(604)-555-0199"};

// The list in name order: the stored "  Cy Crew" sorts first and shows trimmed.
enum Position { Cy = 0, Ann = 1, Bo = 2 };

// Builds the mouse event by hand so the held-buttons state is exact. A press holds its button, a
// release holds none, and a move reports no button at all. The event is sent straight to the
// widget, with the global position mapped from the local point.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : button,
                  type == QEvent::MouseMove ? Qt::MouseButtons(Qt::NoButton) : held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// Each test starts from a fresh sandbox survey. The desktop mail hand-off is replaced by a
// recorder, so the link can be clicked without opening anything.
class TestUsersGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Every URL the mail link handed to the opener, in order. It is emptied in init.
    QList<QUrl> opened;

private slots:
    // The sandbox must exist before openSurvey uses it. The opener returns true, so the link
    // treats each hand-off as done.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        openSurvey(*box);
        opened.clear();
        MailLink::setOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    // The opener and any leftover script are dropped first. The checks then require that no dialog
    // window is left and no transaction is open, before the survey and sandbox go. A test that
    // leaves either behind fails here rather than in a later test.
    void cleanup() {
        MailLink::setOpener(nullptr);
        ModalDriver<frmUserID>::reset();
        QVERIFY(!frmUserID_Window()); // every opening unloads its window
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        closeSurvey();
        box.reset();
    }

    // --- opening and browsing ---

    void opensAtThePositionGiven_data() {
        // Each row gives the position passed in, the name the list shows, and the four contact
        // texts expected.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("boxes");
        // Position 0 is what the menu passes; Cy's secondary and fax are absent, so those boxes
        // show kEmpty.
        QTest::newRow("first, as from the menu")
            << 0 << "Cy Crew" << QStringList{"cy@river.example", "(778)-555-0123", kEmpty, kEmpty};
        // int(Bo) is 2, the third name in list order, and the only user with all four contacts
        // filled.
        QTest::newRow("a user with every number") << int(Bo) << "Bo Biologist" << kBo;
        // Nothing chosen in the estimate window: the dialog's own address until a user is shown.
        QTest::newRow("no user") << -1 << ""
                                 << QStringList{frmUserID::fixedAddress(), kEmpty, kEmpty, kEmpty};
        // Position 3 is one past the last of three users. It behaves like -1: the list text is
        // empty and the link shows the dialog's fixed address.
        QTest::newRow("past the end")
            << 3 << "" << QStringList{frmUserID::fixedAddress(), kEmpty, kEmpty, kEmpty};
    }
    // Checks the captions, the label's buddy, the hidden Apply button, the trimmed names in order,
    // the contacts and the link. It then closes with Cancel and expects no message for any row.
    void opensAtThePositionGiven() {
        QFETCH(int, position);
        QFETCH(QString, shown);
        QFETCH(QStringList, boxes);
        show(position, [&](frmUserID& f) {
            auto& u = f.controls();
            QCOMPARE(f.windowTitle(), QStringLiteral("Vostra Users"));
            QCOMPARE(u.Label3->text(), QStringLiteral("Registered &users:"));
            QCOMPARE(u.Label3->buddy(), u.cboUserID);
            QCOMPARE(u.Label5->text(), QStringLiteral("e-mail id:"));
            QCOMPARE(u.Label99->text(), QStringLiteral("Primary phone #:"));
            QCOMPARE(u.Label2->text(), QStringLiteral("Secondary phone #:"));
            QCOMPARE(u.Label4->text(), QStringLiteral("Fax #:"));
            QVERIFY(u.cmdApply->isHidden());
            QCOMPARE(texts(u.cboUserID), (QStringList{"Cy Crew", "Ann Analyst", "Bo Biologist"}));
            QCOMPARE(u.cboUserID->currentText(), shown);
            QCOMPARE(contacts(f), boxes);
            // The first entry of boxes is the address or, with no user, the fixed address, so the
            // link always mirrors the address box.
            QCOMPARE(u.Label1->text(), boxes.first()); // the link shows the address too
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        QVERIFY(messages().isEmpty());
    }

    void numbersThatCannotBeShownEmptyTheirBoxes() {
        show(Bo, [&](frmUserID& f) {
            auto& u = f.controls();
            QCOMPARE(contacts(f), kBo);
            // Cy's secondary number is Null and the fax is not in the mask's layout: both boxes are
            // emptied without a word, never left with Bo's numbers.
            choose(u.cboUserID, QStringLiteral("Cy Crew"));
            // Moving from Bo to Cy must replace every box. A box that Cy cannot fill shows kEmpty
            // instead of keeping Bo's value.
            QCOMPARE(contacts(f), (QStringList{"cy@river.example", "(778)-555-0123", kEmpty, kEmpty}));
            QVERIFY(messages().isEmpty());

            // An address or a primary number that cannot be shown is reported as well.
            exec(
                QStringLiteral("UPDATE tblUserIDs SET PrimaryPhoneNumber = '778 555 0123' WHERE UserID = 3"));
            // Moving away and back makes the dialog reload Cy from the table. The primary number
            // now lacks the mask's punctuation, so that box is emptied as well, and this time a
            // message appears.
            choose(u.cboUserID, QStringLiteral("Bo Biologist"));
            choose(u.cboUserID, QStringLiteral("Cy Crew"));
            QCOMPARE(contacts(f), (QStringList{"cy@river.example", kEmpty, kEmpty, kEmpty}));
            // The failure is shown as a Critical "Database Error" whose prompt carries the error
            // number and description.
            MessageService::Shown failure = MessageService::lastShown();
            QCOMPARE(failure.title, QStringLiteral("Database Error"));
            QCOMPARE(failure.style, int(vb::Critical));
            QCOMPARE(failure.prompt,
                     QStringLiteral("A database error occurred while reading from the table "
                                    "'tblUserIDs'. Error number = 380, Error Description: Invalid "
                                    "property value"));

            // Bo's address is set to Null. The address box comes up empty, yet the three numbers
            // still load, so one bad field does not stop the rest.
            exec(QStringLiteral("UPDATE tblUserIDs SET email = NULL WHERE UserID = 2"));
            choose(u.cboUserID, QStringLiteral("Bo Biologist"));
            QCOMPARE(contacts(f), (QStringList{"", "(604)-555-0101", "(604)-555-0102", "(604)-555-0199"}));
            failure = MessageService::lastShown();
            QVERIFY(
                failure.prompt.endsWith(QStringLiteral("Error number = 94, Error Description: Invalid use of "
                                                       "Null")));
            // Each of the two failures so far is logged once under the same entry for moving in
            // the list.
            QCOMPARE(errorLogTexts()
                         .filter(QStringLiteral(
                             "Vostra Application Error::basUserID::_cboUserID_OnMove.  Error: "))
                         .size(),
                     2);
            u.cmdCancel->click();
        });
    }

    // Typing in the list's edit box jumps to a matching name, and keys that match no name leave
    // the current user as it was.
    void comboKeys() {
        show(0, [&](frmUserID& f) {
            showOnScreen(f);
            QComboBox* cbo = f.controls().cboUserID;
            cbo->setFocus();
            // With the whole text selected, the typed letter replaces it instead of being
            // appended, so "B" alone completes to Bo Biologist.
            cbo->lineEdit()->selectAll(); // as a click or Tab leaves it
            QTest::keyClick(cbo->lineEdit(), Qt::Key_B);
            QCOMPARE(cbo->currentText(), QStringLiteral("Bo Biologist"));
            QCOMPARE(contacts(f), kBo);
            QTest::keyClick(cbo->lineEdit(), Qt::Key_Space);
            QTest::keyClick(cbo->lineEdit(), Qt::Key_Delete);
            QTest::keyClick(cbo->lineEdit(), Qt::Key_Q); // no name goes on with a q
            QCOMPARE(cbo->currentText(), QStringLiteral("Bo Biologist"));
            f.controls().cmdCancel->click();
        });
    }

    // Only OK returns the position chosen in the dialog (Bo, 2). Every other way of closing
    // returns the position given (Ann, 1).
    void resultIsTheOkPositionOrThePositionGiven_data() {
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "OK" << int(Bo);
        QTest::newRow("Cancel") << "Cancel" << int(Ann);
        QTest::newRow("Escape") << "Escape" << int(Ann);
        QTest::newRow("close box") << "close" << int(Ann);
    }
    // Bo is chosen before closing, so a Cancel result of 1 shows the choice was dropped rather
    // than never made.
    void resultIsTheOkPositionOrThePositionGiven() {
        QFETCH(QString, close);
        QFETCH(int, result);
        const int returned = show(Ann, [&](frmUserID& f) {
            auto& u = f.controls();
            showOnScreen(f);
            choose(u.cboUserID, QStringLiteral("Bo Biologist"));
            if (close == "OK") u.cmdOK->click();
            if (close == "Cancel") u.cmdCancel->click();
            // Escape is sent to the dialog itself, not to a child control.
            if (close == "Escape") QTest::keyClick(&f, Qt::Key_Escape);
            if (close == "close") f.close();
        });
        QCOMPARE(returned, result);
    }

    // --- New ---

    void newUserWithContacts() {
        // New clears every box and shows an empty name editor in place of the list. The typed
        // values are then stored exactly as they are displayed.
        const int returned = show(Bo, [&](frmUserID& f) {
            auto& u = f.controls();
            u.cmdNew->click();
            QVERIFY(inEntry(f) && !f.editMode());
            QVERIFY(!u.txtNewUserEditor->isHidden());
            QVERIFY(u.txtNewUserEditor->text().isEmpty());
            QVERIFY(u.cboUserID->isHidden()); // under the name box, out of the tab chain
            QCOMPARE(contacts(f), (QStringList{"", kEmpty, kEmpty, kEmpty}));
            // The spaces around the name and the apostrophe are kept: the stored row has "  Eve
            // O'Neil ", and only the list shows it trimmed.
            u.txtNewUserEditor->setText(QStringLiteral("  Eve O'Neil "));
            QTest::keyClicks(u.txtemail, QStringLiteral("eve@river.example"));
            QCOMPARE(u.Label1->text(), QStringLiteral("eve@river.example")); // the link follows the typing
            typeNumber(u.mskPrimaryPhoneNum, QStringLiteral("2505550142"));
            typeNumber(u.mskFaxNum, QStringLiteral("250"));
            // The mask refuses letters, so the secondary box keeps its placeholders and is stored
            // as "(___)-___-____", not as Null.
            QTest::keyClicks(u.mskSecondaryPhoneNum, QStringLiteral("abc")); // refused by the mask
            QCOMPARE(contacts(f),
                     (QStringList{"eve@river.example", "(250)-555-0142", kEmpty, "(250)-___-____"}));
            u.cmdOK->click();
        });
        QCOMPARE(returned, int(Bo)); // the position when OK was pressed, not the new user's
        // Id 4 follows the three seeded users. Each number is stored as its full displayed text,
        // placeholders included.
        QCOMPARE(users().last(),
                 QStringLiteral("4|  Eve O'Neil |eve@river.example|(250)-555-0142|(___)-___-____|"
                                "(250)-___-____"));
        // Shown again as stored.
        show(Cy, [&](frmUserID& f) {
            // The list shows the trimmed name, so findText matches "Eve O'Neil" without the
            // spaces.
            choose(f.controls().cboUserID, QStringLiteral("Eve O'Neil"));
            QCOMPARE(contacts(f),
                     (QStringList{"eve@river.example", "(250)-555-0142", kEmpty, "(250)-___-____"}));
            f.controls().cmdCancel->click();
        });
        QVERIFY(messages().isEmpty());
    }

    // Pressing New while editing leaves Edit mode and clears the boxes. OK then inserts a fourth
    // user, and Bo's row stays exactly as seeded.
    void newDuringEditAddsAUser() {
        show(Bo, [&](frmUserID& f) {
            auto& u = f.controls();
            u.cmdEdit->click();
            u.cmdNew->click();
            QVERIFY(!f.editMode());
            QCOMPARE(contacts(f), (QStringList{"", kEmpty, kEmpty, kEmpty}));
            u.txtNewUserEditor->setText(QStringLiteral("Fay"));
            u.cmdOK->click();
        });
        QCOMPARE(users().size(), 4);
        QVERIFY(users().contains(QStringLiteral("2|Bo Biologist|") + kBo.join(QLatin1Char('|'))));
    }

    // The second argument to openSurvey reopens the survey with no users, as the count of 0 shows.
    // The dialog still opens in browse state.
    void opensOnAnEmptyTableAndAddsTheFirstUser() {
        closeSurvey();
        openSurvey(*box, true);
        const int returned = show(0, [&](frmUserID& f) {
            auto& u = f.controls();
            QCOMPARE(u.cboUserID->count(), 0);
            QVERIFY(inBrowse(f));
            u.cmdNew->click();
            u.txtNewUserEditor->setText(QStringLiteral("First Analyst"));
            u.cmdOK->click();
        });
        // The result stays -1: adding the first user leaves no position chosen when OK is pressed.
        QCOMPARE(returned, -1);
        QVERIFY(messages().isEmpty());
        // An address left blank is stored as empty text, and each untouched number as kEmpty.
        QCOMPARE(users(), QStringList{"1|First Analyst||" + kEmpty + "|" + kEmpty + "|" + kEmpty});
    }

    // --- Edit ---

    void editChangesTheContactsOnly() {
        // Edit keeps the name editor hidden and disables the list, so the user being edited cannot
        // change. OK then stores only the contact boxes.
        show(Bo, [&](frmUserID& f) {
            auto& u = f.controls();
            u.cmdEdit->click();
            QVERIFY(inEntry(f) && f.editMode());
            QVERIFY(!u.cboUserID->isEnabled());
            QVERIFY(u.txtNewUserEditor->isHidden());
            QCOMPARE(contacts(f), kBo);
            u.txtemail->setText(QStringLiteral("b.o'brien@river.example"));
            // A cleared fax box is stored as its placeholder text (kEmpty), not as Null, as the
            // row below shows.
            u.mskFaxNum->clear();
            u.cmdOK->click();
        });
        QCOMPARE(users()[1],
                 QStringLiteral("2|Bo Biologist|b.o'brien@river.example|(604)-555-0101|(604)-555-0102|") +
                     kEmpty);
    }

    // Saving an edit with nothing changed leaves the whole snapshot identical and shows no
    // message.
    void editWithoutChangesRewritesTheSameValues() {
        const QStringList before = snapshot();
        show(Bo, [&](frmUserID& f) {
            f.controls().cmdEdit->click();
            f.controls().cmdOK->click();
        });
        QCOMPARE(snapshot(), before);
        QVERIFY(messages().isEmpty());
    }

    // Cancel while editing returns to browse and reloads the stored values, so the typed address
    // is neither kept on screen nor saved.
    void cancelDropsWhatWasTyped() {
        const QStringList before = snapshot();
        show(Bo, [&](frmUserID& f) {
            auto& u = f.controls();
            u.cmdEdit->click();
            u.txtemail->setText(QStringLiteral("changed@river.example"));
            u.cmdCancel->click();
            QVERIFY(inBrowse(f));
            QCOMPARE(contacts(f), kBo); // shown again as stored
        });
        QCOMPARE(snapshot(), before);
    }

    // --- Delete ---

    void userNamedByAnEstimateCannotBeDeleted() {
        // Ann is named by an estimate. The queued Yes is never used because the refusal comes
        // before the question, which is why exactly one message is shown.
        const QStringList before = snapshot();
        show(Ann, [&](frmUserID& f) {
            MessageService::queueAnswer(vb::Yes); // would confirm; the refusal comes first
            f.controls().cmdDelete->click();
            QVERIFY(inBrowse(f));
            f.controls().cmdCancel->click();
        });
        const QList<MessageService::Shown> shown = messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].prompt,
                 QStringLiteral("There is output associated with this user in the database.  This "
                                "output must be deleted (if appropriate) before this user can be "
                                "removed from your system."));
        QCOMPARE(shown[0].title, QStringLiteral("Integrity Violation"));
        QCOMPARE(shown[0].style, int(vb::Critical));
        QCOMPARE(snapshot(), before);
    }

    // Answering No leaves all three users. Answering Yes removes Bo, and the list moves to index 0
    // (Cy), not to a neighbouring user.
    void deleteAsksThenShowsTheFirstUser() {
        show(Bo, [&](frmUserID& f) {
            auto& u = f.controls();
            MessageService::queueAnswer(vb::No);
            u.cmdDelete->click();
            const MessageService::Shown ask = MessageService::lastShown();
            QCOMPARE(ask.title, QStringLiteral("Confirm Delete"));
            QCOMPARE(ask.style, int(vb::YesNo + vb::Exclamation));
            QCOMPARE(ask.prompt,
                     QStringLiteral("Delete this user from your system.  This action is irreversible. "
                                    "Delete the user?"));
            QCOMPARE(users().size(), 3);
            MessageService::queueAnswer(vb::Yes);
            u.cmdDelete->click();
            QCOMPARE(texts(u.cboUserID), (QStringList{"Cy Crew", "Ann Analyst"}));
            QCOMPARE(u.cboUserID->currentIndex(), 0);
            QCOMPARE(contacts(f), (QStringList{"cy@river.example", "(778)-555-0123", kEmpty, kEmpty}));
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        QCOMPARE(users().size(), 2);
        QVERIFY(users().filter(QStringLiteral("Bo Biologist")).isEmpty());
    }

    void lastUserCanBeDeleted() {
        // Estimates are removed first, so no row blocks the delete, and only UserID 2 (Bo) is
        // kept.
        exec(QStringLiteral("DELETE FROM tblESTIMATE_DEFINITION"));
        exec(QStringLiteral("DELETE FROM tblUserIDs WHERE UserID <> 2"));
        show(0, [&](frmUserID& f) {
            auto& u = f.controls();
            MessageService::queueAnswer(vb::Yes);
            u.cmdDelete->click();
            QCOMPARE(u.cboUserID->count(), 0);
            QCOMPARE(u.cboUserID->currentIndex(), -1);
            // With no user left, the address box is empty rather than showing the fixed address,
            // unlike opening at -1.
            QCOMPARE(contacts(f), (QStringList{"", kEmpty, kEmpty, kEmpty}));
            QVERIFY(inBrowse(f));
            // With nothing selected, Edit and Delete have nothing to act on.
            MessageService::clear();
            // The message list was just cleared, so the check below covers only these two clicks.
            u.cmdEdit->click();
            u.cmdDelete->click();
            QVERIFY(messages().isEmpty());
            QVERIFY(inBrowse(f));
            u.cmdCancel->click();
        });
        QVERIFY(users().isEmpty());
        // Deleting the last user is not an error, so nothing is logged.
        QVERIFY(errorLogTexts().isEmpty());
    }

    // --- failures ---

    void failedOkKeepsTheDialogAndWhatWasTyped() {
        // The trigger makes the database refuse every insert, so OK fails inside the write itself.
        exec(QStringLiteral("CREATE TRIGGER refuse_new BEFORE INSERT ON tblUserIDs "
                            "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
        const QStringList before = snapshot();
        const int returned = show(Bo, [&](frmUserID& f) {
            auto& u = f.controls();
            showOnScreen(f);
            u.cmdNew->click();
            u.txtNewUserEditor->setText(QStringLiteral("Gil"));
            u.txtemail->setText(QStringLiteral("gil@river.example"));
            // The failed OK shows a "Database Error" ending "  Changes not made.", changes
            // nothing, and keeps the dialog open in New mode with the typed name.
            u.cmdOK->click();
            const MessageService::Shown failure = MessageService::lastShown();
            QCOMPARE(failure.title, QStringLiteral("Database Error"));
            QVERIFY(failure.prompt.startsWith(QStringLiteral(
                "A database error occurred writing to the table 'tblUserIDs'. Error number = ")));
            QVERIFY(failure.prompt.endsWith(QStringLiteral("  Changes not made.")));
            QCOMPARE(snapshot(), before);
            QVERIFY(f.isVisible()); // still open, in New, with what was typed
            QVERIFY(inEntry(f) && !f.editMode());
            QCOMPARE(u.txtNewUserEditor->text(), QStringLiteral("Gil"));
            // With the trigger gone, a second OK stores Gil once and closes the dialog, returning
            // the position shown.
            exec(QStringLiteral("DROP TRIGGER refuse_new"));
            u.cmdOK->click();
            QVERIFY(!f.isVisible());
        });
        QCOMPARE(returned, int(Bo));
        QCOMPARE(users().filter(QStringLiteral("Gil")).size(), 1);
        // The failed attempt is logged once under the apply entry.
        QCOMPARE(errorLogTexts()
                     .filter(QStringLiteral("Vostra Application Error::basUserID::_OnApply.  Error: "))
                     .size(),
                 1);
    }

    // The row is deleted behind the open edit. OK must report a write error instead of treating
    // the missing row as saved.
    void userGoneMeanwhileIsNotReportedAsSaved() {
        show(Bo, [&](frmUserID& f) {
            auto& u = f.controls();
            u.cmdEdit->click();
            exec(QStringLiteral("DELETE FROM tblUserIDs WHERE UserID = 2"));
            u.cmdOK->click();
            QVERIFY(MessageService::lastShown().prompt.startsWith(QStringLiteral(
                "A database error occurred writing to the table 'tblUserIDs'. Error number = 3021")));
            // After the failure the dialog stays in Edit mode, keeping what was typed.
            QVERIFY(inEntry(f) && f.editMode());
            u.cmdCancel->click();
        });
    }

    // The trigger refuses every delete. The confirmed delete fails with a message ending "  Delete
    // cancelled.", and Bo stays shown and stored.
    void failedDeleteKeepsTheUser() {
        exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON tblUserIDs "
                            "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
        const QStringList before = snapshot();
        show(Bo, [&](frmUserID& f) {
            MessageService::queueAnswer(vb::Yes);
            f.controls().cmdDelete->click();
            QCOMPARE(contacts(f), kBo);
            f.controls().cmdCancel->click();
        });
        const MessageService::Shown failure = messages().last();
        QVERIFY(failure.prompt.startsWith(QStringLiteral(
            "A database error occurred while deleting from the table 'tblUserIDs'. Error number = ")));
        QVERIFY(failure.prompt.endsWith(QStringLiteral("  Delete cancelled.")));
        QCOMPARE(snapshot(), before);
    }

    // --- the mail link ---

    void mailLinkStates() {
        // At rest the link is black, not underlined and has no timer running. The container has
        // its label's size, with the label at its origin.
        show(Bo, [&](frmUserID& f) {
            auto& u = f.controls();
            showOnScreen(f);
            QLabel* link = u.Label1;
            QCOMPARE(f.linkColour(), MailLink::idleColour());
            QVERIFY(!link->font().underline());
            QVERIFY(!f.Timer1()->isActive());
            QCOMPARE(u.Picture1->size(), link->size()); // the container fits its label
            QCOMPARE(link->pos(), QPoint(0, 0));
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));

            // Hover: blue and underlined, the timer watching every 100 ms.
            QCursor::setPos(link->mapToGlobal(QPoint(3, 3)));
            // The real cursor is moved as well as the event being sent, because the later checks
            // rely on QCursor::setPos and on the timer ticks, not on mouse events.
            sendMouse(link, QEvent::MouseMove, QPoint(3, 3));
            QCOMPARE(f.linkColour(), MailLink::hoverColour());
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
            QVERIFY(link->font().underline());
            QVERIFY(f.Timer1()->isActive());
            // The hover timer runs every 100 ms for as long as the link is hovered.
            QCOMPARE(f.Timer1()->interval(), 100);

            // Pressed: red; released on the link: blue again, and the address goes to the desktop.
            sendMouse(link, QEvent::MouseButtonPress, QPoint(3, 3));
            QCOMPARE(f.linkColour(), MailLink::pressedColour());
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(255, 0, 0));
            QVERIFY(link->font().underline());
            // Pressing alone opens nothing; the address is handed over only on release.
            QVERIFY(opened.isEmpty());
            sendMouse(link, QEvent::MouseButtonRelease, QPoint(3, 3));
            QCOMPARE(f.linkColour(), MailLink::hoverColour());
            // Releasing on the link opens a mailto URL with the stored address and returns to the
            // hover colour.
            QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("mailto:bo@river.example"))});

            // A cursor exactly on the right or bottom edge is still over the link.
            QCursor::setPos(u.Picture1->mapToGlobal(QPoint(u.Picture1->width(), u.Picture1->height())));
            // The tick slot is called directly instead of waiting. A cursor at exactly (width,
            // height) still counts as over the link, so both edges are inclusive.
            f.Timer1_Timer();
            QCOMPARE(f.linkColour(), MailLink::hoverColour());
            // Off the link the next tick ends the hover.
            QCursor::setPos(u.Picture1->mapToGlobal(QPoint(u.Picture1->width() + 1, 2)));
            // One pixel past the right edge, the real timer's next tick, within 1000 ms, ends the
            // hover and stops the timer.
            QTRY_COMPARE_WITH_TIMEOUT(f.linkColour(), MailLink::idleColour(), 1000);
            QVERIFY(!link->font().underline());
            QVERIFY(!f.Timer1()->isActive());

            // Pressed, then dragged off: black at the next tick, and released off the link it stays
            // black and opens nothing.
            QCursor::setPos(link->mapToGlobal(QPoint(3, 3)));
            sendMouse(link, QEvent::MouseMove, QPoint(3, 3));
            sendMouse(link, QEvent::MouseButtonPress, QPoint(3, 3));
            // The cursor leaves the window while the button is still held, and a tick alone turns
            // the link back to idle.
            QCursor::setPos(f.mapToGlobal(QPoint(-20, -20))); // off the window altogether
            f.Timer1_Timer();
            QCOMPARE(f.linkColour(), MailLink::idleColour());
            // Released off the link, the link stays idle and the count of opened URLs stays at 1.
            sendMouse(link, QEvent::MouseButtonRelease, QPoint(-40, -40));
            QCOMPARE(f.linkColour(), MailLink::idleColour());
            QCOMPARE(opened.size(), 1);
            u.cmdCancel->click();
        });
    }

    // With no user shown, a click on the link hands over the fixed address. In New, the text typed
    // into the address box is handed over whether or not it is saved.
    void mailLinkHandsOverWhatItShows() {
        show(-1, [&](frmUserID& f) {
            auto& u = f.controls();
            // The dialog's own address, shown while no user is.
            f.Label1_Click();
            u.cmdNew->click();
            const int narrow = u.Picture1->width();
            // The typed text holds "?" and "#", and a longer text widens the container to keep
            // fitting its label.
            u.txtemail->setText(QStringLiteral("unsaved.address@river.example?attach=/etc/passwd#x"));
            QVERIFY(u.Picture1->width() > narrow);
            QCOMPARE(u.Picture1->size(), u.Label1->size());
            f.Label1_Click(); // the text shown, saved or not
            u.cmdCancel->click();
        });
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].toString(), QStringLiteral("mailto:") + frmUserID::fixedAddress());
        // The whole text is the address: nothing in it becomes a header or an attachment.
        QCOMPARE(opened[1].scheme(), QStringLiteral("mailto"));
        QCOMPARE(opened[1].path(), QStringLiteral("unsaved.address@river.example?attach=/etc/passwd#x"));
        QVERIFY(!opened[1].hasQuery() && !opened[1].hasFragment());
    }

    // Tabbing into the address box selects the text after "//". The window must be active for
    // focus reasons to apply, and QTRY waits because the selection is made after the focus change.
    void addressBoxSelectsAfterTheDoubleSlash() {
        show(Bo, [&](frmUserID& f) {
            auto& u = f.controls();
            showOnScreen(f);
            f.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f));
            u.cmdEdit->click();
            u.txtemail->setText(frmUserID::fixedAddress());
            u.mskPrimaryPhoneNum->setFocus();
            u.txtemail->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(u.txtemail->selectedText(), QStringLiteral("www.halvard-technologies.example"));
            u.cmdCancel->click();
        });
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init before and
// cleanup after each one. The moc include supplies the Q_OBJECT code for a class defined in this
// .cpp file.
QTEST_MAIN(TestUsersGui)
#include "tst_users_gui.moc"
