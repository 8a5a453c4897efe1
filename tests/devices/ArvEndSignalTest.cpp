#include "devices/ArvEndSignal.h"

#include "foundation/ArvCfgRecord.h"
#include "platform/SoundDevice.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/SinkMonitor.h"
#include "support/SoundTestServers.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

bool WaitSignalEnded()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(PatienceMs);
    while (EndSignalPlaying() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    return !EndSignalPlaying();
}

// The end signal goes to a sink of the test's own, through the sound server, as the settings say.
class ArvEndSignal : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(sink.Loaded()) << sink.Why();
        TCfg cfg;
        cfg.DriverMode = 1;
        cfg.PlaybackDevice = SoundServerDeviceIndex(TSoundDirection::Playback, sink.Name());
        cfg.PlayBits = 16;
        ASSERT_TRUE(SaveConfig(cfg));
    }
    const TOwnPulseServer server;
    TPulseTestSink sink{"arv_endsignal"};
};

// Frames of the sink's monitor louder than -40 dBFS, and the loudest sample.
struct TLoudness {
    int64_t Frames = 0;
    int Peak = 0;
};
TLoudness Measure(const std::vector<int16_t>& aSamples)
{
    TLoudness l;
    for (size_t i = 0; i + 1 < aSamples.size(); i += 2) {
        const int peak = std::max(std::abs(int(aSamples[i])), std::abs(int(aSamples[i + 1])));
        l.Peak = std::max(l.Peak, peak);
        l.Frames += peak > 328 ? 1 : 0;
    }
    return l;
}

}   // namespace

// The sound is a chime of about one second at half of full scale (the start of a stream on an
// idle sink may go missing): a second call while it plays neither repeats it nor plays it over
// itself.
TEST_F(ArvEndSignal, TwoQuickCallsGiveOneSound)
{
    TSinkMonitor monitor(sink);
    ASSERT_TRUE(monitor.Why().empty()) << monitor.Why();
    PlayEndSignal();
    PlayEndSignal();
    EXPECT_TRUE(EndSignalPlaying());
    ASSERT_TRUE(WaitSignalEnded());
    std::this_thread::sleep_for(300ms);   // what the server still held
    const TLoudness heard = Measure(monitor.Samples());
    EXPECT_GT(heard.Frames, 44100 * 4 / 10) << "the sound was heard";
    EXPECT_LT(heard.Frames, 44100 * 14 / 10) << "the sound played twice";
    EXPECT_LT(heard.Peak, 32768 * 6 / 10) << "two sounds played over each other";
}

// Last in this file: once the program closes, no end signal plays again in this process.
TEST_F(ArvEndSignal, ClosingTheProgramStopsItAtTheNextBlock)
{
    TSinkMonitor monitor(sink);
    ASSERT_TRUE(monitor.Why().empty()) << monitor.Why();
    PlayEndSignal();
    ASSERT_TRUE(EndSignalPlaying());
    // Closed once the sound is heard: on a busy machine the thread may take a while to load the
    // file and open the device before it plays.
    const auto heard = [&] { return Measure(monitor.Samples()).Frames > 0; };
    ASSERT_TRUE(QTest::qWaitFor(heard, PatienceMs)) << "the end signal was not heard";
    const auto closing = std::chrono::steady_clock::now();
    MarkProgramClosing();
    ASSERT_TRUE(WaitSignalEnded());
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 500ms);
    PlayEndSignal();
    EXPECT_FALSE(EndSignalPlaying());
}
