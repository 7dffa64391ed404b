/*
 * Shows the message service's boxes and dialogs with Qt widgets. messageBox turns the style word
 * into a QMessageBox's buttons, icon, default and escape button, and maps the pressed button back
 * to a vb answer. inputBox and fileDialog wrap QInputDialog and QFileDialog. notice and endNotice
 * share one non-modal box through currentNotice: a later notice reuses it, and it is closed only
 * while its text still matches. install registers one static presenter with MessageService.
 */
#include "WidgetMessagePresenter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace {

// Pairs a vb answer with the Qt button that stands for it, in the order the buttons are listed.
struct ButtonSpec {
    int answer;
    QMessageBox::StandardButton qt;
};

QList<ButtonSpec> buttonsOf(int style) {
    // Only the low three bits choose the button set, so icon bits such as vb::Question do not
    // disturb it. Any value with no case gets a single OK.
    switch (style & 7) {
    case vb::OKCancel:
        return {{vb::OK, QMessageBox::Ok}, {vb::Cancel, QMessageBox::Cancel}};
    case vb::AbortRetryIgnore:
        return {{vb::Abort, QMessageBox::Abort},
                {vb::Retry, QMessageBox::Retry},
                {vb::Ignore, QMessageBox::Ignore}};
    case vb::YesNoCancel:
        return {{vb::Yes, QMessageBox::Yes}, {vb::No, QMessageBox::No}, {vb::Cancel, QMessageBox::Cancel}};
    case vb::YesNo:
        return {{vb::Yes, QMessageBox::Yes}, {vb::No, QMessageBox::No}};
    case vb::RetryCancel:
        return {{vb::Retry, QMessageBox::Retry}, {vb::Cancel, QMessageBox::Cancel}};
    default:
        return {{vb::OK, QMessageBox::Ok}};
    }
}

// The active window, or null when none is active, in which case the dialog is top-level.
QWidget* owner() {
    return QApplication::activeWindow();
}

QMessageBox::Icon iconOf(int style) {
    // Bits 0x70 choose the icon; a value with no case shows none.
    switch (style & 0x70) {
    case vb::Critical:
        return QMessageBox::Critical;
    case vb::Question:
        return QMessageBox::Question;
    case vb::Exclamation:
        return QMessageBox::Warning;
    case vb::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int WidgetMessagePresenter::messageBox(const QString& prompt, int style, const QString& title) {
    QMessageBox box(owner());
    box.setWindowTitle(title);
    box.setText(prompt);
    box.setIcon(iconOf(style));
    const auto buttons = buttonsOf(style);
    QMessageBox::StandardButtons set;
    for (const auto& b : buttons)
        set |= b.qt;
    box.setStandardButtons(set);
    // If the default answer names no button of this set, no default is set here and Qt's own
    // choice stands.
    const int def = MessageService::defaultAnswer(style);
    for (const auto& b : buttons)
        if (b.answer == def) box.setDefaultButton(b.qt);
    // Escape and the window frame answer Cancel where there is one, else the last button (OK, No).
    QMessageBox::StandardButton escape = buttons.last().qt;
    for (const auto& b : buttons)
        if (b.answer == vb::Cancel) escape = b.qt;
    box.setEscapeButton(escape);
    box.exec();
    QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    // Closing the box without a click gives NoButton, which is taken as the escape answer; for
    // YesNo, closing answers No.
    if (pressed == QMessageBox::NoButton) pressed = escape;
    for (const auto& b : buttons)
        if (b.qt == pressed) return b.answer;
    // Reached only when the pressed button matches none of the set.
    return vb::Cancel;
}

std::optional<QString> WidgetMessagePresenter::inputBox(const QString& prompt, const QString& title,
                                                        const QString& defaultText, bool password) {
    bool ok = false;
    const QString text = QInputDialog::getText(
        owner(), title, prompt, password ? QLineEdit::Password : QLineEdit::Normal, defaultText, &ok);
    // Cancel gives nullopt, so it stays distinct from accepting an empty text.
    if (!ok) return std::nullopt;
    return text;
}

QString WidgetMessagePresenter::fileDialog(bool save, const FileDialogRequest& r) {
    QString selected;
    // The converted filter also fills selected, which preselects a filter in the dialog and
    // receives the user's choice.
    const QString filter = MessageService::toQtFilter(r.filter, r.filterIndex, &selected);
    QString start = r.initialDir;
    // A name is joined to the folder; for example "C:/data" and "a.xls" give "C:/data/a.xls", and
    // with no folder the name alone is used.
    if (!r.fileName.isEmpty()) start = start.isEmpty() ? r.fileName : start + QLatin1Char('/') + r.fileName;
    QFileDialog::Options options;
    if (save) options |= QFileDialog::DontConfirmOverwrite; // the callers ask themselves
    // Both dialogs return an empty string when cancelled.
    return save ? QFileDialog::getSaveFileName(owner(), r.title, start, filter, &selected, options)
                : QFileDialog::getOpenFileName(owner(), r.title, start, filter, &selected, options);
}

namespace {
// The notice on screen, if any.
QPointer<QMessageBox>& currentNotice() {
    // The QPointer turns null once the box is deleted on close, so the next notice makes a new
    // box.
    static QPointer<QMessageBox> current;
    return current;
}
} // namespace

void WidgetMessagePresenter::notice(const QString& prompt, int style, const QString& title) {
    QPointer<QMessageBox>& current = currentNotice();
    // An open notice is reused: a second notice replaces the first one's title, text and icon
    // rather than stacking a second box.
    if (!current) {
        // Owned by the window in front (a modal window's own child is not kept from input by it); it
        // goes when closed, or with that window.
        QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : owner();
        current = new QMessageBox(parent);
        current->setAttribute(Qt::WA_DeleteOnClose);
        current->setWindowModality(Qt::NonModal);
        current->setProperty(MessageService::kNoticeProperty, true);
        // Only OK; the box is non-modal, so the caller does not wait for an answer.
        current->setStandardButtons(QMessageBox::Ok);
    }
    current->setWindowTitle(title);
    current->setText(prompt);
    current->setIcon(iconOf(style));
    current->show();
    current->raise();
    // Brought to the front on every notice, including when an existing box is reused.
    current->activateWindow();
}

void WidgetMessagePresenter::endNotice(const QString& prompt) {
    QPointer<QMessageBox>& current = currentNotice();
    // Closes only when the box still shows this prompt, so ending an older notice leaves a newer
    // message that replaced it on screen.
    if (current && current->text() == prompt) current->close();
}

void WidgetMessagePresenter::install() {
    // A function-local static lives until the program ends; a repeated install registers the same
    // instance again.
    static WidgetMessagePresenter presenter;
    MessageService::setPresenter(&presenter);
}
