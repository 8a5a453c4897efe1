#include "trackprocessor/ArvTrackProcessorRunPage.h"

#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfg.h"
#include "samplestore/WavTmp.h"

#include "FakeTrackProcessorHost.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/SignalLoader.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The page in a window of its own, beside its stand-in wizard.
struct TRunPageWindow : QWidget {
    // Stands before Page because initialisers run in declaration order and the page's constructor
    // is handed this object.
    TFakeTrackProcessorHost Host;
    TTrackProcessorRunPage* Page = new TTrackProcessorRunPage(Host, this);
};

// The constant only gives the call a place at namespace scope, so that the keys are registered at
// program start, before a test runs.
const bool RunPageKeys = RegisterTxrKeys("arvtrackprocessor.txr", {"Start_",
                                                                   "aborted",
                                                                   "done",
                                                                   "Loading",
                                                                   "save",
                                                                   "saveas",
                                                                   "backup",
                                                                   "ErrBackup",
                                                                   "ErrFileWrite",
                                                                   "ErrReadFile",
                                                                   "ErrInvalidFileFormat",
                                                                   "File",
                                                                   "notfound",
                                                                   "ErrNoTrackFile",
                                                                   "ErrNoDocument",
                                                                   "ErrOpenJobStore",
                                                                   "ErrSameTargetFile",
                                                                   "ErrTargetIsSource",
                                                                   "PreprocessingInverseRiaa",
                                                                   "PreprocessingResample",
                                                                   "PreprocessingEqualization",
                                                                   "ErrPreprocessing",
                                                                   "startupvolumescale",
                                                                   "finalvolumescale",
                                                                   "ErrFilterChain",
                                                                   "FilterNotFound",
                                                                   "Resampling",
                                                                   "ErrResample",
                                                                   "Stereo",
                                                                   "Mono",
                                                                   "ShowFilter",
                                                                   "cbLogFile",
                                                                   "cbShutdownComputer",
                                                                   "shutdowncomputer",
                                                                   "cancelshutdowncomputer",
                                                                   "lblFromTrack",
                                                                   "lblToTrack",
                                                                   "AskCancelProcess",
                                                                   "ErrTargetDirNotExist",
                                                                   "AskFormatNotSupportSongTitles",
                                                                   "DontShowThisWarningAgain",
                                                                   "AskOverwriteTrackFiles",
                                                                   "AskOverwriteFiles"});
// Registers a factory and not a window: at static initialisation there is no QApplication yet, and
// Qt allows no widget without one.
const bool RunPageWindow =
    RegisterTxrWindow("TTrackProcessorRunPage", [] { return std::make_unique<TRunPageWindow>(); });

class TrackProcessorRunPage : public testing::Test {
protected:
    void SetUp() override
    {
        TTrackProcessorSettings& s = w.Host.Session;
        s.TargetFolder = dir.Path().string() + "/";
        TWav& doc = w.Host.FakeEditor.Doc;
        InitWav(nullptr, doc, "", 44100, 16, true, 1, 1, true);
        // The same length as the loader below delivers; the two tracks use it up exactly.
        doc.NumSamples = 20000;
        doc.Store->Open("", &loader, false);
        w.Host.MakeTracks(2);
        for (int i = 1; i <= 2; ++i) {
            TTrackProcessorTrack& t = *w.Host.TrackList.Track(i);
            // Stop is inclusive, so the ranges adjoin without sharing a sample: track 1 is 0 to
            // 9999, track 2 is 10000 to 19999.
            t.Start = (i - 1) * 10000;
            t.Stop = i * 10000 - 1;
            // Tracks start with empty chains; a test that needs filters sets its own.
            t.Filters.clear();
        }
        s.ToTrack = 2;
        // Keeps only the result text, for comparison with the "done" and "aborted" texts; the flag
        // is ignored.
        w.Page->OnRunEnded = [this](bool, const QString& aResult) { ended = aResult; };
        w.show();
        // Comes last, so that the page is entered with the tracks, the range and the document
        // already in place. A test that changes the number of tracks afterwards has to call it
        // again.
        w.Page->PageShown();
    }
    // Closes the store while the loader it was opened with still exists, since the fixture's
    // members are destroyed only after TearDown.
    void TearDown() override { w.Host.FakeEditor.Doc.Store->Close(); }
    // A click on START and the run it starts, to its end.
    void ClickStart()
    {
        // START stays down while a run is under way, so its coming up marks the end. A run refused
        // at once has the button up already and the wait ends at its first check. The wait
        // processes events, which lets the tests' timers fire. On a timeout ASSERT leaves only
        // this helper: the calling test records the failure and goes on.
        QTest::mouseClick(w.Page->BtnProcess, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Page->BtnProcess->Down(); }, PatienceMs));
    }
    // Looks the text up through the host that the page was given, so that expectations do not
    // depend on fixed wording.
    QString Text(const char* aKey) const { return w.Host.Texts().Text(aKey); }

    TTempDir dir;
    // The first channel is a ramp that repeats every 50 samples, from 0 to 0.49: sample 75 gives
    // 75 % 50 = 25, so 0.25. The second channel is constant at -0.2.
    TSignalLoader loader{20000, 44100, [](int64_t i) { return TStereoSample{float(i % 50) / 100, -0.2f}; }};
    // Declared after the loader and therefore destroyed before it, as the document inside was
    // opened on that loader.
    TRunPageWindow w;
    // Stays empty until a run has reported its end.
    QString ended;
};

TEST_F(TrackProcessorRunPage, StartAndPauseFollowTheirRules)
{
    EXPECT_TRUE(w.Page->BtnProcess->isEnabled());
    QTest::mouseClick(w.Page->BtnPause, Qt::LeftButton);
    EXPECT_FALSE(w.Page->BtnPause->Down());   // Pause stays up while START is up
    // Nine tracks make 3, 5 and 6 all valid numbers, so that only their order can lock START.
    w.Host.MakeTracks(9);
    w.Page->PageShown();
    // Selecting the old number first makes the typed digit replace it instead of joining it.
    w.Page->sedFromTrack->selectAll();
    QTest::keyClicks(w.Page->sedFromTrack, "5");
    w.Page->sedToTrack->selectAll();
    QTest::keyClicks(w.Page->sedToTrack, "3");
    // From 5 to 3 is an empty range. Typing 6 as the end makes it 5 to 6, and START is free again.
    EXPECT_FALSE(w.Page->BtnProcess->isEnabled());
    w.Page->sedToTrack->selectAll();
    QTest::keyClicks(w.Page->sedToTrack, "6");
    EXPECT_TRUE(w.Page->BtnProcess->isEnabled());
}

TEST_F(TrackProcessorRunPage, StartRunsTheTracksAndEndsOnTheDonePage)
{
    QTest::mouseClick(w.Page->cbLogFile, Qt::LeftButton);
    // The tick goes into the session at once, before a run is started.
    EXPECT_TRUE(w.Host.Session.LogFile);
    ClickStart();
    EXPECT_EQ(w.Host.Page, TTrackProcessorPageIndex::Done);
    EXPECT_EQ(ended, Text("done"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("track0001.wav")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("track0002.wav")));
    EXPECT_TRUE(w.Page->StatusMemo->toPlainText().contains(Text("done")))
        << w.Page->StatusMemo->toPlainText().toStdString();
    // The page is ready for another run: the editor takes edits again, the gauge is back at zero
    // and the range can be changed.
    EXPECT_TRUE(w.Host.FakeEditor.EditingEnabled);
    EXPECT_EQ(w.Page->ProGauge->value(), 0);
    EXPECT_TRUE(w.Page->sedFromTrack->isEnabled());
}

TEST_F(TrackProcessorRunPage, ExistingTargetsAreAskedAbout)
{
    // Only the second track's target exists, so the question has to name track 2.
    WriteFileBytes(dir.File("track0002.wav"), "old");
    // The box is modal and would hold up the click, so its answer is laid out first. The returned
    // list collects the texts of the boxes that were answered.
    const auto asked = AnswerMessageBoxes({QMessageBox::No});
    ClickStart();
    ASSERT_EQ(asked->size(), 1);
    EXPECT_TRUE(asked->front().contains("2")) << asked->front().toStdString();
    EXPECT_EQ(ReadFileBytes(dir.File("track0002.wav")), "old");
    // Nothing stood in the way of track 1. That it is missing too shows that No gives up the whole
    // run and not just track 2, and that the question comes before the first track is written.
    EXPECT_FALSE(std::filesystem::exists(dir.File("track0001.wav")));
    EXPECT_NE(w.Host.Page, TTrackProcessorPageIndex::Done);
    EXPECT_TRUE(w.Page->BtnProcess->isEnabled());
}

TEST_F(TrackProcessorRunPage, TwoTracksWithOneTargetAreRefused)
{
    // With this set the tracks take their names from OutputFileName, and both of them lead to one
    // file.
    w.Host.Session.UseOutputFileNames = true;
    for (int i = 1; i <= 2; ++i)
        w.Host.TrackList.Track(i)->OutputFileName = "same";
    const auto shown = AnswerMessageBoxes({QMessageBox::Ok});
    ClickStart();
    ASSERT_EQ(shown->size(), 1);
    // The message has to name both tracks that share the target.
    EXPECT_TRUE(shown->front().contains("1, 2")) << shown->front().toStdString();
    // The refusal comes before any writing, so not even the first track leaves a file.
    EXPECT_TRUE(FileNamesIn(dir.Path()).empty());
}

TEST_F(TrackProcessorRunPage, StartPressedDuringTheRunStopsItAfterTheQuestion)
{
    for (int i = 1; i <= 2; ++i)
        w.Host.TrackList.Track(i)->Filters = {{"fiDCOffs", "", 3}};
    // Once the second track is under way the user presses START again and answers Yes.
    const auto asked = AnswerMessageBoxes({QMessageBox::Yes});
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Current at 2 means that track 1 is finished, and START still down means that the run
        // goes on; a press now is a request to stop.
        if (w.Host.Current == 2 && w.Page->BtnProcess->Down()) {
            // Stopped before the click, because the question runs an event loop of its own in
            // which the timer would fire again and press START a second time.
            poll.stop();
            QTest::mouseClick(w.Page->BtnProcess, Qt::LeftButton);
        }
    });
    poll.start(1);
    ClickStart();
    ASSERT_EQ(asked->size(), 1);
    EXPECT_EQ(asked->front(), Text("AskCancelProcess"));
    EXPECT_EQ(ended, Text("aborted"));
    // The finished first track is kept, while the one broken off leaves no file behind.
    EXPECT_EQ(FileNamesIn(dir.Path()), std::set<std::string>{"track0001.wav"});
    EXPECT_TRUE(w.Host.FakeEditor.EditingEnabled);
}

// After a run with the box ticked the computer is switched off when the notice runs out, and
// not when it is clicked first; either way the page comes back and the box is cleared.
struct TCountdownCase {
    // Becomes the last part of the test's name, for which googletest accepts only letters, digits
    // and underscores.
    const char* Name;
    // True to click the notice away, false to let the time run out.
    bool Click;
};

// Joins the fixture to the table, so that each case gets a fresh page, document and folder.
class TrackProcessorRunPageCountdown : public TrackProcessorRunPage,
                                       public testing::WithParamInterface<TCountdownCase> {};

TEST_P(TrackProcessorRunPageCountdown, EndsAsTheUserChose)
{
    int powerOffs = 0;
    // Takes the place of the real switching off and counts the calls.
    w.Page->PowerOff = [&] { ++powerOffs; };
    // With a click the countdown is far longer than the test takes, so only the click can end it.
    // Without one, 300 ms leave the 5 ms poll room for dozens of looks at the notice.
    w.Page->CountdownMs = GetParam().Click ? 60000 : 300;
    w.Host.Window().show();   // the wizard, which the notice covers
    QTest::mouseClick(w.Page->cbShutDown, Qt::LeftButton);
    EXPECT_TRUE(w.Host.Session.Shutdown);
    QString notice;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The label is looked for anew at each tick because it appears only after the run; a label
        // in a hidden window would not count as visible.
        if (auto* label = w.Host.Window().findChild<QLabel*>("lblShutdown"); label && label->isVisible()) {
            notice = label->text();
            EXPECT_FALSE(w.Page->StatusMemo->isVisible());
            if (GetParam().Click) {
                // The timer stops before the click so that the notice is clicked once. When the
                // time is to run out it keeps going and repeats the checks as long as the notice
                // is up.
                poll.stop();
                QTest::mouseClick(label, Qt::LeftButton);
            }
        }
    });
    poll.start(5);
    ClickStart();
    // ClickStart waits only for the button, and the countdown may still be running then. The
    // status memo, hidden under the notice, comes back when it is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Page->StatusMemo->isVisible(); }, PatienceMs));
    EXPECT_EQ(powerOffs, GetParam().Click ? 0 : 1);
    // The text is still empty if the poll never saw the label, so this also proves that the notice
    // was shown.
    EXPECT_TRUE(notice.contains(Text("cancelshutdowncomputer"))) << notice.toStdString();
    EXPECT_FALSE(w.Page->cbShutDown->isChecked());
    EXPECT_FALSE(w.Host.Session.Shutdown);
    EXPECT_TRUE(std::filesystem::exists(dir.File("track0002.wav")));
}

// The last argument turns each case's Name into the end of the test name in place of a running
// number.
INSTANTIATE_TEST_SUITE_P(Table, TrackProcessorRunPageCountdown,
                         testing::Values(TCountdownCase{"ClickKeepsTheComputerOn", true},
                                         TCountdownCase{"RunningOutSwitchesOff", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The window goes 8 below the first number if its height still fits the third: 100 + 8 + 300 is
// within 1080. 900 + 8 + 300 = 1208 is not, so the top becomes 1080 - 300 = 780. 1080 - 1200 would
// be negative and is held at 0.
TEST(TrackProcessorFilterWindowTop, FitsBelowStartOrMovesUp)
{
    EXPECT_EQ(FilterWindowTop(100, 300, 1080), 108);   // room below START
    EXPECT_EQ(FilterWindowTop(900, 300, 1080), 780);   // moved up until it fits
    EXPECT_EQ(FilterWindowTop(900, 1200, 1080), 0);    // taller than the screen: top at 0
}

// A run that burns by itself first needs the burner's disc check, and at its end hands the tracks
// to the burner instead of counting down to the shut-down, which the burner then does.
TEST_F(TrackProcessorRunPage, ABurnByItselfChecksTheDiscAndReplacesTheCountdown)
{
    int powerOffs = 0;
    w.Page->PowerOff = [&] { ++powerOffs; };
    w.Page->CountdownMs = 100;
    w.Host.Session.KCDBurn = true;
    // The refused check has to end the run before a track is written, and leave START free for a
    // second try.
    w.Host.DiscReady = false;
    ClickStart();
    EXPECT_EQ(w.Host.DiscChecks, 1);
    EXPECT_TRUE(FileNamesIn(dir.Path()).empty());
    EXPECT_NE(w.Host.Page, TTrackProcessorPageIndex::Done);
    EXPECT_TRUE(w.Page->BtnProcess->isEnabled());

    w.Host.DiscReady = true;
    QTest::mouseClick(w.Page->cbShutDown, Qt::LeftButton);
    ClickStart();
    EXPECT_EQ(w.Host.Page, TTrackProcessorPageIndex::Done);
    // One handover, made with true; the button on the done page hands over with false.
    EXPECT_EQ(w.Host.Burns, std::vector<bool>{true});
    EXPECT_EQ(powerOffs, 0);
    // The notice was not even created, which is more than its being hidden.
    EXPECT_EQ(w.Host.Window().findChild<QLabel*>("lblShutdown"), nullptr);
}

TEST_F(TrackProcessorRunPage, TheDonePagesBurnButtonHandsOverTheList)
{
    // A child of the window but on the stack: it is destroyed before its parent and takes itself
    // off the parent's list, so it is not deleted twice.
    TTrackProcessorDonePage done(w.Host, &w);
    w.Host.Session.KCDFile = "/music/side.kcd";
    done.ShowBurnPanel(true);
    done.show();
    done.PageShown();
    EXPECT_EQ(done.lblDoneCDBurnList->text(), Text("CDBurnList") + " = /music/side.kcd");
    QTest::mouseClick(done.BtnCDBurn, Qt::LeftButton);
    EXPECT_EQ(w.Host.Burns, std::vector<bool>{false});
}

// Help on both pages finds its section, in German and in English.
TEST(TrackProcessorRunPageHelp, BothPagesHaveTheirSection)
{
    TRunPageWindow w;
    const TTrackProcessorDonePage done(w.Host, &w);
    for (const char* folder : {"Help00/", "Help01/"}) {
        const std::string base = GetProgramFolder() + folder;
        const std::string context = ReadFileBytes(base + "helpcontext.hcx");
        for (const auto& [name, anchor] :
             {std::pair<QString, std::string>{w.Page->objectName(), "process"}, {done.objectName(), "done"}}) {
            // The line break at the end belongs to the match, so that a longer anchor beginning
            // with the same letters does not pass.
            const std::string line = "WavEditor." + name.toStdString() + "=trackprocessor.htm#" + anchor + "\n";
            EXPECT_NE(context.find(line), std::string::npos) << folder << line;
        }
        const std::string html = ReadFileBytes(base + "trackprocessor.htm");
        for (const char* anchor : {"process", "done", "readyforstart"}) {
            const size_t at = html.find("name=\"" + std::string(anchor) + "\"");
            ASSERT_NE(at, std::string::npos) << folder << anchor;
            // The closing heading tag is 5 characters long, so the comparison starts right behind
            // it; the 4 characters there have to be a line break and an opening paragraph tag.
            EXPECT_EQ(html.compare(html.find("</h2>", at) + 5, 4, "\n<p>"), 0) << folder << anchor << ": empty section";
        }
    }
}

}   // namespace
