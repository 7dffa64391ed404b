#pragma once

#include <QDialog>
#include <memory>

class QListWidget;
class QPushButton;

namespace Ui {
class frmEditUserQueryList;
}

// "User Query Editor": the registered user queries beside every saved query of the database.
// Saved queries are added to the user queries (each name once) and registered at OK; a
// registered query is removed at once, after a question. The logic is basEditUserQueryList's.
class frmEditUserQueryList : public QDialog {
    Q_OBJECT
public:
    explicit frmEditUserQueryList(QWidget* parent = nullptr);
    ~frmEditUserQueryList() override;

    QListWidget* lstAvailableUserQueries() const;
    QListWidget* lstQueryDefs() const;
    QPushButton* button(const QString& name) const;

    // --- handlers ---
    void cmdSelect_Click();
    void cmdDelete_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    std::unique_ptr<Ui::frmEditUserQueryList> m_ui;
};
