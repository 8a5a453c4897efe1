#include "waveview/PaintBox.h"

#include <QPaintEvent>
#include <QPainter>

TPaintBox::TPaintBox(QWidget* owner) : QWidget(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas.SetOnChanged([this](const QRect& area) { update(area); });
}

TCanvas& TPaintBox::Canvas()
{
    canvas.Resize(size(), Color());
    return canvas;
}

QColor TPaintBox::Color() const { return palette().color(QPalette::Window); }

void TPaintBox::SetColor(const QColor& value)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, value);
    setPalette(p);
}

QColor TPaintBox::FontColor() const { return palette().color(QPalette::WindowText); }

void TPaintBox::SetFontColor(const QColor& value)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, value);
    setPalette(p);
}

void TPaintBox::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.drawImage(e->rect(), Canvas().Image(), e->rect());
}

void TPaintBox::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Canvas();
    emit OnResize();
}
