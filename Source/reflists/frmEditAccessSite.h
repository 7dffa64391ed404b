#pragma once

#include "ListEditorWindow.h"

#include <QString>
#include <memory>

namespace Ui {
class frmEditAccessSite;
}

// The access-site editor's window; the module basEditAccessSite sets it up and its buttons run
// the module's actions. Every site lies in a management unit, chosen on the Add and Update tabs.
class frmEditAccessSite : public ListEditorWindow {
    Q_OBJECT
public:
    explicit frmEditAccessSite(QWidget* parent = nullptr);
    ~frmEditAccessSite() override;

    Ui::frmEditAccessSite& controls() { return *ui; }

    int EditMode() const { return m_editMode; }
    void setEditMode(int v);
    bool PasswordRequired() const { return m_passwordRequired; }
    void setPasswordRequired(bool v) { m_passwordRequired = v; }
    QString CurrentItemName() const { return m_currentItemName; }
    void setCurrentItemName(const QString& v) { m_currentItemName = v; }
    qint32 CurrentItemID() const { return m_currentItemID; }
    void setCurrentItemID(qint32 v) { m_currentItemID = v; }
    // The current site's unit; -1 when its row was not found.
    qint32 CurrentMUID() const { return m_currentMUID; }
    void setCurrentMUID(qint32 v) { m_currentMUID = v; }

    static QString TableName() { return QStringLiteral("tblAccessSiteDescriptions"); }
    static QString IDColumn() { return QStringLiteral("AccessSiteID"); }
    static QString NameColumn() { return QStringLiteral("Name"); }
    static QString DescrColumn() { return QStringLiteral("Description"); }
    static QString MUIDColumn() { return QStringLiteral("ManagementUnitID"); }

public slots:
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdUpdate_Click();
    void cmdReplace_Click();

protected:
    void cmdCancel_Click() override;
    void tabDBAction_Click(int tab) override;

private:
    std::unique_ptr<Ui::frmEditAccessSite> ui;
    QString m_currentItemName;
    int m_editMode = 0;
    bool m_passwordRequired = false;
    qint32 m_currentItemID = 0;
    qint32 m_currentMUID = -1;
};
