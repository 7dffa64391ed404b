// While a survey file is brought up to date as the program opens it, or a first save waits for the
// check of a big file for damage that runs after its open, the program says so in a window of its own,
// with how far it has got and the busy pointer; its windows go on painting, and what the user clicks
// meanwhile is dropped, not done once the work is over.

#include "SurveySchema.h"
#include "TestSupport.h"
#include "WriteRunner.h"
#include "dao/DBEngine.h"
#include "dao/check/FileCheck.h"
#include "forms/KeyboardReturn.h"
#include "forms/ScreenPointer.h"
#include "forms/UpdateProgressWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <limits>

using dao::DBEngine;

namespace {

// Counts the paint events of the progress window.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<UpdateProgressWindow*>(watched)) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Notes what the progress window shows, at every turn of the event loop while it is up, and whether the
// pointer is the busy one meanwhile; `onShown` runs at each of those turns.
class ProgressWatch {
public:
    QStringList texts;
    QList<int> percents;
    bool busyPointer = true;
    std::function<void()> onShown;

    ProgressWatch() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            UpdateProgressWindow* window = UpdateProgressWindow::shown();
            if (!window) return;
            texts << window->text();
            percents << window->percent();
            busyPointer = busyPointer && ScreenPointer::isHourglass();
            if (onShown) onShown();
        });
    }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

class tst_upgrade_progress : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        // As the programs do: when a window closes, the window the user was in has the keyboard again.
        KeyboardReturn::install();
    }
    void anOpenThatBringsTheFileUpToDateSaysSo() {
        const QString path = m_dir.filePath(QStringLiteral("v2.db3"));
        testsupport::runScriptOn(path, QStringLiteral("BEGIN;") + testsupport::earlierDemoScript(2) +
                                           testsupport::finishedOutputScript(6000) +
                                           QStringLiteral("COMMIT;"));
        UpdateProgressWindow::install(QStringLiteral("Vostra"));
        // Checked at its open (the wait for a check in the background has a test of its own).
        const qint64 limit = dao::detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { dao::detail::FileCheck::setForegroundLimit(limit); });
        dao::detail::FileCheck::setForegroundLimit(std::numeric_limits<qint64>::max());

        // The program's main window, with a button the user clicks while the file is brought up to date.
        QWidget main;
        main.resize(300, 200);
        auto* save = new QPushButton(QStringLiteral("Save"), &main);
        save->setGeometry(20, 20, 120, 40);
        int clicks = 0;
        connect(save, &QPushButton::clicked, [&] { ++clicks; });
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QPoint onSave = save->geometry().center();

        PaintCounter counter;
        qApp->installEventFilter(&counter);
        bool clicked = false;
        ProgressWatch watch;
        watch.onShown = [&] {
            if (!clicked) {
                clicked = true;
                QTest::mouseClick(main.windowHandle(), Qt::LeftButton, Qt::NoModifier, onSave);
            }
        };
        const QStringList& texts = watch.texts;
        const QList<int>& percents = watch.percents;
        watch.start();
        DBEngine::CreateWorkspace().OpenDatabase(path).Close();
        watch.stop();
        qApp->removeEventFilter(&counter);
        QCoreApplication::processEvents();

        QVERIFY2(percents.size() > 1, qPrintable(QString::number(percents.size())));
        QVERIFY(clicked);
        QVERIFY(watch.busyPointer);
        QVERIFY(counter.paints > 0);
        QVERIFY(texts.first().startsWith(QLatin1String(
            "Bringing the survey database up to date for this version of Vostra.  Please wait...")));
        QVERIFY(texts.first().endsWith(path));
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QVERIFY(percents.last() > 0);
        QCOMPARE(clicks, 0);
        QVERIFY(!UpdateProgressWindow::shown());
        QVERIFY(!ScreenPointer::isHourglass());

        // The file is up to date, with its summaries; the window takes clicks again.
        dao::Database db = DBEngine::CreateWorkspace().OpenDatabase(path);
        QCOMPARE(db.OpenRecordset(QStringLiteral("PRAGMA user_version")).Fields(0).toInt(),
                 SurveySchema::schemaVersion());
        QVERIFY(
            db.OpenRecordset(QStringLiteral("SELECT count(*) FROM tblOUTPUT_CatchTotals")).Fields(0).toInt() >
            0);
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, Qt::NoModifier, onSave);
        QCOMPARE(clicks, 1);
    }

    // An open that brings a big file up to date (its layout, or the summaries an earlier version's run
    // left out) waits first for the file's check for damage, which runs in the background: meanwhile
    // the window says that it waits for the check, with the check's progress, and then that it brings
    // the file up to date.
    void anUpgradeThatWaitsForTheCheckSaysSo_data() {
        QTest::addColumn<int>("version");
        QTest::newRow("an older layout") << 2;
        QTest::newRow("summaries left out") << 3;
    }
    void anUpgradeThatWaitsForTheCheckSaysSo() {
        QFETCH(const int, version);
        const QString path = m_dir.filePath(QStringLiteral("v%1-checked.db3").arg(version));
        testsupport::runScriptOn(path, QStringLiteral("BEGIN;") + testsupport::earlierDemoScript(version) +
                                           testsupport::finishedOutputScript(6000) +
                                           QStringLiteral("COMMIT;"));
        UpdateProgressWindow::install(QStringLiteral("Vostra"));
        const qint64 limit = dao::detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { dao::detail::FileCheck::setForegroundLimit(limit); });
        dao::detail::FileCheck::setForegroundLimit(0);

        ProgressWatch watch;
        watch.start();
        DBEngine::CreateWorkspace().OpenDatabase(path).Close();
        watch.stop();

        const QString checking = QStringLiteral(
            "Checking the survey database for damage before bringing it up to date for this version of "
            "Vostra.  Please wait...");
        const QString updating = QStringLiteral(
            "Bringing the survey database up to date for this version of Vostra.  Please wait...");
        QVERIFY2(!watch.texts.isEmpty() && watch.texts.first().startsWith(checking),
                 qPrintable(watch.texts.value(0)));
        QList<int> checkPercents, updatePercents;
        for (int i = 0; i < watch.texts.size(); ++i) {
            QVERIFY(watch.texts[i].endsWith(path));
            (watch.texts[i].startsWith(checking) ? checkPercents : updatePercents) << watch.percents[i];
            // The check comes first, whole.
            if (i > 0 && watch.texts[i].startsWith(checking))
                QVERIFY(watch.texts[i - 1].startsWith(checking));
        }
        QVERIFY2(checkPercents.last() > 0, "the wait for the check showed no progress");
        QVERIFY(std::is_sorted(checkPercents.begin(), checkPercents.end()));
        QVERIFY(!updatePercents.isEmpty());
        QVERIFY(watch.texts.last().startsWith(updating));
        QVERIFY(std::is_sorted(updatePercents.begin(), updatePercents.end()));
        QVERIFY(!UpdateProgressWindow::shown());
    }

    // A save made soon after a big file was opened waits for the file's check for damage, which runs in
    // the background: the program says so, with the check's progress, and paints meanwhile, and the
    // save then goes in. The window the user saved from has the keyboard again afterwards.
    void aFirstSaveThatWaitsForTheCheckSaysSo() {
        const QString path = m_dir.filePath(QStringLiteral("checked.db3"));
        testsupport::createBareDatabase(
            path,
            QStringLiteral("CREATE TABLE tblPermit (PermitID INTEGER PRIMARY KEY, Name TEXT NOT NULL, "
                           "Code TEXT NOT NULL); CREATE UNIQUE INDEX idxPermitCode ON tblPermit (Code); "
                           "INSERT INTO tblPermit WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
                           "1 FROM n WHERE i < 300000) SELECT i, printf('Permit holder %06d', i), "
                           "printf('X%06d', i) FROM n;"));
        UpdateProgressWindow::install(QStringLiteral("Vostra"));
        const qint64 limit = dao::detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { dao::detail::FileCheck::setForegroundLimit(limit); });
        dao::detail::FileCheck::setForegroundLimit(0);

        QWidget window;
        auto* note = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        note->setFocus();

        ProgressWatch watch;
        const QStringList& texts = watch.texts;
        const QList<int>& percents = watch.percents;
        dao::Workspace ws = DBEngine::CreateWorkspace();
        dao::Database db = ws.OpenDatabase(path);
        watch.start();
        WriteRequest request;
        request.write = [&] { db.Execute(QStringLiteral("INSERT INTO tblPermit VALUES (0, 'New', 'X0')")); };
        const WriteResult result = WriteRunner(ws).run(request);
        watch.stop();

        QVERIFY(result.committed());
        QVERIFY2(!texts.isEmpty(), "the save waited for the check without a word");
        QVERIFY2(texts.first().startsWith(QLatin1String(
                     "Checking the survey database for damage before its first save.  Please wait...")),
                 qPrintable(texts.first()));
        QVERIFY(texts.first().endsWith(path));
        QVERIFY(watch.busyPointer);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QVERIFY(!UpdateProgressWindow::shown());
        QVERIFY(!ScreenPointer::isHourglass());
        QCOMPARE(db.OpenRecordset(QStringLiteral("SELECT count(*) FROM tblPermit")).Fields(0).toInt(),
                 300001);
        db.Close();

        QVERIFY2(QTest::qWaitForWindowActive(&window, 30000), "the keyboard went nowhere after the wait");
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("next"));
        QCOMPARE(note->text(), QStringLiteral("next"));
    }
};

QTEST_MAIN(tst_upgrade_progress)
#include "tst_upgrade_progress.moc"
