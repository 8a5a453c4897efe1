#pragma once
// The track-boundary detector: fed the frames of a long recording (a record side, a tape), it finds
// the pauses between the pieces and cuts each pause at its quietest point, so the tracks touch and
// cover the recording from its first frame. One level word per 40 ms window is kept, so a second
// split with other pause, length or trigger settings runs over those words alone.
#include "dsp/Fifo.h"
#include "dsp/StereoSample.h"
#include "trackprocessor/TrackLevelFilter.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class TTrackSplit {
public:
    // Called for every track appended by detection (and by SetTrack for the empty ones it adds):
    // index from 0, first and last frame as stored.
    using TTrackFoundEvent = std::function<void(TTrackSplit& aSender, int32_t aIndex, int64_t aStart, int64_t aStop)>;

    // A stretch of frames, both ends inclusive; Start -1 when there is none.
    struct TFrameRange {
        int64_t Start = -1;
        int64_t Stop = -1;
        bool operator==(const TFrameRange&) const = default;
        // An uncovered tail stays so until a track reaches into it: this range while LastCovered
        // (the last frame any track holds, -1 for none) lies before it; none otherwise.
        TFrameRange LeftUncoveredBy(int64_t aLastCovered) const
        {
            return Start >= 0 && aLastCovered < Start ? *this : TFrameRange{};
        }
    };

    TTrackSplit();

    // Forgets the recording, its levels and tracks; the settings stay.
    void Reset();

    int32_t SampleRate() const { return sampleRate; }
    // Changing the rate (or Stereo) needs a new pass over the frames.
    void SetSampleRate(int32_t aRate);
    int32_t PauseLength() const { return pauseLength; }
    // Milliseconds of pause needed for a cut; also sizes the window over which the quietest point is sought.
    void SetPauseLength(int32_t aMs);
    int32_t TriggerLevel() const { return triggerLevel; }
    // dB, never below -140; a pause ends above the lower of Level + 10 and Level / 2.
    void SetTriggerLevel(int32_t aDb);
    float TriggerThreshold() const { return triggerThreshold; }
    float ReleaseThreshold() const { return releaseThreshold; }
    int32_t WindowLength() const { return windowLength; }   // frames per 40 ms level window
    int32_t SampleDelay() const { return sampleDelay; }     // frames the level filters trail the input
    int32_t PauseFifoSize() const { return pauseFifo.Size(); }

    int32_t MinTrackLength = 90000;   // ms; a shorter piece is joined to the one before
    bool Stereo = true;               // false: the left channel alone is measured
    int32_t GridSeconds = 1;          // cuts go down to multiples of GridSeconds / GridDivisions s;
    int32_t GridDivisions = 75;       // either at 0 or below: no grid
    // Automatic threshold: with it on, a pause begins below Floor + (Peak - Floor) * AutoTriggerPercent
    // / 100 and ends above Floor + (Peak - Floor) * AutoReleasePercent / 100 of the level followers,
    // which adapts to the recording's surface noise; the trigger level is then not used.
    bool AutoTrigger = false;
    int32_t AutoTriggerPercent = 5;
    int32_t AutoReleasePercent = 25;
    TTrackFoundEvent OnTrackFound;

    void AddFrame(TStereoSample aFrame);
    void AddFrames(std::span<const TStereoSample> aFrames);
    // Ends the input: flushes the level filters and closes the last track. Once, after the last frame.
    void Finish();
    // Detection again over the stored levels with the current pause, length and trigger settings.
    void Resplit();

    int32_t GetTrackCount() const { return int32_t(trackStarts.size()); }
    // Both throw std::out_of_range for an index outside 0 .. count - 1.
    int64_t GetTrackStart(int32_t aIndex) const { return trackStarts.at(size_t(aIndex)); }
    int64_t GetTrackStop(int32_t aIndex) const { return trackStops.at(size_t(aIndex)); }
    // Hand-set marks through the time grid: track Index becomes SnapToGrid(Start) ..
    // SnapToGrid(Stop + 1) - 1; empty tracks (0, -1) are appended first up to Index.
    void SetTrack(int32_t aIndex, int64_t aStart, int64_t aStop);

    // Frames fed since the last Reset.
    int64_t FrameCount() const { return frameCount; }
    // After Finish or Resplit: the end of the recording after the last cut when it was too short
    // for a track of its own (the whole recording when no track was found); none otherwise.
    TFrameRange UncoveredTail() const { return uncoveredTail; }
    // One level word per completed window: bits 0-9 smoothed level, 10-19 floor, 20-29 peak,
    // each as -dB * 10.
    const std::vector<uint32_t>& Levels() const { return levels; }

private:
    void Feed(TStereoSample aFrame);
    void EndWindow();   // out of Feed's way: once in a window's thousands of frames
    void ProcessLevel(int64_t aWindow, uint32_t aWord);
    void AddTrack(int64_t aStartWindow, int64_t aStopWindow);
    int64_t WindowFrame(int64_t aWindow) const;
    int64_t SnapToGrid(int64_t aFrame) const;
    void ForgetQuietest();
    void CheckQuietest(int64_t aWindow);

    std::vector<uint32_t> levels;
    std::vector<int64_t> trackStarts, trackStops;
    // In a track until the minimum length has passed, then armed for a pause; after a pause of at
    // least PauseLength, waiting for a quieter spot until half the minimum length has passed.
    enum class TState { InTrack, Armed, InPause, AfterPause };
    TState state = TState::InTrack;
    int32_t sampleRate = 0;
    int32_t windowLength = 0;
    int32_t pauseLength = 0;
    int32_t triggerLevel = 0;
    float triggerThreshold = 0;
    float releaseThreshold = 0;
    int32_t sampleDelay = 0;
    TTrackLevelFilter leftFilter, rightFilter;
    TSingleFifo pauseFifo;

    double accumulator = 0;
    int32_t windowFill = 0;
    double smoothed = -90, floor = 0, peak = -90;
    int64_t trackStartWindow = 0;
    int64_t pauseWindows = 0;
    float quietestMean = 0;
    int64_t quietestWindow = -1;
    bool flushPending = false;
    bool closePending = false;
    int64_t frameCount = 0;
    TFrameRange uncoveredTail;
};

// Text with "<start>" and "<stop>" replaced by the first frame of Tail and the frame after its
// last, in seconds at Rate to a tenth, as the notes on an uncovered tail show it.
std::string UncoveredTailText(std::string aText, TTrackSplit::TFrameRange aTail, double aRate);
