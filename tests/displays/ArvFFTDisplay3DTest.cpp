// The 3-D spectrum: its projection against the polar-angle recipe computed here, the tick rule,
// the band shown, the analysis and pacing as tables, and the window's picture of a 1 kHz tone.
#include "displays/ArvFFTDisplay3D.h"

#include "DisplaySignals.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

const bool spectrum3DTexts =
    RegisterTxrWindow("TFFTDisplay3DForm", [] { return std::make_unique<TFFTDisplay3DForm>(nullptr); });

constexpr QRgb WaterfallFill = 0xFF00FFFF;
constexpr QRgb WaterfallOutline = 0xFF006060;

// The projection as the recipe states it: each turn adds its angle to the polar angle of a pair.
QPoint PolarProjection(TPoint3D aP, double aX, double aY, double aZ, TPoint3D aViewer, double aZoom, int aW, int aH)
{
    const auto rad = [](double aDeg) {
        const auto t = static_cast<long long>(std::nearbyint(aDeg * 1000));
        return double(((t % 360000) + 360000) % 360000) / 1000 * std::numbers::pi / 180;
    };
    const auto turn = [](double& a, double& b, double aAngle) {
        if (aAngle == 0)
            return;
        const double r = std::hypot(a, b), phi = std::atan2(b, a) + aAngle;
        a = r * std::cos(phi);
        b = r * std::sin(phi);
    };
    double x = aP.x - aViewer.x, y = aP.y - aViewer.y, z = aP.z - aViewer.z;
    turn(x, y, rad(aZ));
    turn(z, x, rad(aY));
    turn(y, z, rad(aX));
    double u = x >= 0 ? 30000 : -30000, v = z >= 0 ? 30000 : -30000;
    if (y > 0.001) {
        u = std::clamp(x * aW * aZoom / 2 / y, -30000.0, 30000.0);
        v = std::clamp(z * aZoom * aH / 2 / y, -30000.0, 30000.0);
    }
    return {aW / 2 + int(std::nearbyint(u)), aH / 2 - int(std::nearbyint(v))};
}

TPlot3D WaterfallPlot(int aW, int aH, double aZAngle = -33)
{
    TPlot3D plot;
    plot.SetZoom(5.2f);
    plot.SetSize(aW, aH);
    plot.SetRotation(44, 2, aZAngle);
    plot.SetViewPoint({2, -3, 3});
    return plot;
}

TEST(Plot3D, ProjectsLikeTurningPolarAngles)
{
    const TPlot3D plot = WaterfallPlot(500, 400);
    const TPlot3D turnedOnce = WaterfallPlot(500, 400, 327);
    const TPoint3D points[] = {{0, 0, 0}, {1, 0, 0}, {1, -1, 0.5f}, {0.3f, -0.7f, 1.9f}, {0, -1, 0}, {0.5f, 0, 0.51f}};
    for (const TPoint3D& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
        const QPoint expected = PolarProjection(p, 44, 2, -33, {2, -3, 3}, 5.2, 500, 400);
        EXPECT_LE((plot.Project(p) - expected).manhattanLength(), 1) << "the recipe, up to rounding";
        EXPECT_EQ(turnedOnce.Project(p), plot.Project(p)) << "-33 and 327 degrees are one turn";
    }
    // Without turns the viewer looks along +y: a point on the axis is the centre, one level with
    // or behind the viewer lies 30000 pixels out, never at infinity.
    TPlot3D straight;
    straight.SetSize(200, 100);
    EXPECT_EQ(straight.Project({0, 5, 0}), QPoint(100, 50));
    EXPECT_EQ(straight.Project({1, 0, 1}), QPoint(100 + 30000, 50 - 30000));
    EXPECT_EQ(straight.Project({-1, -2, -1}), QPoint(100 - 30000, 50 + 30000));
    EXPECT_EQ(straight.Project({1, 1, 0}), QPoint(100 + 100, 50)) << "sx = width x zoom / 2";
    // Without a canvas the drawing calls only project.
    straight.LineTo({1, 1, 0});
    straight.CurveArea(std::vector<TPoint3D>{{0, 1, 0}, {1, 1, 1}}, 0);
}

TEST(Plot3D, CurveAreaClosesDownToTheBase)
{
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter canvas(&picture);
    TPlot3D plot;
    plot.SetSize(200, 100);
    plot.SetCanvas(&canvas);
    plot.SetPenColor(Qt::cyan);
    plot.SetFillColor(Qt::cyan);
    // A peak from the floor at depth 1: x from -0.5 to 0.5, up to z = 0.4.
    plot.CurveArea(std::vector<TPoint3D>{{-0.5f, 1, 0}, {0, 1, 0.4f}, {0.5f, 1, 0}}, 1);
    canvas.end();
    // The apex (0, 1, 0.4) projects to (100, 50 - 0.4 x 50).
    const QPoint apex = TopmostPixel(picture, WaterfallFill);
    EXPECT_EQ(apex.y(), 30);
    EXPECT_NEAR(apex.x(), 100, 2);
    EXPECT_EQ(picture.pixel(100, 45), WaterfallFill) << "filled inside";
    EXPECT_NE(picture.pixel(100, 60), WaterfallFill) << "nothing below the base";
}

TEST(FFTDisplay3DEngine, TicksLabelsAndSettings)
{
    struct TTickCase {
        double Span, Start;
        std::vector<double> Ticks;
    };
    const TTickCase ticks[] = {
        {20, 0, {0, 5, 10, 15, 20}},                    // 200 rows at 100 ms
        {0.05, 0, {0, 0.01, 0.02, 0.03, 0.04, 0.05}},   // 50 rows at 1 ms
        {22000, 0, {0, 5000, 10000, 15000, 20000}},
        {1000, 500, {600, 800, 1000, 1200, 1400}},   // 1000 is 10 x 10^2: steps of 200
        {3, 0, {0, 0.5, 1, 1.5, 2, 2.5, 3}},
        {7, 1, {2, 4, 6, 8}},
        {0, 0, {}},
    };
    for (const TTickCase& c : ticks) {
        SCOPED_TRACE(testing::Message() << c.Span << " from " << c.Start);
        const std::vector<double> got = Ticks3D(c.Span, c.Start);
        ASSERT_EQ(got.size(), c.Ticks.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.Ticks[i], 1e-9);
    }
    EXPECT_EQ(FrequencyTickLabel(15000), "15.0 kHz");
    EXPECT_EQ(FrequencyTickLabel(Ticks3D(22000, 0).front()), "0.0 kHz") << "the first tick is no negative zero";
    EXPECT_EQ(TimeTickLabel(2, 20), "2.0 s");
    EXPECT_EQ(TimeTickLabel(0.01, 0.05), "0.01 s");

    struct TSettingsCase {
        TFFT3DSettings In;
        int Size, NumGraph, Gain, Interval;
    };
    const TSettingsCase settings[] = {
        {{5000, 120, false, false, 0, 22000, 50, 0}, 4096, 100, 40, 1},
        {{300, 20, false, false, 0, 22000, -41, 500}, 256, 50, -40, 100},
        {{100, 260, false, false, 0, 22000, 0, 50}, 128, 200, 0, 50},
    };
    for (const TSettingsCase& c : settings) {
        const TFFT3DSettings s = Clamp3DSettings(c.In);
        EXPECT_EQ(s.Size, c.Size);
        EXPECT_EQ(s.NumGraph, c.NumGraph);
        EXPECT_EQ(s.Gain, c.Gain);
        EXPECT_EQ(s.Interval, c.Interval);
    }
}

TEST(FFTDisplay3DEngine, TheBandStaysInsideHalfTheRate)
{
    struct TCase {
        int Rate, Size;
        double From, To;
        double LimitedFrom, LimitedTo;
        int First, Last;
    };
    const TCase cases[] = {
        {44100, 256, 0, 22000, 0, 22000, 0, 127},
        {8000, 256, 0, 22000, 0, 4000, 0, 127},         // "to" cut to half the rate
        {44100, 256, 5000, 3000, 2990, 3000, 16, 17},   // "from" at least 10 Hz below "to"
        {44100, 4096, 1000, 2000, 1000, 2000, 93, 186},
        {10, 256, 0, 22000, -5, 5, 0, 1},   // no bins left: the first two
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rate << " Hz, " << c.From << ".." << c.To);
        TFFTDisplay3DEngine engine;
        engine.SetSize(c.Size);
        engine.SetFrequency(c.Rate);
        const TBand3D band = engine.Band(c.From, c.To);
        EXPECT_DOUBLE_EQ(band.From, c.LimitedFrom);
        EXPECT_DOUBLE_EQ(band.To, c.LimitedTo);
        EXPECT_EQ(band.First, c.First);
        EXPECT_EQ(band.Last, c.Last);
    }
    TFFTDisplay3DEngine engine;
    const std::vector<float>& table = engine.LogTable(4);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_FLOAT_EQ(table[0], 0);
    EXPECT_FLOAT_EQ(table[2], float(std::log10(3.5) / std::log10(6.0)));
}

TEST(FFTDisplay3DEngine, SpectraArePacedAndStoredNewestFirst)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TFFTDisplay3DEngine engine;
    engine.SetInterval(50);
    // Pacing: an unset mark starts at the first feed; while not seen the mark follows the clock;
    // a late feed catches up one interval at a time.
    struct TStep {
        int64_t Now;
        bool Paintable, Due;
        int64_t MarkAfter;
    };
    const TStep steps[] = {
        {1000, true, false, 1000},
        {1049, true, false, 1000},
        {1050, true, true, 1050},
        {1300, true, true, 1100},
        {1300, true, true, 1150},
        {2000, false, false, 2000},
        {2030, true, false, 2000},
        // Another time base: back to 40 ms, or 100 rows x 50 ms and more ahead, starts again.
        {40, true, false, 40},
        {5041, true, false, 5041},
        {5091, true, true, 5091},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Now);
        const bool due = engine.Due(s.Now, s.Paintable);
        EXPECT_EQ(due, s.Due);
        if (due)
            engine.Advance();
        EXPECT_EQ(engine.Mark(), s.MarkAfter);
    }

    const std::vector<TStereoSample> tone = SoxSynth(44100, 1, 256, {"sine", "1000", "gain", "-6"});
    ASSERT_EQ(tone.size(), 256u);
    EXPECT_FALSE(engine.Analyse(tone.data(), 255, false)) << "fewer frames than the size";
    ASSERT_TRUE(engine.Analyse(tone.data(), 256, false));
    const float* newest = engine.Row(0);
    // 1 kHz lies between bins 5 and 6 of 256 points at 44.1 kHz (5.8).
    EXPECT_EQ(std::max_element(newest, newest + 128) - newest, 6);
    EXPECT_EQ(*std::max_element(engine.Row(1), engine.Row(1) + 128), 0.0f) << "the row before is empty";
    EXPECT_EQ(engine.Row(engine.NumPlots()), newest) << "rows wrap at the row count";

    // Silence on the dB scale lies below the box's floor.
    engine.SetAmplitudeLog(true);
    const std::vector<TStereoSample> silence(256);
    ASSERT_TRUE(engine.Analyse(silence.data(), 256, true));
    EXPECT_LT(engine.Row(0)[10], 0.0f);
    EXPECT_EQ(engine.Row(1), newest);

    // A new size or row count empties the history and unsets the mark.
    for (const auto change :
         {+[](TFFTDisplay3DEngine& e) { e.SetSize(512); }, +[](TFFTDisplay3DEngine& e) { e.SetNumPlots(150); }}) {
        engine.SetSize(256);
        ASSERT_TRUE(engine.Analyse(tone.data(), 256, false));
        change(engine);
        EXPECT_EQ(engine.Mark(), -1);
        for (int k = 0; k < engine.NumPlots(); ++k)
            EXPECT_EQ(*std::max_element(engine.Row(k), engine.Row(k) + 128), 0.0f);
    }
}

class Spectrum3DWindow : public testing::Test {
protected:
    void SetUp() override
    {
        SetToolWindowsMode(1);
        const std::string file = ConfigFileName();
        WriteIntToFile(file, "FFTlDisplay3D", "Size", 256);
        WriteIntToFile(file, "FFTlDisplay3D", "NumGraph", 100);
        WriteIntToFile(file, "FFTlDisplay3D", "Gain", 0);
        form = std::make_unique<TFFTDisplay3DForm>(nullptr);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(500, 500);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), PatienceMs));
    }

    std::unique_ptr<TFFTDisplay3DForm> form;
};

TEST_F(Spectrum3DWindow, TheNewestRowPeaksAtOneKiloHertz)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    form->Redraw();
    const QImage empty = form->Bitmap().copy();
    const int floor = TopmostPixel(empty, WaterfallFill).y();
    ASSERT_GE(floor, 0) << "even empty rows lie on the floor";

    const std::vector<TStereoSample> tone = SoxSynth(44100, 1, 256, {"sine", "1000", "gain", "-1"});
    ASSERT_EQ(tone.size(), 256u);
    form->FeedFromBuffer(tone.data(), 256, false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Bitmap() != empty; }, PatienceMs)) << "the refresh timer draws it";
    KeepPicture(form->Bitmap(), "waterfall.png");

    // The peak's point on the front row, projected as the window does, is the top of its outline.
    const QImage& picture = form->Bitmap();
    const TPlot3D plot = WaterfallPlot(picture.width(), picture.height());
    const float* newest = form->Engine().Row(0);
    const QPoint peak = plot.Project({6.0f / 127, 0, std::clamp(newest[6], 0.0f, 2.0f)});
    const QPoint top = TopmostPixel(picture, WaterfallOutline);
    EXPECT_LT(TopmostPixel(picture, WaterfallFill).y(), floor - 20) << "the tone stands above the floor";
    EXPECT_LE((top - peak).manhattanLength(), 3)
        << "top at " << top.x() << "," << top.y() << ", 1 kHz at " << peak.x() << "," << peak.y();

    // A new row count empties the picture again.
    auto* length = form->findChild<QComboBox*>("cbxLength");
    ASSERT_NE(length, nullptr);
    length->setCurrentIndex(length->findData(200));
    length->setCurrentIndex(length->findData(100));
    EXPECT_EQ(form->Bitmap(), empty);
    EXPECT_EQ(ReadIntFromFile(ConfigFileName(), "FFTlDisplay3D", "NumGraph", 0), 100);
}

}   // namespace
