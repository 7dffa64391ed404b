// The parts of the spreadsheet layer that need no office: which format a file name gets, and
// how the office's private profile and start are prepared.

#include "OfficeLauncher.h"
#include "OutputFormat.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace sheet;

class TestSpreadsheet : public QObject {
    Q_OBJECT

private slots:
    void formatFollowsExtension_data();
    void formatFollowsExtension();
    void profileSeedKeepsWhatIsThere();
    void windowedOfficeNeedsDisplayAndPlugin_data();
    void windowedOfficeNeedsDisplayAndPlugin();
    void pipeBelongsToProfile();
    void officeStartsDetachedWithItsArguments();
};

// Each row gives a requested name, the path that should actually be written, and the export filter
// and row limit expected for it. The rows cover an extension in capitals, a missing extension, a
// trailing dot, a dot only in the folder name, and an unknown extension, which keeps its name but
// falls back to the Excel 97 filter.
void TestSpreadsheet::formatFollowsExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<long>("rows");
    QTest::newRow("xls") << "/out/r.xls"
                         << "/out/r.xls"
                         << "MS Excel 97" << 65536L;
    QTest::newRow("XLS in capitals") << "/out/r.XLS"
                                     << "/out/r.XLS"
                                     << "MS Excel 97" << 65536L;
    QTest::newRow("xlsx") << "/out/r.xlsx"
                          << "/out/r.xlsx"
                          << "Calc MS Excel 2007 XML" << 1048576L;
    QTest::newRow("xlsm") << "/out/r.xlsm"
                          << "/out/r.xlsm"
                          << "Calc MS Excel 2007 VBA XML" << 1048576L;
    QTest::newRow("ods") << "/out/r.ods"
                         << "/out/r.ods"
                         << "calc8" << 1048576L;
    QTest::newRow("no extension") << "/out/Weekly catch"
                                  << "/out/Weekly catch.xls"
                                  << "MS Excel 97" << 65536L;
    // The bare trailing dot is replaced rather than doubled, so "r." becomes "r.xls" and not
    // "r..xls".
    QTest::newRow("trailing dot") << "/out/r."
                                  << "/out/r.xls"
                                  << "MS Excel 97" << 65536L;
    // Only a dot in the last path component counts as an extension, so "/out.d/r" still gets
    // ".xls" added.
    QTest::newRow("dot in folder only") << "/out.d/r"
                                        << "/out.d/r.xls"
                                        << "MS Excel 97" << 65536L;
    QTest::newRow("other extension") << "/out/r.txt"
                                     << "/out/r.txt"
                                     << "MS Excel 97" << 65536L;
}

void TestSpreadsheet::formatFollowsExtension() {
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(QString, filter);
    QFETCH(long, rows);
    // The filter and row limit are looked up from the normalised path, not from the requested
    // name, as the export would use them.
    QCOMPARE(OutputFormat::normalisedPath(name), written);
    QCOMPARE(OutputFormat::filterName(written), filter);
    QCOMPARE(OutputFormat::maxRows(written), rows);
}

void TestSpreadsheet::profileSeedKeepsWhatIsThere() {
    QTemporaryDir dir;
    OfficeOptions options;
    options.profileDir = dir.filePath(QStringLiteral("profile"));
    const OfficeLauncher launcher(options);
    // This is the registry file the seed writes inside the profile's user folder.
    const QString xcu = options.profileDir + QStringLiteral("/user/registrymodifications.xcu");

    launcher.seedProfile();
    QFile file(xcu);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray fresh = file.readAll();
    file.close();
    QVERIFY(fresh.contains("ooSetupLastVersion"));
    // A fresh seed must be a complete items document, with the closing tag last.
    QVERIFY(fresh.trimmed().endsWith("</oor:items>"));

    // The office rewrites the file with its own items; a later seed adds only what is missing.
    const QByteArray own =
        "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"UseSystemFileDialog\" "
        "oor:op=\"fuse\"><value>false</value></prop></item>\n";
    QByteArray edited = fresh;
    // The foreign item is inserted just before the closing tag so it stays inside the items
    // element.
    edited.insert(edited.lastIndexOf("</oor:items>"), own);
    // Removing the ShowTipOfTheDay item makes the next seed put it back, while ooSetupLastVersion
    // is left in place for the seed to find.
    edited.replace("<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" "
                   "oor:op=\"fuse\"><value>false</value></prop></item>\n",
                   "");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(edited);
    file.close();
    launcher.seedProfile();
    // Seeding a second time checks that repeated seeds add nothing twice; each key must appear
    // exactly once afterwards.
    launcher.seedProfile();
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray again = file.readAll();
    QVERIFY(again.contains(own));
    QCOMPARE(again.count("ooSetupLastVersion"), 1);
    QCOMPARE(again.count("ShowTipOfTheDay"), 1);
}

void TestSpreadsheet::windowedOfficeNeedsDisplayAndPlugin_data() {
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<bool>("visible");
    // A display that is missing or only blank counts as no display, so no window is possible.
    QTest::newRow("no display") << QByteArray() << true << false;
    QTest::newRow("blank display") << QByteArray(" ") << true << false;
    QTest::newRow("headless office") << QByteArray(":0") << false << false;
    QTest::newRow("desktop") << QByteArray(":0") << true << true;
}

void TestSpreadsheet::windowedOfficeNeedsDisplayAndPlugin() {
    QFETCH(QByteArray, display);
    QFETCH(bool, plugin);
    QFETCH(bool, visible);
    QTemporaryDir program;
    // The merged library is created in every row, while the VCL plugin exists only when the row
    // asks for it. Opening a QFile for writing and then dropping it leaves an empty file.
    QFile(program.filePath(QStringLiteral("libmergedlo.so"))).open(QIODevice::WriteOnly);
    if (plugin) QFile(program.filePath(QStringLiteral("libvclplug_genlo.so"))).open(QIODevice::WriteOnly);
    QCOMPARE(OfficeLauncher::guiAvailable(program.path(), display), visible);
}

void TestSpreadsheet::pipeBelongsToProfile() {
    // A later start of the program must find the office it left open for the user.
    OfficeOptions a;
    a.profileDir = QStringLiteral("/tmp/one/profile");
    OfficeOptions b;
    b.profileDir = QStringLiteral("/tmp/two/profile");
    // The pipe name depends only on the options, so equal profile folders give equal names and
    // different ones give different names.
    QCOMPARE(OfficeLauncher(a).pipeName(), OfficeLauncher(a).pipeName());
    QVERIFY(OfficeLauncher(a).pipeName() != OfficeLauncher(b).pipeName());
    a.mode = OfficeOptions::Mode::Headless;
    QVERIFY(!OfficeLauncher(a).visible());
    a.mode = OfficeOptions::Mode::Visible;
    QVERIFY(OfficeLauncher(a).visible());
}

void TestSpreadsheet::officeStartsDetachedWithItsArguments() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OfficeOptions options;
    // The apostrophe, accent, "$HOME" and quotes check that the profile path reaches the office
    // unexpanded and correctly URL-encoded.
    options.profileDir = dir.filePath(QStringLiteral("Prises d'été $HOME \"2\"/profile"));
    options.mode = OfficeOptions::Mode::Headless;
    options.programDir = dir.filePath(QStringLiteral("no office here"));
    // With no soffice.bin in the program folder, launch() returns 0 instead of a process id.
    QCOMPARE(OfficeLauncher(options).launch(), 0);

    // A stand-in for the office that notes its arguments and what it needs of its environment,
    // asks once for a new start as on a new profile, and then stays.
    options.programDir = dir.filePath(QStringLiteral("office"));
    QVERIFY(QDir().mkpath(options.programDir));
    QFile wrapper(options.programDir + QStringLiteral("/soffice.bin"));
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    // The script writes args.tmp and then renames it, so the args file only ever appears complete.
    wrapper.write("#!/bin/sh\nhere=\"$(dirname \"$0\")\"\n"
                  "if [ ! -e \"$here/started\" ]; then touch \"$here/started\"; exit 81; fi\n"
                  "printf '%s\\n' \"$SAL_ENABLE_FILE_LOCKING\" \"$GLIBC_TUNABLES\" \"$@\" > "
                  "\"$here/args.tmp\"\n"
                  "echo $$ > \"$here/pid\"\nmv \"$here/args.tmp\" \"$here/args\"\nexec sleep 60\n");
    wrapper.close();
    QVERIFY(wrapper.setPermissions(wrapper.permissions() | QFileDevice::ExeOwner));
    const OfficeLauncher launcher(options);
    const QByteArray userTunables = qgetenv("GLIBC_TUNABLES");
    // The variable is set before launch() so the child inherits it, and it is put back right
    // afterwards. isNull() tells an unset variable apart from one set to an empty value.
    qputenv("GLIBC_TUNABLES", "glibc.malloc.perturb=0");
    const qint64 pid = launcher.launch();
    if (userTunables.isNull())
        qunsetenv("GLIBC_TUNABLES");
    else
        qputenv("GLIBC_TUNABLES", userTunables);
    QVERIFY(pid > 0);
    // QTRY_VERIFY polls until the script has written its file, or the timeout ends the test.
    QTRY_VERIFY(QFile::exists(options.programDir + QStringLiteral("/args")));
    QFile args(options.programDir + QStringLiteral("/args"));
    QVERIFY(args.open(QIODevice::ReadOnly));
    const QStringList given =
        QString::fromLocal8Bit(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(given.first(), QStringLiteral("1")); // file locking on
    // The allocator grows the office's heap in large steps of huge pages; the user's own
    // allocator settings still reach it, after ours.
    QCOMPARE(given.at(1), QStringLiteral("glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864:"
                                         "glibc.malloc.perturb=0"));
    QCOMPARE(given.at(2), QStringLiteral("--headless"));
    QCOMPARE(given.at(3), QStringLiteral("-env:UserInstallation=") +
                              QString::fromLatin1(QUrl::fromLocalFile(launcher.profileDir()).toEncoded()));
    // The pipe argument comes last, after the profile URL.
    QCOMPARE(given.last(), QStringLiteral("--accept=pipe,name=%1;urp;").arg(launcher.pipeName()));
    // Detached: what waits for the office is not this program's child, so it outlives it.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QVERIFY(stat.open(QIODevice::ReadOnly));
    const QByteArray text = stat.readAll();
    // The parent id is read from /proc/pid/stat. After the last ')' come a space, the state letter
    // and another space, so +4 lands on the parent id. For example, in "123 (sh) S 456 …" it lands
    // on "456".
    const qint64 parent = text.mid(text.lastIndexOf(')') + 4).split(' ').value(0).toLongLong();
    // The returned process is not this test's child, which shows the office was started detached.
    QVERIFY(parent != QCoreApplication::applicationPid());
    QFile office(options.programDir + QStringLiteral("/pid"));
    QVERIFY(office.open(QIODevice::ReadOnly));
    ::kill(pid_t(office.readAll().trimmed().toLongLong()), SIGKILL);
    ::kill(pid_t(pid), SIGKILL);
}

// Runs the tests under a QCoreApplication with no GUI, which still provides applicationPid().
QTEST_GUILESS_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
