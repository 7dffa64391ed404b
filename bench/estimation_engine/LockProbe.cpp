/*
 * Runs a second copy of this program as a lock probe and collects its figures over a one-line text
 * protocol. The parent side starts the child, waits for its first line, and later writes "stop"
 * and parses one line of the form "probe attempts succeeded longest". The child opens the file
 * with a lock wait and tries a write transaction on a fixed schedule until its standard input
 * becomes readable.
 */
#include "LockProbe.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>

namespace lockprobe {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kEvery = std::chrono::milliseconds(200);
constexpr int kLockWaitMs = 2000;
} // namespace

Prober::Prober(const QString& path, const QString& saveSql) {
    QStringList arguments{QString::fromLatin1(kArgument), path};
    if (!saveSql.isEmpty()) arguments << saveSql;
    m_process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!m_process.waitForStarted(10000)) throw std::runtime_error("the probing process did not start");
    // Blocks until a whole first line arrives, so the constructor returns only after the child has
    // opened the file and set its lock wait.
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(10000))
            throw std::runtime_error("the probing process did not answer");
    m_process.readLine(); // "ready"
}

Prober::~Prober() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

Figures Prober::stop() {
    m_process.write("stop\n");
    // Closing the channel also gives the child end of input, which stops it just as the line does.
    m_process.closeWriteChannel();
    Figures f;
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(10000)) return f;
    const QList<QByteArray> parts = m_process.readLine().trimmed().split(' ');
    if (parts.size() == 4 && parts[0] == "probe") {
        f.attempts = parts[1].toInt();
        f.succeeded = parts[2].toInt();
        f.longestWaitMs = parts[3].toDouble();
    }
    m_process.waitForFinished(5000);
    return f;
}

int runChild(const QString& path, const QString& saveSql) {
    const QByteArray save = saveSql.toUtf8();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("cannot open\n");
        return 1;
    }
    sqlite3_busy_timeout(db, kLockWaitMs);
    std::printf("ready\n");
    std::fflush(stdout);
    int attempts = 0, succeeded = 0;
    double longest = 0.0;
    auto next = Clock::now();
    for (;;) {
        // This is negative when the schedule has fallen behind, and then the poll below returns at
        // once.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        pollfd in{STDIN_FILENO, POLLIN, 0};
        // The poll doubles as the pause between tries.
        if (::poll(&in, 1, wait > 0 ? static_cast<int>(wait) : 0) > 0) break; // "stop" or end of input
        // The schedule advances by a fixed step, so the time a try takes does not shift the tries
        // that follow.
        next += kEvery;
        const auto start = Clock::now();
        // BEGIN IMMEDIATE takes the write lock now, so the lock wait is spent here rather than at
        // commit.
        bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (ok && !save.isEmpty() &&
            sqlite3_exec(db, save.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            ok = false;
        }
        if (ok) {
            ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ++attempts;
        if (ok) ++succeeded;
        if (ms > longest) longest = ms;
        // After an overrun, for example a try that waited the full 2000 ms, one try follows at
        // once and the 200 ms spacing then resumes, instead of a burst of catch-up tries.
        if (Clock::now() > next) next = Clock::now();
    }
    sqlite3_close(db);
    std::printf("probe %d %d %.1f\n", attempts, succeeded, longest);
    std::fflush(stdout);
    return 0;
}

} // namespace lockprobe
