#include "devices/AsioChannelMapper.h"
#include "devices/WavIOFactory.h"
#include "devices/WavInpASIO.h"
#include "devices/WavOutASIO.h"
#include "support/JackTestClient.h"
#include "support/JackTestServer.h"
#include "support/ScopedEnv.h"
#include "support/Signals.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int ASIOServerRate = 48000;   // the rate of the server scripts/test starts

// Noise without a single zero frame, different on the two channels: whatever is lost, doubled,
// swapped or rounded on the way shows.
std::vector<TStereoSample> Signal(int64_t aFrames, uint32_t aSeed)
{
    const std::vector<float> l = SeededNoise(aFrames, aSeed, 0.9f), r = SeededNoise(aFrames, aSeed + 1, 0.9f);
    std::vector<TStereoSample> s;
    for (int64_t i = 0; i < aFrames; ++i)
        s.push_back({l[size_t(i)] == 0 ? 0.5f : l[size_t(i)], r[size_t(i)] == 0 ? -0.5f : r[size_t(i)]});
    return s;
}

bool Same(const TStereoSample& a, const TStereoSample& b) { return a.Left == b.Left && a.Right == b.Right; }

// Where Part begins inside Whole, or -1.
int64_t Find(const std::vector<TStereoSample>& aWhole, const TStereoSample& aFirst)
{
    for (size_t i = 0; i < aWhole.size(); ++i)
        if (Same(aWhole[i], aFirst))
            return int64_t(i);
    return -1;
}

// Frames of Expected that differ from Actual from At on (missing ones count).
int64_t Mismatches(const std::vector<TStereoSample>& aActual, int64_t aAt, std::span<const TStereoSample> aExpected)
{
    int64_t bad = 0;
    for (size_t i = 0; i < aExpected.size(); ++i)
        bad += aAt + int64_t(i) >= int64_t(aActual.size()) || !Same(aActual[size_t(aAt) + i], aExpected[i]);
    return bad;
}

template <class TDevice>
void OpenAndStart(TDevice& aDevice, int aChannels, int64_t aRingFrames)
{
    aDevice.SetFrequency(ASIOServerRate);
    aDevice.SetChannels(aChannels);
    aDevice.SetBitsPerSample(16);
    aDevice.SetBufferSize(aRingFrames * aDevice.BytesPerFrame());
    aDevice.SetOpen(true);
    aDevice.SetStart(aDevice.Open());
}

TEST(WavIOFactory, MakesTheLowLatencyDevicesClosedForTheirKind)
{
    const auto out = TWavIOFactory::CreateOutput(TWavIOFactoryType::LowLatency);
    const auto in = TWavIOFactory::CreateInput(TWavIOFactoryType::LowLatency);
    ASSERT_NE(dynamic_cast<TWavOutASIO*>(out.get()), nullptr);
    ASSERT_NE(dynamic_cast<TWavInpASIO*>(in.get()), nullptr);
    EXPECT_FALSE(out->Open() || out->Start() || in->Open() || in->Start());
}

class JackDevice : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = JackServerMissing(); !why.empty())
            GTEST_SKIP() << why;
        server = std::getenv("JACK_DEFAULT_SERVER");
    }
    std::string server;
};

TEST_F(JackDevice, OutputReachesAClientBitExactlyAndCountsOnlyTheFramesTaken)
{
    const int64_t frames = ASIOServerRate;   // one second
    const std::vector<TStereoSample> signal = Signal(frames, 7);
    TWavOutASIO out;
    OpenAndStart(out, 2, ASIOServerRate / 2);
    ASSERT_TRUE(out.Start()) << out.LastError();
    EXPECT_TRUE(out.GetEmpty());
    std::string why;
    const auto recorder = TJackTestClient::Recorder(server, {out.PortName(0), out.PortName(1)}, 3 * frames, why);
    ASSERT_TRUE(recorder) << why;

    for (int64_t at = 0; at < frames;) {
        const int64_t n = std::min<int64_t>(1000, frames - at);
        if (out.WriteFloat(std::span(signal).subspan(size_t(at), size_t(n))))
            at += n;
        else
            std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(recorder->WaitFor(3 * frames, 30)) << "the server stopped calling the test's client";

    const std::vector<TStereoSample> got = recorder->Recorded();
    const int64_t at = Find(got, signal[0]);
    ASSERT_GE(at, 0) << "the signal never arrived";
    EXPECT_EQ(Mismatches(got, at, signal), 0);
    // Silence after the end: the server kept asking, but nothing was taken that was not written.
    EXPECT_EQ(Mismatches(got, at + frames, std::vector<TStereoSample>(1000, {0, 0})), 0);
    EXPECT_TRUE(out.GetEmpty());
    EXPECT_EQ(out.GetPreProcess(), 0);
    EXPECT_EQ(out.GetByteCount(), frames * 4);
    EXPECT_EQ(out.GetBufferByteCount(), frames * 4);
    EXPECT_GE(out.GetUnderruns(), 1) << "the ring ran dry after the end and that counts";
}

TEST_F(JackDevice, InputDeliversWhatReachesItsPortsBitExactly)
{
    const int64_t frames = ASIOServerRate / 2;
    const std::vector<TStereoSample> signal = Signal(frames, 11);
    TWavInpASIO in;
    OpenAndStart(in, 2, 2 * ASIOServerRate);
    ASSERT_TRUE(in.Start()) << in.LastError();
    std::string why;
    const auto player = TJackTestClient::Player(server, {in.PortName(0), in.PortName(1)}, signal, why);
    ASSERT_TRUE(player) << why;
    ASSERT_TRUE(player->WaitFor(frames, 30));

    std::vector<TStereoSample> got, block(512);
    for (int tries = 0; tries < 2000 && (got.size() < size_t(frames) || Find(got, signal[0]) < 0 ||
                                         int64_t(got.size()) < Find(got, signal[0]) + frames);
         ++tries) {
        if (in.ReadFloat(block))
            got.insert(got.end(), block.begin(), block.end());
        else
            std::this_thread::sleep_for(2ms);
    }
    const int64_t at = Find(got, signal[0]);
    ASSERT_GE(at, 0) << "the signal never arrived";
    EXPECT_EQ(Mismatches(got, at, signal), 0);
    EXPECT_EQ(in.GetOverruns(), 0);
    EXPECT_EQ(in.GetBufferByteCount(), int64_t(got.size()) * 4);
    // The newest frames can be looked at without being taken.
    std::vector<TStereoSample> peek(256);
    const int64_t captured = in.GetByteCount();
    EXPECT_TRUE(in.PeekFloat(peek));
    EXPECT_EQ(in.GetBufferByteCount(), int64_t(got.size()) * 4);
    EXPECT_GE(in.GetByteCount(), captured);
}

// A recording nobody reads keeps its newest frames: the oldest unread ones are overwritten and
// counted, so the record engine can warn, and the capture count keeps to the server's clock.
TEST_F(JackDevice, InputKeepsItsNewestFramesAndCountsTheLostOnes)
{
    const int64_t frames = 4 * ASIOServerRate, ring = ASIOServerRate / 2;
    const std::vector<TStereoSample> signal = Signal(frames, 23);
    TWavInpASIO in;
    in.SetFrequency(ASIOServerRate);
    in.SetBufferSize(ring * 4);
    in.SetOpen(true);
    ASSERT_TRUE(in.Open()) << in.LastError();
    in.SetStart(true);
    ASSERT_TRUE(in.Start()) << in.LastError();
    std::string why;
    const auto player = TJackTestClient::Player(server, {in.PortName(0), in.PortName(1)}, signal, why);
    ASSERT_TRUE(player) << why;
    // Until the player is well past a ring, yet not at its end: the ring is all signal then.
    for (int tries = 0; tries < 3000 && player->Done() < 3 * ring; ++tries)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(player->Done(), 3 * ring);
    std::vector<TStereoSample> kept(static_cast<size_t>(ring));
    ASSERT_TRUE(in.ReadFloat(kept));
    EXPECT_GE(in.GetOverruns(), 1);
    EXPECT_GT(in.GetByteCount(), 3 * ring * 4) << "the count goes on past a full ring";

    // One unbroken stretch of the signal, its newest part: it begins past the first ring.
    const int64_t at = Find(signal, kept[0]);
    ASSERT_GE(at, ring) << "the oldest frames were kept";
    EXPECT_EQ(Mismatches(std::vector<TStereoSample>(signal.begin() + at, signal.end()), 0, kept), 0);
}

TEST_F(JackDevice, StartingARunningDeviceKeepsItsRunAndARestartBeginsAtZero)
{
    TWavOutASIO out;
    OpenAndStart(out, 2, ASIOServerRate);
    ASSERT_TRUE(out.Start()) << out.LastError();
    out.SetPreProcessLimit(0);
    const std::string port = out.PortName(0);
    const std::vector<TStereoSample> block = Signal(4800, 3);
    ASSERT_TRUE(out.WriteFloat(block));
    out.SetStart(true);
    EXPECT_TRUE(out.Start());
    EXPECT_EQ(out.PortName(0), port);
    EXPECT_EQ(out.GetBufferByteCount(), 4800 * 4);

    out.SetStart(false);
    EXPECT_FALSE(out.WriteFloat(block)) << "no transfers while stopped";
    out.SetStart(true);
    ASSERT_TRUE(out.Start());
    EXPECT_EQ(out.GetBufferByteCount(), 0);
    EXPECT_EQ(out.GetByteCount(), 0);
}

TEST_F(JackDevice, AServerBeyondTheListDoesNotOpen)
{
    TWavOutASIO out;
    out.SetDevNr(10000);
    out.SetOpen(true);
    EXPECT_FALSE(out.Open());
    EXPECT_FALSE(out.LastError().empty());
    out.SetStart(true);
    EXPECT_FALSE(out.Start());
}

// The channel mapping decides which physical ports a device's channels meet, by their names; a
// named port the server does not have falls back to the channel's own port, and the device says so.
struct MappingCase {
    const char* Name;
    bool Capture;
    const char* Left;   // stored port names for channels 0 and 1; nullptr: nothing stored
    const char* Right;
    int ExpectLeft, ExpectRight;   // physical port numbers (counting from 1, as the server names them)
    bool ExpectNote;               // the device tells of a port that is gone
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.Name; }

class JackChannelMapping : public JackDevice, public testing::WithParamInterface<MappingCase> {};

TEST_P(JackChannelMapping, ChoosesThePhysicalPorts)
{
    const MappingCase& c = GetParam();
    TTempDir dir;
    TAsioChannelMapper& mapper = AsioChannelMapper();
    const std::string before = mapper.Path();
    mapper.SetPath(dir.File(TAsioChannelMapper::FileName));
    for (int n = 0; n < 2; ++n) {
        if (const char* port = n == 0 ? c.Left : c.Right) {
            ASSERT_TRUE(c.Capture ? mapper.WriteInput(server, n, port) : mapper.WriteOutput(server, n, port));
        }
    }
    std::unique_ptr<TWavIO> device;
    if (c.Capture)
        device = std::make_unique<TWavInpASIO>();
    else
        device = std::make_unique<TWavOutASIO>();
    OpenAndStart(*device, 2, 4800);
    mapper.SetPath(before);
    ASSERT_TRUE(device->Start()) << device->LastError();
    const auto portName = [&](int ch) {
        return c.Capture ? static_cast<TWavInpASIO&>(*device).PortName(ch)
                         : static_cast<TWavOutASIO&>(*device).PortName(ch);
    };
    const std::string side = c.Capture ? "system:capture_" : "system:playback_";
    EXPECT_EQ(JackConnections(server, portName(0)), std::vector<std::string>{side + std::to_string(c.ExpectLeft)});
    EXPECT_EQ(JackConnections(server, portName(1)), std::vector<std::string>{side + std::to_string(c.ExpectRight)});
    if (c.ExpectNote) {
        EXPECT_NE(device->LastError().find("is gone"), std::string::npos) << device->LastError();
    } else {
        EXPECT_EQ(device->LastError(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JackChannelMapping,
    testing::Values(
        MappingCase{"NothingStoredMapsToItself", false, nullptr, nullptr, 1, 2, false},
        MappingCase{"SwappedOutputs", false, "system:playback_2", "system:playback_1", 2, 1, false},
        MappingCase{"SwappedInputs", true, "system:capture_2", "system:capture_1", 2, 1, false},
        MappingCase{"PortBeyondTheServersFallsBack", true, "system:capture_1", "system:capture_99", 1, 2, true},
        MappingCase{"PortOfAnotherSideFallsBack", false, "system:capture_1", "system:playback_1", 1, 1, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Both devices open the server's own control program when it is installed, and say when none is.
TEST(JackControlPanel, OpensTheServersControlProgramOrSaysThatNoneIsInstalled)
{
    TTempDir dir;
    const TScopedEnv path("PATH", dir.Path().c_str());
    TWavOutASIO out;
    TWavInpASIO in;
    std::string why;
    EXPECT_FALSE(out.ShowControlPanel(why));
    EXPECT_NE(why.find("no control program"), std::string::npos) << why;

    // A stand-in for the control program that leaves a mark for every start.
    const std::string marks = dir.File("marks");
    WriteFileBytes(dir.File("qjackctl"), "#!/bin/sh\necho started >> '" + marks + "'\n");
    std::filesystem::permissions(dir.File("qjackctl"), std::filesystem::perms::owner_all);
    why.clear();
    EXPECT_TRUE(out.ShowControlPanel(why)) << why;
    EXPECT_TRUE(in.ShowControlPanel(why)) << why;
    const auto started = [&] { return ReadFileBytes(marks) == "started\nstarted\n"; };
    for (int tries = 0; tries < 500 && !started(); ++tries)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(started()) << ReadFileBytes(marks);
}

// A server that stops under a running device ends the device with the reason, for playback and
// for capture alike; once the server runs again the device opens and runs anew.
TEST(JackServerStops, TheDeviceEndsWithTheReasonAndOpensAgainOnceTheServerRuns)
{
    ARV_SKIP_UNLESS_TOOLS("jackd", "jack_lsp");
    TJackTestServer jackd("arvt-stops");
    ASSERT_TRUE(jackd.Started());
    if (!jackd.Answers())
        GTEST_SKIP() << "a JACK server of our own did not come up here: " << jackd.Output();
    const TScopedEnv defaultServer("JACK_DEFAULT_SERVER", jackd.Name().c_str());
    for (const bool capture : {false, true}) {
        SCOPED_TRACE(capture ? "capture" : "playback");
        TWavOutASIO out;
        TWavInpASIO in;
        TWavIO& device = capture ? static_cast<TWavIO&>(in) : out;
        OpenAndStart(device, 2, 4800);
        ASSERT_TRUE(device.Start()) << device.LastError();
        ASSERT_TRUE(jackd.Stop());

        // The owner goes on using the device as usual, and learns of the end there.
        std::vector<TStereoSample> block(480);
        for (int tries = 0; tries < 500 && device.Open(); ++tries) {
            if (capture)
                in.ReadFloat(block);
            else
                out.WriteFloat(block);
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_FALSE(device.Open());
        EXPECT_FALSE(device.Start());
        EXPECT_EQ(device.LastError(), LowLatencyServerStoppedText);

        ASSERT_TRUE(jackd.Start()) << jackd.Output();
        OpenAndStart(device, 2, 4800);
        EXPECT_TRUE(device.Start()) << device.LastError();
    }
}

}   // namespace
