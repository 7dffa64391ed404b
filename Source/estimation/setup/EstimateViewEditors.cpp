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

void refill(QComboBox* combo, const ListSource& source, int position) {
    SetupEditorSupport::refillNames(combo, source.table, source.idColumn);
    // The editor's list is sorted the same way, so its position names the same item here; one the
    // list does not hold (the editor's list changed again since) selects nothing.
    SetupEditorSupport::selectPosition(combo, position);
}

ListSource scenarioSource(int kind) {
    const ScenarioNames* names = ScenarioNames::of(kind);
    return {names->TableScen, names->ScenIDfield};
}

} // namespace

void open(EstimateViewButton button, QComboBox* combo) {
    int position = combo->currentIndex();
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
        const int chosen = basIbarScenarios::frmIbarScenarios_Show(position);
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
        const int chosen = basUserID::frmUserID_Show(position);
        refill(combo, {QStringLiteral("tblUserIDs"), QStringLiteral("UserID")}, chosen);
        if (askPassword) g_bSystemPasswordGiven = true;
        return;
    }
    }
    const int chosen = basEditScenarios::frmEditScenarios_Show(kind, position);
    refill(combo, scenarioSource(kind), chosen);
}

void install() {
    EstimateViewButtons::setHandler(&open);
}

} // namespace EstimateViewEditors
