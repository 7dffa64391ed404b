#include "EstimateViewEditors.h"

#include "MInterfaceLists.h"
#include "ScenarioNames.h"
#include "SetupEditorSupport.h"
#include "WindowHooks.h"
#include "basEditPassword.h"
#include "basEditScenarios.h"
#include "basIbarScenarios.h"
#include "basUserID.h"

#include <QComboBox>

namespace EstimateViewEditors {

namespace {

struct ListSource {
    QString table;
    QString idColumn;
};

void refill(QComboBox* combo, const ListSource& source, const SetupEditorSupport::EditorAnswer& answer) {
    // An editor that never opened changed nothing: the list stays as it is, and is not read again
    // (another user who kept the editor from reading its lists would keep this read from it too).
    if (!answer.opened) return;
    SetupEditorSupport::refillNames(combo, source.table, source.idColumn);
    // By identity: the editor may have added items before it in name order. An item no longer there
    // selects nothing.
    SetupEditorSupport::selectItem(combo, answer.item);
}

ListSource scenarioSource(int kind) {
    const ScenarioNames* names = ScenarioNames::of(kind);
    return {names->TableScen, names->ScenIDfield};
}

} // namespace

void open(EstimateViewButton button, QComboBox* combo) {
    const std::optional<qint32> shown = SetupEditorSupport::chosenId(combo);
    int kind = -1;
    switch (button) {
    case EstimateViewButton::PbarScenarios:
        kind = ScenarioKind::PbarAggregation;
        break;
    case EstimateViewButton::CpueAggregationScenarios:
        kind = ScenarioKind::CpueAggregation;
        break;
    case EstimateViewButton::ContactMethodScenarios:
        kind = ScenarioKind::ContactMethodEstimators;
        break;
    case EstimateViewButton::IbarScenarios: {
        const SetupEditorSupport::EditorAnswer chosen = basIbarScenarios::frmIbarScenarios_ShowItem(shown);
        refill(combo,
               {QStringLiteral("tblIbarScenarios"), QStringLiteral("InstEff_ObservationModeScenarioID")},
               chosen);
        return;
    }
    case EstimateViewButton::Users: {
        const bool askPassword = !g_bSystemPasswordGiven;
        if (askPassword && !basEditPassword::frmEditPassword_Show(
                               QStringLiteral("A password is required to view or edit user information.")))
            return;
        const SetupEditorSupport::EditorAnswer chosen = basUserID::frmUserID_ShowItem(shown);
        refill(combo, {QStringLiteral("tblUserIDs"), QStringLiteral("UserID")}, chosen);
        if (askPassword) g_bSystemPasswordGiven = true;
        return;
    }
    }
    const SetupEditorSupport::EditorAnswer chosen = basEditScenarios::frmEditScenarios_ShowItem(kind, shown);
    refill(combo, scenarioSource(kind), chosen);
}

void install() {
    EstimateViewButtons::setHandler(&open);
}

} // namespace EstimateViewEditors
