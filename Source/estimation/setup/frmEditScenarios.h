#pragma once

#include "ScenarioNames.h"

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class frmEditScenarios;
}

// The editor of the scenarios of one kind (Pbar aggregation, CPUE aggregation, contact method -
// CPUE estimator). The module basEditScenarios sets it up for a kind and shows it; its handlers
// run the module's procedures. Browse mode has both flags False; New and Edit set one of them.
class frmEditScenarios : public QDialog {
    Q_OBJECT
public:
    explicit frmEditScenarios(QWidget* parent = nullptr);
    ~frmEditScenarios() override;

    Ui::frmEditScenarios& controls() { return *ui; }

    // The kind's captions and the nine names the statements are built from.
    const ScenarioNames& names() const { return m_names; }
    void setNames(const ScenarioNames& names);
    QString TableScen() const { return m_names.TableScen; }
    QString TableDef() const { return m_names.TableDef; }
    QString SelectTable() const { return m_names.SelectTable; }
    QString ScenIDfield() const { return m_names.ScenIDfield; }
    QString SelectTblID() const { return m_names.SelectTblID; }
    QString SelectedID() const { return m_names.SelectedID; }
    QString ChooseBox() const { return m_names.ChooseBox; }
    QString ChooseTableNme() const { return m_names.ChooseTableNme; }
    QString ChooseIDfld() const { return m_names.ChooseIDfld; }

    // The result: the scenario list position recorded by OK, and whether Cancel closed it.
    int SelectedScenListIndex() const { return m_selectedScenListIndex; }
    void setSelectedScenListIndex(int v) { m_selectedScenListIndex = v; }
    bool Cancel() const { return m_cancel; }
    void setCancel(bool v) { m_cancel = v; }

    bool editMode() const { return m_bEditMode; }
    bool newMode() const { return m_bNewMode; }
    void setModes(bool edit, bool isNew) {
        m_bEditMode = edit;
        m_bNewMode = isNew;
    }
    bool browseMode() const { return !m_bEditMode && !m_bNewMode; }

    // The scenario being changed in Edit mode (the list is disabled meanwhile).
    qint32 editedScenarioId() const { return m_editedScenarioId; }
    void setEditedScenarioId(qint32 v) { m_editedScenarioId = v; }

    // The scenario the last successful Apply of this opening stored (added or changed).
    std::optional<qint32> lastStored() const { return m_lastStored; }
    void setLastStored(qint32 id) { m_lastStored = id; }

    void unload() { done(QDialog::Accepted); }

public slots:
    void cboScenListID_Click();
    void cboChooseBox_Click();
    void lstAll_Click();
    void lstSelected_Click();
    void cmdSelect_Click();
    void cmdDeselect_Click();
    void cmdNew_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // Escape and the frame's close box end the dialog as Cancel does.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::frmEditScenarios> ui;
    ScenarioNames m_names;
    int m_selectedScenListIndex = -1;
    bool m_cancel = false;
    bool m_bEditMode = false;
    bool m_bNewMode = false;
    qint32 m_editedScenarioId = 0;
    std::optional<qint32> m_lastStored;
    bool m_closing = false;
};
