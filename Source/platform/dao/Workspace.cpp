#include "dao/Workspace.h"

#include "dao/DBEngine.h"
#include "dao/DaoErrors.h"
#include "dao/SqliteConnection.h"
#include "dao/marks/OpenMark.h"

#include <QFileInfo>
#include <map>
#include <optional>
#include <sqlite3.h>

namespace dao {

using detail::Activity;
using detail::SqliteConnection;

struct Workspace::Private {
    std::map<QString, std::weak_ptr<SqliteConnection>> connections;
    int level = 0;
    int lockTimeout = DBEngine::defaultLockTimeout();

    std::vector<std::shared_ptr<SqliteConnection>> live() {
        std::vector<std::shared_ptr<SqliteConnection>> out;
        for (auto it = connections.begin(); it != connections.end();) {
            if (auto c = it->second.lock()) {
                out.push_back(std::move(c));
                ++it;
            } else {
                it = connections.erase(it);
            }
        }
        return out;
    }
};

Workspace::Workspace() : d(std::make_shared<Private>()) {}

Database Workspace::OpenDatabase(const QString& path, bool /*exclusive*/, bool readOnly) {
    const QFileInfo info(path);
    const QString key = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    auto it = d->connections.find(key);
    if (it != d->connections.end()) {
        if (auto existing = it->second.lock()) return Database(existing);
    }
    std::shared_ptr<SqliteConnection> conn;
    try {
        conn = std::make_shared<SqliteConnection>(path, readOnly, d->lockTimeout);
    } catch (const AppError& e) {
        // A lock met while opening may be another program's compaction, which the user is told of as
        // such: it holds the file for as long as it takes, not for the moment of a save.
        throw detail::OpenMark::openFailure(path, e);
    }
    if (d->level > 0) conn->run("BEGIN", Activity::Begin, QStringLiteral("Workspace.OpenDatabase"));
    d->connections[key] = conn;
    return Database(conn);
}

void Workspace::AwaitChecks() const {
    for (const auto& c : d->live())
        c->awaitCheckTold();
}

void Workspace::AwaitChecksPassed() const {
    for (const auto& c : d->live())
        c->awaitCheck(QStringLiteral("Workspace.AwaitChecksPassed"));
}

void Workspace::BeginTrans() {
    const QString source = QStringLiteral("Workspace.BeginTrans");
    const QByteArray sql =
        d->level == 0 ? QByteArray("BEGIN") : "SAVEPOINT level" + QByteArray::number(d->level);
    for (const auto& c : d->live())
        c->run(sql.constData(), Activity::Begin, source);
    ++d->level;
}

void Workspace::CommitTrans() {
    const QString source = QStringLiteral("Workspace.CommitTrans");
    if (d->level == 0)
        throw AppError(
            err::NoTransaction, source,
            QStringLiteral("You tried to commit or roll back a transaction without first beginning one."));
    if (d->level == 1) {
        // A lock met here leaves the transaction pending, so that the caller can retry the
        // commit or roll back.
        for (const auto& c : d->live())
            if (c->inTransaction()) c->run("COMMIT", Activity::Commit, source);
    } else {
        const QByteArray sql = "RELEASE level" + QByteArray::number(d->level - 1);
        for (const auto& c : d->live())
            if (c->inTransaction()) c->run(sql.constData(), Activity::Commit, source);
    }
    --d->level;
}

void Workspace::Rollback() {
    const QString source = QStringLiteral("Workspace.Rollback");
    if (d->level == 0)
        throw AppError(
            err::NoTransaction, source,
            QStringLiteral("You tried to commit or roll back a transaction without first beginning one."));
    // Leave the level first: even when SQLite reports a fault here, the transaction is over
    // for the caller (SQLite may already have rolled it back itself after an I/O error).
    const int level = d->level--;
    std::optional<AppError> first;
    for (const auto& c : d->live()) {
        if (!c->inTransaction()) continue;
        try {
            if (level == 1) {
                c->run("ROLLBACK", Activity::Begin, source);
            } else {
                const QByteArray name = "level" + QByteArray::number(level - 1);
                c->run(("ROLLBACK TO " + name).constData(), Activity::Begin, source);
                c->run(("RELEASE " + name).constData(), Activity::Begin, source);
            }
        } catch (const AppError& e) {
            if (!first) first = e;
        }
    }
    if (first) throw *first;
}

int Workspace::transactionLevel() const {
    return d->level;
}

void Workspace::setLockTimeout(int milliseconds) {
    d->lockTimeout = milliseconds;
    // Through each connection, so that what it waits by its own loops and pieces agrees.
    for (const auto& c : d->live())
        c->setLockTimeout(milliseconds);
}
int Workspace::lockTimeout() const {
    return d->lockTimeout;
}

} // namespace dao
