#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class frmChangePassword;
}

// Password Maintenance: the current password (or the master pass phrase) and the new one twice.
class frmChangePassword : public QDialog {
    Q_OBJECT
public:
    explicit frmChangePassword(QWidget* parent = nullptr);
    ~frmChangePassword() override;

private slots:
    void cmdOK_Click();

private:
    std::unique_ptr<Ui::frmChangePassword> ui;
};
