// The report details editor and the report query editor, opened from the Export Assistant as a
// user opens them: a report's details (Nulls shown as empty), a new report with its placeholders,
// a taken name, the description saved, deletion with its question; the working lists of every
// report, the moves (also of a 32-bit QueryID), the one write of OK and its failures (a lock held
// by another program, a query removed behind the editor's back), Cancel and Edit User Query List.

#include "AssistantFixture.h"
#include "CExportAssistant.h"
#include "MMain.h"
#include "TestSupport.h"
#include "basEditReportQueries.h"
#include "basExportAssistant.h"
#include "basExporter.h"
#include "basOutputReport.h"
#include "forms/MessageService.h"
#include "forms/ModalDriver.h"
#include "frmEditReportQueries.h"
#include "frmEditUserQueryList.h"
#include "frmExportAssistant.h"
#include "frmOutputReport.h"
#include "system/ProgramDateFormat.h"
#include "ui_frmEditReportQueries.h"
#include "ui_frmOutputReport.h"

#include <QListWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Installs these steps as the ModalDriver script for this one dialog type and resets that driver
// when the object leaves scope. A script therefore lasts only for its block, and scripts for
// different dialog types can be alive at once, one nested in another.
template <class Dialog> struct Script {
    explicit Script(std::function<void(Dialog&)> steps) { ModalDriver<Dialog>::set(std::move(steps)); }
    ~Script() { ModalDriver<Dialog>::reset(); }
};

// Returns the item texts in row order, so a comparison checks the order as well as the contents;
// an empty list gives an empty QStringList.
QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void choose(QListWidget* list, const QString& text) {
    // The match must be exact and whole, so a prefix of a name never counts. When several items
    // share the text, the first one is chosen.
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    // A failed QVERIFY2 returns only from this helper. The failure is recorded with the missing
    // text, but the calling step carries on.
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->setCurrentItem(found.first());
}

// The report's link rows, by QueryID.
QList<qint32> members(qint32 outputID) {
    // Ordered by QueryID so the result can be compared with a sorted list, whatever order the rows
    // were written in.
    dao::Recordset rs = g_oDatabase.OpenRecordset(
        QStringLiteral(
            "SELECT QueryID FROM tblExportableResults_UserQueries WHERE OutputID = ? ORDER BY QueryID"),
        {outputID});
    QList<qint32> out;
    // Each value is read as 64 bits and narrowed to qint32. QueryIDs such as 2000000000 still fit.
    for (; !rs.isEOF(); rs.MoveNext())
        out << qint32(rs.Fields(0).toLongLong());
    return out;
}

QVariant reportValue(qint32 outputID, const char* column) {
    // The column name is pasted into the SQL text, so only the literal column names these tests
    // pass belong here; the ID is a bound parameter.
    dao::Recordset rs = g_oDatabase.OpenRecordset(
        QStringLiteral("SELECT %1 FROM tblExportableResults WHERE OutputID = ?").arg(QLatin1String(column)),
        {outputID});
    // When no row exists the result is an invalid QVariant. The deletion checks use isValid() to
    // tell that a report row is gone.
    return rs.isEOF() ? QVariant() : rs.Fields(0);
}

QStringList reportNames(frmExportAssistant& w) {
    // Searches the whole tree for the "Output Report" node and uses the first match. The names
    // returned are that node's children, in tree order.
    QTreeWidgetItem* output =
        w.tvReports()
            ->findItems(QStringLiteral("Output Report"), Qt::MatchExactly | Qt::MatchRecursive)
            .first();
    QStringList out;
    for (int i = 0; i < output->childCount(); ++i)
        out << output->child(i)->text(0);
    return out;
}

bool isMarked(const QWidget* w) {
    // A widget counts as marked when its Base colour is exactly RGB(255, 255, 0), the yellow of
    // the new-report placeholders.
    return w->palette().color(QPalette::Base) == QColor(255, 255, 0);
}

} // namespace

// Each test function runs against a fresh copy of the fixture database inside its own sandbox,
// built by init() and torn down by cleanup().
class TestReportEditors : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // The database file. OtherProcessLock is given this same path so that it locks the file the
    // dialogs write to.
    QString path;

    void withAssistant(const std::function<void(frmExportAssistant&)>& steps) {
        // Set only when the assistant's script actually runs. A test whose assistant never opened
        // fails here instead of passing with no checks made.
        bool ran = false;
        ModalDriver<frmExportAssistant>::set([&](frmExportAssistant& w) {
            ran = true;
            w.show();
            // The steps need a visible, exposed window, because key clicks and focus only act on
            // shown widgets.
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // A failing check inside the steps returns only from this lambda. The driver is still
            // reset below, and the test is marked failed.
            steps(w);
        });
        // Opens the assistant the way the program does; the steps above run while it is shown.
        QVERIFY(basExportAssistant::ShowExportAssistant());
        // Reset so that a later withAssistant call, or a later test, never runs these steps.
        ModalDriver<frmExportAssistant>::reset();
        QVERIFY(ran);
    }
    // Makes the report the selected node of the reports tree, as a click does.
    static QTreeWidgetItem* selectReport(frmExportAssistant& w, qint32 outputID) {
        // The "Output Report" node is the parent of every report node; its children are matched by
        // ID below, not by name.
        QTreeWidgetItem* output =
            w.tvReports()
                ->findItems(QStringLiteral("Output Report"), Qt::MatchExactly | Qt::MatchRecursive)
                .first();
        // Expanded as a user would have it before clicking one of its reports.
        output->setExpanded(true);
        for (int i = 0; i < output->childCount(); ++i)
            if (CExportAssistant::idOf(output->child(i)) == outputID) {
                // Setting the current item does not run the assistant's own handler. The click
                // handler is called as well, so the assistant's state follows the selection as it
                // would after a real click.
                w.tvReports()->setCurrentItem(output->child(i));
                w.tvReports_NodeClick(output->child(i));
                return output->child(i);
            }
        // No child has this ID. Callers QVERIFY the result, so a report missing from the tree
        // fails there.
        return nullptr;
    }
    // The report-query editor from Edit > Add on the report's queries.
    void addQueries(frmExportAssistant& w, qint32 outputID) {
        QVERIFY(selectReport(w, outputID));
        // The mouse-down on the queries list comes before the menu click, as a user's right-click
        // would. Edit > Add then acts on that list rather than on the reports tree.
        w.lvReports_MouseDown(1);
        w.mnuEditAdd_Click();
    }

private slots:
    void init() {
        // A new sandbox for each test, so no test sees another's writes.
        box = std::make_unique<testsupport::Sandbox>();
        path = box->path(QStringLiteral("survey.db3"));
        assistantfixture::create(path);
        frmExportAssistant::registerWithTabulo();
        // The popup runner returns no choice, so any context menu closes at once instead of
        // blocking the test.
        frmExportAssistant::setPopupRunner([](QMenu&, const QPoint&) { return nullptr; });
        // Cleared so that each test sees only the messages it causes.
        MessageService::clear();
    }
    void cleanup() {
        // Cleanup runs the steps in this order: the driver first, then the form, the popup runner,
        // the model and MMain, then the database and file handles. The sandbox goes last, once
        // nothing holds its database file.
        ModalDriver<frmExportAssistant>::reset();
        frmExportAssistant::unload();
        frmExportAssistant::setPopupRunner({});
        basExportAssistant::setModel(nullptr);
        MMain::Release();
        g_oDatabase.Close();
        g_oFile = CFile();
        box.reset();
    }

    // --- report details -----------------------------------------------------------------------

    void detailsOfTheChosenReport() {
        // Report 2 holds no description, date or author.
        g_oDatabase.Execute(
            QStringLiteral("UPDATE tblExportableResults SET DateCreated = NULL, Author = NULL "
                           "WHERE OutputID = 2"));
        withAssistant([&](frmExportAssistant& w) {
            QVERIFY(selectReport(w, 1));
            // Proves the details dialog opened and its script ran; the checks inside count only if
            // it did.
            bool shown = false;
            Script<frmOutputReport> script([&](frmOutputReport& f) {
                shown = true;
                Ui::frmOutputReport* ui = f.ui();
                QCOMPARE(f.windowTitle(), QStringLiteral("Output Report Details"));
                QVERIFY(!f.isNewReportMode());
                // The dialog opens on the report selected in the tree, report 1.
                QCOMPARE(ui->cboScenName->currentText(), QStringLiteral("Weekly summary"));
                QCOMPARE(ui->lblOutputID->text(), QStringLiteral("1"));
                // The date is shown through the program's date format, so the check does not
                // depend on that format.
                QCOMPARE(ui->lblCreateDate->text(), ProgramDateFormat::formatDate(QDate(2009, 3, 1)));
                QCOMPARE(ui->lblAuthor->text(), QStringLiteral("jdoe"));
                QCOMPARE(ui->txtDescription->toPlainText(), QStringLiteral("Numbers by week"));
                // Run order: by QueryID.
                QCOMPARE(texts(ui->lstReportQueries),
                         QStringList({QStringLiteral("qryUpTo"), QStringLiteral("qryAll"),
                                      QStringLiteral("qryBetween")}));
                // Nulls show as empty, never as the previous report's text.
                ui->cboScenName->setCurrentIndex(ui->cboScenName->findText(QStringLiteral("Output Report")));
                // Switching reports reloads every field from the store. Report 2's Null date, Null
                // author and empty description show as empty text.
                QCOMPARE(ui->lblOutputID->text(), QStringLiteral("2"));
                QCOMPARE(ui->lblCreateDate->text(), QString());
                QCOMPARE(ui->lblAuthor->text(), QString());
                QCOMPARE(ui->txtDescription->toPlainText(), QString());
                QCOMPARE(texts(ui->lstReportQueries), QStringList({QStringLiteral("qryAll")}));
                // The report with the largest ID.
                ui->cboScenName->setCurrentIndex(
                    ui->cboScenName->findText(QStringLiteral("Top Level Tables")));
                // An ID near the top of the 32-bit range is shown in full.
                QCOMPARE(ui->lblOutputID->text(), QStringLiteral("2147483000"));
                // qryGone is the query with QueryID 2000000000, the large ID the editor tests
                // move.
                QCOMPARE(texts(ui->lstReportQueries), QStringList({QStringLiteral("qryGone")}));
                // Destination... and Parameters... need a chosen query.
                MessageService::clear();
                // No query is chosen in the list, so neither button shows anything.
                f.cmdDestination_Click();
                f.cmdParameters_Click();
                QVERIFY(MessageService::shown().isEmpty());
                // A report another user deleted: the store's message, nothing of another report.
                g_oDatabase.Execute(QStringLiteral("DELETE FROM tblExportableResults WHERE OutputID = 1"));
                ui->cboScenName->setCurrentIndex(ui->cboScenName->findText(QStringLiteral("Weekly summary")));
                // Report 1's row is deleted while the dialog shows it. Choosing it again shows the
                // store's error under the handler's own title.
                QCOMPARE(MessageService::lastShown().title,
                         QStringLiteral("frmOutputReport::cboScenName::Click"));
                QVERIFY(MessageService::lastShown().prompt.startsWith(
                    QStringLiteral("Error: No current record.")));
                QVERIFY(MessageService::lastShown().prompt.endsWith(QStringLiteral(
                    "\r\n\r\nRequired User Report properties could not be found or read from the "
                    "database.")));
                QCOMPARE(MessageService::lastShown().style, int(vb::Exclamation));
                // The fields are emptied rather than keeping report 2147483000's text and queries.
                QCOMPARE(ui->txtDescription->toPlainText(), QString());
                QCOMPARE(ui->lstReportQueries->count(), 0);
            });
            // Opens the details dialog for the report selected in the tree.
            w.mnuEditEdit_Click();
            QVERIFY(shown);
            // Once the dialog has closed, the module no longer holds it.
            QVERIFY(!basOutputReport::dialog());
        });
    }

    void theDescriptionIsSavedAndTheDialogCloses() {
        withAssistant([&](frmExportAssistant& w) {
            // Report 1 is selected, so the dialog opens on "Numbers by week".
            selectReport(w, 1);
            int result = -1;
            Script<frmOutputReport> script([&](frmOutputReport& f) {
                // Leading blanks and a trailing newline, to show that the text is stored trimmed
                // but kept as typed on screen.
                f.ui()->txtDescription->setPlainText(QStringLiteral("  Fish counted by week's end  \n"));
                // Another program holds the database: told, nothing saved, the typing kept.
                g_oWorkspace.setLockTimeout(100);
                {
                    // The lock lasts only for this block. It is released before the second OK
                    // below.
                    testsupport::OtherProcessLock lock(path, testsupport::OtherProcessLock::Kind::Write);
                    MessageService::clear();
                    f.cmdOK_Click();
                }
                QCOMPARE(MessageService::lastShown().title,
                         QStringLiteral("basOutputReport::frmOutputReport_cmdOK_OnClick"));
                QVERIFY(MessageService::lastShown().prompt.endsWith(QStringLiteral(
                    "\r\n\r\nUnable to update description field for the selected user report.")));
                // A result of 0 means the dialog did not close on the failed save.
                QCOMPARE(f.result(), 0);
                QCOMPARE(reportValue(1, "Description").toString(), QStringLiteral("Numbers by week"));
                // The failed save leaves the user's typing untouched, blanks and newline included.
                QCOMPARE(f.ui()->txtDescription->toPlainText(),
                         QStringLiteral("  Fish counted by week's end  \n"));
                // With the lock gone, the same OK saves and closes the dialog.
                f.cmdOK_Click();
                result = f.result();
            });
            w.mnuEditEdit_Click();
            QCOMPARE(result, int(QDialog::Accepted));
            // Stored trimmed: the blanks and the newline around the typed text are gone.
            QCOMPARE(reportValue(1, "Description").toString(), QStringLiteral("Fish counted by week's end"));
            // The reports were listed again from "Output Report".
            QCOMPARE(reportNames(w).size(), 5);
        });
    }

    void aNewReportFromTheAssistant() {
        withAssistant([&](frmExportAssistant& w) {
            // Filled in from the dialog's ID label after the first save; zero means no save
            // happened.
            qint32 added = 0;
            Script<frmOutputReport> script([&](frmOutputReport& f) {
                Ui::frmOutputReport* ui = f.ui();
                // The placeholders.
                QVERIFY(f.isNewReportMode());
                // New-report mode shows a name box in place of the report combo.
                QVERIFY(!ui->txtNewReportName->isHidden());
                QVERIFY(ui->cboScenName->isHidden());
                QCOMPARE(ui->txtNewReportName->text(), QStringLiteral("Enter report name here..."));
                QCOMPARE(
                    ui->txtDescription->toPlainText(),
                    QStringLiteral("Enter meaningful description here...\n\n*After you have saved the new "
                                   "report, you can add queries and specify their settings using the query "
                                   "buttons."));
                QVERIFY(isMarked(ui->txtNewReportName));
                QVERIFY(isMarked(ui->txtDescription));
                // The queries list is greyed because a report without an ID can hold no queries
                // yet.
                QCOMPARE(ui->lstReportQueries->palette().color(QPalette::Base), QColor(192, 192, 192));
                // Every command button stays disabled until a name has been typed.
                for (QPushButton* b : {ui->cmdAddQueries, ui->cmdDestination, ui->cmdParameters, ui->cmdNew,
                                       ui->cmdOK, ui->cmdDelete})
                    QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
                QCOMPARE(ui->lblOutputID->text(), QString());
                // Before the first save, author and date come from the logon name and today's
                // date. The date is written in the C locale as day-month-year.
                QCOMPARE(ui->lblAuthor->text(), basExporter::GetWindowsUserName().trimmed());
                QCOMPARE(ui->lblCreateDate->text(),
                         QLocale::c().toString(QDate::currentDate(), QStringLiteral("dd-MMM-yyyy")));
                // Tab only moves; the first key that types clears the yellow and allows OK.
                QTest::keyClick(ui->txtNewReportName, Qt::Key_Tab);
                // Tab only moves the focus; it types nothing, so OK stays disabled.
                QVERIFY(!ui->cmdOK->isEnabled());
                // Selected first, so the typed text replaces the placeholder instead of being
                // added to it.
                ui->txtNewReportName->selectAll();
                // Typed with blanks around it. The name is saved trimmed, as the combo shows after
                // the save.
                QTest::keyClicks(ui->txtNewReportName, QStringLiteral("  Catch 2009's  "));
                QVERIFY(ui->cmdOK->isEnabled());
                QVERIFY(!isMarked(ui->txtNewReportName));
                QVERIFY(isMarked(ui->txtDescription)); // left as it was: saved with the placeholder
                // The description was never touched, so the placeholder text is what gets saved,
                // as the checks after the dialog confirm.
                f.cmdOK_Click();
                // Saved: the dialog stays open on the new report.
                QCOMPARE(f.result(), int(QDialog::Rejected));
                // After saving, the dialog leaves new-report mode and shows the new report in the
                // combo.
                QVERIFY(!f.isNewReportMode());
                QVERIFY(ui->txtNewReportName->isHidden());
                QCOMPARE(ui->cboScenName->currentText(), QStringLiteral("Catch 2009's"));
                // The new report's ID, checked against the database once the dialog has closed.
                added = ui->lblOutputID->text().toInt();
                QCOMPARE(ui->lblAuthor->text(), basExporter::GetWindowsUserName().trimmed());
                // Once saved, the date is shown in the program's date format, not in the C-locale
                // form used before the save.
                QCOMPARE(ui->lblCreateDate->text(), ProgramDateFormat::formatDate(QDate::currentDate()));
                QVERIFY(ui->cmdAddQueries->isEnabled());
                // The assistant's reports tree already lists the new report while the dialog is
                // still open.
                QVERIFY(reportNames(w).contains(QStringLiteral("Catch 2009's")));

                // A taken name (letter case aside): the store's box; new-report mode again with
                // what was typed.
                f.cmdNew_Click();
                // One typed key enables OK. setText then replaces the content with the name of
                // report 1 in other letter case.
                QTest::keyClicks(ui->txtNewReportName, QStringLiteral("x"));
                ui->txtNewReportName->setText(QStringLiteral("weekly SUMMARY"));
                ui->txtDescription->setPlainText(QStringLiteral("A second one"));
                MessageService::clear();
                f.cmdOK_Click();
                // Exactly one box is shown: the duplicate message and nothing else.
                QCOMPARE(MessageService::shown().size(), 1);
                QCOMPARE(MessageService::lastShown().title, QStringLiteral("Duplication error"));
                QCOMPARE(MessageService::lastShown().prompt,
                         QStringLiteral(
                             "A report named: 'weekly SUMMARY' already exists.  Report not added.\r\n\r\n"
                             "Please try again using a different name."));
                // The refused add keeps new-report mode and everything typed, so the user can
                // change only the name.
                QVERIFY(f.isNewReportMode());
                QCOMPARE(ui->txtNewReportName->text(), QStringLiteral("weekly SUMMARY"));
                QCOMPARE(ui->txtDescription->toPlainText(), QStringLiteral("A second one"));
                QVERIFY(ui->cmdOK->isEnabled());
                // Cancel closes the dialog. The refused second report is never written.
                f.cmdCancel_Click();
            });
            // File > New opens the details dialog in new-report mode.
            w.mnuFileNew_Click();
            QVERIFY(added > 0);
            QCOMPARE(reportValue(added, "Abbreviation").toString(), QStringLiteral("Catch 2009's"));
            // The untouched placeholder was saved as the description, exactly as it was shown.
            QCOMPARE(reportValue(added, "Description").toString(),
                     QStringLiteral(
                         "Enter meaningful description here...\n\n*After you have saved the new report, "
                         "you can add queries and specify their settings using the query buttons."));
            QCOMPARE(reportValue(added, "Author").toString(), basExporter::GetWindowsUserName().trimmed());
            // DateCreated holds today's date with no time of day.
            QCOMPARE(reportValue(added, "DateCreated").toDateTime(),
                     QDateTime(QDate::currentDate(), QTime(0, 0)));
            // Six rows: the fixture's five plus the one saved. The duplicate added nothing.
            QCOMPARE(g_oDatabase.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM tblExportableResults"))
                         .Fields(0)
                         .toInt(),
                     6);
        });
    }

    void deleteAsksFirst() {
        withAssistant([&](frmExportAssistant& w) {
            // Report 1, "Weekly summary", is the one the dialog opens on.
            selectReport(w, 1);
            Script<frmOutputReport> script([&](frmOutputReport& f) {
                Ui::frmOutputReport* ui = f.ui();
                // The answer is queued before the click, so the question is answered without
                // blocking the test.
                MessageService::queueAnswer(vb::No);
                f.cmdDelete_Click();
                const MessageService::Shown asked = MessageService::lastShown();
                QCOMPARE(asked.title, QStringLiteral("Delete?"));
                QCOMPARE(asked.prompt,
                         QStringLiteral("This action is irreversible.\r\n\r\nPermanently delete the "
                                        "'Weekly summary' report?"));
                // No is the default button, so pressing Enter keeps the report.
                QCOMPARE(asked.style, int(vb::YesNo | vb::Question | vb::DefaultButton2));
                // Answering No leaves the row in place.
                QVERIFY(reportValue(1, "Abbreviation").isValid());
                QCOMPARE(ui->cboScenName->currentText(), QStringLiteral("Weekly summary"));

                MessageService::queueAnswer(vb::Yes);
                // Answering Yes deletes the report row.
                f.cmdDelete_Click();
                QVERIFY(!reportValue(1, "Abbreviation").isValid());
                QCOMPARE(members(1), QList<qint32>()); // the link rows went with it
                // No report is current after the delete, and the deleted name has left the combo.
                QCOMPARE(ui->cboScenName->currentIndex(), -1);
                QCOMPARE(ui->cboScenName->findText(QStringLiteral("Weekly summary")), -1);
                QCOMPARE(ui->txtDescription->toPlainText(), QString());
                QCOMPARE(ui->lblOutputID->text(), QStringLiteral("1")); // until another is chosen
                // The assistant's tree was rebuilt without the deleted report.
                QVERIFY(!reportNames(w).contains(QStringLiteral("Weekly summary")));
                // Nothing chosen: Delete and Add/Delete... do nothing; OK tells and saves nothing.
                MessageService::clear();
                // With no report chosen, both buttons return without a message.
                f.cmdDelete_Click();
                f.cmdAddQueries_Click();
                QVERIFY(MessageService::shown().isEmpty());
                // OK with no report chosen gives the same description-update failure as a locked
                // file.
                f.cmdOK_Click();
                QCOMPARE(MessageService::lastShown().title,
                         QStringLiteral("basOutputReport::frmOutputReport_cmdOK_OnClick"));
                QVERIFY(MessageService::lastShown().prompt.endsWith(
                    QStringLiteral("Unable to update description field for the selected user report.")));
            });
            // Opens the details dialog on report 1, selected above.
            w.mnuEditEdit_Click();

            // Edit > Delete on a report node: the same question; No keeps it, the list is rebuilt.
            QTreeWidgetItem* node = selectReport(w, 2);
            QVERIFY(node);
            // A mouse-down on the tree, so that Edit > Delete acts on the selected report node.
            w.tvReports_MouseDown(1);
            MessageService::queueAnswer(vb::No);
            w.mnuEditDelete_Click();
            // The question names the report of the selected node.
            QVERIFY(MessageService::lastShown().prompt.contains(QStringLiteral("'Output Report' report?")));
            QVERIFY(reportNames(w).contains(QStringLiteral("Output Report")));
            // Selected again, because the tree was rebuilt after the answer No.
            selectReport(w, 2);
            w.tvReports_MouseDown(1);
            MessageService::queueAnswer(vb::Yes);
            w.mnuEditDelete_Click();
            QVERIFY(!reportValue(2, "Abbreviation").isValid());
            QVERIFY(!reportNames(w).contains(QStringLiteral("Output Report")));
        });
    }

    // --- report queries -----------------------------------------------------------------------

    void workingListsAndMoves() {
        withAssistant([&](frmExportAssistant& w) {
            // Proves the editor opened and its checks ran.
            bool shown = false;
            Script<frmEditReportQueries> script([&](frmEditReportQueries& f) {
                shown = true;
                Ui::frmEditReportQueries* ui = f.ui();
                QCOMPARE(f.windowTitle(), QStringLiteral("Report Query Editor"));
                // The editor opens on the report selected in the tree, report 1.
                QCOMPARE(ui->cboScenName->currentText(), QStringLiteral("Weekly summary"));
                QCOMPARE(ui->lblOutputID->text(), QStringLiteral("1"));
                QCOMPARE(ui->txtDescription->toPlainText(), QStringLiteral("Numbers by week"));
                // The selected list is in QueryID order: qryUpTo is 1, qryAll 2, qryBetween 3.
                QCOMPARE(texts(ui->lstSelectedQueries),
                         QStringList({QStringLiteral("qryUpTo"), QStringLiteral("qryAll"),
                                      QStringLiteral("qryBetween")}));
                // The available list holds every registered query not yet selected for this
                // report.
                QCOMPARE(texts(ui->lstAvailableUserQueries), QStringList({QStringLiteral("qryGone")}));
                // Every report has its working lists, at its position in the list.
                QCOMPARE(basEditReportQueries::selections().size(), ui->cboScenName->count());

                // The large QueryID moves in; the selected list stays in run order.
                choose(ui->lstAvailableUserQueries, QStringLiteral("qryGone"));
                // qryGone goes last because its ID, 2000000000, is the largest, not because it was
                // added last.
                f.cmdSelect_Click();
                QCOMPARE(texts(ui->lstSelectedQueries),
                         QStringList({QStringLiteral("qryUpTo"), QStringLiteral("qryAll"),
                                      QStringLiteral("qryBetween"), QStringLiteral("qryGone")}));
                // The query leaves the available list as it joins the selected one.
                QVERIFY(texts(ui->lstAvailableUserQueries).isEmpty());
                // Nothing chosen: the buttons do nothing.
                f.cmdSelect_Click();
                // Every one out, then one back (by double-click).
                for (const char* name : {"qryGone", "qryUpTo", "qryBetween", "qryAll"}) {
                    // Chosen by name in whatever order; each click moves the current item back to
                    // the available list.
                    choose(ui->lstSelectedQueries, QString::fromLatin1(name));
                    f.cmdUnselect_Click();
                }
                QVERIFY(texts(ui->lstSelectedQueries).isEmpty());
                // The available list is ordered by name, while the selected list is ordered by ID.
                QCOMPARE(texts(ui->lstAvailableUserQueries),
                         QStringList({QStringLiteral("qryAll"), QStringLiteral("qryBetween"),
                                      QStringLiteral("qryGone"), QStringLiteral("qryUpTo")}));
                choose(ui->lstAvailableUserQueries, QStringLiteral("qryGone"));
                // The signal is emitted directly, as a double-click would emit it, and the
                // editor's handler moves the query.
                emit ui->lstAvailableUserQueries->itemDoubleClicked(
                    ui->lstAvailableUserQueries->currentItem());
                QCOMPARE(texts(ui->lstSelectedQueries), QStringList({QStringLiteral("qryGone")}));

                // Another report, and back: each keeps its own choices.
                ui->cboScenName->setCurrentIndex(
                    ui->cboScenName->findText(QStringLiteral("Top Level Tables")));
                // Switching reports swaps in that report's working lists, kept in memory and not
                // read again from the database.
                QCOMPARE(ui->lblOutputID->text(), QStringLiteral("2147483000"));
                QCOMPARE(texts(ui->lstSelectedQueries), QStringList({QStringLiteral("qryGone")}));
                choose(ui->lstSelectedQueries, QStringLiteral("qryGone"));
                // A double-click on the selected list moves the query out again.
                emit ui->lstSelectedQueries->itemDoubleClicked(ui->lstSelectedQueries->currentItem());
                choose(ui->lstAvailableUserQueries, QStringLiteral("qryBetween"));
                f.cmdSelect_Click();
                choose(ui->lstAvailableUserQueries, QStringLiteral("qryUpTo"));
                f.cmdSelect_Click();
                // qryUpTo (ID 1) comes before qryBetween (ID 3) even though it was selected
                // second.
                QCOMPARE(texts(ui->lstSelectedQueries),
                         QStringList({QStringLiteral("qryUpTo"), QStringLiteral("qryBetween")}));
                ui->cboScenName->setCurrentIndex(ui->cboScenName->findText(QStringLiteral("Weekly summary")));
                // Report 1 still shows only qryGone, the choice made for it before the switch.
                QCOMPARE(texts(ui->lstSelectedQueries), QStringList({QStringLiteral("qryGone")}));
                // A position outside the list is the caller's failure, without a box.
                MessageService::clear();
                bool raised = false;
                try {
                    // The count of reports is one past the last valid position, which runs from 0
                    // to count − 1.
                    basEditReportQueries::frmEditReportQueries_cmdSelect_OnClick(ui->cboScenName->count(), 1);
                } catch (const AppError& e) {
                    // Only an AppError with this number counts as the expected failure.
                    raised = e.number() == 9;
                }
                QVERIFY(raised);
                // The failure reaches the caller with no message box shown.
                QVERIFY(MessageService::shown().isEmpty());
                // Nothing was written before OK.
                QCOMPARE(members(1), QList<qint32>({1, 2, 3}));
                f.cmdOK_Click();
                // OK writes and closes the editor with Accepted.
                QCOMPARE(f.result(), int(QDialog::Accepted));
            });
            // Opens the editor through Edit > Add on report 1's queries.
            addQueries(w, 1);
            QVERIFY(shown);
            // The closed editor is no longer held by the module.
            QVERIFY(!basEditReportQueries::dialog());
            // Every listed report was written, as the lists held them.
            QCOMPARE(members(1), QList<qint32>({2000000000}));
            // Report 2147483000 now holds qryUpTo and qryBetween.
            QCOMPARE(members(2147483000), QList<qint32>({1, 3}));
            // Reports left untouched in the editor are written as their lists held them, which is
            // what they had before.
            QCOMPARE(members(2), QList<qint32>({2}));
            QCOMPARE(members(5), QList<qint32>({1}));
            // The assistant lists the report's queries again.
            QCOMPARE(w.lvReports()->topLevelItemCount(), 1);
            // The assistant's queries list for report 1 shows the new membership.
            QCOMPARE(w.lvReports()->topLevelItem(0)->text(0), QStringLiteral("qryGone"));
        });
    }

    void fromTheDetailsDialog() {
        // A report without link rows has every query available; OK refreshes the details.
        withAssistant([&](frmExportAssistant& w) {
            // Report 3 has no link rows in the fixture.
            selectReport(w, 3);
            Script<frmOutputReport> details([&](frmOutputReport& f) {
                QVERIFY(texts(f.ui()->lstReportQueries).isEmpty());
                // The editor's script is nested in the details script. It runs when the details
                // dialog opens the editor, while both scripts are alive.
                Script<frmEditReportQueries> editor([&](frmEditReportQueries& e) {
                    QCOMPARE(e.ui()->lblOutputID->text(), QStringLiteral("3"));
                    QVERIFY(texts(e.ui()->lstSelectedQueries).isEmpty());
                    // All four registered queries are available for a report that holds none.
                    QCOMPARE(texts(e.ui()->lstAvailableUserQueries).size(), 4);
                    choose(e.ui()->lstAvailableUserQueries, QStringLiteral("qryBetween"));
                    e.cmdSelect_Click();
                    e.cmdOK_Click();
                });
                // The details dialog's Add/Delete... opens the query editor on its current report.
                f.cmdAddQueries_Click();
                // After the editor's OK, the details dialog's list is reloaded from the store.
                QCOMPARE(texts(f.ui()->lstReportQueries), QStringList({QStringLiteral("qryBetween")}));
            });
            w.mnuEditEdit_Click();
            // qryBetween is QueryID 3.
            QCOMPARE(members(3), QList<qint32>({3}));
        });
    }

    void cancelAndTheUserQueryListWriteNothing() {
        withAssistant([&](frmExportAssistant& w) {
            // Run twice: once closing with Cancel, once with Add, which leaves for Edit User Query
            // List.
            for (bool cancel : {true, false}) {
                bool listOpened = false;
                // Runs only if the user query list dialog actually opens; listOpened records
                // whether it did.
                Script<frmEditUserQueryList> list([&](frmEditUserQueryList&) {
                    listOpened = true;
                    QVERIFY(!basEditReportQueries::dialog()); // this editor has closed first
                });
                Script<frmEditReportQueries> script([&](frmEditReportQueries& f) {
                    // Removing qryAll leaves a change that either way out must throw away.
                    choose(f.ui()->lstSelectedQueries, QStringLiteral("qryAll"));
                    f.cmdUnselect_Click();
                    if (cancel)
                        f.cmdCancel_Click();
                    else
                        f.cmdAdd_Click();
                });
                MessageService::clear();
                addQueries(w, 1);
                // Neither way out writes the change made in the editor.
                QCOMPARE(members(1), QList<qint32>({1, 2, 3}));
                QVERIFY(!basEditReportQueries::dialog());
                // The list dialog opens only on the Add path.
                QCOMPARE(listOpened, !cancel);
            }
        });
    }

    void aFailedSaveKeepsTheChoices() {
        withAssistant([&](frmExportAssistant& w) {
            Script<frmEditReportQueries> script([&](frmEditReportQueries& f) {
                Ui::frmEditReportQueries* ui = f.ui();
                // Report 1 loses qryAll.
                choose(ui->lstSelectedQueries, QStringLiteral("qryAll"));
                f.cmdUnselect_Click();
                // Report 2, "Output Report", which held only qryAll.
                ui->cboScenName->setCurrentIndex(ui->cboScenName->findText(QStringLiteral("Output Report")));
                choose(ui->lstAvailableUserQueries, QStringLiteral("qryUpTo"));
                // Report 2 gains qryUpTo, so two reports now have unsaved changes.
                f.cmdSelect_Click();

                // Another program holds the database: nothing of any report is written, the
                // editor stays open with its lists.
                g_oWorkspace.setLockTimeout(100);
                {
                    // The lock lasts only for this block, through the first OK.
                    testsupport::OtherProcessLock lock(path, testsupport::OtherProcessLock::Kind::Write);
                    MessageService::clear();
                    f.cmdOK_Click();
                }
                QCOMPARE(MessageService::lastShown().title,
                         QStringLiteral("basEditReportQueries::frmEditReportQueries_cmdOK_OnClick"));
                QVERIFY(MessageService::lastShown().prompt.endsWith(
                    QStringLiteral("\r\n\r\nError editing user query information.  Update aborted.")));
                // A result of 0 means the editor stayed open after the failed save.
                QCOMPARE(f.result(), 0);
                QVERIFY(basEditReportQueries::dialog());
                // Neither report was written: the save is all or nothing across reports.
                QCOMPARE(members(1), QList<qint32>({1, 2, 3}));
                QCOMPARE(members(2), QList<qint32>({2}));
                // Report 2's working list still holds qryUpTo (ID 1) and qryAll (ID 2), in ID
                // order.
                QCOMPARE(texts(ui->lstSelectedQueries),
                         QStringList({QStringLiteral("qryUpTo"), QStringLiteral("qryAll")}));

                // A query removed behind the editor's back: refused whole, told once; the lists
                // then hold only what exists, and OK again writes what they show.
                g_oDatabase.Execute(QStringLiteral("DELETE FROM tblUserQueries WHERE QueryID = 1"));
                MessageService::clear();
                f.cmdOK_Click();
                // One box for the whole refused save, not one for each report.
                QCOMPARE(MessageService::shown().size(), 1);
                QVERIFY(MessageService::lastShown().prompt.endsWith(QStringLiteral("Update aborted.")));
                // Nothing of report 2 was written by the refused save.
                QCOMPARE(members(2), QList<qint32>({2}));
                // The lists were reloaded without the deleted query 1.
                QCOMPARE(texts(ui->lstSelectedQueries), QStringList({QStringLiteral("qryAll")}));
                MessageService::clear();
                // The second OK writes what the lists now show, and closes the editor.
                f.cmdOK_Click();
                QCOMPARE(f.result(), int(QDialog::Accepted));
            });
            addQueries(w, 1);
            // Report 1 lost qryAll (2) in the editor and qryUpTo (1) in the database, which leaves
            // qryBetween (3).
            QCOMPARE(members(1), QList<qint32>({3}));
            QCOMPARE(members(2), QList<qint32>({2}));
        });
    }
};

int main(int argc, char** argv) {
    // Zero or more means the program was started as a helper child process. It exits with that
    // code instead of running the tests.
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QTEST_MAIN_SETUP()
    TestReportEditors t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_report_editors.moc"
