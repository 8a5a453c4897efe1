#include "controls/VclxAudioLevelPanel.h"

#include "support/Pictures.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>

namespace {
// A meter whose bar is 6 x 200 pixels inside its one-pixel bevel, on a clock the test sets.
struct MeterFixture : testing::Test {
    MeterFixture()
    {
        meter.resize(8, 202);
        meter.SetClock([this] { return now; });
    }
    // Colour of the bar at `pos` pixels from its bottom.
    QColor At(const QImage& aImg, int aPos) const { return aImg.pixelColor(3, 1 + 200 - 1 - aPos); }
    QImage Render() { return meter.grab().toImage(); }

    int64_t now = 1;
    TVclxAudioLevelPanel meter;
    const QColor green{0, 255, 0}, yellow{255, 255, 0}, red{255, 0, 0}, black{0, 0, 0};
    const QColor dimGreen{0, 51, 0}, dimRed{51, 0, 0};
};

TEST_F(MeterFixture, FullScaleLightsEveryLedInItsZone)
{
    meter.SetLevel(1.0f);
    EXPECT_EQ(meter.LevelPos(), 200);
    const QImage img = Render();
    KeepPicture(img, "levelmeter");
    EXPECT_EQ(At(img, 0), green);
    EXPECT_EQ(At(img, 1), green);
    EXPECT_EQ(At(img, 2), black);      // the gap after a 2-pixel LED
    EXPECT_EQ(At(img, 150), yellow);   // from -10 dB
    EXPECT_EQ(At(img, 195), red);      // from -1 dB
    EXPECT_EQ(At(img, 198), red);      // the top LED is always red
    EXPECT_EQ(At(img, 199), red);
}

TEST_F(MeterFixture, SilenceShowsOnlyDimmedLeds)
{
    meter.SetLevel(0.0f);
    const QImage img = Render();
    EXPECT_EQ(At(img, 0), dimGreen);
    EXPECT_EQ(At(img, 199), dimRed);
    EXPECT_EQ(meter.PeakPos(), -1);
}

TEST_F(MeterFixture, AHeldPeakStaysLitWhileTheLevelFalls)
{
    meter.SetLevel(1.0f);
    Render();
    now = 1001;
    meter.SetLevel(0.0f);   // the bar falls 40 dB in one second
    EXPECT_EQ(meter.PeakPos(), 200);
    for (int pass = 0; pass < 2; ++pass) {   // a second paint, as after being uncovered
        const QImage img = Render();
        EXPECT_EQ(At(img, 198), red) << pass;
        EXPECT_EQ(At(img, 0), dimGreen) << pass;
    }
}

TEST_F(MeterFixture, ContinuousBarWithAPeakLine)
{
    meter.SetLEDSize(0);
    meter.SetLevel(0.1f);   // -20 dB: half the bar
    EXPECT_EQ(meter.LevelPos(), 100);
    now = 1001;
    meter.SetLevel(0.01f);   // falls to -40 dB, the peak stays at -20
    const QImage img = Render();
    EXPECT_EQ(At(img, 0), dimGreen);
    EXPECT_EQ(At(img, 100), green);   // the peak line
    EXPECT_EQ(At(img, 101), dimGreen);
    EXPECT_EQ(At(img, 160), QColor(51, 51, 0));   // dimmed middle zone
}

TEST_F(MeterFixture, HorizontalGrowsToTheRight)
{
    meter.resize(202, 8);
    meter.SetOrientation(TVclxAudioLevelOrientation::aloHorizontal);
    meter.SetLevel(0.1f);
    const QImage img = Render();
    EXPECT_EQ(img.pixelColor(1 + 0, 3), green);
    EXPECT_EQ(img.pixelColor(1 + 120, 3), dimGreen);
}

TEST_F(MeterFixture, ResetEmptiesTheBar)
{
    meter.SetLevel(1.0f);
    meter.Reset();
    EXPECT_FLOAT_EQ(meter.Ballistics().CurrentDB(), -40.0f);
    const QImage img = Render();
    EXPECT_EQ(At(img, 0), dimGreen);
}
}   // namespace
