#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Every message box, input box and file dialog of both programs goes through this service.
// Styles and answers use the classic message-box codes the program's texts are written for:
//   buttons  0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel
//   icon     16 critical, 32 question, 48 exclamation, 64 information
//   default  0 first, 256 second, 512 third button
//   answers  1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No
//
// Tests switch it to scripted mode: nothing is shown, answers come from a queue, and every box
// is recorded. With an empty queue a box takes its default button (as if Enter were pressed)
// and a dialog is cancelled.
namespace vb {
enum Answer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
enum Style {
    OKOnly = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton1 = 0,
    DefaultButton2 = 256,
    DefaultButton3 = 512
};
} // namespace vb

struct FileDialogRequest {
    QString title;
    QString filter;      // "Description|*.ext|Other|*.a;*.b"
    int filterIndex = 1; // 1-based
    QString initialDir;
    QString fileName;
    bool pathMustExist = false;
};

class MessageService {
public:
    struct Shown {
        QString kind; // "message", "input", "open", "save"
        QString prompt;
        QString title;
        int style = 0;
        int answer = 0;      // message boxes
        QString text;        // input and file dialogs: what was returned
        QString defaultText; // input boxes; file dialogs: the proposed file name
        QString filter;      // file dialogs
        QString initialDir;  // file dialogs
    };

    // Shows a message box; returns the pressed button's answer code. Closing the box with Escape
    // or its frame answers Cancel where there is a Cancel button, else the only/last button.
    static int MsgBox(const QString& prompt, int style = 0, const QString& title = QString());

    // Tells the user something in a box with an OK button without waiting for it to be closed: for
    // what is said while work goes on that must not stand still behind a box (a run, a delete). One
    // such box is up at a time; a second notice takes its place. It takes clicks and keys even while
    // the program drops all other input (the window of a notice carries kNoticeProperty). Recorded
    // as kind "notice", answered OK.
    static void Notice(const QString& prompt, int style = 0, const QString& title = QString());
    static constexpr const char* kNoticeProperty = "messageServiceNotice";
    // Takes the notice away once what it speaks of is over (the run it says goes on has ended), when it
    // still says `prompt`; a notice that says something else stays.
    static void EndNotice(const QString& prompt);

    // Shows an input box; returns the typed text, or an empty text when cancelled.
    static QString InputBox(const QString& prompt, const QString& title = QString(),
                            const QString& defaultText = QString(), bool password = false);

    // File dialogs; return the chosen path, or an empty text when cancelled.
    static QString GetOpenFileName(const FileDialogRequest& request);
    static QString GetSaveFileName(const FileDialogRequest& request);

    // What actually shows boxes and dialogs; the programs install the widget presenter at start.
    // Without a presenter (and in scripted mode) boxes take their default answers.
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual int messageBox(const QString& prompt, int style, const QString& title) = 0;
        // nullopt when cancelled
        virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                                const QString& defaultText, bool password) = 0;
        virtual QString fileDialog(bool save, const FileDialogRequest& request) = 0;
        // Shows a notice and returns at once; a presenter without its own shows none.
        virtual void notice(const QString& prompt, int style, const QString& title) {
            (void)prompt;
            (void)style;
            (void)title;
        }
        // Closes the notice shown, when it still says `prompt`.
        virtual void endNotice(const QString& prompt) { (void)prompt; }
    };
    static void setPresenter(Presenter* presenter);

    // Title used when a caller passes none.
    static void setDefaultTitle(const QString& title);
    static QString defaultTitle();

    // --- test seam ---
    static void setScripted(bool scripted);
    static bool isScripted();
    static void queueAnswer(int answer);        // next message box
    static void queueText(const QString& text); // next input box or file dialog ("" = cancel)
    // Dialogs with fields of their own (the password dialogs): in scripted mode the values typed
    // into their fields, in field order, come from this queue; a cancelled (or unqueued) form
    // closes as Cancel would. The dialog records itself as kind "form", titled with its name.
    static void queueForm(const QStringList& fieldValues);
    static void queueFormCancel();
    static std::optional<QStringList> nextForm(const QString& formName, const QString& prompt);

    static QList<Shown> shown();
    static Shown lastShown();
    static void clear(); // forget queued answers and what was shown

    // Converts "Desc|*.a;*.b|..." into Qt's "Desc (*.a *.b);;..." form.
    static QString toQtFilter(const QString& filter, int filterIndex, QString* selected);

    // Answer of a box of this style when Enter is pressed.
    static int defaultAnswer(int style);
};
