#pragma once

#include "AppError.h"

#include <QDialog>
#include <memory>

namespace Ui {
class frmSimpleFind;
}

// "Filter": the criteria that restrict the explorer's listing of one survey topic. The dialog only
// collects them (basFindItem holds what it returns); it never touches the listing. After Find Now
// it stays loaded, hidden, so that its lists, ticks and texts are there at the next showing.
class frmSimpleFind : public QDialog {
    Q_OBJECT
public:
    explicit frmSimpleFind(QWidget* parent = nullptr);
    ~frmSimpleFind() override;

    Ui::frmSimpleFind* ui() const { return m_ui.get(); }

    void cmdFind_Click();
    void cmdClearAll_Click();
    void cmdSelectAll_Click();
    void cmdClose_Click();
    // The All boxes, on every change of their value (by the user or by code).
    void chkAllLOCATIONS_Click();
    void chkAllGearTypes_Click();
    void chkAllObservers_Click();
    bool ListsHaveSelections() const;

    // Escape and the window's close box act as Close.
    void reject() override;

private:
    void trap(const char* control, const AppError& e);

    std::unique_ptr<Ui::frmSimpleFind> m_ui;
};
