#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class frmBootOptions;
}

// The bootstrap replications dialog: shows a definition's replication count and lets the user
// confirm or change it. It writes nothing to the database; basBootOptions keeps the count.
class frmBootOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmBootOptions(QWidget* parent = nullptr);
    ~frmBootOptions() override;

    Ui::frmBootOptions& controls() { return *ui; }

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    std::unique_ptr<Ui::frmBootOptions> ui;
};
