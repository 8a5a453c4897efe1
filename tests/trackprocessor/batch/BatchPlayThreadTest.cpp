// The batch player: how much it reads per step at a speed ratio, and, through a sink of the
// test's own on the test sound server, what it plays and how it fails.
#include "trackprocessor/batch/ArvTrackProcessorBatchPlayThread.h"

#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/SignalLoader.h"
#include "support/Signals.h"
#include "support/SinkMonitor.h"
#include "support/SoundTestServers.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <span>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int32_t BpRate = 44100;

TEST(BatchPlayReadCount, FollowsTheSpeedRatioWithinOneBlock)
{
    struct TReadCase {
        double Ratio;
        int64_t Read;
        int32_t ConversionRate;
    };
    const std::vector<TReadCase> cases{
        {1.02, 1024, 43235}, {0.5, 510, 88200}, {1.0, 1022, 44100}, {2.0, 1024, 22050}, {0.001, 1, 44100000}};
    for (const TReadCase& c : cases) {
        EXPECT_EQ(PlayReadCount(c.Ratio), c.Read) << c.Ratio;
        EXPECT_EQ(PlayConversionRate(BpRate, c.Ratio), c.ConversionRate) << c.Ratio;
    }
}

// The strongest frequency between From and To, in steps of a tenth of a hertz.
double BpPeakFrequency(std::span<const float> aX, double aFrom, double aTo)
{
    double best = aFrom, bestMagnitude = -1;
    for (double f = aFrom; f <= aTo; f += 0.1)
        if (const double m = HannMagnitude(aX, f, BpRate); m > bestMagnitude)
            best = f, bestMagnitude = m;
    return best;
}

class BatchPlayer : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << "no test sound server: " << why;
        ASSERT_TRUE(sink.Loaded()) << sink.Why();
        device = SoundServerDeviceIndex(TSoundDirection::Playback, sink.Name());
        ASSERT_GE(device, 0);
        data.Loader = &loader;
    }
    TMyPlayThreadSettings Settings(double aRatio, int64_t aStart = 0)
    {
        return {&data, TWavIOFactoryType::SoundServer, device, nullptr, aRatio, aStart};
    }
    // The left channel the sink played, from its first sound on.
    static std::vector<float> Heard(TSinkMonitor& aMonitor)
    {
        const std::vector<int16_t>& captured = aMonitor.Samples();
        std::vector<float> left;
        for (size_t at = 0; at + 1 < captured.size(); at += 2)
            if (!left.empty() || std::abs(captured[at]) > 1000)
                left.push_back(float(captured[at]) / 32768.0f);
        return left;
    }
    static bool WaitFor(const std::function<bool()>& aDone)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(PatienceMs);
        while (!aDone() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        return aDone();
    }

    const TOwnPulseServer server;
    TPulseTestSink sink{"arv_batchplayer"};
    int device = -1;
    // A 1 kHz tone of ten seconds at half of full scale.
    TSignalLoader loader{10 * BpRate, BpRate, [](int64_t i) {
                             const float x = 0.5f * float(std::sin(2 * std::numbers::pi * 1000 * double(i) / BpRate));
                             return TStereoSample{x, x};
                         }};
    TTrackProcessorBatchWaveFormData data;
};

// The speed ratio is heard as the pitch, and the position runs that much faster than the device.
TEST_F(BatchPlayer, AToneAtRatio102IsHeardAt1020Hz)
{
    TSinkMonitor monitor(sink);
    ASSERT_EQ(monitor.Why(), "");
    {
        const TMyPlayThread player(Settings(1.02, BpRate));
        ASSERT_TRUE(WaitFor([&] { return player.GetPosition() > BpRate * 2; })) << player.Failure();
        EXPECT_EQ(player.Failure(), "");
    }
    const std::vector<float> heard = Heard(monitor);
    ASSERT_GT(heard.size(), size_t(BpRate)) << "too little was heard";
    const std::span<const float> settled = std::span(heard).subspan(BpRate / 10, BpRate / 2);
    EXPECT_NEAR(BpPeakFrequency(settled, 950, 1070), 1020, 1.0);
}

TEST_F(BatchPlayer, ADeviceThatDoesNotOpenFailsWithItsReason)
{
    device = 999;
    const TMyPlayThread player(Settings(1.0, 1234));
    ASSERT_TRUE(WaitFor([&] { return !player.Failure().empty(); }));
    EXPECT_EQ(player.GetPosition(), 1234) << "nothing played";
}

// Past the file's end the device plays silence and the position goes on, for the window to stop.
TEST_F(BatchPlayer, PastTheEndThePositionGoesOnOverSilence)
{
    TSignalLoader shortTone(BpRate / 4, BpRate, FullScaleSine(44.1));
    data.Loader = &shortTone;
    const TMyPlayThread player(Settings(1.0));
    EXPECT_TRUE(WaitFor([&] { return player.GetPosition() > BpRate; })) << player.Failure();
    EXPECT_EQ(player.Failure(), "");
}

// A sink that stops taking sound (suspended on the server) ends playing with the reason, instead
// of leaving the user waiting in silence.
TEST_F(BatchPlayer, ADeviceThatTakesNothingForTwoSecondsFails)
{
    const TMyPlayThread player(Settings(1.0));
    ASSERT_TRUE(WaitFor([&] { return player.GetPosition() > BpRate / 5; })) << player.Failure();
    const TToolResult suspended = RunTool("pactl", {"suspend-sink", sink.Name(), "1"});
    ASSERT_EQ(suspended.ExitCode, 0) << suspended.Err;
    EXPECT_TRUE(WaitFor([&] { return !player.Failure().empty(); }));
    EXPECT_NE(player.Failure().find("two seconds"), std::string::npos) << player.Failure();
}

// The loader is read under its lock and repositioned first: another reader moving it between
// the player's reads changes nothing of what is heard, a ramp that only ever rises.
TEST_F(BatchPlayer, AnotherReaderOfTheLoaderDoesNotDisturbIt)
{
    TSignalLoader ramp(10 * BpRate, BpRate, [](int64_t i) {
        const float x = float(i) / float(10 * BpRate);
        return TStereoSample{x, x};
    });
    data.Loader = &ramp;
    TSinkMonitor monitor(sink);
    ASSERT_EQ(monitor.Why(), "");
    {
        const TMyPlayThread player(Settings(1.0));
        std::array<TStereoSample, 512> frames{};
        while (player.GetPosition() < BpRate * 2 && player.Failure().empty()) {
            {
                const auto guard = data.LockLoader();
                ramp.SetPosition(0);
                ramp.ReadSamples(frames.data(), int64_t(frames.size()));
            }
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(player.Failure(), "");
    }
    const std::vector<float> heard = Heard(monitor);
    size_t rising = 0;
    while (rising + 1 < heard.size() && heard[rising + 1] >= heard[rising] - 2.0f / 32768)
        ++rising;
    EXPECT_GT(rising, size_t(BpRate)) << "the ramp went back after " << rising << " frames";
}

}   // namespace
