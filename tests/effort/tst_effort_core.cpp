// The 24-hour effort survey record editor, its typed values and record strings, the start date's
// rounding and week rule, and the checks of a survey before it is saved.

#include "AppGlobals.h"
#include "CEditor_Efforts.h"
#include "EffortCheck.h"
#include "EffortStart.h"
#include "RecordString.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"

#include <QtTest>

using testsupport::errorOf;

namespace {

// Lookup rows loaded into each new survey database by init(): one unit, access sites 5 and 6 under
// it, gear types 1 and 2, observers 1 to 3 and one condition. The tests lean on these ids: site 5
// and observer 1 in sampleSurvey(), Tom as observer 2 in the other-observer lists, Ada as observer
// 1 in recordStrings().
const char* const kFixture = R"sql(
INSERT INTO tblManagementUnitDescriptions VALUES (1, 'A1a:   Mouth', NULL);
INSERT INTO tblAccessSiteDescriptions VALUES (5, 'Mouth Boat Launch', NULL, 1), (6, 'Rock Bridge Landing', NULL, 1);
INSERT INTO tblGearTypeDescriptions VALUES (1, 'Set net', NULL), (2, 'Drift net', NULL);
INSERT INTO tblObserverNames VALUES (1, 'Ada', NULL), (2, 'Tom', NULL), (3, 'Rosa', NULL);
INSERT INTO tblObservationConditionsDescriptions VALUES (1, 'Clear', NULL);
)sql";

// Row count of a table, read from the first field of a COUNT(*) query. The name is pasted into the
// SQL as it stands, so it takes only the fixed table names the tests pass.
qint64 count(const QString& table) {
    return g_oDatabase.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + table).Fields(0).toLongLong();
}

// Copies each row of a recordset into a QVariantList, so a whole row or a whole result set can be
// compared in one QCOMPARE.
QList<QVariantList> rowsOf(const dao::Recordset& rs) {
    QList<QVariantList> out;
    for (const auto& row : rs.rows())
        out << QVariantList(row.begin(), row.end());
    return out;
}

// A survey at site 5 from 5 July 2004 06:00 led by Ada: set nets, both activities, every hour from
// 06 on; Tom in the crew.
EffortSurvey sampleSurvey() {
    EffortSurvey s;
    // Key of access site, start and primary observer, which RecKey() gives back joined by '|'.
    s.key = {5, QDateTime(QDate(2004, 7, 5), QTime(6, 0)), 1};
    // Day fields; the false flag comes back from GetRecords as 0.
    s.day = {QStringLiteral("B2"), 1, false, QStringLiteral("wind")};
    for (int i = 0; i < 24; ++i) {
        // Hours wrap past midnight: i = 18 gives (6 + 18) % 24 = 0, so the hours run 6 to 23 and
        // then 0 to 5.
        const qint32 hour = (6 + i) % 24;
        // Two count entries per hour, activity 1 holding i and activity 2 holding 0. GetRecords
        // returns them in this order but with 28 ahead of the count, so i = 18 becomes row 36, {1,
        // 1, 0, 28, 18, 6}.
        s.counts.append({1, 1, hour, i, 28, 6});
        s.counts.append({1, 2, hour, 0, 28, 6});
    }
    // Observer 2 is Tom in kFixture, and tpOtherObservers reports him with that name.
    s.otherObservers = {2};
    return s;
}

} // namespace

class TestEffortCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    // Each test gets its own sandbox file built from kFixture, with the global workspace and
    // database pointed at it; count() reads g_oDatabase, so no test sees rows left by another.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        const QString path = box->path(QStringLiteral("effort.db3"));
        SurveySchema::createSurveyDatabase(path, QString::fromUtf8(kFixture));
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
    }
    // The database is closed before the sandbox is released, so the file is not left open when its
    // directory goes.
    void cleanup() {
        g_oDatabase.Close();
        box.reset();
    }

    void writesAndReadsBackEveryPart() {
        CEditor_Efforts ed;
        ed.add(sampleSurvey());
        QCOMPARE(ed.RecKey(), QStringLiteral("5|05-Jul-2004 06:00|1"));
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_Efforts::tpDay)), QList<QVariantList>({{"B2", 1, 0, "wind"}}));
        const QList<QVariantList> counts = rowsOf(ed.GetRecords(CEditor_Efforts::tpCounts));
        // 48 rows: 24 hours times the two activities.
        QCOMPARE(counts.size(), 48);
        QCOMPARE(counts.first(), QVariantList({1, 1, 6, 28, 0, 6}));
        QCOMPARE(counts.at(37), QVariantList({1, 2, 0, 28, 0, 6}));
        // Index 36 is the first entry of the 19th hour: i = 18, hour 0, count 18. Index 37 is its
        // activity 2 partner, holding 0.
        QCOMPARE(counts.at(36), QVariantList({1, 1, 0, 28, 18, 6}));
        // The survey values are the last two fields of the counts, 28 and 6.
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_Efforts::tpSurveyValues)).first(), QVariantList({28, 6}));
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_Efforts::tpOtherObservers)), QList<QVariantList>({{2, "Tom"}}));

        // A second survey with the same key is refused.
        QCOMPARE(errorOf([&] { ed.add(sampleSurvey()); }), dao::err::DuplicateKey);
        // DeleteRecords clears the survey from all three tables: day, counts and other observers.
        ed.DeleteRecords();
        QCOMPARE(count("tblEffortProfiles_Day"), 0);
        QCOMPARE(count("tblEffortProfiles"), 0);
        QCOMPARE(count("tblObservers_EffortProfiles"), 0);
    }

    // The record strings of older callers: an empty conditions field stores Null; texts as typed.
    void recordStrings() {
        CEditor_Efforts ed;
        // A key with a fourth field is accepted and returned whole.
        ed.setRecKey(QStringLiteral("6|05-Jul-2004 06:00|3|more"));
        QCOMPARE(ed.RecKey(), QStringLiteral("6|05-Jul-2004 06:00|3|more"));
        // RecordString::join lets fields hold '|' and quotes. The empty second field is read back
        // as Null, and "True" as 1.
        ed.AddRecord(RecordString::join({"B|2", "", "True", "it's \"late\" | dark"}), CEditor_Efforts::tpDay);
        // Count strings run gear|activity|hour|count|27|6. When they are read back, 27 comes ahead
        // of the count, as in writesAndReadsBackEveryPart.
        ed.AddRecord(QStringLiteral("2|1|6|0|27|6"), CEditor_Efforts::tpCounts);
        // An other-observer row is only the observer id; Ada is 1.
        ed.AddRecord(QStringLiteral("1"), CEditor_Efforts::tpOtherObserverRow);
        const QVariantList day = rowsOf(ed.GetRecords(CEditor_Efforts::tpDay)).value(0);
        QCOMPARE(day.value(0).toString(), QStringLiteral("B|2"));
        QVERIFY(dao::isNull(day.value(1)));
        QCOMPARE(day.value(2).toInt(), 1);
        QCOMPARE(day.value(3).toString(), QStringLiteral("it's \"late\" | dark"));
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_Efforts::tpCounts)),
                 QList<QVariantList>({{2, 1, 6, 27, 0, 6}}));
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_Efforts::tpOtherObservers)), QList<QVariantList>({{1, "Ada"}}));

        // Each bad string is refused with its own code. A count of 32768, one past the largest
        // qint16, gives 6; hour 24, past the 0 to 23 blocks, gives 5; five fields instead of six
        // give 9.
        QCOMPARE(errorOf([&] { ed.AddRecord(QStringLiteral("2|1|7|32768|27|6"), 2); }), 6L);
        QCOMPARE(errorOf([&] { ed.AddRecord(QStringLiteral("2|1|24|0|27|6"), 2); }), 5L);
        QCOMPARE(errorOf([&] { ed.AddRecord(QStringLiteral("2|1|7|0|27"), 2); }), 9L);
        QCOMPARE(errorOf([&] { ed.AddRecord(QStringLiteral("1"), 3); }), 5L);
        // A key of two fields instead of three is refused with 9.
        QCOMPARE(errorOf([&] { ed.setRecKey(QStringLiteral("6|05-Jul-2004 06:00")); }), 9L);
        // None of the refused strings added a row; the one count row stands.
        QCOMPARE(count("tblEffortProfiles"), 1);
        // An editor with no key has nothing to delete and reports 5.
        CEditor_Efforts none;
        QCOMPARE(errorOf([&] { none.DeleteRecords(); }), 5L);
    }

    void lists() {
        CEditor_Efforts ed;
        // An empty filter lists all 24 time blocks, each with its id and its hour range as text.
        const QList<QVariantList> all = rowsOf(ed.GetDataList("TimeBlocks", ""));
        QCOMPARE(all.size(), 24);
        QCOMPARE(all.first(), QVariantList({0, "00:00-01:00"}));
        // The filter "6" keeps blocks 6 to 23, which is 18 rows.
        const QList<QVariantList> fromSix = rowsOf(ed.GetDataList("TimeBlocks", "6"));
        QCOMPARE(fromSix.size(), 18);
        QCOMPARE(fromSix.first().first().toInt(), 6);
        QCOMPARE(fromSix.last().first().toInt(), 23);
        // Access sites come with a -9999 "Not Provided" entry, ordered by their text.
        QCOMPARE(rowsOf(ed.GetDataList("Access", "")),
                 QList<QVariantList>(
                     {{5, "Mouth Boat Launch"}, {-9999, "Not Provided"}, {6, "Rock Bridge Landing"}}));
        // The filter "2" narrows the observer names to id 2.
        QCOMPARE(rowsOf(ed.GetDataList("OtherObserverNames", "2")), QList<QVariantList>({{2, "Tom"}}));
        QCOMPARE(ed.GetDataList("ObservationModes", "").RecordCount(), 2); // Not Provided and mode 6
        // A filter that is not a plain number is refused with 13 instead of reaching the query.
        QCOMPARE(errorOf([&] { ed.GetDataList("TimeBlocks", "6 OR 1=1"); }), 13L);
        // A list name the editor does not know is refused with 5.
        QCOMPARE(errorOf([&] { ed.GetDataList("Species", ""); }), 5L);
    }

    // The start: rounding to the hour, the weekday, the week and the Sunday rule.
    void startRules_data() {
        QTest::addColumn<QDateTime>("typed");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("weekday");
        QTest::addColumn<int>("week");
        QTest::addColumn<bool>("nextWeek");
        // Builds a local date and time from its parts, to keep the rows short.
        const auto at = [](int y, int m, int d, int h, int mi) {
            return QDateTime(QDate(y, m, d), QTime(h, mi));
        };
        // 16 May 2010 is a Sunday in week 20.
        QTest::newRow("xx:30 keeps its hour")
            << at(2010, 5, 12, 10, 30) << at(2010, 5, 12, 10, 0) << "Wednesday" << 20 << false;
        // Minutes from 31 up round to the next hour; 30 and below round down.
        QTest::newRow("xx:31 takes the next")
            << at(2010, 5, 12, 10, 31) << at(2010, 5, 12, 11, 0) << "Wednesday" << 20 << false;
        QTest::newRow("Sunday 12:15")
            << at(2010, 5, 16, 12, 15) << at(2010, 5, 16, 12, 0) << "Sunday" << 20 << false;
        QTest::newRow("Sunday 12:30")
            << at(2010, 5, 16, 12, 30) << at(2010, 5, 16, 12, 0) << "Sunday" << 20 << false;
        // 12:31 rounds to 13:00. It is the first Sunday row moved into week 21 with nextWeek set,
        // while 12:30 stays at 12:00 in week 20.
        QTest::newRow("Sunday 12:31")
            << at(2010, 5, 16, 12, 31) << at(2010, 5, 16, 13, 0) << "Sunday" << 21 << true;
        QTest::newRow("Sunday 14:10")
            << at(2010, 5, 16, 14, 10) << at(2010, 5, 16, 14, 0) << "Sunday" << 21 << true;
        QTest::newRow("Saturday 18:00")
            << at(2010, 5, 15, 18, 0) << at(2010, 5, 15, 18, 0) << "Saturday" << 20 << false;
        // The week turns on Monday: Sunday 16 May is in week 20, and Monday 17 May in week 21
        // without the Sunday rule.
        QTest::newRow("Monday 00:10")
            << at(2010, 5, 17, 0, 10) << at(2010, 5, 17, 0, 0) << "Monday" << 21 << false;
        // From 23:31 on the start is 00:00 of the next day, with that day's weekday and week.
        QTest::newRow("Wednesday 23:31")
            << at(2010, 5, 12, 23, 31) << at(2010, 5, 13, 0, 0) << "Thursday" << 20 << false;
        // Rounding comes first: Saturday 23:45 becomes Sunday 00:00, which is too early for the
        // Sunday rule.
        QTest::newRow("Saturday 23:45")
            << at(2010, 5, 15, 23, 45) << at(2010, 5, 16, 0, 0) << "Sunday" << 20 << false;
        // Sunday 23:45 becomes Monday 00:00, which is already in week 21, so nextWeek stays false.
        QTest::newRow("Sunday 23:45")
            << at(2010, 5, 16, 23, 45) << at(2010, 5, 17, 0, 0) << "Monday" << 21 << false;
        // Rounding across the year end gives week 1 of 2009.
        QTest::newRow("31 December 23:59")
            << at(2008, 12, 31, 23, 59) << at(2009, 1, 1, 0, 0) << "Thursday" << 1 << false;
        // A Sunday 31 December afternoon goes into week 1 of the next year; its start stays in December.
        QTest::newRow("Sunday 31 December 13:00")
            << at(2006, 12, 31, 13, 0) << at(2006, 12, 31, 13, 0) << "Sunday" << 1 << true;
        // The same Sunday in the morning keeps week 53.
        QTest::newRow("Sunday 31 December 09:00")
            << at(2006, 12, 31, 9, 0) << at(2006, 12, 31, 9, 0) << "Sunday" << 53 << false;
        // 2012 began on a Sunday: the Sunday of week 53 moves to week 54.
        QTest::newRow("Sunday in week 53")
            << at(2012, 12, 30, 15, 0) << at(2012, 12, 30, 15, 0) << "Sunday" << 54 << true;
    }
    // EffortStart::from gives all four results from the typed time in one call.
    void startRules() {
        QFETCH(QDateTime, typed);
        QFETCH(QDateTime, start);
        QFETCH(QString, weekday);
        QFETCH(int, week);
        QFETCH(bool, nextWeek);
        const EffortStart s = EffortStart::from(typed);
        QCOMPARE(s.start, start);
        QCOMPARE(s.weekday, weekday);
        QCOMPARE(s.week, week);
        QCOMPARE(s.nextWeek, nextWeek);
    }

    void checks() {
        EffortEntry entry;
        // An entry without gear columns is stopped at that flag alone.
        QVERIFY(EffortCheck::run(entry).noGearColumns);
        QVERIFY(EffortCheck::run(entry).problems.isEmpty()); // a bad date is not even looked at

        entry.hasGearColumns = true;
        // Count cells given as row, column and text. "0", "32767" and an empty text pass; "32768"
        // fails.
        entry.counts = {{1, 1, "0"}, {2, 1, "32767"}, {3, 2, "32768"}, {4, 1, ""}};
        const EffortCheck check = EffortCheck::run(entry);
        // Problems come in form order, each naming its control. The count problem also carries its
        // row 3 and column 2.
        QCOMPARE(check.problems,
                 FieldProblems(
                     {{"txtSurveyStartDate", "Enter a valid date here"},
                      {"cboAccessPointLocation", "Select an item from the list"},
                      {"cboPrimaryObserver", "Select an item from the list"},
                      {"vsDef", "This number is too large: the largest number this field holds is 32,767.", 3,
                       2}}));
        // onlyNumbers() is false while the date, site and observer are also wrong.
        QVERIFY(!check.onlyNumbers());
        entry.start = QDateTime(QDate(2008, 7, 2), QTime(6, 0));
        entry.accessSite = 1;
        entry.primaryObserver = 3;
        // With the date, site and observer filled, the count is the only problem left.
        QVERIFY(EffortCheck::run(entry).onlyNumbers());
        // Removing the 32768 cell at index 2 leaves nothing to report.
        entry.counts.removeAt(2);
        QVERIFY(EffortCheck::run(entry).valid());
    }
};

QTEST_MAIN(TestEffortCore)
#include "tst_effort_core.moc"
