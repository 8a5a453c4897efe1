// A user picks the playback and recording device with the master panel's buttons, and the mixer
// follows to the device of the same name; the buttons rest while the record level is monitored.
// The user lowers the program's priority from the File menu, and clicks the time track bar, which
// gives the keys back to the window a few seconds later; the settings file and the process follow.
#include "mainwindow/MenuJourney.h"

#include "controls/VclxToolBarButton.h"
#include "controls/VclxVTrackBar.h"
#include "foundation/ArvCfgDevices.h"
#include "mainwindow/MainRecorder.h"
#include "platform/IniFile.h"
#include "platform/ProcessPriority.h"
#include "setup/ArvAudioConfigWizard.h"
#include "setup/DlgSetup.h"
#include "support/MixerTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/SoundTestServers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include <chrono>

namespace {

// Chooses Item of the File menu's priority submenu with the mouse.
void ChoosePriority(TMainForm& aForm, const char* aItem)
{
    QMenu* file = OpenMainMenu(aForm, "MnuFile");
    ASSERT_NE(file, nullptr);
    auto* priorities = aForm.findChild<QMenu*>("MnuFilePriority");
    ASSERT_NE(priorities, nullptr);
    Click(*file, file->actionGeometry(priorities->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return priorities->isVisible(); }, PatienceMs));
    auto* item = aForm.findChild<QAction*>(aItem);
    ASSERT_NE(item, nullptr);
    Click(*priorities, priorities->actionGeometry(item).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }, PatienceMs));
}

// The device button among Prefix0..4 whose hint names Device; null when none does.
TVclxToolBarButton* DeviceButtonNamed(TMainForm& aForm, const char* aPrefix, const std::string& aDevice)
{
    for (int n = 0; n < 5; ++n)
        if (auto* button = aForm.findChild<TVclxToolBarButton*>(QString("%1%2").arg(aPrefix).arg(n));
            button && button->toolTip().toStdString() == aDevice)
            return button;
    return nullptr;
}

// Marks the mixer's side with the mouse: its button, then "prepare the volume" in its menu.
void MarkMixerSide(TMainForm& aForm, bool aRecording)
{
    auto* button = aForm.findChild<QToolButton*>(aRecording ? "BtnMixerRecord" : "BtnMixerPlay");
    auto* menu = aForm.findChild<QMenu*>(aRecording ? "BtnMixerRecordPopupMenu" : "BtnMixerPlayPopupMenu");
    auto* prepare = aForm.findChild<QAction*>(aRecording ? "MnuPrepareVolumeForRecord" : "MnuPrepareVolumeForPlay");
    ASSERT_TRUE(button && menu && prepare);
    Click(*button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, PatienceMs));
    Click(*menu, menu->actionGeometry(prepare).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isChecked(); }, PatienceMs));
}

// A level of its own on each side of each test mixer, so that the master bar tells which one it
// shows: the lines' Master 30 and Capture 70, the server's Master 100 and Capture 55.
void GiveMixersOwnLevels(const TMixerTestConfig& aConfig)
{
    ASSERT_EQ(TMixerTestConfig::Amixer(aConfig.Lines(), {"sset", "Master", "30"}).ExitCode, 0);
    ASSERT_EQ(TMixerTestConfig::Amixer(aConfig.Lines(), {"sset", "Capture", "70"}).ExitCode, 0);
    ASSERT_EQ(RunTool("pactl", {"set-sink-volume", aConfig.Sink().Name(), "100%"}).ExitCode, 0);
    ASSERT_EQ(RunTool("pactl", {"set-source-volume", aConfig.Sink().Monitor(), "55%"}).ExitCode, 0);
}

// Sound devices named like the two test mixers, as a card and its mixer are; their numbers.
std::pair<int, int> NameDevicesLikeTheMixers(TMixerTestConfig& aConfig)
{
    aConfig.Add("pcm.arvdev_server { type null hint { show on description \"" + aConfig.Server() +
                "\" } }\n"
                "pcm.arvdev_lines { type null hint { show on description \"" +
                aConfig.Lines() + "\" } }\n");
    return {TMixerTestConfig::DeviceNumber(aConfig.Server()), TMixerTestConfig::DeviceNumber(aConfig.Lines())};
}

// Answers the audio wizard through its buttons: "use the mixer" ticked once it shows, and Next
// whenever the wizard may go on (the device tests in between waited for), until it closes; its
// result lands in Result.
void FinishAudioWizardWithMixer(std::shared_ptr<std::optional<int>> aResult)
{
    AnswerModalWhen([](QWidget* aW) { return qobject_cast<TAudioConfigWizardForm*>(aW) != nullptr; },
                    [aResult](QWidget* aW) {
                        auto* wizard = static_cast<TAudioConfigWizardForm*>(aW);
                        QObject::connect(wizard, &QDialog::finished, wizard,
                                         [aResult](int aCode) { *aResult = aCode; });
                        auto* step = new QTimer(wizard);
                        QObject::connect(step, &QTimer::timeout, wizard, [wizard] {
                            QCheckBox* mixer = wizard->cbUseMixer;
                            if (mixer->isVisible() && !mixer->isChecked())
                                Click(*mixer, QPoint(6, mixer->height() / 2));
                            else if (wizard->isVisible() && wizard->BtnNext->isEnabled())
                                Click(*wizard->BtnNext);
                        });
                        step->start(200);
                    });
}

class JourneyDevices : public EditorJourney {
protected:
    void SetUp() override
    {
        EditorJourney::SetUp();
        alsa.Use("pcm.!default { type null }\n"
                 "pcm.arv_first { type null hint { show on description \"Arv First\" } }\n"
                 "pcm.arv_second { type null hint { show on description \"Arv Second\" } }\n");
        RefreshAudioDevices();
    }
    void TearDown() override
    {
        RefreshAudioDevices();
        EditorJourney::TearDown();
    }
    static void StartInFront(TMainForm& aForm)
    {
        Start(aForm);
        aForm.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
    }
};

}   // namespace

TEST_F(JourneyDevices, DeviceButtonsAndPriorityMenu)
{
    TMainForm form;
    Start(form);
    auto* play2 = form.findChild<TVclxToolBarButton*>("BtnPlayDev2");
    auto* play3 = form.findChild<TVclxToolBarButton*>("BtnPlayDev3");
    auto* record0 = form.findChild<TVclxToolBarButton*>("BtnRecDev0");
    ASSERT_TRUE(play2 && play3 && record0);
    EXPECT_EQ(play2->toolTip(), "Arv Second");
    EXPECT_FALSE(play3->isEnabled()) << "no third device";
    EXPECT_TRUE(form.findChild<TVclxToolBarButton*>("BtnPlayDev0")->Down()) << "the mapper was set";

    Click(*play2);
    Click(*record0);
    EXPECT_TRUE(play2->Down());
    const TIniFile stored(ConfigFileName());
    EXPECT_EQ(stored.ReadInteger("Playback", "Device", -5), 1);
    EXPECT_EQ(stored.ReadString("Playback", "DeviceStr", ""), "Arv Second");
    EXPECT_EQ(stored.ReadInteger("Recorder", "Device", -5), -1);

    ChoosePriority(form, "MnuFilePriorityIdle");
    EXPECT_EQ(CurrentNiceness(), NicenessOfPriority(0));
    EXPECT_TRUE(form.findChild<QAction*>("MnuFilePriorityIdle")->isChecked());
    // Going back up needs a right that a user without it is refused: the menu then keeps what
    // the process really runs at and the status line says why.
    ChoosePriority(form, "MnuFilePriorityNormal");
    const bool refused = CurrentNiceness() != NicenessOfPriority(1);
    EXPECT_EQ(form.findChild<QAction*>("MnuFilePriorityIdle")->isChecked(), refused);
    EXPECT_EQ(form.findChild<QAction*>("MnuFilePriorityNormal")->isChecked(), !refused);
    EXPECT_EQ(!form.StatusPanel(5)->text().isEmpty(), refused) << form.StatusPanel(5)->text().toStdString();
}

TEST_F(JourneyDevices, TheTimeTrackBarGivesTheKeysBackAfterAFewSeconds)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = dir.File("tone.wav");
    Sox({"-n", "-r", "8000", "-c", "1", "-b", "16", file, "synth", "2", "sine", "300"});
    TMainForm form;
    ASSERT_NE(OpenWithF3(form, file), nullptr);
    auto* time = form.findChild<QWidget*>("TimeTrackBar");
    ASSERT_NE(time, nullptr);
    Click(*time);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == time; }, PatienceMs));
    const auto clicked = std::chrono::steady_clock::now();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != time; }, PatienceMs));
    EXPECT_GE(std::chrono::steady_clock::now() - clicked, std::chrono::seconds(3)) << "held for a few seconds first";
}

// Each side's device button moves that side's mixer to the mixer of the device's name: the master
// bar then shows that mixer's level, and the other side keeps its own mixer.
TEST_F(JourneyDevices, TheMixerFollowsTheDeviceButtonByName)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    const auto [server, lines] = NameDevicesLikeTheMixers(config);
    ASSERT_TRUE(server >= 0 && lines >= 0);
    GiveMixersOwnLevels(config);

    struct TCase {
        const char* Name;
        bool Recording;
        const char* Buttons;
        int From, To, Level;
        std::string ToName;
    };
    for (const TCase& c : {TCase{"play side", false, "BtnPlayDev", server, lines, 30, config.Lines()},
                           TCase{"record side", true, "BtnRecDev", lines, server, 55, config.Server()}}) {
        SCOPED_TRACE(c.Name);
        cfg.MixerDevice = cfg.MixerRecorderDevice = c.From;
        cfg.MixerLine = cfg.MixerRecorderLine = 0;
        Save();
        TMainForm form;
        StartInFront(form);
        MarkMixerSide(form, c.Recording);
        auto* volume = form.findChild<TVclxVTrackBar*>("MasterVolumeTrackBar");
        ASSERT_NE(volume, nullptr);
        TVclxToolBarButton* button = DeviceButtonNamed(form, c.Buttons, c.ToName);
        ASSERT_NE(button, nullptr) << "no button for " << c.ToName;
        Click(*button);
        const TCfg& now = form.Cfg();
        EXPECT_EQ(c.Recording ? now.MixerRecorderDevice : now.MixerDevice, c.To);
        EXPECT_EQ(c.Recording ? now.MixerDevice : now.MixerRecorderDevice, c.From) << "the other side stays";
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(volume->Pos() - c.Level) <= 1; }, PatienceMs))
            << volume->Pos();
        form.close();
    }
}

// OK in the settings dialog starts the next recording from the settings again, and the mixer of
// the side it shows follows a changed device by the device's name.
TEST_F(JourneyDevices, TheSettingsDialogsNewDeviceMovesTheMixerByName)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    const auto [server, lines] = NameDevicesLikeTheMixers(config);
    ASSERT_TRUE(server >= 0 && lines >= 0);
    GiveMixersOwnLevels(config);
    cfg.MixerDevice = cfg.MixerRecorderDevice = server;
    cfg.MixerLine = cfg.MixerRecorderLine = 0;
    Save();
    TMainForm form;
    StartInFront(form);
    MarkMixerSide(form, false);
    form.Recorder().RecorderSettings().Frequency = 8000;   // as a remote command leaves it
    const auto chosen = std::make_shared<bool>(false);
    AnswerModalWhen([](QWidget* aW) { return qobject_cast<TDlgSetup*>(aW) && aW->isVisible(); },
                    [&config, chosen](QWidget* aW) {
                        auto* dialog = static_cast<TDlgSetup*>(aW);
                        ClickTab(*dialog->pgcMain, dialog->TabAudio);
                        ClickTab(*dialog->pgcAudio, dialog->TabAudioDevices);
                        auto* play = dialog->findChild<QComboBox*>("coBoxPlayDevice");
                        const int item = play->findText(QString::fromStdString(config.Lines()));
                        *chosen = item >= 0;
                        if (item >= 0)
                            play->setCurrentIndex(item);
                        Click(*dialog->OKBtn);
                    });
    ChooseMenuItem(form, "MnuFile", "MnuFileSetup");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.findChild<TDlgSetup*>(); }, PatienceMs));
    ASSERT_TRUE(*chosen) << "the settings list the lines' device";
    EXPECT_EQ(form.Cfg().MixerDevice, lines) << "the mixer follows the new playback device";
    EXPECT_EQ(form.Cfg().MixerRecorderDevice, server) << "the recording side stays";
    EXPECT_EQ(form.Recorder().RecorderSettings().Frequency, form.Cfg().Frequency) << "the next recording starts afresh";
}

// While the record level is monitored the device buttons rest, and a click on one neither stops
// the monitoring nor changes the device; afterwards they work again.
TEST_F(JourneyDevices, DeviceButtonsRestWhileTheRecordLevelIsMonitored)
{
    const TOwnPulseServer server;
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << "no test sound server to monitor: " << why;
    TPulseTestSink sink("arv_devmon");
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    cfg.DriverMode = 1;
    cfg.RecorderDevice = SoundServerDeviceIndex(TSoundDirection::Capture, sink.Monitor());
    ASSERT_GE(cfg.RecorderDevice, 0) << sink.Monitor() << " is not among the recording devices";
    Save();
    TMainForm form;
    StartInFront(form);
    auto* play = form.findChild<TVclxToolBarButton*>("BtnPlayDev1");
    auto* record = form.findChild<TVclxToolBarButton*>("BtnRecDev1");
    auto* level = form.findChild<TVclxToolBarButton*>("BtnRecordLevel");
    ASSERT_TRUE(play && record && level);
    ASSERT_TRUE(play->isEnabled() && record->isEnabled());
    const int device = form.Cfg().RecorderDevice;

    Click(*level);
    ASSERT_TRUE(form.Recorder().IsMonitoring());
    EXPECT_FALSE(play->isEnabled());
    EXPECT_FALSE(record->isEnabled());
    Click(*record);
    EXPECT_TRUE(form.Recorder().IsMonitoring());
    EXPECT_EQ(form.Cfg().RecorderDevice, device);

    Click(*level);
    ASSERT_FALSE(form.Recorder().IsMonitoring());
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(record->isEnabled());
}

// The audio wizard finished through its buttons, with the mixer switched on there: the master
// panel gains the mixer at once, on the side marked (playback, with its own mixer), and the next
// recording starts from the settings the wizard stored, not from those of the last one.
TEST_F(JourneyDevices, TheAudioWizardResetsTheRecorderAndBringsTheMixer)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    GiveMixersOwnLevels(config);
    cfg.DriverMode = 1;
    cfg.PlaybackDevice = cfg.RecorderDevice = -1;
    cfg.Mixer = false;
    cfg.MixerDevice = TMixerTestConfig::DeviceNumber(config.Lines());
    cfg.MixerRecorderDevice = TMixerTestConfig::DeviceNumber(config.Server());
    ASSERT_TRUE(cfg.MixerDevice >= 0 && cfg.MixerRecorderDevice >= 0);
    cfg.MixerLine = cfg.MixerRecorderLine = 0;
    Save();
    TMainForm form;
    StartInFront(form);
    auto* play = form.findChild<QToolButton*>("BtnMixerPlay");
    auto* volume = form.findChild<TVclxVTrackBar*>("MasterVolumeTrackBar");
    ASSERT_TRUE(play && volume);
    ASSERT_FALSE(play->isVisible()) << "no mixer yet";
    // What the last recording left behind.
    form.Recorder().RecorderSettings().Frequency = 8000;
    form.Recorder().RecorderSettings().BitsPerSample = 8;

    const auto result = std::make_shared<std::optional<int>>();
    FinishAudioWizardWithMixer(result);
    ChooseMenuItem(form, "MnuFile", "MnuFileMixerWizard");
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, PatienceMs)) << "the wizard did not finish";
    ASSERT_EQ(**result, QDialog::Accepted);

    const TCfg& now = form.Cfg();
    EXPECT_TRUE(now.Mixer);
    EXPECT_TRUE(now.DeviceWizardOk);
    EXPECT_EQ(form.Recorder().RecorderSettings().Frequency, now.Frequency);
    EXPECT_EQ(form.Recorder().RecorderSettings().BitsPerSample, now.Bits);
    EXPECT_TRUE(play->isVisible());
    EXPECT_TRUE(play->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return volume->Pos() == 30; }, PatienceMs)) << volume->Pos();
}
