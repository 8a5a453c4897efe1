#pragma once
// Where the batch track editor's position goes on each of its moves, without the window: the
// position kept within the file, the previous and next track, the one-second steps of the seek
// buttons and what holding them does, and the position as the editor's time label shows it;
// and where its floating windows go.
#include "filterengines/base/ArvFilterFormRun.h"
#include "waveview/WavTmpPeaksPaint.h"

#include <QRect>

#include <cstdint>
#include <span>
#include <string>

// Frame within the file: 0 .. Frames - 1 (0 for an empty file).
int64_t ClampEditorPosition(int64_t aFrame, int64_t aFrames);

// The start of the last track that starts before Position; when Position lies less than two
// seconds after that start and a track comes before it, that track's start instead, so that a
// second press goes on backwards. 0 with no track before Position. Unset tracks are passed by.
int64_t PreviousTrackPosition(std::span<const TWavTmpPeaksTrack> aTracks, int64_t aPosition, int32_t aRate);
// The first track start after Position, else the file's last frame.
int64_t NextTrackPosition(std::span<const TWavTmpPeaksTrack> aTracks, int64_t aPosition, int64_t aFrames);

// One seek step: a second in Direction (-1 or +1), down to a whole second.
int64_t SeekStepPosition(int64_t aPosition, int aDirection, int32_t aRate);

// The part of the file the zoom view opens on: 20 seconds around Position, the first or last 20
// seconds near the file's ends, never fewer than 5 frames.
TFrameRange ZoomRangeAround(int64_t aPosition, int64_t aFrames, int32_t aRate);

// The default places of the editor's windows beside Reference, the window the editor sits in:
// the scan form and the track assistant right of it (left when they would leave the work area),
// the scan form at its top and the assistant 150 pixels lower; the zoom view above it, as wide
// as it (or as far right as an assistant on the right reaches), 200 pixels high.
struct TEditorWindowPlaces {
    QRect Scan;
    QRect Assistant;
    QRect Zoom;
};
TEditorWindowPlaces EditorDefaultLayout(const QRect& aReference, const QRect& aWorkArea, const QSize& aScan,
                                        const QSize& aAssistant);

// "MM:SS.mmm" of Position at Rate.
std::string EditorPositionText(int64_t aPosition, int32_t aRate);

// A seek button held down: a click makes one step, a hold of half a second stops playback and
// steps once per tick until it is released, then playback goes on when it ran at the press.
class TSeekHold {
public:
    static constexpr int TickMs = 100;
    static constexpr int HoldMs = 500;

    void Press(int aDirection, bool aPlaying);
    // One tick of the seek timer: true when this tick steps (playback stopped first).
    bool Tick();
    struct TRelease {
        bool Step = false;   // a click: one step, playback going on from there
        bool Play = false;   // playback stopped for the hold starts again
    };
    TRelease Release() const;
    int Direction() const { return direction; }

private:
    int direction = 1;
    bool playing = false;
    int held = 0;   // ms
};
