/*
 * Draws the toolbar pictures and the program icon in code. Each drawing function paints in a 16 by
 * 16 unit space, and render() runs it once per pixel size and gathers the pixmaps into one QIcon.
 * picture() maps a key to a drawing, and a key it does not know gives a null icon. Every call
 * renders afresh.
 */
#include "forms/ShellIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;

// Each picture is drawn on a 16 x 16 grid and rendered at the sizes toolbars ask for.
QIcon render(const Drawing& draw) {
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48}) {
        QPixmap pm(size, size);
        // A new pixmap's pixels are undefined; clearing them leaves the unpainted corners
        // see-through.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // At 24 pixels the factor is 1.5, so the point (13, 5) lands at (19.5, 7.5); pen widths
        // scale too, a 0.8 outline becoming 1.2 pixels.
        p.scale(size / 16.0, size / 16.0);
        draw(p);
        // Painting is finished before the pixmap is handed to the icon.
        p.end();
        // QIcon keeps each size and picks the nearest one when a toolbar asks.
        icon.addPixmap(pm);
    }
    return icon;
}

// The default width is 0.8 grid units, before render()'s scaling.
QPen outline(const QColor& c, qreal w = 0.8) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawOpen(QPainter& p) {
    // A folder with its flap opened towards the viewer.
    QPainterPath back;
    back.moveTo(1, 3.5);
    back.lineTo(5.5, 3.5);
    back.lineTo(7, 5);
    back.lineTo(13, 5);
    back.lineTo(13, 13.5);
    back.lineTo(1, 13.5);
    back.closeSubpath();
    p.setPen(outline(QColor(150, 110, 20)));
    p.setBrush(QColor(232, 186, 64));
    p.drawPath(back);
    // Drawn after the back with the same pen, so it covers the back's lower part.
    QPainterPath flap;
    flap.moveTo(3.5, 7.5);
    flap.lineTo(15.5, 7.5);
    flap.lineTo(13, 13.5);
    flap.lineTo(1, 13.5);
    flap.closeSubpath();
    p.setBrush(QColor(250, 214, 110));
    p.drawPath(flap);
}

void drawSave(QPainter& p) {
    // A diskette.
    QPainterPath body;
    body.moveTo(1.5, 1.5);
    body.lineTo(12.5, 1.5);
    body.lineTo(14.5, 3.5);
    body.lineTo(14.5, 14.5);
    body.lineTo(1.5, 14.5);
    body.closeSubpath();
    p.setPen(outline(QColor(25, 55, 110)));
    p.setBrush(QColor(52, 101, 180));
    p.drawPath(body);
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(QRectF(4, 1.5, 7, 4.5));
    p.setBrush(QColor(52, 101, 180));
    // Drawn without an outline, as a plain slot in the shutter.
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(8.5, 2.2, 1.6, 3));
    p.setPen(outline(QColor(25, 55, 110)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 8.5, 9, 6));
    p.setPen(outline(QColor(150, 150, 150), 0.6));
    p.drawLine(QPointF(5, 10.5), QPointF(11, 10.5));
    p.drawLine(QPointF(5, 12.5), QPointF(11, 12.5));
}

void drawExplore(QPainter& p) {
    // A record sheet under a magnifying glass.
    p.setPen(outline(QColor(110, 110, 110)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 9, 12));
    p.setPen(outline(QColor(160, 160, 160), 0.6));
    // Draws four rule lines, at y 4, 6, 8 and 10.
    for (qreal y = 4; y <= 11; y += 2)
        p.drawLine(QPointF(3, y), QPointF(9, y));
    // The handle is drawn first and starts at 11.5, just beyond the lens rim at about 9 + 3.4 / √2
    // ≈ 11.4 along the diagonal.
    p.setPen(QPen(QColor(90, 60, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11.5, 11.5), QPointF(14.5, 14.5));
    p.setPen(outline(QColor(40, 40, 40), 1.1));
    // The lens is partly transparent, so the sheet's lines show through it.
    p.setBrush(QColor(170, 215, 245, 210));
    p.drawEllipse(QPointF(9, 9), 3.4, 3.4);
}

void drawChannel(QPainter& p) {
    // A river channel between two banks.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 170, 80));
    p.drawRoundedRect(QRectF(0.5, 1, 15, 14), 2, 2);
    // The upper bank edge runs left to right and the lower one runs back, closing the band of
    // water.
    QPainterPath river;
    river.moveTo(0.5, 6);
    river.cubicTo(5, 3, 9, 10, 15.5, 6.5);
    river.lineTo(15.5, 11);
    river.cubicTo(9, 14.5, 5, 7.5, 0.5, 10.5);
    river.closeSubpath();
    p.setBrush(QColor(50, 120, 200));
    p.drawPath(river);
    p.setPen(outline(QColor(200, 230, 255), 0.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath ripple;
    ripple.moveTo(2.5, 8.3);
    ripple.cubicTo(6, 6.5, 9, 11.5, 13.5, 8.8);
    p.drawPath(ripple);
}

void drawSpreadsheet(QPainter& p) {
    // A workbook sheet with its grid and a green band.
    p.setPen(outline(QColor(30, 100, 50)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(33, 140, 70));
    p.drawRect(QRectF(1.5, 1.5, 13, 3.5));
    p.setPen(outline(QColor(120, 170, 130), 0.6));
    // Three rows at y 7.5, 10 and 12.5; the next loop gives columns at x 5.5, 9.5 and 13.5.
    for (qreal y = 7.5; y < 14.5; y += 2.5)
        p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
    for (qreal x = 5.5; x < 14.5; x += 4)
        p.drawLine(QPointF(x, 5), QPointF(x, 14.5));
    // A white cross drawn across the green band.
    p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 2.3), QPointF(8, 4.2));
    p.drawLine(QPointF(8, 2.3), QPointF(6, 4.2));
}

void drawExit(QPainter& p) {
    // An open door with an arrow leaving through it.
    p.setPen(outline(QColor(90, 60, 30)));
    p.setBrush(QColor(205, 170, 120));
    p.drawRect(QRectF(2, 1.5, 8, 13));
    // The door reaches to 15.5, below the frame's 14.5, so it looks swung out towards the viewer.
    QPainterPath door;
    door.moveTo(2, 1.5);
    door.lineTo(6.5, 3);
    door.lineTo(6.5, 15.5);
    door.lineTo(2, 14.5);
    door.closeSubpath();
    p.setBrush(QColor(150, 95, 45));
    p.drawPath(door);
    p.setPen(QPen(QColor(200, 30, 30), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The arrow's shaft, then its two head strokes.
    p.drawLine(QPointF(8.5, 8), QPointF(15, 8));
    p.drawLine(QPointF(12.5, 5.5), QPointF(15, 8));
    p.drawLine(QPointF(12.5, 10.5), QPointF(15, 8));
}

void drawApplication(QPainter& p) {
    // A fish over river water.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 160));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QPainterPath fish;
    fish.moveTo(2.5, 8);
    fish.cubicTo(5, 4, 10, 4, 12, 8);
    fish.cubicTo(10, 12, 5, 12, 2.5, 8);
    // moveTo starts the tail as a second shape in the same path.
    fish.moveTo(11.5, 8);
    fish.lineTo(14.5, 5.2);
    fish.lineTo(14.5, 10.8);
    fish.closeSubpath();
    p.setBrush(QColor(235, 240, 245));
    p.drawPath(fish);
    p.setBrush(QColor(30, 90, 160));
    // The eye uses the water's colour, so it reads as a hole in the fish.
    p.drawEllipse(QPointF(5, 7.4), 0.7, 0.7);
}

} // namespace

QIcon ShellIcons::picture(const QString& key) {
    // Two keys each share the folder picture and two share the spreadsheet picture; any other key
    // gives a null QIcon.
    if (key == QLatin1String("Open") || key == QLatin1String("Open2")) return render(drawOpen);
    if (key == QLatin1String("SaveAs")) return render(drawSave);
    if (key == QLatin1String("Explorer1")) return render(drawExplore);
    if (key == QLatin1String("Channel")) return render(drawChannel);
    if (key == QLatin1String("Excel1") || key == QLatin1String("Excel2")) return render(drawSpreadsheet);
    if (key == QLatin1String("Exit")) return render(drawExit);
    return {};
}

QIcon ShellIcons::applicationIcon() {
    return render(drawApplication);
}
