// The recording-level wizard on a real closed loop: the sound server's control device on a sink
// of the test's own, whose Capture is the volume of the sink's monitor. A tone played into the
// sink comes back through the monitor at the level the wizard sets, measured by the wizard's own
// input and by parec with sox.
#include "mixer/AudioMixerDialog.h"
#include "mixer/AudioMixerWizard.h"

#include "support/MixerTestConfig.h"
#include "support/PacatPlayer.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/Signals.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The loop: the mixer of the sink's control device with its dialog, and the tone playing.
class TWizardLoop {
public:
    TWizardLoop(const TMixerTestConfig& aConfig, const std::string& aIni) : config(aConfig)
    {
        mixer.SetConfigFile(aIni);
        mixer.SetDevNr(TMixerTestConfig::DeviceNumber(config.Server()));
        mixer.SetDialogFactory(&TAudioMixerDialog::Create);
    }

    // Opens the wizard from the dialog's button and starts it on the sink's monitor through the
    // sound server: the scan runs by itself. Null when a step failed (the test has failed then).
    TAudioMixerWizardForm* OpenAndScan()
    {
        if (!mixer.DialogVisible()) {
            EXPECT_TRUE(mixer.OpenMixer()) << config.Server() << " does not open";
            mixer.ShowDialog();
        }
        auto* dialog = dynamic_cast<TAudioMixerDialog*>(mixer.DialogForm());
        if (!dialog)
            return nullptr;
        QTest::mouseClick(dialog->findChild<QPushButton*>("BtnWizard"), Qt::LeftButton);
        TAudioMixerWizardForm* wizard = dialog->Wizard();
        if (!wizard)
            return nullptr;
        auto* server = wizard->findChild<QRadioButton*>("rbDirectX");
        QTest::mouseClick(server, Qt::LeftButton, {}, QPoint(6, server->height() / 2));
        const int monitor = SoundServerDeviceIndex(TSoundDirection::Capture, config.Sink().Monitor());
        auto* devices = wizard->findChild<QComboBox*>("coboxAudioDevice");
        EXPECT_TRUE(monitor >= 0 && monitor < devices->count()) << "the monitor is device " << monitor;
        devices->setCurrentIndex(monitor);
        QTest::mouseClick(wizard->findChild<QPushButton*>("BtnNext1"), Qt::LeftButton);
        auto* next = wizard->findChild<QPushButton*>("BtnNext2");
        const bool found = QTest::qWaitFor([&] { return next->isEnabled(); }, PatienceMs);
        const auto* active = wizard->findChild<QListWidget*>("lbxMixerLinesActive");
        EXPECT_TRUE(found) << "the scan found no line: " << wizard->findChild<QListWidget*>("lbxMixerLines")->count()
                           << " listed, " << active->count() << " active"
                           << (active->count() ? " (" + active->item(0)->text().toStdString() + ")" : "")
                           << ", measured on " << devices->currentText().toStdString();
        return next->isEnabled() ? wizard : nullptr;
    }

    // Goes on to the adjustment and waits until its held peaks have stayed in the band just below
    // Target for a second. The highest held peak of that second; 0 when they never settled.
    static double AdjustUntilSettled(TAudioMixerWizardForm& aWizard, int aTarget)
    {
        QTest::mouseClick(aWizard.findChild<QPushButton*>("BtnNext2"), Qt::LeftButton);
        const TAudioMixerWizardEngine& engine = *aWizard.Engine();
        // The held peaks fall 0.1 dB in each tick that brings no frames (the sound server
        // delivers every 25 ms), and the level is turned by the smallest step around the target
        // all the while: the top of the held peaks over a few ticks is the level.
        const auto top = [&] {
            float highest = -200;
            for (int tick = 0; tick < 8; ++tick) {
                highest = std::max({highest, engine.HeldPeak(0), engine.HeldPeak(1)});
                QTest::qWait(10);
            }
            return double(highest);
        };
        const auto inBand = [aTarget](double aDb) { return aDb <= aTarget + 1e-3 && aDb >= aTarget - 0.1 - 1e-3; };
        double settled = 0;
        const bool done = QTest::qWaitFor(
            [&] {
                double low = top();
                settled = low;
                for (int n = 0; n < 12 && inBand(low) && inBand(settled); ++n) {
                    const double level = top();
                    low = std::min(low, level);
                    settled = std::max(settled, level);
                }
                return inBand(low) && inBand(settled);
            },
            PatienceMs);
        return done ? settled : 0;
    }

    TAudioMixer mixer;

private:
    const TMixerTestConfig& config;
};

// The monitor's peak level for a second, as parec records it and sox measures it.
double MonitorPeakDb(const TMixerTestConfig& aConfig, const TTempDir& aDir)
{
    const TToolResult heard =
        RunTool("timeout", {"1.5", "parec", "-d", aConfig.Sink().Monitor(), "--raw", "--format=s16le", "--rate=44100",
                            "--channels=2", "--latency-msec=50"});
    const std::string raw = aDir.File("monitor.raw");
    WriteFileBytes(raw, heard.Out);
    const TToolResult stats =
        RunTool("sox", {"-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2", raw, "-n", "stats"});
    const size_t at = stats.Err.find("Pk lev dB");
    EXPECT_NE(at, std::string::npos) << heard.Out.size() << " bytes recorded; " << stats.Err;
    return at == std::string::npos ? 0 : std::strtod(stats.Err.c_str() + at + 9, nullptr);
}

// The value of one of the ini keys.
int IniValue(const std::string& aIni, const std::string& aKey)
{
    const std::string text = ReadFileBytes(aIni);
    const size_t at = text.find("\n" + aKey + "=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + aKey.size() + 2);
}

}   // namespace

// A -0.5 dBFS tone into the sink: the scan lists Capture and finds it carrying the tone; the
// adjustment turns Capture down until the held peaks sit within 0.1 dB below -2 dB, which parec
// and sox hear too. Cancel puts every control back as amixer saw it before; Apply keeps the
// level and stores it.
TEST(AudioMixerWizardOnServer, SetsCaptureJustBelowTheTargetAndCancelPutsEverythingBack)
{
    ARV_SKIP_UNLESS_TOOLS("pacat", "parec", "sox", "timeout");
    // The wizard takes the monitor by its place in the server's list, which only this test's
    // sink changes on a server of its own.
    const TOwnPulseServer server;
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    TTempDir dir;
    // The sink passes the tone as it is; the monitor starts at a level the wizard must change.
    ASSERT_EQ(TMixerTestConfig::Amixer(config.Server(), {"sset", "Master", "100%", "unmute"}).ExitCode, 0);
    ASSERT_EQ(TMixerTestConfig::Amixer(config.Server(), {"sset", "Capture", "40%,30%", "cap"}).ExitCode, 0);
    const std::string before = TMixerTestConfig::Amixer(config.Server(), {"scontents"}).Out;
    std::vector<int16_t> tone;
    for (const float v : Sine(int64_t(44100) * 45, 441, 44100, std::pow(10.0, -0.5 / 20))) {
        tone.push_back(int16_t(std::lrint(v * 32767.0f)));
        tone.push_back(int16_t(std::lrint(v * 32767.0f)));
    }
    const TPacatPlayer player(config.Sink().Name(), tone, dir.Path().string());
    ASSERT_TRUE(player.Why().empty()) << player.Why();
    // The adjustment starts from a stored level a little below where it ends (the server's cubic
    // volume curve puts the tone at -2 dB near 61,900 of 65,536), so that its fine steps get
    // there in a few seconds.
    const std::string ini = dir.File("settings.ini");
    WriteFileBytes(ini, "[AudioMixer]\nAdjustL=61000\nAdjustR=61000\n");
    TWizardLoop loop(config, ini);

    // Cancel, after the scan and part of the adjustment, from the first page.
    {
        TAudioMixerWizardForm* wizard = loop.OpenAndScan();
        ASSERT_NE(wizard, nullptr);
        const auto texts = [wizard](const char* aList) {
            std::vector<std::string> items;
            const auto* list = wizard->findChild<QListWidget*>(aList);
            for (int i = 0; i < list->count(); ++i)
                items.push_back(list->item(i)->text().toStdString());
            return items;
        };
        const std::vector<std::string> listed = texts("lbxMixerLines"), active = texts("lbxMixerLinesActive");
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].rfind("Capture", 0), 0u) << listed[0];
        EXPECT_EQ(active, listed) << "the tone is heard on Capture";
        QTest::mouseClick(wizard->findChild<QPushButton*>("BtnNext2"), Qt::LeftButton);
        auto* pages = wizard->findChild<QStackedWidget*>();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return pages->currentWidget()->objectName() == "tsAdjustVolume"; }, PatienceMs));
        ASSERT_NE(wizard->Engine()->AdjustControl(), nullptr);
        const int full = wizard->Engine()->AdjustControl()->Maximum;
        EXPECT_TRUE(QTest::qWaitFor([&] { return wizard->Engine()->Value(0) < full; }, PatienceMs))
            << "the adjustment never turned Capture down";
        QTest::mouseClick(wizard->findChild<QPushButton*>("BtnBack3"), Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return pages->currentWidget()->objectName() == "tsSelectChannel"; }, PatienceMs));
        QTest::mouseClick(wizard->findChild<QPushButton*>("BtnBack2"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages->currentWidget()->objectName() == "tsWelcome"; }, PatienceMs));
        const QPointer<TAudioMixerWizardForm> gone(wizard);
        QTest::mouseClick(wizard->findChild<QPushButton*>("BtnCancel"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, PatienceMs));
    }
    EXPECT_EQ(TMixerTestConfig::Amixer(config.Server(), {"scontents"}).Out, before);

    // Apply, once the level has settled.
    TAudioMixerWizardForm* wizard = loop.OpenAndScan();
    ASSERT_NE(wizard, nullptr);
    const double held = TWizardLoop::AdjustUntilSettled(*wizard, -2);
    ASSERT_NE(held, 0) << "the held peaks never settled at -2 dB; they stand at " << wizard->Engine()->HeldPeak(0)
                       << " dB, Capture at " << wizard->Engine()->Value(0);
    EXPECT_NEAR(MonitorPeakDb(config, dir), held, 0.3);
    const int left = wizard->Engine()->Value(0), right = wizard->Engine()->Value(1);
    QTest::mouseClick(wizard->findChild<QPushButton*>("BtnNext3"), Qt::LeftButton);
    // The wizard's own section, without the device's number.
    EXPECT_EQ(ReadFileBytes(ini).rfind("[AudioMixer]", 0), 0u) << ReadFileBytes(ini);
    EXPECT_EQ(IniValue(ini, "AdjustL"), left);
    EXPECT_EQ(IniValue(ini, "AdjustR"), right);
    QTest::qWait(100);
    const std::string after = TMixerTestConfig::Amixer(config.Server(), {"sget", "Capture"}).Out;
    EXPECT_NE(after.find("Capture " + std::to_string(left) + " ["), std::string::npos)
        << "the applied level stays: " << after;
}
