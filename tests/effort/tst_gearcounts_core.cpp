// The gear-count record editor, its typed values and record strings, the checks of a flight
// before it is saved, and the fishery-regulation reminder.

#include "AppGlobals.h"
#include "CEditor_GearCounts.h"
#include "FisheryRegulationCheck.h"
#include "GearCountCheck.h"
#include "RecordString.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"

#include <QtTest>

using testsupport::errorOf;

namespace {

const char* const kFixture = R"sql(
INSERT INTO tblManagementUnitDescriptions VALUES (1, 'A1a:   Mouth', NULL), (2, 'A2b:   Canyon', NULL);
INSERT INTO tblGearTypeDescriptions VALUES (1, 'Set net', NULL), (2, 'Drift net', NULL), (3, 'Dip net', NULL);
INSERT INTO tblSpecies VALUES (1, 'Sockeye', NULL), (2, 'Chinook', NULL);
INSERT INTO tblObserverNames VALUES (1, 'Ada', NULL), (2, 'Tom', NULL), (3, 'Rosa', NULL);
INSERT INTO tblObservationModeDescriptions VALUES (3, 'Aerial count', NULL), (4, 'Boat count', NULL);
INSERT INTO tblObservationConditionsDescriptions VALUES (1, 'Clear', NULL), (2, 'Rain', NULL);
-- Week 27 of 2008: the same days open for both species of set nets; drift nets differ by species.
INSERT INTO tblAreaOpenings VALUES
  ('2008-07-01 08:00:00', '2008-07-03 20:00:00', 1, 1, 1, 2008, 27, 2.5, NULL),
  ('2008-07-01 08:00:00', '2008-07-03 20:00:00', 1, 1, 2, 2008, 27, 2.5, NULL),
  ('2008-07-01 08:00:00', '2008-07-03 20:00:00', 1, 2, 1, 2008, 27, 2.5, NULL),
  ('2008-07-01 08:00:00', '2008-07-02 20:00:00', 1, 2, 2, 2008, 27, 1.5, NULL);
)sql";

// Arguments run day, month, hour, minute, the reverse of QDate's order, and the year is fixed:
// at(5, 7, 14, 30) is 5 July 2008 14:30, the time every sample flight is keyed on.
QDateTime at(int d, int mo, int h, int mi) {
    return QDateTime(QDate(2008, mo, d), QTime(h, mi));
}

// Builds the SQL from the table name as given, so callers pass only fixed table names; Fields(0)
// is the single COUNT(*) value.
qint64 count(const QString& table) {
    return g_oDatabase.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + table).Fields(0).toLongLong();
}

// Copies each row into a QVariantList so a whole result compares with one QCOMPARE, rows kept in
// the order the recordset gives them.
QList<QVariantList> rowsOf(const dao::Recordset& rs) {
    QList<QVariantList> out;
    for (const auto& row : rs.rows())
        out << QVariantList(row.begin(), row.end());
    return out;
}

// A flight of unit 1 entered at 05-Jul-2008 14:30 led by Ada: set nets 12 active and 3 inactive,
// drift nets 0 and 0, Tom and Rosa in the crew.
GearCountFlight sampleFlight() {
    // The key holds unit, time entered and primary observer in that order, which is the order
    // RecKey prints them.
    GearCountFlight f;
    f.key = {1, at(5, 7, 14, 30), 1};
    f.flight.paperSheetID = QStringLiteral("GC-17");
    f.flight.surveyStart = at(5, 7, 13, 0);
    f.flight.surveyEnd = at(5, 7, 16, 45);
    f.flight.observationConditionsID = 2;
    f.flight.possibleErrors = true;
    f.flight.notes = QStringLiteral("calm");
    // Each count carries two trailing numbers (3 and 27 here) that come back as their own
    // flight-values rows, not with the count: four counts give four {3, 27} rows.
    f.counts = {{1, 1, 12, 3, 27}, {1, 2, 3, 3, 27}, {2, 1, 0, 3, 27}, {2, 2, 0, 3, 27}};
    f.otherObservers = {2, 3};
    return f;
}

} // namespace

// Each test slot gets a new database through init and cleanup, because the editor works through
// the globals g_oWorkspace and g_oDatabase rather than through anything passed to it.
class TestGearCountsCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    void init() {
        // The sandbox is made first so that its path exists before the database file is created in
        // it.
        box = std::make_unique<testsupport::Sandbox>();
        const QString path = box->path(QStringLiteral("gear.db3"));
        // The schema and fixture are loaded for every test, so rows written by one slot never
        // reach the next.
        SurveySchema::createSurveyDatabase(path, QString::fromUtf8(kFixture));
        // The globals must be set before any editor call; the editors below are built only after
        // init.
        g_oWorkspace = dao::DBEngine::Workspaces0();
        g_oDatabase = g_oWorkspace.OpenDatabase(path);
    }
    void cleanup() {
        // The database is closed while the sandbox that holds its file still exists.
        g_oDatabase.Close();
        box.reset();
    }

    void writesAndReadsBackEveryPart() {
        CEditor_GearCounts ed;
        ed.add(sampleFlight());
        // The key string is unit, entry time as dd-MMM-yyyy hh:mm, and observer, joined with bars.
        QCOMPARE(ed.RecKey(), QStringLiteral("1|05-Jul-2008 14:30|1"));

        dao::Recordset flight = ed.GetRecords(CEditor_GearCounts::tpFlight);
        QCOMPARE(flight.RecordCount(), 1);
        QCOMPARE(flight.Fields("PaperSheetID").toString(), QStringLiteral("GC-17"));
        QCOMPARE(flight.Fields("SurveyStart").toDateTime(), at(5, 7, 13, 0));
        QCOMPARE(flight.Fields("SurveyEnd").toDateTime(), at(5, 7, 16, 45));
        QCOMPARE(flight.Fields("ObservationConditionsID").toInt(), 2);
        // The boolean possibleErrors is stored as the number 1.
        QCOMPARE(flight.Fields("MarkedForPossibleErrors").toInt(), 1);
        QCOMPARE(flight.Fields("Notes").toString(), QStringLiteral("calm"));
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_GearCounts::tpFlightValues)),
                 QList<QVariantList>(4, QVariantList({3, 27})));
        // Count rows read back as three columns only; the trailing 3 and 27 of each count are in
        // the flight-values set instead.
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_GearCounts::tpCounts)),
                 QList<QVariantList>({{1, 1, 12}, {1, 2, 3}, {2, 1, 0}, {2, 2, 0}}));
        // Only observer ids are stored; the names come from tblObserverNames.
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_GearCounts::tpOtherObservers)),
                 QList<QVariantList>({{2, "Tom"}, {3, "Rosa"}}));

        // Deleting the flight row takes its count and observer rows with it.
        ed.DeleteRecords();
        // The tables are counted directly, so the check does not rest on the editor's own reads.
        QCOMPARE(count("tblGearCount_Flight"), 0);
        QCOMPARE(count("tblGearCount"), 0);
        QCOMPARE(count("tblObserver_GearCount"), 0);
        // The editor keeps its key after deleting, and reading that key now gives an empty set.
        QVERIFY(ed.GetRecords(CEditor_GearCounts::tpFlight).isEOF());
    }

    // The record strings of older callers: texts are stored as typed (a bar, an apostrophe or a
    // quote in the notes is kept whole), an empty start stores neither survey date, an empty
    // conditions field stores Null, fields after the last are ignored.
    void recordStrings() {
        CEditor_GearCounts ed;
        // A fourth part of the key is accepted and given back unchanged by RecKey.
        ed.setRecKey(QStringLiteral("2|05-Jul-2008 14:30|3|extra"));
        QCOMPARE(ed.RecKey(), QStringLiteral("2|05-Jul-2008 14:30|3|extra"));
        // The notes hold the field separator, both quote kinds and SQL-like text, so any splitting
        // or quoting of the value would show.
        const QString notes = QStringLiteral("low cloud | pilot's \"guess\"; DROP TABLE tblGearCount;--");
        // Fields are paper sheet, start, end, conditions, possible-errors flag and notes; the
        // seventh is dropped, and join must keep the bars inside "GC|1" and the notes from
        // splitting fields.
        ed.AddRecord(RecordString::join({"GC|1", "", "05-Jul-2008 16:45", "", "False", notes, "ignored"}),
                     CEditor_GearCounts::tpFlight);
        // Of the five fields only the first three are read back as the count row {3, 1, 7}.
        ed.AddRecord(QStringLiteral("3|1|7|4|27"), CEditor_GearCounts::tpCounts);
        ed.AddRecord(QStringLiteral("1"), CEditor_GearCounts::tpOtherObservers);

        // value(0) gives an empty list if no flight row exists, so the checks below fail instead
        // of crashing.
        const QVariantList flight = rowsOf(ed.GetRecords(CEditor_GearCounts::tpFlight)).value(0);
        QCOMPARE(flight.value(0).toString(), QStringLiteral("GC|1"));
        QVERIFY(dao::isNull(flight.value(1)));
        // The end was given as 16:45, yet it is Null because the start was empty.
        QVERIFY(dao::isNull(flight.value(2)));
        QVERIFY(dao::isNull(flight.value(3)));
        // "False" is stored as 0.
        QCOMPARE(flight.value(4).toInt(), 0);
        QCOMPARE(flight.value(5).toString(), notes);
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_GearCounts::tpCounts)), QList<QVariantList>({{3, 1, 7}}));
        QCOMPARE(rowsOf(ed.GetRecords(CEditor_GearCounts::tpOtherObservers)),
                 QList<QVariantList>({{1, "Ada"}}));

        // The typed row gives back the record string it came from.
        const QStringList record = {"GC-2", "05-Jul-2008 13:00", "05-Jul-2008 16:45", "1", "True", "x|y"};
        // The round trip keeps the date text format, "True" and the bar inside "x|y".
        QCOMPARE(GearCountFlightRow::fromRecord(record).toRecord(), record);
    }

    // Table 1 is the flight table and 3 the count table; an expected error of 0 means the record
    // is accepted.
    void refusals_data() {
        QTest::addColumn<QString>("recordKey");
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("record");
        QTest::addColumn<long>("error");
        const QString key = QStringLiteral("1|05-Jul-2008 14:30|1");
        // Both bad keys fail in setRecKey, so refusals takes its early branch for them.
        QTest::newRow("key of two parts") << "1|05-Jul-2008 14:30" << 3 << "1|1|0|3|27" << 9L;
        QTest::newRow("key date no date") << "1|32-Jul-2008 14:30|1" << 3 << "1|1|0|3|27" << 13L;
        // The count 32767 itself is accepted elsewhere; one more, a longer number or a negative
        // one all give 6, while text that is no number gives 13.
        QTest::newRow("count above 32767") << key << 3 << "1|1|32768|3|27" << 6L;
        QTest::newRow("count of 14 digits") << key << 3 << "1|1|12345678901234|3|27" << 6L;
        QTest::newRow("negative count") << key << 3 << "1|1|-1|3|27" << 6L;
        QTest::newRow("count not a number") << key << 3 << "1|1|x|3|27" << 13L;
        QTest::newRow("too few fields") << key << 3 << "1|1|0|3" << 9L;
        // The start is empty, so the end is dropped as in recordStrings and the row is accepted.
        QTest::newRow("start without end") << key << 1 << "GC||05-Jul-2008 16:45||False|" << 0L;
        // A start with an empty end is refused.
        QTest::newRow("end missing") << key << 1 << "GC|05-Jul-2008 13:00|||False|" << 13L;
        QTest::newRow("unknown table") << key << 2 << "1" << 5L;
    }
    void refusals() {
        QFETCH(QString, recordKey);
        QFETCH(int, table);
        QFETCH(QString, record);
        QFETCH(long, error);
        CEditor_GearCounts ed;
        // errorOf returns the error number raised by the call, 0 when nothing is raised.
        const long keyError = errorOf([&] { ed.setRecKey(recordKey); });
        if (keyError != 0) {
            QCOMPARE(keyError, error);
            // Without a key nothing is read, written or deleted.
            QCOMPARE(errorOf([&] { ed.DeleteRecords(); }), 5L);
            QCOMPARE(errorOf([&] { ed.GetRecords(1); }), 5L);
            return;
        }
        // A count row is added under a flight, so a flight with every optional field empty is
        // written first and only the count's own value can refuse it.
        if (table == CEditor_GearCounts::tpCounts)
            ed.AddRecord(QStringLiteral("GC||||False|"), CEditor_GearCounts::tpFlight);
        QCOMPARE(errorOf([&] { ed.AddRecord(record, table); }), error);
        // No refused record leaves a count row; the accepted flight row of table 1 writes none
        // either.
        QCOMPARE(count("tblGearCount"), 0);
    }

    void duplicateKeyAndMinutes() {
        CEditor_GearCounts ed;
        ed.add(sampleFlight());
        // The same unit, time and observer a second time is refused, leaving the first row.
        QCOMPARE(errorOf([&] { ed.add(sampleFlight()); }), dao::err::DuplicateKey);
        // One minute later is another flight.
        GearCountFlight later = sampleFlight();
        // The key time is kept to the minute, so 14:31 is a distinct key from 14:30.
        later.key.timeMUEntered = at(5, 7, 14, 31);
        ed.add(later);
        QCOMPARE(count("tblGearCount_Flight"), 2);

        // A flight whose time has seconds (never written by this program) is not found by its key.
        g_oDatabase.Execute(
            QStringLiteral("INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, "
                           "PrimaryObserverID) VALUES (2, '2008-07-05 09:00:30', 1)"));
        // The key names 09:00 exactly, and that does not match the stored 09:00:30.
        ed.setRecKey(QStringLiteral("2|05-Jul-2008 09:00|1"));
        QVERIFY(ed.GetRecords(CEditor_GearCounts::tpFlight).isEOF());
    }

    void lists() {
        CEditor_GearCounts ed;
        // An empty filter gives the whole list ordered by name, and the -9999 "Not Provided" row
        // sorts among them by its text, between Drift net and Set net.
        QCOMPARE(
            rowsOf(ed.GetDataList("GearTypes", "")),
            QList<QVariantList>({{3, "Dip net"}, {2, "Drift net"}, {-9999, "Not Provided"}, {1, "Set net"}}));
        // Every list holds its "Not Provided" row besides the fixture's.
        QCOMPARE(ed.GetDataList("ObservationModes", "").RecordCount(), 4);
        // Each count is the fixture's rows plus one: two conditions, two units, three observers.
        QCOMPARE(ed.GetDataList("Conditions", "").RecordCount(), 3);
        QCOMPARE(ed.GetDataList("ManagementUnits", "").RecordCount(), 3);
        QCOMPARE(ed.GetDataList("ObserverNames", "").RecordCount(), 4);
        // The filter "1, 3" keeps observers 1 and 3 only; with an empty filter all four rows come
        // back.
        QCOMPARE(rowsOf(ed.GetDataList("OtherObserverNames", "1, 3")),
                 QList<QVariantList>({{1, "Ada"}, {3, "Rosa"}}));
        QCOMPARE(ed.GetDataList("OtherObserverNames", "").RecordCount(), 4);
        // This filter text is refused with 13.
        QCOMPARE(errorOf([&] { ed.GetDataList("OtherObserverNames", "1) OR (1=1"); }), 13L);
        // A list name the editor does not know raises 5.
        QCOMPARE(errorOf([&] { ed.GetDataList("Species", ""); }), 5L);
    }

    void reminderRecords() {
        CEditor_GearCounts ed;
        // The arguments are unit, gear, year and week; unit 1, set nets, 2008 week 27 give the two
        // species rows, both 2.5 days open, so not species-specific.
        dao::Recordset set = ed.GetReminderRecords(1, 1, 2008, 27);
        QCOMPARE(set.RecordCount(), 2);
        QVERIFY(!FisheryRegulationCheck::speciesSpecific(set));
        // The string overload reads the same values; the drift-net rows have 2.5 and 1.5 days
        // open, which makes them species-specific.
        dao::Recordset drift = ed.GetReminderRecords(QStringLiteral("1"), QStringLiteral("2"),
                                                     QStringLiteral("2008"), QStringLiteral("27"));
        QVERIFY(FisheryRegulationCheck::speciesSpecific(drift));
        // No openings exist for week 28 or for unit 2.
        QVERIFY(ed.GetReminderRecords(1, 1, 2008, 28).isEOF());
        QVERIFY(ed.GetReminderRecords(2, 1, 2008, 27).isEOF());
    }

    // Each rule of the checks, one case each, from a flight that passes.
    void checks_data() {
        // A change is a list of name=value edits, split on ';', applied by checks to a flight that
        // passes.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("problems"); // "field: reason" in the order found
        // Message texts come from GearCountCheck, so the expected lines follow any change to their
        // wording.
        const QString enterDate = GearCountCheck::enterValidDate();
        const QString late = QStringLiteral("txtEpisodeStartDate: The 'Entire Survey Start Date' cannot be "
                                            "later than 'Date/Time Survey Enters MU'");
        QTest::newRow("valid") << "" << QStringList();
        // Survey dates beside an entry time that is no date are never compared with it.
        QTest::newRow("entry time no date") << "entered=" << QStringList({"txtInterviewDate: " + enterDate});
        // The start must be strictly before entry: 14:30 and 15:00 fail while 14:29 passes.
        QTest::newRow("start at entry") << "start=14:30" << QStringList({late});
        QTest::newRow("start after entry") << "start=15:00" << QStringList({late});
        QTest::newRow("start a minute before") << "start=14:29" << QStringList();
        // The end may equal entry (14:30) but not precede it (14:29).
        QTest::newRow("end at entry") << "end=14:30" << QStringList();
        QTest::newRow("end a minute before entry")
            << "end=14:29"
            << QStringList({"txtEpisodeEndDate: The 'Entire Survey End Date' cannot be earlier than "
                            "'Date/Time Survey Enters MU'"});
        // With entry at 14:30 the end of 14:00 is reported as before entry, and the
        // end-equals-start message is not given.
        QTest::newRow("end at start")
            << "start=14:00;end=14:00"
            << QStringList({"txtEpisodeEndDate: The 'Entire Survey End Date' cannot be "
                            "earlier than 'Date/Time Survey Enters MU'"});
        // Without an entry time, an end equal to the start gets its own message, after the entry
        // problem.
        QTest::newRow("end equal to start, no entry time")
            << "entered=;start=14:00;end=14:00"
            << QStringList(
                   {"txtInterviewDate: " + enterDate,
                    "txtEpisodeEndDate: The 'Entire Survey End Date' must be later than 'Entire Survey "
                    "Start Date'"});
        // "blank" marks a field as left empty, which is different from a value that is no date.
        QTest::newRow("start without end") << "end=blank" << QStringList({"txtEpisodeEndDate: " + enterDate});
        QTest::newRow("end without start")
            << "start=blank" << QStringList({"txtEpisodeStartDate: " + enterDate});
        QTest::newRow("neither") << "start=blank;end=blank" << QStringList();
        // "start=" is not blank but has no date, so it is asked for again.
        QTest::newRow("start no date") << "start=" << QStringList({"txtEpisodeStartDate: " + enterDate});
        // The three list problems come in the order unit, primary observer, observation mode.
        QTest::newRow("no lists") << "lists=none"
                                  << QStringList({"cboManagementLocation: Select an item from the list",
                                                  "cboPrimaryObserver: Select an item from the list",
                                                  "cboObservationMode: Select an item from the list"});
        const QString tooLarge = GearCountCheck::countTooLarge();
        QTest::newRow("active count 32767") << "active=32767" << QStringList();
        // Row 1 is the second gear row and column 2 its active count, so the cell is reported as
        // "vsDef 1,2".
        QTest::newRow("active count 32768") << "active=32768" << QStringList({"vsDef 1,2: " + tooLarge});
        QTest::newRow("active count of 30 digits")
            << "active=123456789012345678901234567890" << QStringList({"vsDef 1,2: " + tooLarge});
        // With activeOnly left at its default the inactive column is not checked, so 40000 passes
        // until activeOnly is 0.
        QTest::newRow("inactive too large, active only") << "inactive=40000" << QStringList();
        QTest::newRow("inactive too large, both stored")
            << "inactive=40000;activeOnly=0" << QStringList({"vsDef 1,3: " + tooLarge});
        // An empty count is read as 0 and passes.
        QTest::newRow("empty count is 0") << "active=" << QStringList();
    }
    void checks() {
        QFETCH(QString, change);
        QFETCH(QStringList, problems);
        GearCountEntry entry;
        // The base flight enters at 14:30 with a survey from 13:00 to 16:45, list values set, and
        // two gear rows.
        entry.entered = at(5, 7, 14, 30);
        entry.startBlank = entry.endBlank = false;
        entry.start = at(5, 7, 13, 0);
        entry.end = at(5, 7, 16, 45);
        entry.managementUnit = 1;
        entry.primaryObserver = 1;
        entry.observationMode = 3;
        entry.gears = {{"12", "3"}, {"0", "0"}};
        // "HH:mm" becomes that time on 5 July 2008; an empty text becomes a null date.
        const auto time = [](const QString& hhmm) {
            return hhmm.isEmpty() ? QDateTime()
                                  : QDateTime(QDate(2008, 7, 5), QTime::fromString(hhmm, "HH:mm"));
        };
        // section splits on the first '=', so "start=14:00" gives name start and value 14:00, and
        // "entered=" gives an empty value.
        for (const QString& item : change.split(';', Qt::SkipEmptyParts)) {
            const QString name = item.section('=', 0, 0);
            const QString value = item.section('=', 1);
            if (name == "entered") entry.entered = time(value);
            if (name == "start") {
                entry.startBlank = value == "blank";
                entry.start = entry.startBlank ? QDateTime() : time(value);
            }
            if (name == "end") {
                entry.endBlank = value == "blank";
                entry.end = entry.endBlank ? QDateTime() : time(value);
            }
            // Resetting with {} leaves the three list fields unset.
            if (name == "lists") entry.managementUnit = entry.primaryObserver = entry.observationMode = {};
            if (name == "active") entry.gears[1].active = value;
            if (name == "inactive") entry.gears[1].inactive = value;
            if (name == "activeOnly") entry.activeOnly = value == "1";
        }
        const GearCountCheck check = GearCountCheck::run(entry);
        QStringList found;
        // A problem with a row of 0 or more is a grid cell, printed as "field row,column: reason".
        for (const FieldProblem& p : check.problems)
            found << (p.row >= 0
                          ? QStringLiteral("%1 %2,%3: %4").arg(p.field).arg(p.row).arg(p.column).arg(p.reason)
                          : p.field + QStringLiteral(": ") + p.reason);
        QCOMPARE(found, problems);
        QCOMPARE(check.valid(), problems.isEmpty());

        // With no gear rows nothing is reported at all, even after edits such as lists=none that
        // would otherwise give three problems.
        entry.gears.clear();
        QVERIFY(GearCountCheck::run(entry).noGearRows);
        QVERIFY(GearCountCheck::run(entry).problems.isEmpty());
    }

    // The reminder over two gears of a week without regulations, and over regulations that
    // differ by species.
    void regulationReminder() {
        QStringList asked;
        int opened = 0;
        bool answerYes = false;
        QSet<qint32> regulated = {};
        QSet<qint32> speciesSpecificGears = {};
        FisheryRegulationCheck::Host host;
        // A regulated gear gets two rows of days open, 2.5 and 2.5, or 2.5 and 1.5 if its
        // regulations differ by species; an unregulated gear gets none.
        host.regulations = [&](qint32 gear) {
            std::vector<std::vector<QVariant>> rows;
            if (regulated.contains(gear)) rows = {{2.5}, {speciesSpecificGears.contains(gear) ? 1.5 : 2.5}};
            return dao::Recordset({"NumberDaysOpen"}, {"REAL"}, rows);
        };
        host.ask = [&](const QString& title, const QString&) {
            asked << title;
            return answerYes;
        };
        // Opening the regulations window marks both gears as regulated, as if the user entered
        // them there.
        host.openRegulations = [&] {
            ++opened;
            regulated << 1 << 2; // the user entered them
        };
        const QList<FisheryRegulationCheck::Gear> gears = {{1, "Set net"}, {2, "Drift net"}};

        // No: the question for the first gear, a line for each.
        FisheryRegulationCheck::Screen screen;
        bool noPrompt = false;
        // Answering no asks once, for the first gear only, sets noPrompt, returns false and writes
        // a missing line for each gear, separated by a blank line.
        QVERIFY(!FisheryRegulationCheck::run(gears, noPrompt, screen, host));
        QCOMPARE(asked, QStringList({"+Set net+ fishery regulations not found?"}));
        QVERIFY(noPrompt);
        QCOMPARE(screen.reminders, FisheryRegulationCheck::missingLine("Set net") + "\r\n\r\n" +
                                       FisheryRegulationCheck::missingLine("Drift net"));

        // Yes: the regulations window opens and the reminders go; the drift nets are not looked up
        // again in the same check.
        asked.clear();
        answerYes = true;
        noPrompt = false;
        // After the window opens both gears have equal days open, so the reminders are cleared and
        // the run returns true.
        QVERIFY(FisheryRegulationCheck::run(gears, noPrompt, screen, host));
        QCOMPARE(opened, 1);
        QCOMPARE(screen.reminders, QString());

        // Species-specific regulations: one line per check, then never again on this screen.
        speciesSpecificGears << 2;
        noPrompt = false;
        // Drift nets now have 2.5 and 1.5 days open, giving one species line and a false result.
        QVERIFY(!FisheryRegulationCheck::run(gears, noPrompt, screen, host));
        QCOMPARE(screen.reminders, FisheryRegulationCheck::speciesLine("Drift net"));
        QVERIFY(screen.speciesReminderWritten);
        // speciesReminderWritten is set, so a second run adds no second line.
        FisheryRegulationCheck::run(gears, noPrompt, screen, host);
        QCOMPARE(screen.reminders, FisheryRegulationCheck::speciesLine("Drift net"));

        // An error ends the check quietly with what was written so far.
        FisheryRegulationCheck::Screen fresh;
        regulated.clear();
        answerYes = false;
        // noPrompt is set and no gear has regulations, so Set net gets its missing line without a
        // question.
        noPrompt = true;
        host.regulations = [&](qint32 gear) -> dao::Recordset {
            // The error for gear 2 stops the run after the Set net line; run returns false and
            // raises nothing.
            if (gear == 2) throw AppError(3260, "x", "locked");
            return dao::Recordset({"NumberDaysOpen"}, {"REAL"}, {});
        };
        QVERIFY(!FisheryRegulationCheck::run(gears, noPrompt, fresh, host));
        QCOMPARE(fresh.reminders, FisheryRegulationCheck::missingLine("Set net"));
    }
};

// QTEST_MAIN runs every private slot, each data slot feeding its test, with init and cleanup
// around each one.
QTEST_MAIN(TestGearCountsCore)
#include "tst_gearcounts_core.moc"
