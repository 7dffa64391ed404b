#pragma once

#include "AppError.h"

#include <QString>
#include <functional>

// One save of a data-entry window (catch interviews, openings, gear counts, effort surveys)
// through the write runner, and the window's answer to each outcome:
//   - a lock asks Retry or Cancel in the lock box after the rollback (Retry runs the whole write
//     again in a new transaction); the window logs the answer;
//   - a duplicate key goes to onDuplicate when the command offers one;
//   - an item chosen on the form that another user has deleted meanwhile (a foreign key) goes to
//     onItemGone when the window handles it;
//   - anything else goes to onUnexpected.
namespace DataEntrySave {

enum class End { Committed, Duplicate, Lock, ItemGone, Failed };

struct Command {
    int action = 0;                       // DbActionCode named in the lock box
    bool passesOverNoTransaction = false; // Update and Delete go on past 3034
    QString source;                       // given to an error that is not the program's own
    std::function<void()> write;
    std::function<void(AppError&)> onFailure; // optional: the command's own report, added last
    // The lock, the answer (vb::Retry or vb::Cancel) and the text the lock box showed.
    std::function<void(const AppError&, int answer, const QString& shown)> logLock;
    std::function<void()> onDuplicate;                 // unset: a duplicate key is unexpected
    std::function<void(const AppError&)> onItemGone;   // unset: a foreign key is unexpected
    std::function<void(const AppError&)> onUnexpected; // required
};

End run(const Command& command);

} // namespace DataEntrySave
