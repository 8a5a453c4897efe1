#include "devices/WavInpArvStreamerLink.h"

#include "foundation/ArvCfg.h"
#include "platform/UserSocket.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/StreamerDouble.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QProcess>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A started streamer device on a clock the test moves; no streamer is there unless a test
// connects one.
struct TLinkUnderTest {
    TWavInpArvStreamerLink device;
    double now = 0;

    TLinkUnderTest(int aRate, int aChannels, int64_t aBufferBytes)
    {
        device.Clock = [this] { return now; };
        device.SetFrequency(aRate);
        device.SetChannels(aChannels);
        device.SetBufferSize(aBufferBytes);
        device.SetOpen(true);
    }
    void Begin(int aStreamRate, int aStreamChannels)
    {
        device.SetStart(true);
        device.Streamer().Frequency = aStreamRate;
        device.Streamer().Channels = aStreamChannels;
    }
    std::vector<int16_t> ReadAll()
    {
        std::vector<int16_t> all;
        std::vector<int16_t> two(size_t(device.Channels()));
        while (device.ReadBytes(std::as_writable_bytes(std::span(two))))
            all.insert(all.end(), two.begin(), two.end());
        return all;
    }
};

std::vector<std::byte> PcmBytes(const std::vector<int16_t>& aSamples)
{
    const auto bytes = std::as_bytes(std::span(aSamples));
    return {bytes.begin(), bytes.end()};
}

struct LinkAnswerCase {
    const char* Name;
    const char* Request;
    const char* Answer;
    int Channels, Frequency, Bitrate;   // what the controller holds afterwards
};

class StreamerLinkAnswer : public testing::TestWithParam<LinkAnswerCase> {};

struct ChannelCase {
    const char* Name;
    int StreamChannels, DeviceChannels;
    std::vector<int16_t> In;
    std::vector<int16_t> Out;
};

class StreamerChannels : public testing::TestWithParam<ChannelCase> {};

}   // namespace

// The controller starts from 2 channels at 44100 Hz and 128 kbit/s; each row sends one request.
TEST_P(StreamerLinkAnswer, AnswersAndKeepsOnlySaneValues)
{
    const LinkAnswerCase& c = GetParam();
    TWavInpArvStreamerLinkCtrl link;
    link.Channels = 2;
    link.Frequency = 44100;
    link.Bitrate = 128;
    EXPECT_EQ(link.AnswerLinkRequest(c.Request), c.Answer);
    EXPECT_EQ(link.Channels, c.Channels);
    EXPECT_EQ(link.Frequency, c.Frequency);
    EXPECT_EQ(link.Bitrate, c.Bitrate);
}

INSTANTIATE_TEST_SUITE_P(Table, StreamerLinkAnswer,
                         testing::Values(LinkAnswerCase{"PcmWanted", "PCM ", "1", 2, 44100, 128},
                                         LinkAnswerCase{"LiveWanted", "LIVE", "1", 2, 44100, 128},
                                         LinkAnswerCase{"NoMP3", "MP3 ", "0", 2, 44100, 128},
                                         LinkAnswerCase{"Channels", "CHAN 1", "0", 1, 44100, 128},
                                         LinkAnswerCase{"Rate", "FREQ 22050", "0", 2, 22050, 128},
                                         LinkAnswerCase{"Bitrate", "BITR 64", "0", 2, 44100, 64},
                                         LinkAnswerCase{"NoChannels", "CHAN 0", "0", 2, 44100, 128},
                                         LinkAnswerCase{"NineChannels", "CHAN 9", "0", 2, 44100, 128},
                                         LinkAnswerCase{"RateZero", "FREQ 0", "0", 2, 44100, 128},
                                         LinkAnswerCase{"RateTooHigh", "FREQ 384001", "0", 2, 44100, 128},
                                         LinkAnswerCase{"NotANumber", "FREQ 22050x", "0", 2, 44100, 128},
                                         LinkAnswerCase{"NegativeBitrate", "BITR -1", "0", 2, 44100, 128},
                                         LinkAnswerCase{"Unknown", "HELLO 5", "0", 2, 44100, 128}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The streamer asks the running device over its link socket. A request line over 4 KiB is one
// the link does not know: it is answered 0 like any other, its values are not taken, and the
// link answers the next request as before.
TEST(StreamerLinkSocket, AnswersAnOverlongRequestWithZero)
{
    TLinkUnderTest link(44100, 2, 44100 * 4);
    link.Begin(44100, 2);
    std::string why;
    const std::string path = UserSocketPath(StreamerLinkName(link.device.Streamer().Id(), false), why);
    ASSERT_TRUE(UserSocketListening(path, PatienceMs)) << why;
    const auto ask = [&](const std::string& aRequest) {
        auto answer = std::async(std::launch::async, [&] {
            std::string reason;
            return AskUserSocket(path, aRequest, PatienceMs, reason).value_or("(no answer: " + reason + ")");
        });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, PatienceMs));
        return answer.get();
    };
    EXPECT_EQ(ask("CHAN 1" + std::string(4091, ' ')), "0");
    EXPECT_EQ(ask("PCM " + std::string(100000, 'x')), "0");
    EXPECT_EQ(link.device.Streamer().Channels, 2);
    EXPECT_EQ(ask("PCM "), "1");
    EXPECT_EQ(ask("CHAN 1"), "0");
    EXPECT_EQ(link.device.Streamer().Channels, 1);
}

TEST(StreamerNames, CarryTheIdOnlyWhereItCounts)
{
    EXPECT_EQ(StreamerControlName(0), "AurivestraStreamer");
    EXPECT_EQ(StreamerControlName(77), "AurivestraStreamer77");
    EXPECT_EQ(StreamerLinkName(0, true), "AurivestraStreamerLink");
    EXPECT_EQ(StreamerLinkName(77, false), "AurivestraStreamerLink");
    EXPECT_EQ(StreamerLinkName(77, true), "AurivestraStreamerLink77");
    EXPECT_EQ(StreamerPipeName(77, true, false), "AurivestraStreamerPipe77PCM");
    EXPECT_EQ(StreamerPipeName(0, false, true), "AurivestraStreamerPipeLIVE");
}

// Without a program the link says where it looked; a stand-in program placed there is started
// with the switches in their order (a hidden window is never topmost).
TEST(StreamerProgram, MissingIsNamedAndAStartedOneGetsItsSwitches)
{
    const std::string program = StreamerProgramPath();
    ASSERT_FALSE(fs::exists(program)) << program << " is left from another run";
    TWavInpArvStreamerLinkCtrl missing;
    EXPECT_FALSE(missing.Connect(12345, 10, 500, false, true, false, true, 0));
    EXPECT_FALSE(missing.Active());
    EXPECT_NE(missing.LastError().find(program), std::string::npos) << missing.LastError();

    TTempDir dir;
    const std::string args = dir.File("args");
    fs::create_directories(fs::path(program).parent_path());
    WriteFileBytes(program, "#!/bin/sh\necho \"$@\" > '" + args + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    TWavInpArvStreamerLinkCtrl started;
    const bool found = started.Connect(12345, 10, 500, false, true, false, true, 0);
    fs::remove_all(fs::path(program).parent_path());
    EXPECT_FALSE(found) << "the stand-in serves no socket";
    // The link gives up on it long before a busy machine may have let it write its line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFileBytes(args).ends_with('\n'); }, PatienceMs));
    EXPECT_EQ(ReadFileBytes(args), "-id 12345 -left 10 -top 500 -hide -remote\n");
}

TEST_P(StreamerChannels, BecomeTheDevicesChannels)
{
    const ChannelCase& c = GetParam();
    TLinkUnderTest link(44100, c.DeviceChannels, 40000);
    link.Begin(44100, c.StreamChannels);
    link.device.PcmData(PcmBytes(c.In));
    EXPECT_EQ(link.device.GetByteCount(), int64_t(c.Out.size() * 2));
    EXPECT_EQ(link.ReadAll(), c.Out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamerChannels,
    testing::Values(ChannelCase{"MonoIntoStereo", 1, 2, {100, -7, 32767}, {100, 100, -7, -7, 32767, 32767}},
                    ChannelCase{"StereoIntoMono", 2, 1, {100, 300, -7, -8, 32767, 32767}, {200, -7, 32767}},
                    ChannelCase{"FourIntoMonoTakesTheFirstTwo", 4, 1, {10, 20, 999, 999, -3, -4, 999, 999}, {15, -3}},
                    ChannelCase{"FourIntoStereo", 4, 2, {10, 20, 999, 999}, {10, 20}},
                    ChannelCase{"StereoAsItIs", 2, 2, {1, 2, 3, 4}, {1, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The sizes the readers hand over: 1000 bytes of mono become 2000 of stereo, of stereo 500 of
// mono; a block that ends inside a frame keeps the rest for the next one.
TEST(StreamerBlocks, KeepTheirSizesAndFramesAcrossBlocks)
{
    TLinkUnderTest intoStereo(44100, 2, 40000);
    intoStereo.Begin(44100, 1);
    intoStereo.device.PcmData(std::vector<std::byte>(1000));
    EXPECT_EQ(intoStereo.device.GetByteCount(), 2000);

    TLinkUnderTest intoMono(44100, 1, 40000);
    intoMono.Begin(44100, 2);
    intoMono.device.PcmData(std::vector<std::byte>(1000));
    EXPECT_EQ(intoMono.device.GetByteCount(), 500);

    TLinkUnderTest split(44100, 2, 40000);
    split.Begin(44100, 2);
    const std::vector<std::byte> frames = PcmBytes({1, 2, 3, 4, 5, 6});
    split.device.PcmData(std::span(frames).first(5));
    split.device.PcmData(std::span(frames).subspan(5));
    EXPECT_EQ(split.ReadAll(), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
}

// A 22050 Hz mono stream into a 44100 Hz stereo device: twice the frames, equal channels, the
// tone's level kept within the converter's passband ripple.
TEST(StreamerRate, IsConvertedToTheDevicesRate)
{
    TLinkUnderTest link(44100, 2, 400000);
    link.Begin(22050, 1);
    std::vector<int16_t> tone(22000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(std::lrint(16000 * std::sin(2 * M_PI * 441 * double(i) / 22050)));
    for (size_t at = 0; at < tone.size(); at += 500)
        link.device.PcmData(PcmBytes({tone.begin() + std::ptrdiff_t(at), tone.begin() + std::ptrdiff_t(at + 500)}));
    const std::vector<int16_t> got = link.ReadAll();
    EXPECT_NEAR(double(got.size()) / 2, 44000, 100);
    int peak = 0;
    for (size_t i = 0; i + 1 < got.size(); i += 2) {
        ASSERT_EQ(got[i], got[i + 1]) << "frame " << i / 2;
        if (i / 2 > 1000)
            peak = std::max(peak, std::abs(int(got[i])));
    }
    EXPECT_NEAR(peak, 16000, 1800) << "within the anti-alias filter's ripple of about 1 dB";
}

// With LeadSeconds 5 the first five seconds are dropped and the time after them starts at 0.
TEST(StreamerLeadIn, DropsTheFirstSecondsAndTheirTime)
{
    ARV_SKIP_UNLESS_TOOLS("python3");
    // A streamer that runs is found: none is started from the program folder, where another test
    // may just have put a stand-in.
    TTempDir dir;
    TStreamerDouble streamer(4343, dir.File("requests"));
    ASSERT_TRUE(streamer.Started());
    TLinkUnderTest link(8000, 1, 80000);
    ASSERT_TRUE(link.device.Streamer().Connect(4343, -1, -1, false, false, false, false, 5));
    link.Begin(8000, 1);
    const std::vector<std::byte> second(16000);
    for (link.now = 0; link.now < 5; link.now += 1) {
        link.device.PcmData(second);
        EXPECT_EQ(link.device.GetByteCount(), 0) << "at " << link.now << " s";
    }
    link.now = 5.5;
    link.device.PcmData(second);
    EXPECT_EQ(link.device.GetByteCount(), 16000);
    EXPECT_EQ(link.ReadAll().size(), 8000u);
    EXPECT_EQ(link.device.GetBufferByteCount(), 16000);
}

// Nobody reads: the oldest bytes give way to the newest, and that counts as an overrun.
TEST(StreamerRing, OverwrittenUnreadBytesAreOverruns)
{
    TLinkUnderTest link(44100, 1, 8);   // four samples
    link.Begin(44100, 1);
    EXPECT_EQ(link.device.GetOverruns(), 0);
    link.device.PcmData(PcmBytes({1, 2, 3}));
    link.device.PcmData(PcmBytes({4, 5}));
    EXPECT_EQ(link.device.GetOverruns(), 1);
    EXPECT_EQ(link.ReadAll(), (std::vector<int16_t>{2, 3, 4, 5}));
}

// No stream for ten seconds: ten seconds of a faint -1/0/+1 floor, the first read before any
// data fails and starts it, and the streamer is asked to run again every three seconds.
TEST(StreamerStall, FillsRealTimeWithAFaintFloorAndAsksToRunAgain)
{
    ARV_SKIP_UNLESS_TOOLS("python3");
    TTempDir dir;
    const int id = 4242;
    TStreamerDouble streamer(id, dir.File("requests"));
    ASSERT_TRUE(streamer.Started());
    TLinkUnderTest link(8000, 1, 200000);
    ASSERT_TRUE(link.device.Streamer().Connect(id, -1, -1, false, false, false, false, 0));
    link.Begin(8000, 1);
    std::array<int16_t, 64> block{};
    EXPECT_FALSE(link.device.ReadBytes(std::as_writable_bytes(std::span(block))));
    std::vector<int16_t> got;
    for (link.now = 0.1; link.now <= 10.001; link.now += 0.1) {
        link.device.GetByteCount();
        const std::vector<int16_t> more = link.ReadAll();
        got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_NEAR(double(got.size()), 80000, 800);
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](int16_t s) { return s >= -1 && s <= 1; }));
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](int16_t s) { return s != 0; }));
    // A busy stand-in may log a request after the link stopped waiting for its answer.
    const auto runs = [&] {
        const std::vector<std::string> requests = streamer.Requests();
        return std::count(requests.begin(), requests.end(), "RUN");
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs() >= 3; }, PatienceMs));
    EXPECT_EQ(runs(), 3);
}

// The reader hands on whole blocks only: a connection that breaks inside a block loses that
// block's part, and the reader connects again for the next.
TEST(StreamerPipeReader, HandsOnWholeBlocksAndReconnectsAfterABreak)
{
    std::string why;
    const std::string path = UserSocketPath("ArvReaderTestPipe", why);
    ASSERT_FALSE(path.empty()) << why;
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 2), 0);
    std::mutex lock;
    std::vector<std::vector<std::byte>> blocks;
    {
        TWavInpArvStreamerLinkPipeReaderThread reader("ArvReaderTestPipe", 1000,
                                                      [&](std::span<const std::byte> aBlock) {
                                                          const std::lock_guard guard(lock);
                                                          blocks.emplace_back(aBlock.begin(), aBlock.end());
                                                      });
        for (const auto& [fill, size] : {std::pair{std::byte{1}, 1500}, std::pair{std::byte{2}, 1000}}) {
            const int peer = accept(server, nullptr, nullptr);
            ASSERT_GE(peer, 0);
            const std::vector<std::byte> bytes(size_t(size), fill);
            ASSERT_EQ(send(peer, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
            QThread::msleep(100);
            close(peer);
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::lock_guard guard(lock);
                return blocks.size() >= 2;
            },
            PatienceMs));
    }
    close(server);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], std::vector<std::byte>(1000, std::byte{1}));
    EXPECT_EQ(blocks[1], std::vector<std::byte>(1000, std::byte{2})) << "the broken block's rest is dropped";
}

// A socket bound by another user is refused however it answers.
TEST(StreamerPipeReader, RefusesAPeerOfAnotherUser)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to start a process of another user";
    ARV_SKIP_UNLESS_TOOLS("setpriv");
    // The system's own interpreter: one in root's home is out of the other user's reach.
    const std::string python = "/usr/bin/python3";
    if (!fs::exists(python))
        GTEST_SKIP() << python << " is not installed";
    // A folder the other user can reach: the test's own folders are private.
    std::string folder = "/tmp/arv-other-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    fs::permissions(folder, fs::perms::all);
    const std::string path = folder + "/other";
    QProcess other;
    // It says when it listens (its socket is there a moment before), and listens until the test
    // ends it or goes: then its standard input closes.
    other.start("setpriv",
                {"--reuid=65534", "--regid=65534", "--clear-groups", QString::fromStdString(python), "-c",
                 "import socket,sys\ns=socket.socket(socket.AF_UNIX)\ns.bind('" + QString::fromStdString(path) +
                     "')\ns.listen(1)\nprint('listening', flush=True)\nsys.stdin.read()"});
    ASSERT_TRUE(other.waitForStarted(PatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.canReadLine() || other.state() != QProcess::Running; }, PatienceMs));
    ASSERT_EQ(other.readLine(), "listening\n") << "the other user's socket did not come up";
    TUserStreamClient client(path);
    std::string why;
    EXPECT_FALSE(client.Connect(why));
    EXPECT_NE(why.find("another user"), std::string::npos) << why;
    other.kill();
    other.waitForFinished(PatienceMs);
    fs::remove_all(folder);
}

// The whole road: the stand-in streamer decodes a 22050 Hz mono file through ffmpeg in real
// time, and the device records it at 44100 Hz stereo with equal channels and the tone's level and
// pitch. The device's clock stands still, so that it holds the stream alone however late a busy
// machine delivers it: no floor while it waits and no request to run again.
TEST(StreamerRecording, DeliversTheDecodedStreamThroughTheSockets)
{
    ARV_SKIP_UNLESS_TOOLS("python3", "ffmpeg", "sox");
    TTempDir dir;
    const std::string tone = dir.File("tone.wav");
    ASSERT_EQ(SoxTone(tone, 22050, 1, 4).ExitCode, 0);
    const int id = 5151;
    TStreamerDouble streamer(id, dir.File("requests"));
    ASSERT_TRUE(streamer.Started());
    TWavInpArvStreamerLink device;
    device.Clock = [] { return 0.0; };
    ASSERT_TRUE(device.Streamer().Connect(id, -1, -1, false, false, true, false, 0));
    device.Streamer().SendURL(tone);
    device.Streamer().SendRun();
    device.SetFrequency(44100);
    device.SetChannels(2);
    device.SetBufferSize(44100 * 4 * 5);
    device.SetOpen(true);
    device.SetStart(true);
    ASSERT_TRUE(device.Start()) << device.LastError();
    std::vector<int16_t> got;
    std::array<int16_t, 1024> block{};
    // All but the tail that the reader's last part block and the converter hold back.
    const size_t nearlyAll = size_t(3.9 * 44100) * 2;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            while (device.ReadBytes(std::as_writable_bytes(std::span(block))))
                got.insert(got.end(), block.begin(), block.end());
            return got.size() >= nearlyAll;   // between the reads the link socket answers the streamer
        },
        PatienceMs))
        << "the stream stopped after " << got.size() / 2 << " frames";
    device.SetStart(false);
    EXPECT_EQ(device.Streamer().Frequency, 22050);
    EXPECT_EQ(device.Streamer().Channels, 1);
    std::vector<float> left;
    int peak = 0;
    for (size_t i = 0; i + 1 < got.size(); i += 2) {
        ASSERT_EQ(got[i], got[i + 1]) << "frame " << i / 2;
        left.push_back(float(got[i]) / 32768);
        peak = std::max(peak, std::abs(int(got[i])));
    }
    EXPECT_GT(peak, 10000) << "the tone never arrived";
    // One unbroken 440 Hz sine past the converter's start: every block in its place, and the
    // stream's seconds the device's.
    EXPECT_GT(SineSnrDb(std::span(left).subspan(1000), 440, 44100), 60);
    device.Streamer().Disconnect();
    const std::vector<std::string> requests = streamer.Requests();
    EXPECT_EQ(requests, (std::vector<std::string>{"URL " + tone, "RUN", "CLOSE"}));
}
