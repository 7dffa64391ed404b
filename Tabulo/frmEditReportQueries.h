#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class frmEditReportQueries;
}

// "Report Query Editor": which user queries make up each report. For the report chosen in its
// list it shows the report's details, the queries selected for it (in run order) and those still
// available (by name), and moves queries between the two. The choices of every listed report
// are kept until OK, which writes them all as one. The work is done by basEditReportQueries.
class frmEditReportQueries : public QDialog {
    Q_OBJECT
public:
    explicit frmEditReportQueries(QWidget* parent = nullptr);
    ~frmEditReportQueries() override;

    Ui::frmEditReportQueries* ui() const { return m_ui.get(); }
    // The chosen report's position in the list (-1: none).
    int reportPosition() const;

    void cmdSelect_Click();
    void cmdUnselect_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdAdd_Click();
    // Edit User Query List... closed the editor.
    bool userQueryListNext() const { return m_userQueryListNext; }

private:
    std::unique_ptr<Ui::frmEditReportQueries> m_ui;
    bool m_userQueryListNext = false;
};
