#include "effects/generator/ArvWobble.h"

#include "controls/VclxButton.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "samplestore/WavTmpDocument.h"
#include "support/ModalAnswers.h"
#include "support/PacatPlayer.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

const bool wobbleKeys =
    RegisterTxrKeys("arvwobble.txr", {"calibrating", "calibrated", "WaitForNextPeriod", "NotCalibrated",
                                      "itmInternalLoop", "itmExternalLoop", "itmExternalSignal", "ErrOpenInput"});
const bool wobbleWindow =
    RegisterTxrWindow("TWobbleGeneratorForm", [] { return std::make_unique<TWobbleGeneratorForm>(nullptr); });

constexpr int WobbleRate = 44100;

struct WobbleWindow : testing::Test {
    WobbleWindow() { std::filesystem::remove(ConfigFileName()); }
    ~WobbleWindow() override
    {
        delete form.data();
        std::filesystem::remove(ConfigFileName());
    }
    // Devices of the sound server kind, as the settings dialog stores it.
    static void UseSoundServer()
    {
        TCacheIniFile ini(ConfigFileName());
        ini.WriteInteger("Audio", "DriverMode", 1);
        ASSERT_TRUE(ini.UpdateFile());
    }
    void Open(int aRate)
    {
        document.Frequency = aRate;
        form = new TWobbleGeneratorForm(nullptr);
        form->SetDocument(&document);
        form->resize(700, 420);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data(), PatienceMs));
    }
    static void Type(QLineEdit* aEdit, const QString& aText)
    {
        QTest::keyClick(aEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(aEdit, aText);
    }
    static void Click(QWidget* aWidget) { QTest::mouseClick(aWidget, Qt::LeftButton); }
    // What the specials window does: each sample of the sweep asked for, a monitor step after
    // every 882.
    void Generate(int aFrames)
    {
        for (int n = 1; n <= aFrames; ++n) {
            form->NextSample();
            if (n % 882 == 0)
                form->MonitorStep();
        }
    }

    TWav document;
    QPointer<TWobbleGeneratorForm> form;
};

}   // namespace

// A 22,050 Hz document sets 1 and 11,025 Hz, which are valid; a span of 99 Hz is not, and the
// settings before it stay in force until a valid span comes.
TEST_F(WobbleWindow, TakesTheDocumentsRateAndKeepsTheLastValidSettings)
{
    Open(22050);
    EXPECT_EQ(form->edflo->text(), "1");
    EXPECT_EQ(form->edfhi->text(), "11025");
    EXPECT_TRUE(form->BtnMon->isEnabled());
    EXPECT_TRUE(form->BtnCal->isEnabled());
    EXPECT_EQ(form->Settings().LowFrequency, 1);
    EXPECT_EQ(form->Settings().HighFrequency, 11025);
    EXPECT_EQ(form->Settings().Period, 10);

    Type(form->edflo, "1000");
    Type(form->edfhi, "1099");
    EXPECT_FALSE(form->BtnMon->isEnabled());
    EXPECT_FALSE(form->BtnCal->isEnabled());
    EXPECT_EQ(form->Settings().LowFrequency, 1000) << "the last valid settings stay";
    EXPECT_EQ(form->Settings().HighFrequency, 11025);

    Type(form->edfhi, "1100");
    EXPECT_TRUE(form->BtnMon->isEnabled());
    EXPECT_EQ(form->Settings().LowFrequency, 1000);
    EXPECT_EQ(form->Settings().HighFrequency, 1100);
}

// The internal loop: Calibrate waits for the next sweep, measures one and comes up calibrated;
// the paint box shows the response in red and the live analysis in blue.
TEST_F(WobbleWindow, InternalLoopCalibratesAndDrawsTheResponse)
{
    Open(WobbleRate);
    Type(form->edflo, "100");
    Type(form->edfhi, "20000");
    Type(form->edWobblePeriod, "1");
    form->Clear();
    form->StartSweep(true);
    EXPECT_TRUE(form->BtnMon->Down());
    const QString notCalibrated = form->CalibrationLabel->text();
    Click(form->BtnCal);
    ASSERT_TRUE(form->BtnCal->Down());
    EXPECT_NE(form->CalibrationLabel->text(), notCalibrated);
    EXPECT_TRUE(form->Monitor().Waiting());

    Generate(4 * WobbleRate + 5 * 882);   // into the fifth sweep
    EXPECT_FALSE(form->BtnCal->Down()) << "calibrated, the button came up";
    EXPECT_TRUE(form->CalibrationLabel->text() == "Calibrated" || form->CalibrationLabel->text() == "Kalibriert")
        << form->CalibrationLabel->text().toStdString();
    for (const double f : form->Monitor().Calibration())
        ASSERT_TRUE(std::isfinite(f));
    EXPECT_NEAR(20 * std::log10(form->Monitor().Response()[500]), -20, 1) << "flat at the volume";

    const QImage picture = form->PaintBox->grab().toImage();
    KeepPicture(picture, "wobble-internal");
    EXPECT_GT(CountPixels(picture, qRgb(255, 0, 0)), picture.width() / 2) << "the response curve";
    EXPECT_GT(CountPixels(picture, qRgb(0, 0, 255)), 0) << "the live curve";

    // Up by hand: not calibrated, every factor 1.0 again.
    Click(form->BtnCal);
    Click(form->BtnCal);
    EXPECT_EQ(form->CalibrationLabel->text(), notCalibrated);
    EXPECT_EQ(form->Monitor().Calibration()[500], 1.0);

    // Reset empties the curves and starts the sweep again.
    Click(form->BtnReset);
    EXPECT_EQ(form->Monitor().Response()[500], 0.0);
    EXPECT_EQ(form->Monitor().LastPeak(), -1);
    EXPECT_TRUE(form->BtnMon->Down()) << "still monitoring";
}

// A recording device that does not open: the reason is shown and the monitor button comes up.
TEST_F(WobbleWindow, ACaptureThatDoesNotOpenShowsWhy)
{
    UseSoundServer();
    const TTempDir dir;
    const TScopedEnv server("PULSE_SERVER", ("unix:" + dir.File("no-server")).c_str());
    Open(WobbleRate);
    Click(form->itmExternalLoop);
    Click(form->BtnMon);
    ASSERT_TRUE(form->BtnMon->Down());
    auto shown = std::make_shared<QString>();
    AnswerNextMessageBox([shown](QMessageBox* aBox) {
        *shown = aBox->text();
        aBox->button(QMessageBox::Ok)->click();
    });
    form->MonitorStep();
    EXPECT_FALSE(form->BtnMon->Down());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->isEmpty(); }, PatienceMs)) << "no message";
    const QStringList lines = shown->split('\n');
    ASSERT_EQ(lines.size(), 2) << shown->toStdString();
    EXPECT_FALSE(lines[1].trimmed().isEmpty()) << "the reason";
    EXPECT_FALSE(lines[0].startsWith('#') || lines[0].contains("?(")) << lines[0].toStdString();
}

// External signal: a sweep made by sox plays into a sink of the test sound server whose monitor
// is the default capture; the window's own loop registers it, and closing ends the loop.
TEST_F(WobbleWindow, AnExternalSignalRegistersAResponse)
{
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const std::vector<int16_t> sweep = SoxSweep16(2, 3, "1000:10000", 0.3);
    ASSERT_FALSE(sweep.empty()) << "sox made no sweep";
    TPulseTestSink sink("arvt_wobble");
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    UseSoundServer();
    const TScopedEnv source("PULSE_SOURCE", sink.Monitor().c_str());

    Open(WobbleRate);
    int sourceChanges = 0;
    form->OnSourceChanged = [&sourceChanges] { ++sourceChanges; };
    Click(form->itmExternalSignal);
    EXPECT_TRUE(form->ExternalSignal());
    EXPECT_EQ(sourceChanges, 1);
    EXPECT_EQ(form->NextSample(), 0.0) << "the sweep comes from outside";
    Click(form->BtnMon);
    ASSERT_TRUE(form->BtnMon->Down());

    const TPacatPlayer player(sink.Name(), sweep, dir.Path().string());
    ASSERT_TRUE(player.Why().empty()) << player.Why();
    // 1 kHz is bin 93, 10 kHz bin 929: the peak climbs past 5 kHz.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Monitor().LastPeak() > 464; }, PatienceMs))
        << "the peak stands at " << form->Monitor().LastPeak();
    EXPECT_LE(form->Monitor().LastPeak(), 940);
    EXPECT_GT(form->Monitor().Response()[300], 0.0);
    EXPECT_TRUE(form->BtnMon->Down()) << "the capture ran";

    bool closed = false;
    form->OnCloseNotify = [&closed] { closed = true; };
    form->close();
    EXPECT_TRUE(closed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "the window frees itself";
}
