#pragma once

#include "PersonPickerWindow.h"

#include <memory>

namespace Ui {
class frmEditHarvesters;
}

// The picker of a catch interview's other harvesters; the module basEditHarvesters opens it.
class frmEditHarvesters : public PersonPickerWindow {
    Q_OBJECT
public:
    explicit frmEditHarvesters(QWidget* parent = nullptr);
    ~frmEditHarvesters() override;

    Ui::frmEditHarvesters& controls() { return *ui; }

public slots:
    void cmdEdit_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    std::unique_ptr<Ui::frmEditHarvesters> ui;
};
