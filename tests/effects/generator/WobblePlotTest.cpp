/*
 * Checks the arithmetic that turns levels and frequency bins into pixel positions for the wobble
 * response plot. Each test builds a plot from a box size, a lowest level, a linear or logarithmic
 * axis and a sample rate, then compares edges, rows, columns, labels or curve points with fixed
 * numbers. No window or paint device is involved, so positions can be compared as exact integers.
 * The frequency grid runs as a table over three rates.
 */
#include "effects/generator/WobblePlot.h"

#include "effects/generator/WobbleMonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> PlotLabels(const std::vector<TWobbleGridLine>& aLines)
{
    std::vector<std::string> labels;
    for (const TWobbleGridLine& line : aLines)
        labels.push_back(line.Label);
    return labels;
}

// Labels holds the lines in the order the plot returns them, which is not by position: on a
// logarithmic axis the lines below the first step come after the highest one, as in 11 kHz
// followed by 0.5 kHz.
struct FrequencyGridCase {
    const char* Name;
    int Rate;
    bool Log;
    std::vector<std::string> Labels;
};

void PrintTo(const FrequencyGridCase& c, std::ostream* os) { *os << c.Name; }

class WobbleFrequencyGrid : public testing::TestWithParam<FrequencyGridCase> {};

}   // namespace

// A box of 801 x 401 pixels from +20 dB down to -140 dB: 8 decades of 50 pixels. The level lines
// stand every 20 dB from 0 dB down and leave the bottom 10 pixels free; a level below the range,
// silence included, lies on the bottom row.
TEST(WobblePlot, LevelsRunFromPlus20dBToTheMonitorRange)
{
    const TWobblePlot plot(801, 401, -140, false, 44100);
    EXPECT_EQ(plot.Right(), 800);
    EXPECT_EQ(plot.Bottom(), 400);
    // Level 1 is 0 dB, 20 dB under the top edge: 20 * 400 / 160 gives row 50. Level 1e-8 is -160
    // dB, below the range, and is held at row 400.
    EXPECT_EQ(plot.Y(10), 0);
    EXPECT_EQ(plot.Y(1), 50);
    EXPECT_EQ(plot.Y(0.1), 100);
    EXPECT_EQ(plot.Y(1e-8), 400);
    EXPECT_EQ(plot.Y(0), 400);
    EXPECT_EQ(plot.X(0), 0);
    EXPECT_EQ(plot.X(1024), 400);
    EXPECT_EQ(plot.X(WobbleBins), 800);
    EXPECT_EQ(TWobblePlot(801, 401, -140, true, 44100).X(WobbleBins), 800);

    const std::vector<TWobbleGridLine> lines = plot.LevelLines();
    EXPECT_EQ(PlotLabels(lines), (std::vector<std::string>{" 0 dB ", " -20 dB ", " -40 dB ", " -60 dB ", " -80 dB ",
                                                           " -100 dB ", " -120 dB "}));
    EXPECT_EQ(lines.front().Pos, 50);
    // -120 dB is 140 dB under the top, row 350. A line for -140 dB would fall on row 400, inside
    // the free strip, so the list ends before it.
    EXPECT_EQ(lines.back().Pos, 350);

    // A curve repeats its first bin's point at bin 0.
    std::vector<double> levels(WobbleBins, 0.0);
    // Bin 0 itself stays silent and would lie on row 400, so finding it equal to bin 1 proves that
    // the point is copied.
    levels[1] = 1;
    const std::vector<TWobblePoint> curve = plot.Curve(levels);
    ASSERT_EQ(curve.size(), size_t(WobbleBins));
    EXPECT_EQ(curve[0], curve[1]);
    EXPECT_EQ(curve[1].Y, 50);
    EXPECT_EQ(curve[2].Y, 400);
}

// A box too small still has 10 pixels each way.
TEST(WobblePlot, ASmallBoxKeepsTenPixels)
{
    // By the rule of size minus one the edges would be 2 and -1; both are raised to 10.
    const TWobblePlot plot(3, 0, -40, false, 44100);
    EXPECT_EQ(plot.Right(), 10);
    EXPECT_EQ(plot.Bottom(), 10);
}

TEST_P(WobbleFrequencyGrid, LinesStepWithTheRate)
{
    const FrequencyGridCase& c = GetParam();
    const TWobblePlot plot(1001, 301, -140, c.Log, c.Rate);
    const std::vector<TWobbleGridLine> lines = plot.FrequencyLines();
    EXPECT_EQ(PlotLabels(lines), c.Labels);
    // Lines on the box edges are excluded. The tightest case is 11 kHz at a rate of 22,050: 11000
    // / 11025 of 1000 pixels is about 997, still inside.
    for (const TWobbleGridLine& line : lines)
        EXPECT_TRUE(line.Pos > 0 && line.Pos < 1000) << line.Label;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WobbleFrequencyGrid,
    testing::Values(FrequencyGridCase{"Rate22050",
                                      22050,
                                      false,
                                      {"1 kHz", "2 kHz", "3 kHz", "4 kHz", "5 kHz", "6 kHz", "7 kHz", "8 kHz", "9 kHz",
                                       "10 kHz", "11 kHz"}},
                    FrequencyGridCase{"Rate22050Log",
                                      22050,
                                      true,
                                      {"1 kHz", "2 kHz", "3 kHz", "4 kHz", "5 kHz", "6 kHz", "7 kHz", "8 kHz", "9 kHz",
                                       "10 kHz", "11 kHz", "0.5 kHz", "0.2 kHz", "0.1 kHz"}},
                    FrequencyGridCase{"Rate44100",
                                      44100,
                                      false,
                                      {"2 kHz", "4 kHz", "6 kHz", "8 kHz", "10 kHz", "12 kHz", "14 kHz", "16 kHz",
                                       "18 kHz", "20 kHz", "22 kHz"}},
                    FrequencyGridCase{"Rate96000Log",
                                      96000,
                                      true,
                                      {"5 kHz", "10 kHz", "15 kHz", "20 kHz", "25 kHz", "30 kHz", "35 kHz", "40 kHz",
                                       "45 kHz", "2 kHz", "1 kHz", "0.5 kHz"}}),
    [](const auto& info) { return std::string(info.param.Name); });
