#pragma once

#include <QString>

// Window-system helper; the program uses it for the log-on name only.
class CWindows {
public:
    // The log-on name; empty when it cannot be read or needs more than 24 characters (the name
    // has always been read into a buffer of 25 characters, and longer names gave nothing).
    QString UserName() const;
    static QString fitName(const QString& logonName);
};
