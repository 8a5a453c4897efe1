#pragma once
// Recording and input monitoring on the window thread. A recording wakes the engine at the pace
// of the views that follow it (the meters, the time), or when the input has filled an eighth of
// its buffer (at most every 250 ms) when nothing follows; monitoring, and a recording whose
// monitoring playback loop plays what it reads, every 10 ms. It reads what the input captured in
// blocks of 512 frames, runs them through the recorder filters and writes them into a document's
// sample store or into a recording file (split into parts on request), while it watches the
// automatic stop and the size limit and feeds the meters and the monitoring playback loop.
// Monitoring alone feeds the meters from the input without recording.
// The engine owns no window and no device: the main window lends it the input (and the loop),
// gives it the store or opens the recording file when asked, and acts on its signals.

#include "dsp/StereoSample.h"

#include <QObject>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QTimer;
class TArvPlayBackLoop;
class TWavInp;
class TWavSave;
class TWavTmp;

class TRecordEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int TickMs = 10;
    static constexpr int LongestWaitMs = 250;
    // While recording, Frames, PlayTimeChanged and the meters' peeks come this often by default:
    // the main window's views follow them.
    static constexpr int DefaultFollowMs = 20;
    static constexpr int BlockFrames = 512;
    static constexpr int MonitorReadFrames = 16384;   // the most a monitor step reads or peeks
    // A recording stops this long before its sound would fill 2 GB.
    static constexpr int64_t SizeLimitMarginMs = 10000;

    // The recorder filters in their order, run in place over a block; false with Why when one
    // fails (the recording then stops with that reason). The window builds them (they live above
    // this library) and gives their summed latency with them.
    using TFilterChain = std::function<bool(std::span<TStereoSample> aFrames, std::string& aWhy)>;
    // The saver of the first file or of the next split part, already opened; null with Why when
    // it cannot be made (the recording then does not start, or stops with that reason). The
    // window names the file and opens it without asking.
    using TNextSaver = std::function<std::unique_ptr<TWavSave>(std::string& aWhy)>;

    // What the window gives for a recording; taken from the recorder settings and [Recorder].
    struct TRecordSettings {
        int Rate = 44100;
        bool Stereo = true;
        int Bits = 16;
        int Device = -1;         // [Recorder] Device
        int BufferSeconds = 5;   // [Recorder] Buffer, held to 1..10
        // [Recorder] Stop with AutoStop (level AutoStopLevel dB quiet for AutoStopTime
        // seconds) or without (StopTime minutes of recording).
        bool Stop = false;
        bool AutoStop = false;
        int AutoStopLevel = -50;
        int AutoStopTime = 30;
        int StopTime = 60;
        bool AutoShutDown = false;   // carried in the stop request of an automatic stop
        // [Default] SplitFiles: a file recording goes on in a new part every SplitFrames frames
        // (the window snaps SplitFileSeconds to the time grid); NextSaver opens each new part.
        bool SplitFiles = false;
        int64_t SplitFrames = 0;
        TNextSaver NextSaver;
        TFilterChain Filters;        // none: no recorder filter
        int64_t FilterLatency = 0;   // frames dropped at the start for the filters' delay
        // The monitoring playback loop (started by the window with an external input); it gets
        // every block read. Borrowed; the window stops it after Stop.
        TArvPlayBackLoop* Loop = nullptr;
        // Frames peeked for the meters and displays when nothing was read (512, or the FFT
        // display's size when larger).
        int PeekFrames = BlockFrames;
        // The recorded length of a store recording snaps down to the time grid through this
        // (the window's SnapToTimeGrid at Rate); none keeps every frame.
        std::function<int64_t(int64_t aFrames)> SnapToGrid;
        // Milliseconds of a steady clock for the automatic stop's quiet time; none: the system's.
        std::function<int64_t()> Clock;
    };

    // What the window gives for monitoring without recording ([Default] format, [Recorder]).
    struct TMonitorSettings {
        int Rate = 44100;
        bool Stereo = true;
        int Bits = 16;
        int Device = -1;
        // Frames a step looks at: 512, raised to the displays' sizes (1024 with the Lissajous
        // display), at most MonitorReadFrames.
        int PeekFrames = BlockFrames;
        TFilterChain Filters;
        TArvPlayBackLoop* Loop = nullptr;
    };

    // How a recording ended. Reason is empty when it ended as asked (by Stop); otherwise it says
    // why it stopped by itself, and the window tells the user.
    struct TRecordResult {
        int64_t Frames = 0;               // the recording's length: all parts, every frame written
        int64_t TimeMs = 0;               // the play time when it ended
        int64_t Overruns = 0;             // the input's GetOverruns: gaps in the recording when above 0
        std::vector<std::string> Files;   // the files written, in order (none for the store)
        std::string Reason;
    };

    explicit TRecordEngine(QObject* aParent);
    ~TRecordEngine() override;

    // Starts recording from Input into Store (an opened, empty sample store: frames from 0 on;
    // mono input gives equal left and right). False with Why when the input does not open or
    // start; the input is then closed again. The window shows Why and restores its controls.
    bool StartIntoStore(TWavInp& aInput, TWavTmp& aStore, const TRecordSettings& aSettings, std::string& aWhy);
    // Starts recording from Input into the file that OpenFile opens (the window names it and
    // opens it in the recording's format, without questions), called only once the input runs:
    // an input that does not open or start leaves the file of that name untouched and makes
    // none. False with Why as above, or with OpenFile's Why when the file does not open (the
    // input is then closed again).
    bool StartIntoFile(TWavInp& aInput, const TNextSaver& aOpenFile, const TRecordSettings& aSettings,
                       std::string& aWhy);
    // Ends the recording: reads every frame captured so far, writes it, finishes the file,
    // stops and closes the input. Also after a failure or a stop request: the window calls it
    // from its StopRecording and takes the length (a store recording's, snapped down to the time
    // grid, never past the frames written), the files to load and the overruns to warn about.
    TRecordResult Stop();
    // The result of the last recording, kept until the next start (also after Failed).
    const TRecordResult& LastResult() const { return result; }
    bool Recording() const { return input != nullptr && !monitoring; }

    // BtnPause: while paused the frames are read and dropped, meters and loop still fed, and the
    // time stands still; after the pause the time goes on from where it stood.
    void SetPaused(bool aPaused);
    bool Paused() const { return pauseStart >= 0; }
    // The play time (ms) shown in the position displays; stands still while paused.
    int64_t PlayTimeMs() const { return playTime; }
    // Frames in the store or in all file parts so far.
    int64_t FramesWritten() const { return written; }
    // Bytes of the current file part (the saver's file size), or of the store's sound at the
    // recording's format: the slot's file size.
    int64_t FileSize() const;
    // The file of the part being written; empty for the store.
    std::string CurrentFile() const;

    // Starts monitoring Input (BtnRecordLevel down). False with Why when the input does not open
    // or start. The meters get the frames through Frames.
    bool StartMonitor(TWavInp& aInput, const TMonitorSettings& aSettings, std::string& aWhy);
    // Stops and closes the input (BtnRecordLevel up).
    void StopMonitor();
    bool Monitoring() const { return input != nullptr && monitoring; }

    // How often the views that follow a recording want its news (ms); 0 when nothing follows.
    void SetFollowMs(int aMs) { followMs = std::max(aMs, 0); }

    // One pass of the recording: what a wake runs. Public for a window that must catch
    // up at once and for tests that drive the engine on their own clock.
    void ProcessRecordedBlocks();
    // One monitoring step: peeks (without loop and filters; answers false) or reads what came
    // in and feeds the meters and the loop (answers true while something was read). A wake runs
    // it while it answers true.
    bool MonitorStep();

signals:
    // Frames for the level meters and the displays, with the play time (recording) or the input
    // time (monitoring). Read is true for frames read (after the filters) and false for frames
    // peeked at the input's newest: the window feeds a display's ring with read frames and hands
    // peeked ones over directly.
    void Frames(std::span<const TStereoSample> aFrames, int64_t aTimeMs, bool aRead);
    // The play time moved (update the position displays, not the editor; "MM:SS.mmm").
    void PlayTimeChanged(int64_t aTimeMs);
    // A new second of play time began: update the total time, the size and the free space.
    void NewSecond(int64_t aTimeMs);
    // Frames just written to the store or the file (the recording view's feed).
    void FramesWritten(std::span<const TStereoSample> aFrames);
    // A new split part was opened (refresh the info texts; CurrentFile names it).
    void SplitStarted(const std::string& aFileName);
    // The automatic stop or the size limit asks for the end (the window's 0x47B): the window
    // calls its StopRecording (queued), and with ShutDown then switches the computer off.
    void StopRequested(bool aShutDown);
    // The recording stopped by itself: the store or the file failed, a split part did not open,
    // the input failed or a filter failed. The file is finished, the input stopped and closed;
    // the window runs its StopRecording (Stop answers LastResult) and shows Reason.
    void Failed(const std::string& aReason);

private:
    bool StartInput(TWavInp& aInput, int aRate, bool aStereo, int aBits, int aDevice, int64_t aBufferBytes,
                    int aReadEveryMs, std::string& aWhy);
    bool Begin(TWavInp& aInput, const TRecordSettings& aSettings, std::string& aWhy);
    void Tick();
    // When the engine wakes next, in ms.
    int64_t NextWakeMs() const;
    int64_t Now() const;
    int64_t InputTimeMs() const;
    // Frames the input captured that are not read yet.
    int64_t Unread() const;
    // Hands the block just read on to the playback loop, with the frames still waiting behind it.
    void FeedLoop(TArvPlayBackLoop* aLoop, std::span<const TStereoSample> aFrames) const;
    // Reads Count frames into the block; false when fewer were captured.
    bool ReadBlock(int aCount);
    // Runs the block read through the filters and, with Write, into the target; false when the
    // recording failed and ended.
    bool HandleBlock(bool aWrite);
    bool WriteIntoStore(std::span<const TStereoSample> aFrames);
    bool WriteIntoFile(std::span<const TStereoSample> aFrames);
    bool StartNextSplitFile();
    // The store's block being filled (the one holding Frame) goes into the store.
    void StoreBlockOut(int64_t aFrame);
    bool NewSecondStep();
    bool SizeLimitReached(int64_t aNow) const;
    void CheckAutoStop(std::span<const TStereoSample> aFrames);
    void RequestStop(bool aShutDown);
    void Feed(std::span<const TStereoSample> aFrames, int64_t aTimeMs, bool aRead);
    void Peek(int64_t aTimeMs);
    // Reads everything the input captured so far, written with Write, else dropped; the frames
    // read, or -1 when the recording failed meanwhile.
    int64_t DrainCaptured(bool aWrite);
    void FailFromInput();
    void Fail(const std::string& aReason);
    // Finishes the target and releases the input; Reason empty when the end was asked for.
    void Finish(const std::string& aReason);

    QTimer* timer;
    int followMs = DefaultFollowMs;
    int64_t inputBufferMs = 0;   // what the recording's input holds before it loses sound
    TWavInp* input = nullptr;
    bool monitoring = false;
    TRecordSettings settings;
    TMonitorSettings monitor;
    TWavTmp* store = nullptr;
    std::unique_ptr<TWavSave> saver;
    std::vector<TStereoSample> block;        // the frames read (monitoring: the display area first)
    std::vector<TStereoSample> peeked;       // the input's newest frames for the meters
    std::vector<TStereoSample> storeBlock;   // the store's block being filled
    int64_t written = 0;
    int64_t splitPartStart = 0;
    int64_t startTime = 0, playTime = 0, pauseStart = -1;
    int64_t second = 0;   // of play time, for the once-a-second work
    int64_t skip = 0;     // frames of the filters' delay still to drop
    int64_t silenceStart = 0;
    bool stopPosted = false;
    bool firstTick = false;
    std::string failure;
    TRecordResult result;
};
