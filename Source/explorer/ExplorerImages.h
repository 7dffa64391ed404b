#pragma once

#include <QIcon>
#include <QString>

// The explorer's image list: pictures by their position in the list, some also by key ("Find",
// "Exit", "Sort2", "EmptyDot", "OnDot", "LightOn", "LightOff", "FolderClosed", "FolderView",
// "TopSelected", "ExplorerTopmostFish"). Positions the window names:
//   25 a table row, 36 a survey row, 82 a row just edited (and a selected field node),
//   62/63 folders, 80 find, 86 exit, 92/98 light on/off, 94 refresh, 95/97 dots, 107 the top nodes.
// Drawn here, so that they look the same on every desktop theme.
class ExplorerImages {
public:
    static QIcon image(int position); // a blank picture for a position the window does not name
    static QIcon image(const QString& key);
    static int position(const QString& key); // 0 for an unknown key

    // A tree node's picture: the image, and the selected image while the node is selected.
    static QIcon nodeIcon(int image, int selectedImage);
    static QIcon nodeIcon(const QString& image, const QString& selectedImage);
};
