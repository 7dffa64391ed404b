// The explorer's model: the tree rows, table nodes, the four topic listings with their columns,
// joins and orders, record keys, the filter and its refusals, the lazy list and its sorting, the
// long-listing question and the progress texts.

#include "CEditor_CatchInterviews.h"
#include "CExplorer.h"
#include "ExplorerFilter.h"
#include "ExplorerListModel.h"
#include "ExplorerTestKit.h"
#include "ExplorerTopic.h"
#include "MInterface.h"
#include "RecordVerdicts.h"
#include "RowidSpans.h"
#include "TableListings.h"
#include "TopicQueries.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/PieceSort.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTreeWidget>
#include <atomic>
#include <iostream>
#include <sqlite3.h>
#include <thread>

using namespace explorer_test;
using dao::PieceSort;
using testsupport::errorOf;

namespace {

// A filter that lets every fixture row through, as the dialog fills it with every list on "All".
ExplorerFilter wideOpen() {
    ExplorerFilter f;
    f.PaperSheetID = QStringLiteral("**");
    f.MarkedPossibleErrors = QStringLiteral("False");
    f.DateStart = ExplorerFilter::dateText(QStringLiteral("01-01-1901"));
    f.DateEnd = ExplorerFilter::dateText(QStringLiteral("31-12-2099"));
    f.MinCatch = f.MinGearCount = f.MinDaysOpen = QStringLiteral("0");
    f.ManagementUnitIDsInClause = QStringLiteral("In(1,2,12)");
    f.AccessSiteIDsInClause = QStringLiteral("In(5,6)");
    f.GearTypesIDInClause = QStringLiteral("In(3,4)");
    f.PrimaryObserversInClause = QStringLiteral("In(7,9)");
    return f;
}

// About 50,000 rows in each topic, times scrambled against the order the rows are stored in: 25,000
// interviews of two species rows, 2,084 survey days of 24 hours, 25,000 flights of two gear types
// and 50,000 openings. A record in 97 has no paper sheet and one in 50 is marked.
QString fiftyThousandRowsATopic() {
    return QStringLiteral(R"(
INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
  PrimaryObserverID, PaperSheetID, MarkedForPossibleErrors)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000),
  t(i, d) AS (SELECT i, datetime('2001-01-01', '+' || ((i * 7919) % 25000) || ' hours') FROM n)
  SELECT CASE i % 3 WHEN 0 THEN 1 WHEN 1 THEN 2 ELSE 12 END, 3 + i % 2, d, datetime(d, '-2 hours'),
    datetime(d, '-1 hours'), 7 + 2 * (i % 2), CASE WHEN i % 97 <> 0 THEN 'S-' || i END, i % 50 = 0 FROM t;
INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
  PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips)
  SELECT e.ManagementUnitID, e.GearTypeID, e.InterviewDate, e.FishingStartTime, e.FishingEndTime,
    e.PrimaryObserverID, s.SpeciesID, 26, 1, (e.rowid + s.SpeciesID) % 10, 0, 1, 0
  FROM tblCatchSurveys_Episode e, tblSpecies s WHERE e.InterviewDate < '2008-01-01' AND s.SpeciesID IN (7, 8);
INSERT INTO tblEffortProfiles_Day (AccessSiteID, SurveyStartDate, PrimaryObserverID, PaperSheetID,
  MarkedForPossibleErrors)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2084)
  SELECT 5 + i % 2, datetime('2001-01-01 06:00:00', '+' || ((i * 7919) % 2084) || ' days'), 7 + 2 * (i % 2),
    CASE WHEN i % 97 <> 0 THEN 'D-' || i END, i % 50 = 0 FROM n;
INSERT INTO tblEffortProfiles (AccessSiteID, SurveyStartDate, PrimaryObserverID, GearTypeID, GearActivityID,
  TimeBlockID, ObserverGearCount, Week, ObservationModeID)
  SELECT d.AccessSiteID, d.SurveyStartDate, d.PrimaryObserverID, 3 + b.TimeBlockID % 2, 1, b.TimeBlockID,
    (d.rowid + b.TimeBlockID) % 9, 26, 6
  FROM tblEffortProfiles_Day d, tblTimeBlockDescriptions b WHERE d.SurveyStartDate < '2008-01-01';
INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID, PaperSheetID,
  MarkedForPossibleErrors)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000)
  SELECT CASE i % 3 WHEN 0 THEN 1 WHEN 1 THEN 2 ELSE 12 END,
    datetime('2001-01-01', '+' || ((i * 7919) % 25000) || ' hours'), 7 + 2 * (i % 2),
    CASE WHEN i % 97 <> 0 THEN 'F-' || i END, i % 50 = 0 FROM n;
INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, GearActivityID,
  GearCount, ObservationModeID, Week)
  SELECT f.ManagementUnitID, f.TimeMUEntered, f.PrimaryObserverID, g.GearTypeID, 1, (f.rowid + g.GearTypeID) % 30,
    1, 26
  FROM tblGearCount_Flight f, tblGearTypeDescriptions g WHERE f.TimeMUEntered < '2006-01-01' AND g.GearTypeID IN (3, 4);
INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, NumberDaysOpen,
  Year, Week)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000),
  t(i, d) AS (SELECT i, datetime('2001-01-01', '+' || ((i * 7919) % 50000) || ' hours') FROM n)
  SELECT d, datetime(d, '+2 days'), CASE i % 3 WHEN 0 THEN 1 WHEN 1 THEN 2 ELSE 12 END, 3 + i % 2, 7 + i / 2 % 2,
    i % 5 + 1, 2001, 26 FROM t;
)");
}

// Another program saving into the survey file as this program's windows do: BEGIN IMMEDIATE, the
// change, COMMIT, each waiting for the file up to the usual 2 s. It says "saved" or "failed", with
// the milliseconds the save took. Asked to, it says "ready" before COMMIT and waits for a line.
int saveAsAnotherProgram(const char* path, const char* sql, bool waitBeforeCommit) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
    sqlite3_busy_timeout(db, 2000);
    QElapsedTimer clock;
    clock.start();
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && waitBeforeCommit) {
        std::cout << "ready" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        clock.restart();
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    std::cout << (rc == SQLITE_OK ? "saved " : "failed ") << clock.elapsed() << std::endl;
    if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// The steps of SQLite's virtual machine on some connections, and on every connection opened while
// it counts (those that read side by side): the work their statements do, whatever the machine's
// speed. Counted as each statement ends (the explorer's own reads cut their statements through the
// progress handler); beyond a budget (when given), the statement running is stopped at its next row.
class StepCount {
public:
    StepCount(std::vector<sqlite3*> dbs, qint64 budget) : m_dbs(std::move(dbs)), m_budget(budget) {
        for (sqlite3* db : m_dbs)
            watch(db, this);
        s_counting = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&StepCount::onOpen));
    }
    ~StepCount() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&StepCount::onOpen));
        s_counting = nullptr;
        for (sqlite3* db : m_dbs)
            sqlite3_trace_v2(db, 0, nullptr, nullptr);
    }
    StepCount(const StepCount&) = delete;
    StepCount& operator=(const StepCount&) = delete;
    qint64 steps() const { return m_steps; }

private:
    static void watch(sqlite3* db, StepCount* self) {
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE | SQLITE_TRACE_ROW, &StepCount::onTrace, self);
    }
    static int onTrace(unsigned type, void* self, void* statement, void*) {
        auto* c = static_cast<StepCount*>(self);
        auto* st = static_cast<sqlite3_stmt*>(statement);
        if (type == SQLITE_TRACE_PROFILE) {
            c->m_steps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
        } else if (c->m_budget > 0 &&
                   c->m_steps + sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0) > c->m_budget) {
            sqlite3_interrupt(sqlite3_db_handle(st));
        }
        return 0;
    }
    // The connections the listing opens, on this thread (those that read side by side are opened
    // here too); not those of the file's check in the background, which outlive the count.
    static int onOpen(sqlite3* db, const char**, const void*) {
        if (s_counting && std::this_thread::get_id() == s_counting->m_thread) watch(db, s_counting);
        return SQLITE_OK;
    }
    static inline StepCount* s_counting = nullptr;
    const std::thread::id m_thread = std::this_thread::get_id();
    std::vector<sqlite3*> m_dbs;
    qint64 m_budget;
    std::atomic<qint64> m_steps{0};
};

// The steps of SQLite's virtual machine in each statement run on some connections (a read holds the
// file from its first step to its end): the most one statement took, and all of them together.
class StatementSteps {
public:
    explicit StatementSteps(std::vector<sqlite3*> dbs) : m_dbs(std::move(dbs)) {
        for (sqlite3* db : m_dbs)
            sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &StatementSteps::onEnd, this);
    }
    ~StatementSteps() {
        for (sqlite3* db : m_dbs)
            sqlite3_trace_v2(db, 0, nullptr, nullptr);
    }
    StatementSteps(const StatementSteps&) = delete;
    StatementSteps& operator=(const StatementSteps&) = delete;
    qint64 most() const { return m_most; }
    qint64 all() const { return m_all; }

private:
    static int onEnd(unsigned, void* self, void* statement, void*) {
        auto* s = static_cast<StatementSteps*>(self);
        const qint64 steps =
            sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 1);
        s->m_most = std::max(s->m_most, steps);
        s->m_all += steps;
        return 0;
    }
    std::vector<sqlite3*> m_dbs;
    qint64 m_most = 0;
    qint64 m_all = 0;
};

// The text of every statement run on a connection while the object lives, as prepared.
class StatementTexts {
public:
    explicit StatementTexts(sqlite3* db) : m_db(db) {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementTexts::onStart, this);
    }
    ~StatementTexts() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StatementTexts(const StatementTexts&) = delete;
    StatementTexts& operator=(const StatementTexts&) = delete;
    const QStringList& texts() const { return m_texts; }

private:
    static int onStart(unsigned, void* self, void* statement, void*) {
        static_cast<StatementTexts*>(self)->m_texts
            << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
    }
    sqlite3* m_db;
    QStringList m_texts;
};

// Flights with one gear-count row each, times scrambled against the order they are stored in;
// every flight has a paper sheet "F-<its number>", and one in `markedOneIn` is marked.
QString flights(long count, int markedOneIn) {
    return QStringLiteral(
               "INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID, "
               "PaperSheetID, MarkedForPossibleErrors) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
               "1 "
               "FROM n WHERE i < %1) SELECT 1, datetime('2001-01-01', '+' || ((i * 7919) % %1) || ' "
               "minutes'), 9, "
               "'F-' || i, i % %2 = 0 FROM n;"
               "INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, "
               "GearActivityID, GearCount, ObservationModeID) SELECT ManagementUnitID, TimeMUEntered, "
               "PrimaryObserverID, 3, 1, rowid % 7, 1 FROM tblGearCount_Flight WHERE ManagementUnitID = 1;")
        .arg(count)
        .arg(markedOneIn);
}

// 60,000 flights, one in 50 marked.
QString sixtyThousandFlights() {
    return flights(60000, 50);
}

// The plan SQLite makes for a statement (its values left unbound), a line for each step of it.
QStringList planOf(const QString& sql) {
    QStringList steps;
    sqlite3_stmt* st = nullptr;
    const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    if (sqlite3_prepare_v2(g_oDatabase.connection()->handle(), text.constData(), -1, &st, nullptr) !=
        SQLITE_OK)
        return {QStringLiteral("cannot plan: ") + sql};
    while (sqlite3_step(st) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return steps;
}

// Some hundreds of records in each topic, so that each field of the filter dialog can keep few,
// many, none or all of them: a rare management unit, access site, gear type and observer beside a
// common one, paper sheets numbered (a few without), one record in 50 marked, quantities spread
// over 0 to 9 (and 0 to 29 for gear counts). Some catch rows miss their observation mode, so the
// topic leaves them out.
QString everyKindOfRecord() {
    return QStringLiteral(R"(
INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
  PrimaryObserverID, PaperSheetID, MarkedForPossibleErrors)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500),
  t(i, d) AS (SELECT i, datetime('2009-01-01', '+' || ((i * 7919) % 500 * 13) || ' hours') FROM n)
  SELECT CASE WHEN i % 20 = 0 THEN 12 ELSE 1 + i % 2 END, CASE WHEN i % 10 = 0 THEN 4 ELSE 3 END, d,
    datetime(d, '-2 hours'), datetime(d, '-1 hours'), CASE WHEN i % 15 = 0 THEN 9 ELSE 7 END,
    CASE WHEN i % 97 <> 0 THEN 'S-' || i END, i % 50 = 0 FROM t;
INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, FishingEndTime,
  PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, UnitsOfGear, NumberWithClips)
  SELECT e.ManagementUnitID, e.GearTypeID, e.InterviewDate, e.FishingStartTime, e.FishingEndTime,
    e.PrimaryObserverID, s.SpeciesID, 26, CASE WHEN e.rowid % 31 = 0 AND s.SpeciesID = 8 THEN NULL ELSE 1 END,
    (e.rowid + s.SpeciesID) % 10, 0, 1, 0
  FROM tblCatchSurveys_Episode e, tblSpecies s WHERE e.InterviewDate >= '2009-01-01' AND s.SpeciesID IN (7, 8);
INSERT INTO tblEffortProfiles_Day (AccessSiteID, SurveyStartDate, PrimaryObserverID, PaperSheetID,
  MarkedForPossibleErrors)
  WITH RECURSIVE n(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM n WHERE j < 80)
  SELECT CASE WHEN j % 10 = 0 THEN 6 ELSE 5 END, datetime('2009-01-01 06:00:00', '+' || ((j * 7919) % 80 * 3) || ' days'),
    CASE WHEN j % 15 = 0 THEN 9 ELSE 7 END, CASE WHEN j % 23 <> 0 THEN 'D-' || j END, j % 50 = 0 FROM n;
INSERT INTO tblEffortProfiles (AccessSiteID, SurveyStartDate, PrimaryObserverID, GearTypeID, GearActivityID,
  TimeBlockID, ObserverGearCount, Week, ObservationModeID)
  SELECT d.AccessSiteID, d.SurveyStartDate, d.PrimaryObserverID, CASE WHEN b.TimeBlockID % 10 = 0 THEN 4 ELSE 3 END,
    1, b.TimeBlockID, (d.rowid + b.TimeBlockID) % 10, 26, 6
  FROM tblEffortProfiles_Day d, tblTimeBlockDescriptions b WHERE d.SurveyStartDate >= '2009-01-01';
INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID, PaperSheetID,
  MarkedForPossibleErrors)
  WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 400)
  SELECT CASE WHEN k % 20 = 0 THEN 12 ELSE 1 + k % 2 END, datetime('2009-01-01', '+' || ((k * 7919) % 400 * 17) || ' hours'),
    CASE WHEN k % 15 = 0 THEN 9 ELSE 7 END, CASE WHEN k % 97 <> 0 THEN 'F-' || k END, k % 50 = 0 FROM n;
INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, GearActivityID,
  GearCount, ObservationModeID, Week)
  SELECT f.ManagementUnitID, f.TimeMUEntered, f.PrimaryObserverID, g.GearTypeID, 1, (f.rowid * 7 + g.GearTypeID) % 30,
    1, 26
  FROM tblGearCount_Flight f, tblGearTypeDescriptions g
  WHERE f.TimeMUEntered >= '2009-01-01' AND (g.GearTypeID = 3 OR (g.GearTypeID = 4 AND f.rowid % 10 = 0));
INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, SpeciesID, NumberDaysOpen,
  Year, Week)
  WITH RECURSIVE n(m) AS (SELECT 1 UNION ALL SELECT m + 1 FROM n WHERE m < 600),
  t(m, d) AS (SELECT m, datetime('2009-01-01', '+' || ((m * 7919) % 600 * 11) || ' hours') FROM n)
  SELECT d, datetime(d, '+2 days'), CASE WHEN m % 20 = 0 THEN 12 ELSE 1 + m % 2 END,
    CASE WHEN m % 10 = 0 THEN 4 ELSE 3 END, 7 + m % 2, m % 10, 2009, 26 FROM t;
)");
}

// Where each topic keeps the fields its filter tests, for conditions written as plain SQL: the
// listed rows' table (r) and the table of their records (e).
struct PlainTopic {
    const char* rows;
    const char* records; // with its join on r; nullptr for openings
    const char* date;
    const char* dateEnd;
    const char* quantity;
    const char* location;
    const char* gear;
    const char* observer;
};
const PlainTopic kPlain[] = {
    {"tblCatchSurveys r",
     "tblCatchSurveys_Episode e ON e.ManagementUnitID = r.ManagementUnitID AND e.GearTypeID = r.GearTypeID "
     "AND "
     "e.InterviewDate = r.InterviewDate AND e.FishingStartTime = r.FishingStartTime AND e.FishingEndTime = "
     "r.FishingEndTime AND e.PrimaryObserverID = r.PrimaryObserverID",
     "e.InterviewDate", "e.InterviewDate", "r.Catch", "e.ManagementUnitID", "e.GearTypeID",
     "e.PrimaryObserverID"},
    {"tblEffortProfiles r",
     "tblEffortProfiles_Day e ON e.AccessSiteID = r.AccessSiteID AND e.SurveyStartDate = r.SurveyStartDate "
     "AND "
     "e.PrimaryObserverID = r.PrimaryObserverID",
     "e.SurveyStartDate", "e.SurveyStartDate", "r.ObserverGearCount", "e.AccessSiteID", "r.GearTypeID",
     "e.PrimaryObserverID"},
    {"tblGearCount r",
     "tblGearCount_Flight e ON e.ManagementUnitID = r.ManagementUnitID AND e.TimeMUEntered = r.TimeMUEntered "
     "AND "
     "e.PrimaryObserverID = r.PrimaryObserverID",
     "e.TimeMUEntered", "e.TimeMUEntered", "r.GearCount", "e.ManagementUnitID", "r.GearTypeID",
     "e.PrimaryObserverID"},
    {"tblAreaOpenings r", nullptr, "r.StartOpening", "r.EndOpening", "r.NumberDaysOpen", "r.ManagementUnitID",
     "r.GearTypeID", nullptr},
};
} // namespace

class TestExplorerCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    std::unique_ptr<QTreeWidget> tree;
    std::unique_ptr<QTreeView> list;
    ExplorerListModel* model = nullptr;
    std::unique_ptr<CExplorer> explorer;

    void open(const QString& extra = QString(), bool bare = false) {
        if (g_oDatabase.isOpen()) closeSurvey();
        openSurvey(*box, extra, bare);
        explorer = std::make_unique<CExplorer>();
        explorer->InitBODT();
        explorer->SetNode(tree.get(), list.get());
    }

    // The rows of a topic as the explorer lists them.
    void listTopic(long topic, const ExplorerFilter* filter = nullptr) {
        const ListingQuery q =
            filter ? TopicQueries::listing(topic, *filter, g_oDatabase) : TopicQueries::listing(topic);
        model->setListing(
            g_oDatabase, q, ExplorerListModel::readRowKeys(g_oDatabase, q), QIcon(),
            [topic](const QVector<QVariant>& v) { return TopicQueries::recordKey(topic, v, true); });
    }
    long rowsWith(long topic, const ExplorerFilter& f) {
        return ExplorerListModel::countRows(g_oDatabase, TopicQueries::listing(topic, f, g_oDatabase));
    }
    // A topic node under a survey node, as the window's tree holds them.
    QTreeWidgetItem* topicNode(long topic) {
        tree->clear();
        auto* survey = new QTreeWidgetItem(tree.get(), {QStringLiteral("Survey data")});
        survey->setData(0, CExplorer::NodeKeyRole, ExplorerTopics::surveyDataKey());
        auto* node = new QTreeWidgetItem(survey, {QStringLiteral("topic")});
        node->setData(0, CExplorer::NodeKeyRole, ExplorerTopics::treeKey(topic));
        return node;
    }
    QTreeWidgetItem* tableNode(const QString& table) {
        tree->clear();
        auto* db = new QTreeWidgetItem(tree.get(), {QStringLiteral("Tables")});
        db->setData(0, CExplorer::NodeKeyRole, ExplorerTopics::databaseKey());
        auto* node = new QTreeWidgetItem(db, {table});
        node->setData(0, CExplorer::NodeKeyRole, table);
        return node;
    }

    // The steps of a topic's listing, from the click to a sort, with the filter given or without.
    // The connections a listing reads on: the program's and the listing's own. The list keeps its
    // own from one listing of the database to the next.
    std::vector<sqlite3*> listingConnections() {
        if (!model->readingConnection().isOpen())
            model->setListing(g_oDatabase, TopicQueries::listing(etGearCounts), {}, QIcon());
        std::vector<sqlite3*> dbs = {g_oDatabase.connection()->handle()};
        if (model->readingConnection().connection() != g_oDatabase.connection())
            dbs.push_back(model->readingConnection().connection()->handle());
        return dbs;
    }

    // The steps the listing's connections take to the first screen of the gear counts listed by `f`
    // (the "10000 or more records" box answered to display them), on this file's reader.
    qint64 gearCountsFirstScreenSteps(const ExplorerFilter& f) {
        model->setListing(g_oDatabase, TopicQueries::listing(etGearCounts), {}, QIcon());
        useFilter(f);
        MessageService::clear();
        MessageService::queueAnswer(vb::OK);
        StepCount count(listingConnections(), 0);
        explorer->ListProperties(topicNode(etGearCounts), true);
        return count.steps();
    }
    // The explorer's filter, as the filter dialog sets it.
    void useFilter(const ExplorerFilter& filter) {
        explorer->setFilter_PaperSheetID(filter.PaperSheetID);
        explorer->setFilter_MarkedPossibleErrors(filter.MarkedPossibleErrors);
        explorer->setFilter_DateStart(filter.DateStart);
        explorer->setFilter_DateEnd(filter.DateEnd);
        explorer->setFilter_MinCatch(filter.MinCatch);
        explorer->setFilter_MinGearCount(filter.MinGearCount);
        explorer->setFilter_MinDaysOpen(filter.MinDaysOpen);
        explorer->setFilter_ManagementUnitIDsInClause(filter.ManagementUnitIDsInClause);
        explorer->setFilter_AccessSiteIDsInClause(filter.AccessSiteIDsInClause);
        explorer->setFilter_GearTypesIDInClause(filter.GearTypesIDInClause);
        explorer->setFilter_PrimaryObserversInClause(filter.PrimaryObserversInClause);
    }
    qint64 lifeSteps(long topic, const ExplorerFilter* filter, qint64 budget) {
        if (filter) useFilter(*filter);
        MessageService::clear();
        MessageService::queueAnswer(vb::OK); // "10000 or more records ...": display them
        StepCount count(listingConnections(), budget);
        try {
            explorer->ListProperties(topicNode(topic), filter != nullptr);
            model->exposeAll();
            model->totalRows();
            model->sortByColumn(1, SortKind::Text, false);
        } catch (const AppError&) {
            // Stopped beyond the budget: the steps counted tell.
        }
        MessageService::clear();
        return count.steps();
    }

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        tree = std::make_unique<QTreeWidget>();
        list = std::make_unique<QTreeView>();
        model = new ExplorerListModel(list.get());
        list->setModel(model);
        open();
    }
    void cleanup() {
        explorer.reset();
        list.reset();
        tree.reset();
        closeSurvey();
        box.reset();
    }

    void treeRowsComeFromTheContentTable() {
        const long n = explorer->Count();
        QCOMPARE(n, 6L);
        QStringList rows;
        for (long i = 0; i < n; ++i) {
            explorer->RetrieveTreeViewNodes(false);
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(explorer->NodeID())
                        .arg(explorer->NodeKey())
                        .arg(explorer->IsChild())
                        .arg(explorer->HierarchyPosition())
                        .arg(explorer->IsChild() ? explorer->RetrieveParentNode(explorer->NodeID())
                                                 : QString());
        }
        QCOMPARE(
            rows,
            QStringList({"1 Vostra_Database 0 1 ", "2 Survey_Data 0 1 ",
                         "3 frmCatchSurveys2002 1 2 Survey_Data", "4 frmEffortProfiles2002 1 2 Survey_Data",
                         "5 frmGearCounts2002 1 2 Survey_Data", "6 frmAreaOpenings2002 1 2 Survey_Data"}));
        // Count starts the rows again; a node that is not there has no current record.
        explorer->Count();
        explorer->RetrieveTreeViewNodes(false);
        QCOMPARE(explorer->NodeKey(), QStringLiteral("Vostra_Database"));
        QCOMPARE(errorOf([&] { explorer->RetrieveParentNode(99); }), dao::err::NoCurrentRecord);
    }

    void aNullTreeColumnKeepsThePreviousRowsValue() {
        open(QStringLiteral("INSERT INTO tblExplorerContent VALUES (7, NULL, 'Extra', 1, 2, 2);"));
        for (long i = 0, n = explorer->Count(); i < n; ++i)
            explorer->RetrieveTreeViewNodes(false);
        QCOMPARE(explorer->NodeKey(), QStringLiteral("Extra"));
        QCOMPARE(explorer->NodeName(), QStringLiteral("Weekly fishery openings"));

        open(QStringLiteral("DELETE FROM tblExplorerContent;"));
        QCOMPARE(errorOf([&] { explorer->Count(); }), dao::err::NoCurrentRecord);
    }

    void tableNodesLeaveOutEmptyTablesButNotOutputTables() {
        const QStringList shown = TableListings::explorerTables(g_oDatabase);
        QVERIFY(shown.contains("tblCatchSurveys_Episode"));
        QVERIFY(shown.contains("tblExplorerContent"));
        QVERIFY(!shown.contains("tblUserIDs"));     // empty
        QVERIFY(shown.contains("tblOUTPUT_CATCH")); // empty, but an output table
        QVERIFY(!shown.contains("MSysQueries"));    // the saved-query catalogue
        QVERIFY(!shown.contains("sqlite_sequence"));

        tree->clear();
        auto* db = new QTreeWidgetItem(tree.get(), {QStringLiteral("Tables")});
        db->setData(0, CExplorer::NodeKeyRole, ExplorerTopics::databaseKey());
        explorer->RetrieveTopLevelTables(tree.get(), list.get(), 95, 97);
        explorer->RetrieveTopLevelTables(tree.get(), list.get(), 95, 97); // a second time adds nothing
        QCOMPARE(db->childCount(), int(shown.size()));
        QCOMPARE(CExplorer::findNode(tree.get(), "tblSpecies")->data(0, CExplorer::NodeTagRole).toString(),
                 QStringLiteral("Table"));

        // Fields are keyed by table and field, so that equal field names do not collide.
        explorer->RetreiveTopTableFields(tree.get(), "tblSpecies", 95, 82);
        explorer->RetreiveTopTableFields(tree.get(), "tblGearTypeDescriptions", 95, 82);
        QTreeWidgetItem* f = CExplorer::findNode(tree.get(), "tblSpecies_Name");
        QVERIFY(f && CExplorer::findNode(tree.get(), "tblGearTypeDescriptions_Name"));
        QCOMPARE(f->text(0), QStringLiteral("Name"));
        QCOMPARE(f->data(0, CExplorer::NodeTagRole).toString(), QStringLiteral("Field"));
        QCOMPARE(f->parent()->childCount(), 3);
        explorer->RetreiveTopTableFields(tree.get(), "tblGone", 95, 82); // a table that is gone: nothing
    }

    // Every table the tree shows lists every row once with its own cells when clicked, and sorted by
    // a column: also a table made WITHOUT ROWID (listed in the order of its primary key), a table whose
    // column is named rowid, the tables a full-text index keeps for itself, and tables of every shape of key
    // by which a row is found again (a key holding Nulls, keys of text that is no valid UTF-8, ...).
    void everyTableTheTreeShowsListsItsRows() {
        open(QStringLiteral(
                 "CREATE TABLE tblCodes (Code TEXT NOT NULL, Year INTEGER NOT NULL, Note TEXT, "
                 "PRIMARY KEY (Code, Year)) WITHOUT ROWID;"
                 "INSERT INTO tblCodes VALUES ('b', 2008, 'second'), ('a', 2009, NULL), ('a', 2007, 'first');"
                 "CREATE TABLE tblRenamed (rowid TEXT PRIMARY KEY, Name TEXT);"
                 "INSERT INTO tblRenamed VALUES ('x', 'one'), ('y', 'two');"
                 "CREATE VIRTUAL TABLE tblNotesSearch USING fts5(Body);"
                 "INSERT INTO tblNotesSearch (Body) VALUES ('net checked twice'), ('high water');") +
             testsupport::rowKeyTablesScript());
        const QStringList shown = TableListings::explorerTables(g_oDatabase);
        for (const QString& table :
             QStringList{"tblCodes", "tblRenamed", "tblNotesSearch_idx", "tblNotesSearch_config"} +
                 testsupport::rowKeyTables())
            QVERIFY2(shown.contains(table), qPrintable(table));
        for (const QString& table : shown) {
            QStringList stored;
            g_oDatabase.ForEachRow("SELECT * FROM " + TableListings::quoted(table), {},
                                   [&stored](const dao::RowReader& r) {
                                       QStringList cells;
                                       for (int c = 0; c < r.columnCount(); ++c)
                                           cells << r.value(c).toString();
                                       stored << cells.join('|');
                                       return true;
                                   });
            MessageService::queueAnswer(vb::OK);
            try {
                explorer->ListProperties(tableNode(table), false);
            } catch (const AppError& e) {
                QFAIL(qPrintable(table + ": " + e.description()));
            }
            MessageService::clear();
            if (stored.isEmpty()) continue; // an empty output table: "The selected table contains no data"
            stored.sort();
            for (const bool sorted : {false, true}) {
                if (sorted) model->sortByColumn(model->columnCount() - 1, SortKind::Text, true);
                QStringList listed;
                for (long p = 0; p < model->totalRows(); ++p) {
                    QStringList cells;
                    for (const QVariant& v : model->values(p))
                        cells << v.toString();
                    listed << cells.join('|');
                }
                if (table == "tblCodes" && !sorted)
                    QCOMPARE(listed, QStringList({"a|2007|first", "a|2009|", "b|2008|second"}));
                listed.sort();
                QVERIFY2(listed == stored, qPrintable(table + (sorted ? " sorted" : "")));
            }
        }
    }

    // A page of a big table without rowids costs about what a page of a table with rowids of the same
    // size costs, wherever it lies: its own rows, not a numbering of the table (in the steps of
    // SQLite's machine, whatever the machine's speed).
    void aPageOfATableWithoutRowidsCostsItsOwnRows() {
        const QString fill =
            QStringLiteral(" WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "SELECT 'c' || (i % 1601), 1000 + i, 'note ' || i FROM n;");
        open("CREATE TABLE tblWithRowids (Code TEXT NOT NULL, Year INTEGER NOT NULL, Note TEXT, "
             "PRIMARY KEY (Code, Year));"
             "INSERT INTO tblWithRowids" +
             fill +
             "CREATE TABLE tblWithout (Code TEXT NOT NULL, Year INTEGER NOT NULL, Note TEXT, "
             "PRIMARY KEY (Code, Year)) WITHOUT ROWID;"
             "INSERT INTO tblWithout" +
             fill);
        auto pageSteps = [&](const char* table) {
            MessageService::queueAnswer(vb::OK);
            explorer->ListProperties(tableNode(table), false);
            MessageService::clear();
            if (model->totalRows() != 20000) return qint64(-1);
            model->values(0);
            // The last row, then the middle: each a page of its own, not read before.
            qint64 most = 0;
            for (long at : {19999L, 10000L}) {
                StatementSteps steps(listingConnections());
                if (model->values(at).isEmpty()) return qint64(-1);
                most = std::max(most, steps.all());
            }
            return most;
        };
        const qint64 withRowids = pageSteps("tblWithRowids");
        const qint64 without = pageSteps("tblWithout");
        QVERIFY(withRowids > 0);
        QVERIFY(without > 0);
        QVERIFY2(
            without < 3 * withRowids,
            qPrintable(QStringLiteral("%1 steps for a page, %2 with rowids").arg(without).arg(withRowids)));
        // The rows are the table's, in the order of its key.
        for (long at : {0L, 10000L, 19999L}) {
            QStringList stored;
            g_oDatabase.ForEachRow("SELECT * FROM tblWithout ORDER BY Code, Year LIMIT 1 OFFSET ?",
                                   {qlonglong(at)}, [&stored](const dao::RowReader& r) {
                                       for (int c = 0; c < r.columnCount(); ++c)
                                           stored << r.value(c).toString();
                                       return false;
                                   });
            QStringList listed;
            for (const QVariant& v : model->values(at))
                listed << v.toString();
            QCOMPARE(listed, stored);
        }
    }

    void topicListingsHaveTheirColumnsJoinsAndOrder_data() {
        QTest::addColumn<long>("topic");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("inOrder");
        // Catch: E4's row has no observation mode and is left out; E2 has no harvester and stays.
        QTest::newRow("catch interviews")
            << long(etCatchInterviews)
            << QStringList{"Record Num",
                           "PaperSheetID",
                           "Possible Errors?",
                           "MU",
                           "Gear Type",
                           "UnitsOfGear",
                           "InterviewDate",
                           "Week",
                           "Species",
                           "Catch",
                           "FishReleased",
                           "NumberMarked",
                           "Soak Time (hrs)",
                           "FishingStartTime",
                           "FishingEndTime",
                           "CompletedEpisode",
                           "Lead Observer",
                           "Observation Mode",
                           "Observed/Hail?",
                           "Notes",
                           "Primary Harvester",
                           "FN Band",
                           "Designation Num/Permit",
                           "ManagementUnitID",
                           "GearTypeID",
                           "PrimaryObserverID"}
            << 1 << QStringList{"O'Hara 50%_x", "O'Hara 50Zx", "", "CI-08-101", "CI-08-101"};
        QTest::newRow("catch species and catch")
            << long(etCatchInterviews) << QStringList() << 8
            << QStringList{"Chinook", "Sockeye", "Chinook", "Chinook", "Sockeye"};
        QTest::newRow("catch harvester (outer join)")
            << long(etCatchInterviews) << QStringList() << 20 << QStringList{"", "", "", "J. Doe", "J. Doe"};
        QTest::newRow("catch soak time")
            << long(etCatchInterviews) << QStringList() << 12 << QStringList{"2.5", "1", "1.5", "4.5", "4.5"};
        QTest::newRow("24-hour effort surveys")
            << long(etEffortSurveys)
            << QStringList{"Record Num",
                           "PaperSheetID",
                           "MarkedForPossibleErrors",
                           "SurveyStartDate",
                           "Week",
                           "Access site",
                           "In MU",
                           "Time Block",
                           "Gear Type",
                           "Gear Count",
                           "Active?",
                           "Lead Observer",
                           "Observation Mode",
                           "Conditions",
                           "Notes",
                           "AccessSiteID",
                           "PrimaryObserverID"}
            << 7 << QStringList{"06:00-07:00", "06:00-07:00", "10:00-11:00"};
        QTest::newRow("gear counts") << long(etGearCounts)
                                     << QStringList{"Record Num",
                                                    "PaperSheetID",
                                                    "Possible Errors?",
                                                    "Time In MU",
                                                    "Week",
                                                    "MU",
                                                    "Gear Type",
                                                    "Total Count",
                                                    "Active?",
                                                    "Lead Observer",
                                                    "Observation Mode",
                                                    "Conditions",
                                                    "Notes",
                                                    "ManagementUnitID",
                                                    "PrimaryObserverID"}
                                     << 7 << QStringList{"12", "4", "2"};
        QTest::newRow("fishery openings")
            << long(etFisheryOpenings)
            << QStringList{"Record Num",       "StartOpening",   "EndOpening", "MU",   "Gear Type",
                           "Species",          "NumberDaysOpen", "Year",       "Week", "Notes",
                           "ManagementUnitID", "GearTypeID",     "SpeciesID"}
            << 3 << QStringList{"Lower River", "Lower River", "Upper River"};
    }
    void topicListingsHaveTheirColumnsJoinsAndOrder() {
        QFETCH(long, topic);
        QFETCH(QStringList, captions);
        QFETCH(int, column);
        QFETCH(QStringList, inOrder);
        listTopic(topic);
        if (!captions.isEmpty()) QCOMPARE(explorer_test::captions(*model), captions);
        QCOMPARE(columnTexts(*model, column), inOrder);
        QCOMPARE(columnTexts(*model, 0).first(), QStringLiteral("1"));
    }

    void cellsShowDatesYesNoAndNullAsTheListShowsThem() {
        listTopic(etCatchInterviews);
        QCOMPARE(model->text(0, 6), QStringLiteral("01-07-2008 13:25:00"));
        QCOMPARE(model->text(0, 2), QStringLiteral("True"));
        QCOMPARE(model->text(0, 15), QStringLiteral("False"));
        QCOMPARE(model->text(0, 19), QString()); // Null notes
        QCOMPARE(model->value(0, 19), QVariant());
    }

    void recordKeysOfAllFourTopics_data() {
        QTest::addColumn<long>("topic");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("extra");
        QTest::newRow("catch") << long(etCatchInterviews) << 3
                               << "1|3|25-Jun-2008 14:30|25-Jun-2008 08:00|25-Jun-2008 12:30|7"
                               << "|Chinook";
        QTest::newRow("effort") << long(etEffortSurveys) << 0 << "5|26-Jun-2008 06:00|7"
                                << "|Set net|06:00-07:00|Active";
        QTest::newRow("gear counts") << long(etGearCounts) << 0 << "12|03-Jul-2006 09:05|7"
                                     << "|Set net|Active";
        QTest::newRow("openings") << long(etFisheryOpenings) << 0
                                  << "30-Jun-2008 08:00|01-Jul-2008 20:00|1|4|8"
                                  << "";
    }
    void recordKeysOfAllFourTopics() {
        QFETCH(long, topic);
        QFETCH(int, row);
        QFETCH(QString, key);
        QFETCH(QString, extra);
        QLocale::setDefault(QLocale(QLocale::German)); // month names stay English
        listTopic(topic);
        QCOMPARE(explorer->ResolveFindEditModeKey(topic, row, false), key);
        QCOMPARE(explorer->ResolveFindEditModeKey(topic, row, true), key + extra);
        QCOMPARE(model->data(model->index(row, 0), ExplorerListModel::ItemKeyRole).toString(), key + extra);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(explorer->ResolveFindEditModeKey(4, row, false), QString());
        QCOMPARE(explorer->ResolveFindEditModeKey(-1, row, true), QString());
    }

    void catchKeyIsTheKeyTheRecordEditorReads() {
        listTopic(etCatchInterviews);
        const QString key = CEditor_CatchInterviews::MakeRecordKey(
            1, 3, QDateTime(QDate(2008, 6, 25), QTime(14, 30)), QDateTime(QDate(2008, 6, 25), QTime(8, 0)),
            QDateTime(QDate(2008, 6, 25), QTime(12, 30)), 7);
        QCOMPARE(explorer->ResolveFindEditModeKey(etCatchInterviews, 3, false), key);
        // Two species rows of one interview share the record key but not the item key.
        QCOMPARE(explorer->ResolveFindEditModeKey(etCatchInterviews, 4, false), key);
        QVERIFY(model->itemKey(3) != model->itemKey(4));
    }

    void filterCompletenessAndRefusals_data() {
        QTest::addColumn<long>("topic");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("complete");
        QTest::newRow("complete catch") << long(etCatchInterviews) << ""
                                        << "" << true;
        QTest::newRow("no start date") << long(etCatchInterviews) << "DateStart"
                                       << " " << false;
        QTest::newRow("no gear types") << long(etGearCounts) << "GearTypesIDInClause"
                                       << "" << false;
        QTest::newRow("a mask for a date") << long(etFisheryOpenings) << "DateEnd"
                                           << "__-__-____" << false;
        QTest::newRow("equal dates") << long(etEffortSurveys) << "DateEnd"
                                     << "01-01-1901" << false;
        QTest::newRow("no paper sheet") << long(etCatchInterviews) << "PaperSheetID"
                                        << "" << false;
        QTest::newRow("no access sites") << long(etEffortSurveys) << "AccessSiteIDsInClause"
                                         << "" << false;
        QTest::newRow("effort needs no units") << long(etEffortSurveys) << "ManagementUnitIDsInClause"
                                               << "" << true;
        QTest::newRow("no minimum catch") << long(etCatchInterviews) << "MinCatch"
                                          << "" << false;
        QTest::newRow("a quantity that is no number") << long(etCatchInterviews) << "MinCatch"
                                                      << "3 fish" << false;
        QTest::newRow("a decimal quantity") << long(etFisheryOpenings) << "MinDaysOpen"
                                            << "1.5" << true;
        QTest::newRow("a broken list") << long(etGearCounts) << "ManagementUnitIDsInClause"
                                       << "In(1,x)" << false;
        QTest::newRow("an empty list") << long(etGearCounts) << "GearTypesIDInClause"
                                       << "In)" << false;
        QTest::newRow("SQL for a list") << long(etCatchInterviews) << "PrimaryObserversInClause"
                                        << "In(7) OR 1=1" << false;
        QTest::newRow("mark neither True nor False") << long(etGearCounts) << "MarkedPossibleErrors"
                                                     << "maybe" << false;
        QTest::newRow("openings ignore paper sheet") << long(etFisheryOpenings) << "PaperSheetID"
                                                     << "" << true;
        QTest::newRow("openings ignore observers") << long(etFisheryOpenings) << "PrimaryObserversInClause"
                                                   << "x" << true;
        QTest::newRow("openings need days open") << long(etFisheryOpenings) << "MinDaysOpen"
                                                 << "" << false;
    }
    void filterCompletenessAndRefusals() {
        QFETCH(long, topic);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, complete);
        explorer->setFilter_PaperSheetID("**");
        explorer->setFilter_MarkedPossibleErrors("False");
        explorer->setFilter_DateStart("01-01-1901");
        explorer->setFilter_DateEnd("31-12-2099");
        explorer->setFilter_MinCatch("0");
        explorer->setFilter_MinGearCount("0");
        explorer->setFilter_MinDaysOpen("0");
        explorer->setFilter_ManagementUnitIDsInClause("In(1,2,12)");
        explorer->setFilter_AccessSiteIDsInClause("In(5)");
        explorer->setFilter_GearTypesIDInClause("In(3,4)");
        explorer->setFilter_PrimaryObserversInClause("In(7,9)");
        QCOMPARE(explorer->Filter_DateStart(), QStringLiteral("01-Jan-1901 00:00"));
        if (field == "DateStart") explorer->setFilter_DateStart(value);
        if (field == "DateEnd") explorer->setFilter_DateEnd(value);
        if (field == "GearTypesIDInClause") explorer->setFilter_GearTypesIDInClause(value);
        if (field == "PaperSheetID") explorer->setFilter_PaperSheetID(value);
        if (field == "AccessSiteIDsInClause") explorer->setFilter_AccessSiteIDsInClause(value);
        if (field == "ManagementUnitIDsInClause") explorer->setFilter_ManagementUnitIDsInClause(value);
        if (field == "MinCatch") explorer->setFilter_MinCatch(value);
        if (field == "MinDaysOpen") explorer->setFilter_MinDaysOpen(value);
        if (field == "PrimaryObserversInClause") explorer->setFilter_PrimaryObserversInClause(value);
        if (field == "MarkedPossibleErrors") explorer->setFilter_MarkedPossibleErrors(value);

        QSignalSpy kills(explorer.get(), &CExplorer::KillFilter);
        QSignalSpy texts(explorer.get(), &CExplorer::PercentDoneOrStatusMessage);
        explorer->setCancel_Filter(true);
        explorer->ListProperties(topicNode(topic), true);
        if (complete) {
            QVERIFY(!explorer->Cancel_Filter());
            QCOMPARE(kills.count(), 0);
            QVERIFY(model->totalRows() > 0);
        } else {
            static const QStringList refusals = {
                "The current catch interview filter is incomplete/invalid or has not been set",
                "The current 24-hr effort survey filter is incomplete/invalid or has not been set",
                "The current instantaneous total effort survey filter is incomplete/invalid or has not been "
                "set",
                "The current regulations filter is incomplete/invalid or has not been set"};
            QVERIFY(explorer->Cancel_Filter());
            QCOMPARE(kills.count(), 1);
            QCOMPARE(texts.last().first().toString(), refusals[topic]);
            QCOMPARE(model->totalRows(), 0L);
        }
    }

    void paperSheetTextMatchesLiterally() {
        ExplorerFilter f = wideOpen();
        // "**": every row whose record has a paper sheet (E5 has none).
        QCOMPARE(rowsWith(etCatchInterviews, f), 4L);
        f.PaperSheetID = QStringLiteral("*O'Hara 50%_*");
        QCOMPARE(ExplorerFilter::likePattern(f.PaperSheetID), QStringLiteral("%O'Hara 50\\%\\_%"));
        listTopic(etCatchInterviews, &f);
        QCOMPARE(columnTexts(*model, 1), QStringList({"O'Hara 50%_x"}));
        f.PaperSheetID = QStringLiteral("*o'hara*"); // without regard to case, as before
        QCOMPARE(rowsWith(etCatchInterviews, f), 2L);
        f.PaperSheetID = QStringLiteral("*') OR 1=1 --*");
        QCOMPARE(rowsWith(etCatchInterviews, f), 0L);
    }

    void filterConditionsSelectTheirRows_data() {
        QTest::addColumn<long>("topic");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<long>("rows");
        // E5, without a paper sheet, is never listed.
        QTest::newRow("catch: all") << long(etCatchInterviews) << ""
                                    << "" << 4L;
        // The end date is taken at 00:00: the interview at 14:00 on 30 June is outside.
        QTest::newRow("catch: end date") << long(etCatchInterviews) << "DateEnd"
                                         << "30-06-2008" << 2L;
        QTest::newRow("catch: marked only") << long(etCatchInterviews) << "Marked"
                                            << "True" << 1L;
        QTest::newRow("catch: minimum catch") << long(etCatchInterviews) << "Min"
                                              << "3" << 2L;
        QTest::newRow("catch: unit") << long(etCatchInterviews) << "Units"
                                     << "In(12)" << 1L;
        QTest::newRow("catch: gear") << long(etCatchInterviews) << "Gear"
                                     << "In(4)" << 1L;
        QTest::newRow("catch: observer") << long(etCatchInterviews) << "Observers"
                                         << "In(9)" << 1L;
        // 26 three-digit IDs are more than 100 characters; the list is used as it stands.
        QTest::newRow("catch: a long observer list") << long(etCatchInterviews) << "Observers"
                                                     << "long" << 0L;
        QTest::newRow("effort: minimum count") << long(etEffortSurveys) << "Min"
                                               << "3" << 2L;
        QTest::newRow("effort: site") << long(etEffortSurveys) << "Sites"
                                      << "In(6)" << 0L;
        QTest::newRow("gear counts: marked only") << long(etGearCounts) << "Marked"
                                                  << "True" << 3L;
        QTest::newRow("gear counts: minimum count") << long(etGearCounts) << "Min"
                                                    << "4" << 2L;
        QTest::newRow("openings: all") << long(etFisheryOpenings) << ""
                                       << "" << 3L;
        QTest::newRow("openings: end before") << long(etFisheryOpenings) << "DateEnd"
                                              << "30-06-2008" << 2L;
        QTest::newRow("openings: start after") << long(etFisheryOpenings) << "DateStart"
                                               << "24-06-2008" << 1L;
        QTest::newRow("openings: days open") << long(etFisheryOpenings) << "Min"
                                             << "2" << 2L;
    }
    void filterConditionsSelectTheirRows() {
        QFETCH(long, topic);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(long, rows);
        ExplorerFilter f = wideOpen();
        if (field == "DateEnd") f.DateEnd = ExplorerFilter::dateText(value);
        if (field == "DateStart") f.DateStart = ExplorerFilter::dateText(value);
        if (field == "Marked") f.MarkedPossibleErrors = value;
        if (field == "Min") f.MinCatch = f.MinGearCount = f.MinDaysOpen = value;
        if (field == "Units") f.ManagementUnitIDsInClause = value;
        if (field == "Sites") f.AccessSiteIDsInClause = value;
        if (field == "Gear") f.GearTypesIDInClause = value;
        if (field == "Observers") {
            QStringList ids;
            for (int i = 100; i < 126; ++i)
                ids << QString::number(i);
            f.PrimaryObserversInClause = value == "long" ? "In(" + ids.join(',') + ")" : value;
            if (value == "long") QVERIFY(f.PrimaryObserversInClause.size() > 100);
        }
        QVERIFY(f.isCompleteFor(topic));
        QCOMPARE(rowsWith(topic, f), rows);
    }

    // Every field of every topic's filter lists the rows that the same condition written as plain
    // SQL finds, where the field keeps few, many, none and all of the records; and so it does
    // however the listing judges the records' paper sheet and mark (naming the rows kept or left
    // out, or testing each row).
    void everyFilterFieldListsWhatPlainSqlFinds_data() {
        QTest::addColumn<long>("topic");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("change"); // made to the file first
        struct Value {
            const char* keeps;
            const char* value;
            const char* change;
        };
        const QList<QPair<QString, QList<Value>>> fields = {
            {"sheet", {{"few", "*-12*", ""}, {"many", "*1*", ""}, {"none", "*Q*", ""}, {"all", "**", ""}}},
            {"marked",
             {{"few", "True", ""},
              {"many", "True", "UPDATE %1 SET MarkedForPossibleErrors = rowid % 10 <> 0"},
              {"none", "True", "UPDATE %1 SET MarkedForPossibleErrors = 0"},
              {"all", "True", "UPDATE %1 SET MarkedForPossibleErrors = 1"},
              {"all, unasked", "False", ""}}},
            {"dates",
             {{"few", "10-03-2009|14-03-2009", ""},
              {"many", "01-02-2009|31-12-2009", ""},
              {"none", "01-01-1950|01-01-1951", ""},
              {"all", "01-01-1901|31-12-2099", ""}}},
            {"minimum", {{"few", "9", ""}, {"many", "1", ""}, {"none", "100", ""}, {"all", "0", ""}}},
            {"location",
             {{"few", "rare", ""}, {"many", "common", ""}, {"none", "In(99)", ""}, {"all", "every", ""}}},
            {"gear",
             {{"few", "In(4)", ""}, {"many", "In(3)", ""}, {"none", "In(99)", ""}, {"all", "In(3,4)", ""}}},
            {"observer",
             {{"few", "In(9)", ""}, {"many", "In(7)", ""}, {"none", "In(99)", ""}, {"all", "In(7,9)", ""}}},
            // The records judged within the dates only.
            {"sheet and dates",
             {{"few", "*-12*|01-02-2009|31-12-2009", ""},
              {"many", "*1*|10-03-2009|14-03-2009", ""},
              {"none", "*-12*|01-01-1950|01-01-1951", ""}}},
            {"marked and dates",
             {{"few", "True|10-03-2009|14-03-2009", ""},
              {"many", "True|01-02-2009|31-12-2009",
               "UPDATE %1 SET MarkedForPossibleErrors = rowid % 10 <> 0"}}},
        };
        const char* records[] = {"tblCatchSurveys_Episode", "tblEffortProfiles_Day", "tblGearCount_Flight"};
        for (long topic = 0; topic < ExplorerTopics::kCount; ++topic) {
            for (const auto& [field, values] : fields) {
                if (topic == etFisheryOpenings &&
                    (field.startsWith("sheet") || field.startsWith("marked") || field == "observer"))
                    continue;
                for (const Value& v : values) {
                    const QString change =
                        *v.change ? QString::fromLatin1(v.change).arg(records[topic]) : QString();
                    QTest::addRow("topic %ld, %s keeps %s", topic, qPrintable(field), v.keeps)
                        << topic << field << QString::fromLatin1(v.value) << change;
                }
            }
        }
    }
    void everyFilterFieldListsWhatPlainSqlFinds() {
        QFETCH(long, topic);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, change);
        open(everyKindOfRecord() + change + QLatin1Char(';'));
        ExplorerFilter f = wideOpen();
        if (field == "sheet") f.PaperSheetID = value;
        if (field == "marked") f.MarkedPossibleErrors = value;
        if (field == "dates") {
            f.DateStart = ExplorerFilter::dateText(value.section('|', 0, 0));
            f.DateEnd = ExplorerFilter::dateText(value.section('|', 1, 1));
        }
        if (field.endsWith(" and dates")) {
            (field.startsWith("sheet") ? f.PaperSheetID : f.MarkedPossibleErrors) = value.section('|', 0, 0);
            f.DateStart = ExplorerFilter::dateText(value.section('|', 1, 1));
            f.DateEnd = ExplorerFilter::dateText(value.section('|', 2, 2));
        }
        if (field == "minimum") f.MinCatch = f.MinGearCount = f.MinDaysOpen = value;
        if (field == "location") {
            const bool sites = topic == etEffortSurveys;
            (sites ? f.AccessSiteIDsInClause : f.ManagementUnitIDsInClause) =
                value == "rare"     ? (sites ? "In(6)" : "In(12)")
                : value == "common" ? (sites ? "In(5)" : "In(1,2)")
                : value == "every"  ? (sites ? "In(5,6)" : "In(1,2,12)")
                                    : value;
        }
        if (field == "gear") f.GearTypesIDInClause = value;
        if (field == "observer") f.PrimaryObserversInClause = value;
        QVERIFY(f.isCompleteFor(topic));

        // The filter's conditions as plain SQL.
        const PlainTopic& p = kPlain[topic];
        QStringList conditions;
        QVariantList params;
        auto inList = [&](const char* column, const QString& list) {
            QStringList marks;
            const QVector<qint64> ids = ExplorerFilter::idList(list).value();
            for (qint64 id : ids) {
                marks << QStringLiteral("?");
                params << id;
            }
            conditions << QString::fromLatin1(column) + " IN (" + marks.join(',') + ")";
        };
        if (p.records) {
            // An empty paper sheet box ("**") asks for any paper sheet: a record without one is
            // never kept.
            conditions << "e.PaperSheetID LIKE ?";
            params << "%" + f.PaperSheetID.mid(1, f.PaperSheetID.size() - 2) + "%";
            if (f.MarkedPossibleErrors == "True") conditions << "e.MarkedForPossibleErrors <> 0";
        }
        conditions << QString::fromLatin1(p.date) + " >= ? AND " + p.dateEnd + " <= ?";
        params << MInterface::ParseKeyDate(f.DateStart) << MInterface::ParseKeyDate(f.DateEnd);
        conditions << QString::fromLatin1(p.quantity) + " >= ?";
        params << (topic == etCatchInterviews   ? f.MinCatch
                   : topic == etFisheryOpenings ? f.MinDaysOpen
                                                : f.MinGearCount)
                      .toDouble();
        inList(p.location, topic == etEffortSurveys ? f.AccessSiteIDsInClause : f.ManagementUnitIDsInClause);
        inList(p.gear, f.GearTypesIDInClause);
        if (p.observer) inList(p.observer, f.PrimaryObserversInClause);
        const QString condition = conditions.join(QStringLiteral(" AND "));

        // The rows the condition keeps, in the order of the unfiltered listing.
        QSet<qint64> kept;
        g_oDatabase.ForEachRow(QStringLiteral("SELECT r.rowid FROM ") + p.rows +
                                   (p.records ? QStringLiteral(" JOIN ") + p.records : QString()) +
                                   QStringLiteral(" WHERE ") + condition,
                               params, [&kept](const dao::RowReader& r) {
                                   kept.insert(r.integer(0));
                                   return true;
                               });
        std::vector<qint64> expected;
        for (qint64 key : ExplorerListModel::readRowKeys(g_oDatabase, TopicQueries::listing(topic)))
            if (kept.contains(key)) expected.push_back(key);
        for (const long atMost : {TopicQueries::kNamedRowsAtMost, 30L, 0L}) {
            // As made (the records judged in part, unless the rows are named), and once every
            // record is judged.
            const ListingQuery q = TopicQueries::listing(topic, f, g_oDatabase, atMost);
            for (const bool judged : {false, true}) {
                if (judged && q.verdicts) q.verdicts->judgeAll(g_oDatabase);
                const std::vector<qint64> listed = ExplorerListModel::readRowKeys(g_oDatabase, q);
                QVERIFY2(listed == expected,
                         qPrintable(QStringLiteral("named rows at most %1%2: %3 rows listed, %4 expected")
                                        .arg(atMost)
                                        .arg(judged ? ", all judged" : "")
                                        .arg(listed.size())
                                        .arg(expected.size())));
            }
        }
    }

    // A filter with the paper sheet box left empty and the mark not asked for still asks for a paper
    // sheet: a row whose record has none (Null) is never listed. Most records have one: making the
    // listing judges no record (a pass over every record before the first screen costs seconds at
    // a million), and each row tests its record as the listing reads it. With every list on All, a
    // minimum that keeps few rows and one that keeps none, the rows listed are those that plain SQL
    // finds with the minimum and a paper sheet, in the listing's order, whether read in one go or
    // counted and read as the window reads a long listing.
    void anEmptyPaperSheetBoxListsOnlyRecordsWithOne_data() {
        QTest::addColumn<long>("topic");
        QTest::addColumn<QString>("least");
        const char* const most[] = {"9", "8", "29"};
        for (long topic : {etCatchInterviews, etEffortSurveys, etGearCounts}) {
            QTest::addRow("topic %ld, every list on All", topic) << topic << "0";
            QTest::addRow("topic %ld, a minimum that keeps few", topic) << topic << most[topic];
            QTest::addRow("topic %ld, a minimum that keeps none", topic) << topic << "99";
        }
    }
    void anEmptyPaperSheetBoxListsOnlyRecordsWithOne() {
        QFETCH(long, topic);
        QFETCH(QString, least);
        open(fiftyThousandRowsATopic());
        ExplorerFilter f = wideOpen();
        f.MinCatch = f.MinGearCount = f.MinDaysOpen = least;
        const ListingQuery q = TopicQueries::listing(topic, f, g_oDatabase);
        QVERIFY(!q.verdicts || q.verdicts->judged() == 0);
        const char* const quantities[] = {"tblCatchSurveys.Catch", "tblEffortProfiles.ObserverGearCount",
                                          "tblGearCount.GearCount"};
        const TopicQueries::Topic& t = *TopicQueries::topic(topic);
        std::vector<qint64> expected;
        g_oDatabase.ForEachRow(
            QStringLiteral("SELECT %1 %2 WHERE %3 >= ? AND %5.PaperSheetID IS NOT NULL "
                           "ORDER BY %4, %1")
                .arg(t.rowKey, t.from, QString::fromLatin1(quantities[topic]), t.order, t.record),
            {least.toDouble()}, [&expected](const dao::RowReader& r) {
                expected.push_back(r.integer(0));
                return true;
            });
        QCOMPARE(least == "99", expected.empty());
        QCOMPARE(ExplorerListModel::readRowKeys(g_oDatabase, q), expected);
        QCOMPARE(ExplorerListModel::countRows(g_oDatabase, q, 100000), long(expected.size()));
        // Found as a count finds them, in spans as long as their time allows and in short ones (as
        // many as a file of millions has).
        std::vector<qint64> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        for (const qint64 most : {0, 16}) {
            setMostRowidsPerSpan(most);
            const auto unset = qScopeGuard([] { setMostRowidsPerSpan(0); });
            std::vector<qint64> found = ExplorerListModel::rowKeysUpTo(g_oDatabase, q, 100000);
            std::sort(found.begin(), found.end());
            QCOMPARE(found, sorted);
        }
        if (!expected.empty()) {
            model->beginListing(g_oDatabase, TopicQueries::listing(topic, f, g_oDatabase), QIcon());
            QCOMPARE(model->totalRows(), long(expected.size()));
            for (long p = 0; p < long(expected.size()); ++p)
                if (model->rowKeyAt(p) != expected[size_t(p)])
                    QFAIL(qPrintable(QStringLiteral("row %1").arg(p)));
        }
        // The file has such rows to leave out.
        long withoutSheet = 0;
        g_oDatabase.ForEachRow(QStringLiteral("SELECT COUNT(*) %1 WHERE %2 >= ? AND %3.PaperSheetID IS NULL")
                                   .arg(t.from, QString::fromLatin1(quantities[topic]), t.record),
                               {least.toDouble()}, [&withoutSheet](const dao::RowReader& r) {
                                   withoutSheet = long(r.integer(0));
                                   return false;
                               });
        QCOMPARE(withoutSheet > 0, least != "99");
    }

    // A minimum that keeps none of the rows, with the filter's lists and without (each naming every
    // entry): where the rows are read straight through (the rows found before the question, a
    // count), each is left out by its quantity before any list is searched for it, so that the lists
    // cost next to nothing.
    void theRowsAQuantityLeavesOutAreNotSearchedForInTheLists() {
        open(fiftyThousandRowsATopic());
        auto every = [](const char* table, const char* key) {
            QStringList ids;
            g_oDatabase.ForEachRow(
                QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(key), QLatin1String(table)), {},
                [&ids](const dao::RowReader& r) {
                    ids << QString::number(r.integer(0));
                    return true;
                });
            return QStringLiteral("In(%1)").arg(ids.join(QLatin1Char(',')));
        };
        qint64 steps[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            ExplorerFilter f = wideOpen();
            f.MinCatch = QStringLiteral("99");
            if (i == 0) {
                f.ManagementUnitIDsInClause = every("tblManagementUnitDescriptions", "ManagementUnitID");
                f.GearTypesIDInClause = every("tblGearTypeDescriptions", "GearTypeID");
                f.PrimaryObserversInClause = every("tblObserverNames", "ObserverID");
            }
            const ListingQuery q = TopicQueries::listing(etCatchInterviews, f, g_oDatabase);
            QCOMPARE(q.count().sql.count(QStringLiteral("json_each")), i == 0 ? 0 : 3);
            StepCount count({g_oDatabase.connection()->handle()}, 0);
            QVERIFY(ExplorerListModel::rowKeysUpTo(g_oDatabase, q, ExplorerListModel::kFirstBlock).empty());
            QCOMPARE(ExplorerListModel::countRows(g_oDatabase, q, ExplorerListModel::kFirstBlock), 0L);
            steps[i] = count.steps();
        }
        QVERIFY2(
            steps[1] <= steps[0] * 11 / 10,
            qPrintable(QStringLiteral("%1 steps without a list, %2 with three").arg(steps[0]).arg(steps[1])));
    }

    // The rest of a long listing wanted at once (its number of rows, a row far down) is read in
    // pieces along the rows' table that each end their statement, and put in the listing's own
    // order apart from the file: row for row the order of the listing's one statement (ties and
    // letter case in names included), and no statement that reads the file reads more than a
    // piece. Unfiltered, and with a paper sheet that many records have (the records judged first).
    void theRestOfAListingWantedAtOnceIsReadInPieces_data() {
        QTest::addColumn<long>("topic");
        QTest::addColumn<bool>("filtered");
        for (long topic = 0; topic < ExplorerTopics::kCount; ++topic) {
            QTest::addRow("topic %ld", topic) << topic << false;
            if (topic != etFisheryOpenings) QTest::addRow("topic %ld, a paper sheet", topic) << topic << true;
        }
    }
    void theRestOfAListingWantedAtOnceIsReadInPieces() {
        QFETCH(long, topic);
        QFETCH(bool, filtered);
        open(fiftyThousandRowsATopic());
        setMostRowidsPerSpan(2048);
        const auto unset = qScopeGuard([] { setMostRowidsPerSpan(0); });
        ExplorerFilter f = wideOpen();
        f.PaperSheetID = QStringLiteral("*1*");
        const ListingQuery q =
            filtered ? TopicQueries::listing(topic, f, g_oDatabase) : TopicQueries::listing(topic);
        QVERIFY(!q.namesItsRows());
        const std::vector<qint64> expected = ExplorerListModel::readRowKeys(g_oDatabase, q);
        QVERIFY(expected.size() > 20000);
        model->beginListing(g_oDatabase, q, QIcon());
        QVERIFY(!model->isComplete());
        struct Steps {
            qint64 most = 0;
            qint64 all = 0;
        } steps;
        for (sqlite3* db : listingConnections())
            sqlite3_trace_v2(
                db, SQLITE_TRACE_PROFILE,
                [](unsigned, void* self, void* statement, void*) {
                    auto* st = static_cast<sqlite3_stmt*>(statement);
                    // What is put in order apart from the file does not read it.
                    if (QString::fromUtf8(sqlite3_sql(st)).contains(QLatin1String("FROM temp."))) return 0;
                    const qint64 n = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0);
                    auto* s = static_cast<Steps*>(self);
                    s->most = std::max(s->most, n);
                    s->all += n;
                    return 0;
                },
                &steps);
        const long rows = model->totalRows();
        for (sqlite3* db : listingConnections())
            sqlite3_trace_v2(db, 0, nullptr, nullptr);
        QVERIFY(model->isComplete());
        QCOMPARE(rows, long(expected.size()));
        for (long p = 0; p < rows; ++p)
            if (model->rowKeyAt(p) != expected[size_t(p)]) QFAIL(qPrintable(QStringLiteral("row %1").arg(p)));
        QVERIFY2(steps.most * 8 < steps.all,
                 qPrintable(
                     QStringLiteral("the longest statement %1 steps of %2").arg(steps.most).arg(steps.all)));
    }

    // A filter that looks for a few records (the possible-errors mark, alone or with a paper
    // sheet): the first screen costs one pass over the records, each tested no further than it
    // fails (the mark first, which most records fail), and one read of the rows kept, not a count
    // of them besides. Counted in the steps of SQLite's machine against those two reads made
    // plainly; the listing's pass goes by spans of row ids and finds the rows of each record kept,
    // which costs it less than as many steps again.
    void aFilterForFewRecordsCostsOnePassAndOneReadOfItsRows_data() {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("the mark") << "**";
        QTest::newRow("the mark and a paper sheet") << "*F-1*";
    }
    void aFilterForFewRecordsCostsOnePassAndOneReadOfItsRows() {
        QFETCH(QString, sheet);
        open(sixtyThousandFlights());
        ExplorerFilter f = wideOpen();
        f.MarkedPossibleErrors = QStringLiteral("True");
        f.PaperSheetID = sheet;
        const ListingQuery q = TopicQueries::listing(etGearCounts, f, g_oDatabase);
        QVERIFY(q.namesItsRows());
        qint64 plain = 0;
        {
            StepCount count(listingConnections(), 0);
            g_oDatabase.ForEachRow(QStringLiteral("SELECT rowid FROM tblGearCount_Flight WHERE "
                                                  "MarkedForPossibleErrors <> 0 AND PaperSheetID LIKE ?"),
                                   {ExplorerFilter::likePattern(sheet)},
                                   [](const dao::RowReader&) { return true; });
            QVERIFY(ExplorerListModel::readRowKeys(g_oDatabase, q).size() > 100);
            plain = count.steps();
        }
        useFilter(f);
        qint64 listed = 0;
        {
            StepCount count(listingConnections(), 0);
            explorer->ListProperties(topicNode(etGearCounts), true);
            listed = count.steps();
        }
        QCOMPARE(model->totalRows(), long(ExplorerListModel::readRowKeys(g_oDatabase, q).size()));
        QVERIFY2(listed <= plain * 2,
                 qPrintable(QStringLiteral("%1 steps; the plain reads %2").arg(listed).arg(plain)));
    }

    // The first screen of a filtered topic (from the click to its first block shown) costs what
    // its own rows cost, however many more the file holds: the same steps of SQLite's machine on a
    // file of 24,000 flights as on one of 96,000, where the filter keeps half the records or all
    // of them (more than the 10,000 rows from which the explorer asks first, at both sizes).
    void theFirstScreenOfAFilteredTopicCostsItsOwnRows_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("marked");
        QTest::newRow("possible errors") << "**"
                                         << "True";
        QTest::newRow("a paper sheet") << "*1*"
                                       << "False";
        QTest::newRow("every list on All") << "**"
                                           << "False";
    }
    void theFirstScreenOfAFilteredTopicCostsItsOwnRows() {
        QFETCH(QString, sheet);
        QFETCH(QString, marked);
        qint64 steps[2] = {0, 0};
        const long sizes[2] = {24000, 96000};
        for (int i = 0; i < 2; ++i) {
            open(flights(sizes[i], 2));
            ExplorerFilter f = wideOpen();
            f.PaperSheetID = sheet;
            f.MarkedPossibleErrors = marked;
            steps[i] = gearCountsFirstScreenSteps(f);
            QCOMPARE(MessageService::shown().size(), 1);
            QCOMPARE(model->rowCount(), int(ExplorerListModel::kFirstBlock));
            MessageService::clear();
        }
        QVERIFY2(steps[1] <= steps[0] * 5 / 4, qPrintable(QStringLiteral("%1 steps for %2 flights, %3 for %4")
                                                              .arg(steps[0])
                                                              .arg(sizes[0])
                                                              .arg(steps[1])
                                                              .arg(sizes[1])));
    }

    // A paper sheet that many records have and many do not, the records that have it all in one
    // part of the file (sheets numbered as they came): the first screen costs about the same whether
    // they are the latest records or the earliest, below a hundred and fifty thousand others (spans
    // of a few thousand records, as on a file of millions, which a pass from the latest records down
    // would all read before the first screen).
    void theFirstScreenCostsTheSameWhereverTheRecordsKeptLie() {
        RecordVerdicts::setMostRowsPerSpan(2048);
        const auto unset = qScopeGuard([] { RecordVerdicts::setMostRowsPerSpan(0); });
        qint64 steps[2] = {0, 0};
        const char* const where[2] = {"rowid > 150000", "rowid <= 50000"};
        for (int i = 0; i < 2; ++i) {
            open(flights(200000, 2) +
                 QStringLiteral("UPDATE tblGearCount_Flight SET PaperSheetID = 'K-' || rowid WHERE %1;")
                     .arg(QString::fromLatin1(where[i])));
            ExplorerFilter f = wideOpen();
            f.PaperSheetID = QStringLiteral("*K-*");
            steps[i] = gearCountsFirstScreenSteps(f);
            QCOMPARE(MessageService::shown().size(), 1);
            QVERIFY(model->rowCount() > 0);
            QVERIFY(model->text(0, 1).startsWith(QStringLiteral("K-")));
            MessageService::clear();
        }
        QVERIFY2(steps[1] <= steps[0] * 3 / 2,
                 qPrintable(QStringLiteral("%1 steps with the latest records kept, %2 with the earliest")
                                .arg(steps[0])
                                .arg(steps[1])));
    }

    // A filter that asks for records within dates: only records within the dates are kept (a record
    // outside them has no row listed, so its rows are neither found nor named); the records are read
    // straight through by their row ids, and each one kept finds its rows by its whole key, not by a
    // range of dates carried from the record's date to its rows' through the join (a search of every
    // row in the range for each record).
    void theRecordsKeptWithinDatesFindTheirRowsByTheirKey_data() {
        QTest::addColumn<long>("topic");
        QTest::addColumn<bool>("marked");
        for (long topic : {etCatchInterviews, etEffortSurveys, etGearCounts})
            for (const bool marked : {false, true})
                QTest::addRow("topic %ld, %s", topic, marked ? "marked" : "a paper sheet") << topic << marked;
    }
    void theRecordsKeptWithinDatesFindTheirRowsByTheirKey() {
        QFETCH(long, topic);
        QFETCH(bool, marked);
        open(everyKindOfRecord());
        ExplorerFilter f = wideOpen();
        (marked ? f.MarkedPossibleErrors : f.PaperSheetID) = marked ? "True" : "*-1*";
        f.DateStart = ExplorerFilter::dateText("01-02-2009");
        f.DateEnd = ExplorerFilter::dateText("01-08-2009");
        const TopicQueries::Topic& t = *TopicQueries::topic(topic);
        const QString rows = t.rowKey.left(t.rowKey.indexOf('.'));
        QStringList judged;
        {
            StatementTexts run(g_oDatabase.connection()->handle());
            const ListingQuery q = TopicQueries::listing(topic, f, g_oDatabase);
            const long listed = ExplorerListModel::countRows(g_oDatabase, q);
            QVERIFY(listed > 0);
            // The rows named are those of the records within the dates, as plain SQL finds them
            // through the topic's joins.
            long within = 0;
            g_oDatabase.ForEachRow(
                QStringLiteral("SELECT COUNT(*) %1 WHERE %2 >= '2009-02-01 00:00:00' AND "
                               "%2 <= '2009-08-01 00:00:00' AND %3.%4")
                    .arg(t.from, t.recordDate, t.record,
                         marked ? "MarkedForPossibleErrors <> 0" : "PaperSheetID LIKE '%-1%'"),
                {}, [&within](const dao::RowReader& r) {
                    within = long(r.integer(0));
                    return false;
                });
            QVERIFY(q.namesItsRows());
            QCOMPARE(q.namedRows, within);
            for (const QString& sql : run.texts())
                if (sql.contains(" FROM " + t.record + " CROSS JOIN " + rows + " ON ")) judged << sql;
        }
        QVERIFY(!judged.isEmpty());
        for (const QString& sql : judged)
            for (const QString& step : planOf(sql)) {
                if (step.contains(' ' + t.record + ' '))
                    QVERIFY2(step.contains("USING INTEGER PRIMARY KEY (rowid"),
                             qPrintable(step + "\n  in: " + sql));
                if (step.contains(' ' + rows + ' '))
                    QVERIFY2(!step.contains('<') && !step.contains('>'), qPrintable(step + "\n  in: " + sql));
            }
    }

    // A long filtered listing read on in pieces: each piece costs what its own rows cost, wherever
    // in the listing it begins, with a filter whose dates lead the search and with conditions
    // tested on each row (a minimum, the records' paper sheet judged when the listing was made).
    // Each piece read as the view scrolls, the end shown first (Ctrl+End) and the count are those
    // of the rows plain SQL finds, row for row, also where the records are judged only in part and
    // the first block ends early (the mark: a screenful found among many rows walked).
    void eachPieceOfAFilteredListingCostsItsOwnRows_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("plain");
        QTest::newRow("every list on All") << ""
                                           << "1";
        QTest::newRow("a minimum") << "minimum"
                                   << "g.GearCount >= 2";
        QTest::newRow("a paper sheet") << "sheet"
                                       << "fl.PaperSheetID LIKE '%1%'";
        QTest::newRow("the mark") << "marked"
                                  << "fl.MarkedForPossibleErrors <> 0";
    }
    void eachPieceOfAFilteredListingCostsItsOwnRows() {
        QFETCH(QString, field);
        QFETCH(QString, plain);
        open(sixtyThousandFlights());
        ExplorerFilter f = wideOpen();
        if (field == "minimum") f.MinGearCount = "2";
        if (field == "sheet") f.PaperSheetID = "*1*";
        if (field == "marked") f.MarkedPossibleErrors = "True";
        // Both the records kept and those left out are many.
        const ListingQuery q = TopicQueries::listing(etGearCounts, f, g_oDatabase, 0);
        const std::vector<qint64> inOneGo = ExplorerListModel::readRowKeys(g_oDatabase, q);
        QVERIFY(inOneGo.size() > 1100);
        QSet<qint64> kept;
        g_oDatabase.ForEachRow(
            QStringLiteral("SELECT g.rowid FROM tblGearCount g JOIN tblGearCount_Flight fl "
                           "USING (ManagementUnitID, TimeMUEntered, PrimaryObserverID) "
                           "WHERE ") +
                plain,
            {}, [&kept](const dao::RowReader& r) {
                kept.insert(r.integer(0));
                return true;
            });
        std::vector<qint64> expected;
        for (qint64 key : ExplorerListModel::readRowKeys(g_oDatabase, TopicQueries::listing(etGearCounts)))
            if (kept.contains(key)) expected.push_back(key);
        QVERIFY(inOneGo == expected);
        model->beginListing(g_oDatabase, q, QIcon());
        QVERIFY(!model->isComplete());
        const long late = long(inOneGo.size()) - 1100;
        auto stepsToRead = [&](long from) -> qint64 {
            model->hasRow(from - 1);
            StepCount count(listingConnections(), 0);
            return model->hasRow(from + 99) ? count.steps() : -1;
        };
        const qint64 early = stepsToRead(1000);
        const qint64 atTheEnd = stepsToRead(late);
        QVERIFY2(atTheEnd <= 3 * early,
                 qPrintable(QStringLiteral("100 keys after the first 1000: %1 steps; after the first %2: %3")
                                .arg(early)
                                .arg(late)
                                .arg(atTheEnd)));
        QCOMPARE(model->totalRows(), long(inOneGo.size()));
        for (long p = 0; p < long(inOneGo.size()); ++p)
            QCOMPARE(model->rowKeyAt(p), inOneGo[size_t(p)]);
        // Ctrl+End on a listing just shown.
        model->beginListing(g_oDatabase, TopicQueries::listing(etGearCounts, f, g_oDatabase, 0), QIcon());
        QVERIFY(model->rowCount() >= int(ExplorerListModel::kFirstScreen));
        if (field == "marked") QVERIFY(model->rowCount() < int(ExplorerListModel::kFirstBlock));
        model->exposeAll();
        QCOMPARE(model->rowCount(), int(inOneGo.size()));
        for (long p = long(inOneGo.size()) - 1; p >= 0; --p)
            QCOMPARE(model->rowKeyAt(p), inOneGo[size_t(p)]);
        QCOMPARE(model->totalRows(), long(inOneGo.size()));
    }

    // The end of a long listing, shown before its middle is read: no statement on the way there
    // holds the file for the whole listing (another program's save waits for a read to end), but
    // the rows are counted in pieces; and the end shown is right. Unfiltered and filtered.
    void theEndOfALongListingIsCountedInPieces_data() {
        QTest::addColumn<bool>("filtered");
        QTest::newRow("unfiltered") << false;
        QTest::newRow("a minimum") << true;
    }
    void theEndOfALongListingIsCountedInPieces() {
        QFETCH(bool, filtered);
        open(sixtyThousandFlights());
        ExplorerFilter f = wideOpen();
        f.MinGearCount = "1";
        const ListingQuery q = filtered ? TopicQueries::listing(etGearCounts, f, g_oDatabase, 0)
                                        : TopicQueries::listing(etGearCounts);
        const std::vector<qint64> inOneGo = ExplorerListModel::readRowKeys(g_oDatabase, q);
        QVERIFY(inOneGo.size() > 40000);
        model->beginListing(g_oDatabase, q, QIcon());
        QVERIFY(!model->isComplete());
        {
            StatementSteps steps(listingConnections());
            model->exposeAll();
            QVERIFY2(
                steps.most() < steps.all() * 3 / 4,
                qPrintable(
                    QStringLiteral("%1 of %2 steps in one statement").arg(steps.most()).arg(steps.all())));
        }
        QVERIFY(!model->isComplete()); // the middle is left to idle time
        QCOMPARE(model->rowCount(), int(inOneGo.size()));
        for (long p : {long(inOneGo.size()) - 1000, long(inOneGo.size()) - 1})
            QCOMPARE(model->rowKeyAt(p), inOneGo[size_t(p)]);
        QCOMPARE(model->totalRows(), long(inOneGo.size()));
    }

    // Rows walked in spans of row ids, where the rows first cost little each (a cheap test leaves
    // them out) and then each costs a search of its own: the span that meets the dear rows, sized on
    // the cheap ones, is cut while it works and walked again shorter, so that no statement does more
    // than a small part of the work (a read holds the file from its first step to its end), and
    // every row is still walked once.
    void aSpanThatMeetsDearRowsIsCutAndWalkedAgainShorter() {
        g_oDatabase.Execute(
            QStringLiteral("CREATE TABLE tblWork (WorkID INTEGER PRIMARY KEY, Dear INTEGER NOT NULL)"));
        g_oDatabase.Execute(
            QStringLiteral("CREATE TABLE tblPad (PadID INTEGER PRIMARY KEY, V INTEGER NOT NULL)"));
        g_oDatabase.Execute(QStringLiteral(
            "INSERT INTO tblPad (V) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 5000) SELECT i % 11 FROM n"));
        g_oDatabase.Execute(QStringLiteral(
            "INSERT INTO tblWork (Dear) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 106000) SELECT i > 100000 FROM n"));
        long counted = 0;
        int spans = 0;
        StatementSteps steps({g_oDatabase.connection()->handle()});
        forEachRowidSpan(g_oDatabase, QStringLiteral("tblWork"), [&](qint64 from, qint64 to, double) {
            ++spans;
            g_oDatabase.ForEachRow(QStringLiteral("SELECT COUNT(*) FROM tblWork WHERE WorkID BETWEEN ? AND ? "
                                                  "AND CASE WHEN Dear THEN (SELECT COUNT(*) FROM tblPad "
                                                  "WHERE V > tblWork.WorkID % 7) > 0 ELSE 1 END"),
                                   {from, to}, [&counted](const dao::RowReader& r) {
                                       counted += long(r.integer(0));
                                       return false;
                                   });
            return true;
        });
        QCOMPARE(counted, 106000L);
        QVERIFY2(steps.most() * 4 < steps.all(),
                 qPrintable(QStringLiteral("%1 of %2 steps in one statement, %3 spans")
                                .arg(steps.most())
                                .arg(steps.all())
                                .arg(spans)));
    }

    // Whatever a filter asks of the records is judged once for each record: once they all are (as
    // the listing has them before it reads many rows), no statement that reads the listed rows
    // looks at their record's own row (all over the file for a long topic), but finds it by its
    // key alone; and the listed rows themselves are read through the index of their date, straight
    // through, or by their row id. For every field of every survey topic's filter, alone and with
    // a date range, the records kept and those left out many.
    void noStatementOfAFilteredListingReadsARecordsRow_data() {
        QTest::addColumn<long>("topic");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("dates");
        for (long topic = 0; topic < ExplorerTopics::kCount; ++topic)
            for (const char* field : {"", "sheet", "marked", "minimum", "location", "gear", "observer"})
                for (const bool dates : {false, true}) {
                    if (topic == etFisheryOpenings &&
                        (QLatin1String(field) == "sheet" || QLatin1String(field) == "marked" ||
                         QLatin1String(field) == "observer"))
                        continue;
                    QTest::addRow("topic %ld, %s%s", topic, *field ? field : "every list on All",
                                  dates ? ", with dates" : "")
                        << topic << QString::fromLatin1(field) << dates;
                }
    }
    void noStatementOfAFilteredListingReadsARecordsRow() {
        QFETCH(long, topic);
        QFETCH(QString, field);
        QFETCH(bool, dates);
        open(everyKindOfRecord());
        ExplorerFilter f = wideOpen();
        if (field == "sheet") f.PaperSheetID = "*1*";
        if (field == "marked") f.MarkedPossibleErrors = "True";
        if (field == "minimum") f.MinCatch = f.MinGearCount = f.MinDaysOpen = "3";
        if (field == "location") {
            f.ManagementUnitIDsInClause = "In(1)";
            f.AccessSiteIDsInClause = "In(5)";
        }
        if (field == "gear") f.GearTypesIDInClause = "In(3)";
        if (field == "observer") f.PrimaryObserversInClause = "In(7)";
        if (dates) {
            f.DateStart = ExplorerFilter::dateText("01-02-2009");
            f.DateEnd = ExplorerFilter::dateText("01-08-2009");
        }
        // The records kept and those left out are all "many" here.
        const ListingQuery q = TopicQueries::listing(topic, f, g_oDatabase, 0);
        QVERIFY(ExplorerListModel::countRows(g_oDatabase, q) > 0); // judges every record
        QVERIFY(!q.verdicts || q.verdicts->complete());
        // Each kind of statement the list runs: the pieces of its own order (from the top and from
        // the end back, and resumed), its count and the keys found so, and a sort (by a column of
        // the rows' own: one by a column of the record reads the records, as it must).
        const QVariant resumeAt = QStringLiteral("2009-06-01 00:00:00");
        QStringList statements;
        for (const ListingQuery::Statement& st :
             {q.orderedKeys(), q.orderedKeys(resumeAt), q.orderedKeys(QVariant(), true),
              q.orderedKeys(resumeAt, true), q.orderValues(1, 16384), q.count(), q.count(1, 16384),
              q.keysBetween(1, 16384), q.keys(QStringLiteral("tblGearTypeDescriptions.Name"))})
            statements << st.sql;
        const TopicQueries::Topic& t = *TopicQueries::topic(topic);
        const QString rows = t.rowKey.left(t.rowKey.indexOf('.'));
        for (const QString& sql : statements) {
            const QStringList plan = planOf(sql);
            for (const QString& step : plan) {
                // The rows' table: by its date's index, straight through, or by row id.
                if (step.contains(' ' + rows + ' ') || step.endsWith(' ' + rows))
                    QVERIFY2(
                        step.startsWith("SCAN " + rows) || step.contains("USING INTEGER PRIMARY KEY") ||
                            step.contains(QRegularExpression("USING INDEX idx_" + rows +
                                                             "_(InterviewDate|"
                                                             "SurveyStartDate|TimeMUEntered)")) ||
                            (topic == etFisheryOpenings && step.contains("sqlite_autoindex_tblAreaOpenings")),
                        qPrintable(step + "\n  in: " + sql));
                // The record, where the rows are read: by its key alone.
                const bool readsRows = std::any_of(plan.begin(), plan.end(), [&](const QString& s) {
                    return (s.startsWith("SCAN " + rows) || s.startsWith("SEARCH " + rows + " USING INDEX"));
                });
                if (!t.record.isEmpty() && readsRows && step.contains(' ' + t.record + ' '))
                    QVERIFY2(step.contains("USING COVERING INDEX"), qPrintable(step + "\n  in: " + sql));
            }
        }
    }

    // A listing whose keys are all read at once (a table, a topic under the question's 10,000
    // rows) is known to the view whole, so that the view never holds fewer rows than the status
    // says are listed; the cells are still read only as rows are shown.
    void aListingReadWholeIsKnownToTheViewWhole_data() {
        QTest::addColumn<bool>("table");
        QTest::newRow("a table") << true;
        QTest::newRow("a topic") << false;
    }
    void aListingReadWholeIsKnownToTheViewWhole() {
        QFETCH(bool, table);
        open(QStringLiteral(
            "INSERT INTO tblHarvesters (HarvesterID, Name) WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL "
            "SELECT i + 1 FROM n WHERE i < 5000) SELECT i, 'H' || i FROM n;"
            "INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID) WITH "
            "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4998) "
            "SELECT 1, datetime('2001-01-01', '+' || i || ' minutes'), 9 FROM n;"
            "INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, "
            "GearActivityID, GearCount, ObservationModeID) SELECT ManagementUnitID, TimeMUEntered, "
            "PrimaryObserverID, 3, 1, rowid % 7, 1 FROM tblGearCount_Flight WHERE ManagementUnitID = 1;"));
        QSignalSpy texts(explorer.get(), &CExplorer::PercentDoneOrStatusMessage);
        explorer->ListProperties(table ? tableNode("tblHarvesters") : topicNode(etGearCounts), false);
        QVERIFY(model->isComplete());
        QCOMPARE(model->totalRows(), 5001L);
        QCOMPARE(model->rowCount(), 5001);
        QVERIFY(!model->canFetchMore(QModelIndex()));
        QCOMPARE(model->text(5000, 0), QStringLiteral("5001"));
        if (table) {
            QCOMPARE(model->text(5000, 2), QStringLiteral("H5000"));
            QCOMPARE(model->data(model->index(0, 0), ExplorerListModel::ItemKeyRole).toString(), QString());
        }
        QCOMPARE(texts.last().first().toString(), QStringLiteral("100% complete"));
        QCOMPARE(model->caption(0), QStringLiteral("Record Num"));
        // A sort keeps every row known.
        model->sortByColumn(1, SortKind::Text, true);
        QCOMPARE(model->rowCount(), 5001);
    }

    // A long topic shows its first block as soon as those keys are read and reads the others
    // while the program is idle; what needs them all (the number of rows, a sort) reads them at
    // once, by sorting rather than walking the date index. Either way the rows and their order
    // are those of a listing read in one go.
    void aLongTopicShowsItsFirstRowsBeforeTheRestAreRead_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("idle time reads the rest") << "idle";
        QTest::newRow("the number of rows") << "count";
        QTest::newRow("a sort") << "sort";
    }
    void aLongTopicShowsItsFirstRowsBeforeTheRestAreRead() {
        QFETCH(QString, then);
        open(QStringLiteral(
            "INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, "
            "PrimaryObserverID) WITH RECURSIVE "
            "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
            "SELECT 1, datetime('2001-01-01', '+' || ((i * 7919) % 60000) || ' minutes'), 9 "
            "FROM n;"
            "INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, "
            "GearTypeID, GearActivityID, GearCount, ObservationModeID) SELECT ManagementUnitID, "
            "TimeMUEntered, PrimaryObserverID, 3, 1, rowid % 7, 1 "
            "FROM tblGearCount_Flight WHERE ManagementUnitID = 1;"));
        const std::vector<qint64> inOneGo =
            ExplorerListModel::readRowKeys(g_oDatabase, TopicQueries::listing(etGearCounts));
        QCOMPARE(inOneGo.size(), size_t(60003));
        QSignalSpy complete(model, &ExplorerListModel::listingComplete);
        QSignalSpy texts(explorer.get(), &CExplorer::PercentDoneOrStatusMessage);
        MessageService::queueAnswer(vb::OK);
        explorer->ListProperties(topicNode(etGearCounts), false);
        QVERIFY(!model->isComplete());
        QCOMPARE(model->rowCount(), int(ExplorerListModel::kFirstBlock));
        QVERIFY(model->canFetchMore(QModelIndex()));
        QCOMPARE(model->rowKeyAt(0), inOneGo[0]);
        QCOMPARE(model->data(model->index(999, 0)).toString(), QStringLiteral("1000"));
        QVERIFY(texts.isEmpty());

        if (then == "idle") {
            QTRY_VERIFY_WITH_TIMEOUT(model->isComplete(), kStateWaitMs);
        } else if (then == "count") {
            QCOMPARE(model->totalRows(), 60003L);
            QVERIFY(model->isComplete());
        } else {
            model->sortByColumn(0, SortKind::Number, false); // the listing's own order
            QVERIFY(model->isComplete());
        }
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kStateWaitMs);
        QCOMPARE(texts.last().first().toString(), QStringLiteral("100% complete"));
        QCOMPARE(model->totalRows(), 60003L);
        for (long p : {0L, 999L, 1000L, 30000L, 52000L, 60002L})
            QCOMPARE(model->rowKeyAt(p), inOneGo[size_t(p)]);
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        QCOMPARE(model->rowCount(), 60003);
    }

    // The end of a long topic (End, or scrolling to the bottom) needs only the number of rows and
    // the last keys, read in the order turned round; the middle is read after. Row i is the i-th
    // row of the listing read in one go, ties falling the same way at both ends.
    void theEndOfALongTopicIsShownBeforeItsMiddleIsRead_data() {
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QString>("then");
        const QString flights = QStringLiteral(
            "INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID) WITH "
            "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
            "SELECT 1, datetime('2001-01-01', '+' || ((i * 7919) % 60000) || ' minutes'), 9 FROM n;"
            "INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, "
            "GearActivityID, GearCount, ObservationModeID) SELECT ManagementUnitID, TimeMUEntered, "
            "PrimaryObserverID, 3, 1, rowid % 7, 1 FROM tblGearCount_Flight WHERE ManagementUnitID = 1;");
        // 40 opening days, each with 1,500 rows alike in every term of the order but the row key.
        const QString openings = QStringLiteral(
            "INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, GearTypeID, "
            "SpeciesID, NumberDaysOpen) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 60000) SELECT datetime('2001-01-01', '+' || ((i * 7919) % 40) || ' days'), "
            "datetime('2001-03-01', '+' || i || ' minutes'), 1 + i % 2, 3, 7 + i % 2, 1 FROM n;");
        QTest::newRow("times apart, read on in idle time") << int(etGearCounts) << flights << false << "idle";
        QTest::newRow("ties, read on in idle time") << int(etFisheryOpenings) << openings << false << "idle";
        QTest::newRow("ties, filtered, a row in the middle")
            << int(etFisheryOpenings) << openings << true << "middle";
        QTest::newRow("a row of the end deleted meanwhile")
            << int(etGearCounts) << flights << false << "deleted";
        QTest::newRow("a sort") << int(etGearCounts) << flights << false << "sort";
    }
    void theEndOfALongTopicIsShownBeforeItsMiddleIsRead() {
        QFETCH(int, topic);
        QFETCH(QString, rows);
        QFETCH(bool, filtered);
        QFETCH(QString, then);
        open(rows);
        const ListingQuery q =
            filtered ? TopicQueries::listing(topic, wideOpen(), g_oDatabase) : TopicQueries::listing(topic);
        const std::vector<qint64> inOneGo = ExplorerListModel::readRowKeys(g_oDatabase, q);
        const long n = long(inOneGo.size());
        QVERIFY(n > 60000);
        std::vector<qint64> expected = inOneGo;
        ExplorerListModel whole;
        whole.setListing(g_oDatabase, q, inOneGo, QIcon());

        auto recordKey = [topic](const ExplorerListModel& m, long p) {
            return TopicQueries::recordKey(topic, m.values(p), true);
        };
        model->beginListing(g_oDatabase, q, QIcon());
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy complete(model, &ExplorerListModel::listingComplete);
        QVERIFY(model->canFetchMore(QModelIndex()));
        // A click on a row names its record without waiting for the rows after it.
        QCOMPARE(explorer->ResolveFindEditModeKey(topic, 0, true), recordKey(whole, 0));
        QVERIFY(!model->isComplete());
        model->exposeAll();
        QCOMPARE(model->rowCount(), int(n));
        QVERIFY(!model->canFetchMore(QModelIndex()));
        for (long p = n - ExplorerListModel::kFirstBlock; p < n; ++p)
            QCOMPARE(model->rowKeyAt(p), inOneGo[size_t(p)]);
        QCOMPARE(model->text(n - 1, 0), QString::number(n));
        for (long p : {n - 1, n - 1000})
            QCOMPARE(model->values(p), whole.values(p));
        QCOMPARE(explorer->ResolveFindEditModeKey(topic, n - 1, true), recordKey(whole, n - 1));
        QVERIFY(!model->isComplete()); // the middle is still to be read

        if (then == "middle") {
            QCOMPARE(model->rowKeyAt(n / 2), inOneGo[size_t(n / 2)]);
            QCOMPARE(model->values(n / 2), whole.values(n / 2));
        } else if (then == "deleted") {
            // A row of the end deleted meanwhile (on this connection, as an edit window would): the
            // reader does not find it, so the keys it read in order hold, and the view is told.
            g_oDatabase.Execute(QStringLiteral("DELETE FROM tblGearCount WHERE rowid = ?"),
                                {inOneGo[size_t(n - 5)]});
            expected = ExplorerListModel::readRowKeys(g_oDatabase, q);
            QCOMPARE(long(expected.size()), n - 1);
        } else if (then == "sort") {
            // Sorted and back: every row in its place, with its record number.
            model->sortByColumn(1, SortKind::Date, true);
            whole.sortByColumn(1, SortKind::Date, true);
            for (long p : {0L, n / 3, n - 1})
                QCOMPARE(model->text(p, 0), whole.text(p, 0));
            model->sortByColumn(0, SortKind::Number, false);
        }
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kStateWaitMs);
        QCOMPARE(model->totalRows(), long(expected.size()));
        for (long p = 0; p < long(expected.size()); ++p)
            if (model->rowKeyAt(p) != expected[size_t(p)]) QFAIL(qPrintable(QStringLiteral("row %1").arg(p)));
        if (then == "deleted") {
            QTRY_COMPARE_WITH_TIMEOUT(resets.count(), 1, kStateWaitMs);
        } else {
            QCOMPARE(resets.count(), then == "sort" ? 2 : 0); // the end read ahead stood
        }
        QCOMPARE(model->rowCount(), int(expected.size()));
    }

    // A row just before the last key read shares its page of cells with rows not read yet: the
    // page waits for all its keys, so the rows after it show their own cells once listed.
    void cellsNextToTheKeysReadSoFar() {
        open(QStringLiteral(
            "INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID) WITH "
            "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
            "SELECT 1, datetime('2001-01-01', '+' || ((i * 7919) % 12000) || ' minutes'), 9 FROM n;"
            "INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, "
            "GearActivityID, GearCount, ObservationModeID) SELECT ManagementUnitID, TimeMUEntered, "
            "PrimaryObserverID, 3, 1, rowid % 7, 1 FROM tblGearCount_Flight WHERE ManagementUnitID = 1;"));
        const ListingQuery q = TopicQueries::listing(etGearCounts);
        ExplorerListModel whole;
        whole.setListing(g_oDatabase, q, ExplorerListModel::readRowKeys(g_oDatabase, q), QIcon());
        model->beginListing(g_oDatabase, q, QIcon());
        const long edge = ExplorerListModel::kFirstBlock;
        QCOMPARE(model->values(edge - 1), whole.values(edge - 1));
        model->fetchMore(QModelIndex());
        for (long p : {edge, edge + 20, edge + 23})
            QCOMPARE(model->values(p), whole.values(p));
    }

    void everyRowHasItsKeyHoweverMany() {
        open(QStringLiteral("INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, "
                            "PrimaryObserverID) WITH RECURSIVE "
                            "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 33000) "
                            "SELECT 1, datetime('2001-01-01', '+' || i || ' minutes'), 9 FROM n;"
                            "INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, "
                            "GearTypeID, GearActivityID, "
                            "GearCount, ObservationModeID) SELECT ManagementUnitID, TimeMUEntered, "
                            "PrimaryObserverID, 3, 1, 1, 1 "
                            "FROM tblGearCount_Flight WHERE ManagementUnitID = 1;"));
        MessageService::queueAnswer(vb::OK);
        explorer->ListProperties(topicNode(etGearCounts), false);
        QCOMPARE(model->totalRows(), 33003L);
        model->exposeUpTo(33002);
        QCOMPARE(model->data(model->index(32767, 0), ExplorerListModel::ItemKeyRole).toString(),
                 QStringLiteral("1|01-Jan-2001 03:56|9|Set net|Active"));
        QCOMPARE(model->itemKey(33002), QStringLiteral("1|01-Jan-2001 00:01|9|Set net|Active"));
    }

    // Every sort a click can make is row for row the order of the ORDER BY that sorted the list
    // before its values were read in pieces: the column's value by its kind (numbers as reals, a
    // Null as 0; dates as stored, a Null as ''; time blocks by the hour they begin; text letter
    // case aside), then the listing's own order. For every column of every topic, as its caption
    // sorts it, and every column of tables with rowids, without rowids, whose rowid names are all
    // taken, and without a primary key besides, by each kind; both ways round, one after another,
    // each read in many small pieces.
    void everySortIsTheOrderOfItsOrderBy_data() {
        QTest::addColumn<QString>("listing");
        QTest::newRow("catch interviews") << "0";
        QTest::newRow("24-hour effort") << "1";
        QTest::newRow("gear counts") << "2";
        QTest::newRow("openings") << "3";
        QTest::newRow("harvesters") << "tblHarvesters";
        QTest::newRow("without rowids") << "tblNoRowids";
        QTest::newRow("rowid names taken") << "tblTakenNames";
        QTest::newRow("rowid names taken, no key") << "tblNoKey";
    }
    void everySortIsTheOrderOfItsOrderBy() {
        QFETCH(QString, listing);
        // 120 rows of a table: numbers whole and real, text in either case, blobs, Nulls, and dates
        // stored as text and as a number.
        QString rows;
        if (listing == QLatin1String("tblNoRowids"))
            rows = QStringLiteral("CASE i % 3 WHEN 0 THEN 'k' || (i % 5) ELSE 'K' || (i % 7) END, i, a, d");
        else if (listing == QLatin1String("tblHarvesters"))
            rows =
                QStringLiteral("100 + i, CASE i % 2 WHEN 0 THEN 'h' ELSE 'H' END || (i % 10) || '-' || i, a");
        else if (listing.startsWith(QLatin1String("tbl")))
            rows = QStringLiteral("'r' || i, i % 5, d, a");
        if (!rows.isEmpty())
            rows =
                QStringLiteral(
                    "INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                    "120), v(i, a, d) AS (SELECT i, CASE i % 9 WHEN 0 THEN NULL WHEN 1 THEN i % 4 WHEN 2 "
                    "THEN "
                    "i % 4 + 0.5 WHEN 3 THEN 'x' || (i % 3) WHEN 4 THEN 'X' || (i % 3) WHEN 5 THEN x'41' "
                    "WHEN 6 "
                    "THEN i % 4 * 1.0 WHEN 7 THEN '10' ELSE ' a' END, CASE i % 4 WHEN 0 THEN NULL WHEN 1 "
                    "THEN '2008-06-0' || (i % 7) WHEN 2 THEN 20080601 ELSE '2008-06-01 10:00' END FROM n) "
                    "SELECT %2 FROM v;")
                    .arg(listing, rows);
        open(everyKindOfRecord() + QStringLiteral(R"(
INSERT INTO tblHarvesters (HarvesterID, Name) VALUES (2, 'b'), (3, 'C'), (4, 'a'), (5, 'Á'), (6, 'a ');
UPDATE tblCatchSurveys_Episode SET PrimaryHarvesterID = CASE WHEN rowid % 7 = 0 THEN NULL ELSE 1 + rowid % 6 END,
  Notes = CASE rowid % 5 WHEN 0 THEN NULL WHEN 1 THEN 'net' WHEN 2 THEN 'Net' WHEN 3 THEN 'NET ' ELSE '' END;
UPDATE tblEffortProfiles_Day SET Notes = CASE rowid % 3 WHEN 0 THEN 'Rain' WHEN 1 THEN 'rain' END;
CREATE TABLE tblNoRowids (Code TEXT COLLATE NOCASE, Part INTEGER, Amount, Seen DATETIME,
  PRIMARY KEY (Code, Part DESC)) WITHOUT ROWID;
CREATE TABLE tblTakenNames (rowid TEXT PRIMARY KEY, _rowid_, oid, Amount);
CREATE TABLE tblNoKey (rowid, _rowid_, oid, Amount);
CREATE INDEX tblNoKeyAmount ON tblNoKey (Amount);
)") + rows);
        PieceSort::setMostKeysPerPiece(7);
        const auto unset = qScopeGuard([] { PieceSort::setMostKeysPerPiece(0); });
        bool isTopic = false;
        const long topic = listing.toLong(&isTopic);
        const ListingQuery q =
            isTopic ? TopicQueries::listing(topic) : TableListings::listing(g_oDatabase, listing);
        model->setListing(g_oDatabase, q, ExplorerListModel::readRowKeys(g_oDatabase, q), QIcon());
        QVERIFY(model->totalRows() > 100);
        // What the ORDER BY ordered by.
        auto term = [](const ListingColumn& c, SortKind kind) {
            const QString expr = c.sortExpr.isEmpty() ? c.expr : c.sortExpr;
            switch (kind) {
            case SortKind::Number:
                return QStringLiteral("ifnull(CAST(%1 AS REAL), 0)").arg(expr);
            case SortKind::TimeBlock:
                if (!c.sortExpr.isEmpty()) return expr;
                [[fallthrough]];
            case SortKind::Date:
                return QStringLiteral("ifnull(%1, '')").arg(expr);
            case SortKind::Text:
                break;
            }
            return QStringLiteral("CAST(%1 AS TEXT) COLLATE NOCASE").arg(expr);
        };
        int sorts = 0;
        for (int column = 1; column <= q.columns.size(); ++column) {
            const ListingColumn& c = q.columns[column - 1];
            QList<SortKind> kinds = {sortKindOfCaption(c.caption)};
            if (!isTopic) kinds = {SortKind::Number, SortKind::Date, SortKind::Text};
            for (const SortKind kind : kinds)
                for (const bool descending : {true, false}) {
                    const ListingQuery::Statement st =
                        q.keys(term(c, kind) + (descending ? QStringLiteral(" DESC") : QString()));
                    std::vector<qint64> expected;
                    g_oDatabase.ForEachRow(st.sql, st.params, [&expected](const dao::RowReader& r) {
                        expected.push_back(r.integer(0));
                        return true;
                    });
                    QVERIFY(model->sortByColumn(column, kind, descending));
                    ++sorts;
                    QCOMPARE(model->totalRows(), long(expected.size()));
                    for (long p = 0; p < long(expected.size()); ++p)
                        if (model->rowKeyAt(p) != expected[size_t(p)])
                            QFAIL(qPrintable(
                                QStringLiteral("%1 (kind %2%3), row %4: key %5 where ORDER BY has %6")
                                    .arg(c.caption)
                                    .arg(int(kind))
                                    .arg(descending ? ", descending" : "")
                                    .arg(p)
                                    .arg(model->rowKeyAt(p))
                                    .arg(expected[size_t(p)])));
                    if (listing != QLatin1String("tblNoKey"))
                        QVERIFY(model->lastSort().pieces >= int(expected.size() / 7));
                }
        }
        QVERIFY(sorts >= 8);
    }

    void sortKindsOrderTheList() {
        open(QStringLiteral(
            "INSERT INTO tblHarvesters (HarvesterID, Name) VALUES (2, 'b'), (3, 'C'), (4, 'a'), (5, 'B2'),"
            " (6, 'x'), (7, 'y'), (8, 'z'), (9, 'w'), (10, 'v'), (11, 'u');"
            "UPDATE tblTimeBlockDescriptions SET HourBlockName = printf('%d h', TimeBlockID);"));
        QCOMPARE(sortKindOfCaption("Record Num"), SortKind::Number);
        QCOMPARE(sortKindOfCaption("Time In MU"), SortKind::Date);
        QCOMPARE(sortKindOfCaption("Time Block"), SortKind::TimeBlock);
        QCOMPARE(sortKindOfCaption("Species"), SortKind::Text);

        // Numbers: row 10 after row 9.
        explorer->ListProperties(tableNode("tblHarvesters"), false);
        model->sortByColumn(0, SortKind::Number, true);
        QCOMPARE(columnTexts(*model, 0).mid(0, 3), QStringList({"12", "11", "10"}));
        model->sortByColumn(1, SortKind::Number, false);
        QCOMPARE(columnTexts(*model, 1).mid(0, 3), QStringList({"-9999", "1", "2"}));
        // Text without regard to case; each row keeps its record number.
        model->sortByColumn(2, SortKind::Text, false);
        QCOMPARE(columnTexts(*model, 2).mid(0, 6),
                 QStringList({"a", "b", "B2", "C", "J. Doe", "Not Provided"}));
        QCOMPARE(columnTexts(*model, 0).mid(0, 2), QStringList({"5", "3"}));

        // Dates: latest first.
        listTopic(etCatchInterviews);
        model->sortByColumn(6, SortKind::Date, true);
        QCOMPARE(columnTexts(*model, 6).first(), QStringLiteral("01-07-2008 13:25:00"));
        model->sortByColumn(6, SortKind::Date, false);
        QCOMPARE(columnTexts(*model, 6).first(), QStringLiteral("25-06-2008 14:30:00"));
        model->sortByColumn(8, SortKind::Text, true);
        QCOMPARE(columnTexts(*model, 8).first(), QStringLiteral("Sockeye"));
        model->sortByColumn(20, SortKind::Text, true); // an outer-joined column: no row is lost
        QCOMPARE(columnTexts(*model, 20), QStringList({"J. Doe", "J. Doe", "", "", ""}));

        // Time blocks by the hour they begin, whatever they are called.
        listTopic(etEffortSurveys);
        model->sortByColumn(7, SortKind::TimeBlock, false);
        QCOMPARE(columnTexts(*model, 7), QStringList({"6 h", "6 h", "10 h"}));
        model->sortByColumn(7, SortKind::Text, false);
        QCOMPARE(columnTexts(*model, 7), QStringList({"10 h", "6 h", "6 h"}));
        QCOMPARE(errorOf([&] { model->sortByColumn(40, SortKind::Text, false); }), 35600L);
    }

    void keyMatchFindsTheRecordsRowInAnyOrder() {
        QCOMPARE(explorer->DoListViewKeyMatch("x", list.get()), -9999L); // an empty list
        listTopic(etGearCounts);
        model->sortByColumn(7, SortKind::Number, false); // 2, 4, 12
        const QString key = QStringLiteral("12|03-Jul-2006 09:05|7");
        explorer->ListProperties(topicNode(etGearCounts), false);
        model->sortByColumn(7, SortKind::Number, false);
        QCOMPARE(explorer->DoListViewKeyMatch(" " + key + "|Set net|Active ", list.get()), 3L);
        QCOMPARE(explorer->DoListViewKeyMatch(key + "|Set net|Inactive", list.get()), 2L);
        QCOMPARE(explorer->DoListViewKeyMatch(key + "|Set net", list.get()), -9999L);
        QCOMPARE(explorer->DoListViewKeyMatch("12|03-Jul-2006 09:06|7|Set net|Active", list.get()), -9999L);
    }

    void longListingsAskFirst_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<long>("listed");
        QTest::newRow("9999 rows") << 9999 << 0 << false << 9999L;
        QTest::newRow("10000 rows, OK") << 10000 << int(vb::OK) << true << 10000L;
        QTest::newRow("10000 rows, Cancel") << 10000 << int(vb::Cancel) << true << 0L;
    }
    void longListingsAskFirst() {
        QFETCH(int, rows);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(long, listed);
        open(
            QStringLiteral("INSERT INTO tblUserIDs (UserID, Name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                           "SELECT i + 1 FROM n WHERE i < %1) SELECT i, 'U' || i FROM n;")
                .arg(rows));
        MessageService::clear();
        if (answer) MessageService::queueAnswer(answer);
        explorer->ListProperties(tableNode("tblUserIDs"), false);
        QCOMPARE(!boxes().isEmpty(), asked);
        if (asked) {
            const MessageService::Shown q = MessageService::lastShown();
            QCOMPARE(q.title, QStringLiteral("Explorer"));
            QCOMPARE(q.style, int(vb::OKCancel | vb::Question | vb::DefaultButton2));
            QCOMPARE(q.prompt,
                     QStringLiteral("10000 or more records are associated with the chosen item.  It may take "
                                    "a few minutes to display them all.\r\n\r\nDo you want to display all of "
                                    "these records in the Explorer now?"));
        }
        QCOMPARE(model->totalRows(), listed);
        QCOMPARE(model->hasColumns(), listed > 0);
    }

    void progressTextsEvery201Rows_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("200 rows") << 200 << QStringList{"100% complete"};
        QTest::newRow("201 rows") << 201 << QStringList{"100% complete", "100% complete"};
        QTest::newRow("500 rows") << 500 << QStringList{"40% complete", "80% complete", "100% complete"};
    }
    void progressTextsEvery201Rows() {
        QFETCH(int, rows);
        QFETCH(QStringList, texts);
        open(
            QStringLiteral("INSERT INTO tblUserIDs (UserID, Name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                           "SELECT i + 1 FROM n WHERE i < %1) SELECT i, 'U' || i FROM n;")
                .arg(rows));
        QSignalSpy spy(explorer.get(), &CExplorer::PercentDoneOrStatusMessage);
        explorer->ListProperties(tableNode("tblUserIDs"), false);
        QStringList seen;
        for (const auto& args : spy)
            seen << args.first().toString();
        QCOMPARE(seen, texts);
    }

    // A filtered topic costs what the topic unfiltered costs: the steps SQLite takes for a listing's
    // whole life (its first screen, its end, every key, a sort) with each condition of the filter
    // dialog alone and all together, against those of the unfiltered listing. Also once SQLite
    // has the statistics ANALYZE gathers, with which it may choose other searches. And however the
    // records' conditions are judged (naming the rows kept, the rows left out, or the conditions
    // read with every row), the same rows are listed.
    void aFilteredTopicCostsWhatItsListingCosts() {
        open(fiftyThousandRowsATopic());
        const QList<QPair<QString, std::function<void(ExplorerFilter&)>>> cases = {
            {"every list on All", [](ExplorerFilter&) {}},
            {"a paper sheet", [](ExplorerFilter& f) { f.PaperSheetID = "*-12*"; }},
            {"marked only", [](ExplorerFilter& f) { f.MarkedPossibleErrors = "True"; }},
            {"a date range",
             [](ExplorerFilter& f) {
                 f.DateStart = ExplorerFilter::dateText("01-01-2002");
                 f.DateEnd = ExplorerFilter::dateText("01-03-2002");
             }},
            {"a quantity", [](ExplorerFilter& f) { f.MinCatch = f.MinGearCount = f.MinDaysOpen = "5"; }},
            {"a location",
             [](ExplorerFilter& f) {
                 f.ManagementUnitIDsInClause = "In(2)";
                 f.AccessSiteIDsInClause = "In(6)";
             }},
            {"a gear type", [](ExplorerFilter& f) { f.GearTypesIDInClause = "In(4)"; }},
            {"an observer", [](ExplorerFilter& f) { f.PrimaryObserversInClause = "In(9)"; }},
            {"all together",
             [](ExplorerFilter& f) {
                 f.PaperSheetID = "*1*";
                 f.DateStart = ExplorerFilter::dateText("01-01-2002");
                 f.DateEnd = ExplorerFilter::dateText("01-07-2002");
                 f.MinCatch = f.MinGearCount = f.MinDaysOpen = "3";
                 f.ManagementUnitIDsInClause = "In(2)";
                 f.AccessSiteIDsInClause = "In(6)";
                 f.GearTypesIDInClause = "In(4)";
                 f.PrimaryObserversInClause = "In(9)";
             }},
        };
        for (const bool analyzed : {false, true}) {
            if (analyzed) g_oDatabase.Execute(QStringLiteral("ANALYZE"));
            for (long topic = 0; topic < ExplorerTopics::kCount; ++topic) {
                const qint64 unfiltered = lifeSteps(topic, nullptr, 0);
                QVERIFY(model->totalRows() > 40000);
                for (const auto& [name, change] : cases) {
                    ExplorerFilter f = wideOpen();
                    change(f);
                    const qint64 filtered = lifeSteps(topic, &f, 4 * unfiltered);
                    QVERIFY2(filtered <= 3 * unfiltered,
                             qPrintable(QStringLiteral("topic %1, %2%3: %4 steps filtered, %5 unfiltered")
                                            .arg(topic)
                                            .arg(name, analyzed ? " (analyzed)" : "")
                                            .arg(filtered)
                                            .arg(unfiltered)));
                    const std::vector<qint64> listed = ExplorerListModel::readRowKeys(
                        g_oDatabase, TopicQueries::listing(topic, f, g_oDatabase));
                    QVERIFY2(!listed.empty(), qPrintable(name));
                    QVERIFY(listed == ExplorerListModel::readRowKeys(
                                          g_oDatabase, TopicQueries::listing(topic, f, g_oDatabase, 0)));
                }
            }
        }
    }

    // While a long topic's keys are read in idle time, another program's save gets in within its
    // usual wait: between two pieces of the reading the explorer holds no lock on the file, and a
    // save that waits for the file is let in while the pieces go on. The listing then holds every
    // row as the file has them.
    void anotherProgramSavesWhileALongTopicIsRead() {
        open(QStringLiteral(
            "INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, PrimaryObserverID) WITH "
            "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
            "SELECT 1, datetime('2001-01-01', '+' || ((i * 7919) % 60000) || ' minutes'), 9 FROM n;"
            "INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, GearTypeID, "
            "GearActivityID, GearCount, ObservationModeID) SELECT ManagementUnitID, TimeMUEntered, "
            "PrimaryObserverID, g.GearTypeID, 1, f.rowid % 7, 1 FROM tblGearCount_Flight f, "
            "(SELECT GearTypeID FROM tblGearTypeDescriptions WHERE GearTypeID IN (3, 4)) g "
            "WHERE ManagementUnitID = 1;"));
        // The check of the opened file has read it through (once, outside SQLite) before the
        // listing takes the file's locks.
        g_oDatabase.connection()->awaitCheck(QStringLiteral("test"));
        const ListingQuery q = TopicQueries::listing(etGearCounts);
        const std::vector<qint64> before = ExplorerListModel::readRowKeys(g_oDatabase, q);
        QVERIFY(before.size() > 120000);
        auto save = [](QProcess& other, const QString& sql, bool wait = false) {
            QStringList arguments = {QStringLiteral("--save"), g_oFile.CurrentFile(), sql};
            if (wait) arguments << QStringLiteral("--wait");
            other.start(QCoreApplication::applicationFilePath(), arguments);
            QVERIFY(other.waitForStarted(10000));
        };
        auto said = [](QProcess& other) { return QString::fromLatin1(other.readAll().trimmed()); };

        model->beginListing(g_oDatabase, q, QIcon());
        QCoreApplication::processEvents(); // a piece read in idle time
        QVERIFY(!model->isComplete());
        // Between two pieces: the other program saves while this one does nothing.
        QProcess first;
        save(first, QStringLiteral("UPDATE tblGearCount_Flight SET Notes = 'seen' WHERE rowid = 1"));
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(!model->isComplete());
        const QString firstSaid = said(first);
        QVERIFY2(firstSaid.startsWith("saved"), qPrintable(firstSaid));

        // While the pieces go on: the save waits for the file and gets in. It deletes the last row
        // of the listing, which the reading has not come to: the change is made before the
        // pieces go on, and committed while they do.
        QProcess second;
        save(second, QStringLiteral("DELETE FROM tblGearCount WHERE rowid = %1").arg(before.back()), true);
        QVERIFY(second.waitForReadyRead(10000));
        QCOMPARE(second.readLine().trimmed(), QByteArray("ready"));
        QVERIFY(!model->isComplete());
        second.write("commit\n");
        while (second.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QString secondSaid = said(second);
        QVERIFY2(secondSaid.startsWith("saved"), qPrintable(secondSaid));

        QTRY_VERIFY_WITH_TIMEOUT(model->isComplete(), kStateWaitMs);
        const std::vector<qint64> after = ExplorerListModel::readRowKeys(g_oDatabase, q);
        QCOMPARE(after.size(), before.size() - 1);
        QCOMPARE(model->totalRows(), long(after.size()));
        for (long p = 0; p < long(after.size()); ++p)
            if (model->rowKeyAt(p) != after[size_t(p)]) QFAIL(qPrintable(QStringLiteral("row %1").arg(p)));
    }

    void emptyListingsLeaveTheListAlone() {
        open(QStringLiteral("DELETE FROM tblAreaOpenings;"));
        listTopic(etGearCounts);
        QSignalSpy texts(explorer.get(), &CExplorer::PercentDoneOrStatusMessage);
        QSignalSpy kills(explorer.get(), &CExplorer::KillFilter);
        explorer->ListProperties(tableNode("tblUserIDs"), false);
        QCOMPARE(texts.last().first().toString(), QStringLiteral("The selected table contains no data"));
        QCOMPARE(model->totalRows(), 3L);
        QCOMPARE(kills.count(), 0);

        explorer->ListProperties(topicNode(etFisheryOpenings), false);
        QVERIFY(explorer->Cancel_Filter());
        QCOMPARE(kills.count(), 1);
        QCOMPARE(texts.last().first().toString(),
                 QStringLiteral(
                     "There are no records meeting the chosen filter criteria for this survey component"));
        QCOMPARE(model->totalRows(), 3L);
        QCOMPARE(errorOf([&] { explorer->ListProperties(tree->topLevelItem(0), false); }), 91L);
    }

    void aDatabaseErrorCarriesTheHint() {
        QTreeWidgetItem* node = tableNode("tblNoSuchTable");
        try {
            explorer->ListProperties(node, false);
            QFAIL("no error");
        } catch (const AppError& e) {
            QVERIFY(
                e.description().endsWith("\r\n\r\nContact the system provider if this problem persists."));
        }
    }
};

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--save")
        return saveAsAnotherProgram(argv[2], argv[3], argc == 5 && std::string(argv[4]) == "--wait");
    QApplication app(argc, argv);
    TestExplorerCore t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_explorer_core.moc"
