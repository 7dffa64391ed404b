/*
 * The dialog connects its query combo, four destination boxes, template button and macro grid to
 * handlers that forward to basQueryDestination. A QuerySwitch holds the combo together with two
 * callbacks, one calling UpdateUDT for a given index and one running cboQueryName_Click; each edit
 * path calls typed() on it, and keepTyping calls kept() before UpdateUDT stores the dialog's
 * values in the shown query. Leaving a box stores and then repaints the red marks through
 * InputMarks, and OK does the same before basQueryDestination writes. m_pointing keeps cell moves
 * made in code from counting as the user leaving a cell.
 */
#include "frmQueryDestination.h"

#include "CFlexGrid.h"
#include "FlexGrid.h"
#include "QueryEditorStore.h"
#include "QueryEditorSupport.h"
#include "basQueryDestination.h"
#include "forms/FieldMarks.h"
#include "ui_frmQueryDestination.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <optional>
#include <utility>

frmQueryDestination::frmQueryDestination(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmQueryDestination>()) {
    m_ui->setupUi(this);
    // Only the arrow keys and the mouse choose a query: typed characters are dropped.
    m_ui->cboQueryName->setEditable(false);
    // The filter drops printable keys on the combo and catches focus leaving the boxes and the
    // template button.
    m_ui->cboQueryName->installEventFilter(this);
    m_switch = new QueryEditorSupport::QuerySwitch(
        m_ui->cboQueryName, [this](int shown) { basQueryDestination::frmQueryDestination_UpdateUDT(shown); },
        [this](int) { cboQueryName_Click(); });
    // Indices 0 to 3 match the cases in txtDestination.
    for (int i = 0; i < 4; ++i) {
        txtDestination(i)->installEventFilter(this);
        // Typing clears the box's red mark; the key itself is not filtered.
        connect(txtDestination(i), &QLineEdit::textEdited, this, [this, i] {
            m_switch->typed();
            FieldMarks::paintNormal(txtDestination(i));
        });
    }
    m_ui->cmdTemplate->installEventFilter(this);
    connect(m_ui->cmdTemplate, &QPushButton::clicked, this, [this] { cmdTemplate_Click(); });
    FlexGrid* grid = m_ui->msflxExcelMacros;
    QueryEditorSupport::keepColumnShares(grid, 0.1);
    connect(grid, &FlexGrid::KeyDown, this, [this](int* key) { msflxExcelMacros_KeyDown(key); });
    connect(grid, &FlexGrid::KeyPress, this, [this](int* key) { msflxExcelMacros_KeyPress(key); });
    connect(grid, &FlexGrid::LeaveCell, this, [this] { msflxExcelMacros_Leave(); });
    // Losing focus to a message box or another window does not store the grid's values; only a
    // move inside this dialog does.
    connect(grid, &FlexGrid::LostFocus, this, [this] {
        if (QueryEditorSupport::focusStaysIn(this)) msflxExcelMacros_Leave();
    });
    connect(m_ui->cmdAddRow, &QPushButton::clicked, this, [this] { cmdAddRow_Click(); });
    connect(m_ui->cmdDeleteRow, &QPushButton::clicked, this, [this] { cmdDeleteRow_Click(); });
    connect(m_ui->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmQueryDestination::~frmQueryDestination() = default;

QComboBox* frmQueryDestination::cboQueryName() const {
    return m_ui->cboQueryName;
}
QLabel* frmQueryDestination::lblQueryID() const {
    return m_ui->lblQueryID;
}
QLabel* frmQueryDestination::lblAuthor() const {
    return m_ui->lblAuthor;
}
// Any index outside 0 to 2, negative ones included, gives the target column box.
QLineEdit* frmQueryDestination::txtDestination(int index) const {
    switch (index) {
    case 0:
        return m_ui->txtDestination_0;
    case 1:
        return m_ui->txtDestination_1;
    case 2:
        return m_ui->txtDestination_2;
    default:
        return m_ui->txtDestination_3;
    }
}
FlexGrid* frmQueryDestination::msflxExcelMacros() const {
    return m_ui->msflxExcelMacros;
}
QPushButton* frmQueryDestination::button(const QString& name) const {
    return findChild<QPushButton*>(name);
}

bool frmQueryDestination::leftForThisWindow() const {
    return QueryEditorSupport::focusStaysIn(this);
}

bool frmQueryDestination::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == m_ui->cboQueryName) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true consumes the key; arrow keys carry no printable text and reach the combo.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) return true;
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus taken by window activation or a popup is not the user leaving the control, so only
        // moves inside the window store and mark.
        const bool toAnotherControl = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (toAnotherControl && leftForThisWindow()) {
            // The template button only stores; a destination box also repaints the marks.
            if (watched == m_ui->cmdTemplate)
                keepTyping();
            else if (qobject_cast<QLineEdit*>(watched))
                txtDestination_Validate();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmQueryDestination::cboQueryName_Click() {
    basQueryDestination::frmQueryDestination_cboQueryName_OnClick(m_ui->cboQueryName->currentIndex());
    // Only the template box loses its red mark when another query is loaded.
    FieldMarks::paintNormal(txtDestination(0));
}

void frmQueryDestination::keepTyping() {
    m_switch->kept();
    basQueryDestination::frmQueryDestination_UpdateUDT(m_ui->cboQueryName->currentIndex());
}

void frmQueryDestination::txtDestination_Validate() {
    keepTyping();
    InputMarks();
}

void frmQueryDestination::InputMarks() {
    // An empty box asks to be filled in; a target cell the worksheet does not have is refused
    // like an empty one. The sheet name may stay empty (the run then writes to the first sheet).
    const auto mark = [](QLineEdit* box, const std::optional<QString>& problem) {
        if (problem) {
            FieldMarks::paintInvalid(box, *problem);
        } else {
            FieldMarks::paintNormal(box);
            box->setToolTip(QString());
        }
    };
    const auto cellProblem = [](const QLineEdit* box, int max,
                                const QString& what) -> std::optional<QString> {
        // An empty cell box gives an empty problem text, so it turns red with no explanation.
        if (box->text().isEmpty()) return QString();
        try {
            QueryEditorStore::readTargetCell(box->text(), max, what);
            return std::nullopt;
        } catch (const AppError& e) {
            // Error number 6 shows readTargetCell's own description; any other error gives the
            // number hint, e.g. a row of "abc" reads "The target row is a number (e.g., "3")."
            return e.number() == 6 ? e.description()
                                   : QStringLiteral("The target %1 is a number (e.g., \"3\").").arg(what);
        }
    };
    const QString templatePath = txtDestination(0)->text();
    // A sheet is looked up in the workbook made from the template: without one the workbook is
    // a new blank one, and the run stops at the sheet it does not have.
    const bool sheetWithoutTemplate =
        templatePath.trimmed().isEmpty() && !txtDestination(1)->text().trimmed().isEmpty();
    mark(txtDestination(0), !templatePath.isEmpty() ? std::nullopt
                            : sheetWithoutTemplate  ? std::optional(SheetNeedsTemplateText())
                                                    : std::optional<QString>(QString()));
    mark(txtDestination(1), sheetWithoutTemplate ? std::optional(SheetNeedsTemplateText()) : std::nullopt);
    // The row and column limits depend on the template path in box 0.
    mark(txtDestination(2),
         cellProblem(txtDestination(2), QueryEditorStore::maxTargetRow(templatePath), QStringLiteral("row")));
    mark(txtDestination(3), cellProblem(txtDestination(3), QueryEditorStore::maxTargetColumn(templatePath),
                                        QStringLiteral("column")));

    FlexGrid* grid = m_ui->msflxExcelMacros;
    // Only with the header row and two or more macro rows is an empty macro cell looked for, so a
    // lone empty macro row stays unmarked; pointing without focus leaves the focus where the user
    // put it.
    if (grid->Rows() > 2) {
        for (int row = 1; row < grid->Rows(); ++row) {
            if (grid->TextMatrix(row, 1).isEmpty()) {
                pointAtMacroRow(row, false);
                grid->setCellBackColor(FieldMarks::invalidColor());
                break;
            }
        }
    }
}

QString frmQueryDestination::SheetNeedsTemplateText() {
    return QStringLiteral("A target sheet needs a template that has it: without a template, the report's "
                          "workbook is a new blank one.");
}

void frmQueryDestination::cmdTemplate_Click() {
    const QString chosen = basQueryDestination::frmQueryDestination_cmdTemplate_OnClick(
        m_ui->cboQueryName->currentText(), QStringLiteral("Excel"), QStringLiteral("xls"));
    // A cancelled dialog keeps the template the query had.
    if (!chosen.isEmpty()) txtDestination(0)->setText(chosen);
    // Runs after a cancelled dialog too, storing and marking the unchanged values.
    txtDestination_Validate();
}

void frmQueryDestination::msflxExcelMacros_KeyDown(int* keyCode) {
    // Delete empties the current cell and counts as an edit.
    if (*keyCode == FlexGrid::KeyDelete) {
        m_switch->typed();
        m_ui->msflxExcelMacros->setText(QString());
    }
}

void frmQueryDestination::msflxExcelMacros_KeyPress(int* keyAscii) {
    FlexGrid& grid = *m_ui->msflxExcelMacros;
    m_switch->typed();
    CFlexGrid().FreeInCellEdit(grid, grid.textOnEntry(), *keyAscii);
}

void frmQueryDestination::msflxExcelMacros_Leave() {
    // The program pointing at an empty row is not the user leaving a cell.
    if (m_pointing) return;
    keepTyping();
}

void frmQueryDestination::cmdAddRow_Click() {
    FlexGrid& grid = *m_ui->msflxExcelMacros;
    m_switch->typed();
    // An empty macro row is reused instead of adding one: with rows 1 to 3 and row 2 empty, row 2
    // becomes current and red and no row is added; otherwise a row is appended at index Rows() and
    // becomes current.
    for (int row = 1; row < grid.Rows(); ++row) {
        if (grid.TextMatrix(row, 1).isEmpty()) {
            pointAtMacroRow(row, true);
            grid.setCellBackColor(FieldMarks::invalidColor());
            return;
        }
    }
    CFlexGrid().AddRow(grid, grid.Rows(), true);
    pointAtMacroRow(grid.Rows() - 1, true);
}

void frmQueryDestination::pointAtMacroRow(int row, bool focus) {
    // The previous value is saved so nested calls restore it correctly, and the scope guard
    // restores it even if setCurrentCell throws.
    const bool wasPointing = std::exchange(m_pointing, true);
    const auto restore = qScopeGuard([&] { m_pointing = wasPointing; });
    FlexGrid& grid = *m_ui->msflxExcelMacros;
    grid.setCurrentCell(row, 1);
    if (focus) grid.setFocus();
}

void frmQueryDestination::cmdDeleteRow_Click() {
    FlexGrid& grid = *m_ui->msflxExcelMacros;
    m_switch->typed();
    try {
        // Deletes the current row, then column 0 is renumbered from 1: after deleting row 2 of
        // rows 1 to 4, the three left read 1, 2, 3.
        CFlexGrid().DeleteRow(grid, grid.Row());
    } catch (const AppError&) {
        // The grid keeps its last macro row.
    }
    for (int row = 1; row < grid.Rows(); ++row)
        grid.setTextMatrix(row, 0, QString::number(row));
}

void frmQueryDestination::cmdOK_Click() {
    // Validating first puts the boxes' values into the shown query before basQueryDestination
    // writes; a false answer keeps the dialog open and skips the refresh.
    txtDestination_Validate();
    if (!basQueryDestination::frmQueryDestination_cmdOK_OnClick()) return;
    QueryEditorSupport::refreshQuerySetting();
    accept();
}

void frmQueryDestination::cmdCancel_Click() {
    reject();
}
