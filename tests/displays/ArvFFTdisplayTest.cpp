// The spectrum window and the mini spectrum drawing sox-made tones offscreen: where their peaks
// land, in which colours, and what the LED fields light.
#include "displays/ArvFFTDisplayMini.h"
#include "displays/ArvFFTdisplay.h"

#include "DisplaySignals.h"
#include "foundation/ArvCfg.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Checks two spectrum displays by reading back the pixels they draw. The SpectrumWindow fixture
// writes settings to the configuration file, builds and shows a window, then pushes one block of
// frames into it repeatedly. The tests search the bitmap by exact colour and compare the column
// found with BinColumn, which works out the axis independently of the engine. The file is what
// carries the settings to the window, so it has to be written before construction. The mini
// spectrum needs no window: its test paints into a QImage. The bool below exists so that its
// initialiser runs the registration during static initialisation.
const bool spectrumTexts =
    RegisterTxrWindow("TFFTDisplayForm", [] { return std::make_unique<TFFTDisplayForm>(nullptr); });

constexpr double SpectrumRate = 44100;
// QRgb is 0xAARRGGBB, and the pixel comparisons are exact, alpha included, so a blended or dimmed
// shade does not count as part of a curve.
constexpr QRgb Aqua = 0xFF00FFFF, Red = 0xFFFF0000, Lime = 0xFF00FF00;

// The column of bin K of 2048 on an axis Width wide, worked out from the axis formula.
int BinColumn(int aBin, int aWidth, bool aLog)
{
    // Bin 93 gives b = 0.0454. The linear axis puts it at 4.5% of the width; the log axis at
    // log10(1.409) = 0.149, or 14.9%. Both axes map b = 0 to 0 and b = 1 to the full width.
    const double b = aBin / 2048.0;
    return int(std::nearbyint(aWidth * (aLog ? std::log10(9 * b + 1) : b)));
}

// A floating spectrum window with stored settings, shown and fed until its average settles.
class SpectrumWindow : public testing::Test {
protected:
    void Open(bool aLog, bool aLED = false)
    {
        SetToolWindowsMode(1);
        TFFTDisplaySettings s;
        const std::string file = ConfigFileName();
        // These writes must come before the constructor below, since nothing later in this method
        // passes the axis, LED or size choice to the window.
        WriteBoolToFile(file, "FFTDisplay", "Log", aLog);
        WriteBoolToFile(file, "FFTDisplay", "LED", aLED);
        WriteBoolToFile(file, "FFTDisplay", "Correction", true);
        WriteIntToFile(file, "FFTDisplay", "Size", 4096);
        form = std::make_unique<TFFTDisplayForm>(nullptr);
        // The unique_ptr owns the window. If Qt also deleted it on close, it would be freed twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), PatienceMs));
        form->SetFrequency(int(SpectrumRate));
    }
    void Feed(const std::vector<TStereoSample>& aFrames, bool aStereo)
    {
        // One feed would leave the average short of its final level, and the peak rows compared
        // below would depend on how far it had climbed.
        for (int i = 0; i < 40; ++i)
            form->FeedFromBuffer(aFrames.data(), int64_t(aFrames.size()), aStereo);
    }
    int Width() const { return form->Bitmap().width(); }

    std::unique_ptr<TFFTDisplayForm> form;
};

TEST_F(SpectrumWindow, AKiloHertzPeaksInTheColumnOfBin93OnBothAxes)
{
    // One bin is 44100 / 4096 = 10.77 Hz wide, so 1000 Hz falls at 92.9, nearest to bin 93.
    ARV_SKIP_UNLESS_TOOLS("sox");
    // Half scale: a full-scale tone at this size reaches above the top of the axis.
    const std::vector<TStereoSample> tone = SoxSynth(int(SpectrumRate), 1, 4096, {"sine", "1000", "vol", "0.5"});
    ASSERT_FALSE(tone.empty());
    for (const bool log : {true, false}) {
        SCOPED_TRACE(log ? "log" : "linear");
        Open(log);
        ASSERT_EQ(form->Size(), 4096);
        Feed(tone, false);
        // The top row of the curve may take in a neighbour's column; bin 93's must be in it.
        const QPoint peak = TopmostPixel(form->Bitmap(), Aqua);
        const int column = BinColumn(93, Width(), log);
        // A peak cut off at the top edge would sit in row 0 and flatten over several columns, so
        // its x would no longer identify the bin.
        ASSERT_GT(peak.y(), 0) << "the peak lies inside the picture";
        EXPECT_NEAR(peak.x(), column, 1);
        EXPECT_EQ(form->Bitmap().pixel(column, peak.y()), Aqua) << "the highest pixel is in bin 93's column";
        const auto readout = form->Engine().ReadoutAt(column, peak.y(), Width(), form->Bitmap().height());
        // The tolerance is the frequency step from this column to the next. It is measured at the
        // peak because on the log axis the step changes along the width.
        const double pixel = form->Engine().ReadoutAt(column + 1, 0, Width(), 1).Frequency - readout.Frequency;
        EXPECT_NEAR(readout.Frequency, 1000, pixel) << "the readout there is within a pixel of 1 kHz";
        // Open constructs the new window before its assignment releases the old one, so without
        // this reset the linear pass would begin with the log window still alive.
        form.reset();
    }
}

TEST_F(SpectrumWindow, TonesTwentyDecibelsApartLieOneDivisionApart)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // Tones at whole multiples of the bin width complete whole periods in 4096 frames, here 100
    // and 400, so each sits on the centre of its bin rather than between two.
    const double binHz = SpectrumRate / 4096;
    std::vector<TStereoSample> mix =
        SoxSynth(int(SpectrumRate), 1, 4096, {"sine", std::to_string(100 * binHz), "vol", "0.2"});
    const std::vector<TStereoSample> soft =
        SoxSynth(int(SpectrumRate), 1, 4096, {"sine", std::to_string(400 * binHz), "vol", "0.02"});
    ASSERT_FALSE(mix.empty());
    ASSERT_FALSE(soft.empty());
    // Summing the two tones puts both peaks in one picture. Their amplitudes, 0.2 and 0.02, differ
    // by a factor of ten, which is 20 dB.
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = {mix[i].Left + soft[i].Left, mix[i].Right + soft[i].Right};
    Open(false);
    Feed(mix, false);
    // Equal first and last columns restrict the search to the tone's own column, so the louder
    // peak cannot be picked up in place of the quiet one.
    const int loud =
        TopmostPixel(form->Bitmap(), Aqua, BinColumn(100, Width(), false), BinColumn(100, Width(), false)).y();
    const int quiet =
        TopmostPixel(form->Bitmap(), Aqua, BinColumn(400, Width(), false), BinColumn(400, Width(), false)).y();
    ASSERT_GE(loud, 0);
    // Rows count downwards, so the quieter tone has the larger y. One division is a ninth of the
    // picture's height: 20 pixels if it were 180 high.
    EXPECT_NEAR(quiet - loud, double(form->Bitmap().height()) / 9, 1);
}

TEST_F(SpectrumWindow, StereoSourcesDrawTwoCurvesAndMonoOneInAqua)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // Two sine specifications for two channels put one tone on each side. In bins of 10.77 Hz, 440
    // Hz is at 40.9 and 3000 Hz at 278.6, hence 41 and 279 below.
    const std::vector<TStereoSample> pair =
        SoxSynth(int(SpectrumRate), 2, 4096, {"sine", "440", "sine", "3000", "vol", "0.5"});
    ASSERT_FALSE(pair.empty());
    Open(true);
    Feed(pair, true);
    const QPoint red = TopmostPixel(form->Bitmap(), Red);
    const QPoint lime = TopmostPixel(form->Bitmap(), Lime);
    EXPECT_NEAR(red.x(), BinColumn(41, Width(), true), 1) << "440 Hz on the left";
    EXPECT_NEAR(lime.x(), BinColumn(279, Width(), true), 1) << "3 kHz on the right";
    EXPECT_EQ(CountPixels(form->Bitmap(), Aqua), 0);
    form->Reset(true);
    // The same frames go in again with the stereo flag off. Left and right still differ, so it is
    // the flag and not the data that decides between two curves and one.
    Feed(pair, false);
    EXPECT_EQ(CountPixels(form->Bitmap(), Red), 0);
    EXPECT_EQ(CountPixels(form->Bitmap(), Lime), 0);
    EXPECT_GT(CountPixels(form->Bitmap(), Aqua), 0) << "a mono source: one curve";
}

TEST_F(SpectrumWindow, LEDModeDrawsNoGrid)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::vector<TStereoSample> tone = SoxSynth(int(SpectrumRate), 1, 4096, {"sine", "1000"});
    ASSERT_FALSE(tone.empty());
    Open(true, true);
    // The file asks for 4096, yet LED mode is expected to run at 256.
    ASSERT_EQ(form->Size(), 256);
    Feed(tone, false);
    EXPECT_EQ(CountPixels(form->Bitmap(), qRgb(75, 75, 75)), 0) << "no grid line";
    EXPECT_GT(CountPixels(form->Bitmap(), Aqua), 0) << "lit LEDs";
    // The first grid check covers what the feeds painted; this one repeats it after a complete
    // repaint, which could bring the grid back by a different path.
    form->Redraw();
    EXPECT_EQ(CountPixels(form->Bitmap(), qRgb(75, 75, 75)), 0) << "no grid line on a full paint either";
}

TEST_F(SpectrumWindow, ADragToTheLeftResetsTheZoom)
{
    Open(false);
    auto* box = form->findChild<QWidget*>("FFTPaintBox");
    ASSERT_NE(box, nullptr);
    const auto drag = [box](QPoint aFrom, QPoint aTo) {
        QTest::mousePress(box, Qt::LeftButton, {}, aFrom);
        QTest::mouseMove(box, aTo);
        QTest::mouseRelease(box, Qt::LeftButton, {}, aTo);
    };
    const int w = box->width(), h = box->height();
    // A drag to the right zooms to the dragged rectangle: its right edge at half the width becomes
    // X1 = 0.5 and its top at a quarter of the height becomes Y0 = 0.25. The margin of 0.01
    // absorbs integer pixel positions.
    drag({w / 4, h / 4}, {w / 2, h / 2});
    EXPECT_NEAR(form->Engine().View().X1, 0.5, 0.01);
    EXPECT_NEAR(form->Engine().View().Y0, 0.25, 0.01);
    // Both ends share one row, so the leftward direction alone must cause the reset. The bounds
    // are then compared exactly, because a reset restores them instead of computing them from
    // pixels.
    drag({w / 2, h / 2}, {w / 4, h / 2});
    EXPECT_EQ(form->Engine().View().X0, 0);
    EXPECT_EQ(form->Engine().View().X1, 1);
    EXPECT_EQ(form->Engine().View().Y1, 1);
}

TEST(FFTDisplayMini, SilenceLightsNothingAndAToneLightsItsBand)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TFFTDisplayMini mini;
    const QRgb lit = qRgb(150, 230, 255);
    // Paints a fresh picture and counts the lit rows of each band. A band takes three columns, two
    // lit and one black: band 0 uses 4 and 5 with its gap at 6, band 8 uses 28 and 29 with its gap
    // at 30. A row counts when both of its columns are lit.
    const auto litRows = [&mini, lit] {
        QImage picture(TFFTDisplayMini::PictureWidth, TFFTDisplayMini::PictureHeight, QImage::Format_RGB32);
        mini.Paint(picture);
        std::array<int, TFFTDisplayMini::Bands> rows{};
        for (int j = 0; j < TFFTDisplayMini::Bands; ++j)
            for (int y = 0; y < picture.height(); ++y) {
                rows[size_t(j)] += picture.pixel(3 * j + 4, y) == lit && picture.pixel(3 * j + 5, y) == lit;
                EXPECT_EQ(picture.pixel(3 * j + 6, y), qRgb(0, 0, 0)) << "the gap after band " << j << ", row y " << y;
            }
        return rows;
    };
    // Silence has to come before the tone. Levels fall gradually, so after a tone one silent feed
    // would still leave band 8 lit.
    const std::vector<TStereoSample> silence(512, TStereoSample{0, 0});
    mini.FeedFromBuffer(silence.data(), 512);
    for (const int rows : litRows())
        EXPECT_EQ(rows, 0);
    // Bin 12 of 512 at 44.1 kHz, half scale (-6 dBFS).
    const std::vector<TStereoSample> tone =
        SoxSynth(44100, 1, 512, {"sine", std::to_string(12 * 44100.0 / 512), "vol", "0.5"});
    ASSERT_FALSE(tone.empty());
    mini.FeedFromBuffer(tone.data(), int64_t(tone.size()));
    const auto rows = litRows();
    EXPECT_EQ(TFFTDisplayMini::BandStarts()[8], 11);
    EXPECT_EQ(rows[8], TFFTDisplayMini::Rows) << "band 8 (bins 11 and 12) lights all rows";
    for (int j = 0; j < TFFTDisplayMini::Bands; ++j) {
        // Band 9 begins at bin 13, right beside the tone's bin 12, so no claim is made about it.
        // Bin 11, the neighbour below, belongs to band 8 itself.
        if (j != 8 && j != 9) {
            EXPECT_EQ(rows[size_t(j)], 0) << "band " << j;
        }
    }
    EXPECT_EQ(TFFTDisplayMini::BandStarts().back(), 180);
    // Falling: each feed of silence keeps five sixths of the level.
    const float before = mini.Level(8);
    mini.FeedFromBuffer(silence.data(), 512);
    EXPECT_NEAR(mini.Level(8), 5 * before / 6, 1e-4);
    // 100 frames are fewer than the 512 a feed needs. Had they been used, the level would have
    // moved, either up with the tone or down by another sixth.
    mini.FeedFromBuffer(tone.data(), 100);
    EXPECT_NEAR(mini.Level(8), 5 * before / 6, 1e-4) << "a short feed is dropped";
}

}   // namespace
