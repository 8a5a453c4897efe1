// A user plays a 1 kHz tone, opens the spectrum from the View menu and sees its peak at 1 kHz,
// sees the mini spectrum beside the level meter move, and closes the spectrum with its button;
// the 3-D spectrum from the same menu piles up spectra peaking at 1 kHz. A file opened to play shows
// in the spectrum and the oscilloscope before it plays.
#include "mainwindow/MenuJourney.h"

#include "displays/ArvFFTDisplay3D.h"
#include "displays/ArvFFTdisplay.h"
#include "displays/ArvOscilloscope.h"
#include "controls/VclxToolBarButton.h"
#include "mainwindow/ArvMainToolDock.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/SoundTestServers.h"

#include <QAction>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST_F(EditorJourney, JourneySpectrumFollowsAPlayingTone)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << "no test sound server: " << why;
    TPulseTestSink sink{"arv_spectrum"};
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    // Played in real time through the test server, so that the displays see it go by.
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    const TScopedEnv defaultSink("PULSE_SINK", sink.Name().c_str());
    const std::string tone = dir.File("tone.wav");
    Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "20", "sine", "1000", "gain", "-6"});

    TMainForm form;
    ASSERT_NE(OpenWithF3(form, tone), nullptr);
    Click(*form.findChild<TVclxToolBarButton*>("BtnPlay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));

    auto* mini = form.findChild<TDisplayPaintBox*>("FFTMiniPaintBox");
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return CountPixels(mini->Bitmap, qRgb(150, 230, 255)) > 0; }, PatienceMs))
        << "the mini spectrum lights while the tone plays";

    auto* item = form.findChild<QAction*>("MnuViewFFT");
    ASSERT_NE(item, nullptr);
    ChooseMenuItem(form, "MnuView", "MnuViewFFT");
    EXPECT_TRUE(item->isChecked());
    auto* spectrum = form.findChild<TFFTDisplayForm*>("FFTDisplayForm");
    ASSERT_NE(spectrum, nullptr) << "the spectrum opens docked in the main window";
    auto* dock = form.findChild<TArvMainToolDockPanel*>();
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(dock->IsDocked(spectrum));

    // The curve's peak moves to the column of 1 kHz: bin 93 of 2048 on the logarithmic axis.
    const auto peakColumn = [&] { return TopmostPixel(spectrum->Bitmap(), qRgb(0, 255, 255)).x(); };
    const auto kiloHertzColumn = [&] {
        return int(std::nearbyint(spectrum->Bitmap().width() * std::log10(9 * 93.0 / 2048 + 1)));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(peakColumn() - kiloHertzColumn()) <= 1; }, PatienceMs))
        << "peak in column " << peakColumn() << ", 1 kHz in column " << kiloHertzColumn();

    QPointer<TFFTDisplayForm> open(spectrum);
    auto* close = spectrum->findChild<QWidget*>("BtnClose");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->isVisible());
    Click(*close);
    EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, PatienceMs));
    EXPECT_FALSE(item->isChecked()) << "closing the window unchecks its entry";
    EXPECT_FALSE(dock->isVisible()) << "the empty dock goes";
    Click(*form.findChild<TVclxToolBarButton*>("BtnStop"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return CountPixels(mini->Bitmap, qRgb(150, 230, 255)) == 0; }, PatienceMs))
        << "the mini spectrum goes dark when playback stops";
}

// The rows of Picture in which Colour shows.
int RowsWith(const QImage& aPicture, QRgb aColour)
{
    int rows = 0;
    for (int y = 0; y < aPicture.height(); ++y)
        for (int x = 0; x < aPicture.width(); ++x)
            if (aPicture.pixel(x, y) == aColour) {
                ++rows;
                break;
            }
    return rows;
}

// A file opened to play, not to edit: the spectrum and the oscilloscope show it where it stands,
// before anything plays.
TEST_F(EditorJourney, JourneySpectrumShowsAStoppedFileOpenedToPlay)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    cfg.AutoOpenEditor = false;
    Save();
    const std::string tone = dir.File("tone.wav");
    Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "20", "sine", "1000", "gain", "-6"});
    TMainForm form;
    ASSERT_EQ(OpenWithF3(form, tone), nullptr) << "opened without an editor";
    ASSERT_EQ(form.Documents().Slots().CurrentSlot().FileName, tone);
    ASSERT_FALSE(form.Documents().Slots().EditorMode);

    ChooseMenuItem(form, "MnuView", "MnuViewFFT");
    auto* spectrum = form.findChild<TFFTDisplayForm*>("FFTDisplayForm");
    ASSERT_NE(spectrum, nullptr);
    const QRgb curve = qRgb(0, 255, 255);
    EXPECT_TRUE(QTest::qWaitFor([&] { return CountPixels(spectrum->Bitmap(), curve) > 0; }, PatienceMs))
        << "the spectrum shows the document at once";
    KeepPicture(spectrum->Bitmap(), "stopped-spectrum.png");
    const int peak = TopmostPixel(spectrum->Bitmap(), curve).x();
    const int kiloHertz = int(std::nearbyint(spectrum->Bitmap().width() * std::log10(9 * 93.0 / 2048 + 1)));
    EXPECT_LE(std::abs(peak - kiloHertz), 1) << "peak in column " << peak << ", 1 kHz in column " << kiloHertz;

    ChooseMenuItem(form, "MnuView", "MnuViewOsci");
    auto* scope = form.findChild<TOscilloscopeDisplayForm*>("OscilloscopeDisplayForm");
    ASSERT_NE(scope, nullptr);
    // Silence would be one flat line; the tone swings over many rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return RowsWith(scope->Bitmap(), qRgb(0, 255, 255)) > 10; }, PatienceMs))
        << RowsWith(scope->Bitmap(), qRgb(0, 255, 255)) << " rows of trace";
    EXPECT_FALSE(form.Playback().Playing()) << "nothing played";
    EXPECT_EQ(form.Playback().PlayTimeMs(), 0);
}

TEST_F(EditorJourney, JourneySpectrum3DPilesUpThePlayingTone)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << "no test sound server: " << why;
    TPulseTestSink sink{"arv_spectrum3d"};
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    const TScopedEnv defaultSink("PULSE_SINK", sink.Name().c_str());
    const std::string tone = dir.File("tone3d.wav");
    Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "20", "sine", "1000", "gain", "-6"});

    TMainForm form;
    ASSERT_NE(OpenWithF3(form, tone), nullptr);
    ChooseMenuItem(form, "MnuView", "MnuViewFFT3D");
    auto* item = form.findChild<QAction*>("MnuViewFFT3D");
    ASSERT_TRUE(item && item->isChecked());
    auto* waterfall = form.findChild<TFFTDisplay3DForm*>("FFTDisplay3DForm");
    ASSERT_NE(waterfall, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !waterfall->Bitmap().isNull(); }, PatienceMs));
    const QImage before = waterfall->Bitmap().copy();

    Click(*form.findChild<TVclxToolBarButton*>("BtnPlay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    // 256 points at 44.1 kHz put 1 kHz into bin 6 (5.8), in every row that playback filled.
    const auto peakBin = [&](int aRow) {
        const float* row = waterfall->Engine().Row(aRow);
        return int(std::max_element(row, row + waterfall->Size() / 2) - row);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return peakBin(0) == 6 && peakBin(5) == 6; }, PatienceMs))
        << "newest rows peak in bins " << peakBin(0) << " and " << peakBin(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return waterfall->Bitmap() != before; }, PatienceMs)) << "the picture follows";
    Click(*form.findChild<TVclxToolBarButton*>("BtnStop"));
    ChooseMenuItem(form, "MnuView", "MnuViewFFT3D");
    EXPECT_FALSE(item->isChecked());
}

}   // namespace
