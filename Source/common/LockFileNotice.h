#pragma once

#include <QString>

// A lock file beside the survey file that the user, who may write the survey file, cannot use is in
// nobody's way: the marks in the survey file decide. The user is told all the same, once a session for
// each file, what is in the way and what to ask for, since earlier versions look at the lock file
// alone. Both programs tell it once a file has opened, under their own title.
namespace LockFileNotice {

void tellOnce(const QString& databasePath, const QString& title);

} // namespace LockFileNotice
