#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class frmAbout;
}

// Help > About: the program's title and version, the people behind it, and the way to the
// system information program. OK, Enter and Esc close it.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
    ~frmAbout() override;

    // "3.1.4": major, minor and revision of the running program.
    static QString versionText();

private slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();

private:
    void Form_Load();

    std::unique_ptr<Ui::frmAbout> ui;
};
