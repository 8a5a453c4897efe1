// The record engine on the real sound servers: a known signal played into a sink of the test's
// own (or into our JACK ports) comes back sample for sample in the file, the parts or the store;
// a full disk, a killed program and an input that goes away leave readable files; monitoring
// shows the input's level as it changes.
#include "devices/RecordEngine.h"

#include "RecordingSaver.h"
#include "audiofiles/ArvLoadSave.h"
#include "devices/WavIOFactory.h"
#include "devices/WavInpASIO.h"
#include "platform/MP3Encoder.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "support/AlsaTestConfig.h"
#include "support/FileSizeLimit.h"
#include "support/JackTestClient.h"
#include "support/JackTestServer.h"
#include "support/PacatPlayer.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/Signals.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>

namespace {

enum class TRecServerKind { Pcm, SoundServer, LowLatency };

constexpr int RecLeadSeconds = 1;   // silence before the noise: an idle sink's monitor starts late

int RecRate(TRecServerKind aKind) { return aKind == TRecServerKind::LowLatency ? 48000 : 44100; }

// One second of silence, then Seconds of 16-bit stereo noise, then half a second of silence;
// left and right interleaved.
std::vector<int16_t> KnownSignal(double aSeconds, int aRate)
{
    const auto noiseFrames = int64_t(aSeconds * aRate);
    const std::vector<float> noise = SeededNoise(noiseFrames * 2, 4711, 0.7f);
    std::vector<int16_t> samples(size_t(RecLeadSeconds * aRate * 2), 0);
    for (const float v : noise)
        samples.push_back(int16_t(std::lrint(v * 32767.0f)));
    samples.resize(samples.size() + size_t(aRate), 0);
    return samples;
}

std::span<const int16_t> NoiseOf(const std::vector<int16_t>& aSignal, int aRate)
{
    return std::span(aSignal).subspan(size_t(RecLeadSeconds * aRate * 2));
}

std::vector<int16_t> SoxSamples16(const std::string& aFile)
{
    const TToolResult r = RunTool("sox", {aFile, "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-"});
    EXPECT_EQ(r.ExitCode, 0) << aFile << ": " << r.Err;
    std::vector<int16_t> samples(r.Out.size() / 2);
    std::memcpy(samples.data(), r.Out.data(), samples.size() * 2);
    return samples;
}

// 16-bit samples of Frames frames, each as Frame gives it.
std::vector<int16_t> Samples16(int64_t aFrames, const std::function<TStereoSample(int64_t)>& aFrame)
{
    std::vector<int16_t> samples;
    for (int64_t i = 0; i < aFrames; ++i) {
        const TStereoSample f = aFrame(i);
        samples.push_back(int16_t(std::lrint(f.Left * 32768.0f)));
        samples.push_back(int16_t(std::lrint(f.Right * 32768.0f)));
    }
    return samples;
}

std::vector<int16_t> StoreSamples16(TWavTmp& aStore, int64_t aFrames)
{
    return Samples16(aFrames, [&aStore](int64_t aIndex) { return aStore.GetFrame(aIndex); });
}

std::vector<int16_t> LoadedSamples16(TWavLoad& aLoader, int64_t aFrames)
{
    return Samples16(aFrames, [&aLoader](int64_t) {
        TStereoSample f{};
        aLoader.ReadSample(f);
        return f;
    });
}

// The recording, aligned on the noise's first 8 frames, equals the noise for at least MinFrames
// frames (all of it when MinFrames is -1).
::testing::AssertionResult HoldsNoise(const std::vector<int16_t>& aRecorded, std::span<const int16_t> aNoise,
                                      int64_t aMinFrames = -1)
{
    const auto head = aNoise.first(16);
    const auto at = std::search(aRecorded.begin(), aRecorded.end(), head.begin(), head.end());
    if (at == aRecorded.end() || (at - aRecorded.begin()) % 2 != 0) {
        const auto loud = std::find_if(aRecorded.begin(), aRecorded.end(), [](int16_t v) { return v != 0; });
        ::testing::AssertionResult r = ::testing::AssertionFailure();
        r << "the noise's first 8 frames are not in the " << aRecorded.size() / 2 << " frames recorded; ";
        if (loud == aRecorded.end())
            return r << "all silent";
        r << "sound from frame " << (loud - aRecorded.begin()) / 2 << ":";
        for (auto i = loud; i != aRecorded.end() && i != loud + 8; ++i)
            r << " " << *i;
        r << "; the noise begins";
        for (size_t i = 0; i < 8; ++i)
            r << " " << aNoise[i];
        return r;
    }
    const auto there = size_t(aRecorded.end() - at);
    const size_t compared = std::min(there, aNoise.size());
    const auto mismatch = std::mismatch(aNoise.begin(), aNoise.begin() + ptrdiff_t(compared), at);
    if (mismatch.first != aNoise.begin() + ptrdiff_t(compared))
        return ::testing::AssertionFailure()
               << "frame " << (mismatch.first - aNoise.begin()) / 2 << " of the noise differs; it begins at frame "
               << (at - aRecorded.begin()) / 2 << " of " << aRecorded.size() / 2;
    const int64_t want = aMinFrames < 0 ? int64_t(aNoise.size() / 2) : aMinFrames;
    if (int64_t(compared / 2) < want)
        return ::testing::AssertionFailure() << "only " << compared / 2 << " frames of the noise, not " << want;
    return ::testing::AssertionSuccess() << compared / 2 << " frames equal";
}

// A sink of the test's own on a server of its own and the input of a kind that records its
// monitor (or, on JACK, our own ports), with the signal's player.
class TRecServerRig {
public:
    explicit TRecServerRig(TRecServerKind aKind) : kind(aKind)
    {
        if (kind == TRecServerKind::LowLatency) {
            skip = JackServerMissing();
        } else if (server = std::make_unique<TOwnPulseServer>(); (skip = PulseServerMissing()).empty()) {
            if (const std::string missing = MissingTools({"pacat"}); !missing.empty()) {
                skip = missing + " not installed";
                return;
            }
            sink = std::make_unique<TPulseTestSink>("arvt_rec");
            if (!sink->Loaded())
                skip = "the test sink does not load: " + sink->Why();
        }
        if (!skip.empty())
            return;
        input = TWavIOFactory::CreateInput(kind == TRecServerKind::Pcm           ? TWavIOFactoryType::Pcm
                                           : kind == TRecServerKind::SoundServer ? TWavIOFactoryType::SoundServer
                                                                                 : TWavIOFactoryType::LowLatency);
        if (kind == TRecServerKind::Pcm) {
            alsa = std::make_unique<TAlsaTestConfig>();
            alsa->Use("pcm.!default { type pulse\n device \"" + sink->Monitor() + "\" }\n");
        }
    }

    // The number of the sink's monitor in the program's list; only this test's sinks come and go
    // on its server.
    int Device() const
    {
        return kind == TRecServerKind::SoundServer ? SoundServerDeviceIndex(TSoundDirection::Capture, sink->Monitor())
                                                   : -1;
    }

    // Starts the engine through Begin, then the signal: into the sink (whose monitor the input
    // records) or into the ports the input opened on JACK. The lead-in silence covers the start.
    ::testing::AssertionResult Play(const std::vector<int16_t>& aSignal, const std::function<bool()>& aBegin,
                                    const std::string& aFolder)
    {
        if (!aBegin())
            return ::testing::AssertionFailure() << "the engine did not start";
        if (kind != TRecServerKind::LowLatency) {
            pacat = std::make_unique<TPacatPlayer>(sink->Name(), aSignal, aFolder);
            if (!pacat->Why().empty())
                return ::testing::AssertionFailure() << pacat->Why();
            return ::testing::AssertionSuccess();
        }
        std::vector<TStereoSample> frames;
        for (size_t i = 0; i + 1 < aSignal.size(); i += 2)
            frames.push_back({aSignal[i] / 32768.0f, aSignal[i + 1] / 32768.0f});
        frameCount = int64_t(frames.size());
        const auto& in = static_cast<const TWavInpASIO&>(*input);
        std::string why;
        jack = TJackTestClient::Player(std::getenv("JACK_DEFAULT_SERVER"), {in.PortName(0), in.PortName(1)},
                                       std::move(frames), why);
        return jack ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << why;
    }
    // Cycles the JACK server reported late while the signal played (none on the sound server).
    int64_t ServerXruns() const { return jack ? jack->ServerXruns() : 0; }
    // Runs the event loop until the whole signal has played, and a little more.
    bool WaitPlayed(int aMs)
    {
        const bool done =
            pacat ? pacat->WaitDone(aMs) : QTest::qWaitFor([this] { return jack->Done() >= frameCount; }, aMs);
        QTest::qWait(300);
        return done;
    }

    TRecServerKind kind;
    std::string skip;
    std::unique_ptr<TOwnPulseServer> server;
    std::unique_ptr<TPulseTestSink> sink;
    std::unique_ptr<TAlsaTestConfig> alsa;
    std::unique_ptr<TWavInp> input;
    std::unique_ptr<TPacatPlayer> pacat;
    std::unique_ptr<TJackTestClient> jack;
    int64_t frameCount = 0;
};

struct KnownSignalCase {
    const char* Name;
    TRecServerKind Kind;
    enum { File, Split, Store } Target;
    // The pace of what follows the engine; 0: nothing does, and it wakes only as the input needs.
    int FollowMs = TRecordEngine::DefaultFollowMs;
};

void PrintTo(const KnownSignalCase& c, std::ostream* os) { *os << c.Name; }

class RecordedKnownSignal : public testing::TestWithParam<KnownSignalCase> {};

// One recording of the known signal: whether it came back sample for sample, with no overrun, in
// one file, in 2 s parts joined by sox, or in the store.
struct TKnownSignalTake {
    std::string Skip;
    ::testing::AssertionResult Result = ::testing::AssertionSuccess();
    int64_t ServerXruns = 0;   // cycles the JACK server reported late meanwhile
};

TKnownSignalTake RecordKnownSignal(const KnownSignalCase& c)
{
    TKnownSignalTake take;
    TRecServerRig rig(c.Kind);
    if (!rig.skip.empty()) {
        take.Skip = rig.skip;
        return take;
    }
    const auto fail = [&take](auto&&... aWhat) {
        take.Result = ::testing::AssertionFailure();
        (take.Result << ... << aWhat);
        return take;
    };
    const int rate = RecRate(c.Kind);
    const std::vector<int16_t> signal = KnownSignal(c.Target == KnownSignalCase::Split ? 4.5 : 2.5, rate);
    TTempDir dir;
    TWavTmp store;
    if (!store.Open("", nullptr, false))
        return fail("the store did not open");
    TRecordEngine engine(nullptr);
    engine.SetFollowMs(c.FollowMs);
    TRecordEngine::TRecordSettings settings;
    settings.Rate = rate;
    int parts = 0;
    if (c.Target == KnownSignalCase::Split) {
        settings.SplitFiles = true;
        settings.SplitFrames = 2 * int64_t(rate);
        settings.NextSaver = [&](std::string&) {
            return OpenRecordingSaver(dir.File("part" + std::to_string(++parts) + ".wav"), rate);
        };
    }
    QSignalSpy failed(&engine, &TRecordEngine::Failed);
    std::string why;
    const auto begin = [&] {
        settings.Device = rig.Device();
        return c.Target == KnownSignalCase::Store
                   ? engine.StartIntoStore(*rig.input, store, settings, why)
                   : engine.StartIntoFile(*rig.input, RecordingFile(dir.File("part0.wav"), rate), settings, why);
    };
    if (const ::testing::AssertionResult played = rig.Play(signal, begin, dir.Path().string()); !played)
        return fail(played.message(), " ", why);
    const bool heard = rig.WaitPlayed(PatienceMs);
    const TRecordEngine::TRecordResult r = engine.Stop();
    take.ServerXruns = rig.ServerXruns();
    if (!heard)
        return fail("the signal did not play to its end");
    if (!failed.isEmpty() || !r.Reason.empty())
        return fail("the recording failed: ", r.Reason);
    if (r.Overruns != 0)
        return fail(r.Overruns, " overruns");
    std::vector<int16_t> recorded;
    if (c.Target == KnownSignalCase::Store) {
        recorded = StoreSamples16(store, r.Frames);
    } else if (c.Target == KnownSignalCase::Split) {
        if (r.Files.size() < 3)
            return fail(r.Files.size(), " parts, not 3 or more");
        std::vector<std::string> args = r.Files;
        args.push_back(dir.File("joined.wav"));
        if (RunTool("sox", args).ExitCode != 0)
            return fail("sox did not join the parts");
        recorded = SoxSamples16(dir.File("joined.wav"));
        for (size_t i = 0; i + 1 < r.Files.size(); ++i)
            if (const size_t n = SoxSamples16(r.Files[i]).size(); n != size_t(4 * rate))
                return fail(r.Files[i], " holds ", n / 2, " frames, not ", 2 * rate);
    } else {
        recorded = SoxSamples16(r.Files.at(0));
    }
    if (int64_t(recorded.size() / 2) != r.Frames)
        return fail(recorded.size() / 2, " frames read back, the engine counted ", r.Frames);
    take.Result = HoldsNoise(recorded, NoiseOf(signal, rate));
    return take;
}

}   // namespace

// The known signal comes back sample for sample. A JACK server that reports a late cycle has
// dropped a client's sound between the test's player and our ports, which says nothing of the
// recording: that take is recorded again, a few times at most.
TEST_P(RecordedKnownSignal, EqualsItSampleForSample)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    constexpr int Takes = 3;
    for (int n = 1;; ++n) {
        const TKnownSignalTake take = RecordKnownSignal(GetParam());
        if (!take.Skip.empty())
            GTEST_SKIP() << take.Skip;
        if (take.Result || take.ServerXruns == 0 || n == Takes) {
            EXPECT_TRUE(take.Result) << "(take " << n << "; the server reported " << take.ServerXruns
                                     << " late cycles)";
            return;
        }
        std::cout << "take " << n << ": the JACK server reported " << take.ServerXruns
                  << " late cycles and the recording differs (" << take.Result.message() << "); recording again\n";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordedKnownSignal,
    testing::Values(KnownSignalCase{"PcmIntoFile", TRecServerKind::Pcm, KnownSignalCase::File},
                    KnownSignalCase{"SoundServerIntoFile", TRecServerKind::SoundServer, KnownSignalCase::File},
                    KnownSignalCase{"SoundServerIntoSplitFiles", TRecServerKind::SoundServer, KnownSignalCase::Split},
                    KnownSignalCase{"SoundServerIntoStore", TRecServerKind::SoundServer, KnownSignalCase::Store},
                    KnownSignalCase{"PcmIntoFileUnfollowed", TRecServerKind::Pcm, KnownSignalCase::File, 0},
                    KnownSignalCase{"SoundServerIntoStoreUnfollowed", TRecServerKind::SoundServer,
                                    KnownSignalCase::Store, 0},
                    KnownSignalCase{"LowLatencyIntoFile", TRecServerKind::LowLatency, KnownSignalCase::File}),
    [](const auto& info) { return std::string(info.param.Name); });

// A full disk (here a file-size limit: the write fails with EFBIG) stops the recording with the
// reason, and sox, ffprobe and our loader read the file, which holds the signal's start.
TEST(RecordEngineOnServer, FullDiskStopsWithTheReasonAndLeavesAReadableFile)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "ffprobe");
    TRecServerRig rig(TRecServerKind::SoundServer);
    if (!rig.skip.empty())
        GTEST_SKIP() << rig.skip;
    const std::vector<int16_t> signal = KnownSignal(3, 44100);
    TTempDir dir;
    const std::string file = dir.File("full.wav");
    TRecordEngine engine(nullptr);
    TRecordEngine::TRecordSettings settings;
    QSignalSpy failed(&engine, &TRecordEngine::Failed);
    std::string why;
    const auto begin = [&] {
        settings.Device = rig.Device();
        return engine.StartIntoFile(*rig.input, RecordingFile(file), settings, why);
    };
    // The limit comes after pacat has started: a child would inherit it.
    const ::testing::AssertionResult played = rig.Play(signal, begin, dir.Path().string());
    bool stopped = false;
    if (played) {
        const TFileSizeLimit limit(330000);   // about 1.9 s of sound: the disk fills during the noise
        ASSERT_TRUE(limit.Set());
        stopped = QTest::qWaitFor([&] { return !failed.isEmpty(); }, PatienceMs);
    }
    ASSERT_TRUE(played) << why;
    ASSERT_TRUE(stopped) << "the recording went on";
    const std::string reason = failed[0][0].value<std::string>();
    EXPECT_NE(reason.find(std::strerror(EFBIG)), std::string::npos) << reason;
    EXPECT_EQ(engine.Stop().Reason, reason);

    const std::vector<int16_t> recorded = SoxSamples16(file);
    EXPECT_TRUE(HoldsNoise(recorded, NoiseOf(signal, 44100), 44100 / 2));
    const TToolResult probe =
        RunTool("ffprobe", {"-v", "error", "-show_entries", "stream=duration_ts", "-of", "default=nw=1:nk=1", file});
    EXPECT_EQ(probe.ExitCode, 0) << probe.Err;
    EXPECT_EQ(std::atoll(probe.Out.c_str()), int64_t(recorded.size() / 2)) << probe.Out;
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(file, wav, loader), OpenOk);
    EXPECT_EQ(wav.NumSamples, int64_t(recorded.size() / 2));
    const std::vector<int16_t> loaded = LoadedSamples16(*loader, wav.NumSamples);
    EXPECT_EQ(loaded, recorded);
}

// A recording device that does not open, because its source went away, refuses the start with
// the server's reason, before anything touches the file: one that was there stays byte for
// byte, and none is made under a new name.
TEST(RecordEngineOnServer, ARefusedDeviceLeavesTheFileAsItWas)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TRecServerRig rig(TRecServerKind::SoundServer);
    if (!rig.skip.empty())
        GTEST_SKIP() << rig.skip;
    TTempDir dir;
    const std::string kept = dir.File("kept.wav");
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", kept, "synth", "1", "sine", "440"}).ExitCode,
              0);
    const std::string before = ReadFileBytes(kept);
    TRecordEngine::TRecordSettings settings;
    settings.Device = rig.Device();
    ASSERT_GE(settings.Device, 0);
    rig.sink->Unload();
    for (const std::string& file : {kept, dir.File("new.wav")}) {
        SCOPED_TRACE(file);
        TRecordEngine engine(nullptr);
        QSignalSpy failed(&engine, &TRecordEngine::Failed);
        bool opened = false;
        std::string why;
        EXPECT_FALSE(engine.StartIntoFile(
            *rig.input,
            [&](std::string& aWhy) {
                opened = true;
                return RecordingFile(file)(aWhy);
            },
            settings, why));
        EXPECT_FALSE(why.empty()) << "the refusal says why";
        EXPECT_FALSE(opened) << "the file is not touched";
        EXPECT_FALSE(engine.Recording());
        EXPECT_FALSE(rig.input->Open());
        EXPECT_TRUE(failed.isEmpty()) << "a start that was refused is no recording that failed";
    }
    EXPECT_EQ(ReadFileBytes(kept), before);
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.wav")));
}

namespace {

// Starts the recording program on the rig's sink into File, plays Signal, and kills the program
// with SIGKILL once File holds Bytes: what the program wrote once a second, for about 3 s of the
// signal (a fresh sink's monitor may deliver late).
::testing::AssertionResult RecordUntilKilled(TRecServerRig& aRig, const std::vector<int16_t>& aSignal,
                                             const std::string& aFile, int64_t aBytes, const std::string& aFolder)
{
    QProcess recorder;
    const auto begin = [&] {
        recorder.start(ARV_RECORD_KILLED_HELPER, {QString::number(aRig.Device()), QString::fromStdString(aFile)});
        // The signal begins once the program records.
        return recorder.waitForReadyRead(PatienceMs) && recorder.readAllStandardOutput().startsWith("recording");
    };
    if (!aRig.Play(aSignal, begin, aFolder))
        return ::testing::AssertionFailure()
               << "the program did not record: " << recorder.readAllStandardError().toStdString();
    const auto fileBytes = [&] {
        return std::filesystem::exists(aFile) ? int64_t(std::filesystem::file_size(aFile)) : 0;
    };
    const bool grown = QTest::qWaitFor([&] { return fileBytes() >= aBytes; }, PatienceMs);
    if (recorder.state() != QProcess::Running)
        return ::testing::AssertionFailure() << "the program ended: " << recorder.readAllStandardError().toStdString();
    recorder.kill();   // SIGKILL: nothing of the program's own runs any more
    if (!recorder.waitForFinished(PatienceMs))
        return ::testing::AssertionFailure() << "the program did not end";
    if (!grown)
        return ::testing::AssertionFailure() << "the file stayed at " << fileBytes() << " bytes, not " << aBytes;
    return ::testing::AssertionSuccess();
}

}   // namespace

// A program killed while it records leaves a file that readers take as it stands: its header is
// rewritten at least once a second.
TEST(RecordEngineOnServer, KilledProgramLeavesTheRecordingReadable)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TRecServerRig rig(TRecServerKind::SoundServer);
    if (!rig.skip.empty())
        GTEST_SKIP() << rig.skip;
    const std::vector<int16_t> signal = KnownSignal(4, 44100);
    TTempDir dir;
    const std::string file = dir.File("killed.wav");
    ASSERT_TRUE(RecordUntilKilled(rig, signal, file, 3 * 44100 * 4, dir.Path().string()));
    // At least 1.5 s of the signal: its second of silence and half a second of the noise.
    const std::vector<int16_t> left = SoxSamples16(file);
    EXPECT_GE(left.size(), size_t(44100 * 3));
    EXPECT_TRUE(HoldsNoise(left, NoiseOf(signal, 44100), 44100 / 2));
}

namespace {

struct KilledFormatCase {
    const char* Name;
    const char* Extension;
    int64_t BytesPerSecond;   // what the file grows by
};

void PrintTo(const KilledFormatCase& c, std::ostream* os) { *os << c.Name; }

class KilledRecording : public testing::TestWithParam<KilledFormatCase> {};

}   // namespace

// The other formats a recording writes are as readable after a kill: the MP3 file passes
// mpg123's test and decodes to the signal's first 1.5 s; our container opens with the frames
// that reached it, equal to the signal, and says that it is cut off.
TEST_P(KilledRecording, LeavesAFileThatOpensWithTheSignalsStart)
{
    const KilledFormatCase& c = GetParam();
    const bool mp3 = std::string(c.Extension) == ".mp3";
    if (mp3) {
        ARV_SKIP_UNLESS_TOOLS("mpg123");
        if (!LoadMP3EncoderDll(1))
            GTEST_SKIP() << "the MP3 encoder library cannot be bound: " << MP3EncoderDllError();
    }
    TRecServerRig rig(TRecServerKind::SoundServer);
    if (!rig.skip.empty())
        GTEST_SKIP() << rig.skip;
    const std::vector<int16_t> signal = KnownSignal(4, 44100);
    TTempDir dir;
    const std::string file = dir.File(std::string("killed") + c.Extension);
    ASSERT_TRUE(RecordUntilKilled(rig, signal, file, 3 * c.BytesPerSecond, dir.Path().string()));
    if (mp3) {
        const TToolResult test = RunTool("mpg123", {"-t", file});
        EXPECT_EQ(test.ExitCode, 0) << test.Err;
        const TToolResult decoded = RunTool("mpg123", {"-q", "-s", "-e", "s16", "-r", "44100", "--stereo", file});
        EXPECT_EQ(decoded.ExitCode, 0) << decoded.Err;
        EXPECT_GE(decoded.Out.size(), size_t(44100 * 4 * 3 / 2)) << "less than 1.5 s decodes";
        return;
    }
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    std::string why;
    ASSERT_EQ(OpenAudioFile(file, wav, loader, &why), OpenOk) << why;
    EXPECT_NE(why.find("is cut off"), std::string::npos) << why;
    const std::vector<int16_t> loaded = LoadedSamples16(*loader, wav.NumSamples);
    EXPECT_GE(loaded.size(), size_t(44100 * 3));
    EXPECT_TRUE(HoldsNoise(loaded, NoiseOf(signal, 44100), 44100 / 2));
}

INSTANTIATE_TEST_SUITE_P(Table, KilledRecording,
                         testing::Values(KilledFormatCase{"Mp3", ".mp3", 192000 / 8},
                                         KilledFormatCase{"OwnContainer", ".arv", 44100 * 4}),
                         [](const auto& info) { return std::string(info.param.Name); });

namespace {

struct InputAwayCase {
    const char* Name;
    TRecServerKind Kind;
};

void PrintTo(const InputAwayCase& c, std::ostream* os) { *os << c.Name; }

class InputGoingAway : public testing::TestWithParam<InputAwayCase> {};

}   // namespace

// An input that goes away while recording (its sink unloaded, its private JACK server ended)
// stops the recording with the reason, and the file recorded so far is finished.
TEST_P(InputGoingAway, StopsTheRecordingWithTheReasonAndAFinishedFile)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TRecServerKind kind = GetParam().Kind;
    const bool jack = kind == TRecServerKind::LowLatency;
    std::unique_ptr<TJackTestServer> jackd;
    std::unique_ptr<TScopedEnv> jackEnv;
    if (jack) {
        ARV_SKIP_UNLESS_TOOLS("jackd", "jack_lsp");
        jackd = std::make_unique<TJackTestServer>("arvt-recstop");
        if (!jackd->Answers())
            GTEST_SKIP() << "a JACK server of our own did not come up here: " << jackd->Output();
        jackEnv = std::make_unique<TScopedEnv>("JACK_DEFAULT_SERVER", jackd->Name().c_str());
    }
    TRecServerRig rig(kind);
    if (!rig.skip.empty())
        GTEST_SKIP() << rig.skip;
    TTempDir dir;
    const std::string file = dir.File("cut.wav");
    const int rate = RecRate(kind);
    TRecordEngine engine(nullptr);
    TRecordEngine::TRecordSettings settings;
    settings.Rate = rate;
    QSignalSpy failed(&engine, &TRecordEngine::Failed);
    std::string why;
    const auto begin = [&] {
        settings.Device = rig.Device();
        return engine.StartIntoFile(*rig.input, RecordingFile(file, rate), settings, why);
    };
    ASSERT_TRUE(rig.Play(KnownSignal(5, rate), begin, dir.Path().string())) << why;
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.FramesWritten() >= rate; }, PatienceMs)) << "nothing recorded";
    if (jack)
        ASSERT_TRUE(jackd->Stop());
    else
        rig.sink->Unload();
    const bool ended = QTest::qWaitFor([&] { return !failed.isEmpty(); }, PatienceMs);
    ASSERT_TRUE(ended) << "the recording went on";
    const std::string reason = failed[0][0].value<std::string>();
    EXPECT_EQ(reason.rfind("the recording device stopped", 0), 0u) << reason;
    EXPECT_FALSE(engine.Recording());
    const TRecordEngine::TRecordResult r = engine.Stop();
    EXPECT_EQ(r.Reason, reason);
    const std::vector<int16_t> recorded = SoxSamples16(file);
    EXPECT_EQ(int64_t(recorded.size() / 2), r.Frames);
    EXPECT_GE(r.Frames, rate);
}

INSTANTIATE_TEST_SUITE_P(Table, InputGoingAway,
                         testing::Values(InputAwayCase{"SinkUnloaded", TRecServerKind::SoundServer},
                                         InputAwayCase{"JackServerEnds", TRecServerKind::LowLatency}),
                         [](const auto& info) { return std::string(info.param.Name); });

namespace {

struct MonitorKindCase {
    const char* Name;
    TRecServerKind Kind;
};

void PrintTo(const MonitorKindCase& c, std::ostream* os) { *os << c.Name; }

class MonitorOnServer : public testing::TestWithParam<MonitorKindCase> {};

double PeakDb(std::span<const TStereoSample> aFrames)
{
    float peak = 0;
    for (const TStereoSample& f : aFrames)
        peak = std::max({peak, std::fabs(f.Left), std::fabs(f.Right)});
    return 20 * std::log10(std::max(peak, 1e-6f));
}

}   // namespace

// Monitoring with nobody reading the input: a tone stepping from -30 to -6 dB shows at -6 dB in
// the meter feed at once, and the input's time goes on all the while.
TEST_P(MonitorOnServer, ShowsALevelStepAtOnceAndTheTimeGoesOn)
{
    const MonitorKindCase& c = GetParam();
    TRecServerRig rig(c.Kind);
    if (!rig.skip.empty())
        GTEST_SKIP() << rig.skip;
    const int rate = RecRate(c.Kind);
    std::vector<int16_t> signal;
    for (const double db : {-30.0, -6.0}) {
        for (const float v : Sine(int64_t(rate) * 3 / 2, 440, rate, std::pow(10.0, db / 20))) {
            signal.push_back(int16_t(std::lrint(v * 32767.0f)));
            signal.push_back(int16_t(std::lrint(v * 32767.0f)));
        }
    }
    TTempDir dir;
    TRecordEngine engine(nullptr);
    TRecordEngine::TMonitorSettings settings;
    settings.Rate = rate;
    std::vector<std::pair<int64_t, double>> feeds;   // input time, peak
    QObject::connect(&engine, &TRecordEngine::Frames, [&](std::span<const TStereoSample> aFrames, int64_t aMs, bool) {
        feeds.emplace_back(aMs, PeakDb(aFrames));
    });
    std::string why;
    const auto begin = [&] {
        settings.Device = rig.Device();
        return engine.StartMonitor(*rig.input, settings, why);
    };
    ASSERT_TRUE(rig.Play(signal, begin, dir.Path().string())) << why;
    rig.WaitPlayed(PatienceMs);
    engine.StopMonitor();
    ASSERT_GT(feeds.size(), 100u);
    const auto loud = std::find_if(feeds.begin(), feeds.end(), [](const auto& f) { return f.second > -7; });
    ASSERT_NE(loud, feeds.end()) << "the meters never saw -6 dB; last " << feeds.back().second << " dB";
    const auto quiet = std::find_if(std::make_reverse_iterator(loud), feeds.rend(),
                                    [](const auto& f) { return f.second > -33 && f.second < -27; });
    ASSERT_NE(quiet, feeds.rend()) << "the meters never saw -30 dB before";
    // A busy machine may wake the monitor late, so the step counts in the monitor's own steps as
    // well as in the input's time: the loud feed follows the last quiet one within 100 ms or at
    // the next step, and the monitor keeps its pace (the median step) all the while.
    const auto steps = std::distance(quiet.base(), loud) + 1;
    EXPECT_TRUE(loud->first - quiet->first <= 100 || steps <= 2)
        << "from -30 dB at " << quiet->first << " ms to -6 dB at " << loud->first << " ms, " << steps << " steps";
    std::vector<int64_t> intervals;
    for (auto f = std::next(feeds.begin()); f != feeds.end(); ++f)
        intervals.push_back(f->first - std::prev(f)->first);
    std::nth_element(intervals.begin(), intervals.begin() + ptrdiff_t(intervals.size() / 2), intervals.end());
    EXPECT_LE(intervals[intervals.size() / 2], 50) << "the monitor's median step in the input's time";
    EXPECT_GT(feeds.back().first - feeds.front().first, 2000) << "the input's time stood still";
}

INSTANTIATE_TEST_SUITE_P(Table, MonitorOnServer,
                         testing::Values(MonitorKindCase{"Pcm", TRecServerKind::Pcm},
                                         MonitorKindCase{"SoundServer", TRecServerKind::SoundServer},
                                         MonitorKindCase{"LowLatency", TRecServerKind::LowLatency}),
                         [](const auto& info) { return std::string(info.param.Name); });
