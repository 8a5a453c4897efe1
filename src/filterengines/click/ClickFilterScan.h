#pragma once
// Walks a frame range one frame at a time with one detector per channel: decimates high rates
// before detection, hands every detected span to its owner for repair, ignores spans already
// repaired and, in multi-pass mode, goes back after a repair so the repaired stretch is examined
// again. The owner reads the frames and feeds them, so it can interleave two scans.
#include "filterengines/base/ArvFilterFormRun.h"
#include "filterengines/click/ClickDetector.h"
#include "dsp/ButterworthFilter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TClickFilterScan {
public:
    enum class TDetectorKind { Click = 1, Pop = 2 };
    // The repair: (channel, first frame, last frame, peak frame); true when repaired.
    using TDetectEvent = std::function<bool(int aChannel, int64_t aStartFrame, int64_t aEndFrame, int64_t aPeakFrame)>;

    TClickFilterScan() = default;

    // Replaces both detectors by new ones of that kind, at the scan's rate.
    void SetDetectorKind(TDetectorKind aKind);
    void SetSampleRate(int32_t aRate);
    // Prepares a pass over the range with the channel choice.
    void Start(TFrameRange aRange, TChannelChoice aChannels, bool aMultiPass);
    // Examines the frame at Position, may repair and jump back, and moves on.
    void ProcessFrame(TStereoSample aFrame);
    void Rewind();

    TDetectEvent OnDetect;

    int64_t Position() const { return position; }
    int32_t Frequency() const { return frequency; }
    int32_t Step() const { return step; }
    bool MultiPass() const { return multiPass; }
    TVirtualClickDetector* Detector(int aChannel) const { return detector[size_t(aChannel)].get(); }

private:
    struct TChannelState {
        int64_t LastEnd = -1;     // spans whose peak lies at or before this frame are ignored
        int64_t LastStart = -1;   // the latest repaired span
        int64_t LastSpanEnd = -1;
        int RepeatCount = 0;   // detections in a row inside the latest repaired span
    };

    void ResetChannel(int aChannel);
    bool Examined(int aChannel) const;

    bool multiPass = false;
    TFrameRange range;
    TChannelChoice channels;
    int32_t frequency = 44100;
    int64_t position = 0;
    int64_t rewindPos = 0;
    int64_t rewindAt = -1;
    std::array<TChannelState, 2> state;
    int32_t step = 1;
    int32_t stepMask = 0;
    std::array<std::optional<TButterworthFilter>, 2> antiAlias;
    std::array<std::unique_ptr<TVirtualClickDetector>, 2> detector;
};
