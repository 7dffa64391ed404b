#include "EstimateRunStatus.h"

#include "AppError.h"

#include <QFile>
#include <QVariant>
#include <fcntl.h>
#include <unistd.h>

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

void removeOutput(const dao::Database& db, qint32 estimateId) {
    if (runInProgress(db.Name(), estimateId))
        throw AppError(30000, QStringLiteral("EstimateRunStatus.removeOutput"),
                       QStringLiteral("The estimate is being run by another user or program."));
    dao::Database d = db;
    for (const char* table :
         {"tblOUTPUT_Cpue", "tblOUTPUTCpueSE", "tblOUTPUT_Ibar", "tblOUTPUTIbarSE", "tblOUTPUT_Pbar",
          "tblOUTPUTPbarSE", "tblOUTPUT_CATCH", "tblOUTPUT_SpecialCasesToReview", "tblOUTPUT_CatchSummary",
          "tblOUTPUT_CpueSummary", "tblOUTPUT_CatchTotals", "tblEstimateRunStatus"})
        d.Execute(QStringLiteral("DELETE FROM %1 WHERE EstimateID = ?").arg(QLatin1String(table)),
                  {estimateId});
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
