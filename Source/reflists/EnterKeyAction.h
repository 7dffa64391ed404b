#pragma once

#include <QObject>
#include <functional>

class QComboBox;

// Runs an action when Enter is pressed in a combo box, before the combo's type-ahead sees the key
// (the type-ahead then swallows it). Installed after the type-ahead, so that it is asked first.
class EnterKeyAction : public QObject {
    Q_OBJECT
public:
    static void install(QComboBox* cbo, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EnterKeyAction(QObject* parent, std::function<void()> action);
    std::function<void()> m_action;
};
