#pragma once
// What the batch preview plays, apart from its window: for each track of each ticked file the
// first and the last few seconds, faded at their edges, one second of silence between them, at
// 44,100 Hz whatever the file's rate and speed correction, over and over. The window's lists and
// gauges follow what is heard: every change it should show is queued with the number of frames
// handed to the device so far and shown once the device has played them.
#include "ArvTrackProcessorBatchElementTracks.h"
#include "dsp/StereoSample.h"
#include "dsp/WavResample.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// The ticked files of the wizard as the preview reads them.
class TBatchPreviewFiles {
public:
    virtual ~TBatchPreviewFiles() = default;
    virtual int Count() const = 0;
    // Opens file I for reading; false when it can no longer be read.
    virtual bool Load(int aIndex) = 0;
    // File I is no longer read: its element may close it.
    virtual void Release(int aIndex) = 0;
    virtual int Rate(int aIndex) const = 0;
    virtual int64_t Frames(int aIndex) const = 0;
    virtual double SpeedRatio(int aIndex) const = 0;
    virtual std::vector<TBatchTrackSpan> Tracks(int aIndex) const = 0;
    // Frames from Position on, read under the file's loader lock; the number read.
    virtual int64_t Read(int aIndex, int64_t aPosition, std::span<TStereoSample> aBuffer) = 0;
};

// Where the sound goes: Write takes all frames or none (the device is full), Poll keeps an idle
// device alive.
struct TBatchPreviewSink {
    std::function<bool(std::span<const TStereoSample>)> Write;
    std::function<void()> Poll;
};

// A change of the window, due once the device has played up to Time.
enum class TBatchPreviewTarget { StartGauge, StopGauge, FileList, TrackList };
struct TBatchPreviewShow {
    TBatchPreviewTarget Target = TBatchPreviewTarget::StartGauge;
    int Value = 0;   // a gauge's percent, a list line; FileList -1: fill the track list
    bool operator==(const TBatchPreviewShow&) const = default;
};

// The last 1000 changes not yet shown; a newer one overwrites the oldest.
class TBatchPreviewEventRing {
public:
    static constexpr int Size = 1000;
    void Clear() { read = write = 0; }
    void Push(int64_t aTime, TBatchPreviewTarget aTarget, int aValue);
    // The oldest entry due at Position, if any.
    bool PopDue(int64_t aPosition, TBatchPreviewShow& aShow);

private:
    struct TEntry {
        int64_t Time = 0;
        TBatchPreviewShow Show;
    };
    std::array<TEntry, Size> entries{};
    int read = 0, write = 0;
};

// Scales a block so that its level runs from StartLevel to EndLevel linearly in dB.
void FadeBlock(std::span<TStereoSample> aBlock, double aStartLevel, double aEndLevel);

class TBatchPreviewPlayer {
public:
    static constexpr int OutputRate = 44100;

    explicit TBatchPreviewPlayer(TBatchPreviewFiles& aFiles);

    void SetSeconds(int aSeconds) { seconds = aSeconds; }
    // Starts with the first file; false when there is none or it cannot be read.
    bool Start();
    void Stop();
    bool Running() const { return fileIndex >= 0; }
    int FileIndex() const { return fileIndex; }
    int TrackIndex() const { return trackIndex; }
    // The current file's rate, which sizes the device's buffer.
    int FileRate() const { return rate; }

    // Reads, converts and writes until the device is full.
    void Play(const TBatchPreviewSink& aSink);
    // The changes heard by now, in order. A jump the user asked for happens here too, so that
    // it follows what is already on its way to the speakers.
    std::vector<TBatchPreviewShow> DueShows(int64_t aDevicePosition);
    void JumpToFile(int aLine);
    void JumpToTrack(int aLine);

private:
    enum class TState { Read, Convert, Write };

    void NextFile(int aIndex);
    void NextSegment(int aIndex);
    void StartSegment(int64_t aStart, int64_t aEnd);
    void Queue(TBatchPreviewTarget aTarget, int aValue) { events.Push(played, aTarget, aValue); }
    // False when the file gave nothing: the block is silence.
    bool ReadBlock();
    bool Convert();

    TBatchPreviewFiles& files;
    int seconds = 10;
    int fileIndex = -1, trackIndex = 0;
    std::vector<TBatchTrackSpan> tracks;
    int rate = OutputRate;
    int64_t frames = 0;
    int64_t snippet = 0;   // file frames of one snippet
    std::unique_ptr<TWavResample> resampler;
    int64_t segmentStart = 0, segmentEnd = 0, readPosition = 0;
    int64_t silence = 0;
    bool segmentEnded = false;
    std::vector<TStereoSample> block;
    size_t blockUsed = 0, blockPosition = 0;
    std::array<TStereoSample, 1000> output{};
    size_t outputUsed = 0;
    TState state = TState::Read;
    int64_t played = 0;
    bool stopGaugeActive = false, gaugeActive = false;
    int lastGauge = -1;
    TBatchPreviewEventRing events;
};
