#pragma once

#include "ListEditorWindow.h"

#include <QString>
#include <memory>

namespace Ui {
class frmEditItem;
}

// The generic list editor's window: one window for nine lookup tables. The module basEditItem
// sets its properties before showing it; its buttons run the module's actions.
class frmEditItem : public ListEditorWindow {
    Q_OBJECT
public:
    explicit frmEditItem(QWidget* parent = nullptr);
    ~frmEditItem() override;

    Ui::frmEditItem& controls() { return *ui; }

    QString TableName() const { return m_tableName; }
    void setTableName(const QString& v) { m_tableName = v; }
    QString IDColumn() const { return m_idColumn; }
    void setIDColumn(const QString& v) { m_idColumn = v; }
    QString NameColumn() const { return m_nameColumn; }
    void setNameColumn(const QString& v) { m_nameColumn = v; }
    QString DescrColumn() const { return m_descrColumn; }
    void setDescrColumn(const QString& v) { m_descrColumn = v; }
    int EditMode() const { return m_editMode; }
    void setEditMode(int v);
    QString EditItemName() const { return m_editItemName; }
    void setEditItemName(const QString& v); // also the caption "Edit <name>"
    bool PasswordRequired() const { return m_passwordRequired; }
    void setPasswordRequired(bool v) { m_passwordRequired = v; }
    QString CurrentItemName() const { return m_currentItemName; }
    void setCurrentItemName(const QString& v) { m_currentItemName = v; }
    qint32 CurrentItemID() const { return m_currentItemID; }
    void setCurrentItemID(qint32 v) { m_currentItemID = v; }

public slots:
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdUpdate_Click();
    void cmdReplace_Click();

protected:
    void cmdCancel_Click() override;
    void tabDBAction_Click(int tab) override;

private:
    std::unique_ptr<Ui::frmEditItem> ui;
    QString m_tableName, m_idColumn, m_nameColumn, m_descrColumn, m_editItemName, m_currentItemName;
    int m_editMode = 0;
    bool m_passwordRequired = false;
    qint32 m_currentItemID = 0;
};
