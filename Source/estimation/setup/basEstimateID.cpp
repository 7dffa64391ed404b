#include "basEstimateID.h"

#include "AppGlobals.h"
#include "BootOptionsResult.h"
#include "CCalendar.h"
#include "EstimateDefinitionStore.h"
#include "EstimateRunStatus.h"
#include "ListLoadWindow.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "ReferenceListCatalogue.h"
#include "ScreenPointer.h"
#include "SetupEditorSupport.h"
#include "WriteRunner.h"
#include "basBootOptions.h"
#include "forms/MessageService.h"
#include "frmEstimateID.h"
#include "system/EventLog.h"
#include "system/ProgramDateFormat.h"
#include "ui_frmEstimateID.h"

#include <QApplication>
#include <functional>
#include <optional>
#include <utility>

namespace basEstimateID {

namespace {

const QString kModule = QStringLiteral("Vostra Application Error::basEstimateID::");

void logError(const QString& place, const AppError& e) {
    g_oErrorOnDemand.ErrorLog(kModule + place + QStringLiteral(".  Error: ") + e.description() +
                                  QStringLiteral(".  Error Source: ") + e.source() + QLatin1Char('.'),
                              EventLog::Error, QString(), e);
}

void showMessage(const QString& prompt, int style, const QString& title) {
    g_sMsgPrompt = prompt;
    g_vMsgStyle = style;
    g_vMsgButtonSet = vb::OKOnly;
    g_sMsgTitle = title;
    MInterface::ShowMessage(g_sMsgPrompt, g_vMsgStyle, g_vMsgButtonSet, g_sMsgTitle);
}

QString numberAndDescription(const AppError& e) {
    return QStringLiteral("Error number = ") + QString::number(e.number()) +
           QStringLiteral(", Error Description: ") + e.description();
}

// A field the window cannot show without: its absence ends the load, as reading a Null into a
// control always did.
template <class T> const T& required(const std::optional<T>& v) {
    if (!v)
        throw AppError(94, QStringLiteral("basEstimateID::frmEstimateID_EstimateID_OnMove"),
                       QStringLiteral("Invalid use of Null"));
    return *v;
}

void selectById(QComboBox* cbo, const std::optional<qint32>& id) {
    cbo->setCurrentIndex(id ? MInterface::FindListIndex(cbo, QVariant(*id)) : -1);
}

void showScope(QListWidget* list, const QVector<qint32>& ids) {
    MInterface::ClearListSelection(list);
    if (!ids.isEmpty()) MInterface::SelectListItemsByItemData(list, ids);
}

QString createdText(const QDateTime& created) {
    QString text = ProgramDateFormat::formatDate(created.date());
    if (created.time() != QTime(0, 0))
        text += QLatin1Char(' ') + created.time().toString(QStringLiteral("HH:mm:ss"));
    return text;
}

// Empties what belongs to one definition only: its description, creation date, weeks and scope.
void clearDefinitionFields(Ui::frmEstimateID& ui) {
    ui.txtEstimateDefinitionDescription->clear();
    ui.lblCreatedDate->clear();
    MInterface::ClearListSelection(ui.lstAreasInterest);
    MInterface::ClearListSelection(ui.lstGearInterest);
    MInterface::ClearListSelection(ui.lstSpeciesInterest);
    ui.lblWeekStart->clear();
    ui.lblWeekEnd->clear();
    ui.lblYear->clear();
}

QString deletingText(int percent) {
    return QStringLiteral("Deleting the estimate configuration and its results: %1 %...").arg(percent);
}

// What became of the estimate follows the error: `outcome`.
void reportDeleteFailure(const AppError& e, const QString& outcome) {
    logError(QStringLiteral("_OnDelete"), e);
    showMessage(
        QStringLiteral("A database error occurred while deleting from the table 'tblESTIMATE_DEFINITION'. ") +
            numberAndDescription(e) + QStringLiteral("  ") + outcome,
        vb::OKOnly + vb::Critical, QStringLiteral("Database Error"));
}

void reportApplyFailure(const AppError& e) {
    logError(QStringLiteral("_OnApply"), e);
    showMessage(QStringLiteral("A database error occurred writing to the table 'tblESTIMATE_DEFINITION'. ") +
                    numberAndDescription(e) + QStringLiteral("  Changes not made."),
                vb::OKOnly + vb::Critical, QStringLiteral("Database Error"));
}

} // namespace

void frmEstimateID_Show(frmEstimateID& f) {
    Ui::frmEstimateID& ui = f.controls();
    // The lists are read in one round: when another user holds the file the user is asked once,
    // not once per list, and Cancel closes the window, which cannot be used without them.
    SetupEditorSupport::OpeningRound round;
    f.refillDefinitions(EstimateDefinitionStore::listSql());
    // The scope lists are reference lists, described in their catalogue.
    for (const auto& [list, kind] : {std::pair{ui.lstAreasInterest, ListKind::ManagementUnits},
                                     std::pair{ui.lstGearInterest, ListKind::GearTypes},
                                     std::pair{ui.lstSpeciesInterest, ListKind::Species}}) {
        const ReferenceListDef& def = ReferenceListCatalogue::of(kind);
        SetupEditorSupport::readNames(list, def.table, def.idColumn);
    }
    struct ComboSource {
        QComboBox* combo;
        const char* table;
        const char* idColumn;
    };
    const ComboSource sources[] = {
        {ui.cboUserID, "tblUserIDs", "UserID"},
        {ui.cboEstimateTypeID, "tblEstimateType", "EstimateTypeID"},
        {ui.cboInstEff_ObservationModeScenID, "tblIbarScenarios", "InstEff_ObservationModeScenarioID"},
        {ui.cbo24hr_AggregationScenarioID, "tblPbarScenarios", "24hr_AggregationScenarioID"},
        {ui.cboMultiCpueEstimatorApproachID, "tblCpueMultiEstimatorScenarios",
         "MultiCpueEstimatorApproachID"},
        {ui.cboCpueContactMethodEstimatorScenID, "tblCpueContactMethodEstimatorScenarios",
         "Cpue_ContactMethodEstimatorScenarioID"},
        {ui.cboCpue_AggregationScenarioID, "tblCpueAggregationScenarios", "Cpue_AggregationScenarioID"},
    };
    for (const ComboSource& s : sources) {
        SetupEditorSupport::readNames(s.combo, QString::fromLatin1(s.table), QString::fromLatin1(s.idColumn));
        s.combo->setCurrentIndex(-1);
    }
    if (round.cancelled()) {
        f.setState(frmEstimateID::State::Browse);
        ListLoadWindow::abandon(&f, {ui.cmdNew, ui.cmdEdit, ui.cmdDelete, ui.cmdApply, ui.cmdRun});
        return;
    }
    // From here on nothing is reported: selecting the first definition loads it, and the load
    // reports its own failures.
    if (ui.cboEstimateDefinitionName->count() > 0) ui.cboEstimateDefinitionName->setCurrentIndex(0);
    f.setState(frmEstimateID::State::Browse);
}

void frmEstimateID_OnNew(frmEstimateID& f) {
    Ui::frmEstimateID& ui = f.controls();
    // A new definition starts from the choices of the definition shown. After a delete none is: it
    // starts from those a window opened now shows, the first definition's, rather than from lists
    // with nothing chosen, which no Apply could store.
    QComboBox* definitions = ui.cboEstimateDefinitionName;
    if (definitions->currentIndex() < 0 && definitions->count() > 0) definitions->setCurrentIndex(0);
    ui.txtNewEstimateDefinitionName->clear();
    clearDefinitionFields(ui);
    f.setState(frmEstimateID::State::NewEntry);
}

void frmEstimateID_OnEdit(frmEstimateID& f) {
    f.setState(frmEstimateID::State::Change);
}

void frmEstimateID_OnCancel(frmEstimateID& f) {
    f.setState(frmEstimateID::State::Browse);
}

bool frmEstimateID_OnDelete(frmEstimateID& f) {
    WaitCursor wait;
    qint32 id = 0;
    try {
        id = f.selectedEstimateId();
    } catch (const AppError& e) {
        reportDeleteFailure(e, QStringLiteral("Delete cancelled."));
        return false;
    }
    // Held until the removal has ended: a run of the estimate going on elsewhere keeps its output (the
    // question was asked before), and no run starts meanwhile, nor a removal by another user. Without
    // the mark, the delete goes on only where no run of the estimate can be going on.
    const EstimateRunStatus::RunMark mark(g_oDatabase.Name(), id);
    QString refusal;
    try {
        refusal = EstimateRunStatus::deleteRefusal(mark, g_oDatabase, id);
    } catch (const AppError& e) {
        // Whether a run goes on is not known: as the status row could not be read, nothing is deleted.
        reportDeleteFailure(e, QStringLiteral("Delete cancelled."));
        return false;
    }
    if (!refusal.isEmpty()) {
        showMessage(refusal + QStringLiteral("  Delete cancelled."), vb::OKOnly + vb::Exclamation,
                    g_oApp.Title());
        return false;
    }
    // A big estimate's results take a while to go: the windows paint and the window says so meanwhile
    // (until the removal ends, so that any box afterwards takes input again). They go in parts that
    // leave the file to other users in between; the definition goes with the last.
    EstimateRunStatus::OutputRemoval removal(g_oWorkspace, g_oDatabase, id);
    try {
        frmEstimateID::Work work(
            f, deletingText,
            QStringLiteral("The estimate configuration and its results are being deleted.  "
                           "The window can be closed when the delete has ended."),
            QStringLiteral("The estimate configuration and its results are being deleted.  "
                           "Vostra can be closed when the delete has ended."));
        removal.setStep([&](int percent) { work.step(percent); });
        removal.removeWithEstimate(mark.held() ? &mark : nullptr,
                                   [id] { EstimateDefinitionStore(g_oDatabase).remove(id); });
    } catch (const AppError& e) {
        reportDeleteFailure(e, removal.begun() ? EstimateRunStatus::partlyDeletedText()
                                               : QStringLiteral("Delete cancelled."));
        return false;
    }
    Ui::frmEstimateID& ui = f.controls();
    ui.txtNewEstimateDefinitionName->clear();
    f.setState(frmEstimateID::State::Browse);
    f.refillDefinitionsFromTable();
    // Nothing is selected now, so nothing of the definition that is gone stays shown.
    clearDefinitionFields(ui);
    for (QComboBox* cbo : {ui.cboUserID, ui.cboEstimateTypeID, ui.cboInstEff_ObservationModeScenID,
                           ui.cbo24hr_AggregationScenarioID, ui.cboMultiCpueEstimatorApproachID,
                           ui.cboCpue_AggregationScenarioID, ui.cboCpueContactMethodEstimatorScenID})
        cbo->setCurrentIndex(-1);
    return true;
}

bool frmEstimateID_OnApply(frmEstimateID& f, const bool& bEdit) {
    EstimateDefinition value;
    qint32 oldId = 0;
    try {
        value = f.definitionFromControls(bEdit);
        if (bEdit) oldId = f.selectedEstimateId();
    } catch (const AppError& e) {
        reportApplyFailure(e);
        return false;
    }
    if (value.isBootstrap()) {
        // Asked before the write begins: no box waits while the file is held.
        if (!g_tBootOptions.OK) basBootOptions::frmBootOptions_Show(0);
        // Only a failed read of the dialog can leave no usable count; it would have proposed 1000.
        value.numBoot =
            BootCount::isUsable(g_tBootOptions.NumBoot) ? g_tBootOptions.NumBoot : BootCount::kDefault;
    }

    qint32 newId = 0;
    WriteRequest request;
    request.write = [&] {
        const EstimateDefinitionStore store(g_oDatabase);
        newId = bEdit ? store.replace(oldId, value) : store.insert(value);
    };
    request.source = QStringLiteral("basEstimateID::frmEstimateID_OnApply");
    const WriteResult result = WriteRunner(g_oWorkspace).run(request);
    if (!result.committed()) {
        if (EstimateDefinitionStore::isPerformedRefusal(result.error)) {
            showMessage(QStringLiteral(
                            "There are results associated with this estimate configuration in the database. "
                            "To preserve the integrity of these results, editing the estimate "
                            "configuration is not permitted.  You must either delete the current "
                            "configuration (if appropriate) or define a new scenario."),
                        vb::OKOnly + vb::Critical, QStringLiteral("Integrity Violation"));
        } else {
            reportApplyFailure(result.error);
        }
        return false;
    }

    Ui::frmEstimateID& ui = f.controls();
    f.setState(frmEstimateID::State::Browse);
    f.refillDefinitions(EstimateDefinitionStore::listSql());
    // Selecting it loads the definition as stored.
    ui.cboEstimateDefinitionName->setCurrentIndex(
        MInterface::FindItemDataIndex(newId, ui.cboEstimateDefinitionName));
    return true;
}

void frmEstimateID_EstimateID_OnMove(frmEstimateID& f) {
    Ui::frmEstimateID& ui = f.controls();
    QComboBox* definitions = ui.cboEstimateDefinitionName;
    if (definitions->currentIndex() < 0 || definitions->currentText().trimmed().isEmpty()) return;
    try {
        const qint32 id = f.selectedEstimateId();
        const EstimateDefinition d = EstimateDefinitionStore(g_oDatabase).load(id);
        // In this order: what was set before a failure stays shown.
        ui.txtEstimateDefinitionDescription->setPlainText(required(d.description));
        ui.lblCreatedDate->setText(createdText(required(d.dateEstimate)));
        ui.lblWeekStart->setText(CCalendar::dateText(required(d.dateStart)));
        ui.lblWeekEnd->setText(CCalendar::dateText(required(d.dateEnd)));
        ui.lblYear->setText(QString::number(required(d.dateEnd).year()));
        ui.txtSampleSizesOver->setText(
            MInterface::NullableInteger(d.poolingOverrideNum ? QVariant(*d.poolingOverrideNum) : QVariant())
                .toString());
        const int pooling = d.poolingOverrideNum ? 1 : 0;
        (pooling ? ui.optCpuePoolingOverride_1 : ui.optCpuePoolingOverride_0)->setChecked(true);
        f.optCpuePoolingOverride_Click(pooling);
        (required(d.weeklyEstimates) ? ui.optTemporalAggregation_0 : ui.optTemporalAggregation_1)
            ->setChecked(true);
        (required(d.preferRatioOfMeans) ? ui.optPreferRatioMeans_0 : ui.optPreferRatioMeans_1)
            ->setChecked(true);
        selectById(ui.cboUserID, d.userId);
        selectById(ui.cboEstimateTypeID, d.estimateTypeId);
        selectById(ui.cboInstEff_ObservationModeScenID, d.ibarScenarioId);
        selectById(ui.cbo24hr_AggregationScenarioID, d.pbarScenarioId);
        selectById(ui.cboMultiCpueEstimatorApproachID, d.approachId);
        selectById(ui.cboCpue_AggregationScenarioID, d.cpueAggregationScenarioId);
        selectById(ui.cboCpueContactMethodEstimatorScenID, d.contactMethodScenarioId);
        showScope(ui.lstAreasInterest, d.areas);
        showScope(ui.lstSpeciesInterest, d.species);
        showScope(ui.lstGearInterest, d.gears);
        if (d.isBootstrap()) {
            // The shown definition's count is at hand for the next Apply. A stored count below 1 is
            // no count: the next Apply asks for one instead of storing it again.
            const qint32 count = d.numBoot.value_or(BootCount::kDefault);
            g_tBootOptions.OK = BootCount::isUsable(count);
            g_tBootOptions.NumBoot = g_tBootOptions.OK ? count : BootCount::kDefault;
        }
        // The output of a run that did not finish is no estimate: say so as soon as it is chosen, and
        // whether it is what a stopped delete (or clear) left.
        const EstimateRunStatus::LastRun last = EstimateRunStatus::lastRun(g_oDatabase, id);
        if (last.kind == EstimateRunStatus::LastRun::Kind::Abandoned)
            showMessage(EstimateRunStatus::unfinishedChosenText(last.status), vb::OKOnly + vb::Exclamation,
                        g_oApp.Title());
        else if (last.kind == EstimateRunStatus::LastRun::Kind::Untold)
            showMessage(EstimateRunStatus::untoldText(last), vb::OKOnly + vb::Exclamation, g_oApp.Title());
    } catch (const AppError& e) {
        logError(QStringLiteral("_EstimateID_OnMove"), e);
        showMessage(QStringLiteral(
                        "A database error occurred while reading from the table 'tblESTIMATE_DEFINITION'. ") +
                        numberAndDescription(e) +
                        QStringLiteral("  Please ensure that you have selected a valid scenario."),
                    vb::OKOnly + vb::Critical, QStringLiteral("Database Error"));
    }
}

void ShowEstimateWindow() {
    frmEstimateID window(QApplication::activeWindow());
    ModalDriver<frmEstimateID>::run(window);
    ScreenPointer::normal();
}

} // namespace basEstimateID
