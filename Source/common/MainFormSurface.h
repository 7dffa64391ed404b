#pragma once

#include <QString>

// What code below the main window may do with it: the caption, the menus that follow the open
// database, the recent-files items, the status panels and the progress bar. The main window
// implements it; tests give a fake. Reached through g_oMainForm, which is null while no main
// window exists.
class MainFormSurface {
public:
    virtual ~MainFormSurface() = default;

    virtual void setCaption(const QString& caption) = 0;
    // Open, Save As, Import and Export of the File menu, and the Edit, View, Run and Tools menus.
    virtual void setDatabaseMenusEnabled(bool enabled) = 0;
    virtual void setMRUItem(int index, const QString& caption, bool visible) = 0;
    virtual void setMRUSeparatorVisible(bool visible) = 0;

    // Status bar panels by key ("Status", "User").
    virtual void setPanelText(const QString& key, const QString& text) = 0;
    virtual QString panelText(const QString& /*key*/) const { return QString(); }

    // The progress bar prgProgress.
    virtual void setProgressVisible(bool visible) = 0;
    virtual void setProgressRange(int minimum, int maximum) = 0;
    virtual void setProgressValue(int value) = 0;

    // Lets the windows repaint during long work (the estimation run yields after each step).
    virtual void yieldToEvents() = 0;

    // While an estimation run works, the user may start no command (menus, toolbar, other windows)
    // but the window keeps repainting.
    virtual void setCommandsBlocked(bool /*blocked*/) {}
    // The hourglass pointer of long work, and the immediate repaint of the window.
    virtual void setWaitPointer(bool /*on*/) {}
    virtual void refresh() {}
};
