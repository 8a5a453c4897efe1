#pragma once
#include "controls/VclxCustomButton.h"

#include <QPixmap>

#include <array>
#include <optional>

enum class TVclxGlyphButtonFocusStyle {
    bfNone,       // never takes the focus
    bfDot,        // dotted focus rectangle
    bfGlyph,      // the focus pictures
    bfDotGlyph,   // both
};

// A button drawn entirely from up to seven pictures, one per state. Reading a picture
// property creates an empty picture, which then counts as present.
class TVclxGlyphButton : public TVclxCustomButton {
    Q_OBJECT
public:
    enum TGlyphState { gsNormal, gsDisabled, gsDown, gsFocus, gsFocusDown, gsHover, gsHoverDown, gsCount };

    explicit TVclxGlyphButton(QWidget* aOwner = nullptr);

    const QImage& Glyph() override { return StateGlyph(gsNormal); }
    void SetGlyph(const QImage& aValue) override { SetStateGlyph(gsNormal, aValue); }
    const QImage& GlyphDisabled() { return StateGlyph(gsDisabled); }
    void SetGlyphDisabled(const QImage& aValue) { SetStateGlyph(gsDisabled, aValue); }
    const QImage& GlyphDown() { return StateGlyph(gsDown); }
    void SetGlyphDown(const QImage& aValue) { SetStateGlyph(gsDown, aValue); }
    const QImage& GlyphFocus() { return StateGlyph(gsFocus); }
    void SetGlyphFocus(const QImage& aValue) { SetStateGlyph(gsFocus, aValue); }
    const QImage& GlyphFocusDown() { return StateGlyph(gsFocusDown); }
    void SetGlyphFocusDown(const QImage& aValue) { SetStateGlyph(gsFocusDown, aValue); }
    const QImage& GlyphHover() { return StateGlyph(gsHover); }
    void SetGlyphHover(const QImage& aValue) { SetStateGlyph(gsHover, aValue); }
    const QImage& GlyphHoverDown() { return StateGlyph(gsHoverDown); }
    void SetGlyphHoverDown(const QImage& aValue) { SetStateGlyph(gsHoverDown, aValue); }

    // This button draws no picture of an image list.
    void SetImages(TImageList*) override {}
    void SetImageIndex(int) override {}

    TVclxGlyphButtonFocusStyle FocusStyle() const { return focusStyle; }
    void SetFocusStyle(TVclxGlyphButtonFocusStyle aValue);
    // Draw the state picture masked by its transparent colour instead of opaque.
    bool Transparent() const { return transparent; }
    void SetTransparent(bool aValue) { Change(transparent, aValue); }

    // The state whose picture the next paint shows.
    TGlyphState CurrentState() const;

protected:
    bool TakesFocus() const override { return focusStyle != TVclxGlyphButtonFocusStyle::bfNone; }
    void paintEvent(QPaintEvent* e) override;

private:
    const QImage& StateGlyph(TGlyphState aState);
    void SetStateGlyph(TGlyphState aState, const QImage& aValue);
    bool Present(TGlyphState aState) const { return glyphs[aState].has_value(); }

    std::array<std::optional<QImage>, gsCount> glyphs;
    TVclxGlyphButtonFocusStyle focusStyle = TVclxGlyphButtonFocusStyle::bfDotGlyph;
    bool transparent = false;
    int maskedState = -1;   // the state whose picture maskedGlyph holds
    QPixmap maskedGlyph;
};
