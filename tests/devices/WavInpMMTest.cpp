#include "devices/WavInpMM.h"

#include "support/AlsaTestConfig.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/SoundTestServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct RingCase {
    const char* Name;
    int64_t AvgBytesPerSec, BlockAlign, RingBytes;
    int64_t ExpectBuffer, ExpectCount;
};

class WaveinRingSizes : public testing::TestWithParam<RingCase> {};

// 16-bit stereo samples of a sine, as the test file holds them.
std::vector<int16_t> SineSamples(int64_t aFrames)
{
    std::vector<int16_t> samples(size_t(aFrames) * 2);
    for (int64_t i = 0; i < aFrames; ++i) {
        samples[size_t(2 * i)] = int16_t(std::lrint(20000 * std::sin(0.031 * double(i))));
        samples[size_t(2 * i + 1)] = int16_t(i % 3001 - 1500);
    }
    return samples;
}

// A device on the test's configuration, set up in the order every owner uses.
struct TOpenedInput {
    explicit TOpenedInput(int64_t aBufferSize, int aDevNr = -1)
    {
        device.SetDevNr(aDevNr);
        device.SetFrequency(44100);
        device.SetChannels(2);
        device.SetBitsPerSample(16);
        device.SetBufferSize(aBufferSize);
        device.SetOpen(true);
        device.SetStart(device.Open());
    }
    TWavInpMM device;
};

bool ReadSoon(TWavInp& aDevice, std::span<TStereoSample> aFrames)
{
    for (int tries = 0; tries < 400; ++tries) {
        if (aDevice.ReadFloat(aFrames))
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

}   // namespace

TEST_P(WaveinRingSizes, SplitIntoTransfersOfAboutTenMilliseconds)
{
    const RingCase& c = GetParam();
    const TWaveinRing ring = SizeWaveinRing(c.AvgBytesPerSec, c.BlockAlign, c.RingBytes);
    EXPECT_EQ(ring.BufferBytes, c.ExpectBuffer);
    EXPECT_EQ(ring.Count, c.ExpectCount);
}

INSTANTIATE_TEST_SUITE_P(Table, WaveinRingSizes,
                         testing::Values(RingCase{"CdStereoOneSecond", 176400, 4, 176400, 1764, 100},
                                         // 2000 transfers of 10 ms would be too many: they grow a block at a time.
                                         RingCase{"TwentySecondsGrowTheTransfers", 176400, 4, 3528000, 3444, 1024},
                                         // 3 transfers of 10 ms are too few: they shrink a block at a time.
                                         RingCase{"SmallRingShrinksTheTransfers", 8000, 1, 256, 32, 8},
                                         RingCase{"NotEightBlocks", 8000, 4, 28, 0, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The device's sound comes out as floats in order, however the blocks fall on the ring.
TEST(WavInpMM, RecordsTheDevicesSignal)
{
    // A device that keeps real time: one that captures at once would overwrite what was not read.
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    TAlsaTestConfig config;
    const std::string file = config.File("in.raw");
    const std::vector<int16_t> samples = SineSamples(44100);
    WriteFileBytes(file, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
    config.Use(TAlsaTestConfig::DefaultReadsFile(file));

    TOpenedInput in(176400);
    ASSERT_TRUE(in.device.Start()) << in.device.LastError();
    EXPECT_EQ(in.device.Wavein().Ring().RingBytes(), 176400);
    std::vector<TStereoSample> block(1500);
    for (size_t at = 0; at + block.size() <= samples.size() / 2; at += block.size()) {
        ASSERT_TRUE(ReadSoon(in.device, block)) << "at frame " << at;
        for (size_t i = 0; i < block.size(); ++i) {
            ASSERT_EQ(block[i].Left, float(samples[2 * (at + i)] / 32768.0)) << "at frame " << at + i;
            ASSERT_EQ(block[i].Right, float(samples[2 * (at + i) + 1] / 32768.0)) << "at frame " << at + i;
        }
    }
    EXPECT_EQ(in.device.GetBufferByteCount(), 43500 * 4);
    EXPECT_GE(in.device.GetByteCount(), in.device.GetBufferByteCount());
    std::vector<TStereoSample> newest(512);
    EXPECT_TRUE(in.device.PeekFloat(newest));
    std::vector<TStereoSample> overRing(44101);
    EXPECT_FALSE(in.device.ReadFloat(overRing)) << "more than the ring can ever hold";
    EXPECT_EQ(in.device.GetBufferByteCount(), 43500 * 4) << "a refused read takes nothing";

    in.device.SetStart(true);
    EXPECT_EQ(in.device.GetBufferByteCount(), 43500 * 4) << "starting a running device changes nothing";

    in.device.SetStart(false);
    const int64_t captured = in.device.GetByteCount();
    EXPECT_GE(captured, 43500 * 4);
    EXPECT_EQ(in.device.GetByteCount(), captured) << "the count stays after the stop";
    EXPECT_FALSE(in.device.ReadFloat(block));
}

TEST(WavInpMM, DeviceThatWillNotOpenGivesTheReason)
{
    TAlsaTestConfig config;
    struct Row {
        const char* Name;
        std::string Config;
        int DevNr;
        int64_t BufferSize;
    };
    const Row rows[] = {
        {"device number past the list", TAlsaTestConfig::DefaultDiscards(), 1000, 176400},
        {"default device that does not exist", "pcm.!default { type hw\n card 97 }\n", -1, 176400},
        {"ring below 256 bytes", TAlsaTestConfig::DefaultDiscards(), -1, 200},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        config.Use(r.Config);
        TOpenedInput in(r.BufferSize, r.DevNr);
        EXPECT_FALSE(in.device.Open());
        EXPECT_FALSE(in.device.Start());
        EXPECT_FALSE(in.device.LastError().empty());
    }
}

// A reader far too slow for a device that keeps real time makes the device run over again and
// again; the position it reports never goes back.
TEST(WavInpMM, ThePositionNeverGoesBackAcrossOverruns)
{
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    TPulseTestSink sink{"arv_mm_over"};
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    TAlsaTestConfig config;
    config.Use("pcm.!default { type pulse\n device \"" + sink.Monitor() + "\" }\n");
    TOpenedInput in(4410 * 4);   // a tenth of a second
    ASSERT_TRUE(in.device.Start()) << in.device.LastError();
    int64_t last = 0;
    std::vector<TStereoSample> block(441);
    const auto until = std::chrono::steady_clock::now() + 10s;
    for (int turn = 0; in.device.GetOverruns() < 3 && std::chrono::steady_clock::now() < until; ++turn) {
        // Asleep for longer than the ring lasts, then caught up with, turn by turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(turn % 2 == 0 ? 250 : 20));
        const int64_t now = in.device.GetByteCount();
        ASSERT_GE(now, last) << "after " << in.device.GetOverruns() << " overruns";
        last = now;
        while (turn % 2 == 1 && in.device.ReadFloat(block)) {
        }
    }
    EXPECT_GE(in.device.GetOverruns(), 3);
    EXPECT_TRUE(in.device.Start()) << in.device.LastError();
}

// A capture whose server goes away under it: the device ends with the library's reason as its
// LastError, and its position stays where the capture ended.
TEST(WavInpMM, ACaptureWhoseServerGoesAwayEndsWithTheReason)
{
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    TPulseTestServer server;
    ASSERT_TRUE(server.Answers()) << server.Output();
    TAlsaTestConfig config;
    config.Use("pcm.!default { type pulse\n server \"" + server.Address() + "\"\n device \"arv_null.monitor\" }\n");
    TOpenedInput in(44100 * 4);
    ASSERT_TRUE(in.device.Start()) << in.device.LastError();
    std::vector<TStereoSample> block(441);
    ASSERT_TRUE(ReadSoon(in.device, block)) << in.device.LastError();
    EXPECT_EQ(in.device.LastError(), "");

    ASSERT_TRUE(server.Stop());
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (in.device.Start() && std::chrono::steady_clock::now() < until) {
        while (in.device.ReadFloat(block)) {
        }
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(in.device.Start()) << "the capture went on without its server";
    EXPECT_FALSE(in.device.LastError().empty());
    const int64_t ended = in.device.GetByteCount();
    EXPECT_GE(ended, in.device.GetBufferByteCount());
    EXPECT_FALSE(in.device.ReadFloat(block));
    EXPECT_EQ(in.device.GetByteCount(), ended) << "the position stays where the capture ended";
}
