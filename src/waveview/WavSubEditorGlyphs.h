#pragma once
// The pictures of the wave view's buttons and of its track-info pop-up, drawn in code.
#include <QImage>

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
