/*
 * Paints the icon in code at six sizes, scaling shapes and line widths with each size instead of
 * shrinking one picture.
 */
#include "mainwindow/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace {

QPixmap DrawIcon(int aSize)
{
    QPixmap picture(aSize, aSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline within the pixmap.
    const QRectF square(0.5, 0.5, aSize - 1.0, aSize - 1.0);
    QLinearGradient face(square.topLeft(), square.bottomLeft());
    face.setColorAt(0, QColor(70, 120, 200));
    face.setColorAt(1, QColor(20, 50, 120));
    painter.setBrush(face);
    painter.setPen(QPen(QColor(10, 30, 80), aSize / 32.0));
    painter.drawRoundedRect(square, aSize / 6.0, aSize / 6.0);
    // A decaying wave across the middle.
    QPainterPath wave;
    // At size 100 the wave spans 14 to 86 around a middle of 50.
    const double margin = aSize * 0.14, width = aSize - 2 * margin, middle = aSize / 2.0;
    for (int i = 0; i <= 64; ++i) {
        const double x = double(i) / 64;
        // Two and a half periods whose height falls to zero at the right end; the first crest, at
        // x = 0.1, rises 0.9 * 0.3 = 0.27 of the size.
        const double y = middle - std::sin(x * 5 * std::numbers::pi) * (1 - x) * aSize * 0.3;
        if (i == 0)
            wave.moveTo(margin, y);
        else
            wave.lineTo(margin + x * width, y);
    }
    painter.setBrush(Qt::NoBrush);
    // Size 16 would give about 1.1, so the minimum of 1.5 applies.
    painter.setPen(QPen(QColor(255, 235, 150), std::max(1.5, aSize / 14.0), Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(wave);
    return picture;
}

}   // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(DrawIcon(size));
    return icon;
}
