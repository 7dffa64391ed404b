#pragma once

#include <QProcess>
#include <QString>

// Another program writing to the survey file while an estimate runs: a second process that tries
// `BEGIN IMMEDIATE; COMMIT` every 200 ms with a 2 s lock wait, as a user's save would, and counts how
// many of its tries succeed and how long the longest one waited.
namespace lockprobe {

inline constexpr const char* kArgument = "--lock-probe";

struct Figures {
    int attempts = 0;
    int succeeded = 0;
    double longestWaitMs = 0.0;
    double share() const { return attempts > 0 ? 100.0 * succeeded / attempts : 0.0; }
};

// The second process: this program started again with kArgument and the file (and the statement).
class Prober {
public:
    // `saveSql`, when given, is run in each try's transaction, so that its commit writes the file.
    explicit Prober(const QString& path, const QString& saveSql = QString());
    ~Prober();
    // Ends the tries and answers their figures.
    Figures stop();

private:
    QProcess m_process;
};

// The child mode: tries until a line arrives on standard input, then prints its figures.
int runChild(const QString& path, const QString& saveSql = QString());

} // namespace lockprobe
