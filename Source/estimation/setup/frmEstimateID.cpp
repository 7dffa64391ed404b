/*
 * The estimate window's controls, handlers and progress work. The constructor hides the new-name
 * box and the progress bar, guards the combo boxes' keys, removes every default button and
 * connects the signals; the first show then hands the filling to basEstimateID. setState enables
 * the controls by their name prefixes for the current state. Edit and Delete first ask
 * EstimateDefinitionStore whether the selected definition has output, while Apply passes
 * m_bEditMode on and clears it only on success. m_bFillingDefinitions is set around each refill of
 * the definitions list, so that the refill's index changes load no definition.
 */
#include "frmEstimateID.h"
#include "ui_frmEstimateID.h"

#include "AppGlobals.h"
#include "BootOptionsResult.h"
#include "CCalendar.h"
#include "EstimateDefinitionStore.h"
#include "EstimateViewButtons.h"
#include "MInterface.h"
#include "MInterfaceLists.h"
#include "ModalDriver.h"
#include "ScreenPointer.h"
#include "SetupEditorSupport.h"
#include "WeekEndingRule.h"
#include "basBootOptions.h"
#include "basEstimateID.h"
#include "forms/MessageService.h"
#include "frmCalendar2002.h"
#include "system/EventLog.h"

#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QShowEvent>
#include <QStyle>
#include <algorithm>

namespace {

// Two in a row end a paragraph and leave a blank line in the delete warning.
const QString kCrLf = QStringLiteral("\r\n");

// Space and Delete do nothing in the window's combo boxes: a definition's choices change only by
// picking an entry (or typing one that is in the list).
class ComboKeyGuard : public QObject {
public:
    // One static guard serves every combo box. It also goes on the line edit of an editable box,
    // since that is where the key presses of an editable box arrive.
    static void install(QComboBox* cbo) {
        static ComboKeyGuard guard;
        cbo->installEventFilter(&guard);
        if (cbo->lineEdit()) cbo->lineEdit()->installEventFilter(&guard);
    }

protected:
    // Returning true swallows only the press of Space or Delete; every other event, key releases
    // included, passes on unchanged.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Space || key == Qt::Key_Delete;
    }
};

// The error thrown when a combo box has no current entry; `source` tells where the read happened.
AppError noSelection(const QString& source) {
    return AppError(381, source, QStringLiteral("Invalid property array index"));
}

// Reads the id stored under MInterface::ItemDataRole in the current entry, as a 64-bit number
// narrowed to qint32. Index -1 (nothing selected) throws 381 before any item is read.
qint32 selectedItemData(const QComboBox* cbo, const QString& source) {
    if (cbo->currentIndex() < 0) throw noSelection(source);
    return qint32(cbo->itemData(cbo->currentIndex(), MInterface::ItemDataRole).toLongLong());
}

// Parses with the C locale, so the month abbreviation of a text such as "07-Mar-2004" does not
// depend on the user's language settings. Both an empty label and text that does not parse give
// nullopt.
std::optional<QDate> labelDate(const QLabel* label) {
    const QString text = label->text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QDate d = QLocale::c().toDate(text, QStringLiteral("dd-MMM-yyyy"));
    if (!d.isValid()) return std::nullopt;
    return d;
}

// As labelDate, but a missing or unparseable date throws 13, so that Apply stops on an unset week.
QDate requiredLabelDate(const QLabel* label, const QString& source) {
    const std::optional<QDate> d = labelDate(label);
    if (!d) throw AppError(13, source, QStringLiteral("Type mismatch"));
    return *d;
}

// The ids of the selected items, in list order; the vector is empty when nothing is selected.
QVector<qint32> selectedIds(const QListWidget* list) {
    QVector<qint32> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            ids << qint32(list->item(i)->data(MInterface::ItemDataRole).toLongLong());
    return ids;
}

// Copies the four values into the shared message globals and shows the message from them. Callers
// read the user's choice afterwards from g_sMsgAnswer, as cmdDelete_Click does.
void showMessage(const QString& prompt, int style, int buttonSet, const QString& title) {
    g_sMsgPrompt = prompt;
    g_vMsgStyle = style;
    g_vMsgButtonSet = buttonSet;
    g_sMsgTitle = title;
    MInterface::ShowMessage(g_sMsgPrompt, g_vMsgStyle, g_vMsgButtonSet, g_sMsgTitle);
}

// Logs the failure under the command's name, then tells the user. `verb` ends the text, so "edit"
// gives "...before attempting to edit.".
void reportNavigationError(const QString& command, const QString& verb, const AppError& e) {
    g_oErrorOnDemand.ErrorLog(QStringLiteral("Vostra Application Error::frmEstimateID::") + command +
                                  QStringLiteral("::Click.  Error: ") + e.description() +
                                  QStringLiteral(".  Error Source: ") + e.source() + QLatin1Char('.'),
                              EventLog::Error, QString(), e);
    showMessage(
        QStringLiteral("A database error occurred reading from the table 'tblESTIMATE_DEFINITION'. "
                       "Error number = ") +
            QString::number(e.number()) + QStringLiteral(", Error Description: ") + e.description() +
            QStringLiteral("  Navigation cancelled.  Please ensure that you have selected a valid scenario "
                           "before attempting to ") +
            verb + QLatin1Char('.'),
        vb::OKOnly + vb::Critical, vb::OKOnly, QStringLiteral("Database Error"));
}

} // namespace

frmEstimateID::frmEstimateID(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmEstimateID>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmEstimateID"));
    // The week labels pass their shortcut on to the calendar buttons that set the weeks.
    ui->lblGeneral_5->setBuddy(ui->cboEstimateTypeID);
    ui->lblGeneral_4->setBuddy(ui->cboUserID);
    ui->lblWeekEnding->setBuddy(ui->cmdCalendarWeekStart);
    ui->lblCalendarYear->setBuddy(ui->cmdCalendarWeekEnd);
    // setState shows this box in place of the definitions list only in NewEntry.
    ui->txtNewEstimateDefinitionName->hide();
    // Shown only while the window's long work goes on, across the window's foot.
    ui->prgProgress->setRange(0, 100);
    ui->prgProgress->hide();
    // The six page-advance buttons get the platform style's right-arrow icon.
    const QIcon next = style()->standardIcon(QStyle::SP_ArrowRight);
    for (QPushButton* b : {ui->cmdAdvanceTab1_0, ui->cmdAdvanceTab1_1, ui->cmdAdvanceTab1_2,
                           ui->cmdAdvanceTab1_3, ui->cmdAdvanceTab2_0, ui->cmdAdvanceTab2_1})
        b->setIcon(next);
    for (QComboBox* cbo : {ui->cboEstimateDefinitionName, ui->cboEstimateTypeID, ui->cboUserID,
                           ui->cbo24hr_AggregationScenarioID, ui->cboInstEff_ObservationModeScenID,
                           ui->cboCpue_AggregationScenarioID, ui->cboCpueContactMethodEstimatorScenID,
                           ui->cboMultiCpueEstimatorApproachID}) {
        ComboTypeAhead::install(cbo);
        ComboKeyGuard::install(cbo); // installed last, so it sees the keys first
    }
    // Enter has no window-wide meaning here: no button is the default one.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Connected after setupUi, so that every control named here already exists.
    connectControls();
    // Opens as small as its controls allow, so that it fits a laptop screen; it can be enlarged.
    resize(sizeHint().width(), minimumSizeHint().height());
}

frmEstimateID::~frmEstimateID() = default;

void frmEstimateID::connectControls() {
    // A refill changes the current index. Without the check, each refill would load a definition.
    connect(ui->cboEstimateDefinitionName, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bFillingDefinitions) cboEstimateDefinitionName_Click();
    });
    const QList<QPushButton*> addAll = {ui->cmdAddAll_0, ui->cmdAddAll_1, ui->cmdAddAll_2};
    const QList<QPushButton*> clear = {ui->cmdClear_0, ui->cmdClear_1, ui->cmdClear_2};
    // Buttons 0, 1 and 2 of each pair act on the areas, gear and species lists, in the order that
    // the two handlers use.
    for (int i = 0; i < 3; ++i) {
        connect(addAll[i], &QPushButton::clicked, this, [this, i] { cmdAddAll_Click(i); });
        connect(clear[i], &QPushButton::clicked, this, [this, i] { cmdClear_Click(i); });
    }
    const QList<QPushButton*> advance1 = {ui->cmdAdvanceTab1_0, ui->cmdAdvanceTab1_1, ui->cmdAdvanceTab1_2,
                                          ui->cmdAdvanceTab1_3};
    for (int i = 0; i < advance1.size(); ++i)
        connect(advance1[i], &QPushButton::clicked, this, [this, i] { cmdAdvanceTab1_Click(i); });
    connect(ui->cmdAdvanceTab2_0, &QPushButton::clicked, this, [this] { cmdAdvanceTab2_Click(0); });
    connect(ui->cmdAdvanceTab2_1, &QPushButton::clicked, this, [this] { cmdAdvanceTab2_Click(1); });
    // toggled fires for both buttons at each switch. Reacting only to the one turned on gives a
    // single call per change.
    connect(ui->optCpuePoolingOverride_0, &QRadioButton::toggled, this, [this](bool on) {
        if (on) optCpuePoolingOverride_Click(0);
    });
    connect(ui->optCpuePoolingOverride_1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) optCpuePoolingOverride_Click(1);
    });
    connect(ui->cmdCalendarWeekStart, &QPushButton::clicked, this,
            &frmEstimateID::cmdCalendarWeekStart_Click);
    connect(ui->cmdCalendarWeekEnd, &QPushButton::clicked, this, &frmEstimateID::cmdCalendarWeekEnd_Click);
    connect(ui->cmdNew, &QPushButton::clicked, this, &frmEstimateID::cmdNew_Click);
    connect(ui->cmdEdit, &QPushButton::clicked, this, &frmEstimateID::cmdEdit_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmEstimateID::cmdDelete_Click);
    connect(ui->cmdApply, &QPushButton::clicked, this, &frmEstimateID::cmdApply_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmEstimateID::cmdCancel_Click);
    connect(ui->cmdRun, &QPushButton::clicked, this, &frmEstimateID::cmdRun_Click);
    connect(ui->cmdViewBootDef, &QPushButton::clicked, this, &frmEstimateID::cmdViewBootDef_Click);
    connect(ui->cmdView24hrAggregationScenarios, &QPushButton::clicked, this,
            &frmEstimateID::cmdView24hrAggregationScenarios_Click);
    connect(ui->cmdViewCatchInterviewAggregationScenarios, &QPushButton::clicked, this,
            &frmEstimateID::cmdViewCatchInterviewAggregationScenarios_Click);
    connect(ui->cmdViewContactMethodEstimatorDefinitions, &QPushButton::clicked, this,
            &frmEstimateID::cmdViewContactMethodEstimatorDefinitions_Click);
    connect(ui->cmdViewInstObsModes, &QPushButton::clicked, this, &frmEstimateID::cmdViewInstObsModes_Click);
    connect(ui->cmdViewUserIDs, &QPushButton::clicked, this, &frmEstimateID::cmdViewUserIDs_Click);
}

// The same text, m_text(0), labels the bar and starts the WorkInProgress, which is made last.
frmEstimateID::Work::Work(frmEstimateID& window, std::function<QString(int percent)> text,
                          const QString& closeRefusal, const QString& programCloseRefusal)
    : m_window(window), m_text(std::move(text)), m_closeRefusal(closeRefusal),
      m_programCloseRefusal(programCloseRefusal) {
    QProgressBar* bar = m_window.ui->prgProgress;
    bar->setValue(0);
    bar->setFormat(m_text(0));
    bar->show();
    m_work.emplace(m_text(0), m_closeRefusal, m_programCloseRefusal);
}

// Members are destroyed after this body, so the bar is hidden before m_work's WorkInProgress ends.
frmEstimateID::Work::~Work() {
    m_window.ui->prgProgress->hide();
}

// step(40), for example, sets the bar to 40 and passes m_text(40) to both the bar and the
// WorkInProgress.
void frmEstimateID::Work::step(int percent) {
    QProgressBar* bar = m_window.ui->prgProgress;
    bar->setValue(percent);
    bar->setFormat(m_text(percent));
    m_work->step(m_text(percent));
}

// showEvent runs at every show. m_bLoaded limits Form_Load to the first one, and it runs after the
// base handling.
void frmEstimateID::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_bLoaded) return;
    m_bLoaded = true;
    Form_Load();
}

void frmEstimateID::Form_Load() {
    basEstimateID::frmEstimateID_Show(*this);
}

// ---------------------------------------------------------------------------------------------
// States and the values of the controls.

void frmEstimateID::setState(State state) {
    // Browse enables only the definitions list, New, Edit, Delete, Cancel, Run and the three
    // interest lists. The other states enable everything except New, Edit, Delete and Run. The
    // lblGeneral_ labels stay enabled in every state.
    m_state = state;
    const bool browse = state == State::Browse;
    // Every control of the window takes part; the tab pages and layouts are no controls.
    static const QStringList prefixes = {QStringLiteral("cbo"), QStringLiteral("cmd"), QStringLiteral("txt"),
                                         QStringLiteral("lst"), QStringLiteral("opt"), QStringLiteral("lbl"),
                                         QStringLiteral("fra")};
    const QList<QWidget*> browseControls = {ui->cboEstimateDefinitionName,
                                            ui->cmdNew,
                                            ui->cmdEdit,
                                            ui->cmdDelete,
                                            ui->cmdCancel,
                                            ui->cmdRun,
                                            ui->lstAreasInterest,
                                            ui->lstGearInterest,
                                            ui->lstSpeciesInterest};
    const QList<QWidget*> notInEntry = {ui->cmdNew, ui->cmdEdit, ui->cmdDelete, ui->cmdRun};
    // findChildren searches at every depth. Any widget whose name has none of the prefixes keeps
    // its enabled state.
    for (QWidget* w : findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!std::any_of(prefixes.begin(), prefixes.end(),
                         [&](const QString& p) { return name.startsWith(p); }))
            continue;
        bool enabled;
        if (name.startsWith(QLatin1String("lblGeneral_")))
            enabled = true;
        else if (browse)
            enabled = browseControls.contains(w);
        else
            enabled = !notInEntry.contains(w);
        w->setEnabled(enabled);
    }
    // The tab widgets match no prefix, so they are enabled here and their pages can be switched in
    // every state.
    ui->sstAOIdefinition->setEnabled(true);
    ui->sstSurveyComponents->setEnabled(true);

    // Only one of the name box and the definitions list is visible, and it is raised above its
    // sibling widgets.
    const bool entry = state == State::NewEntry;
    ui->txtNewEstimateDefinitionName->setVisible(entry);
    ui->cboEstimateDefinitionName->setVisible(!entry);
    if (entry)
        ui->txtNewEstimateDefinitionName->raise();
    else
        ui->cboEstimateDefinitionName->raise();
}

qint32 frmEstimateID::selectedEstimateId() const {
    // The 381 thrown here names frmEstimateID as its source.
    return selectedItemData(ui->cboEstimateDefinitionName, QStringLiteral("frmEstimateID"));
}

// In Edit the name comes from the selected entry. The read of its data comes first, so that no
// selection throws 381 instead of giving the empty text of index -1. In New the name comes from
// the text box.
EstimateDefinition frmEstimateID::definitionFromControls(bool bEdit) const {
    const QString source = QStringLiteral("basEstimateID::frmEstimateID_OnApply");
    EstimateDefinition d;
    if (bEdit) {
        selectedItemData(ui->cboEstimateDefinitionName, source);
        d.name = ui->cboEstimateDefinitionName->itemText(ui->cboEstimateDefinitionName->currentIndex());
    } else {
        d.name = ui->txtNewEstimateDefinitionName->text();
    }
    d.description = ui->txtEstimateDefinitionDescription->toPlainText();
    d.userId = selectedItemData(ui->cboUserID, source);
    d.dateStart = requiredLabelDate(ui->lblWeekStart, source);
    d.dateEnd = requiredLabelDate(ui->lblWeekEnd, source);
    // Option 0 means weekly estimates; any other choice stores false.
    d.weeklyEstimates = ui->optTemporalAggregation_0->isChecked();
    d.estimateTypeId = selectedItemData(ui->cboEstimateTypeID, source);
    d.ibarScenarioId = selectedItemData(ui->cboInstEff_ObservationModeScenID, source);
    d.pbarScenarioId = selectedItemData(ui->cbo24hr_AggregationScenarioID, source);
    d.cpueAggregationScenarioId = selectedItemData(ui->cboCpue_AggregationScenarioID, source);
    d.contactMethodScenarioId = selectedItemData(ui->cboCpueContactMethodEstimatorScenID, source);
    // The text is read whether or not the box is visible. An invalid QVariant leaves
    // poolingOverrideNum as EstimateDefinition sets it by default.
    const QVariant pooling = MInterface::NullableInteger(ui->txtSampleSizesOver->text());
    if (pooling.isValid()) d.poolingOverrideNum = pooling.toInt();
    d.approachId = selectedItemData(ui->cboMultiCpueEstimatorApproachID, source);
    d.preferRatioOfMeans = ui->optPreferRatioMeans_0->isChecked();
    // Lists with nothing selected give empty id vectors.
    d.areas = selectedIds(ui->lstAreasInterest);
    d.species = selectedIds(ui->lstSpeciesInterest);
    d.gears = selectedIds(ui->lstGearInterest);
    return d;
}

void frmEstimateID::refillDefinitions(const QString& sql) {
    // The flag is set before the read and cleared after the index is reset to -1. The user's next
    // pick therefore loads a definition, while neither the read nor the reset loads one.
    m_bFillingDefinitions = true;
    SetupEditorSupport::readSql(ui->cboEstimateDefinitionName, sql);
    ui->cboEstimateDefinitionName->setCurrentIndex(-1);
    m_bFillingDefinitions = false;
}

void frmEstimateID::refillDefinitionsFromTable() {
    m_bFillingDefinitions = true;
    MInterface::FillListFromDB(ui->cboEstimateDefinitionName, QStringLiteral("tblESTIMATE_DEFINITION"),
                               QStringLiteral("EstimateID"), QStringLiteral("Name"));
    ui->cboEstimateDefinitionName->setCurrentIndex(-1);
    m_bFillingDefinitions = false;
}

// ---------------------------------------------------------------------------------------------
// Handlers.

void frmEstimateID::cboEstimateDefinitionName_Click() {
    // Runs on each index change that does not come from a refill, and so also on the one made by
    // cmdViewBootDef_Click.
    basEstimateID::frmEstimateID_EstimateID_OnMove(*this);
}

void frmEstimateID::cmdAddAll_Click(int Index) {
    const QList<QListWidget*> lists = {ui->lstAreasInterest, ui->lstGearInterest, ui->lstSpeciesInterest};
    // Index 0 is the areas list, 1 the gear list and 2 the species list; any other index does
    // nothing.
    if (Index >= 0 && Index < lists.size()) MInterface::SelectAllListItems(lists[Index]);
}

void frmEstimateID::cmdClear_Click(int Index) {
    const QList<QListWidget*> lists = {ui->lstAreasInterest, ui->lstGearInterest, ui->lstSpeciesInterest};
    if (Index >= 0 && Index < lists.size()) MInterface::ClearListSelection(lists[Index]);
}

void frmEstimateID::cmdAdvanceTab1_Click(int Index) {
    // Buttons 0 to 2 open the next page (button 2 opens page 3), and button 3 goes back to page 0.
    if (Index >= 0 && Index <= 2)
        ui->sstAOIdefinition->setCurrentIndex(Index + 1);
    else if (Index == 3)
        ui->sstAOIdefinition->setCurrentIndex(0);
}

// The two buttons move between the two survey component pages.
void frmEstimateID::cmdAdvanceTab2_Click(int Index) {
    if (Index == 0)
        ui->sstSurveyComponents->setCurrentIndex(1);
    else if (Index == 1)
        ui->sstSurveyComponents->setCurrentIndex(0);
}

void frmEstimateID::optCpuePoolingOverride_Click(int Index) {
    // The count is cleared as well as hidden, because definitionFromControls reads the text even
    // when the box is hidden. An empty text leaves no override.
    if (Index == 0) {
        ui->txtSampleSizesOver->clear();
        ui->txtSampleSizesOver->hide();
    } else if (Index == 1) {
        ui->txtSampleSizesOver->show();
    }
}

void frmEstimateID::cmdCalendarWeekStart_Click() {
    weekEntry(true);
}
void frmEstimateID::cmdCalendarWeekEnd_Click() {
    weekEntry(false);
}

void frmEstimateID::weekEntry(bool isFirstWeek) {
    // The calendar runs modally. Its FullDate text is shown in the chosen label, reformatted
    // through CCalendar when it parses and as returned when it does not.
    frmCalendar2002 calendar(this);
    ModalDriver<frmCalendar2002>::run(calendar);
    ScreenPointer::normal();
    QLabel* label = isFirstWeek ? ui->lblWeekStart : ui->lblWeekEnd;
    const QLabel* other = isFirstWeek ? ui->lblWeekEnd : ui->lblWeekStart;
    const QDate picked = QLocale::c().toDate(calendar.FullDate().trimmed(), QStringLiteral("dd-MMM-yyyy"));
    label->setText(picked.isValid() ? CCalendar::dateText(picked) : calendar.FullDate());
    // WeekEndingRule checks the picked date against the other week, if that one is set. On a
    // refusal, only the label just set is cleared and the year is left unchanged.
    const QString refusal = WeekEndingRule::check(picked, isFirstWeek, labelDate(other));
    if (!refusal.isEmpty()) {
        MessageService::MsgBox(refusal, vb::OKOnly + vb::Exclamation, g_oApp.Title());
        label->clear();
        return;
    }
    ui->lblYear->setText(QString::number(picked.year()));
}

void frmEstimateID::cmdNew_Click() {
    // After the entry has been set up, the flag is cleared so that Apply stores a new definition
    // rather than replacing the selected one.
    basEstimateID::frmEstimateID_OnNew(*this);
    ScreenPointer::normal();
    m_bEditMode = false;
    ui->txtNewEstimateDefinitionName->setFocus();
}

void frmEstimateID::cmdEdit_Click() {
    // Editing is refused once the definition has output. Without a selection, 381 ends in the
    // navigation message ending in "edit".
    try {
        const qint32 id = selectedEstimateId();
        bool performed;
        {
            // The wait cursor is scoped to the query, so the normal pointer is back before any
            // message shows.
            WaitCursor wait;
            performed = EstimateDefinitionStore(g_oDatabase).hasOutput(id);
        }
        if (!performed) {
            basEstimateID::frmEstimateID_OnEdit(*this);
            // Set only after OnEdit returns, so that the next Apply replaces the selected
            // definition.
            m_bEditMode = true;
            return;
        }
        showMessage(
            QStringLiteral("There are results associated with this estimate configuration in the database. "
                           "To preserve the integrity of these results, editing the estimate configuration "
                           "is not permitted.  You must either delete the current configuration (if "
                           "appropriate) or define a new scenario."),
            vb::OKOnly + vb::Critical, vb::OKOnly, QStringLiteral("Integrity Violation"));
    } catch (const AppError& e) {
        ScreenPointer::normal();
        reportNavigationError(QStringLiteral("cmdEdit"), QStringLiteral("edit"), e);
    }
}

void frmEstimateID::cmdDelete_Click() {
    // Cleared first, so an Apply after any outcome of Delete stores a new definition.
    m_bEditMode = false;
    try {
        const qint32 id = selectedEstimateId();
        bool performed;
        {
            WaitCursor wait;
            performed = EstimateDefinitionStore(g_oDatabase).hasOutput(id);
        }
        // With output, two confirmations are asked: this warning, whose default button is No, and
        // then the general confirm. Without output, only the confirm is asked. Any answer but
        // "Yes" stops.
        if (performed) {
            showMessage(
                QStringLiteral(
                    "There is output associated with this estimate configuration in the database.  ") +
                    kCrLf + kCrLf +
                    QStringLiteral(
                        "Deleting this estimate configuration will result in the deletion of these "
                        "results.  This action is irreversible.  ") +
                    kCrLf + kCrLf +
                    QStringLiteral("Delete the estimate configuration and its results from the database?"),
                vb::YesNo + vb::Critical + vb::DefaultButton2, vb::YesNo, QStringLiteral("Warning"));
            if (g_sMsgAnswer != QLatin1String("Yes")) return;
        }
        showMessage(QStringLiteral("Delete this estimate configuration from your system.  ") +
                        QStringLiteral("This action is irreversible. Delete the scenario?"),
                    vb::YesNo + vb::Exclamation, vb::YesNo, QStringLiteral("Confirm Delete"));
        if (g_sMsgAnswer == QLatin1String("Yes")) basEstimateID::frmEstimateID_OnDelete(*this);
    } catch (const AppError& e) {
        ScreenPointer::normal();
        reportNavigationError(QStringLiteral("cmdDelete"), QStringLiteral("delete"), e);
    }
    ScreenPointer::normal();
}

void frmEstimateID::cmdApply_Click() {
    // A failed Apply keeps the flag, so that the next Apply still replaces the definition being
    // changed instead of storing a second one beside it.
    if (basEstimateID::frmEstimateID_OnApply(*this, m_bEditMode)) m_bEditMode = false;
}

void frmEstimateID::cmdCancel_Click() {
    // OnCancel runs first. The flag is then cleared and reject() closes the dialog with the
    // Rejected result.
    basEstimateID::frmEstimateID_OnCancel(*this);
    ScreenPointer::normal();
    m_bEditMode = false;
    reject();
}

void frmEstimateID::cmdViewBootDef_Click() {
    try {
        // Only estimate types whose text begins with "Bootstrap" have confidence intervals. Other
        // types only get the information message.
        if (!ui->cboEstimateTypeID->currentText().startsWith(QLatin1String("Bootstrap"))) {
            showMessage(
                QStringLiteral("Confidence intervals are not provided under the point estimate option. "),
                vb::OKOnly + vb::Information, vb::OKOnly, QStringLiteral("Not Applicable"));
            return;
        }
        QComboBox* definitions = ui->cboEstimateDefinitionName;
        // Selecting the first entry fires the index signal outside a refill, so that definition is
        // loaded before the options open. Errors thrown here or below end the handler silently.
        if (definitions->currentIndex() < 0 && definitions->count() > 0) definitions->setCurrentIndex(0);
        // No definition at all: the dialog proposes the count of a definition that has none.
        const qint32 id = definitions->currentIndex() < 0 ? -1 : selectedEstimateId();
        basBootOptions::frmBootOptions_Show(id);
    } catch (const AppError&) {
        // ends the handler without a message
    }
}

// Each view button passes its kind and the combo box it fills to EstimateViewButtons::press.
void frmEstimateID::cmdView24hrAggregationScenarios_Click() {
    EstimateViewButtons::press(EstimateViewButton::PbarScenarios, ui->cbo24hr_AggregationScenarioID);
}
void frmEstimateID::cmdViewCatchInterviewAggregationScenarios_Click() {
    EstimateViewButtons::press(EstimateViewButton::CpueAggregationScenarios,
                               ui->cboCpue_AggregationScenarioID);
}
void frmEstimateID::cmdViewContactMethodEstimatorDefinitions_Click() {
    EstimateViewButtons::press(EstimateViewButton::ContactMethodScenarios,
                               ui->cboCpueContactMethodEstimatorScenID);
}
void frmEstimateID::cmdViewInstObsModes_Click() {
    EstimateViewButtons::press(EstimateViewButton::IbarScenarios, ui->cboInstEff_ObservationModeScenID);
}
void frmEstimateID::cmdViewUserIDs_Click() {
    EstimateViewButtons::press(EstimateViewButton::Users, ui->cboUserID);
}

void frmEstimateID::Unload() {
    // Set before done(), so that isUnloaded() is already true when an exec() ended by done()
    // returns Accepted.
    m_bUnloaded = true;
    done(QDialog::Accepted);
    hide();
}
