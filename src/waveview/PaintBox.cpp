/*
 * Shows a canvas in a widget: reported changes become update requests, and a paint copies just the
 * exposed rectangle from the image.
 */
#include "waveview/PaintBox.h"

#include <QPaintEvent>
#include <QPainter>

TPaintBox::TPaintBox(QWidget* aOwner) : QWidget(aOwner)
{
    // The canvas covers the whole box, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas.SetOnChanged([this](const QRect& aArea) { update(aArea); });
}

TCanvas& TPaintBox::Canvas()
{
    canvas.Resize(size(), Color());
    return canvas;
}

QColor TPaintBox::Color() const { return palette().color(QPalette::Window); }

void TPaintBox::SetColor(const QColor& aValue)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, aValue);
    setPalette(p);
}

QColor TPaintBox::FontColor() const { return palette().color(QPalette::WindowText); }

void TPaintBox::SetFontColor(const QColor& aValue)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, aValue);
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
    // Sizes the image before the signal, so that a slot paints at the new size.
    Canvas();
    emit OnResize();
}
