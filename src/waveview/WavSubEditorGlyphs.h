#pragma once
// The pictures of the wave view's buttons and of its track-info pop-up, drawn in code, and the
// square button that shows one.
#include <QImage>

class QWidget;
class TVclxToolBarButton;

enum class TSubEditorGlyph {
    ZoomOutFull,
    ZoomInSelection,
    ZoomOut,
    ZoomIn,
    AlignTop,      // the control bar at the top; a click moves it down
    AlignBottom,   // at the bottom
    CenterCursor,
    Colors,
    MarkStart,   // also the track-info pop-up over the selection start
    MarkStop,    // over its stop
    Grid,
};

QImage SubEditorGlyph(TSubEditorGlyph aGlyph, int aSize = 16);

// The side of the view's square buttons.
constexpr int SubEditorButtonSize = 22;
// A square button named Name in Parent with Glyph (none when null) and the untranslated Hint.
TVclxToolBarButton* AddSubEditorButton(QWidget* aParent, const char* aName, const QImage& aGlyph, const char* aHint);
