// The catch-interview window: its starting state, lists, date boxes, key filters, species grid and
// the buttons beside the lists.

#include "AppGlobals.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "forms/DataGrid.h"
#include "forms/MaskedDateEdit.h"
#include "forms/MessageService.h"
#include "frmCatchSurveys2002.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

class TestCatchGui : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::unique_ptr<frmCatchSurveys2002> form;

    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    DataGrid* grid() { return child<DataGrid>("vsDef"); }
    QComboBox* species() { return child<QComboBox>("cboSpecies"); }

    QStringList listTexts(QComboBox* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
        return out;
    }
    QStringList gridNames() {
        QStringList out;
        for (int r = 1; r < grid()->Rows(); ++r) out << grid()->shownText(r, 0);
        return out;
    }

    void openDemo() {
        const QString path = box->path(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
        form = std::make_unique<frmCatchSurveys2002>();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    QRect cellRect(int row, int col) {
        return grid()->visualRect(grid()->model()->index(row - grid()->FixedRows(), col));
    }
    void clickCell(int row, int col) {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(row, col).center());
    }
    void paste(QWidget* target, const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keySequence(target, QKeySequence::Paste);
    }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        openDemo();
    }
    void cleanup() {
        form.reset();
        g_oDatabase.Close();
        box.reset();
    }

    void opensInItsStartingState() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Data Entry - Catch Interviews"));
        QCOMPARE(child<QTabWidget>("sstTab")->currentIndex(), 0);
        QCOMPARE(child<QTabWidget>("sstTab")->tabText(0), QStringLiteral("Primary"));
        QCOMPARE(child<QTabWidget>("sstTab")->tabText(1), QStringLiteral("Secondary (Optional)"));
        for (const char* name : {"txtInterviewDate", "txtEpisodeStartDate", "txtEpisodeEndDate"})
            QCOMPARE(child<MaskedDateEdit>(name)->maskedText(), QStringLiteral("__-__-____   __:__"));
        QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("All date formats follow:"));
        QCOMPARE(child<QLabel>("Label2")->text(), QStringLiteral("dd-mm-yyyy   hh:mm"));
        QCOMPARE(child<QLineEdit>("txtGearUnits")->text(), QStringLiteral("1"));
        QVERIFY(child<QCheckBox>("chkCompletedTrip")->isChecked());
        QVERIFY(!child<QCheckBox>("chkPossibleErrors")->isChecked());
        QVERIFY(child<QLabel>("lblHoursFished")->text().isEmpty());

        // Method, band and permit on their first entries; the others without a selection.
        QCOMPARE(child<QComboBox>("cboObservationMethod")->currentText(), QStringLiteral("Catch card"));
        QCOMPARE(child<QComboBox>("cboNativeBand")->currentText(), QStringLiteral("Canyon Band"));
        QCOMPARE(child<QComboBox>("cboPermitNumber")->currentText(), QStringLiteral("CF-2008-0112"));
        for (const char* name : {"cboManagementLocation", "cboPrimaryObserver", "cboPrimaryGearOperator", "cboGearType",
                                 "cboObservationMode", "cboSpecies"}) {
            QCOMPARE(child<QComboBox>(name)->currentIndex(), -1);
            QVERIFY(child<QComboBox>(name)->currentText().isEmpty());
        }
        // Lists are sorted by name and carry the lookup row's ID.
        QCOMPARE(listTexts(child<QComboBox>("cboGearType")),
                 QStringList({"Dip net", "Drift net", "Not Provided", "Set net"}));
        QCOMPARE(child<QComboBox>("cboGearType")->itemData(1).toInt(), 2);
        QCOMPARE(listTexts(species()),
                 QStringList({"Chinook salmon", "Coho salmon", "Not Provided", "Sockeye salmon"}));
        QCOMPARE(child<QComboBox>("cboManagementLocation")->count(), 4);
        QCOMPARE(child<QComboBox>("cboPrimaryObserver")->count(), 5);

        // The grid: header row alone, five columns.
        QCOMPARE(grid()->Rows(), 1);
        QStringList headers;
        for (int c = 0; c < grid()->Cols(); ++c) headers << grid()->TextMatrix(0, c);
        QCOMPARE(headers, QStringList({"Species", "Record Statistics", "Catch", "Release", "Number Marked"}));
        QCOMPARE(child<QLabel>("lblFieldDescr")->text(), QStringLiteral("Field Description"));

        QVERIFY(child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(child<QPushButton>("cmdClearAll")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdUpdate")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdDetele")->isEnabled());
        QVERIFY(child<QLineEdit>("txtPaperSheetID")->hasFocus());
        QCOMPARE(child<QPushButton>("cmdEditSpecies")->toolTip(), QStringLiteral("Edit Species..."));
        QCOMPARE(child<QToolButton>("cmdAddSpeciesToGrid_1")->toolTip(),
                 QStringLiteral("Adds ALL species to the grid for data entry"));
        QVERIFY(!form->IsFindAndEdit());
    }

    void screenshotOnTheDemoDatabase() {
        // A filled-in interview, for people to look at: build/screenshot-catch.png and its second page.
        child<MaskedDateEdit>("txtInterviewDate")->setMaskedText(QStringLiteral("01-07-2008   13:25"));
        child<MaskedDateEdit>("txtEpisodeStartDate")->setMaskedText(QStringLiteral("01-07-2008   10:45"));
        child<MaskedDateEdit>("txtEpisodeEndDate")->setMaskedText(QStringLiteral("01-07-2008   13:15"));
        QTest::keyClick(child<MaskedDateEdit>("txtEpisodeStartDate"), Qt::Key_Tab);
        child<MaskedDateEdit>("txtEpisodeEndDate")->setFocus();
        child<QLineEdit>("txtPaperSheetID")->setFocus();
        child<QLineEdit>("txtPaperSheetID")->setText(QStringLiteral("CI-08-101"));
        child<QComboBox>("cboManagementLocation")->setCurrentIndex(0);
        child<QComboBox>("cboPrimaryObserver")->setCurrentIndex(3);
        child<QComboBox>("cboGearType")->setCurrentIndex(3);
        child<QComboBox>("cboPrimaryGearOperator")->setCurrentIndex(0);
        child<QComboBox>("cboObservationMode")->setCurrentIndex(0);
        species()->setCurrentIndex(0);
        child<QToolButton>("cmdAddSpeciesToGrid_0")->click();
        species()->setCurrentIndex(2);
        child<QToolButton>("cmdAddSpeciesToGrid_0")->click();
        grid()->setTextMatrix(1, 2, QStringLiteral("4"));
        grid()->setTextMatrix(2, 3, QStringLiteral("2"));
        QVERIFY(!child<QLabel>("lblHoursFished")->text().isEmpty());
        const QString dir = QStringLiteral(VOSTRA_BUILD_DIR);
        QVERIFY(form->grab().save(dir + QStringLiteral("/screenshot-catch.png")));
        child<QTabWidget>("sstTab")->setCurrentIndex(1);
        child<QLabel>("lblOtherObserverNames")->setText(QStringLiteral("Ada Fenwick, Tom Birch"));
        child<QPlainTextEdit>("rchCatchNotes")->setPlainText(QStringLiteral("Net checked twice; 'small' fish released."));
        QVERIFY(form->grab().save(dir + QStringLiteral("/screenshot-catch-secondary.png")));
    }
};

QTEST_MAIN(TestCatchGui)
#include "tst_catch_gui.moc"
