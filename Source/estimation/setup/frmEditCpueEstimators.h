#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class frmEditCpueEstimators;
}

// The editor of the CPUE estimator definitions (a name, an estimator type and the soak time below
// which interviews are left out). The module basEditCpueEstimators shows it; its handlers run the
// module's procedures.
class frmEditCpueEstimators : public QDialog {
    Q_OBJECT
public:
    explicit frmEditCpueEstimators(QWidget* parent = nullptr);
    ~frmEditCpueEstimators() override;

    Ui::frmEditCpueEstimators& controls() { return *ui; }

    // False: Apply makes a new definition; True: it replaces the one being changed.
    bool editMode() const { return m_bEditMode; }
    void setEditMode(bool v) { m_bEditMode = v; }
    qint32 editedEstimatorId() const { return m_editedEstimatorId; }
    void setEditedEstimatorId(qint32 v) { m_editedEstimatorId = v; }

    void unload() { done(QDialog::Accepted); }

public slots:
    void cboCpueEstimatorID_Click();
    void lstCpueEstimators_Click();
    void cmdNew_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // Escape and the frame's close box end the dialog as Cancel does.
    void reject() override;

private:
    std::unique_ptr<Ui::frmEditCpueEstimators> ui;
    bool m_bEditMode = false;
    qint32 m_editedEstimatorId = 0;
};
