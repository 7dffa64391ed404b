#pragma once

#include <QColor>
#include <QCursor>
#include <QString>
#include <QUrl>
#include <functional>

// The mail link of the users dialog: a label showing an e-mail address that opens the user's mail
// program with a new message to it. The address goes to the desktop as a "mailto:" URL through
// Qt's URL opener; it never passes through a shell.
namespace MailLink {

// "mailto:" followed by the caption, the caption being the whole address: characters that would
// start a query or fragment ("?", "#") or are not allowed in a URL are percent-encoded, so the
// text cannot add headers or attachments to the message.
QUrl mailtoUrl(const QString& caption);

// Hands the link's URL to the desktop. The result is not examined: when the desktop cannot open
// the address nothing is shown.
void open(const QString& caption);

// Test seam: receives the URL in place of the desktop (empty = QDesktopServices::openUrl).
using Opener = std::function<bool(const QUrl&)>;
void setOpener(Opener opener);

// The link's colours: black when idle, pure blue while the mouse is over it, pure red while a
// button is held down on it.
QColor idleColour();
QColor hoverColour();
QColor pressedColour();

// The pointer over the link: an envelope.
QCursor envelopeCursor();

// How often a hover checks whether the cursor has left the link.
inline constexpr int kHoverPollMs = 100;

} // namespace MailLink
