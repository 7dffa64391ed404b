#include "CommitBeforeCommands.h"

#include <QAbstractButton>
#include <QMenu>
#include <QWidget>

namespace CommitBeforeCommands {

void install(QWidget* grid, const std::function<void()>& commit) {
    QWidget* window = grid->window();
    // pressed comes before clicked by the mouse, the Space key and an access key alike (an access
    // key presses the button and clicks it a moment later), so the commit runs ahead of every
    // handler of the click, whenever it was connected.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        QObject::connect(button, &QAbstractButton::pressed, grid, commit);
    // A menu opened by the mouse or by its access key leaves the focus where it was.
    for (QMenu* menu : window->findChildren<QMenu*>())
        QObject::connect(menu, &QMenu::aboutToShow, grid, commit);
}

} // namespace CommitBeforeCommands
