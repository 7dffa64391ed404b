#pragma once

#include "ListEditorWindow.h"

#include <QString>
#include <memory>

namespace Ui {
class frmEditManagementUnit;
}

// The management-unit editor's window; the module basEditManagementUnit sets it up and its
// buttons run the module's actions.
class frmEditManagementUnit : public ListEditorWindow {
    Q_OBJECT
public:
    explicit frmEditManagementUnit(QWidget* parent = nullptr);
    ~frmEditManagementUnit() override;

    Ui::frmEditManagementUnit& controls() { return *ui; }

    int EditMode() const { return m_editMode; }
    void setEditMode(int v);
    bool PasswordRequired() const { return m_passwordRequired; }
    void setPasswordRequired(bool v) { m_passwordRequired = v; }
    QString CurrentItemName() const { return m_currentItemName; }
    void setCurrentItemName(const QString& v) { m_currentItemName = v; }
    qint32 CurrentItemID() const { return m_currentItemID; }
    void setCurrentItemID(qint32 v) { m_currentItemID = v; }

    static QString TableName() { return QStringLiteral("tblManagementUnitDescriptions"); }
    static QString IDColumn() { return QStringLiteral("ManagementUnitID"); }
    static QString NameColumn() { return QStringLiteral("Name"); }
    static QString DescrColumn() { return QStringLiteral("Description"); }

public slots:
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdUpdate_Click();
    void cmdReplace_Click();

protected:
    void cmdCancel_Click() override;
    void tabDBAction_Click(int tab) override;

private:
    std::unique_ptr<Ui::frmEditManagementUnit> ui;
    QString m_currentItemName;
    int m_editMode = 0;
    bool m_passwordRequired = false;
    qint32 m_currentItemID = 0;
};
