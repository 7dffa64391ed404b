/*
 * Drives the one filter dialog, kept with the filter it fills in a function-local Module that
 * every call shares. ShowFind either keeps the dialog's earlier choices, when each of its three
 * lists still has a selection, or loads it afresh with empty texts, refilled lists and the widest
 * dates; RunFindDialog then shows it modally. CollectFindCriteria copies the controls into the
 * Module's FindFilter and ends the run as accepted, while CancelFind marks the filter cancelled
 * and ends it as rejected. The filter is returned by value, and a cancelled run deletes the
 * dialog, so the next ShowFind starts afresh.
 */
#include "basFindItem.h"

#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "frmSimpleFind.h"
#include "ui_frmSimpleFind.h"

#include <QListWidget>
#include <QPalette>
#include <QPointer>

namespace basFindItem {

namespace {

// topic decides which FindFilter fields CollectFindCriteria files the quantity and locations
// under; record outlives the dialog, so its texts survive an Unload until the next fresh load
// empties them.
struct Module {
    long topic = etCatchInterviews;
    FindFilter record;
    // Owned here until unloaded; a dialog still loaded when the program ends goes with the process.
    QPointer<frmSimpleFind> dialog;
    // Set only by CancelFind; RunFindDialog reads it after the modal run and clears it before the
    // next one.
    bool unloadWhenDone = false;
};
Module& state() {
    static Module m;
    return m;
}

// Dereferences the dialog unchecked, so callers must have loaded it: ShowFind's fresh path does so
// through loaded(), and its other path only runs when FindListsHaveSelections found it loaded.
Ui::frmSimpleFind& ui() {
    return *state().dialog->ui();
}

// Creates the dialog on first use, and again after Unload, once the QPointer has gone null.
frmSimpleFind& loaded() {
    Module& m = state();
    if (!m.dialog) m.dialog = new frmSimpleFind();
    return *m.dialog;
}

// Clears the eleven text fields; Cancel is left as it is.
void emptyTexts(FindFilter& r) {
    for (QString* s : {&r.PaperSheetID, &r.MarkedPossibleErrors, &r.DateStart, &r.DateEnd, &r.MinCatch,
                       &r.MinGearCount, &r.MinDaysOpen, &r.ManagementUnitIDsInClause,
                       &r.AccessSiteIDsInClause, &r.GearTypesIDInClause, &r.PrimaryObserversInClause})
        s->clear();
}

// Both arrays are indexed by the topic number, so their entries must follow the topics' order; a
// number outside 0 to kCount-1 changes no caption.
void setCaptions(long topic) {
    static const char* const tabs[] = {"Catch Interviews", "24-hr Effort Surveys", "Total gear count",
                                       "Regulations"};
    static const char* const quantities[] = {
        "Minimum Catch:", "Min. Gear Count:", "Min. Gear Count:", "Min. Days Open:"};
    if (topic < 0 || topic >= ExplorerTopics::kCount) return;
    ui().sstTab->setTabText(0, QString::fromLatin1(tabs[topic]));
    ui().lblLOCATION->setText(topic == etEffortSurveys ? QStringLiteral("Access Site(s):")
                                                       : QStringLiteral("Management Unit(s):"));
    ui().lblQUANTITY->setText(QString::fromLatin1(quantities[topic]));
}

// Effort surveys list access sites and every other topic lists management units, matching the
// label setCaptions writes and the field CollectFindCriteria files the choice under.
void fillLocations(long topic) {
    if (topic == etEffortSurveys)
        MInterface::FillListFromDB(ui().lstLOCATION, QStringLiteral("tblAccessSiteDescriptions"),
                                   QStringLiteral("AccessSiteID"), QStringLiteral("Name"));
    else
        MInterface::FillListFromDB(ui().lstLOCATION, QStringLiteral("tblManagementUnitDescriptions"),
                                   QStringLiteral("ManagementUnitID"), QStringLiteral("Name"));
}

// Openings have no paper sheet, mark or observer: those controls are switched off for them.
void switchSurveyControls(bool on) {
    Ui::frmSimpleFind& u = ui();
    u.chkPossibleErrorsOnly->setEnabled(on);
    u.txtPaperSheetID->setEnabled(on);
    paintSwitched(u.txtPaperSheetID, on);
    u.lblWhatItIs_5->setVisible(on);
    u.lstPrimaryObserver->setEnabled(on);
    paintSwitched(u.lstPrimaryObserver, on);
    u.lblWhatItIs_6->setVisible(on);
    u.chkAllObservers->setEnabled(on);
}

// With the box ticked, unticking and ticking it again emits its toggled signal twice, so whatever
// listens to it runs for the list's present entries; the whole list is then selected outright as
// well. An unticked box changes nothing.
void retick(QCheckBox* box, QListWidget* list) {
    if (!box->isChecked()) return;
    box->setChecked(false);
    box->setChecked(true);
    MInterface::SelectAllListItems(list);
}

} // namespace

// Switched off, the base colour is a fixed grey; switched on, it is the default palette's base,
// not whatever the control had before.
void paintSwitched(QWidget* control, bool on) {
    QPalette p = control->palette();
    p.setColor(QPalette::Base, on ? QPalette().color(QPalette::Base) : QColor(0xC0, 0xC0, 0xC0));
    control->setPalette(p);
}

frmSimpleFind* dialog() {
    return state().dialog.data();
}

bool FindListsHaveSelections() {
    if (!state().dialog) return false;
    return MInterface::CountSelectedItems(ui().lstLOCATION) > 0 &&
           MInterface::CountSelectedItems(ui().lstGearType) > 0 &&
           MInterface::CountSelectedItems(ui().lstPrimaryObserver) > 0;
}

FindFilter ShowFind(long iTopic) {
    Module& m = state();
    m.topic = iTopic;
    if (FindListsHaveSelections()) {
        // Everything stays as it was but the location list, which is the topic's own.
        setCaptions(iTopic);
        fillLocations(iTopic);
        if (iTopic == etFisheryOpenings) {
            switchSurveyControls(false);
            // An emptied observer list has no selection, so the next ShowFind fails
            // FindListsHaveSelections and takes the fresh path, which refills the list for a
            // survey topic.
            ui().lstPrimaryObserver->clear();
        }
    } else {
        // The dialog may already be loaded here with a list lacking a selection; its texts are
        // emptied all the same.
        loaded();
        emptyTexts(m.record);
        setCaptions(iTopic);
        fillLocations(iTopic);
        MInterface::FillListFromDB(ui().lstGearType, QStringLiteral("tblGearTypeDescriptions"),
                                   QStringLiteral("GearTypeID"), QStringLiteral("Name"));
        if (iTopic == etFisheryOpenings) {
            switchSurveyControls(false);
            ui().lstPrimaryObserver->clear();
        } else {
            MInterface::FillListFromDB(ui().lstPrimaryObserver, QStringLiteral("tblObserverNames"),
                                       QStringLiteral("ObserverID"), QStringLiteral("Name"));
        }
        ui().txtInterviewStartDate->setMaskedText(QStringLiteral("01-01-1901"));
        ui().txtInterviewEndDate->setMaskedText(QStringLiteral("31-12-2099"));
    }
    return RunFindDialog(iTopic);
}

FindFilter RunFindDialog(long iTopic) {
    Module& m = state();
    frmSimpleFind& dlg = loaded();
    Ui::frmSimpleFind& u = ui();
    if (iTopic == etFisheryOpenings) {
        switchSurveyControls(false);
    } else {
        switchSurveyControls(true);
        retick(u.chkAllObservers, u.lstPrimaryObserver);
    }
    // A ticked All box leaves its whole list chosen, whatever the list was refilled with.
    retick(u.chkAllLOCATIONS, u.lstLOCATION);
    retick(u.chkAllGearTypes, u.lstGearType);

    // Clearing the flag and setting Cancel before the run means only CollectFindCriteria yields an
    // uncancelled result, and only CancelFind or a cancelled result unloads.
    m.unloadWhenDone = false;
    // Shown until Find Now hides it or Close unloads it; a close by the frame counts as Close.
    m.record.Cancel = true;
    ModalDriver<frmSimpleFind>::run(dlg);
    const FindFilter result = m.record;
    if (m.unloadWhenDone || result.Cancel) Unload();
    return result;
}

// Each item's data is read as a number; with items holding 3, 5 and 8 and only the first and last
// selected, the loop builds In(3,8, and the chop drops that last comma before the bracket closes
// it.
QString BuildInClause(const QListWidget* lst, bool bAll) {
    QString clause = QStringLiteral("In(");
    for (int i = 0; i < lst->count(); ++i)
        if (bAll || lst->item(i)->isSelected())
            clause +=
                QString::number(lst->item(i)->data(MInterface::ItemDataRole).toLongLong()) + QLatin1Char(',');
    clause.chop(1);
    return clause + QLatin1Char(')');
}

// The paper sheet text is wrapped in asterisks, so AB12 gives *AB12* and an empty box gives **;
// the mark becomes the text True or False.
void CollectFindCriteria() {
    Module& m = state();
    Ui::frmSimpleFind& u = ui();
    FindFilter& r = m.record;
    r.PaperSheetID = QLatin1Char('*') + u.txtPaperSheetID->text().trimmed() + QLatin1Char('*');
    r.MarkedPossibleErrors =
        u.chkPossibleErrorsOnly->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    r.DateStart = u.txtInterviewStartDate->maskedText().trimmed();
    r.DateEnd = u.txtInterviewEndDate->maskedText().trimmed();
    r.GearTypesIDInClause = BuildInClause(u.lstGearType, u.chkAllGearTypes->isChecked());
    r.PrimaryObserversInClause = BuildInClause(u.lstPrimaryObserver, u.chkAllObservers->isChecked());
    r.Cancel = false;
    const QString quantity = u.txtQUANTITY->text().trimmed();
    // The quantity and the location choice go only into the current topic's fields; the other
    // topics' fields keep whatever they held.
    const QString locations = BuildInClause(u.lstLOCATION, u.chkAllLOCATIONS->isChecked());
    switch (m.topic) {
    case etCatchInterviews:
        r.MinCatch = quantity;
        r.ManagementUnitIDsInClause = locations;
        break;
    case etEffortSurveys:
        r.MinGearCount = quantity;
        r.AccessSiteIDsInClause = locations;
        break;
    case etGearCounts:
        r.MinGearCount = quantity;
        r.ManagementUnitIDsInClause = locations;
        break;
    case etFisheryOpenings:
        r.MinDaysOpen = quantity;
        r.ManagementUnitIDsInClause = locations;
        break;
    default:
        break;
    }
    // Ends the modal run that RunFindDialog is waiting on, which then returns this record.
    if (m.dialog) m.dialog->done(QDialog::Accepted);
}

void CancelFind() {
    Module& m = state();
    m.record.Cancel = true;
    m.unloadWhenDone = true;
    if (m.dialog) m.dialog->done(QDialog::Rejected);
}

// Resets the controls to the fresh-load state: no ticks, no selections, quantity 0 and the widest
// dates; a switched-off observer list is left alone.
void ClearFindCriteria() {
    Module& m = state();
    Ui::frmSimpleFind& u = ui();
    emptyTexts(m.record);
    for (QCheckBox* box : {u.chkPossibleErrorsOnly, u.chkAllLOCATIONS, u.chkAllGearTypes, u.chkAllObservers})
        box->setChecked(false);
    u.txtPaperSheetID->clear();
    MInterface::DeselectAllListItems(u.lstLOCATION);
    MInterface::DeselectAllListItems(u.lstGearType);
    if (u.lstPrimaryObserver->isEnabled()) MInterface::DeselectAllListItems(u.lstPrimaryObserver);
    u.txtQUANTITY->setText(QStringLiteral("0"));
    u.txtInterviewStartDate->setMaskedText(QStringLiteral("01-01-1901"));
    u.txtInterviewEndDate->setMaskedText(QStringLiteral("31-12-2099"));
}

// Only the boxes change here; RunFindDialog's retick selects their whole lists when the dialog is
// next run.
void SelectAllFindCriteria() {
    Ui::frmSimpleFind& u = ui();
    u.chkPossibleErrorsOnly->setChecked(false);
    for (QCheckBox* box : {u.chkAllLOCATIONS, u.chkAllGearTypes, u.chkAllObservers})
        box->setChecked(true);
}

// With nothing loaded the delete is of a null pointer and does nothing; the record is kept, to be
// emptied by the next fresh ShowFind.
void Unload() {
    Module& m = state();
    delete m.dialog.data();
    m.dialog = nullptr;
    m.unloadWhenDone = false;
}

} // namespace basFindItem
