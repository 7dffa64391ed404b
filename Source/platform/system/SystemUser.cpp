/*
 * Looks up the effective user's account name, falling back to $USER.
 */
#include "SystemUser.h"

#include <pwd.h>
#include <unistd.h>

QString SystemUser::logonName() {
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}
