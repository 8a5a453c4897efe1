// A user opens the spectrum, presses Record level and plays a 1 kHz tone into the recording
// input: the spectrum and the mini spectrum follow the input, and stand still once the button is
// released; the same while a file records.
#include "mainwindow/JourneyRecordFixture.h"

#include "displays/ArvDisplayFrame.h"
#include "displays/ArvFFTdisplay.h"
#include "foundation/ArvCfgKeys.h"
#include "mainwindow/ArvMainToolDock.h"
#include "mainwindow/MenuJourney.h"
#include "waveview/WavSubEditor.h"
#include "support/Patience.h"
#include "support/Pictures.h"

#include <QAction>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr QRgb LitMiniLed = qRgb(150, 230, 255);

// Seconds of a 1 kHz sine at -6 dBFS, the same on both channels.
std::vector<int16_t> KiloHertzTone(int aSeconds)
{
    std::vector<int16_t> samples;
    samples.reserve(size_t(aSeconds) * RecordJourneyRate * 2);
    for (int64_t i = 0; i < int64_t(aSeconds) * RecordJourneyRate; ++i) {
        const auto v = int16_t(std::lrint(16384.0 * std::sin(2 * M_PI * 1000.0 * double(i) / RecordJourneyRate)));
        samples.insert(samples.end(), {v, v});
    }
    return samples;
}

class JourneyRecordDisplays : public JourneyRecord {
protected:
    // Starts the window and opens the spectrum from the View menu.
    void StartWithSpectrum(TMainForm& aForm)
    {
        StartWindow(aForm);
        ChooseMenuItem(aForm, "MnuView", "MnuViewFFT");
        spectrum = aForm.findChild<TFFTDisplayForm*>("FFTDisplayForm");
        ASSERT_NE(spectrum, nullptr);
        mini = aForm.findChild<TDisplayPaintBox*>("FFTMiniPaintBox");
        ASSERT_NE(mini, nullptr);
    }
    // The highest curve pixel, of either channel's colour or the mono one; x -1 when none shows.
    static int PeakColumn(const QImage& aPicture)
    {
        QPoint top(-1, aPicture.height());
        for (const QRgb curve : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 255, 255)})
            if (const QPoint p = TopmostPixel(aPicture, curve); p.x() >= 0 && p.y() < top.y())
                top = p;
        return top.x();
    }
    // 1 kHz is bin 93 of the 4096-point spectrum at 44.1 kHz, on the logarithmic axis.
    static int KiloHertzColumn(const QImage& aPicture)
    {
        return int(std::nearbyint(aPicture.width() * std::log10(9 * 93.0 / 2048 + 1)));
    }
    // The spectrum peaks at 1 kHz and the mini spectrum lights while the tone comes in.
    void ExpectFollowsTheTone() const
    {
        const QImage& picture = spectrum->Bitmap();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return std::abs(PeakColumn(picture) - KiloHertzColumn(picture)) <= 1; }, PatienceMs))
            << "peak in column " << PeakColumn(picture) << ", 1 kHz in column " << KiloHertzColumn(picture);
        EXPECT_TRUE(QTest::qWaitFor([&] { return CountPixels(mini->Bitmap, LitMiniLed) > 0; }, PatienceMs))
            << "the mini spectrum stays dark";
    }
    void ExpectMiniGoesDark() const
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return CountPixels(mini->Bitmap, LitMiniLed) == 0; }, PatienceMs))
            << "the mini spectrum stays lit";
    }

    TFFTDisplayForm* spectrum = nullptr;
    TDisplayPaintBox* mini = nullptr;
};

TEST_F(JourneyRecordDisplays, TheSpectrumFollowsTheInputWhileTheRecordLevelIsShown)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWithSpectrum(form));
    Click(*Button(form, "BtnRecordLevel"));
    ASSERT_TRUE(form.Recorder().IsMonitoring());
    Play(KiloHertzTone(8));
    ExpectFollowsTheTone();
    Click(*Button(form, "BtnRecordLevel"));
    ASSERT_FALSE(form.Recorder().IsMonitoring());
    // The tone plays on into the input nobody listens to now: neither display moves with it.
    ExpectMiniGoesDark();
    const QImage after = spectrum->Bitmap().copy();
    QTest::qWait(400);
    EXPECT_EQ(spectrum->Bitmap(), after) << "the spectrum still moves with the input";
    EXPECT_EQ(CountPixels(mini->Bitmap, LitMiniLed), 0) << "the mini spectrum lit again";
}

TEST_F(JourneyRecordDisplays, TheSpectrumFollowsTheInputWhileAFileRecords)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWithSpectrum(form));
    Play(KiloHertzTone(8));
    AnswerStartDialog(true, "Tone");
    ChooseMenuItem(form, "MnuRun", "MnuRunRecord");
    ASSERT_TRUE(form.Recorder().IsRecording());
    ExpectFollowsTheTone();
    PressStop(form);
    ASSERT_FALSE(form.Recorder().IsRecording());
    // The recorded file opens afterwards and the spectrum shows it: the mini spectrum, which
    // follows nothing but the input and what plays, tells that the input no longer feeds it.
    ExpectMiniGoesDark();
}

TEST_F(JourneyRecordDisplays, TheDockedSpectrumKeepsItsHeightAndStaysInSightOfTheRecordingView)
{
    cfg.WaveFormDisplay = true;
    Save();
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWithSpectrum(form));
    auto* dock = form.findChild<TArvMainToolDockPanel*>();
    ASSERT_TRUE(dock && dock->IsDocked(spectrum));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(dock->height() - ReadToolDockHeight()) <= 2; }, PatienceMs))
        << "the dock is " << dock->height() << " pixels high, not " << ReadToolDockHeight();
    AnswerStartDialog(true, "Tone");
    ChooseMenuItem(form, "MnuRun", "MnuRunRecord");
    ASSERT_TRUE(form.Recorder().IsRecording());
    auto* view = form.findChild<TWavSubEditor*>("RecordView");
    ASSERT_NE(view, nullptr) << "the recording view shows";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, PatienceMs));
    const QRect docked(dock->mapToGlobal(QPoint(0, 0)), dock->size());
    EXPECT_FALSE(view->frameGeometry().intersects(docked))
        << "the recording view " << view->frameGeometry().y() << "+" << view->frameGeometry().height()
        << " covers the dock at " << docked.y();
    PressStop(form);
}

}   // namespace
