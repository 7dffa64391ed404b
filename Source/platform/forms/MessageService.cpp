#include "MessageService.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <deque>

namespace {

struct State {
    bool scripted = false;
    std::deque<int> answers;
    std::deque<QString> texts;
    QList<MessageService::Shown> shown;
    QString defaultTitle = QStringLiteral("Vostra");
};

State& state() {
    static State s;
    return s;
}

struct ButtonSpec {
    int answer;
    QMessageBox::StandardButton qt;
};

QList<ButtonSpec> buttonsOf(int style) {
    switch (style & 7) {
    case vb::OKCancel: return {{vb::OK, QMessageBox::Ok}, {vb::Cancel, QMessageBox::Cancel}};
    case vb::AbortRetryIgnore:
        return {{vb::Abort, QMessageBox::Abort}, {vb::Retry, QMessageBox::Retry}, {vb::Ignore, QMessageBox::Ignore}};
    case vb::YesNoCancel:
        return {{vb::Yes, QMessageBox::Yes}, {vb::No, QMessageBox::No}, {vb::Cancel, QMessageBox::Cancel}};
    case vb::YesNo: return {{vb::Yes, QMessageBox::Yes}, {vb::No, QMessageBox::No}};
    case vb::RetryCancel: return {{vb::Retry, QMessageBox::Retry}, {vb::Cancel, QMessageBox::Cancel}};
    default: return {{vb::OK, QMessageBox::Ok}};
    }
}

int defaultAnswer(int style) {
    const auto buttons = buttonsOf(style);
    const int index = std::min<int>((style >> 8) & 3, int(buttons.size()) - 1);
    return buttons[index].answer;
}

QString titleOr(const QString& title) { return title.isEmpty() ? state().defaultTitle : title; }

QWidget* owner() { return qApp ? QApplication::activeWindow() : nullptr; }

} // namespace

void MessageService::setDefaultTitle(const QString& title) { state().defaultTitle = title; }
QString MessageService::defaultTitle() { return state().defaultTitle; }

int MessageService::MsgBox(const QString& prompt, int style, const QString& title) {
    Shown s{QStringLiteral("message"), prompt, titleOr(title), style, 0, {}, {}, {}, {}};
    if (state().scripted) {
        s.answer = defaultAnswer(style);
        if (!state().answers.empty()) {
            s.answer = state().answers.front();
            state().answers.pop_front();
        }
        state().shown << s;
        return s.answer;
    }

    QMessageBox box(owner());
    box.setWindowTitle(s.title);
    box.setText(prompt);
    switch (style & 0x70) {
    case vb::Critical: box.setIcon(QMessageBox::Critical); break;
    case vb::Question: box.setIcon(QMessageBox::Question); break;
    case vb::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case vb::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    const auto buttons = buttonsOf(style);
    QMessageBox::StandardButtons set;
    for (const auto& b : buttons) set |= b.qt;
    box.setStandardButtons(set);
    const int def = defaultAnswer(style);
    for (const auto& b : buttons)
        if (b.answer == def) box.setDefaultButton(b.qt);
    // Escape: Cancel where there is one, otherwise the last button (OK, No).
    QMessageBox::StandardButton escape = buttons.last().qt;
    for (const auto& b : buttons)
        if (b.answer == vb::Cancel) escape = b.qt;
    box.setEscapeButton(escape);
    box.exec();
    QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    if (pressed == QMessageBox::NoButton) pressed = escape;
    s.answer = vb::Cancel;
    for (const auto& b : buttons)
        if (b.qt == pressed) s.answer = b.answer;
    state().shown << s;
    return s.answer;
}

QString MessageService::InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                 bool password) {
    Shown s{QStringLiteral("input"), prompt, titleOr(title), 0, 0, {}, defaultText, {}, {}};
    if (state().scripted) {
        if (!state().texts.empty()) {
            s.text = state().texts.front();
            state().texts.pop_front();
        }
        state().shown << s;
        return s.text;
    }
    bool ok = false;
    const QString text = QInputDialog::getText(owner(), s.title, prompt, password ? QLineEdit::Password : QLineEdit::Normal,
                                               defaultText, &ok);
    s.text = ok ? text : QString();
    // Never record a secret that was typed.
    Shown logged = s;
    if (password) logged.text = QStringLiteral("*");
    state().shown << logged;
    return s.text;
}

QString MessageService::toQtFilter(const QString& filter, int filterIndex, QString* selected) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
        // Qt reads the patterns from the parentheses; add them when the description lacks them.
        if (!desc.contains(QLatin1Char('('))) desc += QStringLiteral(" (") + patterns + QLatin1Char(')');
        else desc = desc.left(desc.indexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
        out << desc;
    }
    if (selected) *selected = out.value(filterIndex - 1);
    return out.join(QStringLiteral(";;"));
}

namespace {
QString fileDialog(const QString& kind, const FileDialogRequest& r) {
    MessageService::Shown s{kind, {}, r.title, 0, 0, {}, r.fileName, r.filter, r.initialDir};
    if (state().scripted) {
        if (!state().texts.empty()) {
            s.text = state().texts.front();
            state().texts.pop_front();
        }
        state().shown << s;
        return s.text;
    }
    QString selected;
    const QString filter = MessageService::toQtFilter(r.filter, r.filterIndex, &selected);
    QString start = r.initialDir;
    if (!r.fileName.isEmpty()) start = start.isEmpty() ? r.fileName : start + QLatin1Char('/') + r.fileName;
    QFileDialog::Options options;
    if (kind == QLatin1String("save")) options |= QFileDialog::DontConfirmOverwrite; // callers ask themselves
    s.text = kind == QLatin1String("open")
                 ? QFileDialog::getOpenFileName(owner(), r.title, start, filter, &selected, options)
                 : QFileDialog::getSaveFileName(owner(), r.title, start, filter, &selected, options);
    state().shown << s;
    return s.text;
}
} // namespace

QString MessageService::GetOpenFileName(const FileDialogRequest& request) {
    return fileDialog(QStringLiteral("open"), request);
}

QString MessageService::GetSaveFileName(const FileDialogRequest& request) {
    return fileDialog(QStringLiteral("save"), request);
}

void MessageService::setScripted(bool scripted) { state().scripted = scripted; }
bool MessageService::isScripted() { return state().scripted; }
void MessageService::queueAnswer(int answer) { state().answers.push_back(answer); }
void MessageService::queueText(const QString& text) { state().texts.push_back(text); }
QList<MessageService::Shown> MessageService::shown() { return state().shown; }
MessageService::Shown MessageService::lastShown() { return state().shown.isEmpty() ? Shown{} : state().shown.last(); }

void MessageService::clear() {
    state().answers.clear();
    state().texts.clear();
    state().shown.clear();
}
