#include "devices/ArvPlayBackLoop.h"
#include "devices/WavInpASIO.h"
#include "devices/WavOutASIO.h"
#include "support/JackTestClient.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/PulseTestSource.h"
#include "support/Signals.h"
#include "support/SoundTestServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <ostream>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int ServerRate = 48000;   // the rate of the server scripts/test starts

// Frames a server's clients fell apart by passing over periods of one of them: captured less
// played, followed from sample to sample. Both counters move by a period in every cycle, so the
// difference changes only when the server passes over one client and not the other (on a busy
// machine it may: a late client misses the cycle). A change counts once it holds at the next
// sample, since the two clients of a cycle may be seen in between.
class TPassedOver {
public:
    void Sample(int64_t aCaptured, int64_t aPlayed)
    {
        const int64_t apart = aCaptured - aPlayed;
        if (apart == last && settled && apart != *settled)
            frames += std::abs(apart - *settled);
        if (apart == last || !settled)
            settled = apart;
        last = apart;
    }
    int64_t Frames() const { return frames; }

private:
    std::optional<int64_t> settled;
    int64_t last = 0, frames = 0;
};

// Both ends on the test server, so both run on one clock: once the output has filled into its
// band, the loop must hold it there for a minute of sound without doubling or dropping a frame,
// and pass the input through untouched. The test drives the pump itself and counts time in the
// frames the server has taken, not by the wall clock. A server on a busy machine may pass over a
// period of one of the loop's ends, which really moves the frames in flight by a period: then the
// loop may change as many frames as that moved, and no more.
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
    TPassedOver passedOver;
    const auto giveUp = std::chrono::steady_clock::now() + 150s;
    while (out.GetPosition() < minute && std::chrono::steady_clock::now() < giveUp) {
        loop.Pump();
        if (out.GetTime() > 0) {
            lowest = std::min(lowest, loop.SmoothedFill());
            highest = std::max(highest, loop.SmoothedFill());
            fewest = std::min(fewest, out.GetPreProcess());
            passedOver.Sample(in.GetPosition(), out.GetPosition());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(TArvPlayBackLoop::PumpInterval));
    }
    ASSERT_GE(out.GetPosition(), minute) << "the server did not play a minute in time";
    EXPECT_GT(fewest, 0) << "the output ran dry";
    EXPECT_EQ(out.GetUnderruns(), 0);
    EXPECT_EQ(in.GetOverruns(), 0);
    EXPECT_LE(loop.InsertedFrames() + loop.DroppedFrames(), passedOver.Frames())
        << "doubled " << loop.InsertedFrames() << " and left out " << loop.DroppedFrames()
        << " frames, where the server "
        << "passed over periods of " << passedOver.Frames() << " frames";
    if (passedOver.Frames() > 0) {
        std::printf("The server passed over periods of %lld frames of one end of the loop; the loop doubled %lld and "
                    "left out %lld frames; the band and the untouched signal are not checked\n",
                    (long long)passedOver.Frames(), (long long)loop.InsertedFrames(), (long long)loop.DroppedFrames());
        return;
    }
    EXPECT_GE(lowest, loop.LowMark());
    EXPECT_LE(highest, loop.HighMark());
    EXPECT_EQ(loop.RefusedBlocks(), 0);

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

// Both ends on the test PulseAudio server, a sine source into a null sink of the test's own, one
// clock: the loop must change no frame, and the output take every block. The run is only sound
// when the source hands over its sound in pieces that the output's band can take in: a source
// that sends seconds at once overflows any half-second output and lets it run dry until the
// next piece, whatever the loop does, and the run says so and is skipped.
TEST(ArvPlayBackLoop, HoldsTheOutputInItsBandOnTheSoundServer)
{
    const TOwnPulseServer server;
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TPulseTestSink sink("loopout");
    const TPulseTestSource source("loopin");
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    ASSERT_TRUE(source.Loaded()) << source.Why();
    constexpr int Rate = 44100;   // the test source's
    TArvPlayBackLoop loop;
    loop.Frequency = Rate;
    loop.TypOut = loop.TypInp = TWavIOFactoryType::SoundServer;
    loop.DevNrOut = SoundServerDeviceIndex(TSoundDirection::Playback, sink.Name());
    loop.DevNrInp = SoundServerDeviceIndex(TSoundDirection::Capture, source.Name());
    ASSERT_TRUE(loop.Start());
    TWavOut& out = *loop.Output();
    TWavInp& in = *loop.Input();

    const int64_t run = 20 * Rate, low = loop.LowMark() / out.BytesPerFrame();
    int64_t piece = 0, captured = 0;   // the most frames the input gained from one look to the next
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (out.GetPosition() < run && piece <= low && std::chrono::steady_clock::now() < giveUp) {
        loop.Pump();
        piece = std::max(piece, in.GetPosition() - captured);
        captured = in.GetPosition();
        std::this_thread::sleep_for(std::chrono::milliseconds(TArvPlayBackLoop::PumpInterval));
    }
    if (piece > low)
        GTEST_SKIP() << "the test server's source hands over up to " << piece * 1000 / Rate
                     << " ms of sound at once, more than the " << low * 1000 / Rate
                     << " ms the loop's output holds in flight: the output overflows with each piece and runs dry "
                     << "before the next, so no run on one clock can be had from it (the loop doubled "
                     << loop.InsertedFrames() << " and left out " << loop.DroppedFrames() << " frames, and the "
                     << "output refused " << loop.RefusedBlocks() << " blocks)";
    ASSERT_GE(out.GetPosition(), run) << "the server did not play the run in time";
    EXPECT_EQ(loop.InsertedFrames() + loop.DroppedFrames(), 0);
    EXPECT_EQ(loop.RefusedBlocks(), 0);
    EXPECT_EQ(in.GetOverruns(), 0);
}

// The record engine's set-up: a loop fed from outside into an output on the test server, and an
// input on that server at InputRate for the test to feed it from.
testing::AssertionResult StartFedLoop(TArvPlayBackLoop& aLoop, TWavInpASIO& aIn, int aInputRate)
{
    aLoop.Frequency = ServerRate;
    aLoop.ExternInput = true;
    aLoop.TypOut = TWavIOFactoryType::LowLatency;
    if (!aLoop.Start())
        return testing::AssertionFailure() << "the loop's output does not start";
    aIn.SetFrequency(aInputRate);
    aIn.SetChannels(2);
    aIn.SetBitsPerSample(16);
    aIn.SetBufferSize(int64_t(aInputRate) * 4);
    aIn.SetOpen(true);
    aIn.SetStart(aIn.Open());
    if (!aIn.Start())
        return testing::AssertionFailure() << "the input does not start: " << aIn.LastError();
    return testing::AssertionSuccess();
}

struct JumpCase {
    const char* Name;
    int64_t Frames;   // moved into flight (above 0) or out of it, at once
};

void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.Name; }

class ArvPlayBackLoopJump : public testing::TestWithParam<JumpCase> {};

// The record engine's way of feeding the loop, both ends on one clock, and six periods that go
// missing on the way or come twice, as when the server passes over a period of one end: the loop
// brings the output back into its band by changing frames one way only and no more of them than
// the jump moved. An average that lags behind the loop's own changes would go on changing frames
// after the output was back, past the band's other edge, and then change them back.
TEST_P(ArvPlayBackLoopJump, BringsTheOutputBackWithoutOvershooting)
{
    if (const std::string why = JackServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    const JumpCase& c = GetParam();
    TArvPlayBackLoop loop;
    TWavInpASIO in;
    ASSERT_TRUE(StartFedLoop(loop, in, ServerRate));
    TWavOut& out = *loop.Output();

    const int64_t settle = 3 * ServerRate, run = settle + 10 * ServerRate;   // frames the output plays
    std::vector<TStereoSample> block(TArvPlayBackLoop::PumpBlock);
    const std::vector<TStereoSample> silence(TArvPlayBackLoop::PumpBlock);
    int64_t jumped = 0;   // frames moved so far
    int64_t before = 0;   // frames in flight just before the jump
    TPassedOver passedOver;
    // Whether the output was back in its band in the run's last five seconds. The band is not
    // checked at one moment: a pump that a busy machine holds up writes late, and the frames in
    // flight dip for as long as it is late.
    bool backInBand = false;
    const auto giveUp = std::chrono::steady_clock::now() + 120s;
    while (out.GetPosition() < run && std::chrono::steady_clock::now() < giveUp) {
        const bool jumping = out.GetPosition() >= settle && jumped != c.Frames;
        if (jumping && jumped == 0)
            before = out.GetPreProcess() / out.BytesPerFrame() + in.GetPosition() - in.GetBufferPosition();
        if (jumping && c.Frames > 0) {
            for (; jumped < c.Frames; jumped += TArvPlayBackLoop::PumpBlock)
                loop.WriteFrames(silence);
        }
        while (in.ReadFloat(block)) {
            if (jumping && jumped > c.Frames) {
                jumped -= TArvPlayBackLoop::PumpBlock;   // this block goes missing
                continue;
            }
            loop.WriteFrames(block);
        }
        if (out.GetTime() > 0)
            passedOver.Sample(in.GetPosition(), out.GetPosition());
        if (out.GetPosition() >= run - 5 * ServerRate)
            backInBand =
                backInBand || (loop.SmoothedFill() >= loop.LowMark() && loop.SmoothedFill() <= loop.HighMark());
        std::this_thread::sleep_for(std::chrono::milliseconds(TArvPlayBackLoop::PumpInterval));
    }
    ASSERT_GE(out.GetPosition(), run) << "the server did not play the run in time";
    ASSERT_EQ(jumped, c.Frames);
    const int64_t wanted = c.Frames > 0 ? loop.DroppedFrames() : loop.InsertedFrames();
    const int64_t unwanted = c.Frames > 0 ? loop.InsertedFrames() : loop.DroppedFrames();
    EXPECT_GT(wanted, 0) << "the output was not brought back";
    // Enough to bring the frames in flight back to the band's near edge. What the loop measures
    // swings by a period of the server as it takes and gives its periods, so where it comes to
    // rest may lie up to one period further in; and the frames in flight that the test read at
    // one moment before the jump swing by as much. Two periods stay within the band's width
    // (2,400 frames), so a loop that went on past the band's other edge still fails.
    const int64_t period = 1024, frame = out.BytesPerFrame();
    const int64_t beyond =
        c.Frames > 0 ? before + c.Frames - loop.HighMark() / frame : loop.LowMark() / frame - (before + c.Frames);
    EXPECT_LE(wanted, std::max<int64_t>(beyond, 0) + 2 * period + passedOver.Frames())
        << "in flight before: " << before;
    EXPECT_LE(unwanted, passedOver.Frames()) << "changed frames the other way too, " << wanted << " and " << unwanted;
    EXPECT_TRUE(backInBand) << "the output did not come back into its band; it ends at " << loop.SmoothedFill()
                            << " bytes, the band is " << loop.LowMark() << " to " << loop.HighMark();
}

INSTANTIATE_TEST_SUITE_P(Table, ArvPlayBackLoopJump,
                         testing::Values(JumpCase{"PeriodsLost", -6 * 1024}, JumpCase{"PeriodsTwice", 6 * 1024}),
                         [](const auto& info) { return std::string(info.param.Name); });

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
// the output's, in 64-frame blocks, each with the frames still waiting in the input. Once the
// smoothed fill leaves its band the loop changes blocks, and what reaches the far end of the
// output must be exactly what it was handed, with the marked frames of each changed block
// doubled or left out and nothing else touched. The first block changed the way the drift asks
// changes one frame: the fill has only just left the band.
TEST_P(ArvPlayBackLoopDrift, FeedsTheOutputWithTheMarkedFramesDoubledOrLeftOut)
{
    if (const std::string why = JackServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    const DriftCase& c = GetParam();
    const std::string server = std::getenv("JACK_DEFAULT_SERVER");
    TArvPlayBackLoop loop;
    TWavInpASIO in;
    ASSERT_TRUE(StartFedLoop(loop, in, c.InputRate));
    auto& out = dynamic_cast<TWavOutASIO&>(*loop.Output());

    // The run goes on until the loop has changed enough blocks the way the drift asks for the
    // check below, and until those have played. Its length is not fixed, and the balance of frames
    // doubled and left out is not judged: on a busy machine the feeding comes late, the output
    // runs dry or overflows and the server passes over periods of one end, which moves the frames
    // in flight by more than the drift does, and the loop rightly answers that too. A loop that
    // never corrects the drift reaches the limit, a minute of sound, only a hang away.
    const int64_t limit = 60 * ServerRate, wantedBlocks = 200;
    std::string why;
    const auto recorder =
        TJackTestClient::Recorder(server, {out.PortName(0), out.PortName(1)}, limit + 10 * ServerRate, why);
    ASSERT_TRUE(recorder) << why;
    const std::vector<float> l = SeededNoise(limit + 10 * ServerRate, 11, 0.8f),
                             r = SeededNoise(limit + 10 * ServerRate, 12, 0.8f);
    std::vector<TStereoSample> signal;
    for (size_t i = 0; i < l.size(); ++i)
        signal.push_back({l[i], r[i]});
    const auto player = TJackTestClient::Player(server, {in.PortName(0), in.PortName(1)}, signal, why);
    ASSERT_TRUE(player) << why;

    std::vector<TStereoSample> handed, block(TArvPlayBackLoop::PumpBlock);
    while (in.ReadFloat(block))
        ;   // what came in while the clients were set up: the feeding starts now
    const int64_t sign = c.Insert ? 1 : -1;
    // Per block handed: frames doubled (above 0) or left out (below 0); nullopt when refused.
    std::vector<std::optional<int64_t>> changes;
    int64_t changedTheDriftsWay = 0;
    std::optional<int64_t> playedOutAt;   // the output's position once every block handed has played
    const auto giveUp = std::chrono::steady_clock::now() + 300s;
    while (!(playedOutAt && out.GetPosition() >= *playedOutAt) && out.GetPosition() < limit &&
           std::chrono::steady_clock::now() < giveUp) {
        while (in.ReadFloat(block)) {
            handed.insert(handed.end(), block.begin(), block.end());
            const int64_t before = loop.InsertedFrames() - loop.DroppedFrames(), refused = loop.RefusedBlocks();
            loop.WriteFrames(block, in.GetPosition() - in.GetBufferPosition());
            changes.push_back(loop.RefusedBlocks() != refused
                                  ? std::nullopt
                                  : std::optional(loop.InsertedFrames() - loop.DroppedFrames() - before));
            changedTheDriftsWay += changes.back() && sign * *changes.back() > 0;
        }
        if (!playedOutAt && changedTheDriftsWay >= wantedBlocks)
            playedOutAt = out.GetBufferPosition();
        std::this_thread::sleep_for(std::chrono::milliseconds(TArvPlayBackLoop::PumpInterval));
    }
    ASSERT_TRUE(playedOutAt) << "the loop changed only " << changedTheDriftsWay << " blocks the drift's way in "
                             << out.GetPosition() << " frames of sound: it doubled " << loop.InsertedFrames()
                             << " and left out " << loop.DroppedFrames() << " frames";
    ASSERT_GE(out.GetPosition(), *playedOutAt) << "the server did not play the run in time";
    const auto firstChanged = std::find_if(changes.begin(), changes.end(),
                                           [&](const std::optional<int64_t>& n) { return n && sign * *n > 0; });
    ASSERT_NE(firstChanged, changes.end());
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
                                          << "(the output ran dry " << out.GetUnderruns() << " times)";
}

INSTANTIATE_TEST_SUITE_P(Table, ArvPlayBackLoopDrift,
                         testing::Values(DriftCase{"SlowInput", 47040, true}, DriftCase{"FastInput", 48960, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
