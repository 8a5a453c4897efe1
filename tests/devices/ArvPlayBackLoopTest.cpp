#include "devices/ArvPlayBackLoop.h"
#include "devices/WavInpASIO.h"
#include "devices/WavOutASIO.h"
#include "support/JackTestClient.h"
#include "support/Signals.h"
#include "support/SoundTestServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int ServerRate = 48000;   // the rate of the server scripts/test starts

// Both ends on the test server, so both run on one clock: once the output has filled to the
// middle of its band, the loop must hold it there for a minute of sound without doubling or
// dropping a frame, and pass the input through untouched. The test drives the pump itself and
// counts time in the frames the server has taken, not by the wall clock.
TEST(ArvPlayBackLoop, HoldsTheOutputInItsBandForAMinuteOnTheLowLatencyServer)
{
    if (const std::string why = JackServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    const std::string server = std::getenv("JACK_DEFAULT_SERVER");
    TArvPlayBackLoop loop;
    loop.Frequency = ServerRate;
    loop.TypOut = loop.TypInp = TWavIOFactoryType::LowLatency;
    ASSERT_TRUE(loop.Start());
    auto& out = dynamic_cast<TWavOutASIO&>(*loop.Output());
    auto& in = dynamic_cast<TWavInpASIO&>(*loop.Input());
    EXPECT_EQ(out.BufferSize(), ServerRate / 2 * 4);
    EXPECT_EQ(in.BufferSize(), ServerRate * 4);

    const std::vector<float> l = SeededNoise(ServerRate, 5, 0.8f), r = SeededNoise(ServerRate, 6, 0.8f);
    std::vector<TStereoSample> signal;
    for (size_t i = 0; i < l.size(); ++i)
        signal.push_back({l[i] == 0 ? 0.25f : l[i], r[i]});
    std::string why;
    const auto recorder = TJackTestClient::Recorder(server, {out.PortName(0), out.PortName(1)}, 5 * ServerRate, why);
    ASSERT_TRUE(recorder) << why;
    const auto player = TJackTestClient::Player(server, {in.PortName(0), in.PortName(1)}, signal, why);
    ASSERT_TRUE(player) << why;

    const int64_t minute = 60 * ServerRate;
    int64_t lowest = loop.SmoothedFill(), highest = lowest, fewest = out.BufferSize();
    const auto giveUp = std::chrono::steady_clock::now() + 150s;
    while (out.GetPosition() < minute && std::chrono::steady_clock::now() < giveUp) {
        loop.Pump();
        if (out.GetTime() > 0) {
            lowest = std::min(lowest, loop.SmoothedFill());
            highest = std::max(highest, loop.SmoothedFill());
            fewest = std::min(fewest, out.GetPreProcess());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(TArvPlayBackLoop::PumpInterval));
    }
    ASSERT_GE(out.GetPosition(), minute) << "the server did not play a minute in time";
    EXPECT_GE(lowest, loop.LowMark());
    EXPECT_LE(highest, loop.HighMark());
    EXPECT_GT(fewest, 0) << "the output ran dry";
    EXPECT_EQ(loop.InsertedFrames(), 0);
    EXPECT_EQ(loop.DroppedFrames(), 0);
    EXPECT_EQ(loop.RefusedBlocks(), 0);
    EXPECT_EQ(out.Underruns(), 0);
    EXPECT_EQ(in.GetOverruns(), 0);

    const std::vector<TStereoSample> got = recorder->Recorded();
    const auto first = std::find_if(got.begin(), got.end(), [&](const TStereoSample& f) {
        return f.Left == signal[0].Left && f.Right == signal[0].Right;
    });
    ASSERT_NE(first, got.end()) << "the input never reached the output";
    ASSERT_GE(got.end() - first, ServerRate);
    EXPECT_TRUE(std::equal(signal.begin(), signal.end(), first, [](const TStereoSample& a, const TStereoSample& b) {
        return a.Left == b.Left && a.Right == b.Right;
    })) << "the loop changed the signal";
}

}   // namespace
