#include "filterengines/click/ClickRepair.h"

#include "support/Clicks.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

void Fill(TClickRepair& r, const std::vector<float>& x)
{
    r.SetBufferSize(int32_t(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        r.SetSample(int32_t(i), x[i]);
}

std::vector<float> Contents(const TClickRepair& r)
{
    std::vector<float> x(static_cast<size_t>(r.BufferSize()));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = r.GetSample(int32_t(i));
    return x;
}

TEST(ClickRepair, AnalysisSizesFollowTheRate)
{
    const struct {
        int32_t Rate, Click, Pop;
    } rows[] = {
        {22050, 1024, 4096}, {44100, 2048, 8192}, {48000, 2048, 8192}, {96000, 4096, 16384}, {192000, 8192, 32768}};
    TClickRepair r;
    for (const auto& row : rows) {
        r.SetFrequency(row.Rate);
        EXPECT_EQ(r.ClickFFTSize(), row.Click) << row.Rate;
        EXPECT_EQ(r.PopFFTSize(), row.Pop) << row.Rate;
    }
}

TEST(ClickRepair, BufferGrowsAndReadsZeroOutside)
{
    TClickRepair r;
    r.SetBufferSize(10);
    r.SetSample(9, 1.5f);
    r.SetSample(10, 2.0f);   // outside: ignored
    EXPECT_EQ(r.GetSample(9), 1.5f);
    EXPECT_EQ(r.GetSample(10), 0.0f);
    EXPECT_EQ(r.GetSample(-1), 0.0f);
    r.SetBufferSize(4);
    r.SetBufferSize(10);
    EXPECT_EQ(r.GetSample(9), 1.5f);   // the storage never shrinks
}

struct RepairCase {
    const char* Name;
    bool Pop;
    int32_t Position;   // of the disturbance in the buffer; -1: centred
    int32_t Width;
    float Height;
    double MinGainDb;   // the least improvement of the SNR against the clean signal; NaN: not
                        // measured (at the block's very edges the analysis window leaves little)
};

class RepairOfAKnownSpan : public testing::TestWithParam<RepairCase> {};

// The span is handed over as the detectors report it: half its measure before the peak (the
// onset, here) and the whole measure after it. The repaired buffer is closer to the clean one
// than the damaged buffer was, and only the widened span changed. A span at the very start or
// end of the buffer has no room to fade in or out; it is repaired all the same.
TEST_P(RepairOfAKnownSpan, BringsTheSignalCloseToTheCleanOne)
{
    const RepairCase& c = GetParam();
    TClickRepair r;
    r.Pop = c.Pop;
    const int32_t n = r.AnalysisSize();
    const std::vector<float> clean = MusicLikeSignal(n, 44100, 21);
    const TDisturbance d{c.Position < 0 ? n / 2 : c.Position, c.Width, c.Height, c.Pop};
    std::vector<float> damaged = clean;
    Inject(damaged, d, 44100, 8);
    Fill(r, damaged);

    const int32_t first = std::max<int32_t>(int32_t(d.Position) - d.Width / 2, 0);
    const int32_t last = std::min<int32_t>(int32_t(d.Position) + d.Width, n - 1);
    ASSERT_TRUE(r.RepairRange(first, last));
    const std::vector<float> repaired = Contents(r);
    for (const float v : repaired)
        ASSERT_TRUE(std::isfinite(v));
    if (!std::isnan(c.MinGainDb)) {
        EXPECT_GT(SnrDb(clean, repaired), SnrDb(clean, damaged) + c.MinGainDb);
    }
    const int32_t margin = n / 64;
    EXPECT_EQ(r.ChangedFirst(), std::max<int32_t>(first - margin, 0));
    EXPECT_EQ(r.ChangedLast(), std::min<int32_t>(last + margin, n - 1));
    // The audio around the disturbance survives the repair: it is not faded out with it.
    double error = 0, signal = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i < r.ChangedFirst() || i > r.ChangedLast()) {
            EXPECT_EQ(repaired[size_t(i)], damaged[size_t(i)]) << i;
        } else if (i < d.Position || i > d.End()) {
            error += std::pow(repaired[size_t(i)] - clean[size_t(i)], 2);
            signal += std::pow(clean[size_t(i)], 2);
        }
    }
    EXPECT_LT(error, 0.25 * signal);
}

INSTANTIATE_TEST_SUITE_P(Table, RepairOfAKnownSpan,
                         testing::Values(RepairCase{"ClickInTheMiddle", false, -1, 60, 0.7f, 10.0},
                                         RepairCase{"ShortClick", false, -1, 22, 0.4f, 10.0},
                                         RepairCase{"NoRoomToFadeInAtTheStart", false, 0, 40, 0.7f, NAN},
                                         RepairCase{"NoRoomToFadeOutAtTheEnd", false, 2048 - 40, 40, 0.7f, NAN},
                                         RepairCase{"PopInTheMiddle", true, -1, 400, 0.6f, 10.0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Whatever the span, a refused repair gives the block back bit for bit, and a kept one changes
// nothing outside the span it reports. The signal turns from a whisper to loud at the span:
// taking the span's spectrum off such a block can make the span louder, which is refused.
TEST(ClickRepair, RefusedRepairRestoresTheBlockExactly)
{
    TClickRepair r;
    std::vector<float> x(2048);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i % 2 ? 1.0f : -1.0f) * (i > 1100 ? 0.3f : 0.003f);
    int refused = 0;
    for (int32_t first = 950; first < 1150; first += 7)
        for (const int32_t length : {10, 60, 150}) {
            Fill(r, x);
            const bool kept = r.RepairRange(first, first + length);
            const std::vector<float> y = Contents(r);
            if (!kept) {
                ++refused;
                ASSERT_EQ(y, x) << first << " " << length;
                continue;
            }
            for (int32_t i = 0; i < 2048; ++i) {
                if (i < r.ChangedFirst() || i > r.ChangedLast()) {
                    ASSERT_EQ(y[size_t(i)], x[size_t(i)]) << first << " " << length << " " << i;
                }
            }
        }
    EXPECT_GT(refused, 0);
}

TEST(ClickRepair, ABufferShorterThanTheAnalysisIsNotRepaired)
{
    TClickRepair r;
    const std::vector<float> x = SeededNoise(1000, 1);
    Fill(r, x);
    EXPECT_FALSE(r.RepairRange(400, 420));
    EXPECT_EQ(Contents(r), x);
}

TEST(ClickRepair, DetectAndRepairFindsTheClickItself)
{
    TClickRepair r;
    const int32_t n = r.PopFFTSize();
    const std::vector<float> clean = MusicLikeSignal(n, 44100, 2);
    std::vector<float> damaged = clean;
    InjectClick(damaged, {3000, 50, 0.8f, false}, 4);
    Fill(r, damaged);
    ASSERT_TRUE(r.DetectAndRepair());
    EXPECT_GT(SnrDb(clean, Contents(r)), SnrDb(clean, damaged) + 10.0);
    EXPECT_LE(r.ChangedFirst(), 3000);
    EXPECT_GE(r.ChangedLast(), 3000 + 20);
}

TEST(ClickRepair, DetectAndRepairLeavesSilenceAlone)
{
    TClickRepair r;
    Fill(r, std::vector<float>(size_t(r.PopFFTSize()), 0.0f));
    EXPECT_FALSE(r.DetectAndRepair());
}

// A located span longer than 10 ms is repaired with the pop analysis; the mode reads the same
// afterwards.
TEST(ClickRepair, DetectAndRepairKeepsTheModeOfTheCaller)
{
    TClickRepair r;
    const int32_t n = r.PopFFTSize();
    const std::vector<float> clean = MusicLikeSignal(n, 44100, 6);
    std::vector<float> damaged = clean;
    const std::vector<float> burst = Sine(900, 7000, 44100, 0.5);   // 20 ms of whistle
    for (size_t i = 0; i < burst.size(); ++i)
        damaged[4000 + i] += burst[i];
    Fill(r, damaged);
    ASSERT_TRUE(r.DetectAndRepair());
    EXPECT_FALSE(r.Pop);
    EXPECT_LE(r.ChangedFirst(), 4000);
    EXPECT_GE(r.ChangedLast(), 4899);
}

}   // namespace
