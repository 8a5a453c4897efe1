// The burner's window as a user and the main program drive it: a burn list shown and burnt
// through a stand-in engine, its socket answering the main program's requests.
#include "cdburner/CdBurnerForm.h"

#include "StubEngine.h"
#include "audiofiles/CdBurnerLink.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"
#include "help/HtmlHelpContext.h"
#include "platform/UserSocket.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

// The constant is there for its initialiser, which registers the keys while static objects are set
// up, ahead of the tests.
const bool burnerKeys = RegisterTxrKeys("arvcdburner.txr", {"Caption",
                                                            "ListFile",
                                                            "NoList",
                                                            "ColNumber",
                                                            "ColTitle",
                                                            "ColArtist",
                                                            "ColFile",
                                                            "Drive",
                                                            "Mode",
                                                            "OpenList",
                                                            "Burn",
                                                            "Cancel",
                                                            "Help",
                                                            "Close",
                                                            "ModeBurn",
                                                            "ModeSimulation",
                                                            "ModeNoPause",
                                                            "ModeDiscAtOnce",
                                                            "ModeTrackAtOnce",
                                                            "SpeedOfDrive",
                                                            "ModeShutDown",
                                                            "NoDrive",
                                                            "EngineProblem",
                                                            "ListUnreadable",
                                                            "Converting",
                                                            "Writing",
                                                            "Simulating",
                                                            "PoweringOff",
                                                            "BurnDone",
                                                            "SimulationDone",
                                                            "Cancelled",
                                                            "BurnFailed",
                                                            "PowerOffFailed",
                                                            "AskStopWriting",
                                                            "AskStopBurn"});
// The window is passed as a factory because Qt allows no widget before the application object
// exists, and static initialisation comes too early for that.
const bool burnerWindow =
    RegisterTxrWindow("TCdBurnerForm", [] { return std::make_unique<TCdBurnerForm>("no-engine-for-texts"); });

// The progress lines end in a carriage return, so a reader that waits for line feeds would see
// both of them only at the end, in one piece.
const char* const WriteProgress = "Starting write simulation at speed 8...\n"
                                  "Wrote 1 of 2 MB (Buffers 100%  99%).\rWrote 2 of 2 MB (Buffers 100%  99%).\r\n";

// Power-off commands of the settings file.
void SetShutdownCommand(const std::string& aCommand)
{
    // Truncating drops all earlier settings. The temporary stream closes at the end of the
    // statement, so the file is complete when the function returns.
    std::ofstream(ConfigFileName(), std::ios::trunc) << "[Default]\nShutdownCommand=" << aCommand << "\n";
}

// Gives each test an engine that reports one drive and a good write, a burn list of two tracks,
// and a power-off command that only leaves a marker file. A test that needs another engine answer
// or list sets it before Take, because with -autostart the burn can begin without a further step.
class CdBurnerWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ARV_SKIP_UNLESS_TOOLS("sox", "soxi");
        engine.Answer("scanbus", "/dev/sr0 : Maker, Writer, 1.0\n");
        engine.Answer("write", WriteProgress);
        std::string list = "[CD]\nTitle=Evening\nArtist=Band\n";
        for (int i = 1; i <= 2; ++i) {
            const std::string source = dir.File("side " + std::to_string(i) + ".wav");
            // The sources are mono at 48000 Hz, so that stereo tracks at 44100 Hz in the engine's
            // hands prove that a conversion took place. A fatal failure in SetUp makes GoogleTest
            // skip the test body.
            ASSERT_EQ(RunTool("sox", {"-n", "-r", "48000", "-c", "1", source, "synth", "4", "sine", "440"}).ExitCode,
                      0);
            // The fixed 0 gives the section names Track01 and Track02, and would fit numbers up to
            // 9.
            list += "[Track0" + std::to_string(i) + "]\nFile=" + source + "\nTitle=Song " + std::to_string(i) +
                    "\nArtist=Band\n";
        }
        WriteFileBytes(listFile, list);
        SetShutdownCommand(dir.File("poweroff"));
        // The script adds .ran to its own path in $0, so a run shows as poweroff.ran beside it. It
        // needs the execute permission set below, or the system refuses to start it.
        WriteFileBytes(dir.File("poweroff"), "#!/bin/sh\ntouch \"$0.ran\"\n");
        std::filesystem::permissions(dir.File("poweroff"), std::filesystem::perms::owner_all);
    }

    // Shows the window with a command, as the program does when it starts.
    void Take(std::vector<std::string> aArguments)
    {
        // A second Take in one test builds the new window before the old one is destroyed, so both
        // exist for a moment.
        form = std::make_unique<TCdBurnerForm>(engine.Program());
        form->show();
        aArguments.push_back(listFile);
        ASSERT_TRUE(form->TakeCommand(ParseCdBurnerArguments(aArguments)));
        // The drives come in while the event loop runs. Without this wait a test could click Burn
        // before there is a drive to burn on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->cbxDrive->count() > 0; }, PatienceMs));
    }
    // Until the engine has written and the burn is over.
    bool WaitForTheEnd() const
    {
        return QTest::qWaitFor(
            [this] {
                // A disabled Cancel button alone proves nothing, since it is disabled before a
                // burn too; the engine's last call must also be a write. An older write followed
                // by a new scan therefore does not end the wait. The check for an empty list comes
                // first because back() is undefined on one.
                const std::vector<std::string> calls = engine.Calls();
                return !calls.empty() && calls.back().starts_with("write|") && !form->BtnCancel->isEnabled();
            },
            60000);
    }
    // Reads the engine's own copy, since the private folder of the burn is gone once the burn is
    // over.
    std::string WrittenToc() const { return ReadFileBytes((engine.Written() / "burn.toc").string()); }

    // Members are destroyed in reverse order, so the window goes first, while the engine and the
    // folder it works with still exist. listFile is built from dir and must stay below it.
    TStubEngine engine;
    TTempDir dir;
    const std::string listFile = dir.File("evening.kcd");
    std::unique_ptr<TCdBurnerForm> form;
};

int Pregaps(const std::string& aToc)
{
    // Counts the pauses of two seconds, written as minutes, seconds and frames. Each search starts
    // one character past the last match, so no match is counted twice.
    int count = 0;
    for (size_t at = aToc.find("PREGAP 0:2:0"); at != std::string::npos; at = aToc.find("PREGAP 0:2:0", at + 1))
        ++count;
    return count;
}

// One row of the mode table. WriteCall is the engine's whole logged call with its arguments joined
// by bars, and Pregaps the number of pauses expected in the table of contents. Where ClickBurn is
// false the arguments must hold -autostart, or no write begins and the wait runs out.
struct WriteModeCase {
    const char* Name;
    std::vector<std::string> Arguments;
    bool ClickBurn;
    std::string WriteCall;
    int Pregaps;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// beside the one from CdBurnerWindow and make the fixture ambiguous.
class CdBurnerWriteMode : public CdBurnerWindow, public testing::WithParamInterface<WriteModeCase> {};

TEST_P(CdBurnerWriteMode, BurnsTheListWithTheArgumentsOfItsMode)
{
    const WriteModeCase& c = GetParam();
    Take(c.Arguments);
    ASSERT_EQ(form->tvTracks->topLevelItemCount(), 2);
    EXPECT_EQ(form->tvTracks->topLevelItem(1)->text(1).toStdString(), "Song 2");
    if (c.ClickBurn) {
        EXPECT_TRUE(engine.Calls() == std::vector<std::string>{"scanbus"});   // waits for Burn
        QTest::mouseClick(form->BtnBurn, Qt::LeftButton);
    }
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_EQ(form->pbProgress->value(), 100) << form->lblStatus->text().toStdString();
    ASSERT_FALSE(engine.Calls().empty());
    // The whole call is compared, so a switch that is missing, added or moved fails the test.
    EXPECT_EQ(engine.Calls().back(), c.WriteCall);
    const std::string toc = WrittenToc();
    EXPECT_EQ(Pregaps(toc), c.Pregaps) << toc;
    EXPECT_NE(toc.find("TITLE \"Song 2\""), std::string::npos) << toc;
    for (const char* track : {"track01.wav", "track02.wav"}) {
        const TToolResult info = RunTool("soxi", {(engine.Written() / track).string()});
        // The blanks before the colon are soxi's column layout and have to match exactly.
        EXPECT_NE(info.Out.find("Channels       : 2"), std::string::npos) << info.Out;
        EXPECT_NE(info.Out.find("Sample Rate    : 44100"), std::string::npos) << info.Out;
        EXPECT_NE(info.Out.find("Precision      : 16-bit"), std::string::npos) << info.Out;
    }
    // The private folder of the burn goes with it.
    for (const std::string& name : FileNamesIn(std::filesystem::temp_directory_path()))
        EXPECT_FALSE(name.starts_with("aurivestra-cdburn-")) << name;
}

// --speed is expected only where a speed was given, and --simulate only with -simulation. For the
// two tracks the table of contents holds one pause, or none with -nopause. The last two rows name
// no device, so the drive must come from the scan.
INSTANTIATE_TEST_SUITE_P(
    Table, CdBurnerWriteMode,
    testing::Values(
        WriteModeCase{"SimulationDiscAtOnceAtSpeed8Autostart",
                      {"-nosplash", "-device", "/dev/sr0 : Maker, Writer, 1.0", "-dao", "-simulation", "-speed", "8",
                       "-autostart"},
                      false,
                      "write|--device|/dev/sr0|--speed|8|--simulate|-n|burn.toc",
                      1},
        WriteModeCase{
            "BurnWithoutPauseOnTheScannedDrive", {"-nopause", "-dao"}, true, "write|--device|/dev/sr0|-n|burn.toc", 0},
        WriteModeCase{
            "TrackAtOnceBecomesPauses", {"-simulation"}, true, "write|--device|/dev/sr0|--simulate|-n|burn.toc", 1}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(CdBurnerWindow, AFailingWriteIsToldWithTheEnginesReason)
{
    // Replaces the good answer from SetUp. The text behind ERROR: is what the status must pass on
    // to the user.
    engine.Answer("write", "ERROR: Write data failed.\n", 2);
    // -shutdown is given on purpose: without it the missing marker file below would say nothing
    // about the failure.
    Take({"-simulation", "-shutdown"});
    QTest::mouseClick(form->BtnBurn, Qt::LeftButton);
    ASSERT_TRUE(WaitForTheEnd());
    const std::string status = form->lblStatus->text().toStdString();
    EXPECT_NE(status.find("Write data failed."), std::string::npos) << status;
    EXPECT_NE(form->pbProgress->value(), 100);
    EXPECT_FALSE(std::filesystem::exists(dir.File("poweroff.ran"))) << "the failure stays on the screen";
}

TEST_F(CdBurnerWindow, CancelBreaksOffTheEnginesWrite)
{
    // The write has to last until the click on Cancel reaches it; the answer from SetUp would be
    // over too soon.
    engine.Hang("write", 20);
    Take({"-simulation", "-autostart", "-shutdown"});
    // Waits for the logged write, because an earlier click could break off the conversion instead.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !engine.Calls().empty() && engine.Calls().back().starts_with("write|"); }, PatienceMs));
    QTest::mouseClick(form->BtnCancel, Qt::LeftButton);
    ASSERT_TRUE(WaitForTheEnd());
    // The expected text is read from the text file in the current language, so the test holds
    // whatever the language or wording.
    EXPECT_EQ(form->lblStatus->text().toStdString(),
              TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvcdburner.txr").GetText("Cancelled"));
    EXPECT_TRUE(form->BtnBurn->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(dir.File("poweroff.ran")));
}

TEST_F(CdBurnerWindow, ShutDownRunsThePowerOffCommandAfterTheBurnAndTellsItsFailure)
{
    Take({"-simulation", "-autostart", "-shutdown"});
    ASSERT_TRUE(WaitForTheEnd());
    // There is no further wait here, so the window has to run the command before it disables
    // Cancel.
    EXPECT_TRUE(std::filesystem::exists(dir.File("poweroff.ran")));

    // Two kinds of failure: false starts and returns an error, while the other command cannot be
    // started at all. Either way the status must name the command, and the progress stays at 100
    // because the burn succeeded.
    for (const std::string& command : {std::string("false"), dir.File("no-such-command")}) {
        SetShutdownCommand(command);
        Take({"-simulation", "-autostart", "-shutdown"});
        ASSERT_TRUE(WaitForTheEnd());
        const std::string status = form->lblStatus->text().toStdString();
        EXPECT_TRUE(status.find(command) != std::string::npos) << status;
        EXPECT_EQ(form->pbProgress->value(), 100) << "the burn itself went well";
    }
}

// A request as the main program sends it, from another thread: the window answers on this one.
std::string Ask(const std::string& aRequest)
{
    std::string why;
    const std::string path = UserSocketPath(TCdBurnerForm::SocketName, why);
    // AskUserSocket holds its thread until the answer is there, so calling it on the window's own
    // thread would stop the event loop that has to answer. The lambda takes copies of the path and
    // the request.
    auto answer = std::async(std::launch::async, [path, aRequest] {
        std::string reason;
        return AskUserSocket(path, aRequest, 10000, reason).value_or("(no answer: " + reason + ")");
    });
    // A wait of zero seconds only asks whether the answer is ready, which leaves the event loop
    // running between the looks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                PatienceMs));
    return answer.get();
}

TEST_F(CdBurnerWindow, AnswersTheMainProgramOnItsSocket)
{
    // The window is not shown here, so that its being visible after ACTIVATE is the work of that
    // request.
    form = std::make_unique<TCdBurnerForm>(engine.Program());
    std::string why;
    ASSERT_TRUE(form->Listen(why)) << why;
    EXPECT_EQ(Ask("ACTIVATE"), "OK");
    EXPECT_TRUE(form->isVisible());
    const std::string drives = dir.File("drives.tmp");
    // OK only says that the request was taken; the file may follow later, hence the wait. It is
    // read as soon as it exists, so it has to appear with its whole content.
    EXPECT_EQ(Ask(CdBurnerRequest({"-devicelist", drives})), "OK");
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(drives); }, PatienceMs));
    EXPECT_EQ(ReadFileBytes(drives), "/dev/sr0 : Maker, Writer, 1.0\n");
    // The tracks are counted without a wait, so the list must be loaded by the time OK is sent.
    EXPECT_EQ(Ask(CdBurnerRequest({"-nosplash", "-simulation", listFile})), "OK");
    EXPECT_EQ(form->tvTracks->topLevelItemCount(), 2);
    EXPECT_EQ(Ask("PLAY"), "UNKNOWN");
    // A command line to be cut up is no request any more.
    EXPECT_EQ(Ask("KCDB -nosplash \"" + listFile + "\""), "UNKNOWN");
}

// A list whose name holds quotes, blanks and switches, as a session file may name it, reaches a
// running burner as the one list it is: nothing of its name is taken for a switch.
TEST_F(CdBurnerWindow, AListNamedLikeSwitchesIsOnlyAList)
{
    // Put between quotes in a single command line, this name would end the quotes early and leave
    // -autostart and -shutdown standing as switches.
    const std::string odd = dir.File("a\" -autostart -shutdown \"x.kcd");
    std::filesystem::copy_file(listFile, odd);
    form = std::make_unique<TCdBurnerForm>(engine.Program());
    std::string why;
    ASSERT_TRUE(form->Listen(why)) << why;
    // Capturing odd by reference holds even when an ASSERT leaves the test early: the future of
    // std::async waits for its thread when destroyed, and it is destroyed before odd.
    auto sent = std::async(std::launch::async, [&] { return RunCdBurner({"-nosplash", "-simulation"}, odd, true); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                PatienceMs));
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(form->lblListFile->text().toStdString(), odd);
    EXPECT_EQ(form->tvTracks->topLevelItemCount(), 2);
    // The drives must be in before the checks below, since a burn started by mistake might
    // otherwise just not have begun yet.
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->cbxDrive->count() > 0; }, PatienceMs));
    const std::string mode = form->lblMode->text().toStdString();
    // A -shutdown taken from the name would show in the mode line, and an -autostart as a write
    // call of the engine.
    EXPECT_EQ(mode.find(TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvcdburner.txr").GetText("ModeShutDown")),
              std::string::npos)
        << mode;
    EXPECT_TRUE(form->BtnBurn->isEnabled()) << "the burn waits for the user";
    EXPECT_FALSE(form->BtnCancel->isEnabled());
    for (const std::string& call : engine.Calls())
        EXPECT_FALSE(call.starts_with("write|")) << call;
}

// Started from the main window's CD burn button, the burner has no list until the user opens one.
TEST_F(CdBurnerWindow, AListOpenedByTheUserIsShownAndBurnt)
{
    form = std::make_unique<TCdBurnerForm>(engine.Program());
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->cbxDrive->count() > 0; }, PatienceMs));
    // A drive alone is not enough to burn; the button waits for a list as well.
    EXPECT_FALSE(form->BtnBurn->isEnabled());
    // The answer is lined up before the click, because a modal dialog keeps the click from
    // returning until it is closed.
    const auto opened = AnswerFileDialog("ListOpenDialog", listFile);
    QTest::mouseClick(form->BtnOpen, Qt::LeftButton);
    ASSERT_TRUE(opened->Offered);
    EXPECT_EQ(form->lblListFile->text().toStdString(), listFile);
    ASSERT_EQ(form->tvTracks->topLevelItemCount(), 2);
    EXPECT_EQ(form->tvTracks->topLevelItem(1)->text(1), "Song 2");
    ASSERT_TRUE(form->BtnBurn->isEnabled());
    QTest::mouseClick(form->BtnBurn, Qt::LeftButton);
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_NE(WrittenToc().find("Song 2"), std::string::npos);
}

TEST_F(CdBurnerWindow, AListThatCannotBeReadIsToldAndCannotBeBurnt)
{
    // Overwrites the list from SetUp with one that has a head but no tracks. Take still expects
    // the command to be accepted, so the trouble shows only in the window.
    WriteFileBytes(listFile, "[CD]\nTitle=Nothing\n");
    Take({});
    EXPECT_EQ(form->tvTracks->topLevelItemCount(), 0);
    EXPECT_FALSE(form->BtnBurn->isEnabled());
    EXPECT_NE(form->lblStatus->text().toStdString().find("no track"), std::string::npos);
}

TEST(CdBurnerHelp, TheWindowHasItsPageInBothLanguages)
{
    // The key is the window's class name without its leading T, and both help folders must lead it
    // to a page of the same name.
    for (const char* language : {"Help00/", "Help01/"}) {
        const QString folder = QString::fromStdString(GetProgramFolder()) + language;
        EXPECT_EQ(THelpContextFiles(folder + "helpcontext.hcx", {}).Page("CdBurnerForm"), "cdburner.htm");
    }
}

}   // namespace
