// The 24-hour effort survey window on the demo database: its starting state, the hour-by-gear
// grid, the start date's rounding and week rule, the key filters, and showing a stored survey.

#include "AppGlobals.h"
#include "EffortStart.h"
#include "EffortTestKit.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "WindowHooks.h"
#include "dao/DBEngine.h"
#include "forms/DataGrid.h"
#include "forms/FieldMarks.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "frmEffortProfile2002.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

namespace {

using efforttest::prompts;

// A stored survey of the demo database: Mouth Boat Launch from Wednesday 2 July 2008 06:00, led by
// Rosa Inglund with Tom Birch in the crew; set and drift nets, both activities, every hour.
const QString kStoredKey = QStringLiteral("1|02-Jul-2008 06:00|3");

} // namespace

// Each test opens a new frmEffortProfile2002 on its own copy of the demo database. The helpers
// read the form's controls by object name and its grid by row and column.
class TestEffortGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Made by openWindow() and destroyed in cleanup() before the database is closed.
    std::unique_ptr<frmEffortProfile2002> form;

    // Finds a control by object name. A missing one stops the run with qFatal, so no null pointer
    // reaches a check.
    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    // The hour-by-gear grid. Rows 0 and 1 hold gear name and activity, row 2 the gears' tick
    // boxes, and from row 3 on there is one row per hour, with its time block id in column 0.
    DataGrid* grid() { return child<DataGrid>("vsDef"); }
    QComboBox* gears() { return child<QComboBox>("cboGearType"); }
    MaskedDateEdit* startBox() { return child<MaskedDateEdit>("txtSurveyStartDate"); }
    QStringList listTexts(QComboBox* l) {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->itemText(i);
        return out;
    }
    // The hours of the hour rows, in row order.
    QList<int> hours() {
        QList<int> out;
        // Starts at row 3 to skip the header rows. TextMatrix gives the hour number, not the range
        // shown in the cell.
        for (int r = 3; r < grid()->Rows(); ++r)
            out << grid()->TextMatrix(r, 0).toInt();
        return out;
    }
    QStringList column(int c) {
        QStringList out;
        for (int r = 3; r < grid()->Rows(); ++r)
            out << grid()->TextMatrix(r, c);
        return out;
    }
    // One "gear/activity" text per column from column 1 on, column 0 being the hour column. Each
    // gear takes two neighbouring columns, Active then Inactive.
    QStringList gearHeaders() {
        QStringList out;
        for (int c = 1; c < grid()->Cols(); ++c)
            out << grid()->TextMatrix(0, c) + QLatin1Char('/') + grid()->TextMatrix(1, c);
        return out;
    }
    // setProperty returns true only for declared properties, so these QVERIFYs catch a property
    // that is not there. Waiting until the window is active lets focus checks and key clicks reach
    // it.
    void openWindow(const QString& recordKey = QString()) {
        form = std::make_unique<frmEffortProfile2002>();
        if (!recordKey.isEmpty()) {
            QVERIFY(form->setProperty("IsFindAndEdit", true));
            QVERIFY(form->setProperty("RecordKey", recordKey));
        }
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // Types a start into the box and leaves it, as a user does.
    void typeStart(const QString& digits) {
        // home() puts the cursor at the start of the mask, so the digits fill ddMMyyyyHHmm in
        // order. The checks after each call then read the rounded start and the rebuilt hour rows.
        startBox()->setFocus();
        startBox()->home(false);
        QTest::keyClicks(startBox(), digits);
        child<QLineEdit>("txtPaperSheetID")->setFocus();
    }
    // Maps a grid row to the model's row by taking off the fixed rows, then asks the view for that
    // cell's rectangle so mouse clicks land on it.
    QRect cellRect(int row, int col) {
        return grid()->visualRect(grid()->model()->index(row - grid()->FixedRows(), col));
    }
    // The open cell editor is the visible QLineEdit inside the viewport; nullptr when no cell is
    // being edited.
    QLineEdit* cellEditor() {
        for (QLineEdit* e : grid()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Picks the gear by its item data rather than its position, then adds it with the first add
    // button.
    void addGear(qint32 id) {
        gears()->setCurrentIndex(MInterface::FindItemDataIndex(id, gears()));
        child<QToolButton>("cmdAddGearToGrid_0")->click();
    }

private slots:
    // A fresh copy of the demo database for each test. MessageService is cleared so the prompts a
    // test checks are its own.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        const QString path = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        MessageService::clear();
    }
    // The form goes first, while the database it was opened on is still open.
    void cleanup() {
        form.reset();
        g_oDatabase.Close();
        box.reset();
    }

    void opensInItsStartingState() {
        openWindow();
        QCOMPARE(form->windowTitle(), QStringLiteral("Data Entry - 24hr Effort Survey"));
        auto* tabs = child<QTabWidget>("sstTab");
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Secondary (Optional)"));
        QCOMPARE(startBox()->maskedText(), QStringLiteral("__-__-____   __:__"));
        QVERIFY(child<QLabel>("lblDayOfWeekSurveyStart")->text().isEmpty());
        QVERIFY(child<QLabel>("lblStatisticalWeek")->text().isEmpty());
        QCOMPARE(child<QLabel>("lblModeHint")->text(),
                 QStringLiteral("(By design, must be ''Access site'')"));
        // The mode starts on the list's first entry: the 24-hour effort survey mode.
        QCOMPARE(child<QComboBox>("cboObservationMode")->currentText(),
                 QStringLiteral("24-hour effort survey"));
        // Site, observer, conditions and gear lists open with nothing chosen.
        for (const char* name :
             {"cboAccessPointLocation", "cboPrimaryObserver", "cboObservationConditions", "cboGearType"})
            QCOMPARE(child<QComboBox>(name)->currentIndex(), -1);
        QCOMPARE(child<QComboBox>("cboAccessPointLocation")->count(), 5);
        QCOMPARE(listTexts(gears()), QStringList({"Dip net", "Drift net", "Not Provided", "Set net"}));
        QVERIFY(child<QCheckBox>("chkActiveOnly")->isChecked());
        // Three header rows and the hour column only: with no gear and no start there are no hour
        // rows.
        QCOMPARE(grid()->Rows(), 3);
        QCOMPARE(grid()->Cols(), 1);
        QVERIFY(child<QPushButton>("cmdAdd")->isEnabled());
        // Update and Delete wait for a stored survey; a new form can only add.
        QVERIFY(!child<QPushButton>("cmdUpdate")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdDelete")->isEnabled());
        QCOMPARE(child<QPushButton>("cmdAdd")->toolTip(),
                 QStringLiteral("Adds all 24hr effort data contained on this form"));
        // The paper sheet box has the focus when the window opens, and
        // closingAsksBeforeTypingIsLost types into it through the focus widget.
        QVERIFY(child<QLineEdit>("txtPaperSheetID")->hasFocus());

        // The Explore menu item only reports that it is not available.
        form->findChild<QAction*>(QStringLiteral("mnuViewExplore"))->trigger();
        QCOMPARE(prompts(), QStringList({WindowHooksSupport::notAvailableText()}));
        // Index 2 shows the second page, every other index the first.
        child<QToolButton>("cmdAdvanceTab_0")->click();
        QCOMPARE(tabs->currentIndex(), 0);
        child<QToolButton>("cmdAdvanceTab_2")->click();
        QCOMPARE(tabs->currentIndex(), 1);
        child<QToolButton>("cmdAdvanceTab_3")->click();
        QCOMPARE(tabs->currentIndex(), 0);
    }

    void gearColumnsAndHourRows() {
        openWindow();
        // A gear added before the start: its pair and tick box, no counts yet.
        addGear(1);
        // One gear adds two columns, for its Active and Inactive counts.
        QCOMPARE(grid()->Cols(), 3);
        QCOMPARE(gearHeaders(), QStringList({"Set net/Active", "Set net/Inactive"}));
        // Row 2 of the gear's first column holds its ticked box.
        QVERIFY(grid()->isChecked(2, 1));
        // The Inactive column is hidden while chkActiveOnly is ticked.
        QVERIFY(grid()->isColumnHidden(2));
        QCOMPARE(grid()->Rows(), 3);
        typeStart(QStringLiteral("020720080700"));
        // A start adds 24 hour rows below the 3 header rows, making 27.
        QCOMPARE(grid()->Rows(), 27);
        QCOMPARE(hours().mid(0, 3), QList<int>({7, 8, 9}));
        // From 07:00 the rows wrap past midnight and end with hour 6 of the next day.
        QCOMPARE(hours().last(), 6);
        // The cell shows the hour's range while TextMatrix keeps its number.
        QCOMPARE(grid()->shownText(3, 0), QStringLiteral("07:00-08:00"));
        QCOMPARE(column(1), QStringList(24, QStringLiteral("0")));

        child<QToolButton>("cmdAddGearToGrid_1")->click(); // the three left, in list order
        // Four gears at two columns each make 8.
        QCOMPARE(gearHeaders().size(), 8);
        QCOMPARE(grid()->TextMatrix(0, 3), QStringLiteral("Dip net"));
        // Gears on the grid leave the list, so it is now empty.
        QCOMPARE(gears()->count(), 0);
        QCOMPARE(column(5), QStringList(24, QStringLiteral("0")));
        // Every Inactive column, the even ones, stays hidden.
        for (int c : {2, 4, 6, 8})
            QVERIFY(grid()->isColumnHidden(c));

        // Unticking a gear's box removes its pair with its counts and gives the gear type back.
        grid()->setTextMatrix(3, 5, QStringLiteral("9"));
        // Counts in the Active columns of Drift net (5) and Not Provided (7), so it can be seen
        // which count moves.
        grid()->setTextMatrix(3, 7, QStringLiteral("4"));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(2, 5).center()); // Drift net
        // Drift net's pair is gone, leaving 6 columns.
        QCOMPARE(gearHeaders().size(), 6);
        QCOMPARE(grid()->TextMatrix(0, 5), QStringLiteral("Not Provided"));
        // Not Provided moved left into column 5 and took its count 4 with it; Drift net's 9 is
        // gone.
        QCOMPARE(grid()->TextMatrix(3, 5), QStringLiteral("4"));
        // No column is left for gear id 2.
        QCOMPARE(MInterface::FindGridColumn(2, grid()), -1);
        // Drift net is back in the list as the only gear not on the grid.
        QCOMPARE(listTexts(gears()), QStringList({"Drift net"}));

        // Unticking chkActiveOnly shows the Inactive columns again.
        child<QCheckBox>("chkActiveOnly")->setChecked(false);
        for (int c : {2, 4, 6})
            QVERIFY(!grid()->isColumnHidden(c));
        // The remove-all button clears every gear column but keeps the hour rows. It refills the
        // list with all four gear types and selects the first.
        child<QToolButton>("cmdAddGearToGrid_2")->click();
        QCOMPARE(grid()->Cols(), 1);
        QCOMPARE(grid()->Rows(), 27); // the hours stay
        QCOMPARE(gears()->count(), 4);
        QCOMPARE(gears()->currentIndex(), 0);
    }

    // Start 07:00, counts in every hour, start changed to 09:00 (agreeing to drop 07:00 and 08:00):
    // the rows run 9, 10, ..., 8 and the hours 7 and 8 of the next day come in at the end with zero
    // counts; back to 07:00 they leave again and the first day's 07:00 and 08:00 return, zero.
    void anotherStartMovesTheHourRows() {
        openWindow();
        addGear(1);
        // Inactive columns are shown so both columns can be filled.
        child<QCheckBox>("chkActiveOnly")->setChecked(false);
        typeStart(QStringLiteral("020720080700"));
        for (int r = 3; r < 27; ++r) {
            // Each Active count is its hour plus 100 and each Inactive count is 1, so a count
            // shows where it came from.
            grid()->setTextMatrix(r, 1, QString::number(grid()->TextMatrix(r, 0).toInt() + 100));
            grid()->setTextMatrix(r, 2, QStringLiteral("1"));
        }
        MessageService::clear();
        // Answers Yes to the question about the counts that would be dropped.
        MessageService::queueAnswer(vb::Yes); // the counts of 07:00 and 08:00 leave the survey
        typeStart(QStringLiteral("020720080900"));
        QCOMPARE(prompts().size(), 1);
        // The question names the dropped hours as dd-MM-yyyy HH:mm, joined by a comma.
        QVERIFY(prompts().first().contains(QStringLiteral("02-07-2008 07:00, 02-07-2008 08:00")));
        QCOMPARE(hours().mid(0, 2), QList<int>({9, 10}));
        // The last rows are 6, 7 and 8: hour 6 of 3 July is kept, and 7 and 8 of 3 July are new.
        QCOMPARE(hours().mid(21), QList<int>({6, 7, 8}));
        QCOMPARE(column(1).mid(0, 2), QStringList({"109", "110"}));
        // 106 stayed with its hour; the two new hours start at 0.
        QCOMPARE(column(1).mid(21), QStringList({"106", "0", "0"}));
        QCOMPARE(column(2).mid(21), QStringList({"1", "0", "0"}));
        MessageService::clear();
        typeStart(QStringLiteral("020720080700")); // only zeros leave: nothing is asked
        QVERIFY(prompts().isEmpty());
        QCOMPARE(hours().mid(0, 3), QList<int>({7, 8, 9}));
        // 07:00 and 08:00 of 2 July come back as new hours with 0, because their 107 and 108 were
        // dropped at the first change.
        QCOMPARE(column(1).mid(0, 3), QStringList({"0", "0", "109"}));
        QCOMPARE(column(1).last(), QStringLiteral("106"));
    }

    // A new start keeps every count with its date and clock hour; only the hours that leave the 24
    // hours are dropped, and only after the user agreed when they held counts. Each count here is
    // day * 100 + hour of its own hour, so where it belongs can be told from the count itself.
    void aNewStartKeepsEachCountWithItsHour_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("dropped"); // the hours the question names; "" no question
        // Moving an hour later drops 06:00 of 2 July.
        QTest::newRow("06:00 to 07:00") << "020720080600"
                                        << "020720080700" << int(vb::Yes) << "02-07-2008 06:00";
        // Moving two hours later over midnight drops the old 23:00 and 00:00.
        QTest::newRow("23:00 to 01:00 the next day")
            << "020720082300"
            << "030720080100" << int(vb::Yes) << "02-07-2008 23:00, 03-07-2008 00:00";
        // Moving an hour earlier drops the old last hour, 06:00 of 3 July.
        QTest::newRow("an hour back") << "020720080700"
                                      << "020720080600" << int(vb::Yes) << "03-07-2008 06:00";
        // The same move as the second row, but the user answers No.
        QTest::newRow("declined") << "020720082300"
                                  << "030720080100" << int(vb::No) << "02-07-2008 23:00, 03-07-2008 00:00";
    }
    void aNewStartKeepsEachCountWithItsHour() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, answer);
        QFETCH(QString, dropped);
        openWindow();
        addGear(1);
        typeStart(from);
        // The typed digits read as a date and time: "020720082300" is 2 July 2008 23:00.
        const QDateTime first = QDateTime::fromString(from, QStringLiteral("ddMMyyyyHHmm"));
        // A count that names its own hour: 2 July 23:00 gives 223, and 3 July 01:00 gives 301.
        const auto countAt = [](const QDateTime& t) {
            return QString::number(t.date().day() * 100 + t.time().hour());
        };
        for (int i = 0; i < 24; ++i)
            grid()->setTextMatrix(3 + i, 1, countAt(first.addSecs(3600 * i)));
        const QStringList before = column(1);
        MessageService::clear();
        MessageService::queueAnswer(answer);
        typeStart(to);
        QCOMPARE(prompts().size(), 1);
        // The list of dropped hours must end its line, so a list with an extra hour after it does
        // not pass.
        QVERIFY2(prompts().first().contains(dropped + QStringLiteral("\r\n")), qPrintable(prompts().first()));
        // The question defaults to its second button.
        QCOMPARE(MessageService::lastShown().style & vb::DefaultButton2, int(vb::DefaultButton2));
        if (answer == vb::No) {
            // Nothing moves: the start stays as it was, with its counts.
            QCOMPARE(startBox()
                         ->maskedText()
                         .remove(QLatin1Char(' '))
                         .remove(QLatin1Char('-'))
                         .remove(QLatin1Char(':')),
                     from);
            QCOMPARE(column(1), before);
            return;
        }
        const QDateTime newFirst = QDateTime::fromString(to, QStringLiteral("ddMMyyyyHHmm"));
        // The rows now begin at the new start's hour.
        QCOMPARE(hours().value(0), newFirst.time().hour());
        for (int j = 0; j < 24; ++j) {
            const QDateTime t = newFirst.addSecs(3600 * j);
            // A new row keeps its count when its hour lay within the old 24 hours. For 23:00 to
            // 01:00, row 0 is 3 July 01:00, two hours after the old start, so it holds 301; row 22
            // is 3 July 23:00, exactly 24 hours on, so it is new and holds "0".
            const bool kept = first.secsTo(t) >= 0 && first.secsTo(t) < 24 * 3600;
            QCOMPARE(grid()->TextMatrix(3 + j, 1), kept ? countAt(t) : QStringLiteral("0"));
        }
    }

    // With the hour rows scrolled down, the first click into the grid edits the cell clicked.
    void aClickEditsTheCellClicked() {
        openWindow();
        // 480 pixels high is too short for the 24 hour rows, so the grid must scroll.
        form->resize(form->width(), 480);
        addGear(1);
        // From 05:00 the last two rows are 03:00 and 04:00.
        typeStart(QStringLiteral("020720080500"));
        // Leaving the start box put the focus outside the grid, so the click below is the grid's
        // first.
        QVERIFY(child<QLineEdit>("txtPaperSheetID")->hasFocus());
        grid()->scrollToBottom();
        QVERIFY(grid()->verticalScrollBar()->value() > 0);
        const int row = grid()->Rows() - 2; // 03:00
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(row, 1).center());
        // The click both makes the clicked row current and opens its editor, even with the grid
        // scrolled.
        QCOMPARE(grid()->Row(), row);
        QVERIFY(grid()->isEditing());
        // Ctrl+A and then typing replaces the cell's 0 with 14.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("14"));
        // Clicking outside the grid ends the edit and stores the text.
        QTest::mouseClick(child<QLineEdit>("txtPaperSheetID"), Qt::LeftButton);
        QCOMPARE(grid()->TextMatrix(row, 1), QStringLiteral("14"));
        // The other 23 hours keep their 0.
        QCOMPARE(column(1).count(QStringLiteral("0")), 23);
    }

    // Enter typed into the gear list (the key reaches the list itself) adds the chosen gear type.
    void enterInTheGearListAddsTheGear() {
        openWindow();
        gears()->setFocus();
        // The list itself must have the focus, so the keys below go to it.
        QCOMPARE(QApplication::focusWidget(), gears());
        // The typed letters pick the entry that starts with them.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("dr"));
        QCOMPARE(gears()->currentText(), QStringLiteral("Drift net"));
        // Return adds the gear, as the add button does, and takes it out of the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(gearHeaders(), QStringList({"Drift net/Active", "Drift net/Inactive"}));
        QCOMPARE(listTexts(gears()), QStringList({"Dip net", "Not Provided", "Set net"}));
        // Return does not close the form.
        QVERIFY(form->isVisible());
    }

    // Escape and the close box ask before a typed form is thrown away (No keeps it); a form with
    // nothing typed, or a stored survey untouched, closes at once.
    void closingAsksBeforeTypingIsLost_data() {
        QTest::addColumn<QString>("typing"); // "", "sheet", "count" (still in its cell editor), "stored"
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<int>("answer");
        QTest::newRow("nothing typed, Escape") << "" << false << int(vb::No);
        QTest::newRow("nothing typed, close box") << "" << true << int(vb::No);
        QTest::newRow("stored survey untouched") << "stored" << false << int(vb::No);
        QTest::newRow("sheet typed, Escape, No") << "sheet" << false << int(vb::No);
        QTest::newRow("sheet typed, Escape, Yes") << "sheet" << false << int(vb::Yes);
        QTest::newRow("count in its editor, close box, No") << "count" << true << int(vb::No);
        QTest::newRow("stored survey changed, close box, No") << "stored count" << true << int(vb::No);
    }
    void closingAsksBeforeTypingIsLost() {
        QFETCH(QString, typing);
        QFETCH(bool, closeBox);
        QFETCH(int, answer);
        // Rows named "stored..." open the stored survey; the others open a new form.
        openWindow(typing.startsWith(QLatin1String("stored")) ? kStoredKey : QString());
        auto* sheet = child<QLineEdit>("txtPaperSheetID");
        // Typing goes to the focus widget, which is the paper sheet box when the form opens.
        if (typing == "sheet") QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("EP-1"));
        if (typing.endsWith(QLatin1String("count"))) {
            // A new form has no count cells until a gear and a start are in.
            if (typing == "count") {
                addGear(1);
                typeStart(QStringLiteral("020720080700"));
            }
            // The 5 is left in the open cell editor, so closing has to see a count that is still
            // being typed.
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(3, 1).center());
            QVERIFY(grid()->isEditing());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        }
        MessageService::clear();
        MessageService::queueAnswer(answer);
        // The close box goes through the window handle; otherwise Escape is sent to whatever has
        // the focus.
        if (closeBox)
            form->windowHandle()->close();
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Only a typed sheet or count makes the form ask; an untouched stored survey or an empty
        // form closes without a question.
        const bool typed = typing == "sheet" || typing.endsWith(QLatin1String("count"));
        QCOMPARE(prompts(),
                 typed ? QStringList({"Discard what you have entered on this form?"}) : QStringList());
        // Yes and No with a question icon, defaulting to the second button.
        if (typed)
            QCOMPARE(MessageService::lastShown().style, int(vb::YesNo | vb::Question | vb::DefaultButton2));
        // The form stays open only when the user declines to discard.
        QCOMPARE(form->isVisible(), typed && answer == vb::No);
        // It also keeps what was typed.
        if (typing == "sheet" && answer == vb::No) QCOMPARE(sheet->text(), QStringLiteral("EP-1"));
        if (typing.endsWith(QLatin1String("count")) && answer == vb::No)
            QCOMPARE(grid()->TextMatrix(3, 1), QStringLiteral("5"));
    }

    void startBoxRoundsAndAppliesTheWeekRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("weekday");
        QTest::addColumn<QString>("week");
        QTest::addColumn<bool>("message");
        QTest::addColumn<int>("firstHour");
        // Each row gives the typed digits, the box after leaving it, both labels, whether the
        // Sunday message shows, and the first hour row.
        QTest::newRow("xx:30 down") << "120520101030"
                                    << "12-05-2010   10:00"
                                    << "Wednesday"
                                    << "20" << false << 10;
        QTest::newRow("xx:31 up") << "120520101031"
                                  << "12-05-2010   11:00"
                                  << "Wednesday"
                                  << "20" << false << 11;
        QTest::newRow("Sunday 12:15") << "160520101215"
                                      << "16-05-2010   12:00"
                                      << "Sunday"
                                      << "20" << false << 12;
        QTest::newRow("Sunday 14:10") << "160520101410"
                                      << "16-05-2010   14:00"
                                      << "Sunday"
                                      << "21" << true << 14;
        QTest::newRow("Monday 00:10") << "170520100010"
                                      << "17-05-2010   00:00"
                                      << "Monday"
                                      << "21" << false << 0;
        QTest::newRow("23:31 to the next day") << "120520102331"
                                               << "13-05-2010   00:00"
                                               << "Thursday"
                                               << "20" << false << 0;
        QTest::newRow("Sunday 31 December") << "311220061300"
                                            << "31-12-2006   13:00"
                                            << "Sunday"
                                            << "1" << true << 13;
    }
    void startBoxRoundsAndAppliesTheWeekRule() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, weekday);
        QFETCH(QString, week);
        QFETCH(bool, message);
        QFETCH(int, firstHour);
        openWindow();
        // Cleared right before typing, so prompts() holds only what the start causes.
        MessageService::clear();
        typeStart(typed);
        // The box shows the rounded start, which can fall on the next day.
        QCOMPARE(startBox()->maskedText(), shown);
        QCOMPARE(child<QLabel>("lblDayOfWeekSurveyStart")->text(), weekday);
        QCOMPARE(child<QLabel>("lblStatisticalWeek")->text(), week);
        // Only the rows where the Sunday rule moves the week show EffortStart's Sunday message,
        // with an exclamation style.
        QCOMPARE(prompts(), message ? QStringList({EffortStart::sundayMessage()}) : QStringList());
        if (message) QCOMPARE(MessageService::lastShown().style, int(vb::Exclamation));
        // The first hour row is the rounded start's hour.
        QCOMPARE(hours().value(0), firstHour);
    }

    void aStartThatIsNoDate() {
        openWindow();
        typeStart(QStringLiteral("020720080700"));
        // Day 32 and month 13 make no date.
        typeStart(QStringLiteral("3213200807"));
        // The box is painted invalid and its tool tip says why.
        QVERIFY(FieldMarks::isPaintedInvalid(startBox()));
        QCOMPARE(startBox()->toolTip(), QStringLiteral("Enter a valid date here"));
        // The week label keeps the 27 of the earlier 2 July start.
        QCOMPARE(child<QLabel>("lblStatisticalWeek")->text(), QStringLiteral("27")); // as it was
        startBox()->setFocus();
        // Going back into the box clears the mark.
        QVERIFY(!FieldMarks::isPaintedInvalid(startBox()));
    }

    void countCellsTakeDigitsOnly() {
        openWindow();
        addGear(1);
        typeStart(QStringLiteral("020720080700"));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(3, 1).center());
        QVERIFY(grid()->isEditing());
        auto* edit = cellEditor();
        edit->selectAll();
        // Letters and spaces are dropped as they are typed, leaving 12.
        QTest::keyClicks(edit, QStringLiteral("1a 2"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        QTest::keyClick(edit, Qt::Key_Return); // Enter in a row other than the last: refused
        QCOMPARE(edit->text(), QStringLiteral("12"));
        edit->selectAll();
        // An emptied cell is stored as 0 once the grid is left.
        QTest::keyClick(edit, Qt::Key_Delete);
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        QCOMPARE(grid()->TextMatrix(3, 1), QStringLiteral("0"));
    }

    // The notes refuse "|", apostrophes and double quotes, typed or pasted; the paper sheet keeps its
    // name filter.
    void notesAndPaperSheetFilters() {
        openWindow();
        auto* notes = child<QPlainTextEdit>("rchEffortNotes");
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("rain | 'late' \"x\""));
        // '|', apostrophes and double quotes vanish but the spaces around them stay, which is why
        // there are two spaces after "rain".
        QCOMPARE(notes->toPlainText(), QStringLiteral("rain  late x"));
        QApplication::clipboard()->setText(QStringLiteral("a|b"));
        // A paste holding any of them is refused whole, with a message.
        QTest::keySequence(notes, QKeySequence::Paste);
        QTRY_COMPARE(notes->toPlainText(), QStringLiteral("rain  late x"));
        QCOMPARE(MessageService::lastShown().prompt,
                 QStringLiteral("The text was not pasted: notes take no '|', apostrophes or double quotes."));
        QApplication::clipboard()->setText(QStringLiteral(" ok"));
        // A paste without them is added at the end.
        QTest::keySequence(notes, QKeySequence::Paste);
        QCOMPARE(notes->toPlainText(), QStringLiteral("rain  late x ok"));

        auto* sheet = child<QLineEdit>("txtPaperSheetID");
        // The sheet box drops '|' and apostrophes too.
        QTest::keyClicks(sheet, QStringLiteral("EP|08'1"));
        QCOMPARE(sheet->text(), QStringLiteral("EP081"));
    }

    void showsAStoredSurvey() {
        openWindow(kStoredKey);
        // The key was found, so the form stays in find-and-edit.
        QVERIFY(form->IsFindAndEdit());
        QCOMPARE(child<QComboBox>("cboAccessPointLocation")->currentText(),
                 QStringLiteral("Mouth Boat Launch"));
        QCOMPARE(startBox()->maskedText(), QStringLiteral("02-07-2008   06:00"));
        QCOMPARE(child<QLabel>("lblDayOfWeekSurveyStart")->text(), QStringLiteral("Wednesday"));
        QCOMPARE(child<QLabel>("lblStatisticalWeek")->text(), QStringLiteral("27"));
        QCOMPARE(child<QComboBox>("cboPrimaryObserver")->currentText(), QStringLiteral("Rosa Inglund"));
        QCOMPARE(child<QLineEdit>("txtPaperSheetID")->text(), QStringLiteral("EP-08-001"));
        QCOMPARE(child<QComboBox>("cboObservationConditions")->currentText(),
                 QStringLiteral("Clear and calm"));
        QCOMPARE(child<QComboBox>("cboObservationMode")->currentText(),
                 QStringLiteral("24-hour effort survey"));
        // Other observers are shown as names in a label.
        QCOMPARE(child<QLabel>("lblOtherObserverNames")->text(), QStringLiteral("Tom Birch"));
        QCOMPARE(gearHeaders(), QStringList({"Set net/Active", "Set net/Inactive", "Drift net/Active",
                                             "Drift net/Inactive"}));
        QCOMPARE(hours().value(0), 6);
        // A stored survey opens with the Inactive columns shown.
        QVERIFY(!child<QCheckBox>("chkActiveOnly")->isChecked());
        // Every count in the cell of its gear, activity and hour.
        dao::Recordset stored = g_oDatabase.OpenRecordset(QStringLiteral(
            "SELECT GearTypeID, GearActivityID, TimeBlockID, ObserverGearCount FROM tblEffortProfiles WHERE "
            "AccessSiteID = 1 AND SurveyStartDate = '2008-07-02 06:00:00'"));
        // 96 = 2 gears × 2 activities × 24 hours.
        QCOMPARE(stored.RecordCount(), 96L);
        for (; !stored.isEOF(); stored.MoveNext()) {
            // A gear's Active column is its first, so activity 1 maps there and activity 2 to the
            // column after it.
            const int col =
                MInterface::FindGridColumn(stored.Fields(0).toInt(), grid()) + stored.Fields(1).toInt() - 1;
            // The row is found by time block id in column 0, searching from row 3.
            const int row = MInterface::FindGridRow(stored.Fields(2).toInt(), grid(), 3, 0);
            QCOMPARE(grid()->TextMatrix(row, col), stored.Fields(3).toString());
        }
        // Set and drift nets are on the grid, so only the other two gear types stay in the list.
        QCOMPARE(listTexts(gears()), QStringList({"Dip net", "Not Provided"}));
        // A stored survey can be updated or deleted but not added again.
        QVERIFY(!child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(child<QPushButton>("cmdUpdate")->isEnabled());
        QVERIFY(child<QPushButton>("cmdDelete")->isEnabled());
        // Loading it shows no message.
        QVERIFY(MessageService::shown().isEmpty());
    }

    void aSurveyThatIsGoneIsNotFound() {
        // No survey starts at 07:00 for this site and observer.
        openWindow(QStringLiteral("1|02-Jul-2008 07:00|3"));
        QCOMPARE(prompts(),
                 QStringList({"Record Not Found\r\n(Another user may have recently deleted this record)"}));
        // The form drops back to a new survey with no gear columns.
        QVERIFY(!form->IsFindAndEdit());
        QCOMPARE(grid()->Cols(), 1);
    }

    void screenshotOnTheDemoDatabase() {
        // A stored survey, for people to look at: build/screenshot-effort.png and its second page.
        openWindow(kStoredKey);
        // A fixed size, so each run gives pictures of the same size.
        form->resize(980, 760);
        const QString dir = QStringLiteral(VOSTRA_BUILD_DIR);
        // Saved in the build directory named when the tests are compiled.
        QVERIFY(form->grab().save(dir + QStringLiteral("/screenshot-effort.png")));
        child<QTabWidget>("sstTab")->setCurrentIndex(1);
        QVERIFY(form->grab().save(dir + QStringLiteral("/screenshot-effort-secondary.png")));
    }
};

QTEST_MAIN(TestEffortGui)
#include "tst_effort_gui.moc"
