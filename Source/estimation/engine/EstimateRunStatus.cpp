#include "EstimateRunStatus.h"

#include "AppError.h"

#include <QFile>
#include <QVariant>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace EstimateRunStatus {

namespace {

// Open file description locks: owned by the open file, not by the process, so closing another
// descriptor of the same file (as SQLite does with its own) never drops them; released on the last
// close and when the process dies.
struct flock byteOf(qint32 estimateId, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(static_cast<quint32>(estimateId));
    fl.l_len = 1;
    fl.l_pid = 0;
    return fl;
}

} // namespace

std::optional<Status> read(const dao::Database& db, qint32 estimateId) {
    const dao::Recordset rs = db.OpenRecordset(
        QStringLiteral("SELECT ReplicatesPlanned, ReplicatesStored, RunFinished FROM tblEstimateRunStatus "
                       "WHERE EstimateID = ?"),
        {estimateId});
    if (rs.RecordCount() == 0) return std::nullopt;
    const auto& row = rs.rows().front();
    return Status{row[0].toInt(), row[1].toInt(), row[2].toInt() != 0};
}

std::optional<Status> abandonedRun(const dao::Database& db, qint32 estimateId) {
    const std::optional<Status> s = read(db, estimateId);
    if (!s || s->finished) return std::nullopt;
    if (runInProgress(db.Name(), estimateId)) return std::nullopt;
    return s;
}

QString unfinishedText(const Status& status) {
    return QStringLiteral("The last run of this estimate did not finish: %1 of %2 replicates were stored.")
        .arg(status.stored)
        .arg(status.planned);
}

void deleteOutputRows(const dao::Database& db, qint32 estimateId,
                      const std::function<void(int percent)>& step) {
    dao::Database d = db;
    // The tables of the replicates go a range of replicates at a time (their key begins with the
    // estimate and the replicate); the others hold a row per stratum or cell at most.
    struct Part {
        const char* table;
        qint64 from, to;
    };
    std::vector<Part> parts;
    for (const char* table : {"tblOUTPUT_Cpue", "tblOUTPUT_Ibar", "tblOUTPUT_Pbar", "tblOUTPUT_CATCH"}) {
        const dao::Recordset rs = d.OpenRecordset(
            QStringLiteral(
                "SELECT min(Replicate), max(Replicate), (SELECT count(*) FROM %1 WHERE EstimateID = ? "
                "AND Replicate = 0) FROM %1 WHERE EstimateID = ?")
                .arg(QLatin1String(table)),
            {estimateId, estimateId});
        if (!rs.Fields(0).isValid()) continue;
        const qint64 first = rs.Fields(0).toLongLong();
        const qint64 last = rs.Fields(1).toLongLong();
        const qint64 perReplicate = std::max<qint64>(1, rs.Fields(2).toLongLong());
        const qint64 replicates = std::max<qint64>(1, 20000 / perReplicate);
        for (qint64 from = first; from <= last; from += replicates)
            parts.push_back({table, from, from + replicates});
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        d.Execute(QStringLiteral("DELETE FROM %1 WHERE EstimateID = ? AND Replicate >= ? AND Replicate < ?")
                      .arg(QLatin1String(parts[i].table)),
                  {estimateId, parts[i].from, parts[i].to});
        if (step) step(int(100 * qint64(i + 1) / qint64(parts.size() + 1)));
    }
    for (const char* table :
         {"tblOUTPUTCpueSE", "tblOUTPUTIbarSE", "tblOUTPUTPbarSE", "tblOUTPUT_SpecialCasesToReview",
          "tblOUTPUT_CatchSummary", "tblOUTPUT_CpueSummary", "tblOUTPUT_CatchTotals"})
        d.Execute(QStringLiteral("DELETE FROM %1 WHERE EstimateID = ?").arg(QLatin1String(table)),
                  {estimateId});
    if (step) step(100);
}

void removeOutput(const dao::Database& db, qint32 estimateId, const std::function<void(int percent)>& step) {
    if (runInProgress(db.Name(), estimateId))
        throw AppError(30000, QStringLiteral("EstimateRunStatus.removeOutput"),
                       QStringLiteral("The estimate is being run by another user or program."));
    deleteOutputRows(db, estimateId, step);
    dao::Database d = db;
    d.Execute(QStringLiteral("DELETE FROM tblEstimateRunStatus WHERE EstimateID = ?"), {estimateId});
}

QString lockFilePath(const QString& databasePath) {
    return databasePath + QStringLiteral("-runlock");
}

bool runInProgress(const QString& databasePath, qint32 estimateId) {
    const QByteArray name = QFile::encodeName(lockFilePath(databasePath));
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false; // no lock file: no run has ever held a mark
    struct flock fl = byteOf(estimateId, F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

RunMark::RunMark(const QString& databasePath, qint32 estimateId) {
    const QByteArray name = QFile::encodeName(lockFilePath(databasePath));
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        // A folder where no lock file can be made: nobody can mark a run there, so there is nothing to
        // be mistaken; the run goes on unmarked.
        m_held = true;
        return;
    }
    struct flock fl = byteOf(estimateId, F_WRLCK);
    m_held = ::fcntl(m_fd, F_OFD_SETLK, &fl) == 0;
}

RunMark::~RunMark() {
    if (m_fd >= 0) ::close(m_fd);
}

} // namespace EstimateRunStatus
