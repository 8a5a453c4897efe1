#include "devices/WavIOFactory.h"
#include "devices/WavInpASIO.h"

#include "support/AlsaTestConfig.h"
#include "support/JackTestClient.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSource.h"
#include "support/Signals.h"
#include "support/SoundTestServers.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

struct InputKind {
    const char* Name;
    TWavIOFactoryType Type;
    int Rate;
};

void PrintTo(const InputKind& c, std::ostream* os) { *os << c.Name; }

class InputLeftUnread : public testing::TestWithParam<InputKind> {};

}   // namespace

// An input nobody reads, fed a sound that changes all the time, runs far past its ring: looked
// at a second apart it shows other, newer frames, and its time has gone on by that second.
TEST_P(InputLeftUnread, ShowsItsNewestFramesAndItsTimeGoesOn)
{
    const InputKind& kind = GetParam();
    // The sine source's place in the list stays put only on a server of the test's own.
    std::unique_ptr<TOwnPulseServer> server;
    std::unique_ptr<TPulseTestSource> sine;
    std::unique_ptr<TAlsaTestConfig> alsa;
    std::unique_ptr<TJackTestClient> player;
    const auto device = TWavIOFactory::CreateInput(kind.Type);
    if (kind.Type == TWavIOFactoryType::LowLatency) {
        if (const std::string why = JackServerMissing(); !why.empty())
            GTEST_SKIP() << why;
    } else {
        server = std::make_unique<TOwnPulseServer>();
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << why;
        sine = std::make_unique<TPulseTestSource>("arvt_sine");
        ASSERT_TRUE(sine->Loaded()) << sine->Why();
        if (kind.Type == TWavIOFactoryType::Pcm) {
            // The system's default capture device stands on the sine source.
            alsa = std::make_unique<TAlsaTestConfig>();
            alsa->Use("pcm.!default { type pulse\n device \"" + sine->Name() + "\" }\n");
        } else {
            device->SetDevNr(SoundServerDeviceIndex(TSoundDirection::Capture, sine->Name()));
        }
    }
    const int64_t ringFrames = kind.Rate / 4;
    device->SetFrequency(kind.Rate);
    device->SetChannels(2);
    device->SetBitsPerSample(16);
    device->SetBufferSize(ringFrames * 4);
    device->SetOpen(true);
    const auto startedBy = TClock::now();
    device->SetStart(device->Open());
    ASSERT_TRUE(device->Start()) << device->LastError();
    if (kind.Type == TWavIOFactoryType::LowLatency) {
        auto& in = static_cast<TWavInpASIO&>(*device);
        const std::vector<float> noise = SeededNoise(int64_t(kind.Rate) * 30, 5, 0.5f);
        std::vector<TStereoSample> signal;
        for (const float v : noise)
            signal.push_back({v, -v});
        std::string why;
        player = TJackTestClient::Player(std::getenv("JACK_DEFAULT_SERVER"), {in.PortName(0), in.PortName(1)},
                                         std::move(signal), why);
        ASSERT_TRUE(player) << why;
    }

    const int64_t second = int64_t(kind.Rate) * 4;
    const auto waitForCount = [&](int64_t aBytes) {
        for (const auto until = TClock::now() + std::chrono::milliseconds(PatienceMs);
             device->GetByteCount() < aBytes && TClock::now() < until;)
            std::this_thread::sleep_for(10ms);
        return device->GetByteCount() >= aBytes;
    };
    // Twice the ring captured and not one frame read: the ring has been full for a while.
    ASSERT_TRUE(waitForCount(2 * ringFrames * 4)) << "captured " << device->GetByteCount() << " bytes";
    std::vector<TStereoSample> first(1024), later(1024);
    ASSERT_TRUE(device->PeekFloat(first));
    const int64_t firstCount = device->GetByteCount();

    ASSERT_TRUE(waitForCount(firstCount + second)) << "the time stood still at " << device->GetByteCount();
    // A busy server delivers late and then in bursts; the test server's sine source renders up to
    // its largest latency, two seconds, ahead of its clock. Sound beyond that and the time since
    // the start would be frames counted twice.
    const int64_t counted = device->GetByteCount();
    const auto since = std::chrono::duration<double>(TClock::now() - startedBy).count();
    EXPECT_LE(counted, int64_t((since + 2.5) * kind.Rate) * 4) << "more sound than time went by: " << since << " s";
    ASSERT_TRUE(device->PeekFloat(later));
    EXPECT_FALSE(std::equal(first.begin(), first.end(), later.begin(), [](TStereoSample a, TStereoSample b) {
        return a.Left == b.Left && a.Right == b.Right;
    })) << "the same frames a second later";
    EXPECT_GE(device->GetOverruns(), 1);
    EXPECT_TRUE(device->Start()) << device->LastError();
}

INSTANTIATE_TEST_SUITE_P(Table, InputLeftUnread,
                         testing::Values(InputKind{"Pcm", TWavIOFactoryType::Pcm, 44100},
                                         InputKind{"SoundServer", TWavIOFactoryType::SoundServer, 44100},
                                         InputKind{"LowLatency", TWavIOFactoryType::LowLatency, 48000}),
                         [](const auto& info) { return std::string(info.param.Name); });
