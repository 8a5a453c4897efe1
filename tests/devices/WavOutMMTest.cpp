#include "devices/WavIOFactory.h"
#include "devices/WavOutMM.h"
#include "support/SoundTestServers.h"
#include "support/AlsaTestConfig.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/SinkMonitor.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::span<const std::byte> Bytes(const std::vector<std::byte>& v) { return v; }

std::vector<std::byte> Pattern(size_t aCount)
{
    std::vector<std::byte> bytes(aCount);
    for (size_t i = 0; i < aCount; ++i)
        bytes[i] = std::byte(i * 37 + 11);
    return bytes;
}

// Feeds frames the way the play loop does: blocks until the device answers false, then a poll
// and the same block again. Returns false when the device never took everything.
bool OutMMFeed(TWavOut& aDevice, const std::vector<TStereoSample>& aFrames, size_t aBlock)
{
    size_t at = 0;
    for (int rounds = 0; at < aFrames.size(); ++rounds) {
        if (rounds > 200000)
            return false;
        const size_t n = std::min(aBlock, aFrames.size() - at);
        if (aDevice.WriteFloat(std::span(aFrames.data() + at, n))) {
            at += n;
            continue;
        }
        aDevice.Poll();
    }
    aDevice.Poll();
    return true;
}

// A device on the test's configuration, set up in the order every owner uses.
struct TOpenedDevice {
    TOpenedDevice(int aRate, int aBits, int aChannels, int64_t aBufferSize, int64_t aLimit = 0)
    {
        device.SetFrequency(aRate);
        device.SetChannels(aChannels);
        device.SetBitsPerSample(aBits);
        device.SetBufferSize(aBufferSize);
        if (aLimit)
            device.SetPreProcessLimit(aLimit);
        device.SetOpen(true);
        device.SetStart(device.Open());
    }
    TWavOutMM device;
};

}   // namespace

TEST(WavOutMMSizes, BufferAndPreBufferLimitsWhileClosed)
{
    struct Row {
        const char* Name;
        int Bits, Channels;
        int64_t Buffer, Limit;   // 0: not set
        int64_t ExpectBuffer, ExpectLimit;
    };
    const Row rows[] = {
        {"below the minimum", 16, 2, 1000, 0, 6000, 600000},
        {"above the maximum", 16, 2, 7000000, 0, 6000000, 6000000},
        {"whole frames", 16, 2, 6002, 0, 6000, 600000},
        {"whole 24-bit stereo frames", 24, 2, 100003, 0, 100002, 600000},
        {"limit raised to a larger ring", 16, 2, 700000, 0, 700000, 700000},
        {"limit set below the ring", 16, 2, 176400, 100000, 176400, 100000},
        {"limit below 6000 is ignored", 16, 2, 176400, 5000, 176400, 600000},
        {"limit at most the ring", 16, 2, 176400, 300000, 176400, 176400},
        {"limit in whole frames", 16, 2, 176400, 100003, 176400, 100000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TWavOutMM d;
        d.SetBitsPerSample(r.Bits);
        d.SetChannels(r.Channels);
        d.SetBufferSize(r.Buffer);
        if (r.Limit)
            d.SetPreProcessLimit(r.Limit);
        EXPECT_EQ(d.BufferSize(), r.ExpectBuffer);
        EXPECT_EQ(d.GetPreProcessLimit(), r.ExpectLimit);
    }
    TWavOutMM d;   // a smaller ring keeps a larger limit
    d.SetBufferSize(700000);
    d.SetBufferSize(176400);
    EXPECT_EQ(d.GetPreProcessLimit(), 700000);
}

TEST(WavOutMMSizes, ChangingTheFrameSizeKeepsTheBufferInWholeFrames)
{
    TWavOutMM d;
    d.SetBufferSize(100002);   // whole 16-bit stereo frames: 100000
    d.SetBitsPerSample(24);    // 6-byte frames
    EXPECT_EQ(d.BufferSize(), 99996);
    d.SetChannels(1);   // 3-byte frames
    EXPECT_EQ(d.BufferSize(), 99996);
}

TEST(WavOutMMFactory, MakesTheSystemOutputForKindsWithoutAnOutputOfTheirOwn)
{
    for (const auto kind : {TWavIOFactoryType::Pcm, TWavIOFactoryType(7)}) {
        const auto device = TWavIOFactory::CreateOutput(kind);
        ASSERT_NE(dynamic_cast<TWavOutMM*>(device.get()), nullptr);
        EXPECT_FALSE(device->Open());
        EXPECT_FALSE(device->Start());
    }
}

class WavOutMMDiscarding : public testing::Test {
protected:
    void SetUp() override { config.Use(TAlsaTestConfig::DefaultDiscards()); }
    TAlsaTestConfig config;
};

TEST_F(WavOutMMDiscarding, SettersKeepTheirValuesWhileOpen)
{
    TOpenedDevice o(44100, 16, 2, 176400, 100000);
    TWavOutMM& d = o.device;
    ASSERT_TRUE(d.Open()) << d.LastError();
    d.SetFrequency(48000);
    d.SetBitsPerSample(24);
    d.SetChannels(1);
    d.SetDevNr(2);
    d.SetChannelMask(4);
    d.SetBufferSize(60000);
    d.SetPreProcessLimit(60000);
    EXPECT_EQ(d.Frequency(), 44100);
    EXPECT_EQ(d.BitsPerSample(), 16);
    EXPECT_EQ(d.Channels(), 2);
    EXPECT_EQ(d.DevNr(), -1);
    EXPECT_EQ(d.ChannelMask(), 3u);
    EXPECT_EQ(d.BufferSize(), 176400);
    EXPECT_EQ(d.GetPreProcessLimit(), 100000);
}

TEST_F(WavOutMMDiscarding, OpenFailsWithAReasonAndLeavesTheDeviceClosed)
{
    struct Row {
        const char* Name;
        int DevNr, Bits;
    };
    for (const Row& r : {Row{"device number beyond the list", 999, 16}, Row{"12-bit samples", -1, 12}}) {
        SCOPED_TRACE(r.Name);
        TWavOutMM d;
        d.SetDevNr(r.DevNr);
        d.SetBitsPerSample(r.Bits);
        d.SetOpen(true);
        EXPECT_FALSE(d.Open());
        EXPECT_FALSE(d.LastError().empty());
        d.SetStart(true);
        EXPECT_FALSE(d.Start());
        EXPECT_FALSE(d.WriteBytes(Bytes(Pattern(400))));
    }
}

// The discarding device plays everything at once once it runs, so the moment playback begins
// shows in the byte count.
TEST_F(WavOutMMDiscarding, PlaybackBeginsOnTheFirstTrigger)
{
    struct Row {
        const char* Name;
        int64_t Ring, Limit;
        std::vector<int64_t> Writes;   // WriteBytes sizes; all but a refused last one are taken
        bool LastRefused;
        bool Poll;
        int64_t ExpectFirstCount;   // ByteCount at the first reading (the trigger fires there)
        int64_t ExpectSecondCount;
    };
    const Row rows[] = {
        {"queue reaches the limit: begins at the next position reading",
         176400,
         100000,
         {60000, 60000},
         false,
         false,
         0,
         120000},
        {"below the limit: does not begin", 176400, 100000, {60000}, false, false, 0, 0},
        {"ring full while waiting: begins at once", 176400, 176400, {60000, 60000, 60000}, true, false, 120000, 120000},
        {"poll begins without waiting for the limit", 176400, 176400, {6000}, false, true, 6000, 6000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TOpenedDevice o(44100, 16, 2, r.Ring, r.Limit);
        TWavOutMM& d = o.device;
        ASSERT_TRUE(d.Start()) << d.LastError();
        EXPECT_FALSE(d.GetEmpty());
        for (size_t i = 0; i < r.Writes.size(); ++i)
            EXPECT_EQ(d.WriteBytes(Bytes(Pattern(size_t(r.Writes[i])))), !(r.LastRefused && i + 1 == r.Writes.size()));
        if (r.Poll)
            d.Poll();
        EXPECT_EQ(d.GetByteCount(), r.ExpectFirstCount);
        EXPECT_EQ(d.GetByteCount(), r.ExpectSecondCount);
        EXPECT_EQ(d.GetEmpty(), r.ExpectSecondCount > 0);
    }
}

TEST_F(WavOutMMDiscarding, WritesAndPeeksWithinTheRing)
{
    TOpenedDevice o(44100, 16, 2, 24000, 24000);
    TWavOutMM& d = o.device;
    ASSERT_TRUE(d.Start()) << d.LastError();
    EXPECT_FALSE(d.WriteBytes(Bytes(Pattern(24004))));   // larger than the ring
    EXPECT_FALSE(d.WriteBytes(Bytes(Pattern(402))));     // not whole frames
    EXPECT_FALSE(d.WriteBytes(Bytes(Pattern(0))));

    // While the pre-buffer fills, nothing plays: the queue is what a peek sees.
    const std::vector<std::byte> data = Pattern(20000);
    ASSERT_TRUE(d.WriteBytes(Bytes(data)));
    EXPECT_EQ(d.GetPreProcess(), 20000);
    std::vector<std::byte> peek(16000);
    EXPECT_TRUE(d.PeekBytes(peek));   // the bytes about to play
    EXPECT_TRUE(std::equal(peek.begin(), peek.end(), data.begin()));
    std::vector<std::byte> tooMany(20004);
    EXPECT_FALSE(d.PeekBytes(tooMany));
    EXPECT_EQ(d.GetBufferByteCount(), 20000);
    EXPECT_EQ(d.GetBufferPosition(), 5000);

    EXPECT_FALSE(d.WriteBytes(Bytes(Pattern(4000))));   // would fill the ring: playback begins
    EXPECT_EQ(d.GetByteCount(), 20000);

    d.SetStart(false);   // stopping forgets the queue
    EXPECT_EQ(d.GetPreProcess(), 0);
    EXPECT_EQ(d.GetByteCount(), 0);
    d.SetStart(true);
    EXPECT_EQ(d.GetBufferByteCount(), 0);
    EXPECT_FALSE(d.GetEmpty());
    EXPECT_FALSE(d.WriteBytes(Bytes(Pattern(24000))));   // the whole ring can never be queued
}

// A block answered with true belongs to the device even when it was held back: it must play
// although the owner writes nothing more, and the device is not empty before it has.
TEST_F(WavOutMMDiscarding, HeldBackLastBlockPlaysWithoutAnotherWrite)
{
    TOpenedDevice o(44100, 16, 2, 24000, 24000);
    TWavOutMM& d = o.device;
    ASSERT_TRUE(d.Start()) << d.LastError();
    const std::vector<TStereoSample> block(1000, TStereoSample{0.25f, -0.25f});
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(d.WriteFloat(block));   // the sixth does not fit: held back
    EXPECT_EQ(d.GetBufferByteCount(), 20000);
    EXPECT_TRUE(d.GetEmpty());
    EXPECT_EQ(d.GetBufferByteCount(), 24000);
    EXPECT_EQ(d.GetByteCount(), 24000);
}

// Playback of many hours must neither stop nor wrap its clock: push more than 2^32 bytes.
TEST_F(WavOutMMDiscarding, CountersPassFourGigabytesWithoutWrapping)
{
    TOpenedDevice o(44100, 16, 2, 6000000, 6000000);
    TWavOutMM& d = o.device;
    ASSERT_TRUE(d.Start()) << d.LastError();
    const std::vector<std::byte> block(5999996);
    d.Poll();
    int64_t total = 0;
    while (total <= (int64_t(1) << 32)) {
        ASSERT_TRUE(d.WriteBytes(block)) << "at " << total;
        total += int64_t(block.size());
    }
    EXPECT_EQ(d.GetBufferByteCount(), total);
    EXPECT_EQ(d.GetByteCount(), total);
    EXPECT_EQ(d.GetPosition(), total / 4);
    EXPECT_EQ(d.GetTime(), int64_t(std::nearbyint(double(total) * 1000.0 / 176400.0)));
    EXPECT_TRUE(d.GetEmpty());
}

// What the device plays must be exactly the frames given, in the device's PCM format. The
// expected bytes come from integer sample values chosen so that value / full scale is exact.
struct CaptureCase {
    const char* Name;
    int Bits, Channels;
    size_t Block;   // frames per WriteFloat; some rows exceed the ring
};

void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.Name; }   // names the row

class WavOutMMCapture : public testing::TestWithParam<CaptureCase> {
protected:
    TAlsaTestConfig config;
};

TEST_P(WavOutMMCapture, FileHoldsExactlyTheFramesGiven)
{
    const CaptureCase& c = GetParam();
    const std::string file = config.File("out.raw");
    config.Use(TAlsaTestConfig::DefaultIntoFile(file));

    // Integer values k of the width's range (for 32 bits those of a 24-bit grid, scaled by 256),
    // extremes first, then a scattered walk through the range.
    const int valueBits = c.Bits == 32 ? 24 : c.Bits;
    const int64_t half = int64_t(1) << (valueBits - 1);
    const size_t count = 30000;
    std::vector<TStereoSample> frames;
    std::string expected;
    const auto put = [&](int64_t k) {
        const int64_t v = c.Bits == 8 ? k + 128 : c.Bits == 32 ? k * 256 : k;
        for (int b = 0; b < c.Bits / 8; ++b)
            expected.push_back(char(uint64_t(v) >> (8 * b) & 0xFF));
    };
    for (size_t i = 0; i < count; ++i) {
        const int64_t left = i == 0 ? -half : i == 1 ? half - 1 : int64_t(i * 7919 % uint64_t(2 * half)) - half;
        const int64_t right = -left - 1;
        frames.push_back({float(double(left) / double(half)), float(double(right) / double(half))});
        put(left);
        if (c.Channels == 2)
            put(right);
    }

    {
        TOpenedDevice o(44100, c.Bits, c.Channels, 24000);
        ASSERT_TRUE(o.device.Start()) << o.device.LastError();
        ASSERT_TRUE(OutMMFeed(o.device, frames, c.Block));
        EXPECT_EQ(o.device.GetBufferPosition(), int64_t(count));
    }
    const std::string captured = ReadFileBytes(file);
    ASSERT_EQ(captured.size(), expected.size());
    EXPECT_TRUE(captured == expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, WavOutMMCapture,
                         testing::Values(CaptureCase{"U8Mono", 8, 1, 1000}, CaptureCase{"S16Stereo", 16, 2, 1000},
                                         CaptureCase{"S16Mono", 16, 1, 441}, CaptureCase{"S24Stereo", 24, 2, 1000},
                                         CaptureCase{"S32Stereo", 32, 2, 1000},
                                         CaptureCase{"S16StereoBlocksLargerThanTheRing", 16, 2, 10000},
                                         CaptureCase{"S32StereoBlocksLargerThanTheRing", 32, 2, 7001}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Played through a sink of the test's own: the position moves at the rate the sink plays, and
// the device reports empty only once the data has run out. Both are measured on the sink's clock
// (the frames its monitor has given), so a server that runs late on a busy machine plays late
// and the position must follow what it played, not the wall clock.
TEST(WavOutMMPaced, PositionFollowsTheRealRateAndEmptyComesAfterTheData)
{
    const TOwnPulseServer server;
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TPulseTestSink sink("arv_paced");
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    TAlsaTestConfig config;
    config.Use("pcm.!default { type pulse\n device \"" + sink.Name() + "\" }\n");
    TSinkMonitor monitor(sink);
    ASSERT_TRUE(monitor.Why().empty()) << monitor.Why();
    const auto sinkSeconds = [&monitor] { return double(monitor.Samples().size() / 2) / 44100.0; };

    const int rate = 44100;
    std::vector<TStereoSample> frames(size_t(rate) * 5 / 2);
    for (size_t i = 0; i < frames.size(); ++i) {
        const float v = 0.1f * float(std::sin(2 * std::numbers::pi * 440.0 * double(i) / rate));
        frames[i] = {v, v};
    }
    TOpenedDevice o(rate, 16, 2, rate * 4 / 2, rate * 4 / 10);   // 0.5 s ring, 0.1 s pre-buffer
    TWavOutMM& d = o.device;
    ASSERT_TRUE(d.Start()) << d.LastError();

    // Once the ring is full the feeder runs at the pace of playback. The rate is measured from a
    // quarter second in, past the settling of the server's latency.
    double firstAt = -1;
    int64_t firstPosition = 0;
    size_t at = 0;
    const size_t block = 2205;
    while (at < frames.size()) {
        const size_t n = std::min(block, frames.size() - at);
        if (d.WriteFloat(std::span(frames.data() + at, n))) {
            at += n;
            continue;
        }
        if (firstAt < 0) {
            if (const int64_t position = d.GetPosition(); position >= rate / 4) {
                firstPosition = position;
                firstAt = sinkSeconds();
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    const int64_t lastPosition = d.GetPosition();
    const double lastAt = sinkSeconds();
    const double queuedSeconds = double(d.GetPreProcess()) / (4.0 * rate);
    ASSERT_GT(firstPosition, 0);
    ASSERT_GT(lastAt - firstAt, 1.0);
    const double measuredRate = double(lastPosition - firstPosition) / (lastAt - firstAt);
    EXPECT_NEAR(measuredRate, rate, rate * 0.25);
    EXPECT_FALSE(d.GetEmpty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return d.GetEmpty(); }, PatienceMs));
    EXPECT_GT(sinkSeconds() - lastAt, queuedSeconds * 0.5);
    EXPECT_EQ(d.GetPosition(), int64_t(frames.size()));
}
