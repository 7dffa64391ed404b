/*
 * Declares the first-run password dialog. The class neither owns nor frees the
 * InitialPasswordResult the caller passes in, and the caller must keep it alive while the dialog
 * is open.
 */
#pragma once

#include <QDialog>
#include <memory>

struct InitialPasswordResult;

namespace Ui {
class frmSetInitialPassword;
}

// The first-run dialog: choose the system password.
class frmSetInitialPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmSetInitialPassword(InitialPasswordResult* result, QWidget* parent = nullptr);
    ~frmSetInitialPassword() override;

private slots:
    void cmdOK_Click();

private:
    std::unique_ptr<Ui::frmSetInitialPassword> ui;
    InitialPasswordResult* m_result;
};
