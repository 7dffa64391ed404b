#pragma once

#include "AppError.h"
#include "dao/Workspace.h"

#include <QString>
#include <functional>

// The one road of every save of both programs. A window (or editor) hands its whole write to the
// runner; the runner begins a transaction, runs the write, commits. When the database refuses,
// the runner rolls the transaction back FIRST, then shows the reports that travelled with the
// error (AppError::addReport), then sorts the refusal into an outcome. The window decides what
// to offer for each outcome; it never begins, commits or rolls back a transaction itself.
//
//   WriteRequest request;
//   request.write = [&] { editor.add(key, value); };           // the whole save, re-runnable
//   request.retryOnLock = [&](const AppError& e) { return askRetry(e); }; // omit: no Retry
//   const WriteResult result = WriteRunner(g_oWorkspace).run(request);
//   switch (result.outcome) { ... }
enum class WriteOutcome {
    Committed, // the write is stored whole
    Duplicate, // a primary key or unique index refused a row (3022); nothing stored
    Lock,      // another user held the file (3186, 3218, 3260) and no Retry was taken; nothing stored
    Failed     // anything else; nothing stored
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Committed;
    // The refusal, with its reports already shown (none left on it). Number 0 after a clean commit;
    // after a passed-over 3034 the outcome is Committed and this holds the 3034.
    AppError error;
    int attempts = 0; // 1 plus the number of Retries taken

    bool committed() const { return outcome == WriteOutcome::Committed; }
};

struct WriteRequest {
    // The whole save, run inside one transaction. Retry runs it again from the start in a new
    // transaction, so it must build everything it writes from values it was given (never from what
    // an earlier attempt left behind).
    std::function<void()> write;

    // Called after a lock was rolled back and its reports shown: true runs the whole write again,
    // false ends with WriteOutcome::Lock. Unset: a lock ends the run at once (the set-up editors
    // offer no Retry).
    std::function<bool(const AppError&)> retryOnLock;

    // Called with every refusal after the rollback and before its reports are shown: the command
    // adds its own report last (its step, say). Optional.
    std::function<void(AppError&)> onFailure;

    // 3034 (no transaction) met while nothing of this write is pending any more counts as
    // committed, as the Update and Delete commands of the data-entry windows go on past it.
    bool passOverNoTransaction = false;

    // Source given to an error that is not the program's own (a std::exception from a library).
    QString source;
};

class WriteRunner {
public:
    explicit WriteRunner(dao::Workspace workspace) : m_workspace(std::move(workspace)) {}

    WriteResult run(const WriteRequest& request) const;

    // How the reports of a refusal reach the user: by default the error service writes each to the
    // event log and shows it with the program's title. Tests and the companion may put their own.
    using ReportPresenter = std::function<void(const ErrorReport&, const AppError&)>;
    static void setReportPresenter(ReportPresenter presenter); // empty: back to the error service
    static void presentReports(AppError& error);               // shows them once, then drops them

    static WriteOutcome outcomeOf(long errorNumber);

private:
    dao::Workspace m_workspace;
};
