// The query editors: the user query list (adding, the duplicate and removal questions, pending
// entries until OK), the destination (working records per listed query, target cell limits, the
// template dialog, the macro grid) and the parameters (the grid's rows, Assign to All). OK writes
// every listed query as one write; Cancel writes nothing.

#include "AssistantFixture.h"
#include "CWindows.h"
#include "FlexGrid.h"
#include "QueryEditorSupport.h"
#include "TestSupport.h"
#include "basEditUserQueryList.h"
#include "basExportAssistant.h"
#include "basQueryDestination.h"
#include "basQueryParameters.h"
#include "forms/FieldMarks.h"
#include "forms/MessageService.h"
#include "forms/ModalDriver.h"
#include "frmEditUserQueryList.h"
#include "frmExportAssistant.h"
#include "frmQueryDestination.h"
#include "frmQueryParameters.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Saved queries beside the fixture's: three parameters, and two that share parameter names
// with qryBetween (First, Last) at other positions, one only by letter case.
const char* kExtraSql = R"(
INSERT INTO MSysQueries (Name, SQL) VALUES
  ('qryYear', 'SELECT N FROM tblNumbers WHERE Week = :Year + :Species + :Gear'),
  ('qryRange', 'SELECT N FROM tblNumbers WHERE N BETWEEN :Last AND :first'),
  ('qryLone', 'SELECT N FROM tblNumbers'),
  ('qryNew', 'SELECT N FROM tblNumbers');
INSERT INTO MSysQueryParameters (QueryName, Position, Name, Type) VALUES
  ('qryYear', 0, 'Year', 'Integer'), ('qryYear', 1, 'Species', 'Integer'), ('qryYear', 2, 'Gear', 'Integer'),
  ('qryRange', 0, 'Last', 'Integer'), ('qryRange', 1, 'first', 'Integer');
INSERT INTO tblUserQueries (QueryID, QueryName, DefaultQueryParameters) VALUES
  (10, 'qryYear', '2005'), (11, 'qryRange', '7/8'), (12, 'qryLone', NULL);
)";

// Collects every message box shown so far as "title: prompt". File dialogs and other kinds are
// logged by MessageService too, but are left out here.
QStringList boxes() {
    QStringList out;
    for (const auto& s : MessageService::shown())
        if (s.kind == QLatin1String("message")) out << s.title + QStringLiteral(": ") + s.prompt;
    return out;
}

// Reads one column of one tblUserQueries row. When the row does not exist the result is an invalid
// QVariant, which tests use to prove a removal. The column name is pasted into the SQL, so only
// fixed column names are passed.
QVariant column(qint32 queryID, const char* name) {
    const dao::Recordset rs = g_oDatabase.OpenRecordset(
        QStringLiteral("SELECT %1 FROM tblUserQueries WHERE QueryID = ?").arg(QString::fromLatin1(name)),
        {queryID});
    // `rs.Fields(0)` is only read when a row exists; an empty recordset yields the invalid
    // QVariant.
    return rs.isEOF() ? QVariant() : rs.Fields(0);
}

// Everything the editors may write, to show that nothing changed.
QString userQueriesDump() {
    // Rows are ordered by QueryID, their fields joined by '|' and the rows by '\n'. Null is
    // written as "<null>" so that it differs from an empty string.
    QStringList out;
    for (dao::Recordset rs =
             g_oDatabase.OpenRecordset(QStringLiteral("SELECT * FROM tblUserQueries ORDER BY QueryID"));
         !rs.isEOF(); rs.MoveNext()) {
        QStringList row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row << (rs.Fields(i).isNull() ? QStringLiteral("<null>") : rs.Fields(i).toString());
        out << row.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

// Row 0 is the header and is skipped; the result holds one entry per data row.
QStringList gridColumn(const FlexGrid& grid, int col) {
    QStringList out;
    for (int row = 1; row < grid.Rows(); ++row)
        out << grid.TextMatrix(row, col);
    return out;
}

// setCurrentIndex alone does not emit activated, which is the signal a user's choice produces, so
// the signal is emitted by hand after the index is set.
void choose(QComboBox* list, const QString& text) {
    const int index = list->findText(text);
    // If the text is not listed, QVERIFY fails the test and returns from this helper before an
    // index of -1 could be used.
    QVERIFY(index >= 0);
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// One notch of the mouse wheel over the widget (down, to the next entry of a list).
void wheelDown(QWidget* widget) {
    // The wheel event is aimed at the centre of the widget, in both widget and global coordinates.
    const QPointF at = QPointF(widget->rect().center());
    // An angle delta of -120 on the y axis is one standard wheel notch towards the user, which a
    // combo box takes as the next entry.
    QWheelEvent wheel(at, QPointF(widget->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// Keyboard tests need an active window; the wait fails the test if activation never happens.
void showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Focus arrives through the event loop, so QTRY_VERIFY polls until it has moved.
void focusOn(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(widget->hasFocus());
}

// The grid is resized to one row per text plus the header, and the texts are written into rows 1 …
// n of the given column.
void setColumn(FlexGrid& grid, int col, const QStringList& texts) {
    grid.setRows(int(texts.size()) + 1);
    for (int i = 0; i < texts.size(); ++i)
        grid.setTextMatrix(i + 1, col, texts.at(i));
}

} // namespace

// Each test gets a fresh database file in a sandbox with the fixture's data and the extra queries.
// The editors are opened through their OnShow functions, and a ModalDriver handler set just before
// each call drives the dialog while it is shown.
class TestQueryEditors : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Location of the sandbox database, needed again when another process must lock the same file.
    QString path;
    // The tree and list widgets are the nodes handed to the model in init; they have to outlive
    // the model, so cleanup drops the model before them.
    std::unique_ptr<QTreeWidget> tree;
    std::unique_ptr<QTreeWidget> list;

    // The user name that OK stamps into Author, trimmed the same way the stored value is compared.
    static QString me() { return CWindows().UserName().trimmed(); }

private slots:
    // Rebuilds the database and the model before every test, so what one test writes never leaks
    // into the next.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        path = box->path(QStringLiteral("survey.db3"));
        assistantfixture::create(path);
        // The extra SQL holds no ';' inside string literals, so splitting on ';' yields whole
        // statements. The whitespace left after the last one is skipped.
        for (const QString& statement :
             QString::fromLatin1(kExtraSql).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!statement.trimmed().isEmpty()) g_oDatabase.Execute(statement);
        tree = std::make_unique<QTreeWidget>();
        list = std::make_unique<QTreeWidget>();
        // The model is filled from the database at `path` and then handed to basExportAssistant,
        // from which the editors read the report and query data.
        auto model = std::make_unique<CExportAssistant>();
        model->SetNode(tree.get(), list.get());
        model->InitializeReportNode(path);
        basExportAssistant::setModel(std::move(model));
        // The message log is emptied only after setup, so boxes() sees nothing but what the test
        // itself triggers.
        MessageService::clear();
    }
    // The drivers are reset first so that no handler from this test drives a dialog in the next.
    // The database is closed before the sandbox is removed because the sandbox directory holds its
    // file.
    void cleanup() {
        ModalDriver<frmQueryDestination>::reset();
        ModalDriver<frmQueryParameters>::reset();
        ModalDriver<frmEditUserQueryList>::reset();
        ModalDriver<frmExportAssistant>::reset();
        frmExportAssistant::unload();
        basExportAssistant::setModel(nullptr);
        tree.reset();
        list.reset();
        g_oDatabase.Close();
        // The global file object is replaced with a fresh one so that no state from this test
        // reaches the next.
        g_oFile = CFile();
        box.reset();
    }

    // --- user query list ---

    void userQueryListAddsEachNameOnce() {
        // Adding by name goes through the same routine the "<<" button calls, while the dialog is
        // open, so the pending list can be checked before Cancel.
        ModalDriver<frmEditUserQueryList>::set([&](frmEditUserQueryList& f) {
            QListWidget* users = f.lstAvailableUserQueries();
            // The registered queries are listed first, with the fixture's qryAll at the top.
            QCOMPARE(users->item(0)->text(), QStringLiteral("qryAll"));
            QVERIFY(!f.lstQueryDefs()->findItems(QStringLiteral("qryNew"), Qt::MatchExactly).isEmpty());
            // Count before any additions, to show later that exactly one entry was added.
            const int registered = users->count();
            // Registered already (the database compares names without letter case).
            basEditUserQueryList::frmEditUserQueryList_cmdSelect_OnClick(QStringLiteral("qryAll"));
            basEditUserQueryList::frmEditUserQueryList_cmdSelect_OnClick(QStringLiteral("QRYALL"));
            // Added since the editor opened.
            basEditUserQueryList::frmEditUserQueryList_cmdSelect_OnClick(QStringLiteral("qryNew"));
            basEditUserQueryList::frmEditUserQueryList_cmdSelect_OnClick(QStringLiteral("qryNew"));
            const QString refused = QStringLiteral(
                "User Query Editor: A query with this name already exists.  Selection cancelled.");
            // Three refusals in all: two for qryAll in either letter case and one for the repeated
            // qryNew, each with the same wording.
            QCOMPARE(boxes(), QStringList(3, refused));
            // The pending entry shows in the list at once, although nothing has been written yet.
            QCOMPARE(users->count(), registered + 1);
            QCOMPARE(users->currentItem()->text(), QStringLiteral("qryNew"));
            QCOMPARE(basEditUserQueryList::pendingQueryNames(), QStringList{QStringLiteral("qryNew")});
            f.cmdCancel_Click();
        });
        // OnShow opens the editor, and the handler above drives it until Cancel closes it.
        basEditUserQueryList::frmEditUserQueryList_OnShow();
        // Cancel wrote nothing, so no row 13 appears.
        QVERIFY(!column(13, "QueryName").isValid());
        // The pending qryNew was dropped with Cancel and never reached tblUserQueries.
        QCOMPARE(g_oDatabase
                     .OpenRecordset(QStringLiteral("SELECT * FROM tblUserQueries WHERE QueryName = 'qryNew'"))
                     .RecordCount(),
                 0);
    }

    // A saved query that would change data is not registered: chosen with the mouse and "<<".
    void userQueryListRefusesAQueryThatChangesData() {
        // A saved query whose SQL deletes rows, added only for this test.
        g_oDatabase.Execute(QStringLiteral(
            "INSERT INTO MSysQueries (Name, SQL) VALUES ('qryPurge', 'DELETE FROM tblNumbers')"));
        // Snapshot of tblUserQueries, to prove below that the refusal wrote nothing.
        const QString before = userQueriesDump();
        ModalDriver<frmEditUserQueryList>::set([&](frmEditUserQueryList& f) {
            // Mouse clicks need the window on screen, so the dialog is shown before them.
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            QListWidget* users = f.lstAvailableUserQueries();
            const int registered = users->count();
            // Picks a saved query the way a user does: scroll it into view so its rectangle is
            // valid, click it, then click "<<".
            const auto add = [&](const QString& name) {
                QListWidgetItem* item = f.lstQueryDefs()->findItems(name, Qt::MatchExactly).value(0);
                QVERIFY(item);
                f.lstQueryDefs()->scrollToItem(item);
                QTest::mouseClick(f.lstQueryDefs()->viewport(), Qt::LeftButton, {},
                                  f.lstQueryDefs()->visualItemRect(item).center());
                QVERIFY(item->isSelected());
                QTest::mouseClick(f.button(QStringLiteral("cmdSelect")), Qt::LeftButton);
            };
            add(QStringLiteral("qryPurge"));
            // The refusal names the query and says it changes data; nothing is added.
            QCOMPARE(boxes(), QStringList(QStringLiteral(
                                  "User Query Editor: The query 'qryPurge' changes data, and a report may "
                                  "only read it.  Selection cancelled.")));
            QCOMPARE(users->count(), registered);
            // A query that only reads goes through the same path and is taken, so the refusal
            // above is about the SQL and not about the clicks.
            add(QStringLiteral("qryNew")); // a query that reads is taken
            QCOMPARE(users->count(), registered + 1);
            QCOMPARE(basEditUserQueryList::pendingQueryNames(), QStringList{QStringLiteral("qryNew")});
            f.cmdCancel_Click();
        });
        basEditUserQueryList::frmEditUserQueryList_OnShow();
        // Only the registered list matters here, and the dump shows it is unchanged after Cancel.
        QCOMPARE(userQueriesDump(), before);
        // tblNumbers still has rows, so the DELETE in qryPurge never ran while the editor examined
        // it.
        QCOMPARE(
            g_oDatabase.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM tblNumbers")).Fields(0).toInt() >
                0,
            true);
    }

    // Each row gives the query to remove, the answer queued for the question and the exact
    // question expected.
    void userQueryListRemovalQuestions_data() {
        QTest::addColumn<qint32>("queryID");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        const QString lone = QStringLiteral("Remove?: The selected query is not currently a member of any "
                                            "user reports\r\n\r\nThis operation will "
                                            "take place immediately.  Remove the user query?");
        const QString used =
            QStringLiteral("WARNING: The selected query is currently a member of the following user "
                           "report(s):\r\n\r\n'Output "
                           "Report, Weekly summary'\r\n\r\nAre you sure you want to remove the query?");
        // ID 12 is qryLone, which no report uses, so the short question is asked.
        QTest::newRow("in no report, No") << qint32(12) << int(vb::No) << lone;
        QTest::newRow("in no report, Yes") << qint32(12) << int(vb::Yes) << lone;
        // ID 2 is qryAll, used by two reports; the warning names both of them in one quoted list.
        QTest::newRow("in two reports, No") << qint32(2) << int(vb::No) << used;
        QTest::newRow("in two reports, Yes") << qint32(2) << int(vb::Yes) << used;
        // The largest ID shows that a value near the top of qint32 is matched and removed like any
        // other.
        QTest::newRow("large ID, Yes")
            << qint32(2000000000) << int(vb::Yes)
            << QStringLiteral("WARNING: The selected query is currently a member of the following "
                              "user report(s):\r\n\r\n'Top Level Tables'\r\n\r\nAre you sure you "
                              "want to remove the query?");
    }
    // The list rows carry the query ID in Qt::UserRole, and that ID is how the right entry is
    // selected.
    void userQueryListRemovalQuestions() {
        QFETCH(qint32, queryID);
        QFETCH(int, answer);
        QFETCH(QString, question);
        const QString before = userQueriesDump();
        ModalDriver<frmEditUserQueryList>::set([&](frmEditUserQueryList& f) {
            QListWidget* users = f.lstAvailableUserQueries();
            for (int i = 0; i < users->count(); ++i)
                if (users->item(i)->data(Qt::UserRole).toLongLong() == queryID) users->setCurrentRow(i);
            const int count = users->count();
            // The answer is queued before the delete, because the question is asked synchronously
            // inside it.
            MessageService::queueAnswer(answer);
            f.cmdDelete_Click();
            QCOMPARE(boxes(), QStringList{question});
            // The mask keeps only the default-button bits of the style: the second button, No, is
            // the default.
            QCOMPARE(MessageService::lastShown().style & 0xF00, int(vb::DefaultButton2));
            // Yes removes the entry from the list at once; No leaves the count as it was.
            QCOMPARE(users->count(), answer == vb::Yes ? count - 1 : count);
            // Removed at once: Cancel does not bring it back.
            f.cmdCancel_Click();
        });
        basEditUserQueryList::frmEditUserQueryList_OnShow();
        // A removal is written when confirmed, so after Cancel the row and its links in
        // tblExportableResults_UserQueries are gone anyway.
        if (answer == vb::Yes) {
            QVERIFY(!column(queryID, "QueryName").isValid());
            QCOMPARE(
                g_oDatabase
                    .OpenRecordset(
                        QStringLiteral("SELECT * FROM tblExportableResults_UserQueries WHERE QueryID = ?"),
                        {queryID})
                    .RecordCount(),
                0);
        } else {
            // No leaves tblUserQueries exactly as it was.
            QCOMPARE(userQueriesDump(), before);
        }
    }

    // Pending entries are kept in memory and only written on OK. Removing one asks nothing, while
    // removing a registered entry asks first.
    void userQueryListPendingEntriesUntilOK() {
        ModalDriver<frmEditUserQueryList>::set([&](frmEditUserQueryList& f) {
            QListWidget* users = f.lstAvailableUserQueries();
            for (const char* name : {"qryNew", "qryB", "qryC"}) {
                // qryNew already exists in MSysQueries; INSERT OR IGNORE leaves it as it is and
                // adds only the other two.
                g_oDatabase.Execute(
                    QStringLiteral("INSERT OR IGNORE INTO MSysQueries (Name, SQL) VALUES (?, 'SELECT 1')"),
                    {QString::fromLatin1(name)});
                basEditUserQueryList::frmEditUserQueryList_cmdSelect_OnClick(QString::fromLatin1(name));
            }
            // A pending entry goes without a question; a registered one before it goes after one.
            users->setCurrentRow(users->count() - 2); // qryB
            // qryB is only pending, so it goes without a question.
            f.cmdDelete_Click();
            users->setCurrentRow(0); // qryAll, in two reports
            MessageService::queueAnswer(vb::Yes);
            f.cmdDelete_Click();
            // One box in all: only the question for qryAll, even though two entries were removed.
            QCOMPARE(boxes().size(), 1);
            // The list of pending entries keeps its order, minus the removed qryB.
            QCOMPARE(basEditUserQueryList::pendingQueryNames(), (QStringList{"qryNew", "qryC"}));
            // Nothing chosen: told, nothing removed.
            users->setCurrentRow(-1);
            // With no row selected, the delete reports failure under this routine's title and
            // removes nothing.
            f.cmdDelete_Click();
            QVERIFY(MessageService::lastShown().prompt.endsWith(
                QStringLiteral("Selected User Query could not be deleted.")));
            QCOMPARE(MessageService::lastShown().title,
                     QStringLiteral("basEditUserQueryList::frmEditUserQueryList_OnDelete"));
            // OK writes the pending entries and accepts the dialog.
            f.cmdOK_Click();
            QCOMPARE(f.result(), int(QDialog::Accepted));
        });
        basEditUserQueryList::frmEditUserQueryList_OnShow();
        QStringList added;
        // New entries are given IDs above 2000000000, so this query selects exactly them, in the
        // order they were written.
        for (dao::Recordset rs = g_oDatabase.OpenRecordset(QStringLiteral(
                 "SELECT QueryName FROM tblUserQueries WHERE QueryID > 2000000000 ORDER BY QueryID"));
             !rs.isEOF(); rs.MoveNext())
            added << rs.Fields(0).toString();
        QCOMPARE(added, (QStringList{"qryNew", "qryC"}));
        // qryAll was removed at the moment it was confirmed and stays gone after OK.
        QVERIFY(!column(2, "QueryName").isValid());
    }

    // --- destination ---

    void destinationKeepsARecordPerQueryUntilOK() {
        // Snapshot of tblUserQueries, so that Cancel can be shown to write nothing.
        const QString before = userQueriesDump();
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            // Opened for ID 2, the list shows qryAll with its stored template, sheet, row 4 and
            // column 2.
            QCOMPARE(f.cboQueryName()->currentText(), QStringLiteral("qryAll"));
            QCOMPARE(f.lblQueryID()->text(), QStringLiteral("2"));
            QCOMPARE(f.lblAuthor()->text(), QStringLiteral("jdoe"));
            QCOMPARE(f.txtDestination(0)->text(), QStringLiteral("/data/t.xls"));
            QCOMPARE(f.txtDestination(1)->text(), QStringLiteral("Data"));
            QCOMPARE(f.txtDestination(2)->text(), QStringLiteral("4"));
            QCOMPARE(f.txtDestination(3)->text(), QStringLiteral("2"));
            // The stored macros hold an empty middle entry, which shows as an empty middle row.
            // The labels in column 0 number the rows 1 to 3.
            QCOMPARE(gridColumn(*f.msflxExcelMacros(), 1), (QStringList{"A", "", "B"}));
            QCOMPARE(gridColumn(*f.msflxExcelMacros(), 0), (QStringList{"1", "2", "3"}));
            f.txtDestination(1)->setText(QStringLiteral("Summary"));
            // Validating copies the boxes into the working record of the shown query, and only
            // into memory.
            f.txtDestination_Validate();
            // Nothing saved yet: empty texts, the run's own target cell and one empty macro row.
            choose(f.cboQueryName(), QStringLiteral("qryUpTo"));
            QCOMPARE(f.lblAuthor()->text(), QString());
            QCOMPARE(f.txtDestination(0)->text(), QString());
            QCOMPARE(f.txtDestination(2)->text(), QStringLiteral("1"));
            QCOMPARE(f.txtDestination(3)->text(), QStringLiteral("1"));
            QCOMPARE(gridColumn(*f.msflxExcelMacros(), 1), QStringList{QString()});
            // Coming back to qryAll shows the sheet typed earlier, held in its working record.
            choose(f.cboQueryName(), QStringLiteral("qryAll"));
            QCOMPARE(f.txtDestination(1)->text(), QStringLiteral("Summary"));
            f.cmdCancel_Click();
        });
        basQueryDestination::frmQueryDestination_OnShow(2);
        QCOMPARE(userQueriesDump(), before);
        QVERIFY(boxes().isEmpty());
    }

    // Each edit is checked through the working records that basQueryDestination::records()
    // returns, index 0 being qryAll.
    void destinationTakesTheValuesWhenTheUserLeavesThem() {
        // Real keys on a shown dialog: leaving a box or the grid stores the shown query's values,
        // a message box taking the focus does not, and the list takes no typed characters.
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            f.show();
            QVERIFY(QTest::qWaitForWindowActive(&f));
            f.txtDestination(1)->setFocus();
            QTRY_VERIFY(f.txtDestination(1)->hasFocus());
            f.txtDestination(1)->selectAll();
            QTest::keyClicks(f.txtDestination(1), QStringLiteral("Week"));
            // Tab leaves the box, and leaving stores the new sheet name in the record.
            QTest::keyClick(f.txtDestination(1), Qt::Key_Tab);
            QCOMPARE(basQueryDestination::records().at(0).ExcelSheetName, QStringLiteral("Week"));
            // A row the worksheet does not have: one box when leaving, the box painted red.
            f.txtDestination(2)->setFocus();
            QTRY_VERIFY(f.txtDestination(2)->hasFocus());
            f.txtDestination(2)->selectAll();
            // 70000 is beyond the 65,536 rows a .xls worksheet has, so the row is refused.
            QTest::keyClicks(f.txtDestination(2), QStringLiteral("70000"));
            QTest::keyClick(f.txtDestination(2), Qt::Key_Tab);
            QCOMPARE(boxes().size(), 1);
            QVERIFY(FieldMarks::isPaintedInvalid(f.txtDestination(2)));
            // The refused row is not taken; the record keeps the 4 it had.
            QCOMPARE(basQueryDestination::records().at(0).ExcelTargetRow, 4);
            f.txtDestination(2)->setFocus();
            f.txtDestination(2)->selectAll();
            // No Tab this time, so the 7 is only taken when focus later leaves for the grid.
            QTest::keyClicks(f.txtDestination(2), QStringLiteral("7"));
            // Typing into the macro grid, then leaving it for the list of queries.
            FlexGrid& grid = *f.msflxExcelMacros();
            grid.setFocus();
            QTRY_VERIFY(grid.hasFocus());
            // Row 2 is the empty middle macro, filled by typing straight into the grid.
            grid.setCurrentCell(2, 1);
            QTest::keyClicks(&grid, QStringLiteral("Fit"));
            // Leaving the grid for the list stores both the pending row box value and the macros.
            f.cboQueryName()->setFocus();
            QTRY_VERIFY(f.cboQueryName()->hasFocus());
            // Leaving the column box while the row was still refused told it once more; the row
            // taken, nothing more is told.
            QCOMPARE(boxes().size(), 2);
            QCOMPARE(basQueryDestination::records().at(0).ExcelTargetRow, 7);
            // The typed macro replaced the empty middle entry.
            QCOMPARE(basQueryDestination::records().at(0).Macros, (QStringList{"A", "Fit", "B"}));
            // The list ignores typed characters, so "q" changes nothing.
            QTest::keyClicks(f.cboQueryName(), QStringLiteral("q"));
            QCOMPARE(f.cboQueryName()->currentIndex(), 0);
            // Down chooses the next query, ID 3; Up goes back to qryAll, whose edits are still
            // shown.
            QTest::keyClick(f.cboQueryName(), Qt::Key_Down);
            QCOMPARE(f.lblQueryID()->text(), QStringLiteral("3"));
            QTest::keyClick(f.cboQueryName(), Qt::Key_Up);
            QCOMPARE(f.txtDestination(1)->text(), QStringLiteral("Week"));
            QCOMPARE(gridColumn(grid, 1), (QStringList{"A", "Fit", "B"}));
            f.cmdCancel_Click();
        });
        basQueryDestination::frmQueryDestination_OnShow(2);
        // Cancel wrote nothing, so the database still holds the original sheet name.
        QCOMPARE(column(2, "ExcelSheetName").toString(), QStringLiteral("Data"));
    }

    void destinationSaysASheetNeedsATemplate() {
        // qryUpTo has no template (Null): a sheet typed for it is marked, and the mark goes once a
        // template is given.
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            showActive(f);
            // Opened for ID 1, which is qryUpTo.
            QCOMPARE(f.lblQueryID()->text(), QStringLiteral("1"));
            focusOn(f.txtDestination(1));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Catch"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // A sheet without a template is marked on both boxes, each with the same tooltip.
            QVERIFY(FieldMarks::isPaintedInvalid(f.txtDestination(1)));
            QCOMPARE(f.txtDestination(1)->toolTip(), frmQueryDestination::SheetNeedsTemplateText());
            QCOMPARE(f.txtDestination(0)->toolTip(), frmQueryDestination::SheetNeedsTemplateText());
            focusOn(f.txtDestination(0));
            // Typing a template and leaving the box removes both marks at once.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("/t/catch.xls"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!FieldMarks::isPaintedInvalid(f.txtDestination(1)));
            QVERIFY(!FieldMarks::isPaintedInvalid(f.txtDestination(0)));
            f.cmdCancel_Click();
        });
        basQueryDestination::frmQueryDestination_OnShow(1);
        // The mark is the only feedback; no message box is shown.
        QVERIFY(boxes().isEmpty());
    }

    void destinationOKByItsAccessKeyTakesTheMacroBeingTyped() {
        // A macro typed into the grid and not yet left when OK comes by its access key (the button
        // takes no focus) is written with the rest.
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            f.show();
            QVERIFY(QTest::qWaitForWindowActive(&f));
            FlexGrid& grid = *f.msflxExcelMacros();
            grid.setFocus();
            QTRY_VERIFY(grid.hasFocus());
            grid.setCurrentCell(2, 1);
            // The macro is typed while the grid keeps focus and is never left before OK.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Fit"));
            MessageService::queueAnswer(vb::Yes); // the query is in more than one report: save anyway
            // Alt+O presses OK through its access key without moving focus, so OK itself has to
            // take the pending macro.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
            // The dialog closes once OK has finished, so the test polls until it is hidden.
            QTRY_VERIFY(!f.isVisible());
            QCOMPARE(f.result(), int(QDialog::Accepted));
        });
        basQueryDestination::frmQueryDestination_OnShow(2);
        // The typed "Fit" fills the empty middle entry, and macros are stored joined by '/'.
        QCOMPARE(column(2, "ExcelMacros").toString(), QStringLiteral("A/Fit/B"));
    }

    // Opened for ID 10, qryYear, which has no destination saved yet.
    void destinationOKWritesTheChangedQueries() {
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            // The surrounding blanks are trimmed before storing.
            f.txtDestination(0)->setText(QStringLiteral(" /t/year.xls "));
            f.txtDestination(2)->setText(QStringLiteral("3"));
            // The macro texts are trimmed too, and an empty middle row is kept as an empty entry.
            setColumn(*f.msflxExcelMacros(), 1, {QStringLiteral(" Tidy "), QString(), QStringLiteral("Sum")});
            f.txtDestination_Validate();
            // Switching queries after validating shows that the qryYear record keeps its edits
            // until OK.
            choose(f.cboQueryName(), QStringLiteral("qryAll"));
            f.cmdOK_Click();
            QCOMPARE(f.result(), int(QDialog::Accepted));
        });
        basQueryDestination::frmQueryDestination_OnShow(10);
        QVERIFY(boxes().isEmpty());
        QCOMPARE(column(10, "ExcelTemplate").toString(), QStringLiteral("/t/year.xls"));
        QCOMPARE(column(10, "ExcelTargetRow").toInt(), 3);
        // No column was typed, so the default of 1 is stored.
        QCOMPARE(column(10, "ExcelTargetColumn").toInt(), 1);
        QCOMPARE(column(10, "ExcelMacros").toString(), QStringLiteral("Tidy//Sum"));
        // The changed query is stamped with the current user.
        QCOMPARE(column(10, "Author").toString(), me());
        // Queries nobody changed keep what they had, their author too.
        QCOMPARE(column(2, "ExcelMacros").toString(), QStringLiteral("A//B"));
        QCOMPARE(column(2, "Author").toString(), QStringLiteral("jdoe"));
        // ID 1 stays all Null; nothing is written for an untouched query.
        QVERIFY(dao::isNull(column(1, "ExcelTemplate")));
        QVERIFY(dao::isNull(column(1, "ExcelTargetRow")));
        QVERIFY(dao::isNull(column(1, "Author")));

        // The stored "Tidy//Sum" comes back as three rows.
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            QCOMPARE(gridColumn(*f.msflxExcelMacros(), 1), (QStringList{"Tidy", "", "Sum"}));
            f.cmdCancel_Click();
        });
        basQueryDestination::frmQueryDestination_OnShow(10);
    }

    // Each row gives the template path, the texts typed for row and column, the values the record
    // holds afterwards, which box is refused and the reason in the box.
    void destinationTargetCellWithinTheWorksheet_data() {
        QTest::addColumn<QString>("templatePath");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("col");
        // What the record holds afterwards: a refused row keeps the row and column it had (4, 2);
        // a refused column keeps only the column.
        QTest::addColumn<int>("storedRow");
        QTest::addColumn<int>("storedColumn");
        QTest::addColumn<QString>("refusedBox"); // "" none, else "row" or "column"
        QTest::addColumn<QString>("reason");
        // The last cell of a .xls worksheet is row 65,536, column 256, and both limits are
        // accepted.
        QTest::newRow("last cell of .xls") << "/t/a.xls"
                                           << "65536"
                                           << "256" << 65536 << 256 << ""
                                           << "";
        // Without a template the .xls limits apply, so 65537 is one row too many.
        QTest::newRow("no template: .xls") << ""
                                           << "65537"
                                           << "1" << 4 << 2 << "row"
                                           << "The target row must be a number from 1 to 65,536.";
        QTest::newRow("column 257") << "/t/a.xls"
                                    << "1"
                                    << "257" << 1 << 2 << "column"
                                    << "The target column must be a number from 1 to 256.";
        // A .xlsx template allows 1,048,576 rows and 16,384 columns.
        QTest::newRow("last cell of .xlsx") << "/t/a.xlsx"
                                            << "1048576"
                                            << "16384" << 1048576 << 16384 << ""
                                            << "";
        QTest::newRow("row 0") << "/t/a.xls"
                               << "0"
                               << "1" << 4 << 2 << "row"
                               << "The target row must be a number from 1 to 65,536.";
        // The blanks around " 3 " are ignored, and 2.6 is rounded to 3 rather than truncated to 2.
        QTest::newRow("blanks and a fraction") << "/t/a.xls"
                                               << " 3 "
                                               << "2.6" << 3 << 3 << ""
                                               << "";
        // A letter is not read as a column name; it fails with a type mismatch.
        QTest::newRow("letter C") << "/t/a.xls"
                                  << "5"
                                  << "C" << 5 << 2 << "column"
                                  << "Type mismatch";
        // An empty row box also fails with a type mismatch, and the record keeps both row 4 and
        // column 2.
        QTest::newRow("empty row") << "/t/a.xls"
                                   << ""
                                   << "2" << 4 << 2 << "row"
                                   << "Type mismatch";
    }
    void destinationTargetCellWithinTheWorksheet() {
        QFETCH(QString, templatePath);
        QFETCH(QString, row);
        QFETCH(QString, col);
        QFETCH(int, storedRow);
        QFETCH(int, storedColumn);
        QFETCH(QString, refusedBox);
        QFETCH(QString, reason);
        // qryAll in one report only: OK asks nothing about other reports.
        g_oDatabase.Execute(
            QStringLiteral("DELETE FROM tblExportableResults_UserQueries WHERE OutputID = 2"));
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            f.txtDestination(0)->setText(templatePath);
            f.txtDestination(2)->setText(row);
            f.txtDestination(3)->setText(col);
            f.txtDestination_Validate();
            // The working record of the query currently shown in the list.
            const QueryDestination& r = basQueryDestination::records().at(f.cboQueryName()->currentIndex());
            QCOMPARE(r.ExcelTargetRow, storedRow);
            QCOMPARE(r.ExcelTargetColumn, storedColumn);
            // Only the refused box is painted, never both.
            QCOMPARE(FieldMarks::isPaintedInvalid(f.txtDestination(2)), refusedBox == QLatin1String("row"));
            QCOMPARE(FieldMarks::isPaintedInvalid(f.txtDestination(3)),
                     refusedBox == QLatin1String("column"));
            if (refusedBox.isEmpty()) {
                QVERIFY(boxes().isEmpty());
            } else {
                // The refusal box names the routine that validates and adds the reason between
                // fixed texts.
                QCOMPARE(boxes(),
                         QStringList{QStringLiteral("basQueryDestination::frmQueryDestination_UpdateUDT: "
                                                    "Error: ") +
                                     reason +
                                     QStringLiteral("\r\n\r\nUnexpected error updating user activity.")});
                // OK tells it again and still writes every query, this one with what was taken.
                f.cmdOK_Click();
                QCOMPARE(boxes().size(), 2);
            }
            // After OK the dialog is already accepted; the Cancel click covers the rows where no
            // refusal occurred.
            f.cmdCancel_Click();
        });
        basQueryDestination::frmQueryDestination_OnShow(2);
        // Where a value was refused, OK still wrote what the record held.
        if (!refusedBox.isEmpty()) {
            QCOMPARE(column(2, "ExcelTargetRow").toInt(), storedRow);
            QCOMPARE(column(2, "ExcelTargetColumn").toInt(), storedColumn);
        }
    }

    // File choices are answered through MessageService: an empty queued text acts as a cancelled
    // dialog.
    void destinationTemplateDialog() {
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            // Cancelled: the query keeps its template.
            MessageService::queueText(QString());
            f.cmdTemplate_Click();
            QCOMPARE(f.txtDestination(0)->text(), QStringLiteral("/data/t.xls"));
            QVERIFY(!FieldMarks::isPaintedInvalid(f.txtDestination(0)));
            // The last thing shown was the file dialog, of kind "open", with its title naming the
            // query and its filter list.
            const MessageService::Shown asked = MessageService::lastShown();
            QCOMPARE(asked.kind, QStringLiteral("open"));
            QCOMPARE(asked.title, QStringLiteral("Location of the Excel template to use with qryAll"));
            QCOMPARE(asked.filter, QStringLiteral("All Files (*.*)|*.*|Excel Files (*.xls)|*.xls"));

            // Any path inside the sandbox works; the file itself need not exist.
            const QString chosen = box->path(QStringLiteral("templates/week.xls"));
            MessageService::queueText(chosen);
            f.cmdTemplate_Click();
            QCOMPARE(f.txtDestination(0)->text(), chosen);
            // The chosen file is put in the box and the working record at once.
            QCOMPARE(basQueryDestination::records().at(0).ExcelTemplate, chosen);
            MessageService::queueText(QString());
            f.cmdTemplate_Click();
            // The next dialog opens in the folder of the template chosen before, with a trailing
            // separator.
            QCOMPARE(MessageService::lastShown().initialDir, box->path(QStringLiteral("templates/")));
            MessageService::queueAnswer(vb::Yes); // qryAll's other report takes the template too
            f.cmdOK_Click();
        });
        basQueryDestination::frmQueryDestination_OnShow(2);
        // OK wrote the chosen template for ID 2.
        QCOMPARE(column(2, "ExcelTemplate").toString(), box->path(QStringLiteral("templates/week.xls")));
    }

    void destinationMacroRows() {
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            // qryAll's grid starts with three macro rows, the middle one empty.
            FlexGrid& grid = *f.msflxExcelMacros();
            // Add Row points at the empty row instead of adding one.
            f.cmdAddRow_Click();
            // Add Row did not add a fourth data row; it moved to the empty row 2 and marked it.
            QCOMPARE(grid.Rows(), 4);
            QCOMPARE(grid.Row(), 2);
            QCOMPARE(grid.CellBackColor(), FieldMarks::invalidColor());
            grid.setTextMatrix(2, 1, QStringLiteral("Mid"));
            // With no empty row left, Add Row appends row 4 and numbers it "4".
            f.cmdAddRow_Click();
            QCOMPARE(grid.Rows(), 5);
            QCOMPARE(grid.TextMatrix(4, 0), QStringLiteral("4"));
            // Leaving a box marks the first empty macro row.
            grid.setCurrentCell(1, 1);
            f.txtDestination_Validate();
            QCOMPARE(grid.Row(), 4);
            QCOMPARE(grid.CellBackColor(), FieldMarks::invalidColor());
            // Rows are numbered again after a removal; the last one stays.
            grid.setCurrentCell(1, 1);
            // Removing row 1 renumbers the rest 1 to 3 and shifts their texts up.
            f.cmdDeleteRow_Click();
            QCOMPARE(gridColumn(grid, 0), (QStringList{"1", "2", "3"}));
            QCOMPARE(gridColumn(grid, 1), (QStringList{"Mid", "B", ""}));
            // Three further removals leave one data row. A removal of the last data row is
            // refused, so the grid stops at two rows.
            for (int i = 0; i < 3; ++i)
                f.cmdDeleteRow_Click();
            QCOMPARE(grid.Rows(), 2);
            // One empty macro row is never marked.
            grid.setTextMatrix(1, 1, QString());
            grid.setCellBackColor(1, 1, QColor());
            f.txtDestination_Validate();
            QVERIFY(!grid.cellBackColor(1, 1).isValid());
            QVERIFY(boxes().isEmpty());
            MessageService::queueAnswer(vb::Yes); // qryAll's other report takes the macros too
            f.cmdOK_Click();
        });
        basQueryDestination::frmQueryDestination_OnShow(2);
        // A single empty row is stored as an empty string, not as Null.
        QCOMPARE(column(2, "ExcelMacros").toString(), QString(QLatin1String("")));
    }

    void destinationNoQueryChosen() {
        // An ID that no listed query has: nothing is shown and every update says so.
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            // ID 999 matches no listed query, so nothing is chosen and the ID label stays empty.
            QCOMPARE(f.cboQueryName()->currentIndex(), -1);
            QCOMPARE(f.lblQueryID()->text(), QString());
            // Validating with nothing chosen reports an error under the routine's title.
            f.txtDestination_Validate();
            QCOMPARE(MessageService::lastShown().title,
                     QStringLiteral("basQueryDestination::frmQueryDestination_UpdateUDT"));
            f.cmdCancel_Click();
        });
        basQueryDestination::frmQueryDestination_OnShow(999);
        // The large ID is listed and chosen like any other.
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            // The list holds the entry with the largest ID, which refers to a saved query named
            // qryGone.
            QCOMPARE(f.lblQueryID()->text(), QStringLiteral("2000000000"));
            QCOMPARE(f.cboQueryName()->currentText(), QStringLiteral("qryGone"));
            f.cmdCancel_Click();
        });
        basQueryDestination::frmQueryDestination_OnShow(2000000000);
    }

    void okThatCannotWriteKeepsEverything() {
        const QString before = userQueriesDump();
        // The short lock timeout makes the blocked writes give up quickly instead of waiting.
        g_oWorkspace.setLockTimeout(100);
        // Another process holds a write lock on the database, so every write from OK fails.
        testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Write);
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            f.txtDestination(1)->setText(QStringLiteral("Other"));
            MessageService::queueAnswer(vb::Yes); // qryAll's other report takes it too
            f.cmdOK_Click();
            // A failed write leaves the dialog open, with nothing accepted and the typed values
            // still in place.
            QCOMPARE(f.result(), int(QDialog::Rejected)); // still open, with the edits
            QCOMPARE(f.txtDestination(1)->text(), QStringLiteral("Other"));
            QVERIFY(MessageService::lastShown().prompt.endsWith(
                QStringLiteral("Unable to save destination information on one or more queries.")));
            f.cmdCancel_Click();
        });
        basQueryDestination::frmQueryDestination_OnShow(2);
        ModalDriver<frmQueryParameters>::set([&](frmQueryParameters& f) {
            // The parameter editor hits the same lock on OK.
            f.msflxQueryParameters()->setTextMatrix(1, 1, QStringLiteral("x"));
            // Leaving the grid stores the edit in the working record before OK tries to write it.
            f.msflxQueryParameters_Leave();
            MessageService::queueAnswer(vb::Yes); // qryAll's other report takes it too
            f.cmdOK_Click();
            QCOMPARE(f.result(), int(QDialog::Rejected));
            QVERIFY(MessageService::lastShown().prompt.endsWith(
                QStringLiteral("Unable to save query parameter information on one or more queries.")));
            f.cmdCancel_Click();
        });
        basQueryParameters::frmQueryParameters_OnShow(2);
        ModalDriver<frmEditUserQueryList>::set([&](frmEditUserQueryList& f) {
            // The user query editor fails the same way when OK writes the pending entry.
            basEditUserQueryList::frmEditUserQueryList_cmdSelect_OnClick(QStringLiteral("qryNew"));
            f.cmdOK_Click();
            QCOMPARE(f.result(), int(QDialog::Rejected));
            QCOMPARE(MessageService::lastShown().title,
                     QStringLiteral("basEditUserQueryList::frmEditUserQueryList_cmdOK_OnClick"));
            f.cmdCancel_Click();
        });
        basEditUserQueryList::frmEditUserQueryList_OnShow();
        // None of the three OKs wrote anything to tblUserQueries.
        QCOMPARE(userQueriesDump(), before);
    }

    // --- parameters ---

    void parameterGrid_data() {
        // Each row gives the query, the parameter names and values the grid shows, and the text
        // stored after OK.
        QTest::addColumn<qint32>("queryID");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("stored");
        // qryYear has three parameters but only "2005" is stored, so the grid shows two empty
        // values, and OK stores "2005//", which counts as a change.
        QTest::newRow("2005 and two empty") << qint32(10) << QStringList{"Year", "Species", "Gear"}
                                            << QStringList{"2005", "", ""} << "2005//";
        // qryBetween has two parameters and three stored values. The extra value gets a row with
        // an empty name, and "1/2/3" is stored back unchanged.
        QTest::newRow("more values than parameters")
            << qint32(3) << QStringList{"First", "Last", ""} << QStringList{"1", "2", "3"} << "1/2/3";
        // A query without parameters shows a single empty row, and its Null value reads back as an
        // empty string, which is unchanged.
        QTest::newRow("no parameters, nothing stored")
            << qint32(12) << QStringList{""} << QStringList{""} << "";
    }
    void parameterGrid() {
        QFETCH(qint32, queryID);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        QFETCH(QString, stored);
        // The author is recorded beforehand so the test can tell whether OK stamped the row.
        const QString storedBefore = column(queryID, "DefaultQueryParameters").toString();
        const QString authorBefore = column(queryID, "Author").toString();
        ModalDriver<frmQueryParameters>::set([&](frmQueryParameters& f) {
            QCOMPARE(f.lblQueryID()->text(), QString::number(queryID));
            QCOMPARE(gridColumn(*f.msflxQueryParameters(), 0), names);
            QCOMPARE(gridColumn(*f.msflxQueryParameters(), 1), values);
            // Leaving the grid copies the grid column into the shown query's record.
            f.msflxQueryParameters_Leave();
            QCOMPARE(basQueryParameters::records().at(f.cboQueryName()->currentIndex()).Values, values);
            f.cmdOK_Click();
        });
        basQueryParameters::frmQueryParameters_OnShow(queryID);
        QVERIFY(boxes().isEmpty());
        QCOMPARE(column(queryID, "DefaultQueryParameters").toString(), stored);
        // Written, and stamped with the user, only when the values changed.
        QCOMPARE(column(queryID, "Author").toString(), stored == storedBefore ? authorBefore : me());
        // ID 1 was not opened, and its stored "5" is untouched.
        QCOMPARE(column(1, "DefaultQueryParameters").toString(), QStringLiteral("5"));
    }

    // ID 2000000000 names a saved query that does not exist, so the grid stays empty and a
    // critical message is shown.
    void parameterGridOfAGoneSavedQuery() {
        ModalDriver<frmQueryParameters>::set([&](frmQueryParameters& f) {
            const FlexGrid& grid = *f.msflxQueryParameters();
            // Every cell, header included, is empty.
            for (int row = 0; row < grid.Rows(); ++row)
                for (int col = 0; col < grid.Cols(); ++col)
                    QVERIFY(grid.TextMatrix(row, col).isEmpty());
            f.cmdCancel_Click();
        });
        basQueryParameters::frmQueryParameters_OnShow(2000000000);
        const MessageService::Shown shown = MessageService::lastShown();
        QCOMPARE(shown.title, QStringLiteral("basQueryParameters::UpdateContentsParameterGrid"));
        // The mask keeps only the icon bits of the style, which must be the critical icon.
        QCOMPARE(shown.style & 0xF0, int(vb::Critical));
        QVERIFY(shown.prompt.endsWith(
            QStringLiteral("Whoa there cowboy!  The query was not found in the database!  "
                           "Please update your list of available user queries.")));
    }

    // The grid's values are copied to every listed query that has a parameter of the same name,
    // matched with letter case.
    void assignToAll() {
        // The entry for the gone saved query is removed first, so only queries with real
        // parameters are listed.
        g_oDatabase.Execute(QStringLiteral("DELETE FROM tblUserQueries WHERE QueryID = 2000000000"));
        const QString before = userQueriesDump();
        ModalDriver<frmQueryParameters>::set([&](frmQueryParameters& f) {
            FlexGrid& grid = *f.msflxQueryParameters();
            // The blanks around " 10 " are trimmed, so "10" is what the other queries receive.
            grid.setTextMatrix(1, 1, QStringLiteral(" 10 "));
            grid.setTextMatrix(2, 1, QStringLiteral("20"));
            // The copy is kept in the working records only; Cancel at the end shows that nothing
            // is written.
            f.cmdParameterEquivalence_Click();
            QVERIFY(boxes().isEmpty());
            // Finds a query's working values by its position in the list, which is also its index
            // in records().
            const auto valuesOf = [&](const QString& name) {
                return basQueryParameters::records().at(f.cboQueryName()->findText(name)).Values;
            };
            // "Last" sits first in qryRange; "first" differs by letter case and is left alone.
            QCOMPARE(valuesOf(QStringLiteral("qryRange")), (QStringList{"20", "8"}));
            // The shown query takes the grid's values, cut to its parameters.
            QCOMPARE(valuesOf(QStringLiteral("qryBetween")), (QStringList{"10", "20"}));
            // qryYear shares no parameter name and keeps its "2005".
            QCOMPARE(valuesOf(QStringLiteral("qryYear")), QStringList{"2005"});
            // Shown when chosen.
            choose(f.cboQueryName(), QStringLiteral("qryRange"));
            // Choosing qryRange shows the values it received.
            QCOMPARE(gridColumn(grid, 1), (QStringList{"20", "8"}));
            // A query without parameters gives nothing.
            choose(f.cboQueryName(), QStringLiteral("qryAll"));
            // qryAll has no parameters, so a copy from it has nothing to match and changes no
            // other query.
            grid.setTextMatrix(1, 1, QStringLiteral("x"));
            f.cmdParameterEquivalence_Click();
            QCOMPARE(valuesOf(QStringLiteral("qryRange")), (QStringList{"20", "8"}));
            f.cmdCancel_Click();
        });
        basQueryParameters::frmQueryParameters_OnShow(3);
        // Assign to All writes nothing by itself, and Cancel discards it.
        QCOMPARE(userQueriesDump(), before);
    }

    // --- what the two editors share: the query list, the grid's keys, OK on a shared query ---

    void changingTheQueryKeepsWhatWasTyped_data() {
        QTest::addColumn<bool>("destination");
        QTest::newRow("destination") << true;
        QTest::newRow("parameters") << false;
    }
    void changingTheQueryKeepsWhatWasTyped() {
        // Typed for qryAll (destination) or qryBetween (parameters), then the wheel over the list
        // chooses the next query. The typing is kept, shows again when the query comes back and
        // OK writes it.
        QFETCH(bool, destination);
        // The entry for the gone saved query is removed, so that the wheel's next entry after the
        // shown query is a real one.
        g_oDatabase.Execute(QStringLiteral("DELETE FROM tblUserQueries WHERE QueryID = 2000000000"));
        // Types into whatever has focus, checks that focus never moved, then turns the wheel once
        // over the list. The next query must be chosen and the dialog must stay open.
        const auto typeAndSwitch = [&](QDialog& f, QComboBox* list, QWidget* typedInto, const QString& text) {
            const int before = list->currentIndex();
            QTest::keyClicks(QApplication::focusWidget(), text);
            QCOMPARE(QApplication::focusWidget(), typedInto);
            wheelDown(list);
            QCOMPARE(list->currentIndex(), before + 1);
            QVERIFY(f.isVisible());
        };
        // qryAll is in two reports, so the destination OK asks one question; the parameter editor
        // opens on qryBetween and asks none.
        MessageService::queueAnswer(vb::Yes); // qryAll is shared: OK asks
        if (destination) {
            ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
                showActive(f);
                focusOn(f.txtDestination(1));
                // Selecting all makes the typed text replace the sheet name rather than add to it.
                f.txtDestination(1)->selectAll();
                typeAndSwitch(f, f.cboQueryName(), f.txtDestination(1), QStringLiteral("Week"));
                // The wheel moved away before Tab, and the typing was still stored for qryAll.
                QCOMPARE(basQueryDestination::records().at(0).ExcelSheetName, QStringLiteral("Week"));
                QCOMPARE(f.lblQueryID()->text(), QStringLiteral("3"));
                // Coming back to qryAll shows the kept typing.
                f.cboQueryName()->setCurrentIndex(0);
                QCOMPARE(f.txtDestination(1)->text(), QStringLiteral("Week"));
                QTest::mouseClick(f.button(QStringLiteral("cmdOK")), Qt::LeftButton);
            });
            basQueryDestination::frmQueryDestination_OnShow(2);
            QCOMPARE(column(2, "ExcelSheetName").toString(), QStringLiteral("Week"));
        } else {
            ModalDriver<frmQueryParameters>::set([&](frmQueryParameters& f) {
                showActive(f);
                FlexGrid& grid = *f.msflxQueryParameters();
                focusOn(&grid);
                // Backspace removes the "2" in row 2, so the typed "9" replaces it: 1, 9, 3.
                grid.setCurrentCell(2, 1);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
                typeAndSwitch(f, f.cboQueryName(), &grid, QStringLiteral("9"));
                const int between = f.cboQueryName()->findText(QStringLiteral("qryBetween"));
                // The values were stored under qryBetween even though the list moved on.
                QCOMPARE(basQueryParameters::records().at(between).Values, (QStringList{"1", "9", "3"}));
                f.cboQueryName()->setCurrentIndex(between);
                QCOMPARE(gridColumn(grid, 1), (QStringList{"1", "9", "3"}));
                QTest::mouseClick(f.button(QStringLiteral("cmdOK")), Qt::LeftButton);
            });
            basQueryParameters::frmQueryParameters_OnShow(3);
            QCOMPARE(column(3, "DefaultQueryParameters").toString(), QStringLiteral("1/9/3"));
        }
        // Nothing told but the question about qryAll's other report.
        QCOMPARE(boxes().size(), destination ? 1 : 0);
    }

    void deleteKeyEmptiesTheCurrentCell_data() {
        QTest::addColumn<bool>("destination");
        QTest::newRow("macro grid") << true;
        QTest::newRow("parameter grid") << false;
    }
    void deleteKeyEmptiesTheCurrentCell() {
        QFETCH(bool, destination);
        // Delete empties the current cell entirely, and OK writes the emptied cell.
        const auto deleteFirstCell = [](QDialog& f, FlexGrid& grid) {
            showActive(f);
            focusOn(&grid);
            grid.setCurrentCell(1, 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            QCOMPARE(grid.TextMatrix(1, 1), QString());
            QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        };
        if (destination) {
            MessageService::queueAnswer(vb::Yes); // qryAll is in another report too
            ModalDriver<frmQueryDestination>::set(
                [&](frmQueryDestination& f) { deleteFirstCell(f, *f.msflxExcelMacros()); });
            // The second argument is the report the editor was opened for; the fixture's qryAll is
            // also in another report, hence the question.
            basQueryDestination::frmQueryDestination_OnShow(2, 1);
            // The emptied first macro stays as an empty leading entry: "A//B" becomes "//B".
            QCOMPARE(column(2, "ExcelMacros").toString(), QStringLiteral("//B"));
        } else {
            ModalDriver<frmQueryParameters>::set(
                [&](frmQueryParameters& f) { deleteFirstCell(f, *f.msflxQueryParameters()); });
            basQueryParameters::frmQueryParameters_OnShow(3, 1);
            // The emptied first parameter leaves "1/2/3" as "/2/3".
            QCOMPARE(column(3, "DefaultQueryParameters").toString(), QStringLiteral("/2/3"));
        }
    }

    void enterInADestinationBoxOpensNoFileDialog() {
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            showActive(f);
            // Both Return and the keypad Enter are pressed in each of the four boxes.
            for (int i = 0; i < 4; ++i) {
                focusOn(f.txtDestination(i));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
            }
            QVERIFY(f.isVisible());
            QVERIFY(MessageService::shown().isEmpty());
            // The template button is not the default button, so no Enter press can reach it.
            QVERIFY(!f.button(QStringLiteral("cmdTemplate"))->isDefault());
            f.cmdCancel_Click();
        });
        basQueryDestination::frmQueryDestination_OnShow(2);
    }

    void okOnAQueryOtherReportsShare_data() {
        QTest::addColumn<bool>("destination");
        QTest::addColumn<qint32>("queryID");
        QTest::addColumn<qint32>("reportID");
        // Each row gives the editor, the query, the report it was opened for and the question OK
        // must ask.
        QTest::addColumn<QString>("question"); // empty: OK asks nothing
        const QString tail = QStringLiteral(
            "\r\n\r\nA query's settings are the same in every report that uses it, so the change applies "
            "to those reports too.  Save the changes?");
        // Every case runs once with each editor.
        for (bool destination : {true, false}) {
            const char* editor = destination ? "destination" : "parameters";
            // Opened for report 1, the question names only the other report using qryAll.
            QTest::addRow("%s: opened for one of its two reports", editor)
                << destination << qint32(2) << qint32(1)
                << QStringLiteral("qryAll\r\nThis query is also used by: Output Report") + tail;
            // Opened for no report, every report that uses the query is named.
            QTest::addRow("%s: opened for no report", editor)
                << destination << qint32(2) << qint32(ReportStore::NoID)
                << QStringLiteral("qryAll\r\nThis query is also used by: Output Report, Weekly summary") +
                       tail;
            // ID 3 is used only by report 1, the one it was opened for, so OK asks nothing.
            QTest::addRow("%s: its only report", editor)
                << destination << qint32(3) << qint32(1) << QString();
            // ID 12 is in no report at all, and OK asks nothing.
            QTest::addRow("%s: in no report", editor) << destination << qint32(12) << qint32(1) << QString();
        }
    }
    void okOnAQueryOtherReportsShare() {
        // The setting belongs to the registered query: before OK changes it for other reports too,
        // they are named and the user may go back to the dialog (No), the edits still there.
        QFETCH(bool, destination);
        QFETCH(qint32, queryID);
        QFETCH(qint32, reportID);
        QFETCH(QString, question);
        const QString before = userQueriesDump();
        // Makes an edit and presses OK. When a question is expected it is first answered No: the
        // box must be shown, the dialog stay open, nothing be written and the edit still be there.
        // Then Yes is given.
        const auto pressOK = [&](QDialog& f, const std::function<void()>& edit,
                                 const std::function<void()>& stillThere) {
            showActive(f);
            edit();
            QPushButton* ok = f.findChild<QPushButton*>(QStringLiteral("cmdOK"));
            if (!question.isEmpty()) {
                MessageService::queueAnswer(vb::No);
                QTest::mouseClick(ok, Qt::LeftButton);
                QCOMPARE(boxes(), QStringList{QStringLiteral("Tabulo: ") + question});
                // Yes/No with a warning icon, and No as the default button.
                QCOMPARE(MessageService::lastShown().style,
                         int(vb::YesNo | vb::Exclamation | vb::DefaultButton2));
                QVERIFY(f.isVisible());
                QCOMPARE(userQueriesDump(), before);
                stillThere();
                // The log is emptied so that the next OK is counted on its own.
                MessageService::clear();
                MessageService::queueAnswer(vb::Yes);
            }
            QTest::mouseClick(ok, Qt::LeftButton);
            // After Yes exactly one box has been shown, and none when no question applies.
            QCOMPARE(boxes().size(), question.isEmpty() ? 0 : 1);
            QCOMPARE(f.result(), int(QDialog::Accepted));
        };
        if (destination) {
            ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
                pressOK(
                    f,
                    [&] {
                        focusOn(f.txtDestination(1));
                        f.txtDestination(1)->selectAll();
                        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Shared"));
                    },
                    [&] { QCOMPARE(f.txtDestination(1)->text(), QStringLiteral("Shared")); });
            });
            basQueryDestination::frmQueryDestination_OnShow(queryID, reportID);
            // The edit was written after Yes, or at once when nothing was asked.
            QCOMPARE(column(queryID, "ExcelSheetName").toString(), QStringLiteral("Shared"));
        } else {
            ModalDriver<frmQueryParameters>::set([&](frmQueryParameters& f) {
                FlexGrid& grid = *f.msflxQueryParameters();
                pressOK(
                    f,
                    [&] {
                        focusOn(&grid);
                        grid.setCurrentCell(1, 1);
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
                        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("77"));
                    },
                    [&] { QCOMPARE(grid.TextMatrix(1, 1), QStringLiteral("77")); });
            });
            basQueryParameters::frmQueryParameters_OnShow(queryID, reportID);
            // Only the first value is checked, as the other stored values differ between queries.
            QVERIFY(column(queryID, "DefaultQueryParameters").toString().startsWith(QStringLiteral("77")));
        }
    }

    void okWritesOnlyTheQueriesTheUserChanged_data() {
        QTest::addColumn<bool>("destination");
        QTest::newRow("destination") << true;
        QTest::newRow("parameters") << false;
    }
    void okWritesOnlyTheQueriesTheUserChanged() {
        // One value typed for qryBetween, the other queries (of this report and of others) only
        // looked at: OK writes qryBetween alone.
        QFETCH(bool, destination);
        // Split into one line per row, so that each row can be compared on its own.
        QStringList before = userQueriesDump().split(QLatin1Char('\n'));
        // Chooses each query in turn, qryBetween last, then presses OK.
        const auto lookAtTheOthersAndPressOK = [&](QDialog& f, QComboBox* list) {
            for (const char* name : {"qryAll", "qryYear", "qryUpTo", "qryBetween"}) {
                focusOn(list);
                choose(list, QString::fromLatin1(name));
            }
            QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
            QCOMPARE(f.result(), int(QDialog::Accepted));
        };
        if (destination) {
            ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
                showActive(f);
                focusOn(f.txtDestination(2));
                f.txtDestination(2)->selectAll();
                // The row becomes 5 and Tab stores it in the working record.
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                lookAtTheOthersAndPressOK(f, f.cboQueryName());
            });
            basQueryDestination::frmQueryDestination_OnShow(3, 1);
        } else {
            ModalDriver<frmQueryParameters>::set([&](frmQueryParameters& f) {
                showActive(f);
                FlexGrid& grid = *f.msflxQueryParameters();
                focusOn(&grid);
                grid.setCurrentCell(1, 1);
                // Delete empties the first value before typing, so it becomes "5".
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
                lookAtTheOthersAndPressOK(f, f.cboQueryName());
            });
            basQueryParameters::frmQueryParameters_OnShow(3, 1);
        }
        QVERIFY(boxes().isEmpty());
        const QStringList after = userQueriesDump().split(QLatin1Char('\n'));
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            // The dump's first field is QueryID, so the line starting with "3|" is qryBetween's
            // row.
            if (after[i].startsWith(QLatin1String("3|"))) {
                QVERIFY(after[i] != before[i]);
                // The changed row is stamped with the current user.
                QCOMPARE(column(3, "Author").toString(), me());
            } else {
                // Every other row is unchanged, though all of them were shown.
                QCOMPARE(after[i], before[i]);
            }
        }
    }

    // --- from the Export Assistant ---

    void openedFromTheAssistant() {
        frmExportAssistant::registerWithTabulo();
        // Set by the handlers below, to prove that each editor was opened.
        bool destinationShown = false;
        bool parametersShown = false;
        ModalDriver<frmQueryDestination>::set([&](frmQueryDestination& f) {
            destinationShown = true;
            QCOMPARE(f.cboQueryName()->currentText(), QStringLiteral("qryBetween"));
            f.txtDestination(0)->setText(QStringLiteral("/t/between.xls"));
            f.txtDestination(1)->setText(QStringLiteral("Sheet1"));
            // OK is clicked directly, and writes the new template and sheet for qryBetween.
            f.cmdOK_Click();
        });
        ModalDriver<frmQueryParameters>::set([&](frmQueryParameters& f) {
            parametersShown = true;
            QCOMPARE(f.cboQueryName()->currentText(), QStringLiteral("qryBetween"));
            f.cmdCancel_Click();
        });
        ModalDriver<frmExportAssistant>::set([&](frmExportAssistant& w) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The report list is cleared, so only the user query pane can be active.
            w.lvReports()->clear();
            // The model is pointed at the form's own tree and list, so the nodes it builds are the
            // ones the form's menu acts on.
            basExportAssistant::model().SetNode(w.tvUserQueries(), w.lvUserQueries());
            basExportAssistant::model().InitializeUserQueryNode(QStringLiteral("qryBetween"), 3);
            QTreeWidgetItem* root = w.tvUserQueries()->topLevelItem(0);
            // For each child node: click it, which makes the query tree the active pane, then open
            // the editor from the Edit menu.
            for (CExportAssistant::NodeKind kind :
                 {CExportAssistant::NodeKind::Destination, CExportAssistant::NodeKind::Parameters}) {
                QTreeWidgetItem* node = CExportAssistant::childOfKind(root, kind);
                QVERIFY(node);
                w.tvUserQueries()->setCurrentItem(node);
                QTest::mouseClick(w.tvUserQueries()->viewport(), Qt::LeftButton, {},
                                  w.tvUserQueries()->visualItemRect(node).center());
                QCOMPARE(w.activePane(), frmExportAssistant::Pane::QueryTree);
                w.mnuEditEdit_Click();
            }
            // The destination pane shows what OK saved.
            w.tvUserQueries()->setCurrentItem(
                CExportAssistant::childOfKind(root, CExportAssistant::NodeKind::Destination));
            // Refreshing the pane reads the query's settings again, now that they have been saved.
            QueryEditorSupport::refreshQuerySetting();
            // The first item of the destination pane shows the template that OK saved.
            QCOMPARE(w.lvUserQueries()->topLevelItem(0)->text(0), QStringLiteral("/t/between.xls"));
        });
        // The assistant is opened modally, and its handler runs everything above before the checks
        // that follow.
        QVERIFY(basExportAssistant::ShowExportAssistant());
        QVERIFY(destinationShown);
        QVERIFY(parametersShown);
        QCOMPARE(column(3, "ExcelSheetName").toString(), QStringLiteral("Sheet1"));
    }
};

int main(int argc, char** argv) {
    // A non-negative result means this run was in child mode, and that result is the exit code;
    // only otherwise does the test suite run.
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QApplication app(argc, argv);
    TestQueryEditors t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_query_editors.moc"
