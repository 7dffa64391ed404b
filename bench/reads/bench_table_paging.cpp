// Paging through a big table in the data explorer's table listing and in Tabulo's Export Assistant
// (its table contents): a table made WITHOUT ROWID of 100,000 rows (a key of a text and a number)
// against a table of the same rows and key that keeps rowids. For each: the listing, then 20 jumps
// through the list, each to a part not read before (a page of cells), then the same after a sort by
// a column. The figures of the table without rowids should be about those of the table with them.
// A third table keeps rowids that no SQL can name (its columns take every name of the rowid) under a
// primary key that is Null in 1 row of 100: those rows are found by their cells, among the rows that
// share their key (all the others of them).
//
//   bench_table_paging [rows]

#include "../../Tabulo/TableContentsModel.h"
#include "AppGlobals.h"
#include "CExplorer.h"
#include "ExplorerListModel.h"
#include "ListingQuery.h"
#include "SurveySchema.h"
#include "dao/DBEngine.h"
#include "dao/SqliteConnection.h"
#include "forms/MessageService.h"
#include "frmExplorer.h"
#include "system/EventLog.h"
#include "system/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

namespace {

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QString();
}

double seconds(QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

// The places of the 20 jumps: spread over the list, in a scrambled order, none on a page of another.
std::vector<long> jumps(long rows) {
    static const int order[] = {19, 3, 11, 7, 15, 1, 17, 5, 13, 9, 18, 2, 10, 6, 14, 0, 16, 4, 12, 8};
    std::vector<long> at;
    for (int k : order)
        at.push_back(std::min(rows - 1, long(k) * rows / 20 + 64));
    return at;
}

struct Jumps {
    double all = 0;
    double worst = 0;
    bool filled = true; // every row jumped to showed its cells
};
template <class Show> Jumps jumpThrough(long rows, Show show) {
    Jumps j;
    for (long at : jumps(rows)) {
        QElapsedTimer t;
        t.start();
        j.filled = show(at) && j.filled;
        const double s = seconds(t);
        j.all += s;
        j.worst = std::max(j.worst, s);
    }
    return j;
}

void print(const char* where, const char* table, const char* what, double listing, const Jumps& j) {
    std::printf("%-8s %-28s %-22s listing %6.3f s   20 jumps %6.3f s (the longest %6.3f s)%s\n", where, table,
                what, listing, j.all, j.worst, j.filled ? "" : "  ROWS WITHOUT CELLS");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const long rows = args.size() > 1 ? args[1].toLong() : 100000;
    QTemporaryDir dir;
    SettingsStore::setConfigDir(dir.filePath(QStringLiteral("config")));
    EventLog::setFilePath(dir.filePath(QStringLiteral("events.log")));
    MessageService::setScripted(true);

    const QString path = dir.filePath(QStringLiteral("paging.db3"));
    const QString fill =
        QStringLiteral(" WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "SELECT 'Gear ' || (i * 7919 %% 1601), 1000 + i, 'note ' || (i %% 337) FROM n;")
            .arg(rows)
            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    SurveySchema::createSurveyDatabase(
        path,
        QStringLiteral("CREATE TABLE tblPagedWithRowids (Code TEXT NOT NULL, Year INTEGER NOT NULL, "
                       "Note TEXT, PRIMARY KEY (Code, Year));"
                       "INSERT INTO tblPagedWithRowids") +
            fill +
            QStringLiteral("CREATE TABLE tblPagedWithoutRowids (Code TEXT NOT NULL, Year INTEGER NOT "
                           "NULL, Note TEXT, PRIMARY KEY (Code, Year)) WITHOUT ROWID;"
                           "INSERT INTO tblPagedWithoutRowids") +
            fill +
            QStringLiteral("CREATE TABLE tblPagedKeyWithNulls (rowid TEXT, oid TEXT, _rowid_ TEXT, Code "
                           "TEXT PRIMARY KEY, Year INTEGER, Note TEXT);"
                           "INSERT INTO tblPagedKeyWithNulls SELECT 'r' || Year, NULL, NULL, CASE WHEN "
                           "Year % 100 = 0 THEN NULL ELSE Code || ' ' || Year END, Year, Note FROM "
                           "tblPagedWithRowids;"));
    g_oWorkspace = dao::DBEngine::Workspaces0();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    g_oDatabase.connection()->awaitCheck(QStringLiteral("bench"));
    g_oFile.setCurrentFile(path);
    std::printf("%ld rows a table; load average %s\n", rows, qPrintable(loadAverage()));

    frmExplorer form;
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    QTreeWidget* tv = form.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    form.tvTreeView_NodeClick(CExplorer::findNode(tv, QStringLiteral("Vostra_Database")));
    ExplorerListModel& model = *form.listModel();
    for (const char* table : {"tblPagedWithRowids", "tblPagedWithoutRowids", "tblPagedKeyWithNulls"}) {
        QTreeWidgetItem* node = CExplorer::findNode(tv, QString::fromLatin1(table));
        if (!node) {
            std::printf("explorer: no node %s\n", table);
            continue;
        }
        MessageService::queueAnswer(vb::OK); // "... or more records ... display all of these records?"
        QElapsedTimer t;
        t.start();
        tv->setCurrentItem(node);
        form.tvTreeView_NodeClick(node);
        QApplication::processEvents();
        const double listing = seconds(t);
        auto show = [&](long at) { return !model.values(at).value(0).toString().isEmpty(); };
        print("explorer", table, "in the table's order", listing, jumpThrough(model.totalRows(), show));
        t.restart();
        model.sortByColumn(model.columnCount() - 1, SortKind::Text, true); // by the note, latest first
        print("explorer", table, "sorted by a column", seconds(t), jumpThrough(model.totalRows(), show));
        MessageService::clear();
    }
    form.close();

    for (const char* table : {"tblPagedWithRowids", "tblPagedWithoutRowids", "tblPagedKeyWithNulls"}) {
        TableContentsModel contents;
        QElapsedTimer t;
        t.start();
        contents.setTable(g_oDatabase, QString::fromLatin1(table));
        const double listing = seconds(t);
        auto show = [&](long at) { return !contents.text(at, 0).isEmpty(); };
        print("Tabulo", table, "in the table's order", listing, jumpThrough(contents.totalRows(), show));
        t.restart();
        contents.sortBy(contents.columnCount() - 1, TableContentsModel::SortKind::Text, true);
        print("Tabulo", table, "sorted by a column", seconds(t), jumpThrough(contents.totalRows(), show));
    }
    std::printf("load average %s\n", qPrintable(loadAverage()));
    g_oDatabase.Close();
    return 0;
}
