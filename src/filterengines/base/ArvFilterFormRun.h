#pragma once
// The plain half of every filter window: the run over a frame range of a sample store (channel
// choice, frame writer, progress and cancel) and the arithmetic of the progress display. The
// window, a batch job or a test supplies the progress sink; nothing here knows a window.
#include "dsp/StereoSample.h"
#include "platform/TaskProgress.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TWavTmp;
class TFilterRunReader;

// First and last frame of a range, both included.
struct TFrameRange {
    int64_t Start = 0;
    int64_t End = -1;
    int64_t Length() const { return End >= Start ? End - Start + 1 : 0; }
    bool Contains(int64_t aIndex) const { return aIndex >= Start && aIndex <= End; }
};

// The channels a filter processes. In a stereo document the loop runs from FirstChannel to
// LastChannel; both channels disabled give 1 and 0, so no channel is processed. A mono
// document has channel 0 only.
struct TChannelChoice {
    bool Stereo = true;
    std::array<bool, 2> Enabled{true, true};

    int FirstChannel() const { return Stereo && !Enabled[0] ? 1 : 0; }
    int LastChannel() const { return Stereo && Enabled[1] ? 1 : 0; }
    bool Processes(int aChannel) const
    {
        return aChannel >= FirstChannel() && aChannel <= LastChannel() && Enabled[size_t(aChannel)];
    }
};

// Every loop reads the store and writes it back in blocks of frames, which costs a fraction of
// going frame by frame; what a filter sees and what lands in the store are the same as if each
// frame were read, processed and written in turn.
class TFilterRun {
public:
    // The most frames the frame loops hold at a time.
    static constexpr int64_t BlockFrames = 4096;

    TFilterRun(TWavTmp& aStore, TFrameRange aRange, TChannelChoice aChannels, TProgressSink& aSink);

    TWavTmp& Store() const { return *store; }
    const TFrameRange& Range() const { return range; }
    const TChannelChoice& Channels() const { return channels; }

    TStereoSample ReadFrame(int64_t aIndex) const
    {
        // The block a loop is working on is already in memory.
        if (uint64_t(aIndex - heldFirst) < uint64_t(heldCount))
            return held[size_t(aIndex - heldFirst)];
        return StoredFrame(aIndex);
    }
    // The frames from First on as ReadFrame gives them, those from SilentFrom on as silence.
    void ReadFrames(int64_t aFirst, std::span<TStereoSample> aFrames,
                    int64_t aSilentFrom = std::numeric_limits<int64_t>::max()) const;
    // Writes one processed frame. A mono document stores (left, left); a disabled channel keeps
    // its stored sample whatever the filter computed. Frames outside the range are not written:
    // the caller saved only the range for its undo step.
    void WriteFrame(int64_t aIndex, TStereoSample aFrame) { WriteFrames(aIndex, std::span(&aFrame, 1)); }
    // The frames from First on, each written as WriteFrame writes it.
    void WriteFrames(int64_t aFirst, std::span<const TStereoSample> aFrames);
    // Reports to the sink with the share of the range done. False once the sink has asked to
    // stop or the store has closed after a storage error; the run stays stopped from then on.
    bool ReportProgress(std::string_view aText, int64_t aPosition);
    // An engine's own failure; the run stops.
    void Fail(std::string aReason);
    // The loop of a filter that works frame by frame in order: Process changes each frame of
    // the range (given its index too when it takes one), which is then written; Text is
    // reported at every position that is a multiple of Interval. Ends early when the run stops.
    template <class TProcess>
    void ProcessFrames(std::string_view aText, int64_t aInterval, TProcess&& aProcess)
    {
        for (int64_t p = range.Start, n = 0; p <= range.End; p += n) {
            if (p % aInterval == 0 && !ReportProgress(aText, p))
                return;
            n = StepFrames(p, aInterval);
            const std::span<TStereoSample> block = Hold(p, n);
            for (int64_t j = 0; j < n; ++j) {
                // A copy: while Process runs, ReadFrame gives its frame as stored.
                TStereoSample frame = block[size_t(j)];
                if constexpr (std::is_invocable_v<TProcess&, TStereoSample&, int64_t>)
                    aProcess(frame, p + j);
                else
                    aProcess(frame);
                block[size_t(j)] = frame;
            }
            Release();
            WriteFrames(p, block);
        }
    }
    // The same loop for a pass that only reads: Look sees each frame of the range.
    template <class TLook>
    void ScanFrames(std::string_view aText, int64_t aInterval, TLook&& aLook)
    {
        for (int64_t p = range.Start, n = 0; p <= range.End; p += n) {
            if (p % aInterval == 0 && !ReportProgress(aText, p))
                return;
            n = StepFrames(p, aInterval);
            for (const TStereoSample& frame : Hold(p, n))
                aLook(frame);
            Release();
        }
    }
    // The share of 0..100 the reports of the following pass cover, for a run of several passes:
    // Low at the range start, High at its end.
    void SetProgressShare(int aLow, int aHigh)
    {
        shareLow = aLow;
        shareHigh = aHigh;
    }

    // The loop of a filter whose output lags its input by Delay frames: the range in blocks of at
    // most BlockFrames that end at its last frame, then the frames that follow it until the
    // delayed output has caught up. Process(first, count) runs one block (false: it refused,
    // which ends the loop and is the result); Output(j) is frame j of what it made, written
    // Delay frames earlier. Ends early when the run stops.
    template <class TProcess, class TOutput>
    bool ProcessDelayedBlocks(std::string_view aText, int64_t aDelay, int64_t aBlockFrames, TProcess&& aProcess,
                              TOutput&& aOutput)
    {
        for (int64_t p = range.Start, n = 0; p <= range.End + aDelay; p += n) {
            if (!ReportProgress(aText, p))
                return true;
            const int64_t blockEnd = p <= range.End ? range.End : range.End + aDelay;
            n = std::min(aBlockFrames, blockEnd - p + 1);
            // The block's frames within the range are read at once for Process's reads.
            Hold(p, std::clamp<int64_t>(range.End - p + 1, 0, n));
            const bool taken = aProcess(p, n);
            Release();
            if (!taken)
                return false;
            // Output that would land before the range is not asked for.
            const int64_t skip = std::min(std::max<int64_t>(range.Start - (p - aDelay), 0), n);
            const std::span<TStereoSample> out = Outgoing(n - skip);
            for (int64_t j = skip; j < n; ++j)
                out[size_t(j - skip)] = aOutput(j);
            WriteFrames(p + skip - aDelay, out);
        }
        return true;
    }

    // Cancelled or failed: the loops leave off.
    bool Stopped() const;
    bool Wrote() const { return wrote; }
    // What the run comes to: a cancelled run is never done, and a run whose store closed under
    // it has failed, whenever that happened.
    TTaskResult Result() const;

private:
    friend class TFilterRunReader;

    TStereoSample StoredFrame(int64_t aIndex) const;
    // Frames from P up to the next report position, at most BlockFrames, within the range.
    int64_t StepFrames(int64_t aPosition, int64_t aInterval) const
    {
        return std::min({range.End - aPosition + 1, BlockFrames, aInterval - aPosition % aInterval});
    }
    // Reads Count frames from First into the held block, which ReadFrame then serves.
    std::span<TStereoSample> Hold(int64_t aFirst, int64_t aCount);
    void Release() { heldCount = 0; }
    std::span<TStereoSample> Outgoing(int64_t aCount);

    TWavTmp* store;
    TFrameRange range;
    TChannelChoice channels;
    TProgressSink* sink;
    TTaskResult state = TTaskResult::Done();
    bool wrote = false;
    int shareLow = 0, shareHigh = 100;
    std::vector<TStereoSample> held, outgoing, adjusted;
    int64_t heldFirst = 0, heldCount = 0;
    std::vector<TFilterRunReader*> readers;   // kept as written, as the held block is
};

// Reads a run's frames a block at a time for a loop that walks the range at its own pace beside
// others (two scans a few seconds apart, each going back now and then), which the run's one held
// block cannot serve and the store's lookup serves a frame at a time. A frame the run writes
// while it is read ahead is read as it then stands.
class TFilterRunReader {
public:
    explicit TFilterRunReader(TFilterRun& aRun);
    ~TFilterRunReader();
    TFilterRunReader(const TFilterRunReader&) = delete;
    TFilterRunReader& operator=(const TFilterRunReader&) = delete;

    // As the run's ReadFrame gives it.
    TStereoSample ReadFrame(int64_t aIndex)
    {
        if (uint64_t(aIndex - first) < uint64_t(count))
            return frames[size_t(aIndex - first)];
        return ReadAhead(aIndex);
    }

private:
    friend class TFilterRun;

    // Reads the block from Index on and gives its first frame.
    TStereoSample ReadAhead(int64_t aIndex);
    // The frames from First to Last were written: those read ahead are read again.
    void Written(int64_t aFirst, int64_t aLast);

    TFilterRun* run;
    std::vector<TStereoSample> frames;
    int64_t first = 0, count = 0;
};

// The throttles, percentage and estimate of time left of the filter progress display, on a
// millisecond clock that may wrap.
class TFilterProgressMeter {
public:
    void SetRange(TFrameRange aValue) { range = aValue; }
    // The share of 0..100 this run shows: Low at the range start, High past its end.
    void SetProgressRange(int aLow, int aHigh);
    int ProgressLow() const { return low; }

    // The call that (re)starts or finishes a run.
    void Restart(uint32_t aNow, int64_t aPosition);

    struct TStep {
        bool Pump = false;      // 20 ms passed: let events run
        bool Display = false;   // 500 ms passed: show percentage, position and status
        double Percent = 0;
        std::optional<int64_t> TimeLeftMs;   // a new estimate
    };
    TStep Step(uint32_t aNow, int64_t aPosition);
    double Percent(int64_t aPosition) const;

private:
    TFrameRange range;
    int low = 0, high = 100;
    uint32_t startTime = 0, lastUpdate = 0, lastDisplay = 0, lastEta = 0;
    double lastEtaPercent = 0;
};
