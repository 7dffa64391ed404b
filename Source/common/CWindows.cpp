/*
 * Gives the log-on name, or empty when it exceeds 24 characters.
 */
#include "CWindows.h"

#include "system/SystemUser.h"

QString CWindows::fitName(const QString& logonName) {
    return logonName.size() > 24 ? QString() : logonName;
}

QString CWindows::UserName() const {
    return fitName(SystemUser::logonName());
}
