// Times the data explorer on a survey database with 1,000,000 rows in each survey topic (catch
// interviews with one species row each, 24-hour effort hours, gear counts, fishery openings):
// listing the episode table (the first screen shown), scrolling to its end, sorting it by its
// interview date, the same for every topic with its joins and for the table with one row deleted
// (its keys then have to be read); then the memory the process took. A topic shows its end before
// its middle is read: the time to read the rest of its keys is printed between the end and the sort.
// Then Ctrl+End pressed in each topic's list right after it is shown, and each topic filtered (its
// first screen and the end of its list). The explorer's question before a long listing is answered
// OK. Each figure is followed by its share of the target.
//
//   bench_explorer [rows] [database]     (default 1000000; a database file made before is reused)
//
// Targets: first screen under 0.5 s, end of the list under 2 s (filtered or not), a date sort under
// 3 s, under 300 MB.

#include "AppGlobals.h"
#include "CExplorer.h"
#include "ExplorerListModel.h"
#include "SurveySchema.h"
#include "TableListings.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"
#include "frmExplorer.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>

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
            "'CI-' || i, 1, i % 50 = 0, CASE WHEN i % 7 = 0 THEN 'checked twice' END FROM n"),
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
                       "i % 2 + 1, 'ES-' || i, 0 FROM n"),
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
                       "i % 2 + 1, 'GC-' || i, 0 FROM n"),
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

double seconds(QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

void paint(QTreeView* lv) {
    lv->viewport()->repaint();
    QApplication::processEvents();
}

// A click on a node (the explorer's question before a long listing answered OK), then the list
// scrolled to its end as the user would, until the view knows of every row: the seconds to the
// first screen and to the end, and the steps scrolled.
struct Shown {
    double first = 0;
    double end = 0;
    int steps = 0;
};
Shown clickAndScroll(frmExplorer& form, QTreeWidgetItem* node) {
    QTreeView* lv = form.findChild<QTreeView*>(QStringLiteral("lvListView"));
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    ExplorerListModel& model = *form.listModel();
    Shown shown;
    QElapsedTimer t;
    MessageService::queueAnswer(vb::OK); // "10000 or more records ... display all of these records?"
    t.start();
    tv->setCurrentItem(node);
    form.tvTreeView_NodeClick(node);
    paint(lv);
    shown.first = seconds(t);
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

void measure(frmExplorer& form, const QString& nodeKey, int dateColumn, const char* what) {
    QTreeView* lv = form.findChild<QTreeView*>(QStringLiteral("lvListView"));
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    ExplorerListModel& model = *form.listModel();
    QTreeWidgetItem* node = CExplorer::findNode(tv, nodeKey);
    if (!node) {
        std::printf("%s: no node %s\n", what, qPrintable(nodeKey));
        return;
    }
    const Shown shown = clickAndScroll(form, node);
    const double first = shown.first, end = shown.end;
    const int steps = shown.steps;
    const QString lastNumber = model.text(model.rowCount() - 1, 0);
    const qint64 lastKey = model.rowKeyAt(model.rowCount() - 1);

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
                "%d steps, last row %s%s)  rest of the keys %6.3f s  sort by date %6.3f s (%.2f of 3 s; "
                "latest %s)\n",
                what, model.totalRows(), first, first / 0.5, end, end / 2.0, steps, qPrintable(lastNumber),
                endRight ? "" : ", WRONG", rest, sort, sort / 3.0, qPrintable(latest));
    std::fflush(stdout);
}

// A topic listed afresh, then Ctrl+End pressed in the list (the key sent to the focused list, as
// the user's would be): the time until the last row is current and painted.
void measureEndKey(frmExplorer& form, const QString& nodeKey, const char* what) {
    QTreeView* lv = form.findChild<QTreeView*>(QStringLiteral("lvListView"));
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    ExplorerListModel& model = *form.listModel();
    QTreeWidgetItem* node = CExplorer::findNode(tv, nodeKey);
    if (!node) return;
    MessageService::queueAnswer(vb::OK);
    tv->setCurrentItem(node);
    form.tvTreeView_NodeClick(node);
    paint(lv);
    // Into the list from the tree, as with Tab: the list makes its first row current.
    tv->setFocus();
    lv->setFocus();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : lv;
    QApplication::sendEvent(focus, &press);
    QApplication::sendEvent(focus, &release);
    paint(lv);
    const double end = seconds(t);
    const long current = lv->currentIndex().row();
    const QString number = model.text(current, 0);
    const bool readThen = model.isComplete();
    // The middle is read while the program is idle: how long until a sort has every key at hand.
    t.restart();
    while (!model.isComplete())
        QApplication::processEvents();
    const double idle = seconds(t);
    std::printf("%-28s Ctrl+End %6.3f s (%.2f of 2 s; current row %s of %d, all keys read: %s; the rest read "
                "in idle time in %.3f s)\n",
                what, end, end / 2.0, qPrintable(number), model.rowCount(), readThen ? "yes" : "no", idle);
    std::fflush(stdout);
}

// A topic listed with a filter (the filter box ticked): the first screen and the end of the list.
// Each topic is filtered by a date range holding about a tenth of its rows, by one location, by a
// minimum quantity, and by the three together; the dialog's other choices are left at "all".
void measureFiltered(frmExplorer& form, long topic) {
    struct Range {
        const char* nodeKey;
        const char* what;
        const char* start;
        const char* end;
        const char* minimum;
    };
    static const Range ranges[] = {
        {"frmCatchSurveys2002", "catch interviews", "01-06-2000", "10-08-2000", "5"},
        {"frmEffortProfiles2002", "24-hour effort", "01-01-2030", "01-01-2041", "5"},
        {"frmGearCounts2002", "gear counts", "01-06-2000", "10-08-2000", "15"},
        {"frmAreaOpenings2002", "fishery openings", "01-01-2003", "01-10-2003", "3"},
    };
    const Range& r = ranges[topic];
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    QCheckBox* box = form.findChild<QCheckBox*>(QStringLiteral("chkUseFilter"));
    ExplorerListModel& model = *form.listModel();
    CExplorer& explorer = *form.explorer();
    QTreeWidgetItem* node = CExplorer::findNode(tv, QString::fromLatin1(r.nodeKey));
    if (!node) return;
    for (const char* by : {"date range", "location", "minimum", "all three"}) {
        const QString filter = QString::fromLatin1(by);
        const bool dates = filter == "date range" || filter == "all three";
        const bool location = filter == "location" || filter == "all three";
        const bool minimum = filter == "minimum" || filter == "all three";
        explorer.setFilter_PaperSheetID(QStringLiteral("**"));
        explorer.setFilter_MarkedPossibleErrors(QStringLiteral("False"));
        explorer.setFilter_DateStart(dates ? QString::fromLatin1(r.start) : QStringLiteral("01-01-1901"));
        explorer.setFilter_DateEnd(dates ? QString::fromLatin1(r.end) : QStringLiteral("31-12-2099"));
        const QString least = minimum ? QString::fromLatin1(r.minimum) : QStringLiteral("0");
        explorer.setFilter_MinCatch(least);
        explorer.setFilter_MinGearCount(least);
        explorer.setFilter_MinDaysOpen(least);
        explorer.setFilter_ManagementUnitIDsInClause(location ? QStringLiteral("In(2)")
                                                              : QStringLiteral("In(1,2,3)"));
        explorer.setFilter_AccessSiteIDsInClause(location ? QStringLiteral("In(2)")
                                                          : QStringLiteral("In(1,2)"));
        explorer.setFilter_GearTypesIDInClause(QStringLiteral("In(1,2)"));
        explorer.setFilter_PrimaryObserversInClause(QStringLiteral("In(1,2)"));
        // The box is ticked without its own listing; the click on the topic lists it filtered.
        box->blockSignals(true);
        box->setChecked(true);
        box->blockSignals(false);

        MessageService::clear();
        const Shown shown = clickAndScroll(form, node);
        const QString lastNumber = model.rowCount() > 0 ? model.text(model.rowCount() - 1, 0) : QString();
        std::printf(
            "filtered %-18s by %-10s %8d rows  first screen %6.3f s (%.2f of 0.5 s)  end of list %6.3f s "
            "(%.2f of 2 s; %d steps, last row %s)\n",
            r.what, by, model.rowCount(), shown.first, shown.first / 0.5, shown.end, shown.end / 2.0,
            shown.steps, qPrintable(lastNumber));
        std::fflush(stdout);
        MessageService::clear();
    }
    box->blockSignals(true);
    box->setChecked(false);
    box->blockSignals(false);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir dir;
    SettingsStore::setConfigDir(dir.filePath(QStringLiteral("config")));
    EventLog::setFilePath(dir.filePath(QStringLiteral("events.log")));
    MessageService::setScripted(true);

    const QString path =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("bench.db3"));
    if (!QFile::exists(path)) makeDatabase(path, rows);
    g_oWorkspace = dao::DBEngine::Workspaces0();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    g_oFile.setCurrentFile(path);

    const long rssBefore = procKb("VmRSS:");
    frmExplorer form;
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    form.tvTreeView_NodeClick(CExplorer::findNode(tv, QStringLiteral("Vostra_Database")));

    // The parts of a table listing, read without the window.
    {
        const ListingQuery q = TableListings::listing(g_oDatabase, QStringLiteral("tblCatchSurveys_Episode"));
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
    measure(form, QStringLiteral("tblCatchSurveys_Episode"), 4, "table tblCatchSurveys_Episode");
    measure(form, QStringLiteral("frmCatchSurveys2002"), 7, "topic catch interviews");
    measure(form, QStringLiteral("frmEffortProfiles2002"), 4, "topic 24-hour effort");
    measure(form, QStringLiteral("frmGearCounts2002"), 4, "topic gear counts");
    measure(form, QStringLiteral("frmAreaOpenings2002"), 2, "topic fishery openings");
    measureEndKey(form, QStringLiteral("frmCatchSurveys2002"), "topic catch interviews");
    measureEndKey(form, QStringLiteral("frmEffortProfiles2002"), "topic 24-hour effort");
    measureEndKey(form, QStringLiteral("frmGearCounts2002"), "topic gear counts");
    measureEndKey(form, QStringLiteral("frmAreaOpenings2002"), "topic fishery openings");
    for (long topic = 0; topic < 4; ++topic)
        measureFiltered(form, topic);
    // A table with a key missing in the middle has its keys read one by one.
    g_oWorkspace.BeginTrans();
    g_oDatabase.Execute(QStringLiteral("DELETE FROM tblCatchSurveys_Episode WHERE rowid = ?"),
                        {qlonglong(rows / 2)});
    measure(form, QStringLiteral("tblCatchSurveys_Episode"), 4, "same table, one row deleted");
    g_oWorkspace.Rollback();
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
    std::printf("boxes shown: %s\n", qPrintable(shown.join(QStringLiteral(", "))));
    form.close();
    g_oDatabase.Close();
    return 0;
}
