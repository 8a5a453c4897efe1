#include "platform/SoundServerStream.h"

#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TError = TSoundServerStream::TError;

std::unique_ptr<TSoundServerStream> OpenStream(TSoundDirection aDirection, const std::string& aDevice,
                                               const TSoundServerStream::TFormat& aFormat, int64_t aBuffer,
                                               int64_t aStart, TError& aErr, std::string& aWhy,
                                               std::chrono::milliseconds aTimeout = 5000ms)
{
    return TSoundServerStream::Open(aDirection, aDevice, aFormat, aBuffer, aStart, aErr, aWhy, aTimeout);
}

class SoundServerStream : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(sink.Loaded()) << sink.Why();
    }
    // Bytes of a second of 16-bit stereo at 44.1 kHz.
    static constexpr int64_t Second = 44100 * 4;
    // A playback stream on the test sink that queues a second and plays once that is queued.
    std::unique_ptr<TSoundServerStream> OpenSecondOfQueue()
    {
        TError err = TError::None;
        std::string why;
        auto stream = OpenStream(TSoundDirection::Playback, sink.Name(), {44100, 2, 16}, Second, Second, err, why);
        EXPECT_TRUE(stream) << why;
        return stream;
    }
    TPulseTestSink sink{"arv_stream"};
};

}   // namespace

TEST_F(SoundServerStream, RefusalsComeWithTheirKindAndTheServersReason)
{
    struct Row {
        const char* Name;
        TSoundDirection Direction;
        std::string Device;
        TSoundServerStream::TFormat Format;
        TError Expect;
    };
    const Row rows[] = {
        {"sink that does not exist", TSoundDirection::Playback, "arv_no_such_sink", {44100, 2, 16}, TError::NoDevice},
        {"source that does not exist",
         TSoundDirection::Capture,
         "arv_no_such_source",
         {44100, 2, 16},
         TError::NoDevice},
        {"12-bit samples", TSoundDirection::Playback, sink.Name(), {44100, 2, 12}, TError::FormatRefused},
        {"no channels", TSoundDirection::Capture, sink.Monitor(), {44100, 0, 16}, TError::FormatRefused},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TError err = TError::None;
        std::string why;
        EXPECT_EQ(OpenStream(r.Direction, r.Device, r.Format, 44100, 0, err, why), nullptr);
        EXPECT_EQ(err, r.Expect);
        EXPECT_FALSE(why.empty());
    }
}

// A server that is gone refuses the connection; one that never answers runs out the time-out.
TEST(SoundServerStreamGone, NoServerIsAFailedOpenWithTheReason)
{
    const TTempDir dir;
    for (const bool listening : {false, true}) {
        SCOPED_TRACE(listening ? "silent server" : "server gone");
        const TSilentSocket socket(dir.File(listening ? "silent" : "gone"), listening);
        const TScopedEnv server("PULSE_SERVER", ("unix:" + socket.Path()).c_str());
        TError err = TError::None;
        std::string why;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(OpenStream(TSoundDirection::Playback, "", {44100, 2, 16}, 44100, 0, err, why, 300ms), nullptr);
        EXPECT_EQ(err, TError::NoServer);
        EXPECT_FALSE(why.empty());
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "the wait is bounded";
    }
}

// Played sound is counted as it plays; a halt drops the queue and the next start counts afresh.
TEST_F(SoundServerStream, PlaybackCountsWhatPlaysAndStartsAfreshAfterAHalt)
{
    const auto stream = OpenSecondOfQueue();
    ASSERT_TRUE(stream);
    EXPECT_GT(stream->QueueBytes(), 0);
    EXPECT_LE(stream->QueueBytes(), Second) << "the server may keep part of the latency itself";
    const std::vector<std::byte> block(size_t(Second / 10), std::byte(3));
    EXPECT_FALSE(stream->Write(block)) << "nothing is taken before the start";
    ASSERT_TRUE(stream->Begin());
    EXPECT_TRUE(stream->Begin()) << "starting a running stream changes nothing";
    ASSERT_TRUE(stream->Write(block));
    ASSERT_TRUE(stream->Write(block));
    EXPECT_EQ(stream->QueuedBytes(), 2 * int64_t(block.size()));

    // Below the start amount nothing plays until it is kicked; then all of it plays.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stream->DoneBytes(), 0);
    std::vector<std::byte> live(400);
    ASSERT_TRUE(stream->Live(live));
    EXPECT_EQ(live, std::vector<std::byte>(400, std::byte(3)));
    stream->Kick();
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(PatienceMs);
         stream->DoneBytes() < stream->QueuedBytes() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(stream->DoneBytes(), stream->QueuedBytes());

    const std::vector<std::byte> overQueue(size_t(Second + 4));
    EXPECT_FALSE(stream->Write(overQueue)) << "never more than the queue holds";
    ASSERT_TRUE(stream->Halt());
    EXPECT_FALSE(stream->Begun());
    ASSERT_TRUE(stream->Begin());
    EXPECT_EQ(stream->QueuedBytes(), 0);
    EXPECT_EQ(stream->DoneBytes(), 0);
    EXPECT_EQ(stream->LastError(), TError::None) << stream->LastErrorText();
}

// A sink that now and then takes the whole queue at once leaves the stream dry while it still
// holds that much to play, and at the end the stream runs dry for good. The position must keep
// to the clock throughout: measured one way only (never further ahead of the clock than it ever
// stood before), since a busy machine can make the server late, never early.
TEST_F(SoundServerStream, PositionKeepsToTheClockWhenTheStreamRunsDry)
{
    const auto stream = OpenSecondOfQueue();
    ASSERT_TRUE(stream);
    const std::vector<std::byte> block(2048 * 4, std::byte(3));
    const int64_t total = 6 * Second;
    ASSERT_TRUE(stream->Begin());
    const auto begun = std::chrono::steady_clock::now();
    std::optional<double> bestBehind;   // seconds behind the clock at the position's best
    double worstLead = 0;               // seconds ahead of that at the worst
    for (int i = 0; i < 3000 && (stream->QueuedBytes() < total || stream->DoneBytes() < stream->QueuedBytes()); ++i) {
        while (stream->QueuedBytes() < total && stream->Write(block))
            ;
        const int64_t done = stream->DoneBytes();
        if (done > 0) {
            const double behind = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count() -
                                  double(done) / double(Second);
            worstLead = std::max(worstLead, bestBehind.value_or(behind) - behind);
            bestBehind = std::min(bestBehind.value_or(behind), behind);
        }
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(stream->QueuedBytes(), total);
    ASSERT_EQ(stream->DoneBytes(), stream->QueuedBytes()) << "the end did not play";
    EXPECT_LE(worstLead, 0.15) << "the position ran ahead of the clock";
}

// A stream that ran dry holds what is written next until the sink has played what it had. A
// writer quick enough to fill the queue within that time is refused until then, and only until
// then: its retries alone must let the stream go on, with no one asking for the position.
TEST_F(SoundServerStream, AWriterThatFillsTheQueueAfterRunningDryIsTakenAgain)
{
    const auto stream = OpenSecondOfQueue();
    ASSERT_TRUE(stream);
    const std::vector<std::byte> block(4096, std::byte(3));
    ASSERT_TRUE(stream->Begin());
    ASSERT_TRUE(stream->Write(block));
    stream->Kick();
    static_cast<void>(QTest::qWaitFor([&] { return stream->Underruns() > 0; }, PatienceMs));   // the check follows
    ASSERT_GT(stream->Underruns(), 0) << "the stream never ran dry";

    while (stream->Write(block))
        ;
    const bool taken = QTest::qWaitFor([&] { return stream->Write(block); }, PatienceMs);
    EXPECT_TRUE(taken) << "the stream stayed held with a full queue";
    EXPECT_EQ(stream->LastError(), TError::None) << stream->LastErrorText();
}

// The server tells the play position seldom once a stream plays on (about every 1.3 s); in
// between the position must still move with the sound, as a view that follows it every few
// milliseconds needs. Measured in the stream's own bytes: the position's steps, seen each time it
// changes, are small; without the in-between position each step is a whole interval between two
// answers. The median step is taken so that a test thread held up on a busy machine, which sees
// one large step, does not count. (That it never runs ahead of the clock the test above holds.)
TEST_F(SoundServerStream, PositionMovesOnBetweenTheServersAnswers)
{
    const auto stream = OpenSecondOfQueue();
    ASSERT_TRUE(stream);
    const std::vector<std::byte> block(2048 * 4, std::byte(3));
    ASSERT_TRUE(stream->Begin());
    const auto fill = [&] {
        while (stream->Write(block))
            ;
    };
    // Past the first seconds of sound, in which the library asks the server often.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            fill();
            return stream->DoneBytes() >= 3 * Second;
        },
        PatienceMs));
    int64_t last = stream->DoneBytes();
    const int64_t watchedUntil = last + 3 * Second;
    std::vector<int64_t> steps;
    while (last < watchedUntil) {
        int64_t done = last;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                fill();
                done = stream->DoneBytes();
                return done != last;
            },
            PatienceMs))
            << "the position stood still";
        steps.push_back(done - last);
        last = done;
    }
    std::nth_element(steps.begin(), steps.begin() + ptrdiff_t(steps.size() / 2), steps.end());
    EXPECT_LT(steps[steps.size() / 2], Second / 4)
        << "the position moved only with the server's answers (" << steps.size() << " steps in 3 s of sound)";
    EXPECT_EQ(stream->LastError(), TError::None) << stream->LastErrorText();
}
