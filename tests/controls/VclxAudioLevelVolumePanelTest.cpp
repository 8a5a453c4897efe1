/*
 * Checks a panel that puts a dB scale beside one level meter, or between two in stereo. The
 * scale's label step and minor marks come from free functions that are tested on plain numbers.
 * The panel tests then look at the layout, at the settings passed on to the meters, and at the
 * pixels of a grabbed picture.
 */
#include "controls/VclxAudioLevelVolumePanel.h"

#include "support/Pictures.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {
// Expected scale for a strip of Strip pixels showing Range dB. The label step is the first of 5,
// 10 and 20 dB that gives at least 10 pixels, and stays 20 when none does: 200 * 20 / 1000 = 4.
// Minor marks show at 5 pixels per dB but not at 2.5.
struct StepCase {
    int Strip, Range, Step;
    bool Minor;
};

TEST(AudioLevelScale, LabelStepAndMinorMarksFollowTheRoomPerDB)
{
    const StepCase cases[] = {
        {200, 40, 5, true},                            // 5 pixels per dB
        {100, 40, 5, false},    {60, 40, 10, false},   // 60 * 5 / 40 = 7 < 10
        {30, 40, 20, false},                           // 30 * 10 / 40 = 7 < 10
        {200, 1000, 20, false},
    };
    for (const StepCase& c : cases) {
        EXPECT_EQ(AudioLevelScaleStep(c.Strip, c.Range), c.Step) << c.Strip << "/" << c.Range;
        EXPECT_EQ(AudioLevelScaleMinorMarks(c.Strip, c.Range), c.Minor) << c.Strip << "/" << c.Range;
    }
}

TEST(AudioLevelVolumePanel, StereoSplitsTheInnerWidthAroundTheScale)
{
    TVclxAudioLevelVolumePanel panel;   // 40 wide: 36 inside frame and border
    panel.SetStereo(true);
    ASSERT_NE(panel.Meter(1), nullptr);
    // 10 + 16 + 10 fills the 36 pixels; in mono, further down, it is 20 + 16.
    EXPECT_EQ(panel.Meter(0)->width(), 10);
    EXPECT_EQ(panel.Meter(1)->width(), 10);
    EXPECT_EQ(panel.ScaleRect().width(), 16);
    // QRect::right() is the last column inside the rectangle, so + 1 means the parts touch without
    // a gap.
    EXPECT_EQ(panel.ScaleRect().left(), panel.Meter(0)->geometry().right() + 1);
    EXPECT_EQ(panel.Meter(1)->geometry().left(), panel.ScaleRect().right() + 1);
    panel.SetStereo(false);
    EXPECT_EQ(panel.Meter(1), nullptr);
    EXPECT_EQ(panel.Meter(0)->width(), 20);
    EXPECT_EQ(panel.ScaleRect().width(), 16);
}

TEST(AudioLevelVolumePanel, ForwardsLevelsAndSettingsToItsMeters)
{
    TVclxAudioLevelVolumePanel panel;
    panel.SetStereo(true);
    panel.SetLevels(1.0f, 0.1f);
    EXPECT_FLOAT_EQ(panel.Meter(0)->Ballistics().CurrentDB(), 0.0f);
    EXPECT_FLOAT_EQ(panel.Meter(1)->Ballistics().CurrentDB(), -20.0f);
    panel.SetDBRange(2);
    EXPECT_EQ(panel.Meter(0)->DBRange(), 5);
    EXPECT_EQ(panel.Meter(1)->DBRange(), 5);
    panel.SetDecay(300);
    panel.SetStereo(false);
    panel.SetStereo(true);   // a new meter takes the panel's settings
    EXPECT_EQ(panel.Meter(1)->Decay(), 300);
    EXPECT_EQ(panel.Meter(1)->DBRange(), 5);
}

TEST(AudioLevelVolumePanel, ScaleDrawsMinorMarksEveryDBAndLabelsEveryFive)
{
    TVclxAudioLevelVolumePanel panel;
    panel.resize(40, 204);   // strip 200 high, meter bars 198
    panel.SetStereo(true);
    panel.SetLevels(1.0f, 0.3f);
    const QImage img = panel.grab().toImage();
    KeepPicture(img, "volumepanel");
    const TVclxAudioLevelPanel* meter = panel.Meter(0);
    const QRect strip = panel.ScaleRect();
    const QColor ink(0, 96, 96);
    const int top = meter->geometry().top() + meter->contentsRect().top();
    // DBToPos counts from the bottom of the bar while image rows count from the top. At -5 dB, 198
    // * 5 / 40 = 24.75 rounds to 25, the position is 173 and the row top + 198 - 173 - 1 = top +
    // 24.
    const auto markRow = [&](int aDB) { return top + meter->BarLength() - meter->DBToPos(false, aDB) - 1; };
    for (const int dB : {-1, -3, -5, -17, -40})
        EXPECT_EQ(img.pixelColor(strip.left(), markRow(dB)), ink) << dB;
    // A label lies across the middle of the strip at -5 dB, none at -3 dB.
    const auto inkAcross = [&](int aRow) {
        int n = 0;
        // Three columns are left out on either side because the marks themselves start at the
        // strip's edges and would count as ink.
        for (int x = strip.left() + 3; x <= strip.right() - 3; ++x)
            for (int y = aRow - 3; y <= aRow + 3; ++y)
                n += img.pixelColor(x, y) != panel.Color();
        return n;
    };
    EXPECT_GT(inkAcross(markRow(-5)), 0);
    EXPECT_EQ(inkAcross(markRow(-3)), 0);
}
}   // namespace
