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
#include <iterator>
#include <optional>
#include <ostream>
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

// Where the loop changes a block of Count frames in which it doubles or leaves out K: frames
// Step, 2 Step, ... K Step (Step = Count div K), a turn past the block on its last frames.
std::vector<int64_t> MarkedFrames(int64_t aCount, int64_t aK)
{
    const int64_t step = aCount / aK;
    std::vector<int64_t> marks;
    for (int64_t j = 1; j <= aK; ++j)
        marks.push_back(std::min(j * step, aCount - aK + j - 1));
    return marks;
}

struct DriftCase {
    const char* Name;
    int InputRate;   // the input's clock, against the output's 48000 frames a second
    bool Insert;     // the output runs low: mostly frames doubled; else it fills up: left out
};

void PrintTo(const DriftCase& c, std::ostream* os) { *os << c.Name; }

class ArvPlayBackLoopDrift : public testing::TestWithParam<DriftCase> {};

// The record engine's way of feeding the loop: the frames of an input whose clock runs 2 % off
// the output's, in 64-frame blocks. Once the smoothed fill leaves its band the loop changes
// blocks, and what reaches the far end of the output must be exactly what it was handed, with
// the marked frames of each changed block doubled or left out and nothing else touched. The
// first block changed the way the drift asks changes one frame: the fill has only just left
// the band.
TEST_P(ArvPlayBackLoopDrift, FeedsTheOutputWithTheMarkedFramesDoubledOrLeftOut)
{
    if (const std::string why = JackServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    const DriftCase& c = GetParam();
    const std::string server = std::getenv("JACK_DEFAULT_SERVER");
    TArvPlayBackLoop loop;
    loop.Frequency = ServerRate;
    loop.ExternInput = true;
    loop.TypOut = TWavIOFactoryType::LowLatency;
    ASSERT_TRUE(loop.Start());
    auto& out = dynamic_cast<TWavOutASIO&>(*loop.Output());
    TWavInpASIO in;
    in.SetFrequency(c.InputRate);
    in.SetChannels(2);
    in.SetBitsPerSample(16);
    in.SetBufferSize(int64_t(c.InputRate) * 4);
    in.SetOpen(true);
    in.SetStart(in.Open());
    ASSERT_TRUE(in.Start()) << in.LastError();

    const int64_t run = 8 * ServerRate;   // frames the output plays before the check
    std::string why;
    const auto recorder =
        TJackTestClient::Recorder(server, {out.PortName(0), out.PortName(1)}, run + 2 * ServerRate, why);
    ASSERT_TRUE(recorder) << why;
    const std::vector<float> l = SeededNoise(10 * ServerRate, 11, 0.8f), r = SeededNoise(10 * ServerRate, 12, 0.8f);
    std::vector<TStereoSample> signal;
    for (size_t i = 0; i < l.size(); ++i)
        signal.push_back({l[i], r[i]});
    const auto player = TJackTestClient::Player(server, {in.PortName(0), in.PortName(1)}, signal, why);
    ASSERT_TRUE(player) << why;

    std::vector<TStereoSample> handed, block(TArvPlayBackLoop::PumpBlock);
    while (in.ReadFloat(block))
        ;   // what came in while the clients were set up: the feeding starts now
    // Per block handed: frames doubled (above 0) or left out (below 0); nullopt when refused.
    std::vector<std::optional<int64_t>> changes;
    const auto giveUp = std::chrono::steady_clock::now() + 120s;
    while (out.GetPosition() < run && std::chrono::steady_clock::now() < giveUp) {
        while (in.ReadFloat(block)) {
            handed.insert(handed.end(), block.begin(), block.end());
            const int64_t before = loop.InsertedFrames() - loop.DroppedFrames(), refused = loop.RefusedBlocks();
            loop.WriteFrames(block);
            changes.push_back(loop.RefusedBlocks() != refused
                                  ? std::nullopt
                                  : std::optional(loop.InsertedFrames() - loop.DroppedFrames() - before));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(TArvPlayBackLoop::PumpInterval));
    }
    ASSERT_GE(out.GetPosition(), run) << "the server did not play the run in time";
    const int64_t sign = c.Insert ? 1 : -1;
    EXPECT_GT(sign * (loop.InsertedFrames() - loop.DroppedFrames()), 0) << "changed the wrong way";
    const auto firstChanged = std::find_if(changes.begin(), changes.end(),
                                           [&](const std::optional<int64_t>& n) { return n && sign * *n > 0; });
    ASSERT_NE(firstChanged, changes.end()) << "the loop never changed a block";
    EXPECT_EQ(sign * **firstChanged, 1);

    // Block by block as heard, silence left out (before the player began, and where a busy
    // machine lets the output run dry). A server that cannot keep up may lose a period on its way
    // to the recorder, which spoils the few blocks it falls in; a wrong rule spoils every block
    // it changes.
    const auto sound = [](const TStereoSample& f) { return f.Left != 0 || f.Right != 0; };
    const auto same = [](const TStereoSample& a, const TStereoSample& b) {
        return a.Left == b.Left && a.Right == b.Right;
    };
    std::vector<TStereoSample> heard;
    const std::vector<TStereoSample> recorded = recorder->Recorded();
    std::copy_if(recorded.begin(), recorded.end(), std::back_inserter(heard), sound);
    int64_t changedWhole = 0, spoiled = 0;
    auto cursor = heard.begin();
    for (size_t b = 0; b < changes.size(); ++b) {
        if (!changes[b])
            continue;
        const int64_t k = std::abs(*changes[b]);
        const std::vector<int64_t> marks =
            k > 0 ? MarkedFrames(TArvPlayBackLoop::PumpBlock, k) : std::vector<int64_t>{};
        std::vector<TStereoSample> wanted;
        for (int64_t i = 0; i < TArvPlayBackLoop::PumpBlock; ++i) {
            const TStereoSample& f = handed[b * TArvPlayBackLoop::PumpBlock + size_t(i)];
            const int copies = std::find(marks.begin(), marks.end(), i) == marks.end() ? 1 : *changes[b] > 0 ? 2 : 0;
            if (sound(f))
                wanted.insert(wanted.end(), size_t(copies), f);
        }
        if (wanted.empty())
            continue;
        const auto at = std::find_if(cursor, heard.end(), [&](const TStereoSample& f) { return same(f, wanted[0]); });
        if (at == heard.end())
            continue;   // not played yet, or lost on the way
        const bool whole =
            heard.end() - at >= int64_t(wanted.size()) && std::equal(wanted.begin(), wanted.end(), at, same);
        changedWhole += whole && k > 0;
        spoiled += !whole;
        cursor = whole ? at + int64_t(wanted.size()) : at + 1;
    }
    EXPECT_GE(changedWhole, 100) << "too few changed blocks came through";
    EXPECT_LE(spoiled, changedWhole / 20) << "blocks that differ from what the loop was handed, changed as marked "
                                          << "(the output ran dry " << out.Underruns() << " times)";
}

INSTANTIATE_TEST_SUITE_P(Table, ArvPlayBackLoopDrift,
                         testing::Values(DriftCase{"SlowInput", 47040, true}, DriftCase{"FastInput", 48960, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
