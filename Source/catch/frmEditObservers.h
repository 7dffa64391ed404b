#pragma once

#include "PersonPickerWindow.h"

#include <memory>

namespace Ui {
class frmEditObservers;
}

// The picker of a survey record's other observers; the module basEditObservers opens it with
// the caller's prompt and record kind.
class frmEditObservers : public PersonPickerWindow {
    Q_OBJECT
public:
    explicit frmEditObservers(QWidget* parent = nullptr);
    ~frmEditObservers() override;

    Ui::frmEditObservers& controls() { return *ui; }

    void setPrompt(const QString& prompt);
    void setEditItemName(const QString& recordKind); // caption "Edit Observers for the current <kind>"

public slots:
    void cmdEdit_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    std::unique_ptr<Ui::frmEditObservers> ui;
};
