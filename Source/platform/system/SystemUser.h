#pragma once

#include <QString>

// Facts about the user and the desktop session.
class SystemUser {
public:
    // The Linux log-on name of the user running the program; empty when it cannot be read.
    static QString logonName();
};
