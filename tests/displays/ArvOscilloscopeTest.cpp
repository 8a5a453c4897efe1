// The oscilloscope on sox-made tones: its lengths, the trigger, the trace across the picture and
// a picture kept when the trigger level is never reached.
#include "displays/ArvOscilloscope.h"

#include "DisplaySignals.h"
#include "foundation/ArvCfg.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Covers the oscilloscope's arithmetic without a window and its drawing with one. The engine turns
// a time position and a sample rate into W, the frames drawn, and B, the frames asked for, and
// FindTrigger searches a block of B for the place where drawing starts. The ScopeWindow tests
// store settings, open a window, feed it Size() frames and read the trace back by colour. A feed
// shorter than Size() is dropped, so the tones are made to that length after the window is open.
const bool scopeTexts =
    RegisterTxrWindow("TOscilloscopeDisplayForm", [] { return std::make_unique<TOscilloscopeDisplayForm>(nullptr); });

constexpr QRgb TraceAqua = 0xFF00FFFF;

TEST(OscilloscopeEngine, LengthsFollowTheTimeBaseAndTheRate)
{
    struct TCase {
        int Rate, Position;
        int W, B;
        int Divisions;
        const char* LastLabel;
    };
    // W is the rate times the time base and B is one and a half times that, rounded: 50 ms at
    // 44100 Hz is 2205 frames and 3307.5 becomes 3308. The extra half gives the trigger room to
    // search while still leaving W frames to draw.
    const TCase cases[] = {
        {44100, 6, 2205, 3308, 5, "50 ms"}, {44100, 2, 88, 132, 4, "2 ms"},       {44100, 5, 882, 1323, 4, "20 ms"},
        {48000, 3, 240, 360, 5, "5 ms"},    {192000, 6, 9600, 14400, 5, "50 ms"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rate << " Hz, position " << c.Position);
        TOscilloscopeEngine engine;
        engine.SetTimePosition(c.Position);
        engine.SetFrequency(c.Rate);
        EXPECT_EQ(engine.W(), c.W);
        EXPECT_EQ(engine.B(), c.B);
        EXPECT_EQ(engine.Divisions(), c.Divisions);
        EXPECT_EQ(engine.DivisionLabel(c.Divisions), c.LastLabel);
    }
    TOscilloscopeEngine engine;
    engine.SetTimePosition(2);
    EXPECT_EQ(engine.DivisionLabel(1), "0.5 ms");
    // The refused rate leaves the engine as it was: 2 ms at 44100 Hz is 88.2, so W is still 88.
    EXPECT_FALSE(engine.SetFrequency(0)) << "no rate is ignored";
    EXPECT_EQ(engine.W(), 88);
    engine.SetTimePosition(9);
    EXPECT_EQ(engine.TimeBase(), 50) << "out of range to the nearest end";
}

TEST(OscilloscopeEngine, TriggerWaitsForARisingPassFromMinusToPlusLevel)
{
    const auto mean = [](std::initializer_list<float> aValues) { return std::vector<float>(aValues); };
    struct TCase {
        std::vector<float> Mean;
        int64_t W;
        float Level;
        int64_t Found;
    };
    // In the first case -0.6 at index 2 passes -0.5 and arms the trigger, 0.3 is too low, and 0.7
    // at index 5 fires it. The search ends at B - W, here 8 - 2 = 6, since a later start would
    // leave fewer than W frames. In the fourth case nothing arms it, but index 3 = 4 - 1 is that
    // last place and its value is above the level, so it is accepted.
    const TCase cases[] = {
        {mean({0.6f, 0.2f, -0.6f, -0.1f, 0.3f, 0.7f, 0.9f, 0.0f}), 2, 0.5f, 5},
        {mean({-0.6f, 0.7f, 0.9f, 0.0f}), 1, 0.5f, 1},
        {mean({0.9f, 0.9f, 0.9f, 0.2f}), 1, 0.5f, -1},          // never at or below -level
        {mean({0.9f, 0.9f, 0.9f, 0.9f}), 1, 0.5f, 3},           // the last place looked at counts
        {mean({-0.9f, 0.1f, 0.2f, 0.3f, 0.9f}), 2, 0.5f, -1},   // rises too late: past B - W
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FindTrigger(c.Mean, int64_t(c.Mean.size()), c.W, c.Level), c.Found);
}

class ScopeWindow : public testing::Test {
protected:
    void Open(int aTime, int aTrigger, int aRate = 44100)
    {
        SetToolWindowsMode(1);
        const std::string file = ConfigFileName();
        // Stored before the window is built, because this method hands over the time base, trigger
        // and gain in no other way.
        WriteIntToFile(file, "OscilloscopeDisplay", "Time", aTime);
        WriteIntToFile(file, "OscilloscopeDisplay", "Trigger", aTrigger);
        WriteIntToFile(file, "OscilloscopeDisplay", "Gain", 10);
        form = std::make_unique<TOscilloscopeDisplayForm>(nullptr);
        // Ownership stays with the fixture's unique_ptr; deletion by Qt on close would free the
        // window a second time.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->SetFrequency(aRate);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), PatienceMs));
    }
    int HalfHeight() const { return form->Bitmap().height() / 2; }

    std::unique_ptr<TOscilloscopeDisplayForm> form;
};

TEST_F(ScopeWindow, AFullScaleKiloHertzSpansTheHeightInFivePeriods)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    Open(3, 1);   // 5 ms
    // sox makes a lone tone 3 dB below full scale; a volume effect after it keeps the level.
    const std::vector<TStereoSample> tone = SoxSynth(44100, 1, form->Size(), {"sine", "1000", "vol", "0.999"});
    ASSERT_FALSE(tone.empty());
    form->FeedFromBuffer(tone.data(), int64_t(tone.size()));
    const QImage& picture = form->Bitmap();
    const int h = HalfHeight();
    // The starting values lie outside the picture on the opposite sides, so an empty picture fails
    // both height checks instead of passing them.
    int top = picture.height(), bottom = -1, crossings = 0;
    int last = -1;
    for (int x = 0; x < picture.width(); ++x) {
        int lowest = -1;
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixel(x, y) == TraceAqua) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                lowest = y;
            }
        // Upward passes through the centre line count the periods.
        if (lowest >= 0 && last > h && lowest <= h)
            ++crossings;
        if (lowest >= 0)
            last = lowest;
    }
    EXPECT_LE(top, 1);
    EXPECT_GE(bottom, 2 * h - 1);
    // Five periods of 1 ms fit in 5 ms. The margin of one allows for a pass that falls right at
    // the left or right edge.
    EXPECT_NEAR(crossings, 5, 1);
}

TEST_F(ScopeWindow, AHalfScaleTriggerStartsAtAQuarterOfTheHeightGoingUp)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    Open(6, 50);
    const std::vector<TStereoSample> tone = SoxSynth(44100, 1, form->Size(), {"sine", "100", "vol", "0.999"});
    ASSERT_FALSE(tone.empty());
    form->FeedFromBuffer(tone.data(), int64_t(tone.size()));
    const QImage& picture = form->Bitmap();
    // Several frames share column 0 as the trace rises: its first is the lowest there.
    int first = -1;
    for (int y = 0; y < picture.height(); ++y)
        if (picture.pixel(0, y) == TraceAqua)
            first = y;
    ASSERT_GE(first, 0);
    // Full scale spans half the height above the centre line, so half scale is halfway up: with
    // 200 rows the centre is 100 and the start is row 50.
    EXPECT_NEAR(first, HalfHeight() / 2, 2) << "the trace starts at half scale";
    const int later = TopmostPixel(picture, TraceAqua, 5, 5).y();
    EXPECT_LT(later, first) << "going up";

    // A level never reached keeps the picture while the feeds are still counted.
    const QImage before = picture.copy();
    const std::vector<TStereoSample> soft = SoxSynth(44100, 1, form->Size(), {"sine", "100", "vol", "0.2"});
    ASSERT_FALSE(soft.empty());
    form->FeedFromBuffer(soft.data(), int64_t(soft.size()));
    EXPECT_EQ(form->Bitmap(), before);
}

TEST_F(ScopeWindow, TheHighestRateAtTheLongestTimeBaseFillsTheWidth)
{
    Open(6, 0, 192000);
    ASSERT_EQ(form->Size(), 14400);
    // A ramp made here needs no sox and gives both channels the same values from 0 to just under
    // 1, so the trace has something to show right up to the last column.
    std::vector<TStereoSample> ramp(size_t(form->Size()));
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = {float(i) / float(ramp.size()), float(i) / float(ramp.size())};
    form->FeedFromBuffer(ramp.data(), int64_t(ramp.size()));
    const QImage& picture = form->Bitmap();
    // The search starts two columns from the right edge, so a trace that stopped short would not
    // be found there.
    EXPECT_GE(TopmostPixel(picture, TraceAqua, picture.width() - 2).x(), picture.width() - 2)
        << "the trace reaches the right edge";
    // Fewer frames than asked for are dropped, not read past their end.
    form->FeedFromBuffer(ramp.data(), 100);
}

}   // namespace
