// Tools > Database Maintenance > Compact database in the shown main window, worked by keys, while
// another program holds the survey file, or another user's Vostra has it open: the compaction that
// cannot be made says why once, and the program keeps its database, so that the windows opened next
// work; one that is made says meanwhile that it is at work, and the windows go on painting.

#include "AppGlobals.h"
#include "CRegistry.h"
#include "KeyboardTestKit.h"
#include "ShowEffortWindows.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "WindowHooks.h"
#include "dao/DBEngine.h"
#include "dao/SqliteConnection.h"
#include "dao/check/FileCheck.h"
#include "forms/KeyboardReturn.h"
#include "forms/MessageService.h"
#include "forms/UpdateProgressWindow.h"
#include "frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// What the progress window says, at every turn of the event loop while it is up.
class ProgressTexts {
public:
    QStringList texts;
    ProgressTexts() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (UpdateProgressWindow* window = UpdateProgressWindow::shown()) texts << window->text();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Counts the paint events of a window (its own, not its children's) and of the progress window.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window) : m_window(window) {}
    int paints = 0;
    int progressPaints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (watched == m_window) ++paints;
            if (qobject_cast<UpdateProgressWindow*>(watched)) ++progressPaints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
};

} // namespace

class TestShellCompaction : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    QString path;

    static QStringList prompts() {
        QStringList out;
        for (const auto& s : MessageService::shown())
            out << s.prompt;
        return out;
    }

    // Presses a key in the menu that is open, once it is (a busy machine may open it late).
    static void keyInMenu(Qt::Key key) {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 60000);
        QTest::keyClick(QApplication::activePopupWidget(), key);
    }

    // Tools > Database Maintenance > Compact database, answering Yes.
    static void compactByKeys(frmMain& w) {
        MessageService::clear();
        MessageService::queueAnswer(vb::Yes);
        // The keys go where the keyboard goes: the window has it again once a wait's window is gone.
        QVERIFY(QTest::qWaitForWindowActive(&w, 60000));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_T,
                        Qt::AltModifier);
        keyInMenu(Qt::Key_Down); // from Administrative to Database Maintenance
        QWidget* tools = QApplication::activePopupWidget();
        keyInMenu(Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != tools, 60000);
        keyInMenu(Qt::Key_C); // Compact database
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    // Rows enough for the check of the file for damage to take a second or two: indexed, as a big
    // survey's are, in an order of their own.
    static void fill(const QString& file, int rows) {
        dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(file);
        db.Execute(
            QStringLiteral("CREATE TABLE tblFill (FillID INTEGER PRIMARY KEY, A TEXT, B TEXT, C TEXT)"));
        db.Execute(QStringLiteral("CREATE INDEX idxFillA ON tblFill (A)"));
        db.Execute(QStringLiteral("CREATE INDEX idxFillB ON tblFill (B, A)"));
        db.Execute(QStringLiteral("CREATE INDEX idxFillC ON tblFill (C, B)"));
        db.Execute(
            QStringLiteral("INSERT INTO tblFill WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                           "FROM n WHERE i < ?) SELECT i, printf('%020d', i * 7919 % 100003), "
                           "printf('%020d', i * 104729 % 100019), printf('%020d', i) FROM n"),
            {rows});
    }

    static int freePages() {
        return g_oDatabase.OpenRecordset(QStringLiteral("PRAGMA freelist_count")).Fields(0).toInt();
    }

    // The user's next shortcut (Alt+T, the Tools menu) goes where the keyboard is: into the main window.
    static void nextShortcutLandsIn(frmMain& w) {
        QWidget* keyboard = testsupport::whereTheKeyboardIs();
        QVERIFY2(keyboard && keyboard->window() == &w, "the keyboard is not back in the main window");
        QTest::keyClick(keyboard, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 60000);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

private slots:
    void initTestCase() {
        // As the program does: when a window or box closes, the window the user was in has the keyboard.
        KeyboardReturn::install();
    }
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        path = box->path(QStringLiteral("survey.db3"));
        SurveySchema::createDemoDatabase(path);
        g_oApp = CApplication();
        g_oFile = CFile();
        windowHooks() = WindowHooks{};
        windowHooks().frmGearCounts2002_Show = [] {
            ShowEffortWindows::frmGearCounts2002_Show(QApplication::activeWindow());
        };
    }
    void cleanup() {
        g_oDatabase.Close();
        g_oFile = CFile();
        windowHooks() = WindowHooks{};
        dao::DBEngine::setDefaultLockTimeout(2000);
        box.reset();
    }

    void aCompactionAnotherProgramKeepsFromBeingMadeLeavesTheDatabaseOpen() {
        CRegistry().AddItemToMRU(path);
        frmMain w;
        w.Form_Load();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(g_oDatabase.isOpen());
        const QString caption = w.windowTitle();
        dao::DBEngine::setDefaultLockTimeout(300);

        {
            testsupport::OtherProcessLock other(path, testsupport::OtherProcessLock::Kind::Exclusive);
            compactByKeys(w);
        }

        const QStringList shown = prompts();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], frmMain::compactQuestion());
        QVERIFY2(
            shown[1].contains("Database Compact cannot be performed while the database is being viewed.") &&
                shown[1].contains("was left as it was"),
            qPrintable(shown[1]));
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("MS Access - Compact Database"));
        QVERIFY(g_oDatabase.isOpen());
        QCOMPARE(g_oDatabase.Name(), path);
        QCOMPARE(w.windowTitle(), caption);

        // The other program has let go: the gear count window opens on the database and fills its
        // lists, without a word.
        MessageService::clear();
        QString opened;
        int managementUnits = -1;
        // Escape closes the window untouched; it goes to the window's own focus, which a dialog opened
        // from a key handler here gets only once it is shown.
        bool forced = false;
        int ticks = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window || !window->isVisible()) return;
            if (opened.isEmpty()) {
                opened = QString::fromLatin1(window->metaObject()->className());
                if (auto* units = window->findChild<QComboBox*>(QStringLiteral("cboManagementLocation")))
                    managementUnits = units->count();
            }
            if (++ticks > 500) {
                forced = true;
                window->close();
                return;
            }
            QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
        });
        watch.start(20);
        QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier);
        watch.stop();
        QVERIFY(!forced);
        QCOMPARE(opened, QStringLiteral("frmGearCounts2002"));
        QVERIFY(managementUnits > 0);
        QVERIFY2(prompts().isEmpty(), qPrintable(prompts().join(" | ")));
    }

    // Compact database soon after a big file was opened, while its check for damage still runs in the
    // background. Beside a colleague's Vostra that has the file open it is refused at once, without
    // waiting for the check or a word about it. Alone, it waits for the check, saying that it checks
    // the file before compacting it, and then compacts.
    void aCompactionAsksWhoHasTheFileOpenBeforeItWaitsForTheCheck() {
        fill(path, 100000);
        const qint64 limit = dao::detail::FileCheck::foregroundLimit();
        auto restore = qScopeGuard([limit] { dao::detail::FileCheck::setForegroundLimit(limit); });
        dao::detail::FileCheck::setForegroundLimit(0);
        UpdateProgressWindow::install(QStringLiteral("Vostra"));
        testsupport::OtherProgramOpen other(path);
        CRegistry().AddItemToMRU(path);
        frmMain w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The program opens the file as at its start, and the user goes straight to the menu.
        w.Form_Load();
        const auto opened = g_oDatabase.connection();
        QVERIFY(opened && opened->checkRunning());

        {
            ProgressTexts progress;
            compactByKeys(w);
            const QStringList shown = prompts();
            QCOMPARE(shown.size(), 2);
            QVERIFY2(
                shown[1].contains("Database Compact cannot be performed while the database is being viewed."),
                qPrintable(shown[1]));
            QVERIFY2(opened->checkRunning(), "the refusal waited for the check");
            QVERIFY2(progress.texts.isEmpty(), qPrintable(progress.texts.join(" | ")));
        }

        other.close();
        ProgressTexts progress;
        compactByKeys(w);
        QCOMPARE(prompts(), QStringList({frmMain::compactQuestion(),
                                         QStringLiteral("Database compact completed successfully.")}));
        const QString checking =
            QStringLiteral(
                "Checking the survey database for damage before compacting it.  Please wait...\n\n") +
            path;
        const QString compacting = QStringLiteral("Compacting database.  Please wait...\n\n") + path;
        QVERIFY(!progress.texts.isEmpty());
        QCOMPARE(progress.texts.first(), checking);
        QCOMPARE(progress.texts.last(), compacting);
        for (qsizetype i = 0; i < progress.texts.size(); ++i) {
            QVERIFY2(progress.texts[i] == compacting || progress.texts[i] == checking,
                     qPrintable(progress.texts[i]));
            if (i > 0 && progress.texts[i] == checking) QCOMPARE(progress.texts[i - 1], checking);
        }
        QVERIFY(!opened->checkRunning());
        QCOMPARE(freePages(), 0);
        // Two waits' windows one after the other: the keyboard is back in the main window all the same.
        nextShortcutLandsIn(w);
    }

    // The program has found the file sound since it opened it; a colleague has saved into it since, and
    // has it open. Compact database is refused without a new check of the file, and once the colleague
    // has closed it, made without one.
    void aCompactionOfAFileFoundSoundDoesNotCheckItAgain() {
        {
            dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
            db.Execute(QStringLiteral("CREATE TABLE tblColleague (Note TEXT)"));
        }
        CRegistry().AddItemToMRU(path);
        frmMain w;
        w.Form_Load();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(g_oDatabase.isOpen());
        const int checks = dao::detail::FileCheck::begun();
        {
            testsupport::OtherProcessLock save(path, testsupport::OtherProcessLock::Kind::Write,
                                               QStringLiteral("INSERT INTO tblColleague VALUES ('saved')"));
            QVERIFY(save.commit());
        }
        {
            testsupport::OtherProgramOpen other(path);
            compactByKeys(w);
            QCOMPARE(prompts().size(), 2);
            QVERIFY2(prompts()[1].contains(
                         "Database Compact cannot be performed while the database is being viewed."),
                     qPrintable(prompts()[1]));
        }
        compactByKeys(w);
        QCOMPARE(prompts(), QStringList({frmMain::compactQuestion(),
                                         QStringLiteral("Database compact completed successfully.")}));
        QCOMPARE(dao::detail::FileCheck::begun(), checks);
        QCOMPARE(
            g_oDatabase.OpenRecordset(QStringLiteral("SELECT count(*) FROM tblColleague")).Fields(0).toInt(),
            1);
    }

    // Another user's Vostra has the file open and does nothing with it: the compaction, which would
    // keep that user from the file for its whole length, is refused with the message of a file in use,
    // and the file is left as it was. Once that program has closed the file, the compaction is made;
    // meanwhile the program's progress window says that it is at work and paints, and the program's
    // event loop goes on; the main window's close (the window system's) is refused meanwhile, without
    // the exit question in the middle of the compaction, and the main window has the keyboard again
    // afterwards.
    void aCompactionWhileAnotherProgramHasTheFileOpenIsRefused() {
        {
            // Room for the compaction to take a while: rows, half of them deleted again.
            dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
            db.Execute(QStringLiteral("CREATE TABLE tblFill (FillID INTEGER PRIMARY KEY, Filler TEXT)"));
            db.Execute(QStringLiteral("INSERT INTO tblFill WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                      "i + 1 FROM n WHERE i < 150000) SELECT i, printf('%0200d', i) FROM n"));
            db.Execute(QStringLiteral("DELETE FROM tblFill WHERE (FillID / 500) % 2 = 0"));
        }
        UpdateProgressWindow::install(QStringLiteral("Vostra"));
        CRegistry().AddItemToMRU(path);
        frmMain w;
        w.Form_Load();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const int free = freePages();
        QVERIFY(free > 0);

        {
            testsupport::OtherProgramOpen other(path);
            compactByKeys(w);
            const QStringList shown = prompts();
            QCOMPARE(shown.size(), 2);
            QVERIFY2(shown[1].contains(
                         "Database Compact cannot be performed while the database is being viewed.") &&
                         shown[1].contains("was left as it was"),
                     qPrintable(shown[1]));
            QCOMPARE(MessageService::lastShown().title, QStringLiteral("MS Access - Compact Database"));
            QCOMPARE(freePages(), free);
            QVERIFY(!UpdateProgressWindow::shown());
        }

        // The other program has closed the file, and the check of the file for damage that the open
        // began has ended (a compaction made while it runs waits for it first, told so: see above).
        // While the compaction goes on, the main window is asked to paint again and again (as when
        // another window moves over it), and does.
        g_oDatabase.connection()->awaitCheck(QStringLiteral("test"));
        PaintCounter counter(&w);
        qApp->installEventFilter(&counter);
        QStringList texts;
        int paintsWhileShown = -1;
        bool closed = false, stayed = false;
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, [&] {
            UpdateProgressWindow* window = UpdateProgressWindow::shown();
            if (!window) return;
            if (paintsWhileShown < 0) counter.paints = 0;
            paintsWhileShown = counter.paints;
            texts << window->text();
            w.update();
            if (!closed) {
                closed = true;
                w.windowHandle()->close();
                stayed = w.isVisible();
            }
        });
        watch.start();
        compactByKeys(w);
        watch.stop();
        qApp->removeEventFilter(&counter);
        QCOMPARE(prompts(), QStringList({frmMain::compactQuestion(),
                                         QStringLiteral("Database compact completed successfully.")}));
        QCOMPARE(freePages(), 0);
        QVERIFY2(texts.size() > 1, qPrintable(QString::number(texts.size())));
        for (const QString& text : texts)
            QCOMPARE(text, QStringLiteral("Compacting database.  Please wait...\n\n") + path);
        QVERIFY2(paintsWhileShown > 1, qPrintable(QString::number(paintsWhileShown)));
        QVERIFY(counter.progressPaints > 0);
        QVERIFY(!UpdateProgressWindow::shown());
        QVERIFY(g_oDatabase.isOpen());
        QVERIFY(closed && stayed);
        QVERIFY(w.isVisible());
        nextShortcutLandsIn(w);
    }
};

int main(int argc, char** argv) {
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QTEST_MAIN_SETUP()
    TestShellCompaction t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_shell_compaction.moc"
