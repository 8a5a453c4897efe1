#pragma once
#include "controls/VclxCustomButton.h"

#include <QPixmap>

#include <optional>

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TVclxButtonFocusStyle {
    bfNone,       // never takes the focus
    bfDot,        // dotted focus rectangle
    bfColor,      // coloured focus frame
    bfDotColor,   // both
};

// A button face with one glyph (or one picture of Images) laid out beside its caption;
// the push button and the tool-bar button share it.
class TVclxGlyphLayoutButton : public TVclxCustomButton {
    Q_OBJECT
public:
    explicit TVclxGlyphLayoutButton(QWidget* aOwner = nullptr);

    const QImage& Glyph() override;
    // Copies the picture; a width that is a whole multiple of the height gives the number of glyphs.
    void SetGlyph(const QImage& aValue) override;
    // 1 .. 4 pictures side by side in the glyph; the first one is shown.
    int NumGlyphs() const { return numGlyphs; }
    void SetNumGlyphs(int aValue);
    TButtonLayout Layout() const { return layout; }
    void SetLayout(TButtonLayout aValue);
    void SetImages(TImageList* aValue) override;
    void SetImageIndex(int aValue) override;

    QSize sizeHint() const override;

protected:
    // Glyph and caption inside the content area (4, 4, W - 4, H - 4); a disabled caption is
    // drawn in disabledText.
    void DrawContent(QPainter& p, const QColor& aDisabledText);

private:
    // The glyph, or else the picture of Images, with the number of glyphs side by side in it.
    QImage GlyphSource(int& aCount) const;
    const QPixmap& ShownGlyph();
    void GlyphChanged();

    std::optional<QImage> glyph;
    int numGlyphs = 1;
    TButtonLayout layout = TButtonLayout::blGlyphLeft;
    QPixmap shownGlyph;   // the first glyph, masked by its transparent colour
    bool shownGlyphStale = true;
};

// The rounded or square frame of a button face of size w x h: behind is the colour around the
// button, border the border colour, top and bottom the gradient's end colours. Without
// outerPixels only the border is drawn and the corners and outer edges show what lies behind.
void DrawVclxButtonFrame(QPainter& p, int w, int h, const QColor& aBehind, const QColor& aBorder, const QColor& aTop,
                         const QColor& aBottom, bool aRound, bool aEnabled, bool aOuterPixels);
// The dotted focus rectangle over (left, top, right, bottom), right and bottom excluded:
// every other pixel of its edge inverted.
void DrawDottedFocusRect(QPainter& p, int aLeft, int aTop, int aRight, int aBottom);

// Every push button of the program's windows: a vertical gradient, a rounded border, hover and
// focus frames and an optional glyph beside the caption.
class TVclxButton : public TVclxGlyphLayoutButton {
    Q_OBJECT
public:
    explicit TVclxButton(QWidget* aOwner = nullptr);

    TVclxButtonFocusStyle FocusStyle() const { return focusStyle; }
    void SetFocusStyle(TVclxButtonFocusStyle aValue);

protected:
    bool TakesFocus() const override { return focusStyle != TVclxButtonFocusStyle::bfNone; }
    void paintEvent(QPaintEvent* e) override;

private:
    QColor colorHi = QColor(0xFF, 0xFF, 0xFF);
    TVclxButtonFocusStyle focusStyle = TVclxButtonFocusStyle::bfDotColor;
    QColor focusColor = QColor(0xBC, 0xD4, 0xF6);
    QColor hoverColor = QColor(0xFB, 0xCA, 0x6A);
    QColor borderColor = QColor(0x00, 0x3C, 0x74);
};
