/*
 * Gives the shared four-tab dialog its behaviour; wireTabs must run before setTabsAvailable, which
 * uses the stored tab widget. Each Cancel button leads to cmdCancel_Click, and each tab change
 * makes that tab's action button the default before calling tabDBAction_Click.
 */
#include "ListEditorWindow.h"

#include "EditModeFlags.h"

#include <QPushButton>
#include <QTabWidget>

ListEditorWindow::ListEditorWindow(QWidget* parent) : QDialog(parent) {}

void ListEditorWindow::wireTabs(QTabWidget* tabs, const std::array<QPushButton*, 4>& actions,
                                const std::array<QPushButton*, 4>& cancels) {
    m_tabs = tabs;
    m_actions = actions;
    for (QPushButton* cancel : cancels)
        connect(cancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        followTab(tab);
        tabDBAction_Click(tab);
    });
    // The tab shown at wiring time gets its default button too; no currentChanged fires for it.
    followTab(tabs->currentIndex());
}

void ListEditorWindow::followTab(int tab) {
    // Enter in a text box presses the default button: the action of the tab on show.
    if (tab >= 0 && tab < int(m_actions.size())) m_actions[std::size_t(tab)]->setDefault(true);
}

void ListEditorWindow::setTabsAvailable(int editMode) {
    // e.g. editMode emAdd | emUpdate enables tabs 0 and 2 only.
    static constexpr std::array<int, 4> bitOfTab{emAdd, emDelete, emUpdate, emReplace};
    for (int tab = 0; tab < 4; ++tab)
        m_tabs->setTabEnabled(tab, (editMode & bitOfTab[std::size_t(tab)]) != 0);
    m_tabs->setCurrentIndex(tabAddRecord);
    followTab(tabAddRecord);
}
