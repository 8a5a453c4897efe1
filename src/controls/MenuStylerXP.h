#pragma once
#include "controls/MenuStyler.h"

#include <QImage>

// A gradient bitmap kept until its size or colours change.
class TMenuStylerXPBar {
public:
    explicit TMenuStylerXPBar(bool aVertical) : vertical(aVertical) {}
    // Line i of n (rows when vertical, else columns) has per channel
    // first + i * (last - first) / (n - 1), truncated; a single line takes the first colour.
    const QImage& GetBitmap(int aWidth, int aHeight, const QColor& aFirst, const QColor& aLast);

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
    explicit TMenuStylerXP(QObject* aOwner = nullptr);

    int pixelMetric(PixelMetric aMetric, const QStyleOption* aOption, const QWidget* aWidget) const override;
    int styleHint(StyleHint aHint, const QStyleOption* aOption, const QWidget* aWidget,
                  QStyleHintReturn* aReturnData) const override;
    void drawPrimitive(PrimitiveElement aElement, const QStyleOption* aOption, QPainter* aPainter,
                       const QWidget* aWidget) const override;
    void drawControl(ControlElement aElement, const QStyleOption* aOption, QPainter* aPainter,
                     const QWidget* aWidget) const override;

protected:
    void MainMenuStyled(QMenuBar* aMenu) override;
    bool MeasureItem(const QStyleOptionMenuItem& aItem, QSize& aSize) const override;
    bool MeasureMainItem(const QStyleOptionMenuItem& aItem, QSize& aSize) const override;
    bool DrawItem(QPainter& aCanvas, const QStyleOptionMenuItem& aItem) const override;
    bool DrawMainItem(QPainter& aCanvas, const QStyleOptionMenuItem& aItem) const override;

private:
    int MnemonicFlag(const QStyleOptionMenuItem& aItem) const;

    mutable TMenuStylerXPBar sideBar{false}, separatorSideBar{false}, highlight{true};
};
