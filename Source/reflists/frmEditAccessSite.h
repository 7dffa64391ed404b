#pragma once

#include "ListEditorView.h"
#include "ListEditorWindow.h"
#include "ReferenceListCatalogue.h"

#include <QString>
#include <memory>

namespace Ui {
class frmEditAccessSite;
}

// The access-site editor's window; the module basEditAccessSite sets it up and its buttons run
// the module's actions, which see the window only through ListEditorView. Every site lies in a
// management unit, chosen on the Add and Update tabs.
class frmEditAccessSite : public ListEditorWindow, public ListEditorView {
    Q_OBJECT
public:
    explicit frmEditAccessSite(QWidget* parent = nullptr);
    ~frmEditAccessSite() override;

    // Takes the mode and the current site, labels the tabs and fills the lists of units (the
    // first unit chosen on both tabs).
    void setUp(int mode, const QString& currentName, qint32 currentId, bool passwordRequired);
    // The Update tab opens on the site's own unit (CurrentMUID), also the system unit -9999; on
    // none when the site's unit is unknown or not in the list.
    void showSiteUnit(bool siteFound, bool unitIsNull);

    // ListEditorView
    qint32 currentItemID() const override { return m_currentItemID; }
    QString currentItemName() const override { return m_currentItemName; }
    bool passwordRequired() const override { return m_passwordRequired; }
    QString addName() const override;
    QString addDescription() const override;
    void setAddTexts(const QString& name, const QString& description) override;
    QString updateName() const override;
    QString updateDescription() const override;
    std::optional<ListChoice> addUnit() const override;
    std::optional<ListChoice> updateUnit() const override;
    std::optional<ListChoice> replacement() const override;
    void refillAfterFailedAdd() override;
    void closeEditor() override { unload(); }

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

    static const ReferenceListDef& list() { return ReferenceListCatalogue::of(ListKind::AccessSites); }
    static QString TableName() { return list().table; }
    static QString IDColumn() { return list().idColumn; }
    static QString NameColumn() { return list().nameColumn; }
    static QString DescrColumn() { return list().descrColumn; }
    static QString MUIDColumn() { return list().unitColumn; }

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
