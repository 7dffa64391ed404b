#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class frmAboutEEA;
}

// Help > About of Tabulo: its name, what it is for, its version and who made it. OK, Enter and
// Esc close it.
class frmAboutEEA : public QDialog {
    Q_OBJECT
public:
    explicit frmAboutEEA(QWidget* parent = nullptr);
    ~frmAboutEEA() override;

private slots:
    void cmdOK_Click();

private:
    std::unique_ptr<Ui::frmAboutEEA> ui;
};
