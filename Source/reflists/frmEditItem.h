#pragma once

#include "ListEditorView.h"
#include "ListEditorWindow.h"
#include "ReferenceListCatalogue.h"

#include <QString>
#include <memory>

namespace Ui {
class frmEditItem;
}

// The generic list editor's window: one window for nine lookup tables. The module basEditItem
// sets it up before showing it; its buttons run the module's actions, which see the window only
// through ListEditorView.
class frmEditItem : public ListEditorWindow, public ListEditorView {
    Q_OBJECT
public:
    explicit frmEditItem(QWidget* parent = nullptr);
    ~frmEditItem() override;

    // Takes the list's table and names, the mode and the current item, and labels and fills the
    // tabs the mode makes available.
    void setUp(const ReferenceListDef& list, int mode, const QString& currentName, qint32 currentId,
               bool passwordRequired);

    // ListEditorView
    qint32 currentItemID() const override { return m_currentItemID; }
    QString currentItemName() const override { return m_currentItemName; }
    bool passwordRequired() const override { return m_passwordRequired; }
    QString addName() const override;
    QString addDescription() const override;
    void setAddTexts(const QString& name, const QString& description) override;
    QString updateName() const override;
    QString updateDescription() const override;
    std::optional<ListChoice> replacement() const override;
    void refillAfterFailedAdd() override;
    void closeEditor() override { unload(); }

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
