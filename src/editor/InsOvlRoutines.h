#pragma once
// Putting frames of another store into a document with fades at the joins, free of windows:
// inserted (the document grows) or laid over it (mixed in or cross-faded). The editor, its
// preview and the tests run the same arithmetic.
#include "dsp/StereoSample.h"
#include "editor/RangeRoutines.h"

#include <array>
#include <cstdint>
#include <string_view>

class TArvUndo;
class TWavTmp;
struct TWav;

// Frames Offset .. Offset + Size - 1 of Store.
struct TInsOvlSource {
    TWavTmp* Store = nullptr;
    int64_t Offset = 0;
    int64_t Size = 0;
    bool Stereo = true;
};

struct TInsOvlSettings {
    int64_t Position = 0;   // where the source's first frame lands in the document
    int64_t TopGap = 0;     // frames of the fade-in
    int64_t EndGap = 0;     // frames of the fade-out
    bool FadeLog = true;
    // Overlay only.
    bool MakeLonger = true;
    int Volume = 32767;   // 0..32767
    bool CrossFade = false;
    bool Mono = false;                          // the source's two channels averaged
    std::array<bool, 2> Channels{true, true};   // the document channels that take the source
};

// The undo store to record the change on; none: no undo step.
struct TInsOvlUndo {
    TArvUndo* Undo = nullptr;
    int64_t ViewStart = 0;
    int64_t ViewStop = 0;
};

// Where an insertion puts the source (frames of the document after it): the fade-in over
// Start .. FadeInEnd - 1, the plain source over FadeInEnd .. FadeOutStart - 1, which are the
// frames inserted, and the fade-out over FadeOutStart .. End - 1, above the frames that followed
// FadeInEnd before. The fade-out is shortened to the frames that follow; Inserted() < 1: the gaps
// leave nothing to insert.
struct TInsertPlan {
    int64_t Start = 0;
    int64_t FadeInEnd = 0;
    int64_t FadeOutStart = 0;
    int64_t End = 0;
    int64_t Inserted() const { return FadeOutStart - FadeInEnd; }
};
TInsertPlan PlanInsert(int64_t aDocumentFrames, int64_t aSourceFrames, const TInsOvlSettings& aSettings);

// Where an overlay lays the source: over Start .. Last, fading in up to FadeInEnd and out from
// FadeOutStart; Extend: the document grows to Last + 1 frames. Last < Start: nothing to overlay.
struct TOverlayPlan {
    int64_t Start = 0;
    int64_t Last = -1;
    int64_t FadeInEnd = 0;
    int64_t FadeOutStart = 0;
    bool Extend = false;
};
TOverlayPlan PlanOverlay(int64_t aDocumentFrames, int64_t aSourceFrames, const TInsOvlSettings& aSettings);

// The document as an insertion or overlay would leave it, read frame by frame without changing
// anything: what a preview plays. A mono document gives its one channel on both sides; frames
// past the end are silence. The document and the source must stay as they are meanwhile.
class TInsOvlResult {
public:
    TInsOvlResult(const TWav& aWav, const TInsOvlSource& aSource, const TInsOvlSettings& aSettings, bool aOverlay);
    int64_t Length() const { return length; }
    TStereoSample Frame(int64_t aIndex) const;

private:
    TStereoSample DocumentFrame(int64_t aIndex) const;
    TStereoSample InsertedFrame(int64_t aIndex) const;
    TStereoSample OverlaidFrame(int64_t aIndex) const;

    const TWav& wav;
    TInsOvlSource source;
    TInsOvlSettings settings;
    bool overlay;
    TInsertPlan insert;
    TOverlayPlan overlayPlan;
    int64_t length = 0;
};

// Frames = the frames by which the document grew (0: nothing to insert). Refused or failing
// before the first frame changes, the document stays as it was.
TRangeResult InsertWithFades(TWav& aWav, const TInsOvlSource& aSource, const TInsOvlSettings& aSettings,
                             TInsOvlUndo aUndo, TRangeJob& aJob);

// Frames = the frames by which the document grew. Reports Caption with the percentage to
// Progress every 65,536 frames; a stop ends it as Cancelled with the frames so far overlaid.
TRangeResult OverlayWithFades(TWav& aWav, const TInsOvlSource& aSource, const TInsOvlSettings& aSettings,
                              TInsOvlUndo aUndo, std::string_view aCaption, TProgressSink& aProgress, TRangeJob& aJob);
