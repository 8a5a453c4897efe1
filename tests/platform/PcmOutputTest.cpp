#include "platform/PcmOutput.h"

#include "support/AlsaTestConfig.h"
#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/SinkMonitor.h"
#include "support/SoundTestServers.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TPcmOutputClock = std::chrono::steady_clock;

std::unique_ptr<TPcmOutput> OpenDefault(const TPcmOutput::TFormat& aFormat, int64_t aRingFrames)
{
    TPcmOutput::TError err = TPcmOutput::TError::None;
    std::string why;
    auto pcm = TPcmOutput::Open("default", aFormat, aRingFrames, err, why);
    EXPECT_TRUE(pcm) << why;
    return pcm;
}

// Polls until the device has played everything written.
bool WaitUntilPlayedOut(TPcmOutput& aPcm, int64_t& aLastPlayed)
{
    for (const auto until = TPcmOutputClock::now() + std::chrono::milliseconds(PatienceMs);
         TPcmOutputClock::now() < until;) {
        const int64_t played = aPcm.PlayedFrames();
        EXPECT_GE(played, aLastPlayed) << "the play position went back";
        aLastPlayed = played;
        if (played >= aPcm.WrittenFrames())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

}   // namespace

TEST(PcmOutputOpen, RefusalsComeWithTheirKindAndTheLibrarysReason)
{
    TAlsaTestConfig config;
    config.Use(TAlsaTestConfig::DefaultDiscards());
    struct Row {
        const char* Name;
        const char* Device;
        TPcmOutput::TFormat Format;
        TPcmOutput::TError Expect;
    };
    const Row rows[] = {
        {"unknown device", "arv_no_such_device", {44100, 2, 16}, TPcmOutput::TError::NoDevice},
        {"12-bit samples", "default", {44100, 2, 12}, TPcmOutput::TError::FormatRefused},
        {"no channels", "default", {44100, 0, 16}, TPcmOutput::TError::FormatRefused},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TPcmOutput::TError err = TPcmOutput::TError::None;
        std::string why;
        EXPECT_EQ(TPcmOutput::Open(r.Device, r.Format, 4096, err, why), nullptr);
        EXPECT_EQ(err, r.Expect);
        EXPECT_FALSE(why.empty());
    }
}

// Through the test's PulseAudio server, a device that keeps to its ring as sound cards do. It
// plays into a sink of the test's own, whose monitor gives back what reached the sink and keeps
// the server's time (the sink's rate is 44,100 Hz).
class PcmOutputServer : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << why;
        config.Use(TAlsaTestConfig::DefaultThroughPulse());
        sink.emplace("arv_pcm");
        ASSERT_TRUE(sink->Loaded()) << sink->Why();
        defaultSink.emplace("PULSE_SINK", sink->Name().c_str());
        monitor.emplace(*sink);
        ASSERT_EQ(monitor->Why(), "");
    }
    TAlsaTestConfig config;
    std::optional<TPulseTestSink> sink;
    std::optional<TScopedEnv> defaultSink;
    std::optional<TSinkMonitor> monitor;
};

TEST_F(PcmOutputServer, WritesStopAtTheRingAndNothingPlaysBeforeBegin)
{
    const auto pcm = OpenDefault({48000, 2, 16}, 4800);
    ASSERT_TRUE(pcm);
    const int64_t ring = pcm->RingFrames();
    ASSERT_GT(ring, 0);
    std::vector<int16_t> data(size_t(ring + 1000) * 2);
    EXPECT_EQ(pcm->Write(data.data(), ring + 1000), ring);   // at once, only what the ring holds
    EXPECT_EQ(pcm->FreeFrames(), 0);
    EXPECT_EQ(pcm->Write(data.data(), 10), 0);
    EXPECT_EQ(pcm->WrittenFrames(), ring);
    ASSERT_TRUE(monitor->WaitFrames(8820));
    EXPECT_EQ(pcm->PlayedFrames(), 0);
    EXPECT_FALSE(pcm->Begun());

    ASSERT_TRUE(pcm->Begin());
    int64_t played = 0;
    EXPECT_TRUE(WaitUntilPlayedOut(*pcm, played));
    pcm->Discard();
    EXPECT_EQ(pcm->WrittenFrames(), 0);
    EXPECT_EQ(pcm->PlayedFrames(), 0);
    EXPECT_FALSE(pcm->Begun());
}

// A device that ran dry keeps its clock, and data written afterwards plays as new data.
TEST_F(PcmOutputServer, WritingAfterRunningDryPlaysOnAndTheClockGoesOn)
{
    const auto pcm = OpenDefault({44100, 2, 16}, 22050);
    ASSERT_TRUE(pcm);
    const std::vector<int16_t> data(4410 * 2, 1000);   // 0.1 s

    ASSERT_EQ(pcm->Write(data.data(), 4410), 4410);
    ASSERT_TRUE(pcm->Begin());
    int64_t played = 0;
    ASSERT_TRUE(WaitUntilPlayedOut(*pcm, played));
    ASSERT_TRUE(monitor->WaitFrames(66150));   // long after the data ran out
    EXPECT_EQ(pcm->PlayedFrames(), 4410);

    // Timed from before the write: a test held up after it would otherwise miss what played.
    const auto resumed = TPcmOutputClock::now();
    ASSERT_EQ(pcm->Write(data.data(), 4410), 4410);
    EXPECT_EQ(pcm->WrittenFrames(), 8820);
    EXPECT_EQ(pcm->Underruns(), 1);
    ASSERT_TRUE(WaitUntilPlayedOut(*pcm, played));
    EXPECT_GT(TPcmOutputClock::now() - resumed, 50ms);   // it played, not just dropped
    EXPECT_EQ(pcm->PlayedFrames(), 8820);
    EXPECT_EQ(pcm->LastError(), TPcmOutput::TError::None) << pcm->LastErrorText();
}

// An owner busy elsewhere may write its first data long after opening the device; that data
// must still play from its first frame. Frames that carry their number on the left show a loss
// to the frame: the sink's monitor gives back what reached the sink.
TEST_F(PcmOutputServer, DataWrittenLongAfterOpeningPlaysFromItsFirstFrame)
{
    const auto pcm = OpenDefault({44100, 2, 16}, 44100);
    ASSERT_TRUE(pcm);
    ASSERT_TRUE(monitor->WaitFrames(22050));
    // A quarter second of silence first: a server may begin a new stream with a skip.
    const int64_t lead = 11025, counted = 22050;
    std::vector<int16_t> data(size_t(lead + counted) * 2, 0);
    for (int64_t i = 0; i < counted; ++i)
        data[size_t(lead + i) * 2] = int16_t(i + 1);
    ASSERT_EQ(pcm->Write(data.data(), lead + counted), lead + counted);
    ASSERT_TRUE(pcm->Begin());
    int64_t played = 0;
    EXPECT_TRUE(WaitUntilPlayedOut(*pcm, played));
    EXPECT_EQ(pcm->LastError(), TPcmOutput::TError::None) << pcm->LastErrorText();
    // The monitor gives back what the sink played a little later.
    const auto lastHeard = [&] {
        const std::vector<int16_t>& samples = monitor->Samples();
        for (size_t at = samples.size(); at >= 2; at -= 2)
            if (samples[at - 2] == counted)
                return true;
        return false;
    };
    static_cast<void>(QTest::qWaitFor(lastHeard, PatienceMs));   // what was heard is checked below

    const std::vector<int16_t>& captured = monitor->Samples();
    std::vector<int64_t> heard;
    for (size_t at = 0; at + 1 < captured.size(); at += 2)
        if (captured[at] != 0)
            heard.push_back(captured[at] - 1);
    ASSERT_FALSE(heard.empty()) << "nothing was heard";
    EXPECT_EQ(heard.front(), 0) << "the first frames were lost";
    EXPECT_EQ(heard.back(), counted - 1);
    EXPECT_EQ(int64_t(heard.size()), counted);
}
