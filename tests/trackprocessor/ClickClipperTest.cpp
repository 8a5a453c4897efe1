#include "trackprocessor/ClickClipper.h"

#include "support/Clicks.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;

std::vector<float> Clip(const std::vector<float>& aX)
{
    TClickClipper clipper(Rate);
    std::vector<float> y;
    for (const float v : aX)
        y.push_back(clipper.Process(v));
    return y;
}

// The largest |output - input delayed| within First .. Last of the input's time.
double LargestChange(const std::vector<float>& aIn, const std::vector<float>& aOut, int64_t aFirst, int64_t aLast,
                     int64_t aDelay)
{
    double worst = 0;
    for (int64_t i = aFirst; i <= aLast; ++i)
        worst = std::max(worst, double(std::fabs(aOut[size_t(i + aDelay)] - aIn[size_t(i)])));
    return worst;
}

// A burst of Width samples on a quiet tone: short ones that stand out are clipped, the tone passes
// untouched (delayed by 13 ms) away from them, and a burst longer than 3 ms is left as sound.
struct TBurstCase {
    const char* Name;
    int32_t Width;
    float Height;
    bool Clipped;
};
void PrintTo(const TBurstCase& c, std::ostream* os) { *os << c.Name; }
class ClickClipperBurst : public testing::TestWithParam<TBurstCase> {};

TEST_P(ClickClipperBurst, ClipsOnlyShortImpulses)
{
    const TBurstCase& c = GetParam();
    std::vector<float> x = Sine(Rate, 1000, Rate, 0.02);
    const TDisturbance click{Rate / 2, c.Width, c.Height, false};
    for (int32_t n = 0; n < c.Width; ++n)
        x[size_t(click.Position + n)] += (n % 2 ? -1.0f : 1.0f) * c.Height;
    const std::vector<float> y = Clip(x);
    const int64_t delay = 13 * 44;
    ASSERT_EQ(TClickClipper(Rate).Delay(), delay);
    double burstOut = 0;
    for (int64_t i = click.Position; i <= click.End(); ++i)
        burstOut = std::max(burstOut, double(std::fabs(y[size_t(i + delay)])));
    if (c.Clipped)
        EXPECT_LE(burstOut, 0.02);
    else
        EXPECT_GT(burstOut, c.Height);
    // Away from the burst (and before the first full 13 ms) the tone is only delayed.
    EXPECT_EQ(LargestChange(x, y, delay, click.Position - 2 * delay, delay), 0.0);
    EXPECT_EQ(LargestChange(x, y, click.End() + 2 * delay, Rate - delay - 1, delay), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Table, ClickClipperBurst,
                         testing::Values(TBurstCase{"OneSample", 1, 0.5f, true},
                                         TBurstCase{"OneMillisecond", 44, 0.5f, true},
                                         TBurstCase{"TwoMilliseconds", 88, 0.3f, true},
                                         TBurstCase{"TenMilliseconds", 441, 0.3f, false},
                                         TBurstCase{"TooLowToStandOut", 20, 0.03f, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ClickClipper, ResetForgetsThePast)
{
    TClickClipper clipper(Rate);
    for (int i = 0; i < 1000; ++i)
        clipper.Process(0.5f);
    clipper.Reset();
    for (int i = 0; i < clipper.Delay(); ++i)
        EXPECT_EQ(clipper.Process(0.0f), 0.0f) << i;
}

// Below 1 kHz a millisecond holds no whole sample; the clipper still runs, with one-frame blocks.
TEST(ClickClipper, WorksAtVeryLowRates)
{
    TClickClipper clipper(400);
    EXPECT_EQ(clipper.Delay(), 13);
    float last = 0;
    for (int i = 0; i < 100; ++i)
        last = clipper.Process(0.1f);
    EXPECT_FLOAT_EQ(last, 0.1f);
}

}   // namespace
