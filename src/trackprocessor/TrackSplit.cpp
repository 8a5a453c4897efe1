#include "trackprocessor/TrackSplit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace {

constexpr int32_t WindowsPerSecond = 25;
constexpr float FlushLevel = 1.0f / 32768;   // the lowest level a window can measure
constexpr uint32_t FieldMask = 0x3FF;
constexpr size_t RunFrames = 1024;   // frames filtered at a time

// Windows in a number of milliseconds, to the nearest (ties to even).
int64_t Windows(double aMs) { return std::llrint(aMs * WindowsPerSecond / 1000); }

uint32_t Field(double aDb) { return uint32_t(std::lrint(std::fabs(aDb) * 10)) & FieldMask; }
float FieldDb(uint32_t aWord, int aShift) { return -float((aWord >> aShift) & FieldMask) / 10; }

uint32_t PackLevels(double aSmoothed, double aFloor, double aPeak)
{
    return Field(aSmoothed) | Field(aFloor) << 10 | Field(aPeak) << 20;
}

struct TLevels {
    float Smoothed, Floor, Peak;
};
TLevels UnpackLevels(uint32_t aWord) { return {FieldDb(aWord, 0), FieldDb(aWord, 10), FieldDb(aWord, 20)}; }

// a / b rounded to the nearest integer, ties to even; a >= 0, b > 0.
int64_t RoundedQuotient(__int128 a, __int128 b)
{
    const __int128 q = a / b, r2 = 2 * (a % b);
    return int64_t(r2 > b || (r2 == b && (q & 1)) ? q + 1 : q);
}

}   // namespace

TTrackSplit::TTrackSplit()
{
    SetSampleRate(44100);
    SetPauseLength(2000);
    SetTriggerLevel(-50);
    Reset();
}

void TTrackSplit::Reset()
{
    levels.clear();
    trackStarts.clear();
    trackStops.clear();
    smoothed = -90;
    floor = 0;
    peak = -90;
    accumulator = 0;
    windowFill = 0;
    state = TState::InTrack;
    trackStartWindow = 0;
    pauseWindows = 0;
    leftFilter.Reset();
    rightFilter.Reset();
    flushPending = closePending = false;
    frameCount = 0;
    uncoveredTail = {};
}

void TTrackSplit::SetSampleRate(int32_t aRate)
{
    if (aRate == sampleRate)
        return;
    sampleRate = aRate;
    windowLength = aRate / WindowsPerSecond;
    leftFilter.SetFrequency(aRate);
    rightFilter.SetFrequency(aRate);
    sampleDelay = leftFilter.SampleDelay();
}

void TTrackSplit::SetPauseLength(int32_t aMs)
{
    if (aMs == pauseLength)
        return;
    pauseLength = aMs;
    pauseFifo.SetSize(int32_t(std::max<int64_t>(2, Windows(aMs * 2.0 / 3))));
}

void TTrackSplit::SetTriggerLevel(int32_t aDb)
{
    triggerLevel = std::max(aDb, -140);
    triggerThreshold = float(triggerLevel);
    releaseThreshold = std::min(triggerThreshold + 10, triggerThreshold / 2);
}

void TTrackSplit::AddFrame(TStereoSample aFrame)
{
    if (windowLength < 1)
        return;
    ++frameCount;
    Feed(aFrame);
}

void TTrackSplit::AddFrames(std::span<const TStereoSample> aFrames)
{
    if (windowLength < 1)
        return;
    frameCount += int64_t(aFrames.size());
    // Each channel through its filter a run at a time, then the runs into the windows.
    std::array<float, RunFrames> left, right;
    while (!aFrames.empty()) {
        const size_t n = std::min(aFrames.size(), left.size());
        for (size_t i = 0; i < n; ++i) {
            left[i] = aFrames[i].Left;
            right[i] = aFrames[i].Right;
        }
        leftFilter.Process(std::span(left).first(n));
        if (Stereo)
            rightFilter.Process(std::span(right).first(n));
        // The sum in a register: through memory, each addition would wait for the one before.
        double sum = accumulator;
        for (size_t i = 0; i < n; ++i) {
            const float l = std::fabs(left[i]);
            sum += Stereo ? std::max(l, std::fabs(right[i])) : l;
            if (++windowFill >= windowLength) {
                accumulator = sum;
                EndWindow();
                sum = accumulator;
            }
        }
        accumulator = sum;
        aFrames = aFrames.subspan(n);
    }
}

void TTrackSplit::Feed(TStereoSample aFrame)
{
    const float left = std::fabs(leftFilter.Process(aFrame.Left));
    accumulator += Stereo ? std::max(left, std::fabs(rightFilter.Process(aFrame.Right))) : left;
    if (++windowFill >= windowLength)
        EndWindow();
}

void TTrackSplit::EndWindow()
{
    windowFill = 0;
    const double m = std::clamp(accumulator / windowLength, double(FlushLevel), 1.0);
    const double db = 20 * std::log10(m);
    accumulator = 0;
    smoothed = (3 * smoothed + db) / 4;
    peak = smoothed > peak ? (smoothed + 5 * peak) / 6 : (smoothed + 5000 * peak) / 5001;
    floor = smoothed > floor ? (smoothed + 5000 * floor) / 5001 : (smoothed + 5 * floor) / 6;
    const uint32_t word = PackLevels(smoothed, floor, peak);
    levels.push_back(word);
    ProcessLevel(int64_t(levels.size()) - 1, word);
    flushPending = closePending = true;
}

// The pause state machine works on the values read back from the level word, also in the first
// pass, so a re-split with the same settings gives the same tracks.
void TTrackSplit::ProcessLevel(int64_t aWindow, uint32_t aWord)
{
    ++pauseWindows;
    const TLevels v = UnpackLevels(aWord);
    float trigger = triggerThreshold, release = releaseThreshold;
    if (AutoTrigger) {
        trigger = v.Floor + (v.Peak - v.Floor) * float(AutoTriggerPercent) / 100;
        release = v.Floor + (v.Peak - v.Floor) * float(AutoReleasePercent) / 100;
    }
    switch (state) {
    case TState::InTrack:
        if (aWindow - trackStartWindow >= Windows(MinTrackLength))
            state = TState::Armed;
        break;
    case TState::Armed:
        if (v.Smoothed < trigger) {
            pauseFifo.Clear();
            ForgetQuietest();
            pauseWindows = 0;
            state = TState::InPause;
        }
        break;
    case TState::InPause:
        pauseFifo.Push(v.Smoothed);
        if (v.Smoothed > release) {
            // A pause too short to have had a quietest point (pause lengths far below half a
            // second) has no place for a cut: it counts as too short.
            if (pauseWindows < Windows(pauseLength) || quietestWindow < 0) {
                state = TState::Armed;
                ForgetQuietest();
            } else
                state = TState::AfterPause;
        } else
            CheckQuietest(aWindow);
        break;
    case TState::AfterPause:
        if (pauseWindows >= Windows(MinTrackLength / 2.0)) {
            AddTrack(trackStartWindow, quietestWindow);
            trackStartWindow = quietestWindow;
            pauseWindows = 0;
            state = TState::InTrack;
        } else {
            pauseFifo.Push(v.Smoothed);
            CheckQuietest(aWindow);   // a quieter spot moves the cut and reopens the pause
        }
        break;
    }
}

void TTrackSplit::ForgetQuietest()
{
    quietestMean = 0;
    quietestWindow = -1;
}

void TTrackSplit::CheckQuietest(int64_t aWindow)
{
    const int32_t n = pauseFifo.Size();
    if (pauseWindows < n)
        return;
    double sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += pauseFifo.GetItem(i);
    const float mean = float(sum / n);
    if (mean < quietestMean) {
        quietestMean = mean;
        quietestWindow = aWindow - n / 2;
        state = TState::InPause;
    }
}

int64_t TTrackSplit::WindowFrame(int64_t aWindow) const
{
    return std::max<int64_t>(0, aWindow * windowLength - sampleDelay);
}

void TTrackSplit::AddTrack(int64_t aStartWindow, int64_t aStopWindow)
{
    trackStarts.push_back(SnapToGrid(WindowFrame(aStartWindow)));
    trackStops.push_back(SnapToGrid(WindowFrame(aStopWindow)) - 1);
    if (OnTrackFound)
        OnTrackFound(*this, GetTrackCount() - 1, trackStarts.back(), trackStops.back());
}

// Down to the nearest grid point at or below the frame. The grid points are the rounded multiples
// of the exact step GridSeconds * SampleRate / GridDivisions, so a frame on the grid stays where it
// is (a step in floating point could put it one step lower) and snapping twice changes nothing.
int64_t TTrackSplit::SnapToGrid(int64_t aFrame) const
{
    const int64_t framesPerDivisions = int64_t(GridSeconds) * sampleRate;
    if (GridDivisions <= 0 || GridSeconds <= 0 || framesPerDivisions <= 0)
        return aFrame;
    if (aFrame <= 0)
        return 0;
    const auto point = [&](int64_t k) { return RoundedQuotient(__int128(k) * framesPerDivisions, GridDivisions); };
    int64_t k = int64_t(__int128(aFrame) * GridDivisions / framesPerDivisions);
    while (point(k + 1) <= aFrame)
        ++k;
    return point(k);
}

void TTrackSplit::Finish()
{
    if (flushPending) {
        flushPending = false;
        for (int32_t i = 0; i < sampleDelay; ++i)
            Feed({FlushLevel, FlushLevel});
    }
    if (!closePending)
        return;
    closePending = false;
    if (state != TState::InTrack)
        AddTrack(trackStartWindow, int64_t(levels.size()));
    else if (frameCount > 0) {
        // Shorter than a track since the last cut: the caller is told rather than left to guess.
        const int64_t first = SnapToGrid(WindowFrame(trackStartWindow));
        if (first < frameCount)
            uncoveredTail = {first, frameCount - 1};
    }
}

void TTrackSplit::Resplit()
{
    trackStarts.clear();
    trackStops.clear();
    state = TState::InTrack;
    windowFill = 0;
    accumulator = 0;
    smoothed = -90;
    floor = 0;
    peak = -90;
    pauseWindows = 0;
    trackStartWindow = 0;
    flushPending = false;
    closePending = true;
    uncoveredTail = {};
    for (size_t n = 0; n < levels.size(); ++n)
        ProcessLevel(int64_t(n), levels[n]);
    Finish();
}

void TTrackSplit::SetTrack(int32_t aIndex, int64_t aStart, int64_t aStop)
{
    if (aIndex < 0)
        return;
    while (aIndex >= GetTrackCount())
        AddTrack(0, 0);
    trackStarts[size_t(aIndex)] = SnapToGrid(aStart);
    trackStops[size_t(aIndex)] = SnapToGrid(aStop + 1) - 1;
}

std::string UncoveredTailText(std::string aText, TTrackSplit::TFrameRange aTail, double aRate)
{
    const auto seconds = [aRate](int64_t aFrame) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", aRate > 0 ? double(aFrame) / aRate : 0.0);
        return std::string(text);
    };
    for (const auto& [placeholder, value] : {std::pair<std::string_view, std::string>{"<start>", seconds(aTail.Start)},
                                             {"<stop>", seconds(aTail.Stop + 1)}})
        if (const size_t at = aText.find(placeholder); at != std::string::npos)
            aText.replace(at, placeholder.size(), value);
    return aText;
}
