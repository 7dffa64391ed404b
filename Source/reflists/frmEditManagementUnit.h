/*
 * Declares the management-unit editor's window. It implements ListEditorView for the
 * basEditManagementUnit module and keeps the mode, password flag and current unit it was set up
 * with. The table and column names are static and are read from the management-unit catalogue
 * entry on each call, so they need no set-up.
 */
#pragma once

#include "ListEditorView.h"
#include "ListEditorWindow.h"
#include "ReferenceListCatalogue.h"

#include <QString>
#include <memory>

namespace Ui {
class frmEditManagementUnit;
}

// The management-unit editor's window; the module basEditManagementUnit sets it up and its
// buttons run the module's actions, which see the window only through ListEditorView.
class frmEditManagementUnit : public ListEditorWindow, public ListEditorView {
    Q_OBJECT
public:
    explicit frmEditManagementUnit(QWidget* parent = nullptr);
    // Defaulted in the .cpp, where Ui::frmEditManagementUnit is a complete type; the unique_ptr to
    // the forward-declared class needs its destructor defined there.
    ~frmEditManagementUnit() override;

    // Takes the mode and the current unit, whose name comes from the list of units by its ID.
    void setUp(int mode, qint32 currentId, bool passwordRequired);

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
    // Closing the editor is the window's own unload.
    void closeEditor() override { unload(); }

    int EditMode() const { return m_editMode; }
    void setEditMode(int v);
    bool PasswordRequired() const { return m_passwordRequired; }
    void setPasswordRequired(bool v) { m_passwordRequired = v; }
    QString CurrentItemName() const { return m_currentItemName; }
    void setCurrentItemName(const QString& v) { m_currentItemName = v; }
    qint32 CurrentItemID() const { return m_currentItemID; }
    void setCurrentItemID(qint32 v) { m_currentItemID = v; }

    // Each accessor below looks the catalogue entry up again; nothing is cached.
    static const ReferenceListDef& list() { return ReferenceListCatalogue::of(ListKind::ManagementUnits); }
    static QString TableName() { return list().table; }
    static QString IDColumn() { return list().idColumn; }
    static QString NameColumn() { return list().nameColumn; }
    static QString DescrColumn() { return list().descrColumn; }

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
    // The mode flags as given to setUp, which also passes them to setTabsAvailable.
    int m_editMode = 0;
    bool m_passwordRequired = false;
    // 0 until setUp stores the caller's ID.
    qint32 m_currentItemID = 0;
};
