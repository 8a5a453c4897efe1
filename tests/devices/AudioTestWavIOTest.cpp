#include "devices/AudioTestWavIO.h"

#include "devices/WavOut.h"
#include "support/AlsaTestConfig.h"
#include "support/Patience.h"
#include "support/ScopedEnv.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using namespace std::chrono_literals;

// Time that moves five milliseconds each time it is asked, shared with the device below, so that
// the measured rate is the device's own factor and nothing of a busy machine, and a failing
// test's six seconds pass in a few.
struct TSteppedClock {
    std::atomic<int64_t> Micros{0};
    std::chrono::steady_clock::time_point operator()()
    {
        return std::chrono::steady_clock::time_point(std::chrono::microseconds(Micros += 5000));
    }
};

// A playback device whose own clock runs at Factor times the rate it was opened with, and which
// runs dry every DryEveryMs of it (never when 0).
class TDriftingDevice final : public TWavOut {
public:
    TDriftingDevice(TSteppedClock& aClock, double aFactor, int64_t aDryEveryMs = 0)
        : clock(aClock), factor(aFactor), dryEveryMs(aDryEveryMs)
    {
    }
    ~TDriftingDevice() override { StopAndClose(); }
    void SetOpen(bool aValue) override { SetOpenState(aValue); }
    void SetBufferSize(int64_t aValue) override { SetBufferSizeValue(aValue); }
    int64_t GetByteCount() override
    {
        const double seconds = double(clock.Micros - startMicros) / 1e6;
        return int64_t(seconds * Frequency() * factor) * BytesPerFrame();
    }
    int64_t GetBufferByteCount() override { return taken; }
    void SetPreProcessLimit(int64_t) override {}
    int64_t GetPreProcessLimit() const override { return 0; }
    int64_t GetPreProcess() override { return taken - GetByteCount(); }
    bool GetEmpty() override { return GetPreProcess() <= 0; }
    void SetEmpty(bool) override {}
    int64_t GetUnderruns() override { return dryEveryMs > 0 ? (clock.Micros - startMicros) / 1000 / dryEveryMs : 0; }
    bool WriteBytes(std::span<const std::byte> aBuffer) override
    {
        if (taken - GetByteCount() >= BufferSize())
            return false;
        taken += int64_t(aBuffer.size());
        return true;
    }

protected:
    void DoStart(bool aValue) override
    {
        startMicros = clock.Micros;
        SetStartState(aValue && Open());
    }

private:
    TSteppedClock& clock;
    double factor;
    int64_t dryEveryMs;
    int64_t startMicros = 0;
    int64_t taken = 0;
};

// Runs the test and waits for its report; nullopt when none came. The test takes six seconds
// at most once its device is open, and opening it may take a busy machine longer.
std::optional<bool> Verdict(TAudioTestWavIO& aTest)
{
    QSignalSpy reported(&aTest, &TAudioTestWavIO::OnResult);
    aTest.Start();
    if (!reported.wait(PatienceMs))
        return std::nullopt;
    EXPECT_TRUE(aTest.Done());
    EXPECT_EQ(reported.count(), 1);
    return aTest.Result();
}

struct RateDriftCase {
    const char* Name;
    double Factor;
    bool Passes;
    int64_t DryEveryMs = 0;
};

void PrintTo(const RateDriftCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class AudioTestWavIODrift : public testing::TestWithParam<RateDriftCase> {};

}   // namespace

// The window is 92 % to 108 % of the rate, both ends included: at 48 kHz 44160..51840.
TEST_P(AudioTestWavIODrift, PassesOnlyWithinTheRateWindow)
{
    TSteppedClock clock;
    TAudioTestWavIO test;
    test.Frequency = 48000;
    test.Now = [&clock] { return clock(); };
    test.MakeDevice = [&clock](TWavIOFactoryType, bool) {
        return std::make_unique<TDriftingDevice>(clock, GetParam().Factor, GetParam().DryEveryMs);
    };
    EXPECT_EQ(Verdict(test), GetParam().Passes);
}

INSTANTIATE_TEST_SUITE_P(Table, AudioTestWavIODrift,
                         testing::Values(RateDriftCase{"Exact", 1.0, true},
                                         RateDriftCase{"SlowJustOutside", 0.919, false},
                                         RateDriftCase{"SlowJustInside", 0.921, true},
                                         RateDriftCase{"FastJustInside", 1.079, true},
                                         RateDriftCase{"FastJustOutside", 1.081, false},
                                         RateDriftCase{"PlaysAt44100For48000", 44100.0 / 48000.0, false},
                                         // At its pace, but skipping what it ran out of.
                                         RateDriftCase{"ExactButRunningDry", 1.0, false, 50}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

namespace {

struct DeviceTestServerCase {
    const char* Name;
    TWavIOFactoryType Kind;
    bool Recorder;
    int Frequency;
};

void PrintTo(const DeviceTestServerCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class AudioTestWavIOOnServers : public testing::TestWithParam<DeviceTestServerCase> {};

}   // namespace

// Real devices on the test servers keep their rate: ALSA's default device plays through the
// PulseAudio server, the sound-server devices are the server's defaults (a sink the test loads
// could change the numbering under a parallel test), and the low-latency devices use the test
// JACK server.
TEST_P(AudioTestWavIOOnServers, PassesAtTheDeviceRate)
{
    const DeviceTestServerCase& c = GetParam();
    const bool jack = c.Kind == TWavIOFactoryType::LowLatency;
    if (const std::string why = jack ? JackServerMissing() : PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    TAudioTestWavIO test;
    test.AudioDriverMode = c.Kind;
    test.AudioRecorder = c.Recorder;
    test.Frequency = c.Frequency;
    test.DevNr = -1;
    EXPECT_EQ(Verdict(test), true);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AudioTestWavIOOnServers,
    testing::Values(DeviceTestServerCase{"PcmThroughPulsePlayback", TWavIOFactoryType::Pcm, false, 44100},
                    DeviceTestServerCase{"PcmThroughPulseRecording", TWavIOFactoryType::Pcm, true, 44100},
                    DeviceTestServerCase{"SoundServerPlayback", TWavIOFactoryType::SoundServer, false, 44100},
                    DeviceTestServerCase{"SoundServerRecording", TWavIOFactoryType::SoundServer, true, 44100},
                    DeviceTestServerCase{"LowLatencyPlayback", TWavIOFactoryType::LowLatency, false, 48000},
                    DeviceTestServerCase{"LowLatencyRecording", TWavIOFactoryType::LowLatency, true, 48000}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Devices that cannot keep a rate fail, each within the six seconds the test may take: one that
// takes everything at once (ALSA's null device, not paced by any clock), a card that is not
// there, and a sound server that accepts the connection and never says a word.
TEST(AudioTestWavIOFails, OnUnpacedMissingAndSilentDevices)
{
    const TTempDir dir;
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    const TSilentSocket silent(dir.File("silent"), true);
    struct Row {
        const char* Name;
        TWavIOFactoryType Kind;
        int DevNr;
        bool SilentServer;
    };
    for (const Row& r :
         {Row{"null device", TWavIOFactoryType::Pcm, -1, false}, Row{"missing card", TWavIOFactoryType::Pcm, 99, false},
          Row{"silent sound server", TWavIOFactoryType::SoundServer, -1, true}}) {
        SCOPED_TRACE(r.Name);
        const TScopedEnv server("PULSE_SERVER",
                                r.SilentServer ? ("unix:" + silent.Path()).c_str() : getenv("PULSE_SERVER"));
        TAudioTestWavIO test;
        test.AudioDriverMode = r.Kind;
        test.DevNr = r.DevNr;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Verdict(test), false);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 6500ms);
    }
}

// A stopped test never reports, and a new start while one runs leaves only the new one's report.
TEST(AudioTestWavIOStop, StoppedRunsNeverReport)
{
    TSteppedClock clock;
    TAudioTestWavIO test;
    test.Now = [&clock] { return clock(); };
    test.MakeDevice = [&clock](TWavIOFactoryType, bool) { return std::make_unique<TDriftingDevice>(clock, 1.0); };
    QSignalSpy reported(&test, &TAudioTestWavIO::OnResult);
    test.Stop();
    EXPECT_FALSE(test.Done()) << "stopping an idle test changes nothing";
    test.Start();
    test.Stop();
    EXPECT_TRUE(test.Done());
    test.Start();
    test.Start();
    ASSERT_TRUE(reported.wait(PatienceMs));
    EXPECT_FALSE(reported.wait(300)) << "the first of the two runs reported too";
    EXPECT_EQ(reported.count(), 1);
    EXPECT_TRUE(test.Result());
}

// A device that throws fails the test; one that never comes back out of its open is left behind
// after three seconds of Stop, without a report and without holding up the window thread longer.
TEST(AudioTestWavIOStop, AThrowingDeviceFailsAndAHungOneIsLeftBehind)
{
    TAudioTestWavIO throwing;
    throwing.MakeDevice = [](TWavIOFactoryType, bool) -> std::unique_ptr<TWavIO> {
        throw std::runtime_error("broken");
    };
    EXPECT_EQ(Verdict(throwing), false);

    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    std::atomic<bool> ended{false};
    {
        TAudioTestWavIO hung;
        hung.MakeDevice = [released, &ended](TWavIOFactoryType, bool) -> std::unique_ptr<TWavIO> {
            released.wait();
            ended = true;
            throw std::runtime_error("never came back in time");
        };
        QSignalSpy reported(&hung, &TAudioTestWavIO::OnResult);
        hung.Start();
        const auto stopping = std::chrono::steady_clock::now();
        hung.Stop();
        const auto took = std::chrono::steady_clock::now() - stopping;
        EXPECT_GE(took, 2900ms);
        EXPECT_LT(took, 4s);
        EXPECT_TRUE(hung.Done());
        EXPECT_EQ(reported.count(), 0);
    }
    release->set_value();
    for (int i = 0; i < 200 && !ended; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(ended) << "the left worker ends on its own once its device comes back";
}

// The component may be released from inside its own report.
TEST(AudioTestWavIORelease, FromItsOwnReportFreesItLater)
{
    TSteppedClock clock;
    auto* test = new TAudioTestWavIO;
    test->Now = [&clock] { return clock(); };
    test->MakeDevice = [&clock](TWavIOFactoryType, bool) { return std::make_unique<TDriftingDevice>(clock, 1.0); };
    QPointer<TAudioTestWavIO> alive(test);
    QObject::connect(test, &TAudioTestWavIO::OnResult, test, [](TAudioTestWavIO* aSender) { aSender->Release(); });
    test->Start();
    for (int i = 0; i < 500 && alive; ++i)
        QTest::qWait(10);
    EXPECT_TRUE(alive.isNull());
}
