/*
 * Draws the explorer's pictures with QPainter instead of loading files and hands them out as
 * QIcons. A key is turned into a position by a fixed table, and a position into a drawing
 * function. `render` paints that drawing onto a transparent pixmap of the asked size. `image`
 * bundles 16, 24 and 32 pixel versions of one picture, while `nodeIcon` pairs a normal picture
 * with a selected one. Unknown keys map to position 0, and any position without a drawing gives a
 * blank transparent picture rather than an error.
 */
#include "ExplorerImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;

// Every drawing is written in 16x16 units and the scale maps them onto the pixmap: at size 24 the
// factor is 1.5, so a rectangle from 1.5 to 14.5 lands at 2.25 to 21.75. An empty Drawing leaves
// the pixmap fully transparent.
QPixmap render(const Drawing& draw, int size = 16) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    if (draw) draw(p);
    p.end();
    return pm;
}

// Shared outline pen; its width is in drawing units, so it grows with the scale set in render.
QPen pen(const QColor& c, qreal w = 0.9) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A 13x9 frame with a darker 3-unit header band, split into cells by two vertical lines and one
// horizontal line below the band.
void tableRow(QPainter& p) {
    p.setPen(pen(QColor(70, 90, 120)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.setBrush(QColor(120, 150, 200));
    p.drawRect(QRectF(1.5, 3.5, 13, 3));
    p.drawLine(QPointF(6, 6.5), QPointF(6, 12.5));
    p.drawLine(QPointF(10.5, 6.5), QPointF(10.5, 12.5));
    p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
}

// The tail is drawn before the body so the body's fill covers the joint where the two overlap.
void fish(QPainter& p) {
    QPainterPath body;
    body.moveTo(1.5, 8);
    body.cubicTo(4, 3.5, 10, 3.5, 12, 8);
    body.cubicTo(10, 12.5, 4, 12.5, 1.5, 8);
    QPainterPath tail;
    tail.moveTo(11.5, 8);
    tail.lineTo(15, 4.5);
    tail.lineTo(15, 11.5);
    tail.closeSubpath();
    p.setPen(pen(QColor(30, 80, 110)));
    p.setBrush(QColor(90, 170, 210));
    p.drawPath(tail);
    p.drawPath(body);
    p.setBrush(QColor(30, 40, 50));
    p.drawEllipse(QPointF(4.5, 7.3), 0.8, 0.8);
}

// The closed folder is the back shape alone; the open one adds a lighter, slanted flap over its
// lower part.
void folder(QPainter& p, bool open) {
    QPainterPath back;
    back.moveTo(1, 3.5);
    back.lineTo(5.5, 3.5);
    back.lineTo(7, 5);
    back.lineTo(14, 5);
    back.lineTo(14, 13.5);
    back.lineTo(1, 13.5);
    back.closeSubpath();
    p.setPen(pen(QColor(150, 110, 20)));
    p.setBrush(QColor(232, 186, 64));
    p.drawPath(back);
    if (open) {
        QPainterPath flap;
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13.5, 13.5);
        flap.lineTo(1, 13.5);
        flap.closeSubpath();
        p.setBrush(QColor(250, 214, 110));
        p.drawPath(flap);
    }
}

// The thick handle is drawn first, so the filled lens covers its inner end.
void magnifier(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 70), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    p.setPen(pen(QColor(50, 60, 80), 1.4));
    p.setBrush(QColor(200, 230, 250));
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
}

void edited(QPainter& p) {
    p.setPen(QPen(QColor(20, 130, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.5, 12.5);
    tick.lineTo(13.5, 3.5);
    p.drawPath(tick);
}

void exitDoor(QPainter& p) {
    p.setPen(pen(QColor(90, 60, 30)));
    p.setBrush(QColor(170, 120, 70));
    p.drawRect(QRectF(2.5, 1.5, 7, 13));
    p.setPen(QPen(QColor(180, 30, 30), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(8, 8), QPointF(15, 8));
    p.drawLine(QPointF(12.5, 5.5), QPointF(15, 8));
    p.drawLine(QPointF(12.5, 10.5), QPointF(15, 8));
}

// On and off differ only in colour; the grey base is the same for both.
void bulb(QPainter& p, bool on) {
    p.setPen(pen(on ? QColor(160, 120, 0) : QColor(110, 110, 110)));
    p.setBrush(on ? QColor(255, 220, 60) : QColor(215, 215, 215));
    p.drawEllipse(QPointF(8, 6.5), 4.5, 4.5);
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(6, 11, 4, 3));
}

void refresh(QPainter& p) {
    p.setPen(QPen(QColor(30, 110, 60), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // QPainter arc angles are in sixteenths of a degree. Two 150-degree arcs starting at 30 and
    // 210 degrees leave two 30-degree gaps, where the arrowheads below are placed.
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 150 * 16);
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 210 * 16, 150 * 16);
    p.setBrush(QColor(30, 110, 60));
    QPainterPath a;
    a.moveTo(13.5, 2.5);
    a.lineTo(13.5, 6.5);
    a.lineTo(9.5, 5.5);
    a.closeSubpath();
    p.drawPath(a);
    QPainterPath b;
    b.moveTo(2.5, 13.5);
    b.lineTo(2.5, 9.5);
    b.lineTo(6.5, 10.5);
    b.closeSubpath();
    p.drawPath(b);
}

// Used for both 95 (empty, pale fill) and 97 (on, green fill).
void dot(QPainter& p, bool on) {
    p.setPen(pen(on ? QColor(20, 110, 40) : QColor(120, 120, 120)));
    p.setBrush(on ? QColor(60, 190, 80) : QColor(245, 245, 245));
    p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
}

// arcTo starting at 180 degrees and sweeping 180 draws the bottom half of an ellipse. The top
// ellipse is drawn last so it closes the body's open top.
void database(QPainter& p) {
    p.setPen(pen(QColor(50, 70, 120)));
    p.setBrush(QColor(150, 175, 225));
    QPainterPath body;
    body.moveTo(2.5, 4);
    body.lineTo(2.5, 12.5);
    body.arcTo(QRectF(2.5, 10.5, 11, 4), 180, 180);
    body.lineTo(13.5, 4);
    p.drawPath(body);
    p.setBrush(QColor(190, 205, 240));
    p.drawEllipse(QRectF(2.5, 2, 11, 4));
}

// Built once, on first use. Positions 25 and 82 have no key and can only be reached by number.
const QHash<QString, int>& keys() {
    static const QHash<QString, int> k = {{QStringLiteral("FolderClosed"), 62},
                                          {QStringLiteral("FolderView"), 63},
                                          {QStringLiteral("Find"), 80},
                                          {QStringLiteral("Exit"), 86},
                                          {QStringLiteral("LightOn"), 92},
                                          {QStringLiteral("Sort2"), 94},
                                          {QStringLiteral("EmptyDot"), 95},
                                          {QStringLiteral("OnDot"), 97},
                                          {QStringLiteral("LightOff"), 98},
                                          {QStringLiteral("TopSelected"), 107},
                                          {QStringLiteral("ExplorerTopmostFish"), 36}};
    return k;
}

// Any position not listed gets an empty Drawing, which render leaves blank.
Drawing drawingAt(int position) {
    switch (position) {
    case 25:
        return tableRow;
    case 36:
        return fish;
    case 62:
        return [](QPainter& p) { folder(p, false); };
    case 63:
        return [](QPainter& p) { folder(p, true); };
    case 80:
        return magnifier;
    case 82:
        return edited;
    case 86:
        return exitDoor;
    case 92:
        return [](QPainter& p) { bulb(p, true); };
    case 94:
        return refresh;
    case 95:
        return [](QPainter& p) { dot(p, false); };
    case 97:
        return [](QPainter& p) { dot(p, true); };
    case 98:
        return [](QPainter& p) { bulb(p, false); };
    case 107:
        return database;
    default:
        return {};
    }
}

} // namespace

// One pixmap per size; QIcon chooses among them by the size a view asks for.
QIcon ExplorerImages::image(int position) {
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(render(drawingAt(position), size));
    return icon;
}

QIcon ExplorerImages::image(const QString& key) {
    return image(position(key));
}

// Unknown keys give 0, a position with no drawing, so they yield a blank picture.
int ExplorerImages::position(const QString& key) {
    return keys().value(key, 0);
}

// Both pictures are 16 pixels: the Normal one shows while unselected, the Selected one while the
// node is selected.
QIcon ExplorerImages::nodeIcon(int image, int selectedImage) {
    QIcon icon;
    icon.addPixmap(render(drawingAt(image)), QIcon::Normal);
    icon.addPixmap(render(drawingAt(selectedImage)), QIcon::Selected);
    return icon;
}

QIcon ExplorerImages::nodeIcon(const QString& image, const QString& selectedImage) {
    return nodeIcon(position(image), position(selectedImage));
}
