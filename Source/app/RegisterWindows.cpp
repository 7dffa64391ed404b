#include "RegisterWindows.h"

#include "EstimateViewEditors.h"
#include "EstimationRunLink.h"
#include "ExplorerLink.h"
#include "MAINCODE.h"
#include "ShowCatchInterviews.h"
#include "ShowEffortWindows.h"
#include "WindowHooks.h"
#include "basEditAccessSite.h"
#include "basEditCpueEstimators.h"
#include "basEditItem.h"
#include "basEditManagementUnit.h"
#include "basEditScenarios.h"
#include "basEstimateID.h"
#include "basFisheryOpenings.h"
#include "basIbarScenarios.h"
#include "basUserID.h"
#include "frmCatchSurveys2002.h"
#include "frmEffortProfile2002.h"
#include "frmExplorer.h"
#include "frmFisheryOpenings2002.h"
#include "frmGearCounts2002.h"

#include <QApplication>

// Each part of the program that has a window the main window opens adds its assignments here and
// links its library in this folder's CMakeLists.txt. A window not registered here tells the user
// that it is not available in this version.
void registerWindows() {
    WindowHooks& hooks = windowHooks();

    hooks.frmCatchSurveys2002_Show = [] { ShowCatchInterviews(QApplication::activeWindow()); };
    hooks.frmFisheryOpenings2002_Show = [] { basFisheryOpenings::frmFisheryOpenings2002_Show(); };
    hooks.frmGearCounts2002_Show = [] {
        ShowEffortWindows::frmGearCounts2002_Show(QApplication::activeWindow());
    };
    hooks.frmEffortProfile2002_Show = [] {
        ShowEffortWindows::frmEffortProfile2002_Show(QApplication::activeWindow());
    };
    hooks.frmEstimateID_Show = [] { basEstimateID::ShowEstimateWindow(); };
    // The estimate window's run command starts the estimation run.
    EstimationRunLink::setRunner([](qint32 estimateId, const std::function<void()>& hideEstimateWindow) {
        MAINCODE::ESTIMATE(estimateId, hideEstimateWindow);
    });

    // The data-entry windows the explorer opens a listed record in (find-and-edit mode).
    hooks.dataEntryWindows.insert(QStringLiteral("frmCatchSurveys2002"), [](QWidget* parent) -> QDialog* {
        return new frmCatchSurveys2002(parent);
    });
    hooks.dataEntryWindows.insert(QStringLiteral("frmFisheryOpenings2002"), [](QWidget* parent) -> QDialog* {
        return new frmFisheryOpenings2002(parent);
    });
    hooks.dataEntryWindows.insert(QStringLiteral("frmGearCounts2002"),
                                  [](QWidget* parent) -> QDialog* { return new frmGearCounts2002(parent); });
    hooks.dataEntryWindows.insert(QStringLiteral("frmEffortProfile2002"), [](QWidget* parent) -> QDialog* {
        return new frmEffortProfile2002(parent);
    });

    // The explorer: the main window's shared one, and a new one for each data-entry window.
    hooks.frmExplorer_Show = [](bool modal) { frmExplorer::ShowShared(modal); };
    ExplorerLink::setOpener(
        [](QWidget* parent, const QString& topic) { frmExplorer::OpenOnTopic(parent, topic); });

    hooks.frmEditItem_Show = [](int kind, const ListEditorCall& c) {
        basEditItem::frmEditItem_Setup(kind, c.editMode, c.currentItemName, qint32(c.currentItem),
                                       c.passwordRequired);
        basEditItem::frmEditItem_Show();
    };
    hooks.frmEditManagementUnit_Show = [](const ListEditorCall& c) {
        basEditManagementUnit::frmEditManagementUnit_Setup(c.editMode, qint32(c.currentItem),
                                                           c.passwordRequired);
        basEditManagementUnit::frmEditManagementUnit_Show();
    };
    hooks.frmEditAccessSite_Show = [](const ListEditorCall& c) {
        basEditAccessSite::frmEditAccessSite_Setup(c.editMode, c.currentItemName, qint32(c.currentItem),
                                                   c.passwordRequired);
        basEditAccessSite::frmEditAccessSite_Show();
    };

    hooks.frmEditScenarios_Show = [](int kind, int index) {
        return basEditScenarios::frmEditScenarios_Show(kind, index);
    };
    hooks.frmEditCpueEstimators_Show = [] { basEditCpueEstimators::frmEditCpueEstimators_Show(); };
    hooks.frmIbarScenarios_Show = [](int index) { return basIbarScenarios::frmIbarScenarios_Show(index); };
    hooks.frmUserID_Show = [](int index) { return basUserID::frmUserID_Show(index); };
    // The estimate window's "..." buttons open the same editors and refill their lists.
    EstimateViewEditors::install();
}
