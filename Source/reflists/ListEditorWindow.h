#pragma once

#include <QDialog>
#include <array>

class QPushButton;
class QTabWidget;

// The frame that the three list editors share: four tabs, each with its action button and its
// Cancel button (the Cancel buttons act as one), a tab available only when its bit is set in the
// edit mode, and Enter in a tab's text boxes pressing that tab's action button.
class ListEditorWindow : public QDialog {
    Q_OBJECT
public:
    // Closes the window after an action or Cancel; the module unloads it when Show returns.
    void unload() { done(QDialog::Accepted); }

protected:
    explicit ListEditorWindow(QWidget* parent = nullptr);

    // actions and cancels: indexed by tab (Add, Delete, Update, Replace).
    void wireTabs(QTabWidget* tabs, const std::array<QPushButton*, 4>& actions,
                  const std::array<QPushButton*, 4>& cancels);
    // Tab 0 needs bit 1, tab 1 bit 4, tab 2 bit 2, tab 3 bit 8; tab 0 becomes the current tab.
    void setTabsAvailable(int editMode);

    virtual void cmdCancel_Click() = 0;
    virtual void tabDBAction_Click(int tab) = 0;

private:
    void followTab(int tab);

    QTabWidget* m_tabs = nullptr;
    std::array<QPushButton*, 4> m_actions{};
};
