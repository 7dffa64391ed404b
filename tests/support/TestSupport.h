#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace testsupport {

// Creates a file that the database layer accepts as a survey database, holding only what the
// SQL script makes. For tests of the layer itself; program tests use the real schema.
void createBareDatabase(const QString& path, const QString& sqlScript);

// The number of the AppError that f raises, or 0 when it raises none.
long errorOf(const std::function<void()>& f);

// Points settings, the event log and message boxes at test-owned places for the life of the
// object: settings and log in a temporary folder, message boxes scripted.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    QString path(const QString& name) const { return m_dir.filePath(name); }
    const QTemporaryDir& dir() const { return m_dir; }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
