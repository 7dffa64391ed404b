#pragma once

#include "EstimateDefinition.h"
#include "WorkInProgress.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QShowEvent;

namespace Ui {
class frmEstimateID;
}

// The estimate window: browse the stored estimate definitions, define new ones, change those not
// yet performed, delete them, open the editors of what a definition names, and run one. The
// operations that fill the window, change its state and write or delete a definition are those of
// basEstimateID; the handlers here do their own checks first.
class frmEstimateID : public QDialog {
    Q_OBJECT
public:
    explicit frmEstimateID(QWidget* parent = nullptr);
    ~frmEstimateID() override;

    Ui::frmEstimateID& controls() { return *ui; }

    // The window's three states.
    enum class State { Browse, NewEntry, Change };
    State state() const { return m_state; }
    void setState(State state);

    // False when Apply is to store a new definition, True when it replaces the selected one.
    bool EditMode() const { return m_bEditMode; }

    // The identifier of the selected definition; error 381 when none is selected.
    qint32 selectedEstimateId() const;

    // The definition as the controls show it, built once for Apply. Fails as reading an unselected
    // combo box (381), an empty week (13) or a pooling count that is no 16-bit whole number (13, 6)
    // would.
    EstimateDefinition definitionFromControls(bool bEdit) const;

    // Fills a combo box or the definitions list without the selection changes loading anything;
    // nothing is selected afterwards.
    void refillDefinitions(const QString& sql);
    void refillDefinitionsFromTable();

    // True after the run command has closed the window.
    bool isUnloaded() const { return m_bUnloaded; }

    // Long work of the window, such as the delete of a big estimate's results: its progress shows in
    // the window's own progress bar, where the user looks (this window covers the main window's status
    // panel). The pointer is busy, the windows paint and input is dropped meanwhile (WorkInProgress);
    // the bar goes with the object.
    class Work {
    public:
        // `text`: what the bar says at a share done, in percent; `closeRefusal`: what a close of a
        // window is answered with meanwhile, and `programCloseRefusal` a close of the program's main
        // window.
        Work(frmEstimateID& window, std::function<QString(int percent)> text, const QString& closeRefusal,
             const QString& programCloseRefusal);
        ~Work();
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

        void step(int percent);

    private:
        frmEstimateID& m_window;
        std::function<QString(int)> m_text;
        QString m_closeRefusal;
        QString m_programCloseRefusal;
        std::optional<WorkInProgress> m_work; // made once the bar shows, so that it is drawn at once
    };

public slots:
    void cboEstimateDefinitionName_Click();
    void cmdAddAll_Click(int Index);
    void cmdClear_Click(int Index);
    void cmdAdvanceTab1_Click(int Index);
    void cmdAdvanceTab2_Click(int Index);
    void optCpuePoolingOverride_Click(int Index);
    void cmdCalendarWeekStart_Click();
    void cmdCalendarWeekEnd_Click();
    void cmdNew_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdApply_Click();
    void cmdCancel_Click();
    void cmdRun_Click();
    void cmdViewBootDef_Click();
    void cmdView24hrAggregationScenarios_Click();
    void cmdViewCatchInterviewAggregationScenarios_Click();
    void cmdViewContactMethodEstimatorDefinitions_Click();
    void cmdViewInstObsModes_Click();
    void cmdViewUserIDs_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void connectControls();
    void weekEntry(bool isFirstWeek);
    void Unload();

    std::unique_ptr<Ui::frmEstimateID> ui;
    State m_state = State::Browse;
    bool m_bEditMode = false;
    bool m_bLoaded = false;
    bool m_bUnloaded = false;
    bool m_bFillingDefinitions = false;
};
