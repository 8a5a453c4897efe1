/*
 * Checks the device page inside the complete setup dialog: how the device lists are filled, what a
 * choice stores, how a change of driver kind carries devices over, and what the test buttons
 * report. A test first prepares the ALSA configuration and the stored settings in cfg, then calls
 * Open(), because lists and controls are filled at that point. Choices made afterwards are looked
 * up in the dialog's own copy, dialog->Cfg. Tests that depend on a sound server or a JACK server
 * skip themselves when it is missing.
 */
#include "setup/SetupDevicePage.h"

#include "foundation/ArvCfgDevices.h"
#include "foundation/Txtrsc.h"
#include "setup/AsioConfigChannelsForm.h"
#include "setup/DlgSetupFixture.h"
#include "setup/SetupRecorderPages.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/SoundTestServers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>

namespace {

// The device page on a PCM configuration of the test's own.
class SetupDevicePage : public DlgSetupFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the two PCMs must be in place before a test opens the
        // dialog.
        DlgSetupFixture::SetUp();
        alsa.Use(TwoPcms());
    }
    void TearDown() override
    {
        // The dialog is closed before the device list is read again, and the base fixture is torn
        // down last, in the reverse order of the set-up.
        dialog.reset();
        RefreshAudioDevices();
        DlgSetupFixture::TearDown();
    }
    static std::string Pcm(const std::string& aName, const std::string& aDescription)
    {
        // The hint block with "show on" is what makes ALSA list a PCM by name, with the
        // description as its text. The null type needs no sound card.
        return "pcm." + aName + " { type null hint { show on description \"" + aDescription + "\" } }\n";
    }
    static std::string TwoPcms()
    {
        // The "!" replaces an existing definition of the default instead of merging with it. The
        // default has no hint here, so the two named PCMs are the listed devices, at places 0 and
        // 1.
        return "pcm.!default { type null }\n" + Pcm("arv_first", "Arv First") + Pcm("arv_second", "Arv Second");
    }
    TSetupDevicePage& Page() const { return *dialog->DevicePage; }
    static QStringList Items(const QComboBox* aList)
    {
        QStringList items;
        for (int i = 0; i < aList->count(); ++i)
            items << aList->itemText(i);
        return items;
    }
    // Reads the expected wording from the resource file in the program's language, so the
    // comparisons hold in whichever language the tests run.
    static std::string Text(const std::string& aKey)
    {
        return TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvsetup.txr").GetText(aKey);
    }
    void ShowDevicePage()
    {
        // Both the outer and the inner tab must be current, otherwise the page's controls do not
        // count as visible.
        dialog->pgcMain->setCurrentWidget(dialog->TabAudio);
        dialog->pgcAudio->setCurrentWidget(dialog->TabAudioDevices);
    }

    TAlsaTestConfig alsa;
};

TEST_F(SetupDevicePage, TheSystemDefaultComesFirstAndTheFirstDeviceStoresZero)
{
    cfg.PlaybackDevice = -1;
    ASSERT_TRUE(Open());
    ShowDevicePage();
    // The first entry stands for the system default and is left out by mid(1). It is stored as -1,
    // so the stored number is the list index less one: index 0 gives -1 and index 1 gives 0.
    EXPECT_EQ(Items(Page().coBoxPlayDevice).mid(1), (QStringList{"Arv First", "Arv Second"}));
    EXPECT_EQ(Page().coBoxPlayDevice->currentIndex(), 0);
    Page().coBoxPlayDevice->setCurrentIndex(1);
    EXPECT_EQ(dialog->Cfg.PlaybackDevice, 0);
    EXPECT_FALSE(Page().BtnAsioConfigPlayChannels->isVisibleTo(dialog.get()));
    for (QPushButton* button : {Page().BtnDevWizard, Page().BtnPlaybackTest})
        EXPECT_TRUE(button->isEnabled());
}

TEST_F(SetupDevicePage, AnAddedPcmIsListedAtTheNextOpening)
{
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Items(Page().coBoxRecordDevice).contains("Arv Third"));
    // The first dialog is closed before the configuration changes; the new PCM is expected from
    // the next opening, not in a list already shown.
    dialog.reset();
    alsa.Use(TwoPcms() + Pcm("arv_third", "Arv Third"));
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Items(Page().coBoxRecordDevice).contains("Arv Third"));
    EXPECT_TRUE(Items(Page().coBoxPlayDevice).contains("Arv Third"));
}

TEST_F(SetupDevicePage, ASwitchToTheSoundServerKeepsADeviceItKnowsByName)
{
    // The sink's place in the server's list, which the setting stores, stays put on a server of
    // the test's own.
    const TOwnPulseServer server;
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    // The PCM and the sink get the same description, which gives the switch a name to match on
    // both sides. A unique name keeps it from matching some other device.
    const std::string shared = UniqueName("ArvShared");
    TPulseTestSink sink("arvt_setup", shared);
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    alsa.Use(TwoPcms() + Pcm("arv_shared", shared));
    ASSERT_TRUE(Open());
    ShowDevicePage();
    Page().coBoxPlayDevice->setCurrentIndex(Page().coBoxPlayDevice->findText(QString::fromStdString(shared)));
    // This PCM has no counterpart on the server, so the recording side shows what happens to an
    // unknown name.
    Page().coBoxRecordDevice->setCurrentIndex(Page().coBoxRecordDevice->findText("Arv Second"));
    ClickButton(Page().rbDirectX);
    EXPECT_EQ(dialog->Cfg.DriverMode, 1);
    EXPECT_EQ(Page().coBoxPlayDevice->currentText().toStdString(), shared);
    // The number must be looked up again after the switch, since the same device may have another
    // place in the server's list than in ALSA's.
    EXPECT_EQ(dialog->Cfg.PlaybackDevice, SoundServerDeviceIndex(TSoundDirection::Playback, sink.Name()));
    EXPECT_EQ(Page().coBoxRecordDevice->currentIndex(), 0) << "a name the server does not know";
    // Here index 0 stores 0 and not -1: in this mode the number is the list index itself.
    EXPECT_EQ(dialog->Cfg.RecorderDevice, 0);
    ClickButton(Page().rbMMSystem);
    EXPECT_EQ(dialog->Cfg.DriverMode, 0);
    EXPECT_EQ(Page().coBoxPlayDevice->currentText().toStdString(), shared);
}

TEST_F(SetupDevicePage, WithoutALowLatencyServerTheKindFallsBackWithTheReason)
{
    // An empty list stands in for a machine without a JACK server. The lister is shared by the
    // whole program, so the earlier one is kept and put back at the end.
    const TLowLatencyServerLister previous = SetLowLatencyServerLister([] { return std::vector<std::string>{}; });
    // The kind can be met in two ways: already stored as 2 when the dialog opens, or chosen by a
    // click. Both must end in mode 0 with the same message.
    for (const bool stored : {true, false}) {
        cfg.DriverMode = stored ? 2 : 0;
        QString said;
        // Queued before Open(), because in the stored case opening the dialog is what brings up
        // the box.
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            said = aBox->text();
            ClickMessageBox(aBox, QMessageBox::Ok);
        });
        ASSERT_TRUE(Open());
        if (!stored) {
            ShowDevicePage();
            ClickButton(Page().rbASIO);
        }
        // The box may appear only after the call has returned, so the test lets events run until
        // its text has arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }, PatienceMs)) << stored;
        EXPECT_EQ(said.toStdString(), Text("ErrNoAsioDrivers"));
        EXPECT_TRUE(Page().rbMMSystem->isChecked());
        EXPECT_EQ(dialog->Cfg.DriverMode, 0);
        EXPECT_FALSE(Page().BtnAsioConfigPlayChannels->isVisibleTo(dialog.get()));
    }
    SetLowLatencyServerLister(previous);
}

TEST_F(SetupDevicePage, TheLowLatencyKindOpensTheChannelAssignment)
{
    if (const std::string why = JackServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    // The lister offers just the server named in the environment, and the name is copied into the
    // lambda.
    const TLowLatencyServerLister previous =
        SetLowLatencyServerLister([s = std::string(std::getenv("JACK_DEFAULT_SERVER"))] { return std::vector{s}; });
    ASSERT_TRUE(Open());
    ShowDevicePage();
    ClickButton(Page().rbASIO);
    EXPECT_EQ(dialog->Cfg.DriverMode, 2);
    EXPECT_TRUE(Page().BtnAsioConfigRecordChannels->isVisibleTo(dialog.get()));
    bool offered = false;
    AnswerNextModal([&](QWidget* aW) {
        auto* form = qobject_cast<TAsioConfigChannelsForm*>(aW);
        // Stays false if another window opens or if fewer than two channels are offered. The
        // window is closed in any case, so that the click can return.
        offered = form && form->Channels() >= 2;
        aW->close();
    });
    ClickButton(Page().BtnAsioConfigRecordChannels);
    EXPECT_TRUE(offered);
    SetLowLatencyServerLister(previous);
}

TEST_F(SetupDevicePage, TheHighestRateIsKeptWhileARateIsChosenAndComesBackWhenTickedAgain)
{
    cfg.PlaybackFrequency = 0;
    // Together with a playback rate of 0 this is a ceiling, not a fixed rate; 88200 is the third
    // entry of its list, index 2.
    cfg.PlaybackFrequencyMax = 88200;
    ASSERT_TRUE(Open());
    ShowDevicePage();
    EXPECT_TRUE(Page().cbPlaybackFrequencyNotHigherThan->isChecked());
    EXPECT_EQ(Page().cbxGrpPlayFrequencyMax->currentIndex(), 2);
    Page().cbxGrpPlayFrequency->setCurrentIndex(Page().cbxGrpPlayFrequency->findText("48000 Hz"));
    EXPECT_FALSE(Page().cbPlaybackFrequencyNotHigherThan->isVisible());
    EXPECT_EQ(dialog->Cfg.PlaybackFrequency, 48000);
    // A fixed rate hides the ceiling but must not erase it, so that returning to the first entry
    // finds 88200 again.
    EXPECT_EQ(dialog->Cfg.PlaybackFrequencyMax, 88200);
    Page().cbxGrpPlayFrequency->setCurrentIndex(0);
    ClickButton(Page().cbPlaybackFrequencyNotHigherThan);
    // Unticking stores 0 for "no ceiling", so the page itself has to remember 88200 for the next
    // tick.
    EXPECT_EQ(dialog->Cfg.PlaybackFrequencyMax, 0);
    EXPECT_FALSE(Page().cbxGrpPlayFrequencyMax->isEnabled());
    ClickButton(Page().cbPlaybackFrequencyNotHigherThan);
    EXPECT_EQ(dialog->Cfg.PlaybackFrequencyMax, 88200);
    EXPECT_EQ(Page().cbxGrpPlayFrequencyMax->currentIndex(), 2);
}

}   // namespace

// The test buttons test the device and format the pages show, the dialog waiting meanwhile: a
// device that keeps its pace passes, one that is not there fails, each told with its format and
// the verdict.
TEST_F(SetupDevicePage, TheTestButtonsTestTheChosenDevice)
{
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    // Device -1 is the system default. Devices 5 and 7 lie beyond the two PCMs of TwoPcms() and
    // therefore do not exist.
    struct Row {
        const char* Name;
        std::string Alsa;
        int Device;
        bool Recorder, Passes;
    };
    for (const Row& r :
         {Row{"playback through the sound server", TAlsaTestConfig::DefaultThroughPulse(), -1, false, true},
          Row{"recording through the sound server", TAlsaTestConfig::DefaultThroughPulse(), -1, true, true},
          Row{"playback on a missing device", TwoPcms(), 5, false, false},
          Row{"recording from a missing device", TwoPcms(), 7, true, false}}) {
        SCOPED_TRACE(r.Name);
        alsa.Use(r.Alsa);
        // The configuration has just been exchanged, so the device list is read again before the
        // dialog opens on it.
        RefreshAudioDevices();
        cfg.DriverMode = 0;
        (r.Recorder ? cfg.RecorderDevice : cfg.PlaybackDevice) = r.Device;
        // Playback and recording get different rates, so that the message shows which side was
        // tested: 48000 Hz or 44100 Hz.
        cfg.PlaybackFrequency = 48000;
        cfg.PlayBits = 16;
        cfg.Frequency = 44100;
        ASSERT_TRUE(Open());
        ShowDevicePage();
        // The recorder's button sits on another tab, which must be in front before it can be
        // clicked.
        if (r.Recorder)
            dialog->pgcAudio->setCurrentWidget(dialog->TabAudioRecorder);
        QPushButton* button = r.Recorder ? dialog->RecorderPages->BtnRecorderTest : Page().BtnPlaybackTest;
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, PatienceMs));
        QString told;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            told = aBox->text();
            icon = aBox->icon();
            aBox->accept();
        });
        ClickButton(button);
        // The click returns while the test is still running, so the disabled OK button can be seen
        // directly and the verdict has to be waited for.
        EXPECT_FALSE(dialog->OKBtn->isEnabled()) << "the dialog waits for the test";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, PatienceMs));
        EXPECT_TRUE(told.contains(QString::fromStdString(Text(r.Passes ? "AudioTestSuccess" : "AudioTestFail"))))
            << told.toStdString();
        EXPECT_TRUE(told.contains(r.Recorder ? "44100 Hz" : "48000 Hz")) << told.toStdString();
        EXPECT_EQ(icon, r.Passes ? QMessageBox::Information : QMessageBox::Critical);
        EXPECT_TRUE(dialog->OKBtn->isEnabled());
        // The dialog is closed before the next row exchanges the configuration beneath it.
        dialog.reset();
    }
}
