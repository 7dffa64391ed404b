#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class frmOutputReport;
}
namespace EditorSupport {
class ControlEvents;
}

// "Output Report Details": one user report (ID, date, author, name, description and its queries
// in run order). Here a report is made, its description changed or the report deleted, and the
// editors of its queries, their destinations and parameters are opened. It is in new-report mode
// exactly while New is disabled; a name box then stands where the report list stands. The work
// is done by basOutputReport; the dialog forwards its events there.
class frmOutputReport : public QDialog {
    Q_OBJECT
public:
    explicit frmOutputReport(QWidget* parent = nullptr);
    ~frmOutputReport() override;

    Ui::frmOutputReport* ui() const { return m_ui.get(); }
    bool isNewReportMode() const;

    // New-report mode: placeholder texts in yellow, the query buttons, New, Delete and OK
    // disabled until a key is pressed in the name box.
    void cmdNew_Click();
    // Back to the report list (after a new report's OK).
    void editMode();
    void cmdOK_Click();
    void cmdDelete_Click();
    void cmdAddQueries_Click();
    void cmdDestination_Click();
    void cmdParameters_Click();
    void cmdCancel_Click();

    static QColor markColour() { return QColor(255, 255, 0); }
    static QColor inactiveListColour() { return QColor(192, 192, 192); }
    static QString namePlaceholder() { return QStringLiteral("Enter report name here..."); }
    static QString descriptionPlaceholder();

private:
    // The report the dialog shows (ReportStore::NoID for none).
    qint32 shownReportID() const;
    std::unique_ptr<Ui::frmOutputReport> m_ui;
    EditorSupport::ControlEvents* m_events = nullptr;
};
