/*
 * Drives the recorder wizard with a stub in the main window's place. A click makes the wizard send
 * a command through OnCommand, the fixture notes it, and Answer may call display methods such as
 * ShowStopped from inside that command, as the main window would. Other tests make those calls
 * directly and check the buttons, texts and locked settings that follow. The wizard works on the
 * fixture's own cfg, so choices made in it can be read there, while a typed file name goes to the
 * configuration file after a delay. The device rule for the playback loop is tested without a
 * window.
 */
#include "recorder/ArvRecorderWizard.h"

#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "recorder/RecorderFormControls.h"
#include "platform/WavIOFactoryType.h"
#include "recorder/ArvPlayBackLoopSelect.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

using TCommand = TArvRecorderWizardCommand;

const bool recorderWizardKeys = RegisterTxrKeys(
    "arvrecorderwizard.txr", {"BtnStop", "BtnStart", "BtnResume", "ErrorEmptyFileName", "ErrorInvalidFileName",
                              "ErrorWrongFileExt", "ErrorFileEnum", "CapSelectFileName"});
const bool recorderWizardWindow =
    RegisterTxrWindow("TArvRecorderWizardForm", [] { return std::make_unique<TArvRecorderWizardForm>(nullptr); });

// The wizard on a settings record of its own, its commands going to a stub that notes them and
// may answer with the main window's display calls.
class RecorderWizardStub : public testing::Test {
protected:
    void SetUp() override
    {
        // The stored file name lives in this file, so it is removed before and after each test to
        // keep one test's name out of the next.
        std::filesystem::remove(ConfigFileName());
        cfg.PathRecorder = dir.File("");
        cfg.FileType = 1;
        cfg.FileFormat = 1;
        cfg.EnumFiles = false;
        // Off at the start, so that a single click on the loop box switches it on.
        cfg.RecorderPlaybackLoop = false;
        wizard = new TArvRecorderWizardForm(nullptr);
        wizard->OnCommand = [this](TCommand aCommand) {
            // The command is noted before Answer runs, so the list keeps the order of sending even
            // if the answer calls back into the wizard.
            sent.push_back(aCommand);
            if (Answer)
                Answer(aCommand);
        };
        wizard->OnCloseNotify = [this](TArvRecorderWizardForm&) { ++closed; };
        // The flag is read at each call, so a test can switch monitoring on after the wizard is
        // made.
        wizard->MainWindowMonitoring = [this] { return monitoring; };
        wizard->SetConfig(cfg);
        wizard->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(wizard, PatienceMs));
    }
    void TearDown() override
    {
        // The Escape tests let the wizard free itself. The QPointer is null by then, and deleting
        // null does nothing.
        delete wizard;
        std::filesystem::remove(ConfigFileName());
    }
    static QString Text(const char* aKey) { return TTxtRscAdapter(nullptr, "arvrecorderwizard.txr").Text(aKey); }
    void TypeName(const char* aName)
    {
        wizard->findChild<QLineEdit*>("edFileName")->selectAll();
        QTest::keyClick(wizard->findChild<QLineEdit*>("edFileName"), Qt::Key_Delete);
        QTest::keyClicks(wizard->findChild<QLineEdit*>("edFileName"), aName);
    }
    TTempDir dir;
    TCfg cfg;
    QPointer<TArvRecorderWizardForm> wizard;
    std::vector<TCommand> sent;
    std::function<void(TCommand)> Answer;
    bool monitoring = false;
    int closed = 0;
};

TEST_F(RecorderWizardStub, EachButtonSendsItsCommands)
{
    struct TCase {
        const char* Name;
        std::vector<const char*> Clicks;
        std::vector<TCommand> Sent;
    };
    // The start button's command depends on the state: rwzStart when idle or paused, rwzStop while
    // recording. Resuming has no command of its own, and switching the level off sends rwzStop
    // too.
    const std::vector<TCase> cases{
        {"start and stop", {"BtnStart", "BtnStart"}, {TCommand::rwzStart, TCommand::rwzStop}},
        {"pause and resume with the start button",
         {"BtnStart", "BtnPause", "BtnStart"},
         {TCommand::rwzStart, TCommand::rwzPause, TCommand::rwzStart}},
        {"pause and resume with the pause button",
         {"BtnStart", "BtnPause", "BtnPause"},
         {TCommand::rwzStart, TCommand::rwzPause, TCommand::rwzStart}},
        {"level on and off", {"BtnLevel", "BtnLevel"}, {TCommand::rwzLevel, TCommand::rwzStop}},
        {"the stop button", {"BtnStart", "BtnStop"}, {TCommand::rwzStart, TCommand::rwzStop}},
        {"mixer and settings", {"BtnMixer", "BtnExtendedSettings"}, {TCommand::rwzMixer, TCommand::rwzExtended}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list belongs to the fixture and would otherwise still hold the commands of the case
        // before.
        sent.clear();
        for (const char* button : c.Clicks)
            QTest::mouseClick(wizard->findChild<QPushButton*>(button), Qt::LeftButton);
        EXPECT_EQ(sent, c.Sent);
        // Some cases end while still recording. Without this return to idle, the next case's first
        // click on the start button would send a stop.
        wizard->ShowStopped();
    }
}

TEST_F(RecorderWizardStub, ResumeShowsTheStopTextAgainAndTheSettingsStayLocked)
{
    QTest::mouseClick(wizard->BtnStart, Qt::LeftButton);
    EXPECT_EQ(wizard->BtnStart->text(), Text("BtnStop"));
    EXPECT_FALSE(wizard->findChild<QComboBox*>("coboxFrequency")->isEnabled()) << "settings locked while recording";
    QTest::mouseClick(wizard->BtnPause, Qt::LeftButton);
    // The stub has no Answer here, so the test itself makes the call with which the main window
    // confirms the pause.
    wizard->ShowPaused();
    EXPECT_EQ(wizard->BtnStart->text(), Text("BtnResume"));
    QTest::mouseClick(wizard->BtnStart, Qt::LeftButton);
    EXPECT_EQ(wizard->BtnStart->text(), Text("BtnStop"));
    EXPECT_TRUE(wizard->BtnStart->isChecked());
    EXPECT_FALSE(wizard->BtnPause->isChecked());
    // The time is in milliseconds: 61500 is 61.5 seconds and shows as 01:01, so the half second is
    // cut off, not rounded up.
    wizard->SetRecordTime(61'500);
    EXPECT_EQ(wizard->TimeLabel->text(), "01:01");
}

TEST_F(RecorderWizardStub, DisplayCallsMadeWhileACommandRunsArePassedOver)
{
    QTest::mouseClick(wizard->BtnStart, Qt::LeftButton);
    // The main window shows its recording state from inside the pause command: the wizard keeps
    // the pause it was asked for.
    Answer = [this](TCommand aCommand) {
        if (aCommand == TCommand::rwzPause) {
            wizard->ShowRecording();
            wizard->SetMonitoring(true);
        }
    };
    QTest::mouseClick(wizard->BtnPause, Qt::LeftButton);
    EXPECT_TRUE(wizard->BtnPause->isChecked());
    // SetMonitoring(true) came from inside the pause command as well, so it must not have pressed
    // the level button.
    EXPECT_FALSE(wizard->BtnLevel->isChecked());
    Answer = nullptr;
    wizard->ShowRecording();
    EXPECT_FALSE(wizard->BtnPause->isChecked()) << "outside a command the call counts";
}

TEST_F(RecorderWizardStub, ARefusedStartLeavesTheButtonsIdle)
{
    // Both refusals below must end in this same state: start and level ready, nothing to pause,
    // and the settings unlocked.
    const auto expectIdle = [this] {
        EXPECT_FALSE(wizard->BtnStart->isChecked());
        EXPECT_EQ(wizard->BtnStart->text(), Text("BtnStart"));
        EXPECT_TRUE(wizard->BtnLevel->isEnabled());
        EXPECT_FALSE(wizard->BtnPause->isEnabled());
        EXPECT_TRUE(wizard->findChild<QComboBox*>("coboxFrequency")->isEnabled());
    };
    // Refused by the wizard: a file recording without a name it can make; a box says why.
    TypeName("a:b");
    // The box is modal and holds up the click until it is closed, so its answer must be arranged
    // first.
    const auto told = AnswerMessageBoxes({QMessageBox::Ok});
    QTest::mouseClick(wizard->BtnStart, Qt::LeftButton);
    ASSERT_EQ(told->size(), 1);
    EXPECT_TRUE(sent.empty()) << "nothing is sent for a name that cannot be a file";
    expectIdle();
    // Refused by the main window: the device did not start, and it shows the stopped state.
    TypeName("Take");
    // ShowStopped arrives while the start command is still running and must take effect. Passing
    // it over, as happens to ShowRecording during a pause, would leave the wizard showing a
    // recording that never began.
    Answer = [this](TCommand aCommand) {
        if (aCommand == TCommand::rwzStart)
            wizard->ShowStopped();
    };
    QTest::mouseClick(wizard->BtnStart, Qt::LeftButton);
    EXPECT_EQ(sent, std::vector<TCommand>{TCommand::rwzStart});
    expectIdle();
}

TEST_F(RecorderWizardStub, AGoodNameIsStoredASecondAfterTheLastKeyAndABadOneNever)
{
    // A known stored name lets the check right after typing tell "not written yet" from "written".
    WriteRecorderFileName("Before");
    TypeName("Side B");
    EXPECT_EQ(ReadRecorderFileName(), "Before") << "not while typing";
    EXPECT_TRUE(QTest::qWaitFor([] { return ReadRecorderFileName() == "Side B"; }, PatienceMs));
    EXPECT_EQ(wizard->lblTargetFileName->text().toStdString(), cfg.PathRecorder + "Side B.wav");
    TypeName("Side:C");
    // Waiting for the timer to stop matters: before that, the stored name would still be "Side B"
    // even if the bad name were about to be written.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !wizard->FileNameChangedTimer->isActive(); }, PatienceMs))
        << "the name is looked at a second after the last key";
    EXPECT_EQ(ReadRecorderFileName(), "Side B");
    EXPECT_FALSE(wizard->lblTargetFileName->text().contains('\n')) << "the reason shows on one line";
}

TEST_F(RecorderWizardStub, WhileTheMainWindowMonitorsTheLoopRestartsItsMonitoring)
{
    monitoring = true;
    // The click on the loop box opens a modal device choice, so the answer to it has to be waiting
    // beforehand.
    AnswerNextModal([](QWidget* aW) {
        auto* choice = qobject_cast<TSelectPlaybackLoopDeviceForm*>(aW);
        ASSERT_NE(choice, nullptr);
        QTest::mouseClick(choice->BtnOk, Qt::LeftButton);
    });
    // The click goes to the left edge, where the check mark is, because the middle of a wide check
    // box can lie beyond its text and miss.
    QTest::mouseClick(wizard->cbLoop, Qt::LeftButton, {}, QPoint(4, wizard->cbLoop->height() / 2));
    EXPECT_TRUE(wizard->cbLoop->isChecked());
    EXPECT_TRUE(cfg.RecorderPlaybackLoop);
    EXPECT_TRUE(wizard->CfgChanged());
    // The order counts: monitoring is stopped first and then started again with the loop switched
    // on.
    EXPECT_EQ(sent, (std::vector<TCommand>{TCommand::rwzStop, TCommand::rwzLevel}));
    EXPECT_FALSE(wizard->LoopRunning()) << "no devices of its own while the main window monitors";
}

TEST_F(RecorderWizardStub, EscapeInAListClosesTheWizard)
{
    auto* rates = wizard->findChild<QComboBox*>("coboxFrequency");
    rates->setFocus();
    // The key goes to the list, not to the wizard, and must still close the window.
    QTest::keyClick(rates, Qt::Key_Escape);
    // The close is reported once, before the key call returns. The object itself goes later, so
    // its end is waited for.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return wizard.isNull(); }, PatienceMs)) << "the wizard frees itself";
}

// Keys reach the wizard through its window, as a user's do: typing a name and then Escape.
TEST_F(RecorderWizardStub, EscapeAfterTypingANameClosesTheWizard)
{
    auto* name = wizard->findChild<QLineEdit*>("edFileName");
    ASSERT_NE(name, nullptr);
    QWindow* window = wizard->windowHandle();
    // Events sent to the window need window coordinates, hence the mapping of the field's centre.
    // Qt then finds the widget under the mouse and the one with the focus, which direct clicks on
    // a widget would bypass.
    QTest::mouseClick(window, Qt::LeftButton, {}, name->mapTo(wizard, name->rect().center()));
    QTest::keyClick(window, Qt::Key_X);
    ASSERT_TRUE(name->text().endsWith('x')) << "the click gave the field the keys";
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return wizard.isNull(); }, PatienceMs)) << "the wizard frees itself";
}

TEST_F(RecorderWizardStub, TheCDButtonSetsTheCDFormatIntoTheSettings)
{
    // Each value differs from the CD format, so every check below proves a change. The file type
    // is already 1 and must stay so.
    cfg.Frequency = 22050;
    cfg.Bits = 8;
    cfg.Stereo = false;
    wizard->SetConfig(cfg);
    QTest::mouseClick(wizard->BtnCDROM, Qt::LeftButton);
    EXPECT_EQ(cfg.Frequency, 44100);
    EXPECT_EQ(cfg.Bits, 16);
    EXPECT_TRUE(cfg.Stereo);
    EXPECT_EQ(cfg.FileType, 1);
    EXPECT_EQ(wizard->findChild<QComboBox*>("coboxFrequency")->currentText(), "44100 Hz");
    EXPECT_TRUE(wizard->CfgChanged());
}

TEST(RecorderLoopDevice, TheLoopMayNotShareTheRecordingsLowLatencyDevice)
{
    struct TCase {
        int RecordKind, LoopKind, RecordDevice, LoopDevice;
        bool Allowed;
    };
    // Only the first case is refused: both sides are low latency and both use device 0. A
    // different loop device lifts the ban, and so does a loop of another kind, even with equal
    // device numbers. Two sound server streams may share a device.
    for (const TCase c :
         {TCase{LowLatencyKind, LowLatencyKind, 0, 0, false}, TCase{LowLatencyKind, LowLatencyKind, 0, 1, true},
          TCase{SoundServerKind, SoundServerKind, 0, 0, true}, TCase{LowLatencyKind, PcmKind, 0, 0, true}}) {
        TCfg cfg;
        cfg.DriverMode = uint8_t(c.RecordKind);
        cfg.PlaybackLoopDriverMode = uint8_t(c.LoopKind);
        cfg.RecorderDevice = c.RecordDevice;
        cfg.PlaybackLoopDevice = c.LoopDevice;
        EXPECT_EQ(TRecorderFormControls::LoopAllowed(cfg), c.Allowed)
            << c.RecordKind << "/" << c.LoopKind << " " << c.RecordDevice << "/" << c.LoopDevice;
    }
}

}   // namespace
