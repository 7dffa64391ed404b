#pragma once

#include "MessageService.h"

// Shows the message service's boxes and dialogs with Qt widgets, owned by the active window.
class WidgetMessagePresenter : public MessageService::Presenter {
public:
    int messageBox(const QString& prompt, int style, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                    bool password) override;
    QString fileDialog(bool save, const FileDialogRequest& request) override;
    void notice(const QString& prompt, int style, const QString& title) override;
    void endNotice(const QString& prompt) override;

    // Installs one presenter for the life of the program.
    static void install();
};
