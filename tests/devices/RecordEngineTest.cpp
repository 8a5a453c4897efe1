// The record engine on an input of the test's own whose clock the test moves: automatic stop,
// the size limit, pause, split parts, mono into the store and every way a recording can fail.
#include "devices/RecordEngine.h"

#include "RecordingSaver.h"
#include "devices/WavInp.h"
#include "samplestore/WavTmp.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

namespace {

// A 16-bit input whose sound is a function of the frame index and whose capture moves only
// when the test says so. Nothing is lost: everything captured stays readable.
class TScriptedRecInput final : public TWavInp {
public:
    using TSound = std::function<TStereoSample(int64_t aFrame)>;
    explicit TScriptedRecInput(TSound aSound) : sound(std::move(aSound)) {}
    ~TScriptedRecInput() override { StopAndClose(); }

    void SetOpen(bool aValue) override { SetOpenState(aValue); }
    void SetBufferSize(int64_t aValue) override { SetBufferSizeValue(aValue); }
    int64_t GetByteCount() override { return captured * BytesPerFrame(); }
    int64_t GetBufferByteCount() override { return delivered * BytesPerFrame(); }
    int64_t GetOverruns() override { return 0; }
    bool ReadBytes(std::span<std::byte> aBuffer) override
    {
        const int64_t n = int64_t(aBuffer.size()) / BytesPerFrame();
        if (!Start() || captured - delivered < n)
            return false;
        Render(delivered, aBuffer);
        delivered += n;
        return true;
    }
    bool PeekBytes(std::span<std::byte> aBuffer) override
    {
        const int64_t n = int64_t(aBuffer.size()) / BytesPerFrame();
        if (!Start() || captured < n)
            return false;
        Render(captured - n, aBuffer);
        return true;
    }

    // The device's clock moves on by Ms milliseconds of captured sound.
    void Advance(int64_t aMs) { captured = (elapsedMs += aMs) * Frequency() / 1000; }
    // The clock jumps, and what it passed counts as read already (nothing of it comes).
    void Jump(int64_t aMs)
    {
        Advance(aMs);
        delivered = captured;
    }
    int64_t ElapsedMs() const { return elapsedMs; }
    int64_t Captured() const { return captured; }
    void Break(const std::string& aWhy)
    {
        SetLastError(aWhy);
        SetStartState(false);
    }

protected:
    void DoStart(bool aValue) override
    {
        if (aValue && Open())
            captured = delivered = elapsedMs = 0;
        SetStartState(aValue && Open());
    }

private:
    void Render(int64_t aFrom, std::span<std::byte> aBuffer) const
    {
        auto* out = reinterpret_cast<int16_t*>(aBuffer.data());
        const int64_t n = int64_t(aBuffer.size()) / BytesPerFrame();
        for (int64_t i = 0; i < n; ++i) {
            const TStereoSample f = sound(aFrom + i);
            *out++ = int16_t(std::lrint(f.Left * 32768.0f));
            if (Channels() == 2)
                *out++ = int16_t(std::lrint(f.Right * 32768.0f));
        }
    }

    TSound sound;
    int64_t captured = 0, delivered = 0, elapsedMs = 0;
};

// Every frame tells its own index (left) and, negated, on the right: a frame lost or doubled
// anywhere shows.
TStereoSample CountingFrame(int64_t aFrame)
{
    const float v = float(aFrame % 30000) / 32768.0f;
    return {v, -v};
}
int64_t CountOf(const TStereoSample& aFrame) { return std::lrint(aFrame.Left * 32768.0f); }

// Frames in [From, From + Count) all follow the counting sound from Start on.
::testing::AssertionResult FollowsCount(const std::vector<TStereoSample>& aFrames, int64_t aStart)
{
    for (size_t i = 0; i < aFrames.size(); ++i) {
        const int64_t want = (aStart + int64_t(i)) % 30000;
        if (CountOf(aFrames[i]) != want || std::lrint(aFrames[i].Right * 32768.0f) != -want)
            return ::testing::AssertionFailure()
                   << "frame " << i << " holds " << CountOf(aFrames[i]) << ", not " << want;
    }
    return ::testing::AssertionSuccess();
}

std::vector<TStereoSample> StoreFrames(TWavTmp& aStore, int64_t aCount)
{
    std::vector<TStereoSample> frames(static_cast<size_t>(aCount));
    for (int64_t i = 0; i < aCount; ++i)
        frames[size_t(i)] = aStore.GetFrame(i);
    return frames;
}

// 16-bit stereo samples of a WAVE file as sox reads them, frames of left and right.
std::vector<TStereoSample> SoxFrames(const std::string& aFile)
{
    const TToolResult r = RunTool("sox", {aFile, "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-"});
    EXPECT_EQ(r.ExitCode, 0) << aFile << ": " << r.Err;
    std::vector<int16_t> samples(r.Out.size() / 2);
    std::memcpy(samples.data(), r.Out.data(), samples.size() * 2);
    std::vector<TStereoSample> frames(samples.size() / 2);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = {samples[2 * i] / 32768.0f, samples[2 * i + 1] / 32768.0f};
    return frames;
}

// The engine on a scripted input with the test's clock, its ticks run by hand.
struct TRecBench {
    explicit TRecBench(TScriptedRecInput::TSound aSound = CountingFrame) : input(std::move(aSound))
    {
        settings.Clock = [this] { return input.ElapsedMs(); };
        store.Open("", nullptr, false);
    }
    // Runs the engine's 10 ms ticks for Ms of the input's time, or until it stops recording.
    void Run(int64_t aMs)
    {
        for (int64_t t = 0; t < aMs && engine.Recording(); t += 10) {
            input.Advance(std::min<int64_t>(10, aMs - t));
            engine.ProcessRecordedBlocks();
        }
    }

    TScriptedRecInput input;
    TWavTmp store;
    TRecordEngine engine{nullptr};
    TRecordEngine::TRecordSettings settings;
    std::string why;
};

}   // namespace

// What captured before the stop is kept, frame for frame; a store recording's length then snaps
// down to the time grid, never past what was written. Mono input gives equal left and right.
TEST(RecordEngine, StopKeepsEveryCapturedFrameAndMonoGivesEqualChannels)
{
    struct Case {
        const char* Name;
        bool Stereo;
        int Grid;   // frames per second of the grid; 0: none
    };
    for (const Case& c : {Case{"stereo", true, 0}, Case{"mono on a 75/s grid", false, 75}}) {
        SCOPED_TRACE(c.Name);
        TRecBench bench;
        bench.settings.Stereo = c.Stereo;
        if (c.Grid > 0)
            bench.settings.SnapToGrid = [&](int64_t f) { return f / (44100 / c.Grid) * (44100 / c.Grid); };
        ASSERT_TRUE(bench.engine.StartIntoStore(bench.input, bench.store, bench.settings, bench.why)) << bench.why;
        bench.Run(1230);
        bench.input.Advance(7);   // captured after the last tick, before the stop
        const int64_t captured = bench.input.Captured();
        const TRecordEngine::TRecordResult r = bench.engine.Stop();
        EXPECT_TRUE(r.Reason.empty()) << r.Reason;
        EXPECT_EQ(bench.engine.FramesWritten(), captured);
        const int64_t want = c.Grid > 0 ? captured / 588 * 588 : captured;
        EXPECT_EQ(r.Frames, want);
        const std::vector<TStereoSample> frames = StoreFrames(bench.store, captured);
        if (c.Stereo) {
            EXPECT_TRUE(FollowsCount(frames, 0));
        } else {
            for (int64_t i = 0; i < captured; ++i)
                ASSERT_EQ(frames[size_t(i)].Left, frames[size_t(i)].Right) << i;
            EXPECT_EQ(CountOf(frames[size_t(captured - 1)]), (captured - 1) % 30000);
        }
        EXPECT_FALSE(bench.input.Open()) << "the input is closed after the stop";
    }
}

// While paused the time stands still and nothing is written; afterwards the time goes on from
// there, so the length recorded is the time shown, and the sound joins without a gap of what
// came before the pause.
TEST(RecordEngine, PauseHoldsTheTimeAndTheLengthIsTheTimeShown)
{
    TRecBench bench;
    ASSERT_TRUE(bench.engine.StartIntoStore(bench.input, bench.store, bench.settings, bench.why)) << bench.why;
    bench.Run(1003);
    bench.engine.SetPaused(true);
    const int64_t pausedAt = bench.engine.PlayTimeMs();
    const int64_t framesAtPause = bench.input.Captured();
    EXPECT_NEAR(double(pausedAt), 1003, 1);
    bench.Run(2000);
    EXPECT_EQ(bench.engine.PlayTimeMs(), pausedAt) << "the time stands while paused";
    EXPECT_EQ(bench.engine.FramesWritten(), framesAtPause);
    const int64_t framesAtResume = bench.input.Captured();
    bench.engine.SetPaused(false);
    bench.Run(1000);
    EXPECT_NEAR(double(bench.engine.PlayTimeMs()), double(pausedAt + 1000), 10);
    const TRecordEngine::TRecordResult r = bench.engine.Stop();
    EXPECT_NEAR(double(r.Frames), double(r.TimeMs) * 44.1, 45) << "shown " << r.TimeMs << " ms";
    const std::vector<TStereoSample> frames = StoreFrames(bench.store, r.Frames);
    EXPECT_TRUE(FollowsCount(std::vector(frames.begin(), frames.begin() + framesAtPause), 0));
    EXPECT_TRUE(FollowsCount(std::vector(frames.begin() + framesAtPause, frames.end()), framesAtResume));
}

// The automatic stop asks for the end (it does not stop by itself): after AutoStopTime quiet
// seconds with AutoStop, a steady signal counting as quiet; after StopTime minutes without.
TEST(RecordEngine, AutomaticStopAsksForTheEndAtItsTime)
{
    struct Case {
        const char* Name;
        TScriptedRecInput::TSound Sound;
        bool AutoStop, ShutDown;
        int64_t FromMs, ToMs;   // the request comes in between; -1: none within 40 s
    };
    const auto steady = [](int64_t) { return TStereoSample{0.5f, 0.5f}; };
    const auto loud = [](int64_t f) {
        const float v = 0.5f * float(std::sin(double(f) * 0.05) * std::sin(double(f) * 0.0007));
        return TStereoSample{v, v};
    };
    const Case cases[] = {
        {"steady signal counts as quiet", steady, true, false, 31000, 31020},
        {"a varying signal goes on", loud, true, false, -1, -1},
        {"stop time of a minute, shutting down", loud, false, true, 60000, 60020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecBench bench(c.Sound);
        bench.settings.Stop = true;
        bench.settings.AutoStop = c.AutoStop;
        bench.settings.AutoStopLevel = -50;
        bench.settings.AutoStopTime = 30;
        bench.settings.StopTime = 1;
        bench.settings.AutoShutDown = c.ShutDown;
        QSignalSpy requests(&bench.engine, &TRecordEngine::StopRequested);
        ASSERT_TRUE(bench.engine.StartIntoStore(bench.input, bench.store, bench.settings, bench.why)) << bench.why;
        int64_t at = -1;
        for (int64_t t = 0; t < 65000 && at < 0; t += 10) {
            bench.Run(10);
            if (!requests.isEmpty())
                at = bench.input.ElapsedMs();
        }
        if (c.FromMs < 0) {
            EXPECT_TRUE(requests.isEmpty()) << "asked at " << at;
            continue;
        }
        ASSERT_EQ(requests.size(), 1);
        EXPECT_GE(at, c.FromMs);
        EXPECT_LE(at, c.ToMs);
        EXPECT_EQ(requests[0][0].toBool(), c.ShutDown);
        EXPECT_TRUE(bench.engine.Recording()) << "the window stops it";
        bench.Run(2000);
        EXPECT_EQ(requests.size(), 1) << "asked once";
    }
}

// The recording asks for its end about 10 s before its sound would fill 2 GB.
TEST(RecordEngine, SizeLimitAsksForTheEndTenSecondsBeforeTwoGigabytes)
{
    struct Case {
        int Rate, Bits;
        bool Stereo;
    };
    for (const Case& c : {Case{44100, 16, true}, Case{96000, 24, true}, Case{22050, 16, false}}) {
        SCOPED_TRACE(std::to_string(c.Rate) + "/" + std::to_string(c.Bits));
        TRecBench bench;
        bench.settings.Rate = c.Rate;
        bench.settings.Bits = c.Bits;
        bench.settings.Stereo = c.Stereo;
        QSignalSpy requests(&bench.engine, &TRecordEngine::StopRequested);
        ASSERT_TRUE(bench.engine.StartIntoStore(bench.input, bench.store, bench.settings, bench.why)) << bench.why;
        const double bytesPerSecond = double(c.Rate) * c.Bits / 8 * (c.Stereo ? 2 : 1);
        const auto fullMs = int64_t(2147483647.0 / bytesPerSecond * 1000);
        bench.input.Jump(fullMs - 13000);
        bench.Run(2000);
        EXPECT_TRUE(requests.isEmpty()) << "asked 11 s before";
        bench.Run(2000);
        ASSERT_EQ(requests.size(), 1) << "not asked 9 s before";
        EXPECT_FALSE(requests[0][0].toBool());
    }
}

// A file recording goes on in a new part at every split length: the parts, joined, are the
// whole recording with no frame lost or doubled at their seams. A part that cannot be opened
// stops the recording with the reason, and what was recorded stays in finished files.
TEST(RecordEngine, SplitPartsJoinWithoutASeamAndAPartThatDoesNotOpenStopsIt)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    for (const bool failSecond : {false, true}) {
        SCOPED_TRACE(failSecond ? "second part fails" : "all parts open");
        TTempDir dir;
        TRecBench bench;
        int parts = 0;
        bench.settings.SplitFiles = true;
        bench.settings.SplitFrames = 44100;
        bench.settings.NextSaver = [&](std::string& aWhy) -> std::unique_ptr<TWavSave> {
            if (failSecond) {
                aWhy = "no room for the part";
                return nullptr;
            }
            return OpenRecordingSaver(dir.File("part" + std::to_string(++parts) + ".wav"));
        };
        QSignalSpy failed(&bench.engine, &TRecordEngine::Failed);
        ASSERT_TRUE(
            bench.engine.StartIntoFile(bench.input, RecordingFile(dir.File("part0.wav")), bench.settings, bench.why))
            << bench.why;
        bench.Run(3500);
        const TRecordEngine::TRecordResult r = bench.engine.Stop();
        if (failSecond) {
            ASSERT_EQ(failed.size(), 1);
            EXPECT_EQ(failed[0][0].value<std::string>(), "no room for the part");
            EXPECT_EQ(r.Reason, "no room for the part");
            ASSERT_EQ(r.Files.size(), 1u);
            EXPECT_TRUE(FollowsCount(SoxFrames(r.Files[0]), 0));
            EXPECT_EQ(SoxFrames(r.Files[0]).size(), 44100u);
            continue;
        }
        EXPECT_TRUE(failed.isEmpty());
        ASSERT_EQ(r.Files.size(), 4u);
        std::vector<std::string> args = r.Files;
        args.push_back(dir.File("joined.wav"));
        ASSERT_EQ(RunTool("sox", args).ExitCode, 0);
        const std::vector<TStereoSample> joined = SoxFrames(dir.File("joined.wav"));
        EXPECT_EQ(int64_t(joined.size()), bench.engine.FramesWritten());
        EXPECT_EQ(int64_t(joined.size()), r.Frames);
        EXPECT_TRUE(FollowsCount(joined, 0));
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(SoxFrames(r.Files[i]).size(), 44100u) << r.Files[i];
    }
}

// The recording file is opened only once the input runs; a file that does not open refuses the
// start with its reason and lets the input go again.
TEST(RecordEngine, TheFileOpensOnceTheInputRunsAndOneThatDoesNotOpenClosesTheInput)
{
    TRecBench bench;
    QSignalSpy failed(&bench.engine, &TRecordEngine::Failed);
    bool inputRanAtOpen = false;
    EXPECT_FALSE(bench.engine.StartIntoFile(
        bench.input,
        [&](std::string& aWhy) -> std::unique_ptr<TWavSave> {
            inputRanAtOpen = bench.input.Start();
            aWhy = "the folder is read-only";
            return nullptr;
        },
        bench.settings, bench.why));
    EXPECT_TRUE(inputRanAtOpen);
    EXPECT_EQ(bench.why, "the folder is read-only");
    EXPECT_FALSE(bench.engine.Recording());
    EXPECT_FALSE(bench.input.Open());
    EXPECT_TRUE(failed.isEmpty());
}

// Every failure during a recording ends it with the reason: the input ends, the store is closed
// after a storage error, a recorder filter fails. The file recorded so far is finished.
TEST(RecordEngine, EveryFailureStopsTheRecordingWithItsReasonAndAFinishedFile)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    struct Case {
        const char* Name;
        bool IntoStore;
        std::function<void(TRecBench&)> Break;
        std::string Reason;
    };
    bool filterBroken = false;
    const Case cases[] = {
        {"input ends", false, [](TRecBench& b) { b.input.Break("the cable is out"); },
         "the recording device stopped: the cable is out"},
        {"store aborted", true, [](TRecBench& b) { b.store.FatalErrorAbort(); }, WavTmpAbortedReason},
        {"filter fails", false, [&](TRecBench&) { filterBroken = true; }, "the filter broke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        TRecBench bench;
        filterBroken = false;
        bench.settings.Filters = [&](std::span<TStereoSample>, std::string& aWhy) {
            aWhy = filterBroken ? "the filter broke" : "";
            return !filterBroken;
        };
        QSignalSpy failed(&bench.engine, &TRecordEngine::Failed);
        const bool started = c.IntoStore
                                 ? bench.engine.StartIntoStore(bench.input, bench.store, bench.settings, bench.why)
                                 : bench.engine.StartIntoFile(bench.input, RecordingFile(dir.File("rec.wav")),
                                                              bench.settings, bench.why);
        ASSERT_TRUE(started) << bench.why;
        bench.Run(1500);
        c.Break(bench);
        bench.Run(1000);
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0][0].value<std::string>(), c.Reason);
        EXPECT_FALSE(bench.engine.Recording());
        EXPECT_FALSE(bench.input.Open());
        const TRecordEngine::TRecordResult r = bench.engine.Stop();
        EXPECT_EQ(r.Reason, c.Reason) << "Stop after the failure answers it";
        if (c.IntoStore)
            continue;
        const std::vector<TStereoSample> frames = SoxFrames(dir.File("rec.wav"));
        EXPECT_GE(frames.size(), 44100u * 3 / 2 - 512);
        EXPECT_EQ(int64_t(frames.size()), r.Frames);
        EXPECT_TRUE(FollowsCount(frames, 0));
    }
}

// The recorder filters' delay is dropped exactly: the recording begins with the first frame
// they delayed, and the meters see what they made; without filters the meters look at the
// input's newest frames once a tick.
TEST(RecordEngine, FilterDelayIsDroppedExactlyAndTheMetersSeeWhatTheyShould)
{
    for (const bool withFilters : {true, false}) {
        SCOPED_TRACE(withFilters ? "filters" : "no filters");
        TRecBench bench;
        constexpr int64_t Delay = 300;
        std::vector<TStereoSample> line(Delay);   // the filter: a delay line of 300 frames
        size_t at = 0;
        if (withFilters) {
            bench.settings.Filters = [&](std::span<TStereoSample> aFrames, std::string&) {
                for (TStereoSample& f : aFrames) {
                    std::swap(f, line[at]);
                    at = (at + 1) % line.size();
                }
                return true;
            };
            bench.settings.FilterLatency = Delay;
        }
        QSignalSpy fed(&bench.engine, &TRecordEngine::Frames);
        ASSERT_TRUE(bench.engine.StartIntoStore(bench.input, bench.store, bench.settings, bench.why)) << bench.why;
        bench.Run(500);
        const int64_t captured = bench.input.Captured();
        ASSERT_FALSE(fed.isEmpty());
        for (const QList<QVariant>& feed : fed)
            EXPECT_EQ(feed[2].toBool(), withFilters) << "read frames with filters, peeked frames without";
        const TRecordEngine::TRecordResult r = bench.engine.Stop();
        EXPECT_EQ(r.Frames, captured - (withFilters ? Delay : 0));
        EXPECT_TRUE(FollowsCount(StoreFrames(bench.store, r.Frames), 0));
    }
}

// Monitoring with nobody reading: the meters get the input's newest frames, with its time.
TEST(RecordEngine, MonitoringFeedsTheNewestFramesWithTheInputTime)
{
    TScriptedRecInput input(CountingFrame);
    TRecordEngine engine(nullptr);
    TRecordEngine::TMonitorSettings settings;
    settings.PeekFrames = 1024;
    std::vector<std::tuple<int64_t, int64_t, size_t, bool>> feeds;   // newest count, time, size, read
    QObject::connect(&engine, &TRecordEngine::Frames,
                     [&](std::span<const TStereoSample> aFrames, int64_t aTimeMs, bool aRead) {
                         feeds.emplace_back(CountOf(aFrames.back()), aTimeMs, aFrames.size(), aRead);
                     });
    std::string why;
    ASSERT_TRUE(engine.StartMonitor(input, settings, why)) << why;
    for (const int64_t ms : {500, 1500}) {
        input.Advance(ms - input.ElapsedMs());
        EXPECT_FALSE(engine.MonitorStep()) << "a peek: nothing more to do";
        ASSERT_FALSE(feeds.empty());
        EXPECT_EQ(feeds.back(), std::make_tuple((input.Captured() - 1) % 30000, ms, size_t(1024), false));
    }
    engine.StopMonitor();
    EXPECT_FALSE(input.Open());
}
