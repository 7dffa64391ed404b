#pragma once

#include <QIcon>
#include <QString>

// The pictures of the main window's toolbar and the program's icon. They are drawn here rather
// than shipped as files, so that they look the same on every desktop theme and scale cleanly.
class ShellIcons {
public:
    // Pictures by key: "Open", "SaveAs", "Explorer1", "Channel", "Excel1", "Exit".
    static QIcon picture(const QString& key);
    static QIcon applicationIcon();
};
