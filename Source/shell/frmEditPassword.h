#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class frmEditPassword;
}

// The password prompt shown before a destructive action. Its buttons forward to the password
// module, which keeps the answer.
class frmEditPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmEditPassword(const QString& prompt, QWidget* parent = nullptr);
    ~frmEditPassword() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    std::unique_ptr<Ui::frmEditPassword> ui;
};
