#pragma once

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class frmIbarScenarios;
}

// The editor of the Ibar scenarios: named sets of the observation modes whose over-flight counts
// an estimate takes. The module basIbarScenarios fills and shows it; its handlers run the
// module's procedures. m_bEditMode is False when an Apply is to create a scenario, True when it is
// to change the selected one.
class frmIbarScenarios : public QDialog {
    Q_OBJECT
public:
    explicit frmIbarScenarios(QWidget* parent = nullptr);
    ~frmIbarScenarios() override;

    Ui::frmIbarScenarios& controls() { return *ui; }

    // The result: the scenario list position recorded by OK, and whether Cancel closed it.
    int SelectedScenListIndex() const { return m_selectedScenListIndex; }
    void setSelectedScenListIndex(int v) { m_selectedScenListIndex = v; }
    bool Cancel() const { return m_cancel; }
    void setCancel(bool v) { m_cancel = v; }

    bool editMode() const { return m_bEditMode; }
    void setEditMode(bool v) { m_bEditMode = v; }

    // The scenario being changed in Edit mode (the list is disabled meanwhile).
    qint32 editedScenarioId() const { return m_editedScenarioId; }
    void setEditedScenarioId(qint32 v) { m_editedScenarioId = v; }

    // The item the last successful Apply of this opening stored (added or changed).
    std::optional<qint32> lastStored() const { return m_lastStored; }
    void setLastStored(qint32 id) { m_lastStored = id; }

    void unload() { done(QDialog::Accepted); }

public slots:
    void cboInstEff_ObservationModeScenID_Click();
    void cmdAddAll_Click();
    void cmdClear_Click();
    void cmdNew_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // Escape and the frame's close box end the dialog as Cancel does.
    void reject() override;

private:
    std::unique_ptr<Ui::frmIbarScenarios> ui;
    int m_selectedScenListIndex = -1;
    bool m_cancel = true;
    bool m_bEditMode = false;
    qint32 m_editedScenarioId = 0;
    std::optional<qint32> m_lastStored;
};
