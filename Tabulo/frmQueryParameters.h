#pragma once

#include <QDialog>
#include <memory>

class FlexGrid;
namespace QueryEditorSupport {
class QuerySwitch;
}
class QComboBox;
class QLabel;
class QPushButton;

namespace Ui {
class frmQueryParameters;
}

// "Query Parameters": the stored parameter values of the registered queries, one grid row per
// parameter of the chosen query's saved query. It lists every registered query; the edits of each
// are kept until OK, which writes all of them. The logic is basQueryParameters'; the handlers
// below forward to it.
class frmQueryParameters : public QDialog {
    Q_OBJECT
public:
    explicit frmQueryParameters(QWidget* parent = nullptr);
    ~frmQueryParameters() override;

    QComboBox* cboQueryName() const;
    QLabel* lblQueryID() const;
    QLabel* lblAuthor() const;
    FlexGrid* msflxQueryParameters() const;
    QPushButton* button(const QString& name) const;

    // --- handlers ---
    void cboQueryName_Click();
    void msflxQueryParameters_KeyDown(int* keyCode);
    void msflxQueryParameters_KeyPress(int* keyAscii);
    // Leaving a cell or the grid: the shown query takes the grid's values.
    void msflxQueryParameters_Leave();
    void cmdParameterEquivalence_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::frmQueryParameters> m_ui;
    QueryEditorSupport::QuerySwitch* m_switch = nullptr;
};
