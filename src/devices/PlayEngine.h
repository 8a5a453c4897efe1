#pragma once
// Playback of the current document on the window thread: blocks of frames are read from the
// document (its loader in player mode, its sample store otherwise), faded in over a quarter of a
// second and written to the output device until it is full. The engine wakes when the device has
// played a quarter of what it held (at most every 250 ms), or at the pace of whatever follows the
// position; while it fills the device or catches up, every 10 ms. A document whose rate is
// not the device's is converted on the way, so it keeps its pitch. The device's playing time
// gives the play position; the engine reports it and the end of the played range.

#include "dsp/StereoSample.h"
#include "dsp/WavResample.h"

#include <QElapsedTimer>
#include <QObject>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QTimer;
class TWavLoad;
class TWavOut;
struct TCfg;
struct TWav;

struct TPlayOutputFormat {
    int Rate = 44100;
    int Channels = 2;
    int Bits = 16;
    bool operator==(const TPlayOutputFormat&) const = default;
};

// The device format for a document: [Playback] Frequency when set, else the document's rate held
// to [Playback] FrequencyMax; one channel for a mono document (unless pseudo-stereo) or when
// [Default] PlayStereo is off; [Default] PlayBits.
TPlayOutputFormat PlayOutputFormat(const TCfg& aCfg, const TWav& aWav, bool aPseudoStereo);
// From -60 dB at the first faded frame up to 0 dB at the last.
double FadeInGain(int64_t aFaded, int64_t aLength);
// The speed factor a held seek button reaches at a tick of the seek timer; 0 where it does not
// change.
int SeekSpeedFactor(int aTick);
// The play time inside a looped range [Start, Stop] (frames, inclusive) of a document at Frequency.
int64_t LoopPlayTime(int64_t aPlayTimeMs, int aFrequency, int64_t aStart, int64_t aStop, bool aBackward);

// Steady overload of the producer: a tick whose work took the whole interval adds the interval;
// a device that refuses a block (it has enough) clears it. Beyond three seconds of it the
// notice shows (once the device has played a little) and a tick may work longer, up to five
// intervals, so that playback catches up.
class TPlayOverload {
public:
    static constexpr int64_t NoticeAfterMs = 3000;
    // The device is full: nothing is overloaded.
    void DeviceFull() { accumulatedMs = 0, shown = false; }
    // A tick has worked Elapsed ms of its Interval; false when it stops producing now.
    bool KeepProducing(int64_t aElapsedMs, int64_t aIntervalMs, int64_t aDeviceTimeMs);
    bool Shown() const { return shown; }

private:
    int64_t accumulatedMs = 0;
    bool shown = false;
};

// When the engine wakes next, in ms: soon while it still has work (filling the device, catching
// up, a file); once the device is full, when it has played a quarter of what it holds, within
// the follower's pace (0: nothing follows) and the time left to the end of the range.
struct TPlayWake {
    static constexpr int64_t BusyMs = 10;
    static constexpr int64_t LongestMs = 250;
    bool DeviceFull = false;
    int64_t QueuedMs = 0;   // what the device holds
    int64_t FollowMs = 0;   // the follower's pace
    int64_t EndInMs = -1;   // playing time left to the end of the range (-1: no end ahead)
    int64_t NextMs() const;
};

class TPlayEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int BlockFrames = 256;
    // PositionChanged comes this often by default: the main window's views follow it.
    static constexpr int DefaultFollowMs = 20;

    struct TRequest {
        int64_t RangeStart = 0, RangeStop = 0;   // frames, inclusive
        int64_t PlayTimeMs = 0;                  // where to begin
        bool Backward = false;
        int SpeedFactor = 1;   // frames stepped per output frame
        // The master speed: the document plays this much faster (0.5 half as fast), through the
        // one resampler that also converts to the device's rate; the live chain still runs at
        // the document's rate.
        double MasterSpeed = 1.0;
        bool Loop = false;
        int Device = -1;
        int BufferSeconds = 1;   // [Playback] Buffer
        TPlayOutputFormat Format;
        bool IntoFile = false;   // exactly the range, without a fade-in
        // The live filters every block of the document passes through, false with Why when one
        // fails. Filters may join or leave them between blocks while playback runs on.
        std::function<bool(std::span<TStereoSample> aFrames, std::string& aWhy)> LiveChain;
        // The frames by which the live filters together delay the sound now, asked before every
        // block. The first frames of their output are dropped, and a file gets as many frames
        // more to flush them. A filter that joins later is taken off the same way; one that
        // leaves held the frames it was fed last, and those are read again, so nothing of the
        // document is lost and the position stays with what sounds. That is exact while no other
        // delaying filter runs after the one that joined or left.
        std::function<int64_t()> LiveLatency;
        // Milliseconds playback runs on past the end of the range, the live chain fed silence,
        // so that an echo or a reverb in it dies away (a file gets that much more); asked from
        // the end of the range on, so an echo switched on or off meanwhile counts.
        std::function<int64_t()> TailMs;
        // The loader's frames still arrive: the range follows them, and a device that would run
        // ahead of them plays silence from the held frame on (see StreamRanDry); a file waits.
        bool Stream = false;
        // Begins at this very frame instead of PlayTimeMs's (which whole milliseconds may miss).
        int64_t StartFrame = -1;
    };

    explicit TPlayEngine(QObject* aParent);

    // The range holds nothing beyond the request's play time in its direction (a backward start
    // at the range's first frame, a forward one at its last): Start would not start.
    static bool NothingToPlay(const TRequest& aRequest, int aFrequency);

    // Starts playing Wav (through Loader in player mode, else from its store) on Output. False
    // when there is nothing to play in that direction or the device does not start.
    bool Start(TWavOut& aOutput, TWav& aWav, TWavLoad* aLoader, const TRequest& aRequest);
    // Stops and closes the device; the play time stays where playback was.
    void Stop();
    bool Playing() const { return output != nullptr; }

    int64_t PlayTimeMs() const { return playTime; }
    bool Backward() const { return backward; }
    int SpeedFactor() const { return speedFactor; }
    // While playing, the factor changes from the current position on.
    void SetSpeedFactor(int aFactor);
    void SetLoop(bool aLoop) { loop = aLoop; }
    // The channels of a stereo document played from its store (the editor's channel choice).
    void SetChannelMask(bool aLeft, bool aRight) { channelMask = {aLeft, aRight}; }
    // How often PositionChanged comes while playing (ms): the pace of the views that follow the
    // position; 0 when nothing follows it.
    void SetFollowMs(int aMs) { followMs = std::max(aMs, 0); }
    // Follows the device's playing time; called on every wake and by idle work.
    void UpdatePlayPosition();
    // Milliseconds the device has played since the start; 0 while nothing plays.
    int64_t DeviceTimeMs() const;
    // The producer cannot keep up with the device (see TPlayOverload).
    bool Overloaded() const { return overload.Shown(); }
    // All of the stream is in: the range ends at Stop (frames, inclusive) like any other.
    void StreamComplete(int64_t aRangeStop);
    // Playback holds for the stream: the device plays silence and the position stands still.
    bool WaitingForStream() const { return waiting; }
    // The frame that was playing when the stream ran dry; playback goes on from there.
    int64_t HeldFrame() const { return heldFrame; }

signals:
    void PositionChanged();
    // The play position reached the end of the range in the playing direction (not looping).
    void RangeEnded();
    // The device stopped by itself (a file that cannot be written) and playback with it; Reason
    // says why.
    void DeviceFailed(const std::string& aReason);
    // A live filter failed on a block; playback has stopped.
    void LiveChainFailed(const std::string& aReason);
    // Overloaded() changed.
    void OverloadChanged(bool aOverloaded);
    // Less than a second of the stream was left ahead of the device: it holds (WaitingForStream).
    void StreamRanDry();

private:
    void Tick();
    // Feeds the device; schedules nothing.
    void Work();
    // Takes the play time from the device; false while it has none (stopped, held for a stream).
    bool FollowDevice();
    // When Work should run again (see TPlayWake).
    int64_t NextWakeMs();
    // The most frames one block gives the device.
    int64_t LargestBlock() const;
    // Another block is to be staged for the next write: while it fits the device's room
    // (RoomFrames, -1 where the device cannot say), up to about WriteFrames once the tick has
    // worked its interval or where the room is not known.
    bool StagingWanted(int64_t aRoomFrames, const QElapsedTimer& aBudget) const;
    // The next block of frames, in playing order.
    void FillBlock();
    // Reads up to a block of frames in file order from the position on, stepping by the speed
    // factor, up to the end of the range or wrapping there; returns how many.
    int ReadRange();
    // A frame at a time, skipping the frames the speed factor steps over.
    TStereoSample ReadFrame();
    // The frames from the position on in one go, as ReadFrame gives them one by one at a speed
    // factor of 1; the caller moves the position on.
    void ReadRun(std::span<TStereoSample> aFrames);
    // The next block at the device's rate, faded in, added to the frames for the device; false
    // when a file has had the whole range or a live filter failed.
    bool ProduceBlock();
    // Follows a change of the live filters' delay before the next block is read: more delay is
    // dropped from their output, less is read again.
    void FollowLiveLatency();
    // Steps the reading back by Frames in playing order (within a looped range).
    void ReadAgain(int64_t aFrames);
    // Runs the block through the live filters and drops what is left of their delay.
    bool RunLiveChain();
    // The frames of silence a file gets after the range: the live filters' delay and the tail.
    int64_t FlushFrames() const;
    // The block at the device's rate: the block itself, or its conversion.
    std::span<TStereoSample> DeviceBlock();
    void FadeIn(std::span<TStereoSample> aFrames);
    int64_t RangeStartMs() const;
    int64_t RangeStopMs() const;
    // The play time has reached the end of the range in the playing direction.
    bool AtRangeEnd() const;
    // The request's play time held to its range, where playback begins.
    static int64_t StartTimeMs(const TRequest& aRequest, int aFrequency);
    // Past the end of the range, the tail has been played: a file has had all of it, a device
    // has played it for TailMs since the end was first seen.
    bool TailPlayed();
    // Frames of the stream between the loader's position and what has arrived.
    int64_t StreamFramesAhead() const;
    // A stream has the frames of the next block, and the range reaches them.
    bool StreamHasBlock();
    void HoldForStream();

    QTimer* timer;
    TWavOut* output = nullptr;
    TWav* wav = nullptr;
    TWavLoad* loader = nullptr;
    TRequest request;
    bool backward = false;
    bool loop = false;
    std::array<bool, 2> channelMask{true, true};
    int speedFactor = 1;
    double masterSpeed = 1.0;
    int64_t playTime = 0, startTime = 0, deviceTimeBase = 0;
    int64_t position = 0;   // frame to read next
    // A block reads no frame from here on: backward play's last block, clamped to the range's
    // start, ends where the block before it began.
    int64_t readEnd = INT64_MAX;
    std::array<TStereoSample, BlockFrames> block{};
    int blockFrames = 0;
    std::optional<TWavResample> resampler;   // only when the rates or the master speed differ
    std::vector<TStereoSample> converted;
    std::vector<TStereoSample> staged;   // produced and not yet taken by the device
    int64_t fadeLength = 0, faded = 0;
    bool deviceFull = false;   // the last write found the device full
    int followMs = DefaultFollowMs;
    QElapsedTimer sincePosition;   // since PositionChanged came last
    bool ended = false;
    bool exhausted = false;    // the range has been read to its end (not looping)
    int sourceRate = 44100;    // the document's frames per second of playing time
    int64_t liveLatency = 0;   // the live filters' delay the frames read so far are played with
    int64_t latencyLeft = 0;   // frames of the live filters' output still to drop
    int64_t flushed = 0;       // frames of silence a file has had to flush the live filters
    int64_t tailFromMs = -1;   // device time at which the end of the range was first seen
    std::string liveFailure;
    TPlayOverload overload;
    bool stream = false;    // the loader's frames still arrive
    bool waiting = false;   // held for the stream
    int64_t heldFrame = 0;
};

// The bytes of the device buffer Start gives the output for Request, and the frames they hold
// in the request's format: what the live effects size their work by.
int64_t PlayBufferBytes(const TPlayEngine::TRequest& aRequest, bool aStereoDocument);
int32_t PlayBufferFrames(const TPlayEngine::TRequest& aRequest, bool aStereoDocument);
