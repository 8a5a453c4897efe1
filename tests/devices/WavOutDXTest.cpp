#include "devices/WavIOFactory.h"
#include "devices/WavInpDX.h"
#include "devices/WavInpMM.h"
#include "devices/WavOutDX.h"
#include "devices/WavOutMM.h"

#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/Signals.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

void OutDXSetFormat(TWavIO& aDevice, int aDevNr, int64_t aBufferSize)
{
    aDevice.SetDevNr(aDevNr);
    aDevice.SetFrequency(44100);
    aDevice.SetChannels(2);
    aDevice.SetBitsPerSample(16);
    aDevice.SetBufferSize(aBufferSize);
}

// The lag at which the reference's start fits the capture best (plain cross-correlation).
int64_t BestLag(std::span<const float> aCaptured, std::span<const float> aReference)
{
    int64_t best = -1;
    double bestSum = 0;
    for (size_t lag = 0; lag + aReference.size() <= aCaptured.size(); ++lag) {
        double sum = 0;
        for (size_t i = 0; i < aReference.size(); ++i)
            sum += double(aCaptured[lag + i]) * aReference[i];
        if (sum > bestSum) {
            bestSum = sum;
            best = int64_t(lag);
        }
    }
    return best;
}

class WavOutDX : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(sink.Loaded()) << sink.Why();
    }
    // The devices are opened by their place in the server's list, which only this test's sink
    // changes on a server of its own.
    const TOwnPulseServer server;
    TPulseTestSink sink{"arv_dx"};
};

}   // namespace

// What the output plays into the sink comes back from the sink's monitor through the input.
TEST_F(WavOutDX, PlayedSignalComesBackFromTheMonitor)
{
    TWavInpDX in;
    OutDXSetFormat(in, SoundServerDeviceIndex(TSoundDirection::Capture, sink.Monitor()), 44100 * 4 * 4);
    in.SetOpen(true);
    ASSERT_TRUE(in.Open()) << in.LastError();
    TWavOutDX out;
    // A second queued, so that a busy machine does not let the sink run dry in the middle.
    OutDXSetFormat(out, SoundServerDeviceIndex(TSoundDirection::Playback, sink.Name()), 44100 * 4);
    out.SetPreProcessLimit(88200);
    out.SetOpen(true);
    ASSERT_TRUE(out.Open()) << out.LastError();
    EXPECT_EQ(out.GetPreProcessLimit(), 88200);

    // A quarter second of silence first: a server may begin a new stream with a skip.
    const int64_t frames = 44100, lead = 11025;
    const std::vector<float> left = SeededNoise(frames, 7, 0.5f), right = SeededNoise(frames, 8, 0.5f);
    std::vector<TStereoSample> signal(static_cast<size_t>(lead + frames), TStereoSample{0, 0});
    for (size_t i = 0; i < size_t(frames); ++i)
        signal[size_t(lead) + i] = {left[i], right[i]};

    in.SetStart(true);
    out.SetStart(true);
    ASSERT_TRUE(in.Start() && out.Start()) << in.LastError() << out.LastError();
    std::vector<TStereoSample> captured, block(441);
    const auto drain = [&] {
        while (in.ReadFloat(block))
            captured.insert(captured.end(), block.begin(), block.end());
    };
    // Fed as the play loop does: blocks until the device is full, then the next tick.
    for (size_t at = 0; at < signal.size();) {
        const size_t n = std::min<size_t>(1024, signal.size() - at);
        if (out.WriteFloat(std::span(signal.data() + at, n))) {
            at += n;
            continue;
        }
        out.Poll();
        drain();
        std::this_thread::sleep_for(10ms);
    }
    const int64_t queued = out.GetBufferByteCount();
    out.SetStart(true);
    EXPECT_EQ(out.GetBufferByteCount(), queued) << "starting a running device changes nothing";
    const auto patience = std::chrono::steady_clock::now() + std::chrono::milliseconds(PatienceMs);
    while (!out.GetEmpty() && std::chrono::steady_clock::now() < patience) {
        out.Poll();
        drain();
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(out.GetEmpty());
    EXPECT_EQ(out.GetPreProcess(), 0);
    EXPECT_EQ(out.GetByteCount(), (lead + frames) * 4);
    EXPECT_EQ(out.GetBufferByteCount(), (lead + frames) * 4);
    // The monitor delivers in the sink's own time: wait for the silence after the signal.
    const auto quietEnd = [&] {
        const auto lastSound =
            std::find_if(captured.rbegin(), captured.rend(), [](TStereoSample f) { return f.Left != 0; });
        return lastSound != captured.rend() && lastSound - captured.rbegin() >= 4410;
    };
    while (!quietEnd() && std::chrono::steady_clock::now() < patience) {
        std::this_thread::sleep_for(10ms);
        drain();
    }
    EXPECT_EQ(in.GetOverruns(), 0);
    EXPECT_EQ(in.GetBufferByteCount(), int64_t(captured.size()) * 4);
    EXPECT_GE(in.GetByteCount(), in.GetBufferByteCount());

    std::vector<float> capturedLeft(captured.size());
    std::transform(captured.begin(), captured.end(), capturedLeft.begin(), [](TStereoSample s) { return s.Left; });
    const int64_t lag = BestLag(capturedLeft, std::span(left).first(2048));
    ASSERT_GE(lag, 0);
    ASSERT_LE(lag + frames, int64_t(captured.size()));
    double worst = 0;
    for (int64_t i = 0; i < frames; ++i) {
        worst = std::max<double>(worst, std::abs(captured[size_t(lag + i)].Left - left[size_t(i)]));
        worst = std::max<double>(worst, std::abs(captured[size_t(lag + i)].Right - right[size_t(i)]));
    }
    EXPECT_LE(worst, 1.0 / 32768) << "within one 16-bit step";
}

// A capture nobody reads loses sound; the input counts it and records on.
TEST_F(WavOutDX, InputCountsTheOverrunsOfAnUnreadCapture)
{
    TWavInpDX in;
    OutDXSetFormat(in, SoundServerDeviceIndex(TSoundDirection::Capture, sink.Monitor()),
                   4410 * 4);   // a tenth of a second
    in.SetOpen(true);
    in.SetStart(in.Open());
    ASSERT_TRUE(in.Start()) << in.LastError();
    // The server fills the tenth of a second within its next deliveries, however late they come.
    static_cast<void>(QTest::qWaitFor([&] { return in.GetOverruns() >= 1; }, PatienceMs));   // the check follows
    EXPECT_GE(in.GetOverruns(), 1);
    std::vector<TStereoSample> block(441);
    EXPECT_TRUE(in.ReadFloat(block));
}

TEST(WavDXOpen, DeviceThatWillNotOpenGivesTheReason)
{
    const TTempDir dir;
    const TSilentSocket gone(dir.File("gone"), false);
    struct Row {
        const char* Name;
        std::string Server;
        int DevNr;
    };
    const Row rows[] = {
        {"server gone", "unix:" + gone.Path(), -1},
        {"device number past the list", "unix:" + gone.Path(), 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const TScopedEnv server("PULSE_SERVER", r.Server.c_str());
        TWavOutDX out;
        TWavInpDX in;
        for (TWavIO* device : std::initializer_list<TWavIO*>{&out, &in}) {
            OutDXSetFormat(*device, r.DevNr, 44100);
            device->SetOpen(true);
            device->SetStart(true);
            EXPECT_FALSE(device->Open());
            EXPECT_FALSE(device->Start());
            EXPECT_FALSE(device->LastError().empty());
        }
    }
}

TEST(WavIOFactory, SystemDevicesAndTheSoundServerHaveTheirOwnOutputAndInput)
{
    const auto pcmOut = TWavIOFactory::CreateOutput(TWavIOFactoryType::Pcm);
    const auto pcmIn = TWavIOFactory::CreateInput(TWavIOFactoryType::Pcm);
    const auto serverOut = TWavIOFactory::CreateOutput(TWavIOFactoryType::SoundServer);
    const auto serverIn = TWavIOFactory::CreateInput(TWavIOFactoryType::SoundServer);
    EXPECT_TRUE(dynamic_cast<TWavOutMM*>(pcmOut.get()));
    EXPECT_TRUE(dynamic_cast<TWavInpMM*>(pcmIn.get()));
    EXPECT_TRUE(dynamic_cast<TWavOutDX*>(serverOut.get()));
    EXPECT_TRUE(dynamic_cast<TWavInpDX*>(serverIn.get()));
    EXPECT_EQ(serverIn->BufferSize(), 0);
}
