/*
 * Opens an e-mail address through the desktop and supplies the link's look. open() builds a
 * "mailto:" URL and hands it to a replaceable opener, falling back to QDesktopServices. The
 * colours and the cursor are built on each call.
 */
#include "MailLink.h"

#include <QDesktopServices>
#include <QPainter>
#include <QPixmap>

namespace MailLink {

namespace {
// A function-local static, so setOpener() and open() share one opener that is built on first use.
Opener& opener() {
    static Opener o;
    return o;
}
} // namespace

QUrl mailtoUrl(const QString& caption) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes the caption as plain text, leaving the percent-encoding to QUrl.
    url.setPath(caption, QUrl::DecodedMode);
    return url;
}

void open(const QString& caption) {
    const QUrl url = mailtoUrl(caption);
    // An empty std::function tests false, so clearing the opener with setOpener({}) restores the
    // desktop path.
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void setOpener(Opener o) {
    opener() = std::move(o);
}

QColor idleColour() {
    return QColor(0, 0, 0);
}
QColor hoverColour() {
    return QColor(0, 0, 255);
}
QColor pressedColour() {
    return QColor(255, 0, 0);
}

QCursor envelopeCursor() {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(2, 8, 27, 17);
    p.drawLine(2, 8, 15, 18);
    p.drawLine(29, 8, 16, 18);
    p.end();
    // The hotspot (2, 8) is the envelope rectangle's top-left corner.
    return QCursor(picture, 2, 8);
}

} // namespace MailLink
