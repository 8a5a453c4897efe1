/*
 * Drives the burn panel of the prepare page through its controls and checks what reaches the
 * burner, the session and the screen. Switching burning on makes the panel ask for drives and then
 * speeds; each query names a file for the answer, which the panel reads to fill its boxes. In most
 * tests a fake burner inside the test process receives the command lines and records them for
 * comparison; the others run without it, so the panel has to start a program. Answers to message
 * boxes and file dialogs are set up before the action that opens them.
 */
#include "trackprocessor/ArvTrackProcessorBurn.h"
#include "trackprocessor/ArvTrackProcessorPrepare.h"

#include "audiofiles/CdBurnerLink.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "foundation/CacheIniFile.h"
#include "trackprocessor/ArvCDBurnList.h"

#include "FakeTrackProcessorHost.h"
#include "support/ModalAnswers.h"
#include "support/PeerInstance.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The constant exists so that the call runs during static initialisation, before any test starts.
const bool burnKeys = RegisterTxrKeys("arvtrackprocessor.txr", {"cbCDBurn",
                                                                "CDBurnKindIntern",
                                                                "CDBurnKindExtern",
                                                                "lblCDBurnDrive",
                                                                "lblCDBurnSpeed",
                                                                "rbCDBurnTrackAtOnce",
                                                                "rbCDBurnDiscAtOnce",
                                                                "cbCDBurnNoPause",
                                                                "cbCDBurnAutoStart",
                                                                "rbCDBurnSimulation",
                                                                "rbCdBurnBurn",
                                                                "BtnCDBurnExport",
                                                                "BtnCDBurnExportAdd",
                                                                "BtnCDBurn",
                                                                "BtnSongListExport",
                                                                "QueryFileAlreadyExistInList",
                                                                "MsgKCDFileMustRecreate",
                                                                "ErrActivateCDBurn",
                                                                "ErrNoCDBurnDriveSelected",
                                                                "ErrNoCDBurnDisk",
                                                                "ErrNoCDBurnDiskEmpty",
                                                                "ErrNoCDBurnTimeUnknown",
                                                                "ErrNoCDBurnDiskFull",
                                                                "ErrBurnListNotWritten",
                                                                "MsgBurnListTracksLeftOut",
                                                                "ErrSongListNotWritten",
                                                                "MsgSongListTracksLeftOut",
                                                                "Error"});

// Writes an answer as the burner does: beside, then renamed into place.
void WriteBurnerAnswer(const std::string& aFile, const std::string& aText)
{
    // The rename stays within one folder and happens in one step, so a panel waiting for the file
    // never finds it half written.
    WriteFileBytes(aFile + ".part", aText);
    std::filesystem::rename(aFile + ".part", aFile);
}

// A running burner on its socket: it notes every command line it gets as its arguments and
// answers the queries with the texts it was given (an empty text: no answer file).
class TFakeBurner {
public:
    // Tests replace entries to change the next answers and may do so only while no request is
    // under way. The quoted drive is there to be filtered out by the panel.
    std::map<std::string, std::string> Answers{{"-devicelist", "0,0,0 WRITER A\n1,0,0 \"QUOTED\"\n1,1,0 WRITER B\n"},
                                               {"-speedlist", "4x\n8x\n16x\n"},
                                               {"-time", "74:00\n"},
                                               {"-disk", "1\n"},
                                               {"-empty", "1\n"}};

    std::vector<std::vector<std::string>> Commands() const
    {
        // The lock keeps a request from changing the record during the copy. The caller gets its
        // own copy, which later requests leave alone.
        const std::scoped_lock lock(m);
        return commands;
    }
    int Activations() const
    {
        const std::scoped_lock lock(m);
        return activations;
    }

private:
    // Handles one request at a time under the lock. ACTIVATE is only counted and never appears
    // among the commands, so tests can check the two apart.
    std::string Answer(const std::string& aRequest)
    {
        const std::scoped_lock lock(m);
        if (aRequest == "ACTIVATE") {
            ++activations;
            return "ok";
        }
        // A request that cannot be split into arguments is noted as an empty command, so it still
        // shows up in the count.
        const std::vector<std::string> args = CdBurnerRequestArguments(aRequest).value_or(std::vector<std::string>{});
        commands.push_back(args);
        // The file for an answer is the argument right after its query: in "-device D -time /t",
        // -time is found at 2 and its file at 3. Stopping one short of the end keeps args[i + 1]
        // valid, also for an empty command.
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            const auto answer = Answers.find(args[i]);
            if (answer != Answers.end() && !answer->second.empty())
                WriteBurnerAnswer(args[i + 1], answer->second);
        }
        return "ok";
    }

    mutable std::mutex m;
    std::vector<std::vector<std::string>> commands;
    int activations = 0;

public:
    // Must stay the last member: it is built after the mutex, the record and the answers its
    // handler uses, and destroyed before them, so no request meets a member that is not there.
    const TPeer Peer{"AurivestraCDBurnerMainWindow", [this](const std::string& aRequest) { return Answer(aRequest); }};
};

QStringList ComboItems(const QComboBox* aBox)
{
    QStringList items;
    for (int i = 0; i < aBox->count(); ++i)
        items << aBox->itemText(i);
    return items;
}

class TpBurnPanel : public TFakeHostPageTest<TTrackProcessorPreparePage> {
protected:
    // Track 1 has a title in both tags and track 2 only in ID3v1, so a written list shows which
    // tag wins and that the other one fills in.
    TpBurnPanel()
    {
        host.Session.TargetFolder = dir.Path().string() + "/";
        host.MakeTracks(2);
        host.TrackList.Track(1)->ID3v2->SetTitle("Side One");
        host.TrackList.Track(1)->ID3v1->SetTitle("ignored");
        host.TrackList.Track(2)->ID3v1->SetTitle("Old Title");
        host.TrackList.Track(2)->ID3v1->SetArtist("Old Artist");
    }
    // Reaches through page, so it must not be called once a test has deleted the page.
    TTrackProcessorBurnPanel& Burn() const { return *page->Burn; }
    void SwitchBurningOn() { ClickPageButton(Burn().cbCDBurn); }
    QString Text(const char* aKey) const { return host.Texts().Text(aKey); }

    TTempDir dir;
};

// Having the burner in a fixture of its own leaves tests on TpBurnPanel without a listener. As a
// member of the derived class it is ready before the test body and gone before the host and page
// of the base.
class TpBurnPanelWithBurner : public TpBurnPanel {
protected:
    TFakeBurner burner;
};

TEST_F(TpBurnPanelWithBurner, SwitchingBurningOnListsTheDrivesAndSpeeds)
{
    // The stored index counts the offered drives, not the burner's lines: the quoted drive drops
    // out, so 1 means WRITER B.
    host.Session.KCDDriveIndex = 1;
    SwitchBurningOn();
    EXPECT_TRUE(host.Session.KCDBurn);
    EXPECT_TRUE(Burn().CDBurnPanel->isVisible());
    EXPECT_EQ(ComboItems(Burn().cbxCDBurnDrive), (QStringList{"0,0,0 WRITER A", "1,1,0 WRITER B"}));
    EXPECT_EQ(Burn().cbxCDBurnDrive->currentIndex(), 1);
    EXPECT_EQ(Burn().cbxCDBurnSpeed->currentText(), "16x");
    EXPECT_EQ(Burn().GetBurnSpeed(), 16);
    const auto commands = burner.Commands();
    // Two queries in a fixed order: the drives first, then the speeds of the drive selected from
    // them.
    ASSERT_EQ(commands.size(), 2u);
    ASSERT_EQ(commands[0].size(), 2u);
    EXPECT_EQ(commands[0][0], "-devicelist");
    ASSERT_EQ(commands[1].size(), 4u);
    EXPECT_EQ(commands[1][0], "-device");
    EXPECT_EQ(commands[1][1], "1,1,0 WRITER B");
    EXPECT_EQ(commands[1][2], "-speedlist");
    // Each answer lies in a folder of its own, which has to be gone as soon as the query is over.
    for (const std::string& answer : {commands[0][1], commands[1][3]}) {
        EXPECT_TRUE(answer.ends_with(".tmp")) << answer;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(answer).parent_path())) << answer;
    }
    // Queries run in the background and must not activate the burner.
    EXPECT_EQ(burner.Activations(), 0);

    // A stored speed the drive lacks takes the next one below it.
    host.Session.KCDSpeed = 10;
    Burn().RefreshBurnSpeeds();
    EXPECT_EQ(Burn().cbxCDBurnSpeed->currentText(), "8x");
    EXPECT_EQ(Burn().GetBurnSpeed(), 8);

    // Cleared first, so that the mark seen below can come only from the change of drive.
    host.IsModified = false;
    Burn().cbxCDBurnDrive->setCurrentIndex(0);
    EXPECT_EQ(host.Session.KCDDriveIndex, 0);
    EXPECT_TRUE(host.IsModified);
    // Another drive may have other speeds, so the change sends a new speed query. Element 1 is the
    // value after -device.
    EXPECT_EQ(burner.Commands().back()[1], "0,0,0 WRITER A");
}

// No fake burner is listening and the folder holds no program, so both ways to reach a burner
// fail.
TEST_F(TpBurnPanel, ABurnerThatCannotStartIsSaidAtOnce)
{
    Burn().BurnerProgramFolder = dir.Path().string() + "/";
    // Set up before the click, because the box is modal and would otherwise hold the test.
    const auto said = AnswerMessageBoxes({QMessageBox::Ok});
    SwitchBurningOn();
    ASSERT_EQ(said->size(), 1);
    EXPECT_EQ(said->front(), Text("ErrActivateCDBurn"));
    // The click has to be taken back everywhere: in the check box, in the session and in the
    // visibility of the panel.
    EXPECT_FALSE(Burn().cbCDBurn->isChecked());
    EXPECT_FALSE(host.Session.KCDBurn);
    EXPECT_FALSE(Burn().CDBurnPanel->isVisible());
}

// The three texts become the fake burner's answers. Error is the key of the expected message and
// is tested by its first character, so it must be an empty string and not null when the disc is
// fine.
struct TBurnDiscCase {
    const char* Name;
    std::string Time, Disk, Empty;   // empty: no answer
    const char* Error;               // empty: the disc is fine
};

class TpBurnDisc : public TpBurnPanelWithBurner, public testing::WithParamInterface<TBurnDiscCase> {};

TEST_P(TpBurnDisc, IsCheckedBeforeAnAutomaticBurn)
{
    const TBurnDiscCase& c = GetParam();
    Burn().AnswerTimeoutMs = 200;   // a missing answer need not keep the test for long
    // Burning is switched on while the standard answers still hold, so a drive is selected before
    // the disc answers change.
    SwitchBurningOn();
    burner.Answers["-time"] = c.Time;
    burner.Answers["-disk"] = c.Disk;
    burner.Answers["-empty"] = c.Empty;
    // A box that should not come would keep the check waiting: only an expected one is answered.
    const auto said =
        AnswerMessageBoxes(*c.Error ? std::vector{QMessageBox::Ok} : std::vector<QMessageBox::StandardButton>{});
    EXPECT_EQ(Burn().CheckBurnDisc(), *c.Error == 0);
    // The query has eight arguments: the drive and three files, each after its switch. The files
    // at 3, 5 and 7 have new names every time, so only the other five are compared.
    const std::vector<std::string> last = burner.Commands().back();
    ASSERT_EQ(last.size(), 8u);
    EXPECT_EQ((std::vector<std::string>{last[0], last[1], last[2], last[4], last[6]}),
              (std::vector<std::string>{"-device", "0,0,0 WRITER A", "-time", "-disk", "-empty"}));
    if (*c.Error) {
        ASSERT_EQ(said->size(), 1);
        EXPECT_EQ(said->front(), Text(c.Error));
    }
}

// The two unanswered cases end differently: without an answer about the disc there is no disc, but
// without one about being empty the disc passes as empty.
INSTANTIATE_TEST_SUITE_P(
    Answers, TpBurnDisc,
    testing::Values(TBurnDiscCase{"Ready", "12:34.56\n", "1\n", "1\n", ""},
                    TBurnDiscCase{"EmptyUnanswered", "12:34\n", "1\n", "", ""},
                    TBurnDiscCase{"NoDisc", "12:34\n", "0\n", "1\n", "ErrNoCDBurnDisk"},
                    TBurnDiscCase{"DiscUnanswered", "12:34\n", "", "1\n", "ErrNoCDBurnDisk"},
                    TBurnDiscCase{"NotEmpty", "12:34\n", "1\n", "0\n", "ErrNoCDBurnDiskEmpty"},
                    TBurnDiscCase{"TimeMalformed", "1234\n", "1\n", "1\n", "ErrNoCDBurnTimeUnknown"},
                    TBurnDiscCase{"Full", "0:00\n", "1\n", "1\n", "ErrNoCDBurnDiskFull"}),
    [](const testing::TestParamInfo<TBurnDiscCase>& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(TpBurnPanelWithBurner, WithoutADriveTheDiscCheckSaysSo)
{
    // A lone line break still produces an answer file, one that names no drive. An empty text
    // would produce no file and test a missing answer instead.
    burner.Answers["-devicelist"] = "\n";
    SwitchBurningOn();
    // Set up only after switching on, which by itself must bring no box when the drive list is
    // empty.
    const auto said = AnswerMessageBoxes({QMessageBox::Ok});
    EXPECT_FALSE(Burn().CheckBurnDisc());
    ASSERT_EQ(said->size(), 1);
    EXPECT_EQ(said->front(), Text("ErrNoCDBurnDriveSelected"));
}

TEST_F(TpBurnPanelWithBurner, ABurnWithoutASavedListHandsOverATemporaryOne)
{
    SwitchBurningOn();
    // Burning without pauses forces disc-at-once and locks the track-at-once choice.
    ClickPageButton(Burn().cbCDBurnNoPause);
    EXPECT_TRUE(Burn().rbCDBurnDiscAtOnce->isChecked());
    EXPECT_FALSE(Burn().rbCDBurnTrackAtOnce->isEnabled());
    ClickPageButton(Burn().rbCDBurnSimulation);
    EXPECT_TRUE(host.Session.KCDSimulation);
    // Set before both burns, yet the first must not carry -shutdown: it goes out only when the
    // click is made with true.
    host.Session.Shutdown = true;

    Burn().BtnCDBurnClick(false);
    std::vector<std::string> burn = burner.Commands().back();
    ASSERT_EQ(burn.size(), 9u);
    // The list file is the last argument and has a new name each time, so it is kept aside and the
    // fixed arguments are compared without it.
    const std::string first = burn.back();
    burn.pop_back();
    EXPECT_EQ(burn, (std::vector<std::string>{"-nosplash", "-device", "0,0,0 WRITER A", "-nopause", "-dao",
                                              "-simulation", "-speed", "16"}));
    // Unlike the queries, a burn also activates the burner, once per click.
    EXPECT_EQ(burner.Activations(), 1);
    const TCacheIniFile list(first);
    EXPECT_EQ(list.ReadString("Track01", "File", ""), dir.File("track0001.wav"));
    EXPECT_EQ(list.ReadString("Track01", "Title", ""), "Side One");
    EXPECT_EQ(list.ReadString("Track02", "Title", ""), "Old Title");
    EXPECT_EQ(list.ReadString("Track02", "Artist", ""), "Old Artist");
    // The temporary list may be read and written by its owner only.
    EXPECT_EQ(std::filesystem::status(first).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The end of a run adds auto-start and shut-down; the previous temporary list goes.
    Burn().BtnCDBurnClick(true);
    burn = burner.Commands().back();
    const std::string second = burn.back();
    // The last three arguments are the two switches and the list file, so the range from end - 3
    // to end - 1 covers just the switches.
    EXPECT_EQ(std::vector<std::string>(burn.end() - 3, burn.end() - 1),
              (std::vector<std::string>{"-autostart", "-shutdown"}));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
    // The last temporary list belongs to the page and must go with it. The pointer and the host's
    // page list are cleared at once, so that nothing later touches the deleted page.
    delete page;
    page = nullptr;
    host.Pages.clear();
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(TpBurnPanelWithBurner, ASavedListIsExportedAppendedAndGoesStaleWithTheTracks)
{
    SwitchBurningOn();
    const std::string file = dir.File("side.kcd");
    host.IsModified = false;
    // Both the dialog's answer and the record of its use come from this call, so it has to precede
    // the click.
    const auto offered = AnswerFileDialog("CDBurnListSaveDialog", file);
    ClickPageButton(Burn().BtnCDBurnExport);
    ASSERT_TRUE(offered->Offered);
    EXPECT_EQ(host.Session.KCDFile, file);
    EXPECT_TRUE(host.IsModified);
    EXPECT_EQ(Burn().lblCDBurnList->text(), Text("CDBurnList") + " = " + QString::fromStdString(file));
    // Kept as the reference for the append below, which must not change a single byte.
    const std::string written = ReadFileBytes(file);
    EXPECT_NE(written.find("[Track02]"), std::string::npos) << written;

    // Both tracks are in the list already: each is asked about, and No leaves the file alone.
    const auto asked = AnswerMessageBoxes({QMessageBox::No, QMessageBox::No});
    // The second export opens a dialog of its own and needs its own answer.
    AnswerFileDialog("CDBurnListSaveDialog", file);
    ClickPageButton(Burn().BtnCDBurnExportAdd);
    ASSERT_EQ(asked->size(), 2);
    EXPECT_TRUE(asked->front().startsWith(QString::fromStdString(dir.File("track0001.wav")) + "\n\n"));
    EXPECT_EQ(ReadFileBytes(file), written);

    // A burn hands over the saved list itself.
    Burn().BtnCDBurnClick(false);
    // The saved path itself is the last argument, so no temporary copy is made when a list exists.
    EXPECT_EQ(burner.Commands().back().back(), file);

    // Once the tracks change, the saved list no longer matches them. The page then refuses to be
    // left and names the file that must be made again.
    host.MarkModifiedAndBurnList();
    EXPECT_TRUE(host.Session.BurnListStale);
    const auto warned = AnswerMessageBoxes({QMessageBox::Ok});
    EXPECT_FALSE(page->LeavePage());
    ASSERT_EQ(warned->size(), 1);
    EXPECT_EQ(warned->front(), QString::fromStdString(file) + "\n\n" + Text("MsgKCDFileMustRecreate"));

    // Switching burning off forgets the list, and the page may be left again.
    ClickPageButton(Burn().cbCDBurn);
    EXPECT_TRUE(host.Session.KCDFile.empty());
    EXPECT_FALSE(host.Session.BurnListStale);
    // Clears the mark left by the changes above, so that leaving depends on the forgotten list
    // alone.
    host.IsModified = false;
    EXPECT_TRUE(page->LeavePage());
}

// Runs a real program: a shell script stands in for the burner, which shows that the arguments
// survive the start of a process.
TEST_F(TpBurnPanel, AStartedBurnerGetsTheQueryAsItsArguments)
{
    const std::filesystem::path folder = dir.Path() / "program";
    std::filesystem::create_directories(folder / "CDBurner");
    const std::filesystem::path script = folder / "CDBurner" / "AurivestraCDBurner";
    // Every start appends its arguments to the log, one to a line, and closes with "--", since
    // each query is a start of its own. The script then goes through the arguments while at least
    // two are left, so the file after a query switch exists, and renames each answer into place.
    WriteFileBytes(script.string(), "#!/bin/sh\n"
                                    "{ printf '%s\\n' \"$@\"; echo --; } >> \"$(dirname \"$0\")/argv.log\"\n"
                                    "while [ $# -gt 1 ]; do\n"
                                    "  case \"$1\" in\n"
                                    "    -devicelist) printf 'D1\\n' > \"$2.part\" && mv \"$2.part\" \"$2\";;\n"
                                    "    -speedlist) printf '2x\\n4x\\n' > \"$2.part\" && mv \"$2.part\" \"$2\";;\n"
                                    "  esac\n"
                                    "  shift\n"
                                    "done\n");
    // Without the right to execute, the script could not be started.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    Burn().BurnerProgramFolder = folder.string() + "/";
    SwitchBurningOn();
    EXPECT_EQ(ComboItems(Burn().cbxCDBurnDrive), QStringList{"D1"});
    EXPECT_EQ(ComboItems(Burn().cbxCDBurnSpeed), (QStringList{"2x", "4x"}));
    const QStringList log =
        QString::fromStdString(ReadFileBytes((folder / "CDBurner" / "argv.log").string())).split('\n');
    // The log is written before the answers, so it is complete once the boxes are filled. The
    // first query gives the switch, its file and "--"; the second starts at index 3 and has its
    // answer file at 6.
    ASSERT_GE(log.size(), 7);
    EXPECT_EQ(log[0], "-devicelist");
    EXPECT_TRUE(log[1].endsWith(".tmp"));
    EXPECT_EQ(log.mid(2, 4), (QStringList{"--", "-device", "D1", "-speedlist"}));
}

}   // namespace
