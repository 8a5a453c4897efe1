/*
 * Builds real main windows on prepared settings files and drives them through clicks, keys, menu
 * actions and command line switches, then checks what shows in the window, on disk and at the
 * sound device. A window test writes its settings, command line and ALSA configuration first,
 * makes the window, runs the event loop until the start has completed and only then acts. Modal
 * windows stop the calling code, so the answer to a box or dialog is registered before the step
 * that opens it. Work that ends later in the event loop is waited for with a time limit. The tests
 * at the end need no main window and check switches, advice, window placement, file filters and
 * the settings conversion directly.
 */
#include "mainwindow/MainForm.h"

#include "mainwindow/MainFormFixture.h"

#include "editor/WavEditor.h"
#include "help/ArvWebBrowser.h"
#include "help/HtmlHelp.h"
#include "help/HtmlHelpHandler.h"
#include "controls/ArvProgressBar.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxAudioLevelVolumePanel.h"
#include "controls/VclxToolBarButton.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCmdLine.h"
#include "foundation/CacheIniFile.h"
#include "foundation/Txtrsc.h"
#include "audiofiles/ArvPluginManager.h"
#include "mainwindow/ArvStart.h"
#include "filedialogs/FileFilters.h"
#include "mainwindow/MainMessages.h"
#include "mainwindow/ShowAllWindows.h"
#include "mainwindow/TempFileAdvice.h"
#include "mainwindow/WindowRoutines.h"
#include "platform/IniFile.h"
#include "platform/ProcessPriority.h"
#include "platform/UserSocket.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/SimulatedCDDrive.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The value is of no interest: initialising a variable at namespace scope makes the registration
// run before the tests do. The list names the keys of arvmain.txr, so a key that comes into use in
// the main window belongs here too.
const bool mainFormKeys = RegisterTxrKeys("arvmain.txr", {"Help",
                                                          "SupportedWaveFormats",
                                                          "Error",
                                                          "ErrorSupportOnlyRIFFPCM",
                                                          "ErrorWhileLoadingFile",
                                                          "ErrorFileNotFound",
                                                          "ErrorCDTrackNotAvailable",
                                                          "ThisComputerHasRAM",
                                                          "RecommendSwitchOnTempFile",
                                                          "AskSwitchOnTempFile",
                                                          "RecommendSwitchOffTempFile",
                                                          "AskSwitchOffTempFile",
                                                          "DontShowThisMsgAgain",
                                                          "free",
                                                          "SongListError",
                                                          "EmptySongList",
                                                          "NoSongSelected",
                                                          "Song",
                                                          "of",
                                                          "Pause",
                                                          "Monitoring",
                                                          "Recording",
                                                          "Playing",
                                                          "NewFileMode",
                                                          "EditMode",
                                                          "SonglistMode",
                                                          "PlayMode",
                                                          "TrackProcessor",
                                                          "NextAudioTimer",
                                                          "NewFile",
                                                          "ErrorPlayToFile",
                                                          "DlgTitlePlayToFile",
                                                          "DlgTitleSave",
                                                          "AskCorrTimeGrid",
                                                          "TimeGridInfo",
                                                          "TimeGridWarning",
                                                          "AskSaveACM1",
                                                          "AskSaveACM2",
                                                          "ErrorInAndOutIsSame1",
                                                          "ErrorInAndOutIsSame2",
                                                          "Save",
                                                          "AlreadyExist",
                                                          "overwrite",
                                                          "overwritesonginfo",
                                                          "SaveWaveFile",
                                                          "AskSaveAs16Bit",
                                                          "ErrorWriteProtected",
                                                          "ErrorNotEnoughSpaceOnDisk",
                                                          "ErrorWhileSaving",
                                                          "PlayDeviceCannotOpen",
                                                          "ChooseAnotherPlayDevice",
                                                          "LoopAfterPlayToFile",
                                                          "StartingPlayBack",
                                                          "AppOverload"});

// Process id and time each become eight upper-case hex digits with leading zeros. Process 4660 at
// time 1 gives ~arv0000123400000001~.tmp, which is 25 characters and fits the buffer with its
// closing zero.
std::string TempName(unsigned aPid, unsigned aTime)
{
    char name[40];
    std::snprintf(name, sizeof name, "~arv%08X%08X~.tmp", aPid, aTime);
    return name;
}

// A text of the main window's language file in the language the window runs in.
QString MainText(const std::string& aKey)
{
    // The language is asked for at each call, so an expected text follows the language in force at
    // that moment and a test need not spell out the German or English words.
    return TxtRscToQString(TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvmain.txr").GetText(aKey));
}

// A started window holding a tone; it plays on the system's default device (which the test's
// ALSA configuration makes).
class ToneFixture : public MainFormFixture {
protected:
    // Before the window is made: the settings (with the test's changes) are written, and a tone
    // of Seconds waits.
    void PrepareTone(double aSeconds)
    {
        // The window reads its settings from the file, so a change to cfg counts only once it is
        // saved. A test therefore sets its own fields first, then calls this, then makes the
        // window.
        cfg.PlaybackDevice = -1;
        Save();
        // The ASSERT macros need a function that returns void, and a failure leaves only the
        // function it stands in. That is why these helpers return nothing.
        ASSERT_EQ(SoxTone(tone, 44100, 2, aSeconds).ExitCode, 0);
    }
    void StartWithTone(TMainForm& aForm)
    {
        // The document is loaded only after the start has completed, since the start has stages of
        // its own that work on settings and files.
        Start(aForm);
        ASSERT_TRUE(aForm.Documents().LoadDocument(tone, true));
    }
    // The folder dir belongs to the base class and so exists before this member is initialised.
    // The name is fixed from the beginning, but the file is there only after PrepareTone.
    const std::string tone = dir.File("tone.wav");
};

}   // namespace

// [Default] Priority reaches the process at the start; checked in a child process, so that this
// program keeps its own priority.
TEST_F(MainFormFixture, ThePriorityOfTheSettingsReachesTheProcess)
{
    // In this style the child process starts the test program afresh and runs this test again up
    // to the statement below, instead of carrying on from a bare fork. The settings written above
    // are thus written in the child as well, and its window starts in a clean process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    cfg.Priority = 0;
    Save();
    // The child reports through its exit code: 0 when its niceness is the one that belongs to
    // priority 0, otherwise 1. std::exit ends it on the spot, so the form is not destroyed and the
    // child never returns into the rest of the test.
    EXPECT_EXIT(
        {
            TMainForm form;
            Start(form);
            std::exit(CurrentNiceness() == NicenessOfPriority(0) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The settings ask their questions in boxes on the screen, not on standard error.
TEST_F(MainFormFixture, TheVersionChangeQuestionComesInABox)
{
    // This replaces the version in the settings that SetUp saved. It has to happen before the
    // window is made, because the versions are compared during construction.
    TCacheIniFile(ConfigFileName()).WriteString("Install", "Version", "0.1");
    QString asked;
    // The box opens while the constructor below is still running, so no code after the constructor
    // could answer it. Registered later, the answer would come too late and the test would hang in
    // the box.
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        asked = aBox->windowTitle();
        ClickMessageBox(aBox, QMessageBox::No);
    });
    TMainForm form;
    // Checked straight after construction and before any waiting: the question belongs to the
    // constructor, not to the stages that follow in the event loop.
    EXPECT_FALSE(asked.isEmpty());
    // Answered No: the window's own settings are reset, and the welcome screen stays a while.
    QSignalSpy completed(&form, &TMainForm::StartupCompleted);
    EXPECT_TRUE(completed.wait(PatienceMs));
}

// A window position stored on a larger screen is brought onto this one.
TEST_F(MainFormFixture, AStoredWindowPositionIsKeptOnTheScreen)
{
    // Left, top, right and bottom, far beyond the corner of the test screen, with a size of about
    // 800 by 600 that is not itself the problem.
    cfg.Position = {100000, 100000, 100800, 100600};
    Save();
    TMainForm form;
    Start(form);
    const QRect screen = form.screen()->availableGeometry();
    const TCfgRect& position = form.Cfg().Position;
    // QRect::right() is the last column inside the area, so one more is the first column outside.
    // For an area from 0 with a width of 800 that is 799 + 1 = 800, and the stored edge may reach
    // it but not pass it.
    EXPECT_LE(position.Right, screen.right() + 1);
    EXPECT_LE(position.Bottom, screen.bottom() + 1);
    EXPECT_TRUE(screen.intersects(form.frameGeometry())) << "the window is on the screen";
}

// No two commands share a key in either language: the menu bar's Alt keys, the buttons' Alt
// keys and the commands' own shortcuts are all different, and so are the underlined letters
// within each menu.
TEST_F(MainFormFixture, NoTwoCommandsShareAKeyInEitherLanguage)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string tone = dir.File("tone.wav");
    ASSERT_EQ(SoxTone(tone, 44100, 2, 0.5).ExitCode, 0);
    // Each language gets a window of its own, since the texts are settled when a window starts and
    // do not change while it runs. The settings are saved before each window for the same reason.
    for (const int language : {0, 1}) {
        cfg.Language = language;
        Save();
        TMainForm form;
        Start(form);
        ASSERT_TRUE(form.Documents().LoadDocument(tone, true));
        std::map<QString, QString> owners;   // key -> the command that has it
        // Enters a key for a command and fails if the key is taken. emplace leaves an existing
        // entry alone and returns it with fresh set to false, so the message can name both the
        // earlier owner and the newcomer. A text without an underlined letter gives an empty
        // sequence and is passed over.
        const auto take = [&](const QKeySequence& aKey, const QString& aCommand) {
            if (aKey.isEmpty())
                return;
            const QString key = aKey.toString();
            const auto [at, fresh] = owners.emplace(key, aCommand);
            EXPECT_TRUE(fresh) << "language " << language << ": " << key.toStdString() << " is "
                               << at->second.toStdString() << " and " << aCommand.toStdString();
        };
        // The mnemonic of a text is its marked letter together with Alt: "&Datei" gives Alt+D.
        // That is the form in which menus, buttons and shortcuts can be compared in one map.
        for (QAction* item : form.menuBar()->actions())
            take(QKeySequence::mnemonic(item->text()), item->text());
        // isVisibleTo asks whether the button would show along with the window. A button that is
        // hidden itself cannot be reached by its Alt key and so cannot clash.
        for (QAbstractButton* button : form.findChildren<QAbstractButton*>())
            if (button->isVisibleTo(&form))
                take(QKeySequence::mnemonic(button->text()), button->objectName());
        // An action may have several shortcuts, and each takes its own place in the map. The
        // object name identifies the command in a message, and the text stands in for actions
        // without one.
        for (QAction* item : form.findChildren<QAction*>())
            for (const QKeySequence& key : item->shortcuts())
                take(key, item->objectName().isEmpty() ? item->text() : item->objectName());
        for (QMenu* menu : form.findChildren<QMenu*>()) {
            // A new map for each menu, because a letter inside a menu counts only while that menu
            // is open. The same letter may serve in two menus, but not twice in one.
            std::map<QString, QString> letters;
            for (QAction* item : menu->actions()) {
                const QString letter = QKeySequence::mnemonic(item->text()).toString();
                // Separators and texts without a marked letter have nothing to compare, and an
                // invisible item cannot be chosen by its letter, so it may share one with a
                // visible item.
                if (letter.isEmpty() || !item->isVisible())
                    continue;
                const auto [at, fresh] = letters.emplace(letter, item->text());
                EXPECT_TRUE(fresh) << "language " << language << ", menu " << menu->objectName().toStdString() << ": "
                                   << letter.toStdString() << " is " << at->second.toStdString() << " and "
                                   << item->text().toStdString();
            }
        }
    }
}

TEST_F(MainFormFixture, StartsInStagesAndPlacesTheWindowAtTheDefaultPosition)
{
    TMainForm form;
    EXPECT_FALSE(form.isVisible()) << "built hidden";
    // Start connects to the stage signal only after the window has been built. The full list
    // therefore also shows that the stages run from the event loop: one that ran inside the
    // constructor would be absent here. The comparison covers the order as well as the set.
    EXPECT_EQ(Start(form),
              (std::vector<int>{MainMessage::StartupInit, MainMessage::StartupConfig, MainMessage::StartupFiles}));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.SettingsLoaded());
    EXPECT_TRUE(form.WindowPlaced());
    EXPECT_EQ(form.windowTitle(), "Aurivestra");
    // No stored position on a first run: the default one, written back into the settings.
    const TCfgRect& position = form.Cfg().Position;
    EXPECT_GT(position.Right - position.Left, 10);
    EXPECT_GT(position.Bottom - position.Top, 10);
    const std::vector<std::string> untranslated = UntranslatedTexts(&form);
    // The text after << is evaluated only when the check fails, and then the list has at least one
    // entry. On success front() is not called on the empty list.
    EXPECT_TRUE(untranslated.empty()) << untranslated.front();
    EXPECT_EQ(form.findChild<QMenu*>("MnuFile")->title(), "&Datei");
    for (int i = 0; i < TMainForm::StatusPanelCount; ++i)
        EXPECT_NE(form.StatusPanel(i), nullptr);
    EXPECT_TRUE(form.OpenFilters().front().contains("*.wav *.arv *.mp3 *.avi"));
    // A lower bound and not an exact number, because a codec plug-in adds its own entry. With the
    // flac plug-in the list has eight, as the filter test further down checks.
    EXPECT_EQ(form.SaveFilters().size() >= 7, true);
}

TEST_F(MainFormFixture, TheWindowComesBackWhereItWas)
{
    // The stored corners are both inside the window, so a size is the difference plus one: 769 -
    // 20 + 1 = 750 wide and 459 - 60 + 1 = 400 high, the geometry expected below.
    cfg.Position = {20, 60, 769, 459};   // within the test screen (800 x 600)
    Save();
    TMainForm form;
    Start(form);
    EXPECT_EQ(form.geometry(), QRect(20, 60, 750, 400));
}

TEST_F(MainFormFixture, CloseWritesTheSettingsAndRemovesOnlyItsOwnTemporaryFiles)
{
    // The window runs in this process, so the name with this process id counts as its own. The id
    // plus one plays another running copy. Apart from the id the names are equal, so the id alone
    // decides what is removed.
    const std::string own = TempName(unsigned(::getpid()), 1), other = TempName(unsigned(::getpid()) + 1, 1);
    WriteFileBytes(dir.File(own), "x");
    WriteFileBytes(dir.File(other), "x");
    {
        // The block ends the window before the files and the stored settings are examined, so what
        // its closing and its destruction do has been done by then.
        TMainForm form;
        Start(form);
        form.setGeometry(20, 80, 750, 400);   // within the test screen (800 x 600)
        EXPECT_TRUE(form.close());
    }
    EXPECT_FALSE(fs::exists(dir.File(own)));
    EXPECT_TRUE(fs::exists(dir.File(other))) << "another copy's file is never touched";
    // Read back from disk into a fresh object, so the check is on what was written and not on what
    // the window held in memory. The right edge is 20 + 750 - 1 = 769 and the bottom 80 + 400 - 1
    // = 479.
    TCfg stored;
    LoadConfig(stored);
    EXPECT_EQ(stored.Position, (TCfgRect{20, 80, 769, 479}));
}

TEST_F(MainFormFixture, ACloseWhileTheControlsAreDisabledIsRefusedWithoutAQuestion)
{
    TMainForm form;
    Start(form);
    form.UpdateControlStates(false);
    // No answer to a box is registered, so a question at this point would hold the test up. The
    // flag checked next must stay false as well, since a refused close may not leave the window
    // half closed.
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.Closing());
    form.UpdateControlStates(true);
    EXPECT_TRUE(form.close());
}

TEST_F(MainFormFixture, ASettingsFileThatCannotBeWrittenIsReportedAtClose)
{
    TMainForm form;
    Start(form);
    // A folder in the settings file's place cannot be replaced by a file, whoever runs the test.
    fs::remove(ConfigFileName());
    fs::create_directory(ConfigFileName());
    QString reported;
    // The box comes from within close() below, which returns only after it has been answered. The
    // close still succeeds: settings that cannot be written are reported but do not keep the
    // window open.
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        reported = aBox->text();
        aBox->accept();
    });
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(reported.contains(QString::fromStdString(ConfigFileName()))) << reported.toStdString();
    fs::remove(ConfigFileName());
}

TEST_F(MainFormFixture, LanguageSwitchKeepsTheWindowTextsButChangesHelpAndTheSettings)
{
    // Takes the place of the empty command line from SetUp, while the settings file still says
    // language 0. The two differ on purpose: the texts follow the settings for this run, while the
    // help and the stored setting follow the switch.
    ParseCommandLine(std::vector<std::string>{"-L1"});
    TMainForm form;
    Start(form);
    EXPECT_EQ(form.findChild<QMenu*>("MnuHelp")->title(), "&Hilfe") << "texts of this run stay German";
    EXPECT_EQ(form.Help()->Handler().Language, 1);
    EXPECT_TRUE(form.Help()->Handler().Path().endsWith("Help01"));
    // The default of -1 is returned when the key is not there, so an absent entry cannot pass for
    // language 1.
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadInteger("Default", "Language", -1), 1);
}

TEST_F(MainFormFixture, ALoadedFileFillsTheStatusLineAndTheHistoryAndFailuresSayWhy)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string tone = dir.File("tone.wav");
    ASSERT_EQ(SoxTone(tone, 44100, 2, 1.0).ExitCode, 0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(tone, true));
    EXPECT_EQ(form.StatusPanel(0)->text().toStdString(), tone);
    EXPECT_EQ(form.StatusPanel(1)->text(), "PCM");
    EXPECT_EQ(form.StatusPanel(2)->text(), "44 kHz 16 bit stereo");
    EXPECT_EQ(form.StatusPanel(5)->text(), " Abspielen");
    EXPECT_TRUE(form.StatusPanel(4)->text().endsWith("frei"));
    EXPECT_EQ(form.findChild<QLabel*>("TotalTimePanel")->text(), "00:01");
    auto* first = form.findChild<QAction*>("MnuFileHistory1");
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text().toStdString(), "&1  " + tone);

    WriteFileBytes(dir.File("broken.wav"), "RIFF\x10\0\0\0WAVEjunkjunkjunk");
    // A name that is not there leaves the loaded document as it was; a file that is there but
    // cannot be read empties the slot.
    const struct {
        std::string name;
        QString says;
        // The file name expected in the first status panel after the failure, empty when the slot
        // has been emptied.
        std::string leaves;
    } failures[] = {{dir.File("missing.wav"), "nicht gefunden", tone},
                    {dir.File("broken.wav"), "nicht geladen", ""},
                    {"CD1 Intro", "Audio-CD", ""}};
    // Puts a simulated machine in place of the computer's own drives, so the CD track cannot be
    // found whatever hardware the test runs on. It has to live until the loop is over.
    const TSimulatedCDMachine noDrive;
    // The order of the cases matters. The first expects the tone to stay loaded, which can be seen
    // only while it still is; the broken file then empties the slot, and the last case finds it
    // empty already.
    for (const auto& f : failures) {
        QString shown;
        // An answer serves one box, so it is registered anew in each pass.
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            shown = aBox->text();
            aBox->accept();
        });
        EXPECT_FALSE(form.Documents().LoadDocument(f.name, true));
        EXPECT_TRUE(shown.contains(f.says)) << shown.toStdString();
        EXPECT_EQ(form.StatusPanel(0)->text().toStdString(), f.leaves) << f.name;
    }
    // The second argument says whether a failure may show a box. No answer is registered here, so
    // a box would stop the test instead of passing unnoticed.
    EXPECT_FALSE(form.Documents().LoadDocument(dir.File("missing.wav"), false)) << "no box when not asked";
}

// A damaged file opens with what can be read of it, and a warning says where the damage is.
TEST_F(MainFormFixture, ADamagedFileLoadsWithAWarningThatSaysWhere)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame");
    const std::string tone = dir.File("tone.wav"), mp3 = dir.File("cut.mp3");
    ASSERT_EQ(SoxTone(tone, 44100, 2, 1.0).ExitCode, 0);
    ASSERT_EQ(RunTool("lame", {"--quiet", "-b", "128", tone, mp3}).ExitCode, 0);
    // At 128 kbit/s and 44,100 Hz an MPEG-1 Layer III frame has 144 * 128000 / 44100 bytes, that
    // is 417 or 418. Taking 200 off the end therefore cuts the last frame in two and leaves the
    // frames before it whole.
    const std::string bytes = ReadFileBytes(mp3);
    WriteFileBytes(mp3, bytes.substr(0, bytes.size() - 200));   // into the last frame
    TMainForm form;
    Start(form);
    QString shown;
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        shown = aBox->text();
        aBox->accept();
    });
    ASSERT_TRUE(form.Documents().LoadDocument(mp3, true));
    // The literal is split because a hex escape runs on as long as hex digits follow, and the d of
    // "digt" is one: \xa4d would be read as a single escape. The two bytes c3 a4 are the UTF-8
    // form of the letter between the halves.
    EXPECT_TRUE(shown.contains(QString::fromUtf8("besch\xc3\xa4"
                                                 "digt")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("cut off inside its last MPEG frame")) << shown.toStdString();
    EXPECT_EQ(form.StatusPanel(0)->text().toStdString(), mp3);
}

TEST_F(MainFormFixture, PlaysTheDocumentToTheDeviceAndRewindsAtTheEnd)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::string played = alsa.File("played.raw");
    // The configuration has to be in place before the window is made, because the window looks for
    // its devices while it starts.
    alsa.Use(TAlsaTestConfig::DefaultIntoFile(played));
    cfg.PlaybackDevice = -1;
    Save();
    const std::string tone = dir.File("tone.wav");
    ASSERT_EQ(SoxTone(tone, 44100, 2, 0.5).ExitCode, 0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(tone, true));
    auto* play = form.findChild<TVclxToolBarButton*>("BtnPlay");
    ASSERT_TRUE(play->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    // Playback begins and ends in the event loop, so both changes are waited for. The button is
    // checked in each state because it must follow playback and not just the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    EXPECT_TRUE(play->Down());
    EXPECT_TRUE(form.findChild<TVclxToolBarButton*>("BtnStop")->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Playback().Playing(); }, PatienceMs));
    EXPECT_FALSE(play->Down());
    EXPECT_EQ(form.Playback().PlayTimeMs(), 0) << "the end of the document rewinds";
    // Half a second of 16-bit stereo reached the device, faded in and whole.
    EXPECT_GE(std::filesystem::file_size(played), uint64_t(44100 / 2 * 4 * 9 / 10));
}

// While playback runs the status line says so, with the cue factor while a seek button is held;
// a notice shows while the device fills its buffer at the start.
TEST_F(ToneFixture, TheStatusLineSaysPlayingWithTheCueFactorAndTheStartIsAnnounced)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // The reason is empty when a server is there. Real time matters here: a device that writes
    // into a file takes the sound as fast as it comes, and the notice and the cue factor could be
    // over before they are looked at.
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << "no test sound server, which plays in real time: " << why;
    const TPulseTestSink sink{"arv_status"};
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    // PulseAudio clients read PULSE_SINK to choose their sink, so the sound goes to the test's own
    // sink and not to the user's speakers. The variable is set before the window opens a device
    // and holds as long as this object lives.
    const TScopedEnv defaultSink("PULSE_SINK", sink.Name().c_str());
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    // Long enough that the tone does not run out during the steps below, although cueing at 2:1
    // uses it up twice as fast.
    PrepareTone(20.0);
    TMainForm form;
    StartWithTone(form);
    // The idle text is taken from the window before playback, so the last check asks for a return
    // to the same text without knowing its words.
    const QString idle = form.StatusPanel(5)->text();
    const QString playing = " " + MainText("Playing");
    auto* notice = form.findChild<QLabel*>("StartPlayInfoPanel");
    ASSERT_NE(notice, nullptr);
    QWindow* window = form.windowHandle();
    // Gives the centre of a button in the coordinates of the main window. The mouse events below
    // are sent to the native window and find their button by position, as a user's click does, so
    // a button that is covered or misplaced would not receive them.
    const auto at = [&](const char* aName) {
        QWidget* button = form.findChild<QWidget*>(aName);
        return button->mapTo(&form, button->rect().center());
    };
    QTest::mouseClick(window, Qt::LeftButton, {}, at("BtnPlay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    EXPECT_EQ(form.StatusPanel(5)->text(), playing);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), MainText("StartingPlayBack"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); }, PatienceMs)) << "the device has started";
    // Pressed and released as two steps, because the cue factor shows only while the button is
    // held. The text changes in the event loop, so each step is followed by a wait.
    QTest::mousePress(window, Qt::LeftButton, {}, at("BtnForward"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.StatusPanel(5)->text() == playing + " 2:1"; }, PatienceMs))
        << form.StatusPanel(5)->text().toStdString();
    QTest::mouseRelease(window, Qt::LeftButton, {}, at("BtnForward"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.StatusPanel(5)->text() == playing; }, PatienceMs))
        << "releasing ends cueing: " << form.StatusPanel(5)->text().toStdString();
    QTest::mouseClick(window, Qt::LeftButton, {}, at("BtnStop"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Playback().Playing(); }, PatienceMs));
    EXPECT_EQ(form.StatusPanel(5)->text(), idle);
    EXPECT_FALSE(form.findChild<QLabel*>("AppOverloadInfoPanel")->isVisible());
}

// A device that will not open is named with the reason, and the user learns where to pick another.
TEST_F(ToneFixture, ADeviceThatCannotOpenSaysWhichAndWhereToChooseAnother)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    // Points the ALSA default at hardware card 31, so the open fails on a computer that has no
    // such card. The window still finds a default device by name and learns of the failure only
    // when playback is asked for.
    alsa.Use("pcm.!default { type hw card 31 device 0 }\n");
    PrepareTone(0.5);
    TMainForm form;
    StartWithTone(form);
    QString shown;
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        shown = aBox->text();
        aBox->accept();
    });
    QTest::mouseClick(form.findChild<TVclxToolBarButton*>("BtnPlay"), Qt::LeftButton);
    // The box may open later than the click returns, so its text is waited for. It becomes
    // non-empty only when the answer above has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, PatienceMs));
    EXPECT_FALSE(form.Playback().Playing());
    // The first line must end in a quoted, non-empty name followed by a colon, and a line break
    // must follow. The words in front of the name are left open because they depend on the
    // language.
    EXPECT_TRUE(QRegularExpression(R"(^[^\n]* "[^"\n]+":\n)").match(shown).hasMatch()) << "the device, named";
    // Section 1 is the second line, counted from 0. Only its presence is checked, since its
    // wording comes from the sound system.
    EXPECT_GT(shown.section("\n", 1, 1).trimmed().size(), 0) << "the reason follows the device";
    for (const QString& part : {QString("[Playback] DeviceStr"), QString::fromStdString(ConfigFileName())})
        EXPECT_TRUE(shown.contains(part)) << shown.toStdString();
}

TEST_F(MainFormFixture, SpacePlaysAndStopsAndHomeAndEndMoveThePosition)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    cfg.PlaybackDevice = -1;
    Save();
    const std::string tone = dir.File("tone.wav");
    ASSERT_EQ(SoxTone(tone, 44100, 2, 3.0).ExitCode, 0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(tone, true));
    // The keys are sent to this widget, which takes the keyboard focus for the window. With the
    // focus on a button, Space would press that button instead.
    QWidget* focus = form.findChild<QWidget*>("FocusDummy");
    form.activateWindow();
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_End);
    EXPECT_EQ(form.Playback().PlayTimeMs(), 3000);
    QTest::keyClick(focus, Qt::Key_Home);
    EXPECT_EQ(form.Playback().PlayTimeMs(), 0);
    QTest::keyClick(focus, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    // The check mark in the menu follows playback a little later, so it gets a wait of its own
    // even though playback is already running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.findChild<QAction*>("MnuRunPlay")->isChecked(); }, PatienceMs));
    QTest::keyClick(focus, Qt::Key_Space);
    // No wait here: the second Space stops playback before the key event returns, and only the
    // menu's check mark comes after it.
    EXPECT_FALSE(form.Playback().Playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.findChild<QAction*>("MnuRunPlay")->isChecked(); }, PatienceMs));
}

TEST_F(MainFormFixture, OpenChoosesAFileInTheOpenDialogAndLoadsIt)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    const std::string tone = dir.File("chosen.wav");
    ASSERT_EQ(SoxTone(tone, 44100, 2, 1.0).ExitCode, 0);
    TMainForm form;
    Start(form);
    // Registered before the action is triggered, because trigger() returns only once the dialog is
    // closed and the file is loaded. The returned object records that the dialog really came up,
    // which the file name in the status line alone would not show.
    const auto answer = AnswerFileDialog("WavOpenDialog", tone);
    form.findChild<QAction*>("MnuFileOpen")->trigger();
    EXPECT_TRUE(answer->Offered);
    EXPECT_EQ(form.StatusPanel(0)->text().toStdString(), tone);
    EXPECT_EQ(ReadLoadPath(), dir.Path().string() + "/") << "the folder is remembered for the next time";
}

TEST_F(MainFormFixture, PlaysIntoAFileChosenInTheSaveDialogAndTheLoopComesBack)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    const std::string source = dir.File("source.wav");
    // Noise hardly repeats itself, so a shifted, faded or shortened copy cannot cancel out against
    // the source in the comparison at the end. With a plain tone a shift by a whole period could.
    ASSERT_EQ(
        RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "1.5", "pinknoise"}).ExitCode, 0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(source, true));
    auto* loop = form.findChild<TVclxToolBarButton*>("BtnLoop");
    QTest::mouseClick(loop, Qt::LeftButton);
    ASSERT_TRUE(loop->Down());
    const std::string target = dir.File("rendered.wav");
    const auto answer = AnswerFileDialog("WavSaveDialog", target);
    form.findChild<QAction*>("MnuRunPlayFile")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->Offered; }, PatienceMs));
    EXPECT_FALSE(loop->Down()) << "a file is played once";
    // Both conditions are needed: the dialog has only just been answered, and at that point
    // playback may not have begun yet, which looks the same as playback that has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Playback().Playing() && fs::exists(target); }, PatienceMs));
    EXPECT_TRUE(loop->Down()) << "the loop comes back after the file";
    EXPECT_FALSE(form.findChild<QAction*>("MnuRunPlayFile")->isChecked());
    // Mixes the source at volume 1 with the result at volume -1, so equal samples add up to zero
    // and anything left over is a difference. The stat effect writes its figures to standard
    // error, which is why Err is searched and not Out.
    const TToolResult same = RunTool("sox", {"-m", "-v", "1", source, "-v", "-1", target, "-n", "stat"});
    ASSERT_EQ(same.ExitCode, 0) << same.Err;
    EXPECT_NE(same.Err.find("Maximum amplitude:     0.000000"), std::string::npos)
        << "the file holds the document unchanged, without a fade-in:\n"
        << same.Err;
}

// A Loop click while the document renders into a file neither cuts the file short nor sends the
// rest to the sound card: the user is told that the loop comes on after the file. The level
// meter shows what goes into the file.
TEST_F(ToneFixture, ALoopClickWhilePlayingIntoAFileWaitsForTheFileAndTheMeterShowsItsLevel)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::string played = alsa.File("played.raw");
    alsa.Use(TAlsaTestConfig::DefaultIntoFile(played));
    // Thirty seconds of sound give the rendering enough to do that the click on Loop falls while
    // the file is still being written.
    PrepareTone(30.0);
    TMainForm form;
    StartWithTone(form);
    auto* loop = form.findChild<TVclxToolBarButton*>("BtnLoop");
    auto* meter = form.findChild<TVclxAudioLevelVolumePanel*>("AudioLevelVolumePanel");
    const std::string target = dir.File("rendered.wav");
    const auto answer = AnswerFileDialog("WavSaveDialog", target);
    form.findChild<QAction*>("MnuRunPlayFile")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    // The click is noted but not carried out: the button stays up and a tool tip explains why.
    // Only when the file is complete does the button go down, which is checked after the wait.
    QTest::mouseClick(loop, Qt::LeftButton);
    EXPECT_FALSE(loop->Down());
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), MainText("LoopAfterPlayToFile"));
    EXPECT_TRUE(form.Playback().Playing()) << "the file goes on";
    int brightest = 0;
    // The condition doubles as a sampler. It is called again and again while the wait runs the
    // event loop, and the longest bar seen is kept, because the meter may have fallen back by the
    // time playback ends.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            brightest = std::max(brightest, meter->Meter(0)->BarLength());
            return !form.Playback().Playing();
        },
        PatienceMs));
    EXPECT_GT(brightest, 0) << "the meter stays dark while the file is written";
    EXPECT_TRUE(loop->Down()) << "the loop comes on after the file";
    EXPECT_FALSE(form.Playback().Playing()) << "and nothing plays on the sound card";
    // The file is there only if the device was opened at all. Existence is asked first because
    // file_size throws for a file that is not there.
    EXPECT_FALSE(fs::exists(played) && fs::file_size(played) > 0) << "the sound card got nothing";
    // With -s soxi prints the number of samples in each channel, so the figure is compared with
    // frames: 30 * 44100 = 1,323,000, not twice that for stereo.
    const TToolResult length = RunTool("soxi", {"-s", target});
    ASSERT_EQ(length.ExitCode, 0) << length.Err;
    EXPECT_EQ(std::stoll(length.Out), 30 * 44100) << "the whole document is in the file";
}

// Saving and playing into a file show their progress where [Flags] ProgressBarPosition puts it
// over the main window: here over its status bar.
TEST_F(ToneFixture, ProgressWindowsSitWhereTheSettingPutsThem)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    // Set before PrepareTone, which saves the settings that the window reads at its start.
    cfg.ProgressBarPosition = 1;
    PrepareTone(3.0);
    TMainForm form;
    StartWithTone(form);
    // Every place a progress window takes while it shows.
    struct TSpy : QObject {
        std::vector<QRect> Places;
        bool eventFilter(QObject* aObject, QEvent* aEvent) override
        {
            // Installed on the application, the filter sees the events of all its widgets, so
            // progress windows are caught although the test never gets hold of them. One that is
            // still hidden is left out, since it may be placed provisionally before it shows.
            if ((aEvent->type() == QEvent::Move || aEvent->type() == QEvent::Resize))
                if (auto* window = qobject_cast<TProgressBarForm*>(aObject); window && window->isVisible())
                    Places.push_back(window->geometry());
            // False lets the event go on to its receiver; the spy only looks.
            return false;
        }
    } spy;
    qApp->installEventFilter(&spy);
    // One matching place among those recorded is enough. The left edge and the width are compared
    // and the top and height are left open, so the check asks for the right strip and not for an
    // exact rectangle.
    const auto placedOverTheStatusBar = [&] {
        const QRect area = GetProgressArea(&form, 1);
        return std::any_of(spy.Places.begin(), spy.Places.end(), [&](const QRect& aPlace) {
            return aPlace.left() == area.left() && aPlace.width() == area.width();
        });
    };

    const auto saving = AnswerFileDialog("WavSaveDialog", dir.File("saved.wav"));
    EXPECT_TRUE(form.Documents().SaveDocument(true, false));
    EXPECT_TRUE(placedOverTheStatusBar()) << "saving";

    // Without this the places recorded while saving would satisfy the check for playing into a
    // file.
    spy.Places.clear();
    const auto rendering = AnswerFileDialog("WavSaveDialog", dir.File("rendered.wav"));
    form.findChild<QAction*>("MnuRunPlayFile")->trigger();
    // Playback is also not running before it has begun, so the dialog must have been offered as
    // well before the rendering can count as finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendering->Offered && !form.Playback().Playing(); }, PatienceMs));
    EXPECT_TRUE(placedOverTheStatusBar()) << "playing into a file";
    qApp->removeEventFilter(&spy);
}

TEST_F(MainFormFixture, NewEmptiesTheSlotAndTheHistoryKeepsNineFiles)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // The player's own slot: no editor opens by itself.
    cfg.AutoOpenEditor = false;
    cfg.NewOpenEditor = false;
    Save();
    TMainForm form;
    Start(form);
    std::vector<std::string> files;
    // Eleven files are two more than the history holds. Entry n shows files[11 - n]: entry 1 is
    // files[10], the last one loaded, and entry 9 is files[2], while files[0] and files[1] have
    // dropped out.
    for (int i = 0; i < 11; ++i) {
        files.push_back(dir.File("tone" + std::to_string(i) + ".wav"));
        ASSERT_EQ(SoxTone(files.back(), 8000, 1, 0.2).ExitCode, 0);
        ASSERT_TRUE(form.Documents().LoadDocument(files.back(), true));
    }
    for (int n = 1; n <= 9; ++n) {
        const auto* item = form.findChild<QAction*>(QString("MnuFileHistory%1").arg(n));
        EXPECT_TRUE(item->isVisible());
        EXPECT_EQ(item->text().toStdString(), "&" + std::to_string(n) + "  " + files[size_t(11 - n)]) << n;
    }
    // Entry 3 is files[11 - 3], that is files[8]. Opening it puts it first, in front of the files
    // that were loaded after it.
    form.findChild<QAction*>("MnuFileHistory3")->trigger();
    EXPECT_EQ(form.StatusPanel(0)->text().toStdString(), files[8]);
    EXPECT_EQ(form.findChild<QAction*>("MnuFileHistory1")->text().toStdString(), "&1  " + files[8])
        << "a file opened from the history moves to its top";

    form.findChild<QAction*>("MnuFileNew")->trigger();
    EXPECT_EQ(form.StatusPanel(0)->text(), "Neue Datei");
    EXPECT_FALSE(form.findChild<TVclxToolBarButton*>("BtnPlay")->isEnabled()) << "nothing to play";
    EXPECT_EQ(form.Documents().Slots().CurrentSlot().NumSamples, 0);
    EXPECT_EQ(form.Documents().Slots().PlayerLoader(), nullptr);
}

TEST_F(MainFormFixture, SaveAsWritesTheDocumentAndOpensTheNewFileButNeverOverwritesTheOneThatPlays)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    cfg.TimeGrid = 0;   // the grid has a test of its own
    Save();
    const std::string source = dir.File("source.wav");
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "1", "pinknoise"}).ExitCode,
              0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(source, true));

    QString refused;
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        refused = aBox->text();
        aBox->accept();
    });
    // With false as the first argument the document is saved under its own name, with true a name
    // is asked for. The player is reading this very file, so the first way ends in a refusal and
    // not in a dialog.
    EXPECT_FALSE(form.Documents().SaveDocument(false, false)) << "Save of the file that plays would write over it";
    EXPECT_TRUE(refused.contains("nicht in sich selbst")) << refused.toStdString();

    const std::string target = dir.File("copy.wav");
    const auto answer = AnswerFileDialog("WavSaveDialog", target);
    EXPECT_TRUE(form.Documents().SaveDocument(true, false));
    EXPECT_TRUE(answer->Offered);
    // Saving also changes the loaded document, so the source is no longer open afterwards and is
    // free to be compared.
    EXPECT_EQ(form.StatusPanel(0)->text().toStdString(), target) << "the saved file is the document now";
    const TToolResult same = RunTool("sox", {"-m", "-v", "1", source, "-v", "-1", target, "-n", "stat"});
    EXPECT_NE(same.Err.find("Maximum amplitude:     0.000000"), std::string::npos) << same.Err;
}

// With the whole document selected, whole and region are the same: Save as goes straight to the
// save dialog.
TEST_F(ToneFixture, SaveAsAsksNoRegionQuestionWhenTheWholeDocumentIsSelected)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    PrepareTone(1.0);
    TMainForm form;
    StartWithTone(form);
    QTest::mouseClick(form.findChild<TVclxToolBarButton*>("BtnEdit"), Qt::LeftButton);
    // The click on Edit opens the editor for the current slot, and a slot without an editor gives
    // null, so the pointer is checked before it is used.
    TWavEditor* editor = form.Documents().SlotEditor(form.Documents().Slots().Current);
    ASSERT_NE(editor, nullptr);
    // Both ends belong to the selection: one second at 44,100 Hz is selected as 0 to 44,099.
    editor->SelectRange(0, editor->Wav->NumSamples - 1);
    ASSERT_TRUE(editor->HasSelection());
    const std::string target = dir.File("copy.wav");
    QString firstAsked;
    // Takes whatever window comes first, so that an unexpected question is recorded by its class
    // name and closed. An answer for the save dialog alone would leave the test stuck in that
    // question.
    AnswerNextModal([&](QWidget* aWindow) {
        firstAsked = aWindow->metaObject()->className();
        if (auto* dialog = qobject_cast<QFileDialog*>(aWindow))
            ChooseFileInDialog(dialog, QString::fromStdString(target));
        else
            aWindow->close();
    });
    form.Documents().SaveDocument(true, false);
    EXPECT_EQ(firstAsked.toStdString(), "TWavSaveDialog") << "the first window asked";
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(MainFormFixture, AnUnchangedMP3SavedUnderAnotherNameIsCopied)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame");
    // Without a grid there is no question and no shortening. A shortened range would no longer be
    // the unchanged file that can be copied byte for byte.
    cfg.TimeGrid = 0;
    Save();
    const std::string wave = dir.File("tone.wav"), source = dir.File("tone.mp3");
    ASSERT_EQ(SoxTone(wave, 44100, 2, 2.0).ExitCode, 0);
    ASSERT_EQ(RunTool("lame", {"--quiet", "-b", "128", wave, source}).ExitCode, 0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(source, true));
    const std::string target = dir.File("copy.mp3");
    const auto answer = AnswerFileDialog("WavSaveDialog", target);
    ASSERT_TRUE(form.Documents().SaveDocument(true, false));
    EXPECT_TRUE(answer->Offered);
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(source)) << "the same frames, not encoded again";
}

TEST_F(MainFormFixture, ALengthOffTheTimeGridIsAskedAboutAndCancelSavesNothing)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string source = dir.File("odd.wav");
    // The s after the number makes sox count samples and not seconds. At 75 steps a second a step
    // is 44100 / 75 = 588 samples, and 1000 lies between the first and the second step.
    ASSERT_EQ(
        RunTool("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", source, "synth", "1000s", "sine", "440"}).ExitCode,
        0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(source, true));
    QString asked;
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        asked = aBox->text();
        aBox->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(form.Documents().SaveDocument(true, false));
    EXPECT_TRUE(asked.contains("75")) << asked.toStdString();
    // Saving disables the controls while it runs. They have to come back on the way out through
    // Cancel too, otherwise the window could not even be closed.
    EXPECT_TRUE(form.findChild<QAction*>("MnuFileOpen")->isEnabled()) << "the controls come back";
}

// Without a grid, or with a length already on it, there is nothing to correct: Save as goes
// straight to the save dialog.
TEST_F(MainFormFixture, TheTimeGridQuestionComesOnlyWhenItCanShortenTheRange)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    struct TCase {
        const char* Name;
        int TimeGrid;
        int64_t Frames;   // at 44,100 Hz
    };
    // The first length would be off a grid of 75, but there is no grid. The second is exactly 75
    // steps of 588 samples. The third is two steps of 44100 / 10 = 4,410, so a grid other than 75
    // is measured by its own step.
    const TCase cases[] = {
        {"NoGridOffItsLength", 0, 1000},
        {"LengthOnTheGrid", 75, 44100},
        {"LengthOnAGridOfTen", 10, 8820},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        cfg.TimeGrid = c.TimeGrid;
        Save();
        const std::string source = dir.File(std::string(c.Name) + ".wav");
        ASSERT_EQ(RunTool("sox", {"-r", "44100", "-n", "-c", "1", "-b", "16", source, "synth",
                                  std::to_string(c.Frames) + "s", "sine", "440"})
                      .ExitCode,
                  0);
        TMainForm form;
        Start(form);
        ASSERT_TRUE(form.Documents().LoadDocument(source, true));
        // Makes sure of the premise: a file that came out one sample longer or shorter would be
        // off the grid and turn the case into a different one.
        ASSERT_EQ(form.Documents().Slots().CurrentSlot().NumSamples, c.Frames);
        QString firstAsked;
        // The window is closed whichever it is. For the save dialog that means cancelling, so
        // SaveDocument returns false, and the class name tells whether a question came before it.
        AnswerNextModal([&](QWidget* aWindow) {
            firstAsked = aWindow->metaObject()->className();
            aWindow->close();
        });
        EXPECT_FALSE(form.Documents().SaveDocument(true, false));
        EXPECT_EQ(firstAsked.toStdString(), "TWavSaveDialog") << "the first window asked";
    }
}

TEST_F(MainFormFixture, SwitchesTakeEffectAtStart)
{
    // Each command line replaces the one before it and is set before its window is made, because
    // the window takes the switches over when it starts. Each block ends its window before the
    // next line is set.
    ParseCommandLine(std::vector<std::string>{"-S"});
    {
        TMainForm form;
        Start(form);
        EXPECT_FALSE(form.PlaybackAvailable());
        EXPECT_TRUE(form.MixerAllowed());
    }
    ParseCommandLine(std::vector<std::string>{"-M", "-X"});
    {
        TMainForm form;
        Start(form);
        EXPECT_FALSE(form.MixerAllowed());
        EXPECT_TRUE(form.Help()->Handler().CanActiveX) << "only the first of -M, -S and -X counts";
    }
    ParseCommandLine(std::vector<std::string>{"-X"});
    {
        TMainForm form;
        Start(form);
        EXPECT_FALSE(form.Help()->Handler().CanActiveX);
        EXPECT_FALSE(WebBrowserAllowed());
        // This permission belongs to the whole process and not to the window, so it would outlast
        // the test and switch the browser off for the tests that follow.
        SetWebBrowserAllowed(true);
    }
}

// -HELPDEBUG hands every help request to the authors' kit first.
TEST_F(MainFormFixture, HelpDebugSwitchesTheHelpKitOn)
{
    {
        TMainForm form;
        Start(form);
        EXPECT_FALSE(form.Help()->Handler().DevelopmentKit);
    }
    ParseCommandLine(std::vector<std::string>{"-HELPDEBUG"});
    // Carries the parsed switch over into settings that hold for the whole process. The window
    // picks them up at its start, so this stands between parsing and construction.
    ApplyStartupSwitches();
    TMainForm form;
    Start(form);
    // Both flags outlive the window and would change later tests. They are reset as soon as the
    // start is over; the help handler has taken its own value by then, as the next check confirms.
    SetDebugMode(false);
    SetHelpDebugMode(false);
    EXPECT_TRUE(form.Help()->Handler().DevelopmentKit);

    form.show();
    // A key sent to the native window needs one that is on the screen, so the exposure is waited
    // for before F1 is pressed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, PatienceMs));
    QString opened;
    AnswerNextModal([&](QWidget* aModal) {
        opened = aModal->objectName();
        aModal->close();
    });
    QTest::keyClick(form.windowHandle(), Qt::Key_F1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, PatienceMs));
    EXPECT_EQ(opened, "HtmlHelpDevelopmentKitForm");
}

TEST_F(MainFormFixture, AQuietStartWithoutATrayOnlyMinimises)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a tray: a quiet start hides the window there";
    ParseCommandLine(std::vector<std::string>{"-Q"});
    TMainForm form;
    Start(form);
    // Minimised is not hidden: the window can still be reached through the desktop, while a hidden
    // one would need a tray icon to come back.
    EXPECT_TRUE(form.isMinimized());
    EXPECT_TRUE(AllWindowsShown()) << "nothing may be hidden with no tray to bring it back";
}

// "Hide in the system tray" without a tray leaves a button in the corner of the screen in the
// icon's place, whose click brings the windows back; so does a second start of the program,
// ended by the user.
TEST_F(MainFormFixture, HidingWithoutATrayLeavesAButtonAndASecondStartBringsTheWindowBack)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a tray: the window hides in it there";
    TMainForm form;
    Start(form);
    form.show();
    form.findChild<QAction*>("MnuFileHide")->trigger();
    // A QPointer turns null when its object is deleted, so the wait below can see that the button
    // has really gone and is not merely invisible. A plain pointer would dangle by then.
    QPointer<QToolButton> standIn = form.findChild<QToolButton*>("TrayStandIn");
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(standIn->isVisible());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(AllWindowsShown());
    EXPECT_TRUE(form.screen()->availableGeometry().contains(standIn->frameGeometry()));
    QTest::mouseClick(standIn, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isVisible() && !standIn; }, PatienceMs));
    EXPECT_TRUE(AllWindowsShown());

    form.findChild<QAction*>("MnuFileHide")->trigger();
    ASSERT_FALSE(form.isVisible());
    std::string socket;
    // Other copies of the program may be running for the same user, each with a socket of its own.
    // Only the name that ends in this process id is accepted, so the message cannot bring another
    // copy's window to the front.
    for (const std::string& path : ListUserSockets("instance-"))
        if (fs::path(path).filename() == "instance-" + std::to_string(getpid()))
            socket = path;
    ASSERT_FALSE(socket.empty());
    // What a second start sends when the user ends it; asked from a thread of its own, since this
    // window answers on the window thread.
    auto reply = std::async(std::launch::async, [&] {
        std::string why;
        return AskUserSocket(socket, "TOFRONT", 3000, why);
    });
    // The wait runs the event loop, and in it the window receives the message and answers.
    // reply.get() comes after it, because it blocks this thread and nothing could answer
    // meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isMinimized() && form.isVisible(); }, PatienceMs));
    EXPECT_TRUE(reply.get().has_value());
    EXPECT_TRUE(AllWindowsShown());
    // The button may be deleted a little after the window is back, so its end is waited for and
    // not checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.findChild<QToolButton*>("TrayStandIn"); }, PatienceMs));
}

TEST_F(MainFormFixture, TheSplashHoldsTheStartUntilItIsClickedAway)
{
    cfg.WelcomeScreen = true;
    Save();
    TMainForm form;
    QSignalSpy completed(&form, &TMainForm::StartupCompleted);
    // Finds the splash by its object name among the top-level windows, since the main window does
    // not hand it out. The cast in the last return gives both returns the same type, which a
    // lambda without a declared return type needs.
    const auto visibleSplash = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "DlgAbout" && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleSplash() != nullptr; }, PatienceMs));
    QWidget* splash = visibleSplash();
    EXPECT_FALSE(splash->findChild<QPushButton*>("OKBtn")->isVisible());
    // The event loop keeps running during this pause, so a start that did not wait for the splash
    // could go on and complete. Merely checking at once would prove little.
    QTest::qWait(300);
    EXPECT_TRUE(completed.isEmpty()) << "the window waits for the splash";
    QTest::mouseClick(splash->findChild<QWidget*>("PaintBox1"), Qt::LeftButton);
    EXPECT_TRUE(completed.wait(PatienceMs));
}

TEST(MainFormSwitches, OnlyTheFirstOfMixerPlaybackAndBrowserSwitchesCounts)
{
    struct TCase {
        std::vector<std::string> args;
        bool quiet, mixer, playback, browser;
        // Empty when the command line does not settle the language, which is different from a
        // switch that asks for language 0.
        std::optional<int> language;
    };
    // The rank is fixed as -M, -S, -X and does not depend on the order typed: "-S -M" switches off
    // only the mixer, "-X -S" only playback. Case does not matter, and -e takes back a -q before
    // it. For the language the last switch wins, so "-L1 -L0" gives 0, and -L without a digit sets
    // nothing.
    const TCase cases[] = {
        {{}, false, true, true, true, {}},
        {{"-Q"}, true, true, true, true, {}},
        {{"-q", "-e"}, false, true, true, true, {}},
        {{"-S", "-M"}, false, false, true, true, {}},
        {{"-X", "-S"}, false, true, false, true, {}},
        {{"-x"}, false, true, true, false, {}},
        {{"-L1"}, false, true, true, true, 1},
        {{"-L1", "-L0"}, false, true, true, true, 0},
        {{"-L"}, false, true, true, true, {}},
    };
    for (const TCase& c : cases) {
        ParseCommandLine(c.args);
        const TStartupSwitches s = ReadStartupSwitches();
        const std::string name = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(s.Quiet, c.quiet) << name;
        EXPECT_EQ(s.MixerAllowed, c.mixer) << name;
        EXPECT_EQ(s.PlaybackAllowed, c.playback) << name;
        EXPECT_EQ(s.WebBrowserAllowed, c.browser) << name;
        EXPECT_EQ(s.Language, c.language) << name;
    }
    // These tests have no TearDown that resets the command line, so the last case is cleared here
    // before it can reach a later test.
    ParseCommandLine(std::vector<std::string>{});
}

TEST(MainFormTempFileAdvice, AdviceFollowsMemoryAndTheCurrentChoice)
{
    struct TCase {
        uint64_t ramMB;
        int tempFiles, limit;
        TTempFileAdvice advice;
    };
    // The memory boundary is taken from both sides: 1999 still counts as little, 2000 as enough.
    // With little, only choice 2 brings advice to switch on. With enough, choice 1 is advised
    // against whatever the limit, and choice 2 only while its limit is below 1024, as 1023 and
    // 1024 show. Choice 0 brings no advice on either side.
    const TCase cases[] = {
        {1999, 2, 1024, TTempFileAdvice::SwitchOn},  {1999, 1, 1024, TTempFileAdvice::None},
        {1999, 0, 1024, TTempFileAdvice::None},      {2000, 1, 4096, TTempFileAdvice::SwitchOff},
        {2000, 2, 1023, TTempFileAdvice::SwitchOff}, {2000, 2, 1024, TTempFileAdvice::None},
        {16000, 0, 1024, TTempFileAdvice::None},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TempFileAdviceFor(c.ramMB, c.tempFiles, c.limit), c.advice) << c.ramMB << " " << c.tempFiles;
}

TEST(MainFormDefaultPosition, TheWorkAreaShrinksToAboutAThousandBySevenHundredFifty)
{
    // The width is centred: (1920 - 1000) / 2 = 460 on the left and 460 + 1000 = 1460 on the
    // right. A QRect made from two points contains both corners, hence the size of 1001 by 751 in
    // the next check.
    EXPECT_EQ(DefaultWindowRect(QRect(0, 0, 1920, 1200)), QRect(QPoint(460, 50), QPoint(1460, 800)));
    EXPECT_EQ(DefaultWindowRect(QRect(0, 0, 1920, 1200)).size(), QSize(1001, 751));
    // A small work area keeps its size; one lower on the screen keeps its top.
    EXPECT_EQ(DefaultWindowRect(QRect(0, 0, 800, 600)), QRect(QPoint(0, 0), QPoint(800, 600)));
    EXPECT_EQ(DefaultWindowRect(QRect(100, 100, 1000, 1000)).top(), 100);
}

TEST(MainFormFileFilters, ACodecPluginAddsItsExtensionToBothLists)
{
    TArvPluginManager& plugins = CodecPluginManager();
    // A negative index means that no plug-in offers the extension. The test then has nothing to
    // examine and skips instead of failing.
    const int flac = plugins.IndexOfExtension("flac");
    if (flac < 0)
        GTEST_SKIP() << "the test codec plug-in is not beside the program";
    const QStringList open = OpenDialogFilters("Supported", plugins);
    // The first entry gathers all readable types, with the built-in extensions in front and the
    // plug-in's behind them, both in the label and in the pattern. The plug-in also gets an entry
    // of its own at the end of the list.
    EXPECT_TRUE(open.front().startsWith("Supported (wav,arv,mp3,avi,flac) (*.wav *.arv *.mp3 *.avi *.flac)"))
        << open.front().toStdString();
    EXPECT_TRUE(open.back().endsWith("(*.flac)"));
    const QStringList save = SaveDialogFilters(plugins);
    EXPECT_EQ(save.size(), 8);
    EXPECT_TRUE(save.back().endsWith("(flac) (*.flac)")) << save.back().toStdString();
    // Filter numbers count from 1, so the last of eight entries has number 8. The two calls are
    // each other's inverse: one leads from the plug-in to its filter, the other from the chosen
    // filter back to the plug-in.
    EXPECT_EQ(plugins.GetInfo(flac).SaveFilterIndex, 8);
    EXPECT_EQ(plugins.IndexOfSaveFilter(8), flac);
}

TEST(MainFormSettingsConverter, OldSettingsAreOfferedAndCancelRefusesTheStart)
{
    TTempDir program, config;
    TArvCfgConverterForm::TFolders folders{program.Path().string() + "/", config.Path().string() + "/", ""};
    // True means that the start may go on. Both folders are empty, and no answer is registered, so
    // a window that did open would hold the test up.
    EXPECT_TRUE(OfferSettingsConversion(folders)) << "nothing to offer: nothing shown";
    // An old settings file beside the program, with none in the configuration folder yet, is what
    // brings up the offer. Cancelling it returns false, and the caller does not start.
    WriteFileBytes(program.File("aurivestra.ini"), "[Default]\nLanguage=1\n");
    AnswerNextModal([](QWidget* aW) { aW->findChild<QPushButton*>("BtnCancel")->click(); });
    EXPECT_FALSE(OfferSettingsConversion(folders));
}
