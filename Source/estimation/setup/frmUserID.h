#pragma once

#include <QColor>
#include <QDialog>
#include <memory>
#include <optional>

class QTimer;

namespace Ui {
class frmUserID;
}

// The users dialog: the people who author estimate definitions, browsed by name, added with their
// contact details, given new contact details, deleted. The module basUserID fills and shows it.
// m_bEditMode is False when applying adds a user, True when it changes the selected user's
// contacts; the enabled state of the hidden cmdApply says whether a change is pending.
//
// Below the e-mail box the address shows again as a mail link (Picture1 holding Label1): blue and
// underlined under the mouse, red while pressed; a click opens the mail program. Timer1 ends the
// hover once the cursor has left the link.
class frmUserID : public QDialog {
    Q_OBJECT
public:
    explicit frmUserID(QWidget* parent = nullptr);
    ~frmUserID() override;

    Ui::frmUserID& controls() { return *ui; }
    QTimer* Timer1() const { return m_timer; }

    // The address the e-mail box (and so the link) shows until a user is shown.
    static QString fixedAddress();

    // The result: the user list position recorded by OK, and whether Cancel closed it.
    int SelectedScenListIndex() const { return m_selectedScenListIndex; }
    void setSelectedScenListIndex(int v) { m_selectedScenListIndex = v; }
    bool Cancel() const { return m_cancel; }
    void setCancel(bool v) { m_cancel = v; }

    bool editMode() const { return m_bEditMode; }

    // The user whose contacts an Edit changes (the list is disabled meanwhile).
    qint32 editedUserId() const { return m_editedUserId; }

    // The link's state, which its colour is.
    QColor linkColour() const { return m_linkColour; }

    void Form_Load();
    // The item the last successful Apply of this opening stored (added or changed).
    std::optional<qint32> lastStored() const { return m_lastStored; }
    void setLastStored(qint32 id) { m_lastStored = id; }

    void unload() { done(QDialog::Accepted); }

public slots:
    void cboUserID_Click();
    void cmdNew_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void txtemail_Change();
    void txtemail_GotFocus();

    void Label1_MouseMove();
    void Label1_MouseDown();
    void Label1_MouseUp();
    void Label1_Click();
    void Timer1_Timer();

    // Escape and the frame's close box end the dialog as Cancel does.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLinkColour(const QColor& colour, bool underline);
    void placeLink();

    std::unique_ptr<Ui::frmUserID> ui;
    QTimer* m_timer = nullptr;
    QColor m_linkColour;
    int m_selectedScenListIndex = 0;
    bool m_cancel = false;
    bool m_bEditMode = false;
    qint32 m_editedUserId = 0;
    std::optional<qint32> m_lastStored;
};
