/*
 * Paints antialiased 16×16 icons for a fixed set of string keys and caches each pixmap in a
 * function-static hash on first request. Each call returns a fresh QIcon built from the cached
 * pixmap. draw chooses the painting helper by exact key match; an unknown key gives a transparent
 * blank pixmap, which is cached like any other. nodeIcon adds a second picture as the icon's
 * Selected mode.
 */
#include "AssistantImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap canvas() {
    QPixmap pm(16, 16);
    // Transparent, so an unknown key or any unpainted area stays see-through on any row
    // background.
    pm.fill(Qt::transparent);
    return pm;
}

// Round caps and joins throughout; 0.9 is the stroke width for every helper call that gives none.
QPen pen(const QColor& c, qreal w = 0.9) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void database(QPainter& p) {
    p.setPen(pen(QColor(110, 40, 40)));
    p.setBrush(QColor(190, 70, 60));
    p.drawRect(QRectF(3, 4, 10, 9));
    p.setBrush(QColor(225, 120, 100));
    // The top ellipse is drawn after the body and covers the rectangle's upper edge, so the shape
    // reads as a cylinder.
    p.drawEllipse(QRectF(3, 1.8, 10, 4.4));
    p.setPen(pen(Qt::white, 1.2));
    p.drawLine(QPointF(5.5, 7.5), QPointF(8, 11.5));
    p.drawLine(QPointF(8, 11.5), QPointF(10.5, 7.5));
}

void eye(QPainter& p) {
    QPainterPath lid;
    lid.moveTo(1, 8);
    lid.cubicTo(4, 3, 12, 3, 15, 8);
    lid.cubicTo(12, 13, 4, 13, 1, 8);
    p.setPen(pen(QColor(40, 60, 90)));
    p.setBrush(Qt::white);
    p.drawPath(lid);
    p.setBrush(QColor(50, 110, 190));
    p.drawEllipse(QPointF(8, 8), 2.6, 2.6);
    p.setBrush(QColor(20, 20, 30));
    p.drawEllipse(QPointF(8, 8), 1.1, 1.1);
}

void tables(QPainter& p) {
    p.setPen(pen(QColor(70, 90, 120)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.setBrush(QColor(120, 150, 200));
    // The header band shares the outline's top edge; the column lines start at y 6.5, the band's
    // bottom.
    p.drawRect(QRectF(1.5, 3.5, 13, 3));
    p.drawLine(QPointF(6, 6.5), QPointF(6, 12.5));
    p.drawLine(QPointF(10.5, 6.5), QPointF(10.5, 12.5));
    p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
}

void book(QPainter& p) {
    p.setPen(pen(QColor(60, 70, 40)));
    p.setBrush(QColor(250, 248, 235));
    QPainterPath left;
    left.moveTo(8, 4.5);
    left.cubicTo(6, 3, 3, 3, 1, 4);
    left.lineTo(1, 13);
    left.cubicTo(3, 12, 6, 12, 8, 13.5);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(8, 4.5);
    right.cubicTo(10, 3, 13, 3, 15, 4);
    right.lineTo(15, 13);
    right.cubicTo(13, 12, 10, 12, 8, 13.5);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(pen(QColor(120, 120, 120), 0.6));
    // y runs 6, 7.5, 9, 10.5, giving four text lines on each page.
    for (qreal y = 6; y <= 10.5; y += 1.5) {
        p.drawLine(QPointF(2.5, y), QPointF(6.5, y));
        p.drawLine(QPointF(9.5, y), QPointF(13.5, y));
    }
}

void dot(QPainter& p, bool lit) {
    p.setPen(pen(lit ? QColor(20, 90, 20) : QColor(110, 110, 110)));
    p.setBrush(lit ? QColor(60, 200, 60) : Qt::white);
    p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
}

void bulb(QPainter& p, bool on) {
    p.setPen(pen(QColor(90, 80, 30)));
    p.setBrush(on ? QColor(255, 225, 60) : QColor(220, 220, 210));
    p.drawEllipse(QRectF(3.5, 1.5, 9, 9));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(6, 10.5, 4, 3.5));
    // The two short side rays appear only when the bulb is lit.
    if (on) {
        p.setPen(pen(QColor(230, 160, 0), 0.8));
        p.drawLine(QPointF(1, 6), QPointF(2.5, 6));
        p.drawLine(QPointF(13.5, 6), QPointF(15, 6));
    }
}

QPixmap draw(const QString& key) {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("access"))
        database(p);
    else if (key == QLatin1String("eye"))
        eye(p);
    else if (key == QLatin1String("tableX"))
        tables(p);
    else if (key == QLatin1String("openbook"))
        book(p);
    else if (key == QLatin1String("emptydot"))
        dot(p, false);
    else if (key == QLatin1String("litdot"))
        dot(p, true);
    else if (key == QLatin1String("lightoff"))
        bulb(p, false);
    else if (key == QLatin1String("lighton"))
        bulb(p, true);
    // The painter is ended before the pixmap is returned, so no active painter remains on it.
    p.end();
    return pm;
}

} // namespace

QIcon AssistantImages::image(const QString& key) {
    // Each key is drawn once; later calls reuse the stored pixmap.
    static QHash<QString, QPixmap> drawn;
    auto it = drawn.find(key);
    if (it == drawn.end()) it = drawn.insert(key, draw(key));
    return QIcon(*it);
}

QIcon AssistantImages::nodeIcon(const QString& key, const QString& selectedKey) {
    QIcon icon = image(key);
    // An empty selectedKey leaves a single-mode icon; the selected picture is taken at 16×16, the
    // size it is drawn at.
    if (!selectedKey.isEmpty()) icon.addPixmap(image(selectedKey).pixmap(16, 16), QIcon::Selected);
    return icon;
}
