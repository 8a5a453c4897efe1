#include "filterengines/click/ClickFilterScan.h"

#include "support/Clicks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TDetection {
    int Channel;
    int64_t Start, End, Peak;
};

// Drives a scan over two channels as its owner does and records what it reports. The repair
// event answers `repaired` without touching the audio, so a click stays where it was.
struct ScanDriver {
    TClickFilterScan scan;
    std::vector<TDetection> detections;
    std::vector<int64_t> positions;   // the position before every frame fed
    bool repaired = true;

    explicit ScanDriver(int32_t aRate, TClickFilterScan::TDetectorKind aKind = TClickFilterScan::TDetectorKind::Click)
    {
        scan.SetSampleRate(aRate);
        scan.SetDetectorKind(aKind);
        scan.OnDetect = [this](int c, int64_t s, int64_t e, int64_t p) {
            detections.push_back({c, s, e, p});
            return repaired;
        };
    }

    void Run(const std::vector<float>& aLeft, const std::vector<float>& aRight, TFrameRange aRange,
             TChannelChoice aChannels, bool aMultiPass)
    {
        scan.Start(aRange, aChannels, aMultiPass);
        for (int guard = 0; scan.Position() <= aRange.End && guard < 10000000; ++guard) {
            const size_t i = size_t(scan.Position());
            positions.push_back(scan.Position());
            scan.ProcessFrame({aLeft[i], aRight[i]});
        }
    }
};

std::vector<float> WithClicks(int64_t n, double aRate, const std::vector<int64_t>& at, uint32_t aSeed)
{
    std::vector<float> x = MusicLikeSignal(n, aRate, aSeed);
    for (const int64_t p : at)
        InjectClick(x, {p, int32_t(aRate * 0.001), 0.8f, false}, uint32_t(p));
    return x;
}

TEST(ClickFilterScan, DecimatesHighRates)
{
    const struct {
        int32_t Rate, Step;
    } rows[] = {{44100, 1}, {48000, 1}, {96000, 2}, {192000, 4}};
    for (const auto& row : rows) {
        ScanDriver d(row.Rate);
        EXPECT_EQ(d.scan.Step(), row.Step) << row.Rate;
        EXPECT_EQ(d.scan.Detector(0)->Frequency(), row.Rate / row.Step) << row.Rate;
        EXPECT_EQ(d.scan.Detector(1)->Frequency(), row.Rate / row.Step) << row.Rate;
    }
}

// At 96 kHz the detectors work at 48 kHz on every second frame: what they report are even frames,
// and each click is still found where it is.
TEST(ClickFilterScan, ReportsFullRateFramesWhenDecimating)
{
    const int64_t n = 96000;
    const std::vector<int64_t> clicks{30001, 60003};
    const std::vector<float> x = WithClicks(n, 96000, clicks, 2);
    ScanDriver d(96000);
    d.Run(x, x, {0, n - 1}, {false, {true, true}}, false);
    ASSERT_EQ(d.detections.size(), clicks.size());
    for (size_t i = 0; i < clicks.size(); ++i) {
        const TDetection& t = d.detections[i];
        EXPECT_EQ(t.Start % 2, 0);
        EXPECT_EQ(t.Peak % 2, 0);
        EXPECT_EQ(t.End % 2, 0);
        EXPECT_LE(t.Start, clicks[i]);
        EXPECT_GE(t.End, clicks[i] + 4);
    }
}

struct ClickFilterScanChannelCase {
    const char* Name;
    TChannelChoice Channels;
    std::vector<int> Reported;   // channels reported, in order
};

class ScanChannels : public testing::TestWithParam<ClickFilterScanChannelCase> {};

// A channel that is not chosen is never fed to its detector and never reported.
TEST_P(ScanChannels, ReportOnlyTheChosenChannels)
{
    const ClickFilterScanChannelCase& c = GetParam();
    const int64_t n = 44100;
    const std::vector<float> left = WithClicks(n, 44100, {20000}, 4), right = WithClicks(n, 44100, {30000}, 5);
    ScanDriver d(44100);
    d.Run(left, right, {0, n - 1}, c.Channels, false);
    std::vector<int> reported;
    for (const TDetection& t : d.detections)
        reported.push_back(t.Channel);
    EXPECT_EQ(reported, c.Reported);
}

INSTANTIATE_TEST_SUITE_P(Table, ScanChannels,
                         testing::Values(ClickFilterScanChannelCase{"BothChannels", {true, {true, true}}, {0, 1}},
                                         ClickFilterScanChannelCase{"LeftOnly", {true, {true, false}}, {0}},
                                         ClickFilterScanChannelCase{"RightOnly", {true, {false, true}}, {1}},
                                         ClickFilterScanChannelCase{"NoChannel", {true, {false, false}}, {}},
                                         ClickFilterScanChannelCase{"Mono", {false, {true, true}}, {0}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A click that survives its repair is reported again after every jump back, at most four times in
// a row; without multi-pass it is reported once.
TEST(ClickFilterScan, MultiPassRetriesAStubbornClickFourTimes)
{
    const int64_t n = 44100;
    const std::vector<float> x = WithClicks(n, 44100, {20000}, 6);
    ScanDriver once(44100);
    once.Run(x, x, {0, n - 1}, {false, {true, true}}, false);
    EXPECT_EQ(once.detections.size(), 1u);

    ScanDriver multi(44100);
    multi.Run(x, x, {0, n - 1}, {false, {true, true}}, true);
    ASSERT_EQ(multi.detections.size(), 4u);
    for (const TDetection& t : multi.detections)
        EXPECT_NEAR(double(t.Peak), double(multi.detections[0].Peak), 4.0);
    // The scan went back: positions are not monotonic, and never to or before the range start.
    EXPECT_FALSE(std::is_sorted(multi.positions.begin(), multi.positions.end()));
    const int64_t latency = multi.scan.Detector(0)->GetLatency();
    int jumps = 0;
    for (size_t i = 1; i < multi.positions.size(); ++i)
        if (multi.positions[i] < multi.positions[i - 1]) {
            ++jumps;
            EXPECT_GT(multi.positions[i], 0);
            // 50 ms past the repair, then back to 1.5 latencies before its peak (or later).
            EXPECT_GE(multi.positions[i - 1] - multi.detections[0].Peak, 44100 / 20 - latency);
            EXPECT_GE(multi.positions[i], multi.detections[0].Peak - latency * 3 / 2 - 1);
        }
    EXPECT_EQ(jumps, 4);
}

// Near the end of the range the pending jump happens no later than two frames before it.
TEST(ClickFilterScan, JumpsBackBeforeTheRangeEnd)
{
    const int64_t n = 44100;
    const std::vector<float> x = WithClicks(n, 44100, {43000}, 7);
    ScanDriver d(44100);
    d.repaired = true;
    d.Run(x, x, {0, n - 1}, {false, {true, true}}, true);
    ASSERT_FALSE(d.detections.empty());
    bool jumped = false;
    for (size_t i = 1; i < d.positions.size(); ++i)
        if (d.positions[i] < d.positions[i - 1]) {
            jumped = true;
            EXPECT_LE(d.positions[i - 1], n - 1 - 2 + 1);
        }
    EXPECT_TRUE(jumped);
}

// A repair that the owner refuses moves nothing: the scan goes straight on.
TEST(ClickFilterScan, RefusedRepairsCauseNoJump)
{
    const int64_t n = 44100;
    const std::vector<float> x = WithClicks(n, 44100, {20000}, 8);
    ScanDriver d(44100);
    d.repaired = false;
    d.Run(x, x, {0, n - 1}, {false, {true, true}}, true);
    EXPECT_EQ(d.detections.size(), 1u);
    EXPECT_TRUE(std::is_sorted(d.positions.begin(), d.positions.end()));
}

}   // namespace
