/*
 * A modal password prompt that shows the caller's question beside a warning icon. It hands the
 * typed text to basEditPassword::frmEditPassword_OnOK, which decides whether the answer is
 * accepted. A refused answer keeps the dialog open and selects the text for retyping. An event
 * filter on the password box limits how much can be typed.
 */
#include "frmEditPassword.h"

#include "basEditPassword.h"
#include "ui_frmEditPassword.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>

frmEditPassword::frmEditPassword(const QString& prompt, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmEditPassword>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    ui->imgLogo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    ui->lblPrompt->setText(prompt);
    // The dialog filters its own password box, so eventFilter below sees every key before the box
    // does.
    ui->txtPassword->installEventFilter(this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmEditPassword::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmEditPassword::cmdCancel_Click);
}

frmEditPassword::~frmEditPassword() = default;

bool frmEditPassword::eventFilter(QObject* watched, QEvent* event) {
    // A key typed into a box already holding more than 30 characters is dropped, Backspace too;
    // Delete and the selection still work.
    if (watched == ui->txtPassword && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Backspace counts as typing, and so does any printable character without Ctrl or Alt.
        // Delete, arrows and shortcuts such as Ctrl+A are not counted, so they still work on a
        // full box.
        const bool typing = key->key() == Qt::Key_Backspace ||
                            (!key->text().isEmpty() && key->text().at(0).isPrint() &&
                             !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
        // The test uses the length before the key is applied. With a limit of N, the box can still
        // grow to N+1 characters before keys are dropped.
        if (typing && ui->txtPassword->text().size() > basEditPassword::kPromptTypingLimit) {
            QApplication::beep();
            // Returning true consumes the key, so the box never receives it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmEditPassword::cmdOK_Click() {
    if (basEditPassword::frmEditPassword_OnOK(ui->txtPassword->text())) {
        accept();
        return;
    }
    // After a refused answer, the old text is selected so the next keystroke replaces it.
    ui->txtPassword->setFocus();
    ui->txtPassword->selectAll();
}

void frmEditPassword::cmdCancel_Click() {
    reject();
}
