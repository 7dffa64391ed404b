// Times the naming of the survey rows a run leaves out (a value that does not read as it must), as
// the run names every one of them for the event log at its end: alone, and beside another program
// that saves every 200 ms (LockProbe.h), whose saves must all get in.
//
//   bench_left_out [FILE] [ROWS]
//       FILE: a survey file of your own, left as it is (by default the demo survey, whose catch rows are
//       named over and over); ROWS: how many catch rows are named (default 100,000).

#include "ColumnValues.h"
#include "LockProbe.h"
#include "SnapshotInterviewSource.h"
#include "SurveySchema.h"
#include "dao/DBEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <optional>

namespace {

QTextStream out(stdout);

struct Figures {
    double seconds = 0.0;
    qsizetype characters = 0;
};

Figures nameAll(const QString& path, const std::vector<qint64>& rowids) {
    dao::Workspace ws = dao::DBEngine::CreateWorkspace();
    dao::Database db = ws.OpenDatabase(path);
    const QStringList keys = vostra::cpue::SnapshotInterviewSource::keyColumns();
    QElapsedTimer clock;
    clock.start();
    Figures f;
    vostra::cpue::UnreadableValueNames names(db);
    for (const qint64 rowid : rowids)
        f.characters +=
            names.text({QStringLiteral("tblCatchSurveys"), rowid, QStringLiteral("Catch")}, keys).size();
    f.seconds = double(clock.nsecsElapsed()) / 1e9;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String(lockprobe::kArgument))
        return lockprobe::runChild(args[2], args.value(3));
    args.removeFirst();
    const int rows = args.size() >= 2 ? args[1].toInt() : 100000;
    QTemporaryDir dir;
    QString path = args.value(0);
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("demo.db3"));
        SurveySchema::createDemoDatabase(path);
    }
    std::vector<qint64> rowids;
    {
        dao::Database db = dao::DBEngine::CreateWorkspace().OpenDatabase(path);
        const dao::Recordset first =
            db.OpenRecordset(QStringLiteral("SELECT rowid FROM tblCatchSurveys LIMIT ?"), {rows});
        for (const auto& row : first.rows())
            rowids.push_back(row[0].toLongLong());
        // The demo's rows, named over and over.
        for (std::size_t i = 0; !rowids.empty() && rowids.size() < std::size_t(rows); ++i)
            rowids.push_back(rowids[i]);
    }
    out << "rows named: " << rowids.size() << " of " << path << Qt::endl;
    const Figures alone = nameAll(path, rowids);
    out << QStringLiteral("alone: %1 s (%2 us a row, %3 characters)")
               .arg(alone.seconds, 0, 'f', 2)
               .arg(1e6 * alone.seconds / double(std::max<size_t>(1, rowids.size())), 0, 'f', 1)
               .arg(alone.characters)
        << Qt::endl;
    std::optional<lockprobe::Prober> prober(std::in_place, path);
    const Figures beside = nameAll(path, rowids);
    const lockprobe::Figures saves = prober->stop();
    out << QStringLiteral(
               "beside saves every 200 ms: %1 s (%2x alone); saves in %3 of %4, longest wait %5 ms")
               .arg(beside.seconds, 0, 'f', 2)
               .arg(beside.seconds / std::max(1e-9, alone.seconds), 0, 'f', 2)
               .arg(saves.succeeded)
               .arg(saves.attempts)
               .arg(saves.longestWaitMs, 0, 'f', 0)
        << Qt::endl;
    return 0;
}
