#pragma once

#include <QPoint>
#include <QTreeWidget>

// A tree or small list of the Export Assistant's panes. Besides the tree's own signals it tells
// the window of every press and release with the button (1 left, 2 right, 4 middle) and where
// it happened on the screen, after the tree has acted on it (so a pressed node is already the
// chosen one); the menu key and Shift+F10 count as a right click on the chosen node. A move
// with the keyboard to another node is told as a click on it.
class PaneTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit PaneTree(QWidget* parent = nullptr);

signals:
    void MouseDown(int button, const QPoint& globalPos);
    void MouseUp(int button, const QPoint& globalPos);
    // The node the keyboard moved to.
    void KeyboardMove(QTreeWidgetItem* node);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_keyMove = false;
};
