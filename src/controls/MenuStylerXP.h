#pragma once
#include "controls/MenuStyler.h"

#include <QImage>

// A gradient bitmap kept until its size or colours change.
class TMenuStylerXPBar {
public:
    explicit TMenuStylerXPBar(bool vertical) : vertical(vertical) {}
    // Line i of n (rows when vertical, else columns) has per channel
    // first + i * (last - first) / (n - 1), truncated; a single line takes the first colour.
    const QImage& GetBitmap(int width, int height, const QColor& first, const QColor& last);

private:
    bool vertical;
    QColor first, last;
    QImage bitmap;
};

// Per channel round((1 - x) * a + x * b).
QColor MixColors(const QColor& a, const QColor& b, double x);

// Flat menus with a gradient side bar, a gradient highlight and a soft shadow under an
// opened menu-bar item.
class TMenuStylerXP : public TMenuStyler {
    Q_OBJECT
public:
    explicit TMenuStylerXP(QObject* owner = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

protected:
    void MainMenuStyled(QMenuBar* menu) override;
    bool MeasureItem(const QStyleOptionMenuItem& item, QSize& size) const override;
    bool MeasureMainItem(const QStyleOptionMenuItem& item, QSize& size) const override;
    bool DrawItem(QPainter& canvas, const QStyleOptionMenuItem& item) const override;
    bool DrawMainItem(QPainter& canvas, const QStyleOptionMenuItem& item) const override;

private:
    int MnemonicFlag(const QStyleOptionMenuItem& item) const;

    mutable TMenuStylerXPBar sideBar{false}, separatorSideBar{false}, highlight{true};
};
