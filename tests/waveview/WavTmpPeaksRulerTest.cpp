#include "waveview/WavTmpPeaksRuler.h"

#include "waveview/WavTmpPeaksPaint.h"

#include <gtest/gtest.h>

namespace {

// 13:45:00 on some day, as a date-time value.
const double Afternoon = 45000.0 + (13 * 3600 + 45 * 60) / 86400.0;

struct TimeCase {
    const char* Name;
    int64_t Ms;
    bool Long;
    double StartTime;
    const char* Text;
};

class RulerTimeText : public testing::TestWithParam<TimeCase> {};

TEST_P(RulerTimeText, Formats)
{
    const TimeCase& c = GetParam();
    EXPECT_EQ(FormatRulerTime(c.Ms, c.Long, c.StartTime), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Table, RulerTimeText,
                         testing::Values(TimeCase{"Short", 61001, false, 0, "01:01"},
                                         TimeCase{"Long", 61001, true, 0, "01:01.001"},
                                         TimeCase{"MinutesNotWrapped", 6000000, false, 0, "100:00"},
                                         TimeCase{"ClockShort", 49501000, false, Afternoon, "13:45:01"},
                                         TimeCase{"ClockLong", 49501250, true, Afternoon, "13:45:01.250"},
                                         TimeCase{"HoursNotWrapped", 90000000, false, Afternoon, "25:00:00"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RulerTime, TimeOfDayOfADateTime)
{
    EXPECT_EQ(TimeOfDayMs(Afternoon), 49500000);
    EXPECT_EQ(TimeOfDayMs(45000.75), 64800000);
    EXPECT_EQ(TimeOfDayMs(0), 0);
    EXPECT_EQ(TimeOfDayMs(-3.5), 0);
}

TEST(RulerTime, MinorIntervalsFollowTheFirstDigitOfTheStep)
{
    const std::pair<int32_t, int> cases[] = {{60000, 6}, {120000, 5}, {300, 3},    {1000, 5},
                                             {2, 4},     {50, 5},     {3000000, 3}};
    for (const auto& [step, intervals] : cases)
        EXPECT_EQ(RulerMinorIntervals(step), intervals) << step;
}

// Seven pixels per character, but the two width samples of the plain ruler measure exactly 55
// and 35 pixels, so that a long label slot is 60 pixels and a short one 40.
TRulerTextMetrics FixedMetrics()
{
    return {[](const std::string& aText) {
                if (aText == "00:00.000")
                    return 55;
                if (aText == "00:00")
                    return 35;
                return int(aText.size()) * 7;
            },
            10};
}

TEST(RulerLayout, TenSecondsOnSixHundredPixels)
{
    const TTimeRulerMarks marks = LayoutTimeRuler({0, 0, 599, 19}, 0, 441000, 44100, 0, FixedMetrics());
    EXPECT_EQ(marks.LabelY, 10);
    ASSERT_EQ(marks.Count, 50);   // ten seconds, four minor marks before each major one
    // Minor marks every 200 ms, no text; the major ones labelled in seconds.
    EXPECT_TRUE(marks.Marks[0].Text.empty());
    EXPECT_EQ(marks.Marks[0].TickX, 12);
    EXPECT_EQ(marks.Marks[3].TickX, 48);
    EXPECT_EQ(marks.Marks[4].Text, "00:01");
    EXPECT_EQ(marks.Marks[4].TickX, 60);
    EXPECT_EQ(marks.Marks[4].LabelX, 60 - 35 / 2);
    EXPECT_EQ(marks.Marks[49].Text, "00:10");
    EXPECT_EQ(marks.Marks[49].TickX, 600);   // beyond the right edge: kept, not drawn
}

TEST(RulerLayout, ClockTimeWithAStartTime)
{
    const TTimeRulerMarks clock = LayoutTimeRuler({0, 0, 1199, 19}, 0, 441000, 44100, Afternoon, FixedMetrics());
    ASSERT_GE(clock.Count, 5);
    EXPECT_EQ(clock.Marks[4].Text, "13:45:01");
    EXPECT_EQ(clock.Marks[9].Text, "13:45:02");
    // Without a clock the shorter labels fit half-second steps, labelled with milliseconds.
    const TTimeRulerMarks plain = LayoutTimeRuler({0, 0, 1199, 19}, 0, 441000, 44100, 0, FixedMetrics());
    EXPECT_EQ(plain.Marks[4].Text, "00:00.500");
}

TEST(RulerLayout, MarksBeforeTheViewAreLeftOut)
{
    // The view starts at 0.3 s: the first mark is the minor one at 0.4 s.
    const TTimeRulerMarks marks = LayoutTimeRuler({0, 0, 599, 19}, 13230, 454230, 44100, 0, FixedMetrics());
    ASSERT_GT(marks.Count, 0);
    EXPECT_TRUE(marks.Marks[0].Text.empty());
    EXPECT_EQ(marks.Marks[0].TickX, 6);
    EXPECT_EQ(marks.Marks[3].Text, "00:01");
}

TEST(RulerLayout, TooShortForAnyStepShowsTheStartTimeOnly)
{
    const TTimeRulerMarks marks = LayoutTimeRuler({5, 0, 599, 19}, 44100, 44110, 44100, 0, FixedMetrics());
    EXPECT_EQ(marks.Count, 0);
    EXPECT_EQ(marks.Marks[0].Text, "00:01.000");
    EXPECT_EQ(marks.Marks[0].LabelX, 7);
}

TEST(RulerLayout, TooManyMarksTakeTheNextStep)
{
    // Six-pixel slots ask for 100 ms steps, 500 marks; 200 ms steps give 200.
    const TRulerTextMetrics narrow{[](const std::string&) { return 1; }, 10};
    const TTimeRulerMarks marks = LayoutTimeRuler({0, 0, 599, 19}, 0, 441000, 44100, 0, narrow);
    ASSERT_EQ(marks.Count, 200);
    EXPECT_EQ(marks.Marks[3].Text, "00:00.200");
    EXPECT_EQ(marks.Marks[199].Text, "00:10.000");
}

TEST(RulerLayout, NoMarksWithoutRoomOrRange)
{
    EXPECT_EQ(LayoutTimeRuler({0, 0, 39, 19}, 0, 441000, 44100, 0, FixedMetrics()).Count, 0);
    EXPECT_EQ(LayoutTimeRuler({0, 0, 599, 19}, 100, 100, 44100, 0, FixedMetrics()).Count, 0);
    EXPECT_EQ(LayoutTimeRuler({0, 0, 599, 19}, 0, 1000, 0, 0, FixedMetrics()).Count, 0);
    EXPECT_TRUE(LayoutTimeRuler({0, 0, 39, 19}, 0, 441000, 44100, 0, FixedMetrics()).Marks[0].Text.empty());
}

struct ScaleCase {
    const char* Name;
    bool Db;
    int Half;
    std::vector<std::pair<int, std::string>> Levels;
};

class AmplitudeScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(AmplitudeScale, LevelsAndLabels)
{
    const ScaleCase& c = GetParam();
    const std::vector<TScaleLevel> levels = c.Db ? DbScaleLevels(c.Half) : PercentScaleLevels(c.Half);
    std::vector<std::pair<int, std::string>> got;
    for (const TScaleLevel& l : levels)
        got.emplace_back(l.Offset, l.Label);
    EXPECT_EQ(got, c.Levels);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AmplitudeScale,
    testing::Values(ScaleCase{"DbFiftyPixels", true, 25, {{18, "-3dB"}, {6, "-12dB"}}},
                    ScaleCase{"DbHundredPixels", true, 50, {{35, "-3dB"}, {18, "-9dB"}, {5, "-20dB"}}},
                    ScaleCase{"DbFourHundredPixels",
                              true,
                              200,
                              {{142, "-3dB"}, {100, "-6dB"}, {71, "-9dB"}, {50, "-12dB"}, {20, "-20dB"}}},
                    ScaleCase{"PercentFourHundredPixels",
                              false,
                              200,
                              {{0, "0%"}, {40, "20%"}, {80, "40%"}, {120, "60%"}, {160, "80%"}}},
                    ScaleCase{"PercentHundredPixels", false, 50, {{0, "0%"}, {25, "50%"}}},
                    ScaleCase{"PercentTinyFallsBackToFifty", false, 10, {{0, "0%"}, {5, "50%"}}}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
