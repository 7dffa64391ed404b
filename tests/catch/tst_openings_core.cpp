// The weekly fishery regulations below the window: the period arithmetic (days open, week, record
// key) and the record editor's SQL on tblAreaOpenings.

#include "AppGlobals.h"
#include "CEditor_Openings.h"
#include "OpeningPeriod.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"

#include <QLocale>
#include <QtTest>

using testsupport::errorOf;

namespace {

// Parses the test's own "yyyy-MM-dd HH:mm" text; text in any other form gives an invalid
// QDateTime, so a typo in a data row would fail the comparisons instead of silently matching.
QDateTime at(const QString& text) {
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Two species, two gear types, three units, and one stored period (units 1 and 2, gear 1, species 1).
const char* const kFixture = R"SQL(
INSERT INTO tblSpecies (SpeciesID, Name) VALUES (1, 'Sockeye'), (2, 'Chinook'), (5, 'Coho');
INSERT INTO tblGearTypeDescriptions (GearTypeID, Name) VALUES (1, 'Set net'), (2, 'Drift net'), (3, 'Dip net');
INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name) VALUES
  (1, 'A1a:   Mouth'), (2, 'A2b:   Canyon'), (3, 'B1c:   Forks');
INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, Year, Week, NumberDaysOpen)
VALUES ('2008-07-01 08:00:00', '2008-07-03 20:00:00', 1, 1, 1, 2008, 27, 2.5),
       ('2008-07-01 08:00:00', '2008-07-03 20:00:00', 2, 1, 1, 2008, 27, 2.5),
       ('2008-07-08 08:00:00', '2008-07-10 20:00:00', 1, 1, 1, 2008, 28, 2.5);
)SQL";

} // namespace

// Tests OpeningPeriod and CEditor_Openings without a window; each test gets its own sandbox
// database filled by kFixture, so a test that writes or deletes rows never affects the next one.
class TestOpeningsCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Opened in init and closed in cleanup; each editor in the tests is built on this handle.
    dao::Database db;

    // Reads the first field of the first row; it is only used with COUNT(*) queries, which always
    // return exactly one row.
    qlonglong count(const QString& sql, const QVariantList& params = {}) {
        return db.OpenRecordset(sql, params).Fields(0).toLongLong();
    }

private slots:
    // Recreated before every test, so each test starts with the three stored periods: two rows for
    // 01-Jul (units 1 and 2) and one for 08-Jul.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        const QString path = box->path(QStringLiteral("openings.db3"));
        SurveySchema::createSurveyDatabase(path, QString::fromUtf8(kFixture));
        db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
    }
    // The database is closed and its handle replaced before the sandbox is reset. The locale goes
    // back to C because two tests set German or French as the default, and that must not reach
    // later tests.
    void cleanup() {
        db.Close();
        db = dao::Database();
        QLocale::setDefault(QLocale::c());
        box.reset();
    }

    // --- the period ---

    void period_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<double>("days");
        QTest::addColumn<int>("week");
        QTest::addColumn<bool>("sameWeek");
        // 08:00 on the 25th to 20:00 on the 27th is 60 hours, which is 60/24 = 2.5 days.
        QTest::newRow("two and a half days") << "2008-06-25 08:00"
                                             << "2008-06-27 20:00" << 2.5 << 26 << true;
        QTest::newRow("six hours") << "2008-06-25 08:00"
                                   << "2008-06-25 14:00" << 0.25 << 26 << true;
        // 22 June 2008 is a Sunday, and the week runs Monday to Sunday, so the start falls in the
        // week before the Tuesday end. The span is 36 hours, so 1.5 days.
        QTest::newRow("Sunday into Tuesday") << "2008-06-22 18:00"
                                             << "2008-06-24 06:00" << 1.5 << 26 << false;
        QTest::newRow("eight days") << "2008-06-20 08:00"
                                    << "2008-06-28 08:00" << 8.0 << 26 << false;
        // daysOpen does not clamp, so the result is negative (-6/24). storedDaysOpen still gives
        // 1.0 through the max in period().
        QTest::newRow("end before start") << "2008-06-25 14:00"
                                          << "2008-06-25 08:00" << -0.25 << 26 << true;
        // 18 minutes are 0.0125 days: the tie goes to the even digit; 54 minutes are 0.0375.
        QTest::newRow("tie rounds down to even") << "2008-06-25 08:00"
                                                 << "2008-06-25 08:18" << 0.012 << 26 << true;
        QTest::newRow("tie rounds up to even") << "2008-06-25 08:00"
                                               << "2008-06-25 08:54" << 0.038 << 26 << true;
        // One minute is 1/1440, about 0.000694 days, which rounds up to 0.001 at three decimals.
        QTest::newRow("one minute") << "2008-06-25 08:00"
                                    << "2008-06-25 08:01" << 0.001 << 26 << true;
        // Week 53 of 2008 and week 1 of 2009 share a Monday-to-Sunday week but are different weeks.
        QTest::newRow("New Year") << "2008-12-31 12:00"
                                  << "2009-01-01 12:00" << 1.0 << 1 << false;
        // The same week number a year apart is not the same week.
        QTest::newRow("a year apart") << "2007-06-25 08:00"
                                      << "2008-06-25 08:00" << 366.0 << 26 << false;
        QTest::newRow("week 54") << "2012-12-31 08:00"
                                 << "2012-12-31 20:00" << 0.5 << 54 << true;
    }
    // Every row checks four functions on the same pair of times. The week is taken from the end
    // time, so in the New Year row the end on 2009-01-01 gives week 1.
    void period() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(double, days);
        QFETCH(int, week);
        QFETCH(bool, sameWeek);
        QCOMPARE(OpeningPeriod::daysOpen(at(start), at(end)), days);
        QCOMPARE(OpeningPeriod::week(at(end)), week);
        QCOMPARE(OpeningPeriod::sameWeek(at(start), at(end)), sameWeek);
        // The stored value is daysOpen with a floor of 1. For example, six hours (0.25) is stored
        // as 1.0, while 8.0 stays 8.0.
        QCOMPARE(OpeningPeriod::storedDaysOpen(at(start), at(end)), std::max(days, 1.0));
    }

    // German uses a comma as its decimal separator, so these expected points show that daysText
    // ignores the default locale. Whole numbers get no ".0", and at most three decimals are kept.
    void daysTextHasADecimalPointWhateverTheLanguage() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(OpeningPeriod::daysText(2.5), QString("2.5"));
        QCOMPARE(OpeningPeriod::daysText(1), QString("1"));
        QCOMPARE(OpeningPeriod::daysText(0.012), QString("0.012"));
        QCOMPARE(OpeningPeriod::daysText(123.457), QString("123.457"));
    }

    // Under a French default, month abbreviations would be French. The key must still use
    // "Jun"/"Dec" so that parseKeyDate can read each half back into the same QDateTime.
    void recordKeyUsesEnglishMonthNames() {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        const QString key = OpeningPeriod::makeRecordKey(at("2008-06-25 08:00"), at("2008-12-27 20:30"));
        QCOMPARE(key, QString("25-Jun-2008 08:00|27-Dec-2008 20:30"));
        QCOMPARE(OpeningPeriod::parseKeyDate("27-Dec-2008 20:30"), at("2008-12-27 20:30"));
        QVERIFY(!OpeningPeriod::parseKeyDate("not a date").isValid());
    }

    // --- the record editor ---

    void keyGivesTheWhereClauseOfItsTwoDates() {
        // The where clause holds only placeholders. whereParams holds the two halves of the key
        // already parsed into QDateTimes, so the key text itself never enters the SQL.
        CEditor_Openings editor(db);
        editor.setRecKey("25-Jun-2008 08:00|27-Jun-2008 20:00");
        QCOMPARE(editor.whereClause(), QString(" WHERE StartOpening=? AND EndOpening=? "));
        QCOMPARE(editor.whereParams(), (QVariantList{at("2008-06-25 08:00"), at("2008-06-27 20:00")}));
        QCOMPARE(editor.RecKey(), QString("25-Jun-2008 08:00|27-Jun-2008 20:00"));
        // A key of one part fails and keeps the key there was.
        QCOMPARE(errorOf([&] { editor.setRecKey("25-Jun-2008 08:00"); }), 9L);
        QCOMPARE(editor.RecKey(), QString("25-Jun-2008 08:00|27-Jun-2008 20:00"));
    }

    // The value string is ManagementUnitID|GearTypeID|SpeciesID|Year|Week|NumberDaysOpen|Notes.
    // Its empty last part leaves Notes NULL. Week 26 picks out only the new row, because the
    // fixture holds weeks 27 and 28.
    void addRecordWritesOneRowAndRefusesItTwice() {
        CEditor_Openings editor(db);
        editor.setRecKey("25-Jun-2008 08:00|27-Jun-2008 20:00");
        editor.AddRecord("3|2|5|2008|26|2.5|", CEditor_Openings::tpOpenings);
        const dao::Recordset rs = db.OpenRecordset(
            "SELECT StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, Year, Week, "
            "NumberDaysOpen, "
            "Notes, typeof(StartOpening), typeof(NumberDaysOpen) FROM tblAreaOpenings WHERE Week = 26");
        QCOMPARE(rs.RecordCount(), 1L);
        QCOMPARE(rs.Fields(0).toDateTime(), at("2008-06-25 08:00"));
        QCOMPARE(rs.Fields(1).toDateTime(), at("2008-06-27 20:00"));
        QCOMPARE((QList<int>{rs.Fields(2).toInt(), rs.Fields(3).toInt(), rs.Fields(4).toInt(),
                             rs.Fields(5).toInt()}),
                 (QList<int>{3, 2, 5, 2008}));
        QCOMPARE(rs.Fields(7).toDouble(), 2.5);
        QVERIFY(dao::isNull(rs.Fields(8)));
        // SQLite's typeof shows that the start date was stored as text and the day count as a
        // real, not as text.
        QCOMPARE(rs.Fields(9).toString(), QString("text"));
        QCOMPARE(rs.Fields(10).toString(), QString("real"));
        QCOMPARE(errorOf([&] { editor.AddRecord("3|2|5|2008|26|2.5|", CEditor_Openings::tpOpenings); }),
                 dao::err::DuplicateKey);
    }

    // Each refused call writes nothing. The count at the end confirms this, and it also shows that
    // the DELETE text was never run.
    void addRecordRefusesWhatIsNoRow() {
        CEditor_Openings editor(db);
        // Before any key nothing can be written.
        QVERIFY(errorOf([&] { editor.AddRecord("3|2|5|2008|26|2.5|", 1); }) != 0);
        editor.setRecKey("25-Jun-2008 08:00|27-Jun-2008 20:00");
        QVERIFY(errorOf([&] { editor.AddRecord("3|2|5|2008|26|2.5|", 2); }) != 0); // no such table part
        QCOMPARE(errorOf([&] { editor.AddRecord("3|2|5|2008", 1); }), 9L);         // too few values
        // Values are numbers; text that would change the statement is refused, not run.
        QCOMPARE(
            errorOf([&] { editor.AddRecord("3|2|5); DELETE FROM tblAreaOpenings; --|2008|26|2.5|", 1); }),
            13L);
        // "2,5" uses a comma instead of a point, so it is not read as a number and gives error 13,
        // like any other non-numeric part.
        QCOMPARE(errorOf([&] { editor.AddRecord("3|2|5|2008|26|2,5|", 1); }), 13L);
        // Numbers their columns cannot hold are never stored (6, overflow).
        QCOMPARE(errorOf([&] { editor.AddRecord("3|2|5|99999999999|26|2.5|", 1); }), 6L);
        QCOMPARE(errorOf([&] { editor.AddRecord("3|2|4294967301|2008|26|2.5|", 1); }), 6L);
        // A key whose dates do not read as dates writes nothing either.
        editor.setRecKey("25-Jun-2008 08:00' OR '1'='1|27-Jun-2008 20:00");
        QCOMPARE(errorOf([&] { editor.AddRecord("3|2|5|2008|26|2.5|", 1); }), 13L);
        QCOMPARE(count("SELECT COUNT(*) FROM tblAreaOpenings"), 3LL);
    }

    // The first two parts of the key choose the period. After the delete, only the 08-Jul row of
    // week 28 is left.
    void deleteTakesEveryRowOfThePeriodAndNothingElse() {
        CEditor_Openings editor(db);
        // Without a key the delete would empty the table: it is refused.
        QCOMPARE(errorOf([&] { editor.DeleteRecords(); }), 5L);
        // A key of text that is no date is bound as it stands and matches nothing.
        editor.setRecKey("01-Jul-2008 08:00' OR '1'='1|x");
        editor.DeleteRecords();
        QCOMPARE(count("SELECT COUNT(*) FROM tblAreaOpenings"), 3LL);
        // Further key parts (the explorer's IDs) change nothing.
        editor.setRecKey("01-Jul-2008 08:00|03-Jul-2008 20:00|2|1|1");
        // Both units of the 01-Jul period match, because only the dates filter; the trailing IDs
        // narrow nothing.
        QCOMPARE(editor.GetRecords(CEditor_Openings::tpOpenings).RecordCount(), 2L);
        editor.DeleteRecords();
        QCOMPARE(count("SELECT COUNT(*) FROM tblAreaOpenings"), 1LL);
        QCOMPARE(count("SELECT COUNT(*) FROM tblAreaOpenings WHERE Week = 28"), 1LL);
    }

    // Without a key, reading fails with 5, the same error as the delete. tpOpenings returns three
    // columns starting with ManagementUnitID. tpPeriodValues returns one row per unit, and each
    // row carries the shared Year, Week, NumberDaysOpen and Notes.
    void getRecordsReadsThePeriod() {
        CEditor_Openings editor(db);
        QCOMPARE(errorOf([&] { editor.GetRecords(1); }), 5L);
        editor.setRecKey("01-Jul-2008 08:00|03-Jul-2008 20:00");
        dao::Recordset rows = editor.GetRecords(CEditor_Openings::tpOpenings);
        QCOMPARE(rows.fieldCount(), 3);
        QCOMPARE(rows.fieldName(0), QString("ManagementUnitID"));
        QCOMPARE(rows.RecordCount(), 2L);
        dao::Recordset values = editor.GetRecords(CEditor_Openings::tpPeriodValues);
        QCOMPARE(values.RecordCount(), 2L);
        QCOMPARE(values.Fields("Year").toInt(), 2008);
        QCOMPARE(values.Fields("Week").toInt(), 27);
        QCOMPARE(values.Fields("NumberDaysOpen").toDouble(), 2.5);
        QVERIFY(values.isNull("Notes"));
        QVERIFY(errorOf([&] { editor.GetRecords(3); }) != 0); // the WHERE clause alone
    }

    // Lists come back as (ID, Name) pairs sorted by name. They include a -9999 "Not Provided" row
    // that kFixture does not insert, which is why species count four against the fixture's three.
    void dataListsAreOrderedByName() {
        CEditor_Openings editor(db);
        dao::Recordset gears = editor.GetDataList("GearTypes", "");
        QStringList names;
        QList<int> ids;
        for (; !gears.isEOF(); gears.MoveNext()) {
            ids << gears.Fields(0).toInt();
            names << gears.Fields(1).toString();
        }
        QCOMPARE(names, (QStringList{"Dip net", "Drift net", "Not Provided", "Set net"}));
        QCOMPARE(ids, (QList<int>{3, 2, -9999, 1}));
        QCOMPARE(editor.GetDataList("Species", "").RecordCount(), 4L);
        QCOMPARE(editor.GetDataList("ManagementUnits", "").Fields(1).toString(), QString("A1a:   Mouth"));
        // An unknown name (the case counts) runs the last list again.
        QCOMPARE(editor.GetDataList("species", "").Fields(0).toInt(), 1);
        // The unknown name "species" left listSQL as the ManagementUnits query. That is why the
        // previous call returned ID 1, the unit whose name sorts first.
        QCOMPARE(editor.listSQL(),
                 QString("SELECT ManagementUnitID, Name FROM tblManagementUnitDescriptions ORDER BY Name;"));
    }
};

// No window is created here, so the test runs as a QCoreApplication with no display.
QTEST_GUILESS_MAIN(TestOpeningsCore)
#include "tst_openings_core.moc"
