#pragma once

#include <QDialog>
#include <memory>

class FlexGrid;
namespace QueryEditorSupport {
class QuerySwitch;
}
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class frmQueryDestination;
}

// "Query Destination": where the rows of the registered queries go in the workbook (template,
// sheet, target row and column, the macros run afterwards). It lists every registered query; the
// edits of each are kept until OK, which writes all of them. The logic is basQueryDestination's;
// the handlers below forward to it.
class frmQueryDestination : public QDialog {
    Q_OBJECT
public:
    explicit frmQueryDestination(QWidget* parent = nullptr);
    ~frmQueryDestination() override;

    QComboBox* cboQueryName() const;
    QLabel* lblQueryID() const;
    QLabel* lblAuthor() const;
    // 0 template, 1 sheet, 2 target row, 3 target column.
    QLineEdit* txtDestination(int index) const;
    FlexGrid* msflxExcelMacros() const;
    QPushButton* button(const QString& name) const;

    // --- handlers ---
    void cboQueryName_Click();
    // Leaving a box: the shown query takes the dialog's values, then the boxes are marked.
    void txtDestination_Validate();
    // Empty boxes (the sheet may stay empty) and a target cell off the worksheet turn red; with
    // two or more macro rows, the first empty one becomes current and turns red.
    void InputMarks();
    // What the marks say of a target sheet given without a template.
    static QString SheetNeedsTemplateText();
    void cmdTemplate_Click();
    void msflxExcelMacros_KeyDown(int* keyCode);
    void msflxExcelMacros_KeyPress(int* keyAscii);
    void msflxExcelMacros_Leave();
    void cmdAddRow_Click();
    void cmdDeleteRow_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The shown query takes the dialog's values.
    void keepTyping();
    // The focus went to another control of this window (not to a message box or a menu).
    bool leftForThisWindow() const;
    // Makes the macro grid's cell of that row current (and the grid the focus) for the user: the
    // program pointing at a cell is not the user leaving one.
    void pointAtMacroRow(int row, bool focus);

    std::unique_ptr<Ui::frmQueryDestination> m_ui;
    bool m_pointing = false;
    QueryEditorSupport::QuerySwitch* m_switch = nullptr;
};
