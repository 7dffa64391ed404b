/*
 * Keeps one state for the whole program behind every box and dialog: the installed presenter, the
 * scripted flag, the queues and the list of what was shown. Each call fills a Shown record and
 * takes its result from the presenter or, when scripted or without a presenter, from a queue or a
 * default. It then appends the record. Forms never reach the presenter and always come from their
 * queue.
 */
#include "MessageService.h"

#include <deque>

namespace {

// answers feed message boxes, texts feed input boxes and both file dialogs, forms feed nextForm;
// clear() empties these and shown but leaves the flag, presenter and title.
struct State {
    bool scripted = false;
    MessageService::Presenter* presenter = nullptr;
    std::deque<int> answers;
    std::deque<QString> texts;
    std::deque<std::optional<QStringList>> forms;
    QList<MessageService::Shown> shown;
    QString defaultTitle = QStringLiteral("Vostra");
};

State& state() {
    static State s;
    return s;
}

QString titleOr(const QString& title) {
    return title.isEmpty() ? state().defaultTitle : title;
}

// Scripted mode wins over an installed presenter, so tests never reach a real box.
bool showsNothing() {
    return state().scripted || !state().presenter;
}

// An empty queue gives an empty text, which callers read as cancelled.
QString nextText() {
    if (state().texts.empty()) return {};
    QString t = state().texts.front();
    state().texts.pop_front();
    return t;
}

} // namespace

int MessageService::defaultAnswer(int style) {
    // Each row lists a button set's answers in button order, padded to three places by repeating
    // the last answer.
    static const int sets[6][3] = {{vb::OK, vb::OK, vb::OK},           {vb::OK, vb::Cancel, vb::Cancel},
                                   {vb::Abort, vb::Retry, vb::Ignore}, {vb::Yes, vb::No, vb::Cancel},
                                   {vb::Yes, vb::No, vb::No},          {vb::Retry, vb::Cancel, vb::Cancel}};
    // Example: YesNo | Question | DefaultButton2 is 4 + 32 + 256 = 292; 292 & 7 is 4, the Yes/No
    // row, and (292 >> 8) & 3 is 1, giving No (7). Icon bits lie above the low three; button codes
    // 6 and 7 fall back to the OK row, and a default of 768 is clamped to the third place.
    const int set = (style & 7) < 6 ? (style & 7) : 0;
    return sets[set][std::min((style >> 8) & 3, 2)];
}

void MessageService::setPresenter(Presenter* presenter) {
    state().presenter = presenter;
}
void MessageService::setDefaultTitle(const QString& title) {
    state().defaultTitle = title;
}
QString MessageService::defaultTitle() {
    return state().defaultTitle;
}

int MessageService::MsgBox(const QString& prompt, int style, const QString& title) {
    Shown s{QStringLiteral("message"), prompt, titleOr(title), style, 0, {}, {}, {}, {}};
    if (showsNothing()) {
        s.answer = defaultAnswer(style);
        // A queued answer, when there is one, replaces the default and is used up.
        if (!state().answers.empty()) {
            s.answer = state().answers.front();
            state().answers.pop_front();
        }
    } else {
        s.answer = state().presenter->messageBox(prompt, style, s.title);
    }
    state().shown << s;
    return s.answer;
}

void MessageService::Notice(const QString& prompt, int style, const QString& title) {
    Shown s{QStringLiteral("notice"), prompt, titleOr(title), style, vb::OK, {}, {}, {}, {}};
    // Recorded whether or not anything is shown.
    if (!showsNothing()) state().presenter->notice(prompt, style, s.title);
    state().shown << s;
}

void MessageService::EndNotice(const QString& prompt) {
    if (!showsNothing()) state().presenter->endNotice(prompt);
}

QString MessageService::InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                 bool password) {
    Shown s{QStringLiteral("input"), prompt, titleOr(title), 0, 0, {}, defaultText, {}, {}};
    QString text;
    if (showsNothing())
        text = nextText();
    else
        text = state().presenter->inputBox(prompt, s.title, defaultText, password).value_or(QString());
    // Never keep a secret that was typed.
    s.text = password && !text.isEmpty() ? QStringLiteral("*") : text;
    // An empty text stays empty in the record, so a cancel can be told from a typed password.
    state().shown << s;
    return text;
}

QString MessageService::GetOpenFileName(const FileDialogRequest& r) {
    // The title is recorded as given, without falling back to the default title.
    Shown s{QStringLiteral("open"), {}, r.title, 0, 0, {}, r.fileName, r.filter, r.initialDir};
    s.text = showsNothing() ? nextText() : state().presenter->fileDialog(false, r);
    state().shown << s;
    return s.text;
}

QString MessageService::GetSaveFileName(const FileDialogRequest& r) {
    Shown s{QStringLiteral("save"), {}, r.title, 0, 0, {}, r.fileName, r.filter, r.initialDir};
    s.text = showsNothing() ? nextText() : state().presenter->fileDialog(true, r);
    state().shown << s;
    return s.text;
}

QString MessageService::toQtFilter(const QString& filter, int filterIndex, QString* selected) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read in pairs and an odd last part is dropped: "Text (*.txt)|*.txt;*.log|All|*.*"
    // gives "Text (*.txt *.log);;All (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
        // Qt reads the patterns from the parentheses, so they are always written last.
        if (desc.contains(QLatin1Char('('))) desc = desc.left(desc.indexOf(QLatin1Char('('))).trimmed();
        out << desc + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    // filterIndex is 1-based; an index outside the list leaves *selected empty.
    if (selected) *selected = out.value(filterIndex - 1);
    return out.join(QStringLiteral(";;"));
}

void MessageService::queueForm(const QStringList& fieldValues) {
    state().forms.push_back(fieldValues);
}
void MessageService::queueFormCancel() {
    state().forms.push_back(std::nullopt);
}

std::optional<QStringList> MessageService::nextForm(const QString& formName, const QString& prompt) {
    Shown s{QStringLiteral("form"), prompt, formName, 0, 0, {}, {}, {}, {}};
    std::optional<QStringList> values;
    // The queue is used whether or not scripted mode is on; an empty queue gives nullopt, recorded
    // as Cancel.
    if (!state().forms.empty()) {
        values = state().forms.front();
        state().forms.pop_front();
    }
    s.answer = values ? vb::OK : vb::Cancel;
    state().shown << s;
    return values;
}

void MessageService::setScripted(bool scripted) {
    state().scripted = scripted;
}
bool MessageService::isScripted() {
    return state().scripted;
}
void MessageService::queueAnswer(int answer) {
    state().answers.push_back(answer);
}
void MessageService::queueText(const QString& text) {
    state().texts.push_back(text);
}
QList<MessageService::Shown> MessageService::shown() {
    return state().shown;
}
MessageService::Shown MessageService::lastShown() {
    // With nothing shown yet, a default Shown comes back, with an empty kind and answer 0.
    return state().shown.isEmpty() ? Shown{} : state().shown.last();
}

void MessageService::clear() {
    state().answers.clear();
    state().texts.clear();
    state().forms.clear();
    state().shown.clear();
}
