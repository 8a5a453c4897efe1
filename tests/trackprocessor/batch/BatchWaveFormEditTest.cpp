// The batch track editor's strip offscreen, through its real buttons and keys: the time entry
// (Ctrl+T or a click on the time, digits only), previous and next track, the seek buttons
// clicked and held, and, on a sink of the test's own, space starting and stopping playback,
// playback running out at the file's end, and a device that does not open.
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"

#include "foundation/ArvCfg.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/SignalLoader.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoom.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "waveview/PaintBox.h"
#include "trackprocessor/batch/BatchTestTexts.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Positions are frame numbers. EtSecond is 64 bits wide like them, so products such as 20 * 60 *
// EtSecond are computed in that type.
constexpr int32_t EtRate = 44100;
constexpr int64_t EtSecond = EtRate;

const bool trackEditorKeys = RegisterTxrKeys("arvtrackprocessorbatchwizard.txr",
                                             {"Error", "ErrBatchPlayback", "TrackScanZoom", "HintBtnDefaultLayout"});
const bool trackEditorForm = RegisterTxrWindow("TTrackProcessorBatchWaveFormEditor", [] {
    // Static because Init takes both by reference and the editor outlives this lambda. The editor
    // goes on using its settings after Init, as the test that changes PlaybackDevice afterwards
    // shows.
    static TTrackProcessorBatchCfg cfg(GetProgramFolder() + "no-such-settings.ini", "Trackprocessor.BatchWizard");
    static TTrackProcessorBatchWaveFormData data;
    auto editor = std::make_unique<TTrackProcessorBatchWaveFormEditor>(nullptr);
    editor->Init(BatchTestTexts(), cfg, data);
    return editor;
});

// A quiet tone of twenty minutes.
TSignalLoader::TFrameFunction EtTone()
{
    // A sample depends on its frame number alone, so reading in any order or from any position
    // gives the same signal. The function has no end of its own: the length comes from the loader
    // it is given to.
    return [](int64_t i) {
        const float x = 0.25f * float(std::sin(2 * 3.14159265358979 * 440 * double(i) / EtRate));
        return TStereoSample{x, x};
    };
}

// Gives each test a shown editor on a twenty-minute tone. Tests may exchange data.Loader and call
// Init again, or change cfg in place. Playback tests call UseTestSink first.
class BatchTrackEditor : public testing::Test {
protected:
    void SetUp() override
    {
        // The loader has to be in place before Init. data holds a plain pointer to it, so whoever
        // puts in another loader answers for its lifetime.
        data.Loader = &loader;
        editor.Init(BatchTestTexts(), cfg, data);
        editor.show();
        // Keys and clicks are sent to the real window, so the test waits until it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, PatienceMs));
    }
    // Playback goes to a sink of the test's own; false (the test skipped) without a server.
    bool UseTestSink()
    {
        // The reason is dropped here. The calling test asks for it again, because GTEST_SKIP
        // leaves just the function it stands in and so has to be in the test body.
        if (const std::string why = PulseServerMissing(); !why.empty())
            return false;
        // The server must exist before the sink is made on it. The members are declared in the
        // same order, so destruction removes the sink first.
        server = std::make_unique<TOwnPulseServer>();
        sink = std::make_unique<TPulseTestSink>("arv_batcheditor");
        cfg.DriverMode = TWavIOFactoryType::SoundServer;
        // The device is looked up by the sink's name, and a negative index means that it was not
        // found. The editor is already initialized at this point and picks the change up through
        // its reference to cfg.
        cfg.PlaybackDevice = SoundServerDeviceIndex(TSoundDirection::Playback, sink->Name());
        return sink->Loaded() && cfg.PlaybackDevice >= 0;
    }
    void CtrlT() { QTest::keyClick(&editor, Qt::Key_T, Qt::ControlModifier); }

    TTempDir dir;
    TTrackProcessorBatchCfg cfg{dir.File("settings.ini"), "Trackprocessor.BatchWizard"};
    TSignalLoader loader{20 * 60 * EtSecond, EtRate, EtTone()};
    TTrackProcessorBatchWaveFormData data;
    std::unique_ptr<TOwnPulseServer> server;
    std::unique_ptr<TPulseTestSink> sink;
    // Declared last and therefore destroyed first, while the settings, loader and track data it
    // refers to still exist.
    TTrackProcessorBatchWaveFormEditor editor{nullptr};
};

TEST_F(BatchTrackEditor, CtrlTOpensTheTimeEntryWhichTakesDigitsOnly)
{
    CtrlT();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.edTime->isVisible(); }, PatienceMs));
    EXPECT_EQ(editor.edTime->text(), "00:00.000") << "the entry starts from the time shown";
    // Typing replaces the time shown instead of adding to it. The "x" and the blank are refused,
    // which leaves "12", and the Backspace that follows is refused as well, so the text stays.
    QTest::keyClicks(editor.edTime, "1x2 ");
    QTest::keyClick(editor.edTime, Qt::Key_Backspace);
    EXPECT_EQ(editor.edTime->text(), "12");
    QTest::keyClick(editor.edTime, Qt::Key_Return);
    EXPECT_EQ(editor.Position(), 12 * 60 * EtSecond) << "a time without a colon is minutes";
    EXPECT_EQ(editor.lblTime->text(), "12:00.000");
    EXPECT_FALSE(editor.edTime->isVisible());

    // A click on the time opens it too; a text that is no time leaves the position.
    QTest::mouseClick(editor.lblTime, Qt::LeftButton);
    ASSERT_TRUE(editor.edTime->isVisible());
    // 75 seconds are no valid time, so the set button closes the entry without moving the
    // position.
    QTest::keyClicks(editor.edTime, "1:75");
    QTest::mouseClick(editor.BtnTimeSet, Qt::LeftButton);
    EXPECT_EQ(editor.Position(), 12 * 60 * EtSecond);
    EXPECT_FALSE(editor.edTime->isVisible());

    // A second Ctrl+T closes it unused.
    CtrlT();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.edTime->isVisible(); }, PatienceMs));
    QTest::keyClicks(editor.edTime, "1:30");
    // The typed 1:30 is valid, so an unchanged position proves that closing this way discards the
    // text.
    CtrlT();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.edTime->isVisible(); }, PatienceMs));
    EXPECT_EQ(editor.Position(), 12 * 60 * EtSecond);
}

TEST_F(BatchTrackEditor, PreviousAndNextGoToTheTrackStarts)
{
    // The last track ends at 30 seconds in a file of twenty minutes. This tells the two possible
    // stops after the last start apart: the track's end and the file's last frame.
    editor.Tracks() = {{0, 10 * EtSecond - 1}, {10 * EtSecond, 20 * EtSecond - 1}, {20 * EtSecond, 30 * EtSecond}};
    editor.SetPosition(11 * EtSecond);
    QTest::mouseClick(editor.BtnPrev, Qt::LeftButton);
    EXPECT_EQ(editor.Position(), 0) << "one second into a track goes to the one before";
    editor.SetPosition(13 * EtSecond);
    QTest::mouseClick(editor.BtnPrev, Qt::LeftButton);
    EXPECT_EQ(editor.Position(), 10 * EtSecond) << "three seconds into a track goes to its start";
    QTest::mouseClick(editor.BtnNext, Qt::LeftButton);
    EXPECT_EQ(editor.Position(), 20 * EtSecond);
    QTest::mouseClick(editor.BtnNext, Qt::LeftButton);
    EXPECT_EQ(editor.Position(), 20 * 60 * EtSecond - 1) << "after the last start: the file's last frame";
    // The last frame, 52919999, lies a fraction of a millisecond before 20:00.000, and the label
    // cuts down instead of rounding up.
    EXPECT_EQ(editor.lblTime->text(), "19:59.999");
}

TEST_F(BatchTrackEditor, SeekButtonsStepOnClickAndKeepSteppingWhileHeld)
{
    // From 1.5 seconds a step forward lands on the next whole second, 2, and not on 2.5.
    editor.SetPosition(EtSecond * 3 / 2);
    QTest::mouseClick(editor.BtnForward, Qt::LeftButton);
    EXPECT_EQ(editor.Position(), 2 * EtSecond);

    editor.SetPosition(60 * EtSecond);
    QTest::mousePress(editor.BtnBackward, Qt::LeftButton);
    QTest::qWait(300);
    EXPECT_EQ(editor.Position(), 60 * EtSecond) << "no step before half a second";
    // Reaching 58 takes two steps from 60, so this shows repetition and not a single late step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.Position() <= 58 * EtSecond; }, PatienceMs)) << "steps while held";
    QTest::mouseRelease(editor.BtnBackward, Qt::LeftButton);
    // Read after the release, so that a step taken while waiting doesn't count against the check
    // that the position then rests.
    const int64_t reached = editor.Position();
    EXPECT_EQ(reached % EtSecond, 0);
    QTest::qWait(250);
    EXPECT_EQ(editor.Position(), reached) << "the steps end with the release";
}

TEST_F(BatchTrackEditor, SpaceStartsAndStopsPlayback)
{
    if (!UseTestSink())
        GTEST_SKIP() << "no test sound server: " << PulseServerMissing();
    QTest::keyClick(&editor, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.Playing(); }, PatienceMs));
    EXPECT_TRUE(editor.BtnPlay->isChecked());
    // Starting from 0, the position has to pass a quarter of a second, 11025 frames, which shows
    // that the device really takes the sound.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.Position() > EtSecond / 4; }, PatienceMs)) << "the position runs";
    QTest::keyClick(&editor, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.Playing(); }, PatienceMs));
    EXPECT_FALSE(editor.BtnPlay->isChecked());
    const int64_t stopped = editor.Position();
    EXPECT_GT(stopped, EtSecond / 4) << "the position stays where playback stopped";
    QTest::qWait(100);
    EXPECT_EQ(editor.Position(), stopped);
}

TEST_F(BatchTrackEditor, PlaybackReachingTheEndStopsAndReturnsToTheStart)
{
    if (!UseTestSink())
        GTEST_SKIP() << "no test sound server: " << PulseServerMissing();
    TSignalLoader half(EtSecond / 2, EtRate, EtTone());
    data.Loader = &half;
    // Init runs again so that the editor takes over the half-second loader in place of the
    // fixture's.
    editor.Init(BatchTestTexts(), cfg, data);
    // Starting in the middle leaves a quarter of a second to play, and makes the return to 0
    // differ from a return to where playback began.
    editor.SetPosition(EtSecond / 4);
    // A box here would be a fault: answered, so that it fails the test instead of hanging it.
    auto told = std::make_shared<QString>();
    // The handler shares ownership of the string, because no box is expected and the handler may
    // remain waiting after this body has ended.
    AnswerNextMessageBox([told](QMessageBox* aBox) {
        *told = aBox->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    QTest::mouseClick(editor.BtnPlay, Qt::LeftButton);
    ASSERT_TRUE(editor.Playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.Playing(); }, PatienceMs));
    EXPECT_EQ(told->toStdString(), "");
    EXPECT_EQ(editor.Position(), 0);
    EXPECT_EQ(editor.lblTime->text(), "00:00.000");
    EXPECT_FALSE(editor.BtnPlay->isChecked());
}

TEST_F(BatchTrackEditor, ADeviceThatDoesNotOpenStopsWithAMessage)
{
    if (!UseTestSink())
        GTEST_SKIP() << "no test sound server: " << PulseServerMissing();
    // Replaces the valid index that UseTestSink found. There is no new Init, so the editor has to
    // read the device when playback starts.
    cfg.PlaybackDevice = 999;
    auto told = std::make_shared<QString>();
    // Set up before the click, since a modal box runs its own event loop and could keep the click
    // from returning.
    AnswerNextMessageBox([told](QMessageBox* aBox) {
        *told = aBox->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    QTest::mouseClick(editor.BtnPlay, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told->isEmpty(); }, PatienceMs)) << "no box said why";
    EXPECT_TRUE(told->startsWith(QString::fromStdString(BatchTestTexts().GetText("ErrBatchPlayback"))))
        << told->toStdString();
    // More than two characters must follow the fixed text, so a bare separator is not enough. The
    // text's size counts UTF-8 bytes, so letters outside ASCII make this check stricter, not
    // weaker.
    EXPECT_GT(told->size(), int(BatchTestTexts().GetText("ErrBatchPlayback").size()) + 2) << "with the reason";
    EXPECT_FALSE(editor.Playing());
    EXPECT_FALSE(editor.BtnPlay->isChecked());
    EXPECT_EQ(editor.Position(), 0);
}

// Three tones of 95 seconds, three seconds of silence between them.
TSignalLoader::TFrameFunction EtThreeSongs()
{
    // The pattern repeats every 98 seconds: frames below 95 seconds sound, the rest are silent, so
    // the first pause runs from 95 to 98. That there are three songs follows from the loader's
    // length.
    return [tone = EtTone()](int64_t i) {
        const int64_t inSong = i % (98 * EtSecond);
        return inSong < 95 * EtSecond ? tone(i) : TStereoSample{0, 0};
    };
}

// The scan and zoom button opens both windows, and a second press closes them; a click into
// the zoom view's wave sets the position.
TEST_F(BatchTrackEditor, TheScanZoomButtonOpensAndClosesTheZoomViewAndTheScanForm)
{
    EXPECT_EQ(editor.Zoom(), nullptr) << "made on first need";
    QTest::mouseClick(editor.BtnTrackScanZoom, Qt::LeftButton);
    ASSERT_NE(editor.Zoom(), nullptr);
    ASSERT_NE(editor.ScanForm(), nullptr);
    EXPECT_TRUE(editor.Zoom()->isVisible());
    EXPECT_TRUE(editor.ScanForm()->isVisible());
    EXPECT_TRUE(editor.Zoom()->Assistant().isVisible());

    TPaintBox* wave = editor.Zoom()->WavePaintBox;
    // The click goes to the middle because the left edge may stand for frame 0, which could not be
    // told from a position that did not move.
    QTest::mouseClick(wave, Qt::LeftButton, {}, QPoint(wave->width() / 2, wave->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.Position() != 0; }, PatienceMs)) << "a click sets the position";
    // The expected frame is given as the visible range, as the exact one depends on the width of
    // the wave in pixels.
    EXPECT_GE(editor.Position(), editor.Zoom()->ViewStart());
    EXPECT_LE(editor.Position(), editor.Zoom()->ViewStop());

    QTest::mouseClick(editor.BtnTrackScanZoom, Qt::LeftButton);
    EXPECT_FALSE(editor.Zoom()->isVisible());
    EXPECT_FALSE(editor.ScanForm()->isVisible());
}

// A scan's tracks become the editor's; a refused result puts the tracks of before back.
TEST_F(BatchTrackEditor, AScanFillsTheTracksAndARefusedResultKeepsTheOldOnes)
{
    // Three periods less the last pause make 291 seconds, so the file ends with the third tone and
    // no silence follows it.
    TSignalLoader songs(3 * 98 * EtSecond - 3 * EtSecond, EtRate, EtThreeSongs());
    data.Loader = &songs;
    editor.Init(BatchTestTexts(), cfg, data);
    editor.Tracks() = {{0, 10 * EtSecond}};
    int results = 0, ends = 0;
    bool accept = true;
    // The callback gets the number of tracks found and answers through aAccept. It captures accept
    // by reference, so the second scan is refused by changing the variable alone.
    editor.OnScanResult = [&](int aCount, bool& aAccept) {
        EXPECT_EQ(aCount, 3);
        ++results;
        aAccept = accept;
    };
    editor.OnScanEnd = [&] { ++ends; };
    // The scan runs on its own thread. StartScan returns with scanning under way and the list
    // already emptied, and the end is awaited below.
    editor.StartScan();
    ASSERT_TRUE(editor.Scanning());
    EXPECT_TRUE(editor.Tracks().empty()) << "the old tracks go while the scan runs";
    // Waits for the end and not for the result, because the tracks are settled only after the
    // answer to OnScanResult has been applied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, PatienceMs));
    EXPECT_EQ(results, 1);
    ASSERT_EQ(editor.TrackCount(), 3);
    EXPECT_GE(editor.Tracks()[1].Start, 95 * EtSecond) << "the second track starts in the first pause";
    EXPECT_LE(editor.Tracks()[1].Start, 98 * EtSecond);
    QTest::mouseClick(editor.BtnNext, Qt::LeftButton);
    EXPECT_EQ(editor.Position(), editor.Tracks()[1].Start);

    // A single track differs from the three the scan will find, so the count below shows which
    // list the editor kept.
    editor.Tracks() = {{0, 10 * EtSecond}};
    accept = false;
    editor.StartScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends == 2; }, PatienceMs));
    ASSERT_EQ(editor.TrackCount(), 1);
    EXPECT_EQ(editor.Tracks()[0].Stop, 10 * EtSecond);
    // The editor and its scan thread outlive this test's loader.
    const auto guard = data.LockLoader();
    // The pointer is cleared with the loader lock held. guard was declared after songs, so it is
    // released before songs is destroyed, and by then data no longer points to it.
    data.Loader = nullptr;
}

}   // namespace
