#include "devices/PlayEngine.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/WavSaveRiffPcm.h"
#include "devices/SlotTime.h"
#include "devices/WavIOFactory.h"
#include "devices/WavOutFile.h"
#include "filterengines/catalogue/FilterEngineRegistry.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/ArvFilterProcessBlock.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "filters/plugin/TestFilterPlugins.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "support/AlsaTestConfig.h"
#include "support/FloatWav.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/SinkMonitor.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

std::vector<float> SoxSamples(const std::string& aFile)
{
    const TToolResult r = RunTool("sox", {aFile, "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1", "-"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<float> samples(r.Out.size() / sizeof(float));
    std::memcpy(samples.data(), r.Out.data(), samples.size() * sizeof(float));
    return samples;
}

double Peak(const std::vector<float>& aSamples, size_t aFrom, size_t aCount)
{
    double peak = 0;
    for (size_t i = aFrom; i < std::min(aSamples.size(), aFrom + aCount); ++i)
        peak = std::max(peak, double(std::fabs(aSamples[i])));
    return peak;
}

}   // namespace

TEST(PlayEngine, OutputFormatFollowsTheSettingsAndTheDocument)
{
    TCfg cfg;
    TWav wav;
    wav.Frequency = 96000;
    wav.Stereo = false;
    EXPECT_EQ(PlayOutputFormat(cfg, wav, false), (TPlayOutputFormat{96000, 1, 16}));
    EXPECT_EQ(PlayOutputFormat(cfg, wav, true).Channels, 2) << "pseudo-stereo plays a mono document on two";
    cfg.PlaybackFrequencyMax = 48000;
    EXPECT_EQ(PlayOutputFormat(cfg, wav, false).Rate, 48000);
    cfg.PlaybackFrequency = 44100;
    EXPECT_EQ(PlayOutputFormat(cfg, wav, false).Rate, 44100);
    wav.Stereo = true;
    cfg.PlayStereo = false;
    cfg.PlayBits = 24;
    EXPECT_EQ(PlayOutputFormat(cfg, wav, false), (TPlayOutputFormat{44100, 1, 24}));
}

TEST(PlayEngine, FadeSeekAndLoopTables)
{
    EXPECT_NEAR(FadeInGain(0, 11025), 0.001, 1e-9) << "-60 dB";
    EXPECT_NEAR(FadeInGain(11025, 11025), 1.0, 1e-9);
    EXPECT_NEAR(20 * std::log10(FadeInGain(11025 / 2, 11025)), -30, 0.01);
    const std::pair<int, int> seek[] = {{5, 0}, {59, 0}, {60, 3}, {61, 0}, {180, 25}, {245, 200}, {250, 0}};
    for (const auto& [tick, factor] : seek)
        EXPECT_EQ(SeekSpeedFactor(tick), factor) << tick;
    // A range of frames 1000..1999 at 1000 Hz: one frame per millisecond.
    EXPECT_EQ(LoopPlayTime(2500, 1000, 1000, 1999, false), 1500);
    EXPECT_EQ(LoopPlayTime(1500, 1000, 1000, 1999, false), 1500);
    EXPECT_EQ(LoopPlayTime(900, 1000, 1000, 1999, true), 1900) << "backward wraps from the start to the stop";
}

// A producer that needs its whole 10 ms every tick for more than three seconds is overloaded: the
// notice shows (not while the device has barely started), ticks may then work up to five
// intervals, and a device that has enough again clears it.
TEST(PlayEngine, OverloadShowsAfterThreeSecondsOfFullTicksAndClearsWhenTheDeviceIsFull)
{
    TPlayOverload overload;
    EXPECT_TRUE(overload.KeepProducing(9, 10, 500)) << "a tick with time left goes on";
    for (int tick = 0; tick < 300; ++tick)
        EXPECT_FALSE(overload.KeepProducing(10, 10, 500)) << tick;
    EXPECT_FALSE(overload.Shown()) << "three seconds exactly are no overload yet";
    overload.KeepProducing(10, 10, 500);
    EXPECT_TRUE(overload.Shown());
    overload.DeviceFull();
    EXPECT_FALSE(overload.Shown());

    TPlayOverload starting;
    for (int tick = 0; tick < 400; ++tick)
        starting.KeepProducing(10, 10, 50);
    EXPECT_FALSE(starting.Shown()) << "the device has played only 50 ms";
    // The longest a tick works is five intervals, however long the overload lasts.
    TPlayOverload lasting;
    for (int tick = 0; tick < 100000; ++tick)
        lasting.KeepProducing(10, 10, 500);
    EXPECT_TRUE(lasting.KeepProducing(49, 10, 500));
    EXPECT_FALSE(lasting.KeepProducing(50, 10, 500));
}

// The engine sleeps while the device holds enough, but never through the follower's pace or the
// end of the range, and never so long that the device drains below three quarters.
TEST(PlayEngine, WakesWhenTheDeviceHasPlayedAQuarterWithinThePaceAndTheEnd)
{
    struct TCase {
        bool Full;
        int64_t QueuedMs, FollowMs, EndInMs, Expected;
        const char* Why;
    };
    const TCase cases[] = {
        {false, 1000, 0, -1, 10, "still filling: soon"},
        {true, 1000, 0, -1, 250, "a quarter of a second's buffer"},
        {true, 400, 0, -1, 100, "a quarter of a smaller one"},
        {true, 10000, 0, -1, 250, "never longer than 250 ms"},
        {true, 20, 0, -1, 10, "never sooner than the busy pace"},
        {true, 1000, 20, -1, 20, "the follower's pace"},
        {true, 1000, 0, 120, 120, "the end of the range"},
        {true, 1000, 20, 0, 10, "at the end: soon"},
    };
    for (const TCase& c : cases) {
        const TPlayWake wake{c.Full, c.QueuedMs, c.FollowMs, c.EndInMs};
        EXPECT_EQ(wake.NextMs(), c.Expected) << c.Why;
    }
}

TEST(PlayEngine, PlaysTheRangeIntoADeviceWithAFadeInAndEndsThere)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    ASSERT_EQ(SoxTone(dir.File("tone.wav"), 44100, 1, 1.0, 0).ExitCode, 0);
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(dir.File("tone.wav"), wav, loader), OpenOk);

    TWavSaveRiffPcm saver;
    saver.SetFrequency(44100);
    saver.SetStereo(false);
    saver.SetBitsPerSample(16);
    ASSERT_TRUE(saver.Open(dir.File("played.wav"))) << saver.ErrorText();
    TWavOutFile device;
    device.SetWaveFile(&saver);

    TPlayEngine engine(nullptr);
    QSignalSpy ended(&engine, &TPlayEngine::RangeEnded);
    TPlayEngine::TRequest request;
    request.RangeStart = 0;
    request.RangeStop = wav.NumSamples - 1;
    request.Format = {44100, 1, 16};
    ASSERT_TRUE(engine.Start(device, wav, loader.get(), request));
    EXPECT_TRUE(ended.wait(PatienceMs));
    engine.Stop();
    saver.Close();
    EXPECT_GE(engine.PlayTimeMs(), 999);

    const std::vector<float> played = SoxSamples(dir.File("played.wav"));
    ASSERT_GE(played.size(), size_t(44100));
    EXPECT_LT(Peak(played, 0, 32), 0.01) << "the start is faded in from -60 dB";
    EXPECT_GT(Peak(played, 15000, 4410), 0.9) << "full level after a quarter second";

    // Backward from the start and forward from the end have nothing to play.
    request.PlayTimeMs = 1000;
    EXPECT_FALSE(engine.Start(device, wav, loader.get(), request));
    request.PlayTimeMs = 0;
    request.Backward = true;
    EXPECT_FALSE(engine.Start(device, wav, loader.get(), request));
}

namespace {

// A 16-bit saver at Rate with the channels of Stereo, open on File.
std::unique_ptr<TWavSaveRiffPcm> Saver(const std::string& aFile, int aRate, bool aStereo)
{
    auto saver = std::make_unique<TWavSaveRiffPcm>();
    saver->SetFrequency(aRate);
    saver->SetStereo(aStereo);
    saver->SetBitsPerSample(16);
    EXPECT_TRUE(saver->Open(aFile)) << saver->ErrorText();
    return saver;
}

// Plays the request through Wav's loader (null: from its store) into the saver, with the channels
// chosen, and waits for the range to end.
bool PlayIntoSaver(TWav& aWav, TWavLoad* aLoader, TWavSave& aSaver, const TPlayEngine::TRequest& aRequest,
                   std::array<bool, 2> aChannels = {true, true})
{
    TWavOutFile device;
    device.SetWaveFile(&aSaver);
    TPlayEngine engine(nullptr);
    engine.SetChannelMask(aChannels[0], aChannels[1]);
    QSignalSpy ended(&engine, &TPlayEngine::RangeEnded);
    if (!engine.Start(device, aWav, aLoader, aRequest))
        return false;
    const bool done = ended.wait(PatienceMs);
    engine.Stop();
    aSaver.Close();
    return done;
}

// Plays the whole of Wav (the request made ready by Prepare, when given) into Saver and waits for
// Signal, the failure expected; its reason, or "(not failed)".
std::string ReasonPlaybackFails(TWav& aWav, TWavLoad& aLoader, TWavSave& aSaver,
                                void (TPlayEngine::*aSignal)(const std::string&),
                                const std::function<void(TPlayEngine::TRequest&)>& aPrepare = {})
{
    TWavOutFile device;
    device.SetWaveFile(&aSaver);
    TPlayEngine engine(nullptr);
    QSignalSpy failed(&engine, aSignal);
    TPlayEngine::TRequest request;
    request.RangeStop = aWav.NumSamples - 1;
    request.Format = {44100, 2, 16};
    request.IntoFile = true;
    if (aPrepare)
        aPrepare(request);
    EXPECT_TRUE(engine.Start(device, aWav, &aLoader, request));
    if (!failed.wait(PatienceMs))
        return "(not failed)";
    EXPECT_FALSE(engine.Playing());
    return failed.front().front().value<std::string>();
}

// Frequency of a tone from its upward zero crossings.
double ToneFrequency(const std::vector<float>& aSamples, int aRate)
{
    int64_t first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < aSamples.size(); ++i)
        if (aSamples[i - 1] < 0 && aSamples[i] >= 0) {
            if (first < 0)
                first = int64_t(i);
            else
                ++crossings;
            last = int64_t(i);
        }
    return crossings > 0 ? double(crossings) * aRate / double(last - first) : 0;
}

}   // namespace

TEST(PlayEngine, PlayingIntoAFileGivesExactlyTheRangeWithoutFade)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", dir.File("noise.wav"), "synth", "2",
                              "whitenoise", "vol", "0.5"})
                  .ExitCode,
              0);
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(dir.File("noise.wav"), wav, loader), OpenOk);
    const std::unique_ptr<TWavSaveRiffPcm> saver = Saver(dir.File("range.wav"), 44100, true);
    TPlayEngine::TRequest request;
    request.RangeStart = 1003;   // not on a whole millisecond
    request.RangeStop = 60000;
    request.Format = {44100, 2, 16};
    request.IntoFile = true;
    ASSERT_TRUE(PlayIntoSaver(wav, loader.get(), *saver, request));

    const std::vector<float> source = SoxSamples(dir.File("noise.wav"));   // mixed to one channel
    const std::vector<float> played = SoxSamples(dir.File("range.wav"));
    ASSERT_EQ(played.size(), size_t(request.RangeStop - request.RangeStart + 1));
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], source[size_t(request.RangeStart) + i]) << "frame " << i;
}

TEST(PlayEngine, ADocumentAtTwiceTheDeviceRateKeepsItsPitch)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    ASSERT_EQ(SoxTone(dir.File("tone96.wav"), 96000, 1, 1.0).ExitCode, 0);   // 440 Hz
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(dir.File("tone96.wav"), wav, loader), OpenOk);
    TCfg cfg;
    cfg.PlaybackFrequencyMax = 48000;
    TPlayEngine::TRequest request;
    request.RangeStop = wav.NumSamples - 1;
    request.Format = PlayOutputFormat(cfg, wav, false);
    ASSERT_EQ(request.Format.Rate, 48000);
    request.IntoFile = true;
    const std::unique_ptr<TWavSaveRiffPcm> saver = Saver(dir.File("tone48.wav"), 48000, false);
    ASSERT_TRUE(PlayIntoSaver(wav, loader.get(), *saver, request));

    const std::vector<float> played = SoxSamples(dir.File("tone48.wav"));
    EXPECT_NEAR(double(played.size()), 48000, 48) << "one second at the device's rate";
    EXPECT_NEAR(ToneFrequency(played, 48000), 440.0, 1.0) << "an octave lower without the conversion";
}

TEST(PlayEngine, AFileThatCannotBeWrittenStopsPlaybackWithItsReason)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to stand for a full disk";
    TTempDir dir;
    ASSERT_EQ(SoxTone(dir.File("tone.wav"), 44100, 2, 3.0).ExitCode, 0);
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(dir.File("tone.wav"), wav, loader), OpenOk);
    const std::unique_ptr<TWavSaveRiffPcm> saver = Saver("/dev/full", 44100, true);
    const std::string why = ReasonPlaybackFails(wav, *loader, *saver, &TPlayEngine::DeviceFailed);
    EXPECT_NE(why, "(not failed)");
    EXPECT_FALSE(why.empty());
}

TEST(PlayEngine, ThroughTheSoundServerThePositionAdvancesAtTheRealRate)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // The sink's place in the list stays put on a server of the test's own.
    const TOwnPulseServer server;
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TPulseTestSink sink("arv_rate");
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    TAlsaTestConfig alsa;
    alsa.Use("pcm.!default { type pulse\n device \"" + sink.Name() + "\" }\n");
    TTempDir dir;
    ASSERT_EQ(SoxTone(dir.File("tone.wav"), 48000, 2, 4.0).ExitCode, 0);
    // Through ALSA's device for the server, and through the server's own client library.
    for (const TWavIOFactoryType kind : {TWavIOFactoryType::Pcm, TWavIOFactoryType::SoundServer}) {
        TWav wav;
        std::unique_ptr<TWavLoad> loader;
        ASSERT_EQ(OpenAudioFile(dir.File("tone.wav"), wav, loader), OpenOk);
        const std::unique_ptr<TWavOut> device = TWavIOFactory::CreateOutput(kind);
        TPlayEngine engine(nullptr);
        TPlayEngine::TRequest request;
        request.RangeStop = wav.NumSamples - 1;
        request.Format = {48000, 2, 16};
        request.Device =
            kind == TWavIOFactoryType::Pcm ? -1 : SoundServerDeviceIndex(TSoundDirection::Playback, sink.Name());
        // The sink's own clock: the frames its monitor has given so far (44,100 a second).
        TSinkMonitor monitor(sink);
        ASSERT_TRUE(monitor.Why().empty()) << monitor.Why();
        const auto sinkMs = [&monitor] { return double(monitor.Samples().size() / 2) / 44.1; };
        ASSERT_TRUE(engine.Start(*device, wav, loader.get(), request)) << device->LastError();
        // Measured between two points after the start, so the time the server takes to begin
        // does not count, over two seconds of the sink's time: a server that runs late on a busy
        // machine plays late, and the position must follow what it played, not the wall clock.
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine.PlayTimeMs() > 200; }, PatienceMs));
        const int64_t from = engine.PlayTimeMs();
        const double sinkFrom = sinkMs();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sinkMs() - sinkFrom >= 2000; }, PatienceMs));
        const double rate = double(engine.PlayTimeMs() - from) / (sinkMs() - sinkFrom);
        engine.Stop();
        // Loose enough for a machine busy with other work, tight enough to catch a position that
        // follows the frames written or a rate converted twice.
        EXPECT_NEAR(rate, 1.0, 0.2) << "device kind " << int(kind);
    }
}

namespace {

// Live plug-ins begun for playback, run in turn on each block as the main window runs them: the
// engine plays, its window sets the parameters the library keeps for both.
struct TLivePlugins {
    explicit TLivePlugins(const std::vector<std::string>& aNames)
    {
        for (const std::string& name : aNames) {
            std::string why;
            const std::string path = InstallTestPlugin(name);
            forms.push_back(CreatePluginFilterForm(nullptr, path, &why));
            EXPECT_NE(forms.back(), nullptr) << why;
            engines.push_back(PluginLiveEngine(path, why));
            EXPECT_NE(engines.back(), nullptr) << why;
            engines.back()->SetSampleRate(44100);
            engines.back()->SetStereo(true);
        }
    }
    void Apply(TPlayEngine::TRequest& aRequest)
    {
        for (const auto& engine : engines) {
            int32_t delay = 0;
            EXPECT_TRUE(BeginRealTimeFilter(engine.get(), delay));
            latency += delay;
        }
        aRequest.LiveLatency = [this] { return latency; };
        aRequest.LiveChain = [this](std::span<TStereoSample> aFrames, std::string& aWhy) {
            for (const auto& engine : engines)
                if (!ProcessRealTimeFilterBlock(engine.get(), aFrames)) {
                    aWhy = RealTimeFilterFailure(engine.get());
                    return false;
                }
            return true;
        };
    }
    TPluginFilterForm& Plugin(size_t aIndex) { return dynamic_cast<TPluginFilterForm&>(*forms.at(aIndex)); }
    std::vector<std::unique_ptr<TFilterForm>> forms;
    std::vector<std::unique_ptr<TLiveEngine>> engines;
    int64_t latency = 0;
};

// A second of noise that sox makes; frames 1000 to 30000 of it played into a file through the
// live chain that Prepare sets must come out exactly, each sample times Gain.
class TNoiseRange {
public:
    TNoiseRange()
    {
        made = RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", dir.File("noise.wav"), "synth", "1",
                               "whitenoise", "vol", "0.5"})
                   .ExitCode == 0;
        source = SoxSamples(dir.File("noise.wav"));
    }
    void ExpectPlayedWhole(float aGain, const std::function<void(TPlayEngine::TRequest&)>& aPrepare) const
    {
        ASSERT_TRUE(made);
        TWav wav;
        std::unique_ptr<TWavLoad> loader;
        ASSERT_EQ(OpenAudioFile(dir.File("noise.wav"), wav, loader), OpenOk);
        TPlayEngine::TRequest request;
        request.RangeStart = 1000;
        request.RangeStop = 30000;
        request.Format = {44100, 2, 16};
        request.IntoFile = true;
        aPrepare(request);
        const std::string file = dir.File("played.wav");
        const std::unique_ptr<TWavSaveRiffPcm> saver = Saver(file, 44100, true);
        ASSERT_TRUE(PlayIntoSaver(wav, loader.get(), *saver, request));

        const std::vector<float> played = SoxSamples(file);
        ASSERT_EQ(played.size(), size_t(request.RangeStop - request.RangeStart + 1));
        for (size_t i = 0; i < played.size(); ++i)
            ASSERT_NEAR(played[i], source[size_t(request.RangeStart) + i] * aGain, 1.01 / 32768) << "frame " << i;
    }

private:
    TTempDir dir;
    bool made = false;
    std::vector<float> source;
};

}   // namespace

// Each sample format of the gain, then the delay of 100 frames: the file holds exactly the range
// at half its level, the delay taken off the start and flushed out at the end.
TEST(PlayEngine, LivePluginsProcessEveryBlockAndTheirDelayIsTakenOff)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TNoiseRange noise;
    for (const char* gain : {"testgain16", "testgain32", "testgainfloat"}) {
        SCOPED_TRACE(gain);
        TLivePlugins live({gain, "testdelay"});
        live.Plugin(0).SetParameter(2, 500);
        noise.ExpectPlayedWhole(0.5f, [&](TPlayEngine::TRequest& aRequest) {
            live.Apply(aRequest);
            EXPECT_EQ(aRequest.LiveLatency(), 100);
        });
    }
}

namespace {

// A delay line of the test's own in the live chain, switched on and off before the blocks named
// in Switches (counted from the first), as an effect a user switches while playback runs.
class TSwitchedDelay {
public:
    TSwitchedDelay(int64_t aFrames, std::vector<int> aSwitches) : frames(aFrames), switches(std::move(aSwitches)) {}

    bool On() const
    {
        return std::count_if(switches.begin(), switches.end(), [this](int aBlock) { return aBlock <= blocks; }) % 2;
    }
    void Apply(TPlayEngine::TRequest& aRequest)
    {
        aRequest.LiveLatency = [this] { return On() ? frames : 0; };
        aRequest.LiveChain = [this](std::span<TStereoSample> aFrames, std::string&) {
            const bool on = On();
            if (on && !wasOn)
                line.assign(size_t(frames), TStereoSample{});   // a fresh effect holds silence
            wasOn = on;
            ++blocks;
            if (on)
                for (TStereoSample& frame : aFrames) {
                    line.push_back(frame);
                    frame = line.front();
                    line.pop_front();
                }
            return true;
        };
    }

private:
    int64_t frames;
    std::vector<int> switches;
    int blocks = 0;
    bool wasOn = false;
    std::deque<TStereoSample> line;
};

}   // namespace

// A delay that joins the live chain has its delay taken off; one that leaves has what it held
// read again: the file holds exactly the range, with nothing lost, doubled or silent.
TEST(PlayEngine, ADelaySwitchedWhilePlayingLeavesTheRangeWhole)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TNoiseRange noise;
    const struct {
        const char* Name;
        TSwitchedDelay Delay;
    } cases[] = {
        {"joins and leaves", {100, {20, 60}}},
        {"leaves before its delay has been taken off", {1000, {10, 12}}},
        {"runs from the start, leaves and joins again until the end", {700, {0, 30, 50}}},
    };
    for (auto [name, delay] : cases) {
        SCOPED_TRACE(name);
        noise.ExpectPlayedWhole(1.0f, [&](TPlayEngine::TRequest& aRequest) { delay.Apply(aRequest); });
    }
}

TEST(PlayEngine, APluginThatRefusesABlockStopsPlaybackWithItsReason)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    ASSERT_EQ(SoxTone(dir.File("tone.wav"), 44100, 2, 2.0).ExitCode, 0);
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(dir.File("tone.wav"), wav, loader), OpenOk);
    TLivePlugins live({"testgainfloat"});
    live.Plugin(0).SetParameter(3, 1);
    const std::unique_ptr<TWavSaveRiffPcm> saver = Saver(dir.File("out.wav"), 44100, true);
    EXPECT_EQ(ReasonPlaybackFails(wav, *loader, *saver, &TPlayEngine::LiveChainFailed,
                                  [&](TPlayEngine::TRequest& aRequest) { live.Apply(aRequest); }),
              "Test gain 32: the plug-in stopped processing");
    live.Plugin(0).SetParameter(3, 0);
}

namespace {

// A loader whose frames arrive while it is read, as a stream's do: only the frames received so
// far can be read, and a position beyond them is held at their end.
class TArrivingLoader final : public TWavLoad {
public:
    explicit TArrivingLoader(std::vector<TStereoSample> aFrames) : frames(std::move(aFrames))
    {
        FFrequency = 44100;
        FStereo = true;
        FBitsPerSample = 16;
    }
    void Receive(int64_t aCount) { FNumSamples = std::min<int64_t>(aCount, int64_t(frames.size())); }
    std::unique_ptr<TWavLoad> Clone() override { return nullptr; }
    bool Open(const std::string&) override { return true; }
    int64_t GetPosition() override { return position; }
    void SetPosition(int64_t aFrame) override { position = std::clamp<int64_t>(aFrame, 0, FNumSamples); }
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override
    {
        const int64_t count = std::clamp<int64_t>(FNumSamples - position, 0, aCount);
        std::copy_n(frames.begin() + position, count, aBuffer);
        position += count;
        return count;
    }
    void ReadSample(TStereoSample& aFrame) override
    {
        if (ReadSamples(&aFrame, 1) <= 0)
            aFrame = {};
    }

private:
    std::vector<TStereoSample> frames;
    int64_t position = 0;
};

}   // namespace

// Played into a file while the stream arrives, the file waits for the frames instead of taking
// silence in their place, and ends with the stream once all of it is in.
TEST(PlayEngine, AFileOfAnArrivingStreamWaitsForItAndHoldsExactlyItsFrames)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    constexpr int64_t Total = 2 * 44100;
    std::vector<TStereoSample> frames(static_cast<size_t>(Total));
    for (int64_t i = 0; i < Total; ++i)   // 16-bit values, which the file keeps exactly
        frames[size_t(i)] = {SmallIntToSample(int16_t(i * 7919 % 60000 - 30000)),
                             SmallIntToSample(int16_t(i % 2000 - 1000))};
    TArrivingLoader loader(frames);
    loader.Receive(Total / 4);
    TWav wav;
    wav.Frequency = 44100;
    wav.Stereo = true;
    wav.NumSamples = loader.NumSamples();

    const std::unique_ptr<TWavSaveRiffPcm> saver = Saver(dir.File("stream.wav"), 44100, true);
    TWavOutFile device;
    device.SetWaveFile(saver.get());
    TPlayEngine engine(nullptr);
    QSignalSpy ended(&engine, &TPlayEngine::RangeEnded);
    TPlayEngine::TRequest request;
    request.RangeStop = wav.NumSamples - 1;
    request.Format = {44100, 2, 16};
    request.IntoFile = true;
    request.Stream = true;
    ASSERT_TRUE(engine.Start(device, wav, &loader, request));
    QTest::qWait(300);
    EXPECT_TRUE(engine.Playing());
    EXPECT_TRUE(ended.isEmpty()) << "the range of the start is no end while the stream arrives";
    loader.Receive(Total * 3 / 4);
    QTest::qWait(300);
    EXPECT_TRUE(ended.isEmpty());
    loader.Receive(Total);
    wav.NumSamples = Total;
    engine.StreamComplete(Total - 1);
    ASSERT_TRUE(ended.wait(PatienceMs));
    engine.Stop();
    saver->Close();

    const TToolResult read = RunTool("sox", {dir.File("stream.wav"), "-t", "s16", "-"});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    std::vector<int16_t> played(read.Out.size() / sizeof(int16_t));
    std::memcpy(played.data(), read.Out.data(), played.size() * sizeof(int16_t));
    ASSERT_EQ(played.size(), size_t(Total) * 2);
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(SmallIntToSample(played[2 * i]), frames[i].Left) << "frame " << i;
        ASSERT_EQ(SmallIntToSample(played[2 * i + 1]), frames[i].Right) << "frame " << i;
    }
}

namespace {

// Every frame names its place: the left sample holds the low 16 bits of the frame number, the
// right one the rest plus one (so that no frame is silence), exact in 16-bit PCM.
std::vector<TStereoSample> CountingFrames(int64_t aCount)
{
    std::vector<TStereoSample> frames(static_cast<size_t>(aCount));
    for (int64_t i = 0; i < aCount; ++i)
        frames[size_t(i)] = {float(int(i & 0xFFFF) - 32768) / 32768.0f, float((i >> 16) + 1) / 32768.0f};
    return frames;
}

// Frames First to Last of a counting signal, one after the other in a capture.
struct TCountedRun {
    int64_t First = 0, Last = 0;
};

// The runs of a capture of a counting signal, silence left out, in the order they were heard.
std::vector<TCountedRun> CountedRuns(const std::vector<int16_t>& aSamples)
{
    std::vector<TCountedRun> runs;
    bool inRun = false;
    for (size_t i = 0; i + 1 < aSamples.size(); i += 2) {
        if (aSamples[i] == 0 && aSamples[i + 1] == 0) {
            inRun = false;
            continue;
        }
        const int64_t n = int64_t(int(aSamples[i]) + 32768) + (int64_t(aSamples[i + 1] - 1) << 16);
        if (inRun && runs.back().Last + 1 == n)
            runs.back().Last = n;
        else
            runs.push_back({n, n});
        inRun = true;
    }
    return runs;
}

// The monitor hears the counting signal of Frames frames to its end, and from the end of the
// fade-in (which changes the first quarter second) on each frame exactly once, in order, with
// nothing but silence between runs.
void ExpectEveryFrameHeardOnce(TSinkMonitor& aMonitor, int64_t aFrames)
{
    const int64_t fadeEnd = 44100 / 4;
    std::vector<TCountedRun> runs;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            runs = CountedRuns(aMonitor.Samples());
            return !runs.empty() && runs.back().Last == aFrames - 1;
        },
        PatienceMs))
        << "the end was not heard";
    const auto clean = std::find_if(runs.begin(), runs.end(), [&](const TCountedRun& r) { return r.First == fadeEnd; });
    ASSERT_NE(clean, runs.end()) << "the end of the fade-in was not heard";
    runs.erase(runs.begin(), clean);
    for (size_t k = 1; k < runs.size(); ++k)
        EXPECT_EQ(runs[k].First, runs[k - 1].Last + 1) << "after frame " << runs[k - 1].Last;
}

// Keeps every core busy while it lives.
class TBusyCores {
public:
    TBusyCores()
    {
        for (unsigned k = 0; k < std::max(1u, std::thread::hardware_concurrency()); ++k)
            threads.emplace_back([this] {
                uint64_t x = 0;
                while (!stop)
                    x = x * 6364136223846793005u + 1;
                sink = x;
            });
    }
    ~TBusyCores()
    {
        stop = true;
        for (std::thread& t : threads)
            t.join();
    }
    TBusyCores(const TBusyCores&) = delete;
    TBusyCores& operator=(const TBusyCores&) = delete;

private:
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sink{0};
    std::vector<std::thread> threads;
};

}   // namespace

// On a busy machine a player that falls behind lets the server run dry. Whatever it writes
// later plays after a gap: every frame of the file is heard, once and in order.
TEST(PlayEngine, ThroughTheSoundServerEveryFrameIsHeardOnceThoughTheWriterStalls)
{
    const TOwnPulseServer server;
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TPulseTestSink sink("arv_exact");
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    TTempDir dir;
    const int64_t frames = 44100 * 8;
    ASSERT_TRUE(WriteStereoFloatWav(dir.File("count.wav"), 44100, CountingFrames(frames)));
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(dir.File("count.wav"), wav, loader), OpenOk);
    const std::unique_ptr<TWavOut> device = TWavIOFactory::CreateOutput(TWavIOFactoryType::SoundServer);
    TPlayEngine engine(nullptr);
    QSignalSpy ended(&engine, &TPlayEngine::RangeEnded);
    TPlayEngine::TRequest request;
    request.RangeStop = wav.NumSamples - 1;
    request.Format = {44100, 2, 16};
    request.Device = SoundServerDeviceIndex(TSoundDirection::Playback, sink.Name());
    TSinkMonitor monitor(sink);
    ASSERT_TRUE(monitor.Why().empty()) << monitor.Why();
    {
        const TBusyCores busy;
        ASSERT_TRUE(engine.Start(*device, wav, loader.get(), request)) << device->LastError();
        // The window thread held up for longer than the second the device holds: the server
        // runs dry whatever the machine's speed.
        for (const int at : {2000, 4500})
            QTimer::singleShot(at, &engine, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); });
        ASSERT_TRUE(ended.wait(PatienceMs));
    }
    EXPECT_GE(device->GetUnderruns(), 2) << "the server never ran dry";
    engine.Stop();
    ExpectEveryFrameHeardOnce(monitor, frames);
}

// With nothing following the position the engine wakes only as the device needs it, through
// ALSA's device for the server and through the server's own library: every frame is still heard
// once and in order, and the range ends.
TEST(PlayEngine, WithNothingFollowingEveryFrameIsHeardOnceAndTheRangeEnds)
{
    const TOwnPulseServer server;
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TPulseTestSink sink("arv_asleep");
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    TAlsaTestConfig alsa;
    alsa.Use("pcm.!default { type pulse\n device \"" + sink.Name() + "\" }\n");
    TTempDir dir;
    const int64_t frames = 44100 * 3;
    ASSERT_TRUE(WriteStereoFloatWav(dir.File("count.wav"), 44100, CountingFrames(frames)));
    for (const TWavIOFactoryType kind : {TWavIOFactoryType::Pcm, TWavIOFactoryType::SoundServer}) {
        SCOPED_TRACE("device kind " + std::to_string(int(kind)));
        TWav wav;
        std::unique_ptr<TWavLoad> loader;
        ASSERT_EQ(OpenAudioFile(dir.File("count.wav"), wav, loader), OpenOk);
        const std::unique_ptr<TWavOut> device = TWavIOFactory::CreateOutput(kind);
        TPlayEngine engine(nullptr);
        engine.SetFollowMs(0);
        QSignalSpy ended(&engine, &TPlayEngine::RangeEnded);
        TPlayEngine::TRequest request;
        request.RangeStop = wav.NumSamples - 1;
        request.Format = {44100, 2, 16};
        request.Device =
            kind == TWavIOFactoryType::Pcm ? -1 : SoundServerDeviceIndex(TSoundDirection::Playback, sink.Name());
        TSinkMonitor monitor(sink);
        ASSERT_TRUE(monitor.Why().empty()) << monitor.Why();
        ASSERT_TRUE(engine.Start(*device, wav, loader.get(), request)) << device->LastError();
        ASSERT_TRUE(ended.wait(PatienceMs));
        EXPECT_GE(engine.PlayTimeMs(), SamplesToMs(request.RangeStop, 44100));
        engine.Stop();
        ExpectEveryFrameHeardOnce(monitor, frames);
    }
}

// The frames of a range land in a file once each, in playing order, whether they are read from
// the store or through the loader, forward or backward, at the speed factor, with the channels
// chosen; the range starts and ends off the engine's blocks.
TEST(PlayEngine, IntoAFileEachFrameOfTheRangeComesInPlayingOrder)
{
    TTempDir dir;
    const std::vector<TStereoSample> counting = CountingFrames(6000);
    ASSERT_TRUE(WriteStereoFloatWav(dir.File("count.wav"), 44100, counting));
    const int64_t first = 1003, last = 5000;
    struct TCase {
        const char* Name;
        bool FromStore, Backward;
        int SpeedFactor;
        std::array<bool, 2> Channels;
    };
    const TCase cases[] = {
        {"through the loader", false, false, 1, {true, true}},
        {"from the store", true, false, 1, {true, true}},
        {"from the store backward", true, true, 1, {true, true}},
        {"from the store, the left channel only", true, false, 1, {true, false}},
        {"through the loader at twice the speed", false, false, 2, {true, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWav wav;
        std::unique_ptr<TWavLoad> loader;
        ASSERT_EQ(OpenAudioFile(dir.File("count.wav"), wav, loader), OpenOk);
        if (c.FromStore) {
            loader.reset();
            wav.Store = std::make_unique<TWavTmp>();
            ASSERT_TRUE(wav.Store->Open("", static_cast<TWavLoad*>(nullptr), false));
            wav.Store->PutFrames(0, counting);
        }
        const std::unique_ptr<TWavSaveRiffPcm> saver = Saver(dir.File("played.wav"), 44100, true);
        TPlayEngine::TRequest request;
        request.RangeStart = first;
        request.RangeStop = last;
        request.Backward = c.Backward;
        request.PlayTimeMs = SamplesToMs(c.Backward ? last : first, 44100);
        request.StartFrame = c.Backward ? last : first;
        request.SpeedFactor = c.SpeedFactor;
        request.Format = {44100, 2, 16};
        request.IntoFile = true;
        ASSERT_TRUE(PlayIntoSaver(wav, loader.get(), *saver, request, c.Channels));

        std::vector<TStereoSample> expected;
        for (int64_t i = c.Backward ? last : first; i >= first && i <= last; i += c.Backward ? -1 : c.SpeedFactor)
            expected.push_back({counting[size_t(i)].Left, c.Channels[1] ? counting[size_t(i)].Right : 0.0f});
        TWav played;
        std::unique_ptr<TWavLoad> reader;
        ASSERT_EQ(OpenAudioFile(dir.File("played.wav"), played, reader), OpenOk);
        ASSERT_EQ(played.NumSamples, int64_t(expected.size()));
        std::vector<TStereoSample> frames(expected.size());
        ASSERT_EQ(reader->ReadSamples(frames.data(), int64_t(frames.size())), int64_t(frames.size()));
        for (size_t i = 0; i < frames.size(); ++i) {
            ASSERT_EQ(frames[i].Left, expected[i].Left) << "frame " << i;
            ASSERT_EQ(frames[i].Right, expected[i].Right) << "frame " << i;
        }
    }
}
