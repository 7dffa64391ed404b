// Tools > Database Maintenance > Compact database in the shown main window, worked by keys, while
// another program holds the survey file: the compaction that cannot be made says why once, and the
// program keeps its database, so that the windows opened next work.

#include "AppGlobals.h"
#include "CRegistry.h"
#include "ShowEffortWindows.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "WindowHooks.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <QtTest>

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

    // Presses a key in the menu that is open.
    static void keyInMenu(Qt::Key key) {
        QWidget* menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        QTest::keyClick(menu, key);
    }

private slots:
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
            MessageService::clear();
            MessageService::queueAnswer(vb::Yes);
            QTest::keyClick(&w, Qt::Key_T, Qt::AltModifier);
            keyInMenu(Qt::Key_Down); // from Administrative to Database Maintenance
            keyInMenu(Qt::Key_Right);
            keyInMenu(Qt::Key_C); // Compact database
            QTRY_VERIFY(!QApplication::activePopupWidget());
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
};

int main(int argc, char** argv) {
    const int child = testsupport::runChildMode(argc, argv);
    if (child >= 0) return child;
    QTEST_MAIN_SETUP()
    TestShellCompaction t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_shell_compaction.moc"
