// Times the data explorer on a survey database with 1,000,000 rows in each survey topic (catch
// interviews with one species row each, 24-hour effort hours, gear counts, fishery openings; one
// record in 13 without a paper sheet, which a filter never lists): listing the episode table (the
// first screen shown), scrolling to its end, sorting it by its interview date, the same for every
// topic with its joins and for the table with one row deleted (its keys then have to be read); then
// the memory the process took. A topic shows its end before its middle is read: the time to read the
// rest of its keys is printed between the end and the sort. Then Ctrl+End pressed in each topic's
// list right after it is shown, beside another program that saves, with the longest the window went
// without painting meanwhile and the saves refused; and each topic filtered by each field of the
// filter dialog, alone and with a date range (its first screen and the end of its list, against the
// unfiltered end of the same run), each beside another program that saves, with the processor time
// of its first screen, the machine's load and the saves refused; a summary of the filtered first
// screens (those with the paper sheet box left empty on their own, and the saves refused beside them
// all) ends the run. The explorer's question before a long listing is answered OK. Each figure is
// followed by its share of the target.
//
//   bench_explorer [rows] [database] [--saves] [--sorts] [--filtered] [--minimum] [--end] [--topic N]
//                  [--case TEXT] [--during-check] [--every MS] [--hold MS]
//
// The rows default to 1000000; a database file made before is reused. The explorer is measured once
// the background check that the open of so big a file starts has ended. With --saves another program
// saves into the file every 200 ms meanwhile, and its saves are told at the end. Last, a few column
// sorts of each topic beside another program saving every 200 ms, with its saves refused during
// them; with --sorts, those alone. With --filtered, the filtered first screens and the rest of
// their lists alone (against the rows given, in place of the unfiltered listing's); with --minimum,
// of those only the minimum quantities (one that keeps some rows, one that keeps few, one that keeps
// none, each without dates), which end the run in a list of their own; with --end, Ctrl+End alone;
// --topic N measures that topic only, and --case TEXT only the filters whose names hold the text
// (TEXT|TEXT: one of them).
// With --during-check the sorts begin right after the open, while the file's background check still
// reads (each sort says whether it still did at its end), and the longest that the program's reads
// together kept a writer waiting once one was seen is printed; --every MS has the other program
// beside Ctrl+End, the filters and the sorts save every MS instead of 200 ms, and --hold MS has each
// of its saves hold the whole file that long before it commits (a long save).
//
// Targets: first screen under 0.5 s (a filtered one under 1 s at 4,000,000 rows), end of the list
// under 2 s unfiltered and within twice the unfiltered end when filtered, Ctrl+End painting at least
// every 0.5 s, a date sort under 3 s, no save of the other program refused, under 300 MB (also at
// 4,000,000 rows).

#include "AppGlobals.h"
#include "CExplorer.h"
#include "ExplorerListModel.h"
#include "ExplorerTopic.h"
#include "SurveySchema.h"
#include "TableListings.h"
#include "dao/DBEngine.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/PieceSort.h"
#include "dao/reads/SharedPauses.h"
#include "forms/MessageService.h"
#include "frmExplorer.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <sqlite3.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM").
long procKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

void makeDatabase(const QString& path, long rows) {
    std::printf("making %s with %ld interviews ...\n", qPrintable(path), rows);
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    SurveySchema::createSurveyDatabase(path, QStringLiteral(R"(
INSERT INTO tblManagementUnitDescriptions (ManagementUnitID, Name) VALUES (1, 'Lower River'), (2, 'Upper River'), (3, 'Canyon');
INSERT INTO tblGearTypeDescriptions (GearTypeID, Name) VALUES (1, 'Set net'), (2, 'Dip net');
INSERT INTO tblSpecies (SpeciesID, Name) VALUES (1, 'Chinook'), (2, 'Sockeye'), (3, 'Coho');
INSERT INTO tblObserverNames (ObserverID, Name) VALUES (1, 'Ada Fenwick'), (2, 'Tom Birch');
INSERT INTO tblObservationModeDescriptions (ObservationModeID, Name) VALUES (1, 'Shore');
)"));
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    ws.BeginTrans();
    // Interview times are a scramble of the row number, so that the table's order is not the date order.
    db.Execute(
        QStringLiteral(
            "INSERT INTO tblCatchSurveys_Episode (ManagementUnitID, GearTypeID, InterviewDate, "
            "FishingStartTime, "
            "FishingEndTime, PrimaryObserverID, PaperSheetID, CompletedEpisode, MarkedForPossibleErrors, "
            "Notes) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "SELECT i % 3 + 1, i % 2 + 1, datetime('2000-01-01', '+' || ((i * 7919) % ? + 300) || ' "
            "minutes'), "
            "datetime('2000-01-01', '+' || ((i * 7919) % ?) || ' minutes'), "
            "datetime('2000-01-01', '+' || ((i * 7919) % ? + 270) || ' minutes'), i % 2 + 1, "
            "CASE WHEN i % 13 <> 0 THEN 'CI-' || i END, 1, i % 50 = 0, "
            "CASE WHEN i % 7 = 0 THEN 'checked twice' END FROM n"),
        {qlonglong(rows), qlonglong(rows), qlonglong(rows), qlonglong(rows)});
    db.Execute(QStringLiteral("INSERT INTO tblCatchSurveys (ManagementUnitID, GearTypeID, InterviewDate, "
                              "FishingStartTime, FishingEndTime, "
                              "PrimaryObserverID, SpeciesID, Week, ObservationModeID, Catch, FishReleased, "
                              "UnitsOfGear, NumberWithClips) "
                              "SELECT ManagementUnitID, GearTypeID, InterviewDate, FishingStartTime, "
                              "FishingEndTime, PrimaryObserverID, "
                              "rowid % 3 + 1, 26, 1, rowid % 17, 0, 1, 0 FROM tblCatchSurveys_Episode"));
    // 24-hour effort surveys: 41,667 days of 24 hours; gear counts: 500,000 flights of two gear
    // types; fishery openings: one row per unit, gear, species and opening.
    db.Execute(QStringLiteral(
        "INSERT INTO tblAccessSiteDescriptions (AccessSiteID, Name, ManagementUnitID) VALUES (1, 'Ferry "
        "landing', 1), (2, 'Bar mouth', 2)"));
    db.Execute(
        QStringLiteral("INSERT INTO tblEffortProfiles_Day (AccessSiteID, SurveyStartDate, "
                       "PrimaryObserverID, PaperSheetID, MarkedForPossibleErrors) "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "SELECT i % 2 + 1, datetime('2000-01-01', '+' || ((i * 7919) % ?) || ' hours'), "
                       "i % 2 + 1, CASE WHEN i % 13 <> 0 THEN 'ES-' || i END, i % 50 = 0 FROM n"),
        {qlonglong(rows / 24 + 1), qlonglong(rows)});
    db.Execute(
        QStringLiteral("INSERT INTO tblEffortProfiles (AccessSiteID, SurveyStartDate, PrimaryObserverID, "
                       "GearTypeID, GearActivityID, TimeBlockID, ObserverGearCount, Week, "
                       "ObservationModeID) "
                       "SELECT d.AccessSiteID, d.SurveyStartDate, d.PrimaryObserverID, 1, 1, h.TimeBlockID, "
                       "(d.rowid + h.TimeBlockID) % 9, 26, 6 FROM tblEffortProfiles_Day d, "
                       "tblTimeBlockDescriptions h LIMIT ?"),
        {qlonglong(rows)});
    db.Execute(
        QStringLiteral("INSERT INTO tblGearCount_Flight (ManagementUnitID, TimeMUEntered, "
                       "PrimaryObserverID, PaperSheetID, MarkedForPossibleErrors) "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "SELECT i % 3 + 1, datetime('2000-01-01', '+' || ((i * 7919) % ?) || ' minutes'), "
                       "i % 2 + 1, CASE WHEN i % 13 <> 0 THEN 'GC-' || i END, i % 50 = 0 FROM n"),
        {qlonglong(rows / 2), qlonglong(rows)});
    db.Execute(
        QStringLiteral("INSERT INTO tblGearCount (ManagementUnitID, TimeMUEntered, PrimaryObserverID, "
                       "GearTypeID, GearActivityID, GearCount, ObservationModeID, Week) "
                       "SELECT f.ManagementUnitID, f.TimeMUEntered, f.PrimaryObserverID, g.GearTypeID, 1, "
                       "(f.rowid + g.GearTypeID) % 30, 1, 26 FROM tblGearCount_Flight f, "
                       "(SELECT GearTypeID FROM tblGearTypeDescriptions WHERE GearTypeID > 0) g"));
    db.Execute(
        QStringLiteral("INSERT INTO tblAreaOpenings (StartOpening, EndOpening, ManagementUnitID, "
                       "GearTypeID, SpeciesID, Year, Week, NumberDaysOpen) "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "SELECT datetime('2000-01-01', '+' || ((i * 7919) % ?) || ' minutes'), "
                       "datetime('2000-01-01', '+' || ((i * 7919) % ? + 2880) || ' minutes'), i % 3 + 1, "
                       "i % 2 + 1, i % 3 + 1, 2000, 26, i % 5 + 1 FROM n"),
        {qlonglong(rows), qlonglong(rows * 4), qlonglong(rows * 4)});
    ws.CommitTrans();
    db.Close();
    std::printf("made in %.1f s\n", double(t.elapsed()) / 1000.0);
}

// Statements that ran longer than a small part of another program's 2 s wait for the file (a read
// holds it from its first step to its end), with what was being measured.
QString g_measuring;
QStringList g_longStatements;
int onStatementEnd(unsigned, void*, void* statement, void* nanoseconds) {
    const double ms = double(*static_cast<sqlite3_int64*>(nanoseconds)) / 1e6;
    if (ms > 300) {
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        g_longStatements << QStringLiteral("%1 ms (%2): %3")
                                .arg(ms, 0, 'f', 0)
                                .arg(g_measuring, QString::fromUtf8(sql ? sql : "").left(160));
        sqlite3_free(sql);
    }
    return 0;
}
void watchStatements(const dao::Database& db) {
    if (db.connection())
        sqlite3_trace_v2(db.connection()->handle(), SQLITE_TRACE_PROFILE, &onStatementEnd, nullptr);
}

// --case TEXT: the filtered cases whose names hold the text, alone.
QString g_onlyCases;

// The unfiltered end of each topic's list in this run, which a filtered end is measured against.
double g_unfilteredEnd[4] = {0, 0, 0, 0};
// The same for the rest of its keys read in idle time, with the rows.
double g_unfilteredIdle[4] = {0, 0, 0, 0};
long g_unfilteredRows[4] = {0, 0, 0, 0};

double seconds(QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

void paint(QAbstractItemView* lv) {
    lv->viewport()->repaint();
    QApplication::processEvents();
}

// A click on a node (the explorer's question before a long listing answered OK), then the list
// scrolled to its end as the user would, until the view knows of every row: the seconds to the
// first screen and to the end, and the steps scrolled.
struct Shown {
    double first = 0;
    double firstCpu = 0; // the processor time of the process (all its threads) for the first screen
    double end = 0;
    int steps = 0;
};

// The processor time the process has used, in seconds: on a busy machine it tells the work apart
// from the wait for a processor. (The records a filter asks about are read on several threads.)
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The machine's load average over the last minute.
double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return f.readAll().split(' ').first().toDouble();
}
Shown clickAndScroll(frmExplorer& form, QTreeWidgetItem* node) {
    QAbstractItemView* lv = form.findChild<QAbstractItemView*>(QStringLiteral("lvListView"));
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    ExplorerListModel& model = *form.listModel();
    Shown shown;
    QElapsedTimer t;
    MessageService::queueAnswer(vb::OK); // "10000 or more records ... display all of these records?"
    t.start();
    const double cpu = cpuSeconds();
    tv->setCurrentItem(node);
    form.tvTreeView_NodeClick(node);
    paint(lv);
    shown.first = seconds(t);
    shown.firstCpu = cpuSeconds() - cpu;
    watchStatements(model.readingConnection());
    t.restart();
    do {
        lv->scrollToBottom();
        paint(lv);
        ++shown.steps;
    } while (model.canFetchMore(QModelIndex()));
    lv->scrollToBottom();
    paint(lv);
    shown.end = seconds(t);
    return shown;
}

// The rest of a listing's keys read in idle time, as the window reads them while the user looks
// at it: the time until the listing is complete (or has stopped: then negative).
double readInIdleTime(ExplorerListModel& model) {
    QElapsedTimer t;
    t.start();
    while (!model.isComplete() && !model.hasStopped() && seconds(t) < 600)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return model.isComplete() ? seconds(t) : -seconds(t);
}

void measure(frmExplorer& form, const QString& nodeKey, int dateColumn, const char* what) {
    QAbstractItemView* lv = form.findChild<QAbstractItemView*>(QStringLiteral("lvListView"));
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    ExplorerListModel& model = *form.listModel();
    QTreeWidgetItem* node = CExplorer::findNode(tv, nodeKey);
    if (!node) {
        std::printf("%s: no node %s\n", what, qPrintable(nodeKey));
        return;
    }
    g_measuring = QString::fromLatin1(what);
    const Shown shown = clickAndScroll(form, node);
    const double first = shown.first, end = shown.end;
    if (const long topic = ExplorerTopics::fromTreeKey(nodeKey); topic >= 0) g_unfilteredEnd[topic] = end;
    const int steps = shown.steps;
    const QString lastNumber = model.text(model.rowCount() - 1, 0);
    const qint64 lastKey = model.rowKeyAt(model.rowCount() - 1);
    const double idle = readInIdleTime(model);
    if (const long topic = ExplorerTopics::fromTreeKey(nodeKey); topic >= 0) {
        g_unfilteredIdle[topic] = idle;
        g_unfilteredRows[topic] = model.rowCount();
    }

    // A topic's end is shown before its middle is read; the sort is timed on its own, after the
    // rest of the keys (which idle time would read) and a check that the end shown was right.
    QElapsedTimer t;
    t.start();
    const long rows = model.totalRows();
    const double rest = seconds(t);
    const bool endRight = rows == model.rowCount() && model.rowKeyAt(rows - 1) == lastKey;

    t.restart();
    form.lvListView_ColumnClick(dateColumn); // latest first
    paint(lv);
    const double sort = seconds(t);
    const QString latest = model.text(0, dateColumn - 1);

    std::printf("%-28s %8ld rows  first screen %6.3f s (%.2f of 0.5 s)  end of list %6.3f s (%.2f of 2 s; "
                "%d steps, last row %s%s)  rest of the keys in idle time %6.3f s, then at once %6.3f s  sort "
                "by date %6.3f s (%.2f of 3 s; "
                "latest %s)\n",
                what, model.totalRows(), first, first / 0.5, end, end / 2.0, steps, qPrintable(lastNumber),
                endRight ? "" : ", WRONG", idle, rest, sort, sort / 3.0, qPrintable(latest));
    std::fflush(stdout);
}

// Another program saving into the survey file while the explorer works: a second process that
// changes a row every 200 ms (BEGIN IMMEDIATE, UPDATE, COMMIT) with a 2 s lock wait, as a user's
// save would, and counts the saves that got in and the longest wait.
constexpr const char* kColleague = "--colleague";

int colleague(const QString& path, int everyMs, int holdMs) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(db, 2000);
    std::printf("ready\n");
    std::fflush(stdout);
    int saves = 0, failed = 0, slow = 0;
    double longest = 0;
    for (int n = 0;; ++n) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, everyMs) > 0) break; // told to stop
        QElapsedTimer t;
        t.start();
        const QByteArray sql = "UPDATE tblManagementUnitDescriptions SET Description = 'save " +
                               QByteArray::number(n) + "' WHERE ManagementUnitID = 1";
        int rc =
            sqlite3_exec(db, holdMs > 0 ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        const double ms = double(t.nsecsElapsed()) / 1e6 - (rc == SQLITE_OK ? holdMs : 0);
        ++saves;
        if (rc != SQLITE_OK) ++failed;
        if (ms > 500) ++slow;
        longest = std::max(longest, ms);
    }
    sqlite3_close(db);
    std::printf("saves %d failed %d over-0.5s %d longest %.0f\n", saves, failed, slow, longest);
    std::fflush(stdout);
    return 0;
}

// The other program, started for a measurement and stopped after it.
class Colleague {
public:
    struct Saves {
        int saves = -1; // -1: no answer
        int refused = -1;
        int slow = -1; // waited over 0.5 s
        double longestMs = 0;
        QString text() const {
            return saves < 0 ? QStringLiteral("no answer")
                             : QStringLiteral("%1 in, %2 refused (target 0), longest wait %3 ms")
                                   .arg(saves - refused)
                                   .arg(refused)
                                   .arg(longestMs, 0, 'f', 0);
        }
    };
    Colleague(const QString& path, int everyMs, int holdMs) {
        m_process.start(
            QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(kColleague), path, QString::number(everyMs), QString::number(holdMs)});
        // A minute to start on a busy machine; the measurement does not wait on idle time meanwhile.
        m_started = m_process.waitForStarted(60000) && m_process.waitForReadyRead(60000);
        if (m_started) m_process.readLine();
    }
    ~Colleague() { stop(); }
    Colleague(const Colleague&) = delete;
    Colleague& operator=(const Colleague&) = delete;
    bool started() const { return m_started; }
    Saves stop() {
        if (m_process.state() == QProcess::NotRunning) return m_saves;
        m_process.write("stop\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(60000);
        const QList<QByteArray> words = m_process.readAll().trimmed().split(' ');
        // "saves N failed N over-0.5s N longest N"
        if (words.size() >= 8 && words[0] == "saves") {
            m_saves.saves = words[1].toInt();
            m_saves.refused = words[3].toInt();
            m_saves.slow = words[5].toInt();
            m_saves.longestMs = words[7].toDouble();
        }
        return m_saves;
    }

private:
    QProcess m_process;
    bool m_started = false;
    Saves m_saves;
};

// How the other program saves beside a measurement: every so many ms, each save holding the file
// that long (0: an ordinary save), and whether the sorts begin while the file's check still reads.
struct Beside {
    int everyMs = 200;
    int holdMs = 0;
    bool duringCheck = false;
    QString text() const {
        return QStringLiteral("every %1 ms%2")
            .arg(everyMs)
            .arg(holdMs > 0 ? QStringLiteral(", each holding the file %1 ms").arg(holdMs) : QString());
    }
};

// A topic listed afresh, then Ctrl+End pressed in the list (the key sent to the focused list, as
// the user's would be) beside the other program: the time until the last row is current and
// painted, the longest the window went without handling its events meanwhile (it paints and says
// what it reads between the pieces of the end's reading), and the other program's saves.
void measureEndKey(frmExplorer& form, const QString& nodeKey, const char* what, const QString& path,
                   const Beside& beside) {
    QAbstractItemView* lv = form.findChild<QAbstractItemView*>(QStringLiteral("lvListView"));
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    ExplorerListModel& model = *form.listModel();
    QTreeWidgetItem* node = CExplorer::findNode(tv, nodeKey);
    if (!node) return;
    g_measuring = QString::fromLatin1(what) + QStringLiteral(" Ctrl+End");
    MessageService::queueAnswer(vb::OK);
    tv->setCurrentItem(node);
    form.tvTreeView_NodeClick(node);
    paint(lv);
    // Into the list from the tree, as with Tab: the list makes its first row current.
    tv->setFocus();
    lv->setFocus();
    QApplication::processEvents();
    // Started while nothing is read in idle time: the key comes in the middle of its saves.
    Colleague other(path, beside.everyMs, beside.holdMs);
    if (!other.started()) {
        std::printf("%-28s Ctrl+End: the other program did not start\n", what);
        return;
    }
    QElapsedTimer t, sinceEvents;
    qint64 longestWithout = 0;
    bool pressing = false, told = false;
    QTimer beat;
    beat.setInterval(5);
    auto look = [&] {
        if (pressing) {
            longestWithout = std::max(longestWithout, sinceEvents.elapsed());
            if (form.statusText() == QLatin1String("Reading the last records...")) told = true;
        }
        sinceEvents.restart();
    };
    QObject::connect(&beat, &QTimer::timeout, look);
    beat.start();
    t.start();
    sinceEvents.start();
    pressing = true;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : lv;
    QApplication::sendEvent(focus, &press);
    QApplication::sendEvent(focus, &release);
    look();
    pressing = false;
    paint(lv);
    const double end = seconds(t);
    const Colleague::Saves saves = other.stop();
    const long current = lv->currentIndex().row();
    const QString number = model.text(current, 0);
    const bool readThen = model.isComplete();
    // The middle is read while the program is idle: how long until a sort has every key at hand.
    t.restart();
    while (!model.isComplete())
        QApplication::processEvents();
    const double idle = seconds(t);
    std::printf(
        "%-28s Ctrl+End %6.3f s (%.2f of 2 s; current row %s of %d, all keys read: %s; longest without "
        "painting %lld ms (%.2f of 0.5 s), said \"Reading the last records...\": %s; the other "
        "program's saves %s: %s; the rest read in idle time in %.3f s)\n",
        what, end, end / 2.0, qPrintable(number), model.rowCount(), readThen ? "yes" : "no",
        qlonglong(longestWithout), double(longestWithout) / 500.0, told ? "yes" : "no",
        qPrintable(beside.text()), qPrintable(saves.text()), idle);
    std::fflush(stdout);
}

// The first screen of a filtered topic: within 0.5 s on a file of 1 M rows a topic, 1 s at 4 M.
double firstScreenTarget(long rows) {
    return rows > 1500000 ? 1.0 : 0.5;
}

// The filtered first screens of the run, for the summary at its end.
struct FirstScreen {
    QString what;
    double seconds = 0;
    double cpu = 0;
    double target = 0;
    double load = 0;
    bool emptySheetBox = true; // the paper sheet box left empty
    int saves = -1;            // the other program's saves beside the filter's listing
    int refused = -1;
};
QVector<FirstScreen> g_firstScreens;

// How many filtered first screens were within their target, the slowest, and the load meanwhile.
void printFirstScreens() {
    if (g_firstScreens.isEmpty()) return;
    int within = 0;
    double lowLoad = 1e9, highLoad = 0;
    QVector<FirstScreen> sorted = g_firstScreens;
    std::sort(sorted.begin(), sorted.end(),
              [](const FirstScreen& a, const FirstScreen& b) { return a.seconds > b.seconds; });
    for (const FirstScreen& f : sorted) {
        if (f.seconds <= f.target) ++within;
        lowLoad = std::min(lowLoad, f.load);
        highLoad = std::max(highLoad, f.load);
    }
    std::printf("filtered first screens: %d of %lld within their target (load %.0f-%.0f); the slowest:\n",
                within, qlonglong(sorted.size()), lowLoad, highLoad);
    for (int i = 0; i < std::min<int>(5, int(sorted.size())); ++i)
        std::printf("  %-50s %6.3f s (%.2f of %.1f s; processor %.3f s, load %.0f)\n",
                    qPrintable(sorted[i].what), sorted[i].seconds, sorted[i].seconds / sorted[i].target,
                    sorted[i].target, sorted[i].cpu, sorted[i].load);
    int emptyBox = 0, emptyWithin = 0, saves = 0, refused = 0;
    const FirstScreen* slowestEmpty = nullptr;
    for (const FirstScreen& f : sorted) {
        if (f.saves >= 0) {
            saves += f.saves;
            refused += f.refused;
        }
        if (!f.emptySheetBox) continue;
        ++emptyBox;
        if (f.seconds <= f.target) ++emptyWithin;
        if (!slowestEmpty) slowestEmpty = &f;
    }
    if (slowestEmpty)
        std::printf(
            "with the paper sheet box empty: %d of %d within their target; the slowest %s %.3f s (%.2f "
            "of %.1f s)\n",
            emptyWithin, emptyBox, qPrintable(slowestEmpty->what), slowestEmpty->seconds,
            slowestEmpty->seconds / slowestEmpty->target, slowestEmpty->target);
    std::printf("the other program's saves beside the filtered listings: %d, %d refused (target 0)\n", saves,
                refused);
    // The minimum quantities alone: a filter that asks nothing of the records but a paper sheet.
    std::printf("minimum-quantity first screens:\n");
    for (const FirstScreen& f : g_firstScreens)
        if (f.what.contains(QLatin1String(" by minimum")))
            std::printf("  %-50s %6.3f s (%.2f of %.1f s; processor %.3f s, load %.0f)\n", qPrintable(f.what),
                        f.seconds, f.seconds / f.target, f.target, f.cpu, f.load);
}

// Column sorts of each topic beside another program that saves every 200 ms (its own, started for
// the sorts and stopped after them): the topic listed whole first, then a click on each of a few
// columns of every kind, as the user's would be handled. Each sort's time, the pieces it read
// its values in and the longest of them, the longest the window went without painting, and the
// other program's saves, refused ones included.
void measureSorts(frmExplorer& form, const QString& path, long only, const Beside& beside = {}) {
    struct Sorts {
        const char* nodeKey;
        const char* what;
        QStringList captions;
    };
    const Sorts sorts[] = {
        {"frmCatchSurveys2002",
         "catch interviews",
         {"InterviewDate", "Species", "Catch", "PaperSheetID", "Soak Time (hrs)", "Notes"}},
        {"frmEffortProfiles2002",
         "24-hour effort",
         {"SurveyStartDate", "Time Block", "Access site", "Gear Count"}},
        {"frmGearCounts2002", "gear counts", {"Time In MU", "MU", "Total Count"}},
        {"frmAreaOpenings2002", "fishery openings", {"StartOpening", "Species", "NumberDaysOpen"}},
    };
    QAbstractItemView* lv = form.findChild<QAbstractItemView*>(QStringLiteral("lvListView"));
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    ExplorerListModel& model = *form.listModel();
    // The longest stretch without the window's events handled, while a sort runs.
    QElapsedTimer sinceEvents, t;
    qint64 longestWithout = 0, longestEnded = 0, resetAt = 0;
    bool sorting = false;
    QTimer beat;
    beat.setInterval(5);
    auto look = [&] {
        if (sorting && sinceEvents.elapsed() > longestWithout) {
            longestWithout = sinceEvents.elapsed();
            longestEnded = t.elapsed();
        }
        sinceEvents.restart();
    };
    QObject::connect(&beat, &QTimer::timeout, look);
    // When the list is told of its new order (the view then lays out every row afresh).
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [&] { resetAt = t.elapsed(); });
    beat.start();
    for (const Sorts& topic : sorts) {
        if (only >= 0 && &topic - sorts != only) continue;
        QTreeWidgetItem* node = CExplorer::findNode(tv, QString::fromLatin1(topic.nodeKey));
        if (!node) continue;
        g_measuring = QStringLiteral("sorts of %1").arg(QString::fromLatin1(topic.what));
        clickAndScroll(form, node);
        readInIdleTime(model);
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kColleague), path, QString::number(beside.everyMs),
                     QString::number(beside.holdMs)});
        if (!other.waitForStarted(10000) || !other.waitForReadyRead(10000)) {
            std::printf("the other program did not start\n");
            return;
        }
        other.readLine();
        for (const QString& caption : topic.captions) {
            int column = -1;
            for (int c = 1; c < model.columnCount(); ++c)
                if (model.caption(c) == caption) column = c;
            if (column < 0) continue;
            t.start();
            sinceEvents.restart();
            longestWithout = 0;
            sorting = true;
            form.lvListView_ColumnClick(column + 1);
            look();
            sorting = false;
            const qint64 clickEnded = t.elapsed();
            paint(lv);
            const double took = seconds(t);
            const dao::PieceSort::Figures& f = model.lastSort();
            std::printf(
                "sort %-17s by %-16s %8ld rows  %7.3f s (reading %.3f s in %d pieces, longest %lld ms, "
                "%d waits for a lock; ordering %.3f s)  longest without painting %lld ms (ended at %lld ms; "
                "the "
                "list told of its new order at %lld ms, the click over at %lld ms)  first %s\n",
                topic.what, qPrintable(caption), model.totalRows(), took, double(f.readMs) / 1000.0, f.pieces,
                qlonglong(f.longestPieceMs), f.lockWaits, double(f.sortMs) / 1000.0,
                qlonglong(longestWithout), qlonglong(longestEnded), qlonglong(resetAt), qlonglong(clickEnded),
                qPrintable(model.text(0, column)));
            if (beside.duringCheck)
                std::printf("  the file's check still read at the sort's end: %s\n",
                            g_oDatabase.connection()->checkRunning() ? "yes" : "no");
            std::fflush(stdout);
        }
        other.write("stop\n");
        other.waitForFinished(30000);
        std::printf("sort %-17s the other program's saves every %d ms%s meanwhile: %s (load %.1f)\n",
                    topic.what, beside.everyMs,
                    beside.holdMs > 0
                        ? qPrintable(QStringLiteral(", each holding the file %1 ms,").arg(beside.holdMs))
                        : "",
                    other.readAll().trimmed().constData(), loadAverage());
        if (beside.duringCheck) {
            const dao::detail::SharedPauses::Figures f =
                dao::detail::SharedPauses(g_oDatabase.connection()->handle()).figures();
            std::printf("sort %-17s the program's reads together (the check's and the sorts') held a writer "
                        "they saw %d times, at most %lld ms\n",
                        topic.what, f.writersSeen, qlonglong(f.longestHoldMs));
        }
        std::fflush(stdout);
    }
    std::printf("memory at the peak after the sorts: %.0f MB\n", procKb("VmHWM:") / 1024.0);
}

// A topic listed with a filter (the filter box ticked): the first screen and the end of the list.
// Each field of the filter dialog alone, the others left at "all", then each with a date range
// holding about a tenth of the topic's rows: paper sheets kept by many, about half, few and all of
// the records, the possible-errors mark, the dates, one location, a minimum quantity, one gear
// type and one observer. A filter that keeps nothing is dropped (the topic is listed unfiltered).
void measureFiltered(frmExplorer& form, long topic, bool minimaOnly, const QString& path,
                     const Beside& beside) {
    struct Range {
        const char* nodeKey;
        const char* what;
        const char* start;
        const char* end;
        const char* minimum;
        const char* most; // the largest quantity of the topic's rows: a minimum that keeps few
        const char* sheetPrefix;
    };
    static const Range ranges[] = {
        {"frmCatchSurveys2002", "catch interviews", "01-06-2000", "10-08-2000", "5", "16", "CI"},
        {"frmEffortProfiles2002", "24-hour effort", "01-01-2030", "01-01-2041", "5", "8", "ES"},
        {"frmGearCounts2002", "gear counts", "01-06-2000", "10-08-2000", "15", "29", "GC"},
        {"frmAreaOpenings2002", "fishery openings", "01-01-2003", "01-10-2003", "3", "5", nullptr},
    };
    const Range& r = ranges[topic];
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    QCheckBox* box = form.findChild<QCheckBox*>(QStringLiteral("chkUseFilter"));
    ExplorerListModel& model = *form.listModel();
    CExplorer& explorer = *form.explorer();
    QTreeWidgetItem* node = CExplorer::findNode(tv, QString::fromLatin1(r.nodeKey));
    if (!node) return;
    const QString prefix = QString::fromLatin1(r.sheetPrefix ? r.sheetPrefix : "");
    struct Field {
        QString name;
        std::function<void()> set;
    };
    QVector<Field> fields;
    if (r.sheetPrefix) {
        fields << Field{"sheet *" + prefix + "-1*",
                        [&] { explorer.setFilter_PaperSheetID("*" + prefix + "-1*"); }};
        fields << Field{"sheet *1*", [&] { explorer.setFilter_PaperSheetID(QStringLiteral("*1*")); }};
        fields << Field{"sheet *-1234*", [&] { explorer.setFilter_PaperSheetID(QStringLiteral("*-1234*")); }};
        fields << Field{"possible errors",
                        [&] { explorer.setFilter_MarkedPossibleErrors(QStringLiteral("True")); }};
    }
    fields << Field{"location", [&] {
                        explorer.setFilter_ManagementUnitIDsInClause(QStringLiteral("In(2)"));
                        explorer.setFilter_AccessSiteIDsInClause(QStringLiteral("In(2)"));
                    }};
    auto minimum = [&](const QString& least) {
        explorer.setFilter_MinCatch(least);
        explorer.setFilter_MinGearCount(least);
        explorer.setFilter_MinDaysOpen(least);
    };
    fields << Field{"minimum", [&] { minimum(QString::fromLatin1(r.minimum)); }};
    // A minimum that keeps few rows, and one that keeps none (the explorer then says so, asks
    // whether to set another filter, answered No, and lists the topic unfiltered).
    fields << Field{"minimum " + QString::fromLatin1(r.most), [&] { minimum(QString::fromLatin1(r.most)); }};
    fields << Field{"minimum 99", [&] { minimum(QStringLiteral("99")); }};
    fields << Field{"gear type", [&] { explorer.setFilter_GearTypesIDInClause(QStringLiteral("In(2)")); }};
    if (r.sheetPrefix)
        fields << Field{"observer",
                        [&] { explorer.setFilter_PrimaryObserversInClause(QStringLiteral("In(2)")); }};
    QVector<std::pair<QString, std::function<void()>>> cases;
    cases.push_back({QStringLiteral("every list on All"), [] {}});
    cases.push_back({QStringLiteral("date range"), [] {}});
    for (const Field& f : fields)
        cases.push_back({f.name, f.set});
    for (const Field& f : fields)
        cases.push_back({f.name + QStringLiteral(" + dates"), f.set});
    if (!g_onlyCases.isEmpty())
        cases.removeIf([](const auto& c) {
            const QStringList any = g_onlyCases.split(QLatin1Char('|'));
            return std::none_of(any.begin(), any.end(),
                                [&c](const QString& t) { return c.first.contains(t); });
        });
    if (minimaOnly)
        cases.removeIf([](const auto& c) {
            return !c.first.startsWith(QLatin1String("minimum")) || c.first.contains(QLatin1String("date"));
        });
    for (const auto& [name, set] : cases) {
        const bool dates = name.contains(QLatin1String("date"));
        explorer.setFilter_PaperSheetID(QStringLiteral("**"));
        explorer.setFilter_MarkedPossibleErrors(QStringLiteral("False"));
        explorer.setFilter_DateStart(dates ? QString::fromLatin1(r.start) : QStringLiteral("01-01-1901"));
        explorer.setFilter_DateEnd(dates ? QString::fromLatin1(r.end) : QStringLiteral("31-12-2099"));
        explorer.setFilter_MinCatch(QStringLiteral("0"));
        explorer.setFilter_MinGearCount(QStringLiteral("0"));
        explorer.setFilter_MinDaysOpen(QStringLiteral("0"));
        explorer.setFilter_ManagementUnitIDsInClause(QStringLiteral("In(1,2,3)"));
        explorer.setFilter_AccessSiteIDsInClause(QStringLiteral("In(1,2)"));
        explorer.setFilter_GearTypesIDInClause(QStringLiteral("In(1,2)"));
        explorer.setFilter_PrimaryObserversInClause(QStringLiteral("In(1,2)"));
        set();
        // The box is ticked without its own listing; the click on the topic lists it filtered.
        box->blockSignals(true);
        box->setChecked(true);
        box->blockSignals(false);

        MessageService::clear();
        MessageService::queueAnswer(vb::No); // "No records exist for the current filter ...": no new filter
        g_measuring = QStringLiteral("filtered %1 by %2").arg(QString::fromLatin1(r.what), name);
        // The other program saves beside the listing: its first screen, its end and the rest of it.
        Colleague other(path, beside.everyMs, beside.holdMs);
        const Shown shown = clickAndScroll(form, node);
        const bool dropped = !box->isChecked();
        const QString lastNumber = model.rowCount() > 0 ? model.text(model.rowCount() - 1, 0) : QString();
        const double unfiltered = g_unfilteredEnd[topic];
        // The rest in idle time costs no more than the unfiltered listing's rest: each piece its own rows.
        const double idle = readInIdleTime(model), unfilteredIdle = g_unfilteredIdle[topic];
        const Colleague::Saves saves = other.stop();
        const double target = firstScreenTarget(g_unfilteredRows[topic]);
        const double load = loadAverage();
        g_firstScreens.push_back({QStringLiteral("%1 by %2").arg(QString::fromLatin1(r.what), name),
                                  shown.first, shown.firstCpu, target, load,
                                  !name.startsWith(QLatin1String("sheet")), saves.saves, saves.refused});
        std::printf(
            "filtered %-17s by %-23s %8d rows  first screen %6.3f s (%.2f of %.1f s; processor %.3f s, load "
            "%.0f)  "
            "end of list %6.3f s "
            "(%.2f x unfiltered %.3f s: %.2f of 2x; %d steps, last row %s)  rest in idle time %6.3f s%s "
            "(unfiltered %.3f s for %ld rows)%s  the other program's saves %s: %s\n",
            r.what, qPrintable(name), model.rowCount(), shown.first, shown.first / target, target,
            shown.firstCpu, load, shown.end, unfiltered > 0 ? shown.end / unfiltered : 0.0, unfiltered,
            unfiltered > 0 ? shown.end / unfiltered / 2.0 : 0.0, shown.steps, qPrintable(lastNumber),
            std::abs(idle), idle < 0 ? " STOPPED" : "", unfilteredIdle, g_unfilteredRows[topic],
            dropped ? "  KEEPS NONE: listed unfiltered" : "", qPrintable(beside.text()),
            qPrintable(saves.text()));
        std::fflush(stdout);
        MessageService::clear();
        box->blockSignals(true);
        box->setChecked(false);
        box->blockSignals(false);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == kColleague)
        return colleague(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool withSaves = args.removeAll(QStringLiteral("--saves")) > 0;
    // --sorts: the column sorts of each topic beside another program's saves, nothing else.
    const bool sortsOnly = args.removeAll(QStringLiteral("--sorts")) > 0;
    // --minimum: the filtered first screens of the minimum quantities alone (as --filtered).
    const bool minimaOnly = args.removeAll(QStringLiteral("--minimum")) > 0;
    const bool filteredOnly = args.removeAll(QStringLiteral("--filtered")) > 0 || minimaOnly;
    // --end: Ctrl+End in each topic's list just shown, nothing else.
    const bool endOnly = args.removeAll(QStringLiteral("--end")) > 0;
    // --during-check, --every MS, --hold MS: the sorts right after the open, beside saves so made.
    Beside beside;
    beside.duringCheck = args.removeAll(QStringLiteral("--during-check")) > 0;
    for (const auto& [option, value] : {std::pair{QStringLiteral("--every"), &beside.everyMs},
                                        std::pair{QStringLiteral("--hold"), &beside.holdMs}})
        if (const qsizetype at = args.indexOf(option); at > 0 && at + 1 < args.size()) {
            *value = args[at + 1].toInt();
            args.remove(at, 2);
        }
    if (const qsizetype at = args.indexOf(QStringLiteral("--case")); at > 0 && at + 1 < args.size()) {
        g_onlyCases = args[at + 1];
        args.remove(at, 2);
    }
    // --topic N: that topic only, unfiltered and filtered.
    long only = -1;
    if (const qsizetype at = args.indexOf(QStringLiteral("--topic")); at > 0 && at + 1 < args.size()) {
        only = args[at + 1].toLong();
        args.remove(at, 2);
    }
    const long rows = args.size() > 1 ? args[1].toLong() : 1000000;
    QTemporaryDir dir;
    SettingsStore::setConfigDir(dir.filePath(QStringLiteral("config")));
    EventLog::setFilePath(dir.filePath(QStringLiteral("events.log")));
    MessageService::setScripted(true);

    const QString path = args.size() > 2 ? args[2] : dir.filePath(QStringLiteral("bench.db3"));
    if (!QFile::exists(path)) makeDatabase(path, rows);
    // The other program, when asked for, saves every 200 ms from here to the end.
    QProcess other;
    if (withSaves) {
        other.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kColleague), path, QStringLiteral("200"), QStringLiteral("0")});
        if (!other.waitForStarted(10000) || !other.waitForReadyRead(10000)) {
            std::printf("the other program did not start\n");
            return 1;
        }
        other.readLine();
    }
    std::printf("load average %.1f\n", loadAverage());
    g_oWorkspace = dao::DBEngine::Workspaces0();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    watchStatements(g_oDatabase);
    g_oFile.setCurrentFile(path);
    if (!(sortsOnly && beside.duringCheck)) {
        // The background check of a big file that was just opened reads the whole file: the
        // explorer is measured once it is over, so that one run compares with the next.
        QElapsedTimer t;
        t.start();
        g_oWorkspace.AwaitChecks();
        std::printf("the background check of the file ended %.1f s after the open\n", seconds(t));
    }

    const long rssBefore = procKb("VmRSS:");
    frmExplorer form;
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    form.tvTreeView_NodeClick(CExplorer::findNode(tv, QStringLiteral("Vostra_Database")));
    if (sortsOnly) {
        measureSorts(form, path, only, beside);
        form.close();
        g_oDatabase.Close();
        return 0;
    }

    static const char* const topics[][3] = {{"frmCatchSurveys2002", "7", "topic catch interviews"},
                                            {"frmEffortProfiles2002", "4", "topic 24-hour effort"},
                                            {"frmGearCounts2002", "4", "topic gear counts"},
                                            {"frmAreaOpenings2002", "2", "topic fishery openings"}};
    if (endOnly) {
        for (long topic = 0; topic < 4; ++topic)
            if (only < 0 || only == topic)
                measureEndKey(form, QString::fromLatin1(topics[topic][0]), topics[topic][2], path, beside);
    } else if (filteredOnly) {
        for (long topic = 0; topic < 4; ++topic) {
            g_unfilteredRows[topic] = rows;
            if (only < 0 || only == topic) measureFiltered(form, topic, minimaOnly, path, beside);
        }
    } else {
        // The parts of a table listing, read without the window.
        {
            const ListingQuery q =
                TableListings::listing(g_oDatabase, QStringLiteral("tblCatchSurveys_Episode"));
            QElapsedTimer t;
            t.start();
            const long n = ExplorerListModel::countRows(g_oDatabase, q);
            const double count = seconds(t);
            t.restart();
            const std::vector<qint64> keys = ExplorerListModel::readRowKeys(g_oDatabase, q);
            const double read = seconds(t);
            ExplorerListModel m;
            m.setListing(g_oDatabase, q, keys, QIcon());
            t.restart();
            for (int r = 0; r < 40; ++r)
                m.text(r, 4);
            std::printf("parts of the table listing: count %ld rows %.3f s, row keys %.3f s, first 40 rows' "
                        "cells %.3f s\n",
                        n, count, read, seconds(t));
        }
        if (only < 0)
            measure(form, QStringLiteral("tblCatchSurveys_Episode"), 4, "table tblCatchSurveys_Episode");
        for (long topic = 0; topic < 4; ++topic)
            if (only < 0 || only == topic)
                measure(form, QString::fromLatin1(topics[topic][0]), std::atoi(topics[topic][1]),
                        topics[topic][2]);
        for (long topic = 0; topic < 4; ++topic)
            if (only < 0 || only == topic)
                measureEndKey(form, QString::fromLatin1(topics[topic][0]), topics[topic][2], path, beside);
        for (long topic = 0; topic < 4; ++topic)
            if (only < 0 || only == topic) measureFiltered(form, topic, minimaOnly, path, beside);
        if (only < 0) measureSorts(form, path, only);
        // A table with a key missing in the middle has its keys read one by one.
        g_oWorkspace.BeginTrans();
        g_oDatabase.Execute(QStringLiteral("DELETE FROM tblCatchSurveys_Episode WHERE rowid = ?"),
                            {qlonglong(rows / 2)});
        measure(form, QStringLiteral("tblCatchSurveys_Episode"), 4, "same table, one row deleted");
        g_oWorkspace.Rollback();
    }
    const long rss = procKb("VmRSS:");
    const long peak = procKb("VmHWM:");
    std::printf("memory: %.0f MB before the explorer, %.0f MB now, %.0f MB at the peak (%.2f of 300 MB)\n",
                rssBefore / 1024.0, rss / 1024.0, peak / 1024.0, peak / 1024.0 / 300.0);
    const QStringList shown = [] {
        QStringList out;
        for (const MessageService::Shown& s : MessageService::shown())
            out << s.title;
        return out;
    }();
    printFirstScreens();
    std::printf("statements that held the file over 0.3 s: %lld\n", qlonglong(g_longStatements.size()));
    for (const QString& line : g_longStatements)
        std::printf("  %s\n", qPrintable(line));
    std::printf("boxes shown: %s\n", qPrintable(shown.join(QStringLiteral(", "))));
    if (withSaves) {
        other.write("stop\n");
        other.waitForFinished(10000);
        std::printf("the other program's saves, every 200 ms: %s\n", other.readAll().trimmed().constData());
    }
    form.close();
    g_oDatabase.Close();
    return 0;
}
