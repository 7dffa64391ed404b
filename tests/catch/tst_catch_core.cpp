// The catch-interview record editor, its record strings and keys, and the hours fished.

#include "AppGlobals.h"
#include "CEditor_CatchInterviews.h"
#include "CatchInterview.h"
#include "HoursFished.h"
#include "RecordString.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "system/EventLog.h"

#include <QtTest>
#include <functional>

using testsupport::errorOf;

namespace {

// Lookup rows loaded into each fresh survey database. The IDs here are the ones the record strings
// below refer to, for example species 1 is Sockeye and observers 2 and 3 are Tom and Rosa. The
// species list test also expects a Not Provided row beside these three species.
const char* const kFixture = R"sql(
INSERT INTO tblManagementUnitDescriptions VALUES (1, 'A1a:   Mouth', NULL), (2, 'A2b:   Canyon', NULL);
INSERT INTO tblGearTypeDescriptions VALUES (1, 'Set net', NULL), (2, 'Drift net', NULL);
INSERT INTO tblSpecies VALUES (1, 'Sockeye', NULL), (2, 'Chinook', NULL), (3, 'coho', NULL);
INSERT INTO tblObserverNames VALUES (1, 'Ada', NULL), (2, 'Tom', NULL), (3, 'Rosa', NULL);
INSERT INTO tblHarvesters VALUES (1, 'Jonas', NULL), (2, 'Lena', NULL);
INSERT INTO tblNativeBands VALUES (1, 'River Band', NULL);
INSERT INTO tblPermitDescriptions VALUES (1, 'CF-1', NULL);
INSERT INTO tblObservationModeDescriptions VALUES (1, 'Landing', NULL);
INSERT INTO tblObservationTechnique VALUES (1, 'Face to face', NULL);
)sql";

// Every date in these tests falls in 2008, and the arguments run day, month, hour, minute. For
// example, at(25, 6, 14, 30) is 25 June 2008 at 14:30.
QDateTime at(int d, int mo, int h, int mi) {
    return QDateTime(QDate(2008, mo, d), QTime(h, mi));
}

} // namespace

class TestCatchCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // Opened on a new sandbox file in init() and closed again in cleanup(), so each test function
    // and each data row starts from the fixture alone.
    dao::Database db;

    // The where text is appended as it is, so it must start with a space and WHERE. For example,
    // count("tblCatchSurveys", " WHERE x = 1") runs SELECT COUNT(*) FROM tblCatchSurveys WHERE x =
    // 1.
    qint64 count(const QString& table, const QString& where = QString()) {
        return db.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + table + where)
            .Fields(0)
            .toLongLong();
    }

    // Six key parts, in the order named by duplicateKey_data: management unit 1, gear type 2, the
    // interview at 14:30, fishing from 08:00 to 13:15, and lead observer 1.
    const QString key = CEditor_CatchInterviews::MakeRecordKey(1, 2, at(25, 6, 14, 30), at(25, 6, 8, 0),
                                                               at(25, 6, 13, 15), 1);

    // One whole interview as the window writes it: the episode, two species, two other observers
    // and one other harvester.
    void addInterview(CEditor_CatchInterviews& ed, const QString& recordKey, const QString& sheet = "CI-1",
                      const QString& notes = QString()) {
        // The key must be set first, because each AddRecord files its rows under the editor's
        // current key.
        ed.setRecKey(recordKey);
        // Episode fields in order: paper sheet, completed, observation method, primary harvester,
        // permit, band, marked for possible errors, and notes. The read-back test shows "True" and
        // "False" stored as 1 and 0.
        ed.AddRecord(RecordString::join({sheet, "True", "1", "2", "1", "-9999", "False", notes}),
                     CEditor_CatchInterviews::tpEpisode);
        // Species fields are the species ID, three counts and then three values that come back as
        // the interview values (26, 1, 3). The failure rows treat the fifth field as the units of
        // gear.
        ed.AddRecord(RecordString::join({"1", "5", "2", "1", "3", "26", "1"}),
                     CEditor_CatchInterviews::tpSpecies);
        // A species with all counts zero is still stored as a row of its own.
        ed.AddRecord(RecordString::join({"2", "0", "0", "0", "3", "26", "1"}),
                     CEditor_CatchInterviews::tpSpecies);
        // Other observers and harvesters are given by ID alone. GetRecords returns each ID with
        // its name from the lookup table.
        ed.AddRecord(QStringLiteral("2"), CEditor_CatchInterviews::tpOtherObservers);
        ed.AddRecord(QStringLiteral("3"), CEditor_CatchInterviews::tpOtherObservers);
        ed.AddRecord(QStringLiteral("1"), CEditor_CatchInterviews::tpOtherHarvesters);
    }

    // Sorts the rows by the text of their first column, so the comparisons do not depend on the
    // order the database returns. Being text, "10" would sort before "2".
    QList<QVariantList> rowsOf(dao::Recordset rs) {
        QList<QVariantList> out;
        for (const auto& row : rs.rows())
            out << QVariantList(row.begin(), row.end());
        std::sort(out.begin(), out.end(), [](const QVariantList& a, const QVariantList& b) {
            return a.first().toString() < b.first().toString();
        });
        return out;
    }

private slots:
    // Builds a new sandbox and database for every test function and every data row, so no test
    // sees another test's rows.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        const QString path = box->path(QStringLiteral("catch.db3"));
        SurveySchema::createSurveyDatabase(path, QString::fromUtf8(kFixture));
        db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
    }
    // The default locale is reset because recordKeyRoundTrip changes it. The database is closed
    // before its sandbox is removed.
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        db.Close();
        box.reset();
    }

    void writesAndReadsBackEveryPart() {
        // Texts are stored as typed: bars, apostrophes, quotes and backslashes included.
        const QString sheet = QStringLiteral("CI|08'7");
        // Quotes, bars, a backslash path and SQL-like text must all come back exactly as they were
        // typed.
        const QString notes = QStringLiteral("said \"no\" | it's in C:\\temp\\ ; DROP TABLE x;--");
        CEditor_CatchInterviews ed(db);
        addInterview(ed, key, sheet, notes);

        dao::Recordset episode = ed.GetRecords(CEditor_CatchInterviews::tpEpisode);
        QCOMPARE(episode.RecordCount(), 1);
        QCOMPARE(episode.Fields("PaperSheetID").toString(), sheet);
        // The "True" of the record string reads back as 1.
        QCOMPARE(episode.Fields("CompletedEpisode").toInt(), 1);
        QCOMPARE(episode.Fields("ObservationMethodID").toInt(), 1);
        QCOMPARE(episode.Fields("PrimaryHarvesterID").toInt(), 2);
        QCOMPARE(episode.Fields("PermitID").toInt(), 1);
        QCOMPARE(episode.Fields("BandID").toInt(), -9999);
        QCOMPARE(episode.Fields("MarkedForPossibleErrors").toInt(), 0);
        QCOMPARE(episode.Fields("Notes").toString(), notes);

        // There is one interview-values row for each species row, so both rows carry the same
        // three values.
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_CatchInterviews::tpInterviewValues)),
                 QList<QVariantList>({{26, 1, 3}, {26, 1, 3}}));
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_CatchInterviews::tpSpecies)),
                 QList<QVariantList>({{1, 5, 2, 1}, {2, 0, 0, 0}}));
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_CatchInterviews::tpOtherObservers)),
                 QList<QVariantList>({{2, "Tom"}, {3, "Rosa"}}));
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_CatchInterviews::tpOtherHarvesters)),
                 QList<QVariantList>({{1, "Jonas"}}));

        // Dates are stored as ISO text, whatever form the key has.
        QCOMPARE(db.OpenRecordset(
                       "SELECT typeof(InterviewDate) || ' ' || InterviewDate FROM tblCatchSurveys LIMIT 1")
                     .Fields(0),
                 QVariant(QStringLiteral("text 2008-06-25 14:30:00")));
    }

    void deleteTakesTheChildRowsWithIt() {
        CEditor_CatchInterviews ed(db);
        // A second interview, one day later, whose rows must all survive the delete.
        const QString other = CEditor_CatchInterviews::MakeRecordKey(1, 2, at(26, 6, 14, 30), at(26, 6, 8, 0),
                                                                     at(26, 6, 13, 15), 1);
        addInterview(ed, other);
        addInterview(ed, key);
        // Deletes only the interview of the key set last, which is key, because addInterview(ed,
        // key) ran after the other.
        ed.DeleteRecords();
        for (const char* table : {"tblCatchSurveys_Episode", "tblCatchSurveys", "tblObserver_CatchSurveys",
                                  "tblHarvesters_CatchSurveys"}) {
            // Every one of the four tables is matched on the ISO interview date of the deleted
            // key.
            QCOMPARE(count(table, " WHERE InterviewDate = '2008-06-25 14:30:00'"), 0);
            QVERIFY2(count(table) > 0, table); // the other interview stays whole
        }
        QCOMPARE(ed.GetRecords(CEditor_CatchInterviews::tpEpisode).RecordCount(), 0);
        QCOMPARE(ed.GetRecords(CEditor_CatchInterviews::tpOtherObservers).RecordCount(), 0);
    }

    // A new editor has never had setRecKey called. DeleteRecords throws, and the row written by
    // the other editor stays.
    void deleteWithoutAKeyDeletesNothing() {
        CEditor_CatchInterviews writer(db);
        addInterview(writer, key);
        CEditor_CatchInterviews ed(db);
        QVERIFY(errorOf([&] { ed.DeleteRecords(); }) != 0);
        QCOMPARE(count("tblCatchSurveys_Episode"), 1);
    }

    // With all six key parts equal the insert fails with DuplicateKey. Changing any single part
    // makes a different key, so that insert succeeds with no error.
    void duplicateKey_data() {
        QTest::addColumn<int>("changedPart");
        QTest::addColumn<long>("error");
        QTest::newRow("all six equal") << -1 << dao::err::DuplicateKey;
        const char* const names[] = {"management unit", "gear type",   "interview",
                                     "fishing start",   "fishing end", "lead observer"};
        for (int i = 0; i < 6; ++i)
            QTest::newRow(names[i]) << i << 0L;
    }
    void duplicateKey() {
        QFETCH(int, changedPart);
        QFETCH(long, error);
        CEditor_CatchInterviews ed(db);
        addInterview(ed, key);
        // Splits the key into its six parts. Each value in other differs from the matching part of
        // key, for example a start time of 08:01 instead of 08:00.
        QStringList parts = RecordString::split(key);
        if (changedPart >= 0) {
            const QStringList other = {
                "2", "1", "25-Jun-2008 14:31", "25-Jun-2008 08:01", "25-Jun-2008 13:16", "2"};
            parts[changedPart] = other[changedPart];
        }
        ed.setRecKey(RecordString::join(parts));
        QCOMPARE(errorOf([&] {
                     ed.AddRecord(RecordString::join({"CI-2", "False", "1", "1", "1", "1", "True", ""}),
                                  CEditor_CatchInterviews::tpEpisode);
                 }),
                 error);
        // A failed insert leaves the first episode alone, and a successful one adds a second.
        QCOMPARE(count("tblCatchSurveys_Episode"), error ? 1 : 2);
        if (error) {
            // The failure is also written to the event log as an Error that names the method and
            // the SQL it tried.
            const EventLog::Entry last = EventLog::readAll().last();
            QCOMPARE(last.type, int(EventLog::Error));
            QVERIFY(last.text.contains(
                "CEditor_CatchInterviews.AddRecord(), SQL=INSERT INTO tblCatchSurveys_Episode"));
        }
    }

    // Month names in the key stay English abbreviations such as "Mar" and "Dec" whatever the
    // default locale is. The date is zero-padded as dd-MMM-yyyy HH:mm.
    void recordKeyRoundTrip_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("datePart");
        for (const QLocale& l :
             {QLocale::c(), QLocale(QLocale::German), QLocale(QLocale::French), QLocale(QLocale::Russian)}) {
            QTest::newRow(qPrintable(l.name() + " March"))
                << l << QDateTime(QDate(2009, 3, 5), QTime(7, 5)) << "05-Mar-2009 07:05";
            QTest::newRow(qPrintable(l.name() + " May"))
                << l << QDateTime(QDate(2009, 5, 31), QTime(0, 0)) << "31-May-2009 00:00";
            QTest::newRow(qPrintable(l.name() + " October"))
                << l << QDateTime(QDate(2008, 10, 1), QTime(23, 59)) << "01-Oct-2008 23:59";
            QTest::newRow(qPrintable(l.name() + " December"))
                << l << QDateTime(QDate(2008, 12, 24), QTime(12, 0)) << "24-Dec-2008 12:00";
        }
    }
    void recordKeyRoundTrip() {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, when);
        QFETCH(QString, datePart);
        QLocale::setDefault(locale);
        // Fishing starts two hours (7200 s) and ends ten minutes (600 s) before the interview. The
        // third part, index 2, is the interview date.
        const QString k =
            CEditor_CatchInterviews::MakeRecordKey(2, 1, when, when.addSecs(-7200), when.addSecs(-600), 3);
        QCOMPARE(RecordString::split(k).at(2), datePart);
        QCOMPARE(CEditor_CatchInterviews::ParseKeyDate(datePart), when);

        CEditor_CatchInterviews ed(db);
        ed.setRecKey(k);
        QCOMPARE(ed.RecKey(), k);
        // An empty paper sheet ID is accepted.
        ed.AddRecord(RecordString::join({"", "False", "1", "1", "1", "1", "False", ""}),
                     CEditor_CatchInterviews::tpEpisode);

        // Another editor finds it by the same key, also with a seventh part after it.
        CEditor_CatchInterviews finder(db);
        // The seventh part is ignored when the key is looked up, yet RecKey() still returns the
        // full string that was set.
        finder.setRecKey(k + QStringLiteral("|extra"));
        QCOMPARE(finder.RecKey(), k + QStringLiteral("|extra"));
        QCOMPARE(finder.GetRecords(CEditor_CatchInterviews::tpEpisode).RecordCount(), 1);
    }

    void shortKeyFailsAndKeepsTheCurrentKey() {
        CEditor_CatchInterviews ed(db);
        addInterview(ed, key);
        // A key of only three parts fails with error 9, and the previous key stays current, so its
        // interview is still found.
        QCOMPARE(errorOf([&] { ed.setRecKey(QStringLiteral("1|2|25-Jun-2008 14:30")); }), 9L);
        QCOMPARE(ed.RecKey(), key);
        QCOMPARE(ed.GetRecords(CEditor_CatchInterviews::tpEpisode).RecordCount(), 1);
    }

    // The part is given as a number here. Part 1 is fed episode records, 3 species records and 4
    // an observer. Parts 2 and 6 accept no record and fail before any SQL is built.
    void addRecordFailuresAreLoggedAndPassedOn_data() {
        QTest::addColumn<int>("part");
        QTest::addColumn<QString>("record");
        QTest::addColumn<long>("error");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no such part") << 2 << "1" << dao::err::SqlError << "SQL=, Err.Description=";
        QTest::newRow("table 6") << 6 << "1" << dao::err::SqlError << "SQL=, Err.Description=";
        QTest::newRow("too few values")
            << 1 << "CI-1|True|1" << 9L << "SQL=, Err.Description=Subscript out of range";
        QTest::newRow("observer not a number") << 4 << "Tom" << 13L << "SQL=, Err.Description=Type mismatch";
        QTest::newRow("empty count") << 3 << "1||0|0|1|26|1" << 13L << "SQL=, Err.Description=Type mismatch";
        QTest::newRow("unknown species") << 3 << "99|0|0|0|1|26|1" << dao::err::RelatedRecordRequired
                                         << "SQL=INSERT INTO tblCatchSurveys (";
        // What the columns cannot hold is never stored (6, overflow), however it arrives.
        QTest::newRow("catch beyond a whole number")
            << 3 << "1|99999999999|0|0|1|26|1" << 6L << "SQL=, Err.Description=Overflow";
        QTest::newRow("units of gear beyond an Integer")
            << 3 << "1|0|0|0|32768|26|1" << 6L << "SQL=, Err.Description=Overflow";
        QTest::newRow("permit beyond a Long")
            << 1 << "CI-1|True|1|1|4294967296|1|False|" << 6L << "SQL=, Err.Description=Overflow";
    }
    // Each failure is thrown as an AppError with the number from the data row and the source
    // "Vostra", and it is also logged.
    void addRecordFailuresAreLoggedAndPassedOn() {
        QFETCH(int, part);
        QFETCH(QString, record);
        QFETCH(long, error);
        QFETCH(QString, logged);
        CEditor_CatchInterviews ed(db);
        ed.setRecKey(key);
        // Species rows are added only after an episode exists. The unknown species row therefore
        // gets past the episode and fails on the foreign key of tblCatchSurveys.
        if (part == CEditor_CatchInterviews::tpSpecies)
            ed.AddRecord(QStringLiteral("|True|1|1|1|1|False|"), CEditor_CatchInterviews::tpEpisode);
        try {
            ed.AddRecord(record, part);
            QFAIL("no error");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), error);
            QCOMPARE(e.source(), QStringLiteral("Vostra"));
        }
        const EventLog::Entry last = EventLog::readAll().last();
        QVERIFY2(last.text.contains(QStringLiteral("CEditor_CatchInterviews.AddRecord(), ") + logged),
                 qPrintable(last.text));
        // No failing row leaves anything in tblCatchSurveys.
        QCOMPARE(count("tblCatchSurveys"), 0);
    }

    void dataListsComeOrderedByName() {
        CEditor_CatchInterviews ed(db);
        dao::Recordset rs = ed.GetDataList(QStringLiteral("Species"), QString());
        QStringList names;
        for (; !rs.isEOF(); rs.MoveNext())
            names << rs.Fields(1).toString();
        // "coho" sorts between Chinook and Not Provided, so the name order ignores case. listSQL()
        // returns the query of the last list.
        QCOMPARE(names, QStringList({"Chinook", "coho", "Not Provided", "Sockeye"}));
        QCOMPARE(ed.listSQL(), QStringLiteral("SELECT SpeciesID, Name From tblSpecies ORDER BY Name;"));
        for (const char* list : {"ManagementUnits", "GearTypes", "ObserverNames", "GearOperators",
                                 "ObservationModes", "ObservationMethods", "Band", "PermitNumbers"})
            QVERIFY2(ed.GetDataList(QLatin1String(list), QString()).RecordCount() >= 2, list);
        // List names are matched with their case: "species" fails with error 5.
        QCOMPARE(errorOf([&] { ed.GetDataList(QStringLiteral("species"), QString()); }), 5L);
    }

    // The checks of an interview run on the entry alone; the window only paints what they find.
    void interviewChecksRunOnTheEntry_data() {
        QTest::addColumn<QString>("change");
        // The row is -1 for a control outside the grid, and a 0-based species row for the grid
        // vsDef.
        QTest::addColumn<QStringList>("expected"); // field:row:reason of each finding, in order
        QTest::addColumn<bool>("invalid");
        const QString validDate = QStringLiteral("Enter a valid date here");
        QTest::newRow("valid") << "" << QStringList() << false;
        // With no interview date, the start and end comparisons against it are skipped, so only
        // the date itself is reported.
        QTest::newRow("no interview date: its comparisons are skipped")
            << "interview=" << QStringList({"txtInterviewDate:-1:" + validDate}) << true;
        QTest::newRow("start after the interview")
            << "start=15:00"
            << QStringList({"txtEpisodeStartDate:-1:The 'Fishing Episode Start Date' cannot be later than "
                            "'Date/Time Interview' date "})
            << true;
        QTest::newRow("end at the start")
            << "end=08:00"
            << QStringList({"txtEpisodeEndDate:-1:The 'Fishing EpisodeEnd Date' must be later than 'Fishing "
                            "Episode Start Date'"})
            << true;
        // No new finding is made, but a field still named as marked keeps the entry invalid.
        QTest::newRow("a box still red from before") << "stillMarked" << QStringList() << true;
        // Eight marked is more than the 5 caught plus 2 released of the first species row.
        QTest::newRow("more marked than caught and released")
            << "marked=8"
            << QStringList({"vsDef:0:The 'Number Marked' Field cannot be greater than the sum of 'Catch' and "
                            "'Release'"})
            << true;
        // With no species ticked, cboSpecies is reported with an empty reason.
        QTest::newRow("no species ticked") << "untick" << QStringList({"cboSpecies:-1:"}) << true;
        const QString tooLarge =
            QStringLiteral("This number is too large: the largest number this field holds is ");
        // 2147483648 is one past the 32-bit maximum. Only the range finding is made for that row;
        // its marked count is not compared.
        QTest::newRow("a catch its column cannot hold: no marked rule on that row")
            << "caught=2147483648" << QStringList({"vsDef:0:" + tooLarge + "2,147,483,647."}) << true;
        QTest::newRow("a release of 30 digits")
            << "released=1e30" << QStringList({"vsDef:0:" + tooLarge + "2,147,483,647."}) << true;
        // 2147483647 exactly is still accepted.
        QTest::newRow("the largest catch") << "caught=2147483647" << QStringList() << false;
        QTest::newRow("units of gear beyond an Integer")
            << "units=32768" << QStringList({"txtGearUnits:-1:" + tooLarge + "32,767."}) << true;
        // Zero units of gear is not a finding.
        QTest::newRow("units of gear 0 (the save makes it 1)") << "units=0" << QStringList() << false;
        QTest::newRow("no lists") << "lists"
                                  << QStringList({"cboManagementLocation:-1:Select an item from the list",
                                                  "cboPrimaryObserver:-1:Select an item from the list",
                                                  "cboGearType:-1:Select an item from the list",
                                                  "cboObservationMode:-1:Select an item from the list"})
                                  << true;
    }
    void interviewChecksRunOnTheEntry() {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        QFETCH(bool, invalid);
        // The starting entry passes every check: an interview at 14:00, fishing from 08:00 to
        // 13:30, all four lists set, a ticked first species and an unticked second.
        CatchInterviewEntry entry;
        entry.interview = at(5, 8, 14, 0);
        entry.fishingStart = at(5, 8, 8, 0);
        entry.fishingEnd = at(5, 8, 13, 30);
        entry.managementUnit = 1;
        entry.primaryObserver = 3;
        entry.gearType = 1;
        entry.observationMode = 1;
        entry.species = {{true, 5, 2, 7}, {false, 0, 0, 0}};
        QStringList stillMarked;
        // The value follows the '='. It is read as HH:mm only for start and end; the other changes
        // read it as a number.
        const QString value = change.section(QLatin1Char('='), 1);
        const QTime time = QTime::fromString(value, QStringLiteral("HH:mm"));
        if (change.startsWith(QLatin1String("interview="))) entry.interview = QDateTime();
        if (change.startsWith(QLatin1String("start=")))
            entry.fishingStart = at(5, 8, time.hour(), time.minute());
        if (change.startsWith(QLatin1String("end="))) entry.fishingEnd = at(5, 8, time.hour(), time.minute());
        if (change == QLatin1String("stillMarked")) stillMarked << QStringLiteral("txtEpisodeEndDate");
        if (change.startsWith(QLatin1String("marked="))) entry.species[0].marked = value.toDouble();
        if (change.startsWith(QLatin1String("caught="))) entry.species[0].caught = value.toDouble();
        if (change.startsWith(QLatin1String("released="))) entry.species[0].released = value.toDouble();
        if (change.startsWith(QLatin1String("units="))) entry.unitsOfGear = value.toDouble();
        if (change == QLatin1String("untick")) entry.species[0].ticked = false;
        // Clears all four required lists at once. Their findings come in the order management
        // unit, lead observer, gear type, observation mode.
        if (change == QLatin1String("lists"))
            entry.managementUnit = entry.primaryObserver = entry.gearType = entry.observationMode =
                std::nullopt;

        const CatchInterviewCheck check = CatchInterviewCheck::run(entry, stillMarked);
        QStringList found;
        for (const FieldProblem& p : check.problems)
            found << p.field + ':' + QString::number(p.row) + ':' + p.reason;
        QCOMPARE(found, expected);
        QCOMPARE(check.invalid, invalid);
        // onlyNumbersOutOfRange() holds just when the entry is invalid because of a number too
        // large for its column.
        const bool number =
            change.startsWith("caught") || change.startsWith("released") || change.startsWith("units");
        QCOMPARE(check.onlyNumbersOutOfRange(), number && invalid);
        QVERIFY(!check.noSpecies);
        // Row 1 is unticked in the starting entry; unticking row 0 as well lists it after row 1.
        QCOMPARE(check.untickedRows, change == "untick" ? QList<int>({1, 0}) : QList<int>({1}));

        // With no species rows at all, noSpecies is set.
        entry.species.clear();
        QVERIFY(CatchInterviewCheck::run(entry).noSpecies);
    }

    void typedKeysAndRowsReadTheirRecordStrings() {
        const CatchInterviewKey k = CatchInterviewKey::fromRecordKey(key + QStringLiteral("|extra"));
        // The typed key reads the same six parts as MakeRecordKey, ignores the seventh and writes
        // back the six-part key.
        QCOMPARE(k, (CatchInterviewKey{1, 2, at(25, 6, 14, 30), at(25, 6, 8, 0), at(25, 6, 13, 15), 1}));
        QCOMPARE(k.toRecordKey(), key);
        QCOMPARE(errorOf([] { CatchInterviewKey::fromRecordKey(QStringLiteral("1|2|25-Jun-2008 14:30")); }),
                 9L);
        // A non-numeric management unit fails with type mismatch (13).
        QCOMPARE(errorOf([&] { CatchInterviewKey::fromRecordKey(QStringLiteral("x") + key.mid(1)); }), 13L);
        // Bars, backslashes and apostrophes in the episode survive a join and split of its record
        // string.
        const CatchEpisode episode{QStringLiteral("a|b\\c"), true, 1, 2, 3, -9999, false,
                                   QStringLiteral("it's")};
        QCOMPARE(CatchEpisode::fromRecord(RecordString::split(RecordString::join(episode.toRecord()))),
                 episode);
        const CatchSpeciesCount species{1, 5, 2, 1, 3, 26, 1};
        QCOMPARE(CatchSpeciesCount::fromRecord(species.toRecord()), species);
    }

    void recordStringsKeepAnyText_data() {
        QTest::addColumn<QStringList>("values");
        QTest::newRow("plain") << QStringList({"1", "CI-08", "note"});
        QTest::newRow("bars") << QStringList({"|", "a|b", "||"});
        QTest::newRow("backslashes") << QStringList({"C:\\temp\\", "\\|", "\\\\"});
        QTest::newRow("empty values") << QStringList({"", "", ""});
        QTest::newRow("quotes") << QStringList({"it's", "\"x\"", "'; DROP TABLE t;--"});
    }
    // split must undo join for any values, including bars, backslashes and empty strings.
    void recordStringsKeepAnyText() {
        QFETCH(QStringList, values);
        QCOMPARE(RecordString::split(RecordString::join(values)), values);
    }

    // Hours are seconds / 3600, rounded to three decimals with halves going to the even digit and
    // trailing zeros dropped. For example, 9 s is 0.0025 h, giving 0.002; 27 s is 0.0075, giving
    // 0.008; and 9000 s gives "2.5".
    void hoursFished_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("hours");
        QTest::newRow("two and a half") << qint64(9000) << "2.5";
        QTest::newRow("end before start") << qint64(-3600) << "-1";
        QTest::newRow("twenty minutes") << qint64(1200) << "0.333";
        QTest::newRow("none") << qint64(0) << "0";
        QTest::newRow("half, even below") << qint64(9) << "0.002";
        QTest::newRow("half, even above") << qint64(27) << "0.008";
        QTest::newRow("half, negative") << qint64(-9) << "-0.002";
        QTest::newRow("a day") << qint64(86400) << "24";
    }
    void hoursFished() {
        QFETCH(qint64, seconds);
        QFETCH(QString, hours);
        QCOMPARE(HoursFished::fromSeconds(seconds), hours);
    }
};

QTEST_MAIN(TestCatchCore)
#include "tst_catch_core.moc"
