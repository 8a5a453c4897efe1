// The main window with its documents in editors: the editor taking over a played document,
// the slots the editors live in, their callbacks and the channel split.
#include "mainwindow/MainForm.h"

#include "audiofiles/MP3ID3v2.h"
#include "controls/ArvProgressBar.h"
#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvClipBoard.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "editor/WavEditor.h"
#include "waveview/WavSubEditor.h"
#include "editor/WavEditorTrackMode.h"
#include "foundation/ArvCfgKeys.h"
#include "mainwindow/EditorJourney.h"
#include "mainwindow/MainFormFixture.h"
#include "samplestore/WavTmp.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/SoundTestServers.h"
#include "trackprocessor/TrackSplit.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMessageBox>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <vector>

namespace {

// The constant exists for the call that fills it: as a namespace-scope initialiser it runs before
// main(), so the keys are registered before the first test starts.
const bool mainEditorsKeys = RegisterTxrKeys("arvmain.txr", {"BtnEdit",
                                                             "HintBtnEdit",
                                                             "MnuEdit",
                                                             "MnuEditOpen",
                                                             "MnuEditClose",
                                                             "AskCvtTo16Bit",
                                                             "SplitEditorLR",
                                                             "SplitEditorTracks",
                                                             "ErrorSplitFailed",
                                                             "TheEditorClipboardStillContainsData",
                                                             "Delete",
                                                             "Question",
                                                             "SaveModifiedFile",
                                                             "HasBeenModified",
                                                             "DoYouWantToSaveChanges",
                                                             "ErrorNoMoreEditors",
                                                             "LoadingDocument",
                                                             "ErrorInAndOutIsSameForRegion",
                                                             "ErrorReloadInputFile1",
                                                             "ErrorReloadInputFile2"});

// Range routines that run to the end without a window.
struct TQuietHost final : TRangeHost {
    // Returning true lets the range routine carry on after each progress report; the answer below
    // likewise never asks for an abort.
    bool Report(const TTaskProgress&) override { return true; }
    bool AskAbortRangeOperation() override { return false; }
};

// Base of the editor tests. Editors are reached through form.Documents(): SlotEditor(n) is the
// editor of slot n and Slots().Slot(n) its document. Several tests call an editor's Callbacks
// directly, which exercises the main window's side without the mouse or a real window close.
class MainEditorsFixture : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // With both switches off no editor opens by itself, so a test decides through
        // SetEditorMode() or the Edit menu when one appears. The base class has to set up first,
        // and Save() has to come last, for the values to reach the main window started later.
        cfg.AutoOpenEditor = false;
        cfg.NewOpenEditor = false;
        cfg.TempFiles = 0;   // the documents in memory
        Save();
    }
    // A stereo file whose left channel counts up and whose right one counts down.
    std::string Ramp(const std::string& aName, int aBits = 16)
    {
        // Makes half a second at 8000 Hz, which is 4000 frames, with a 100 Hz sine on the left and
        // a 300 Hz sine on the right. Frame numbers in the tests, such as 3999 for the last one,
        // rest on this length. A failure is reported with EXPECT because ASSERT cannot be used in
        // a function that returns a value.
        const std::string file = dir.File(aName);
        EXPECT_EQ(RunTool("sox", {"-n", "-r", "8000", "-c", "2", "-b", std::to_string(aBits), file, "synth", "0.5",
                                  "sine", "100", "sine", "300"})
                      .ExitCode,
                  0);
        return file;
    }
    // Runs the events that are pending now. Work that is posted in two stages needs two calls, as
    // some tests do.
    static void Settle() { QApplication::processEvents(); }
    // The main window started and active, its documents in editors.
    static void StartActiveInEditors(TMainForm& aForm)
    {
        // Must be called through ASSERT_NO_FATAL_FAILURE, since the ASSERT here ends just this
        // helper. Switching to editor mode without a loaded document creates a new one in slot 0,
        // so files loaded afterwards start at slot 1.
        Start(aForm);
        aForm.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
        aForm.Documents().SetEditorMode(true);
    }
    // Whether the keys (Space, the edit keys) go to the wave: it or a part of it has the focus.
    static bool KeysOnTheWave(const TWavSubEditor& aWave)
    {
        // The focus widget may be null; isAncestorOf() then gives false, so "no focus" counts as
        // not on the wave.
        const QWidget* focus = QApplication::focusWidget();
        return focus == &aWave || aWave.isAncestorOf(focus);
    }
    static std::string FocusName()
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toStdString() : std::string("nothing");
    }
};

TEST_F(MainEditorsFixture, TheEditorTakesOverThePlayedDocumentAndClosingItPlaysTheFileAgain)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    Start(form);
    const std::string file = Ramp("ramp.wav");
    ASSERT_TRUE(form.Documents().LoadDocument(file, true));
    const int64_t length = form.Documents().Slots().CurrentSlot().NumSamples;
    // Half a second at 8000 Hz. The position limits below are built on this length.
    ASSERT_EQ(length, 4000);

    form.findChild<QAction*>("MnuEditOpen")->trigger();
    TWavEditor* editor = form.Documents().SlotEditor(0);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(form.Documents().Slots().EditorMode);
    EXPECT_EQ(form.Documents().Slots().PlayerLoader(), nullptr) << "the store owns the loader now";
    TWav& wav = form.Documents().Slots().Slot(0);
    EXPECT_EQ(wav.NumSamples, length);
    // A period of the 100 Hz tone is 80 frames long, so frame 100 lies a quarter into the second
    // period, at the crest. Zero there would mean that the samples did not come through.
    EXPECT_NE(wav.Store->GetFrame(100).Left, 0.0f) << "the samples are the file's";
    EXPECT_TRUE(form.findChild<TVclxToolBarButton*>("BtnEdit")->Down());

    // Positions from the editor are limited to the document: -5 becomes 0, and 4010 becomes 3999,
    // the last valid frame.
    editor->Callbacks.OnPositionChanged(*editor, -5);
    EXPECT_EQ(wav.Position, 0) << "before the start: the first frame";
    editor->Callbacks.OnPositionChanged(*editor, length + 10);
    EXPECT_EQ(wav.Position, length - 1) << "beyond the end: the last frame";
    // Leaves the cursor at a place that is neither the start nor the end, so the last check can
    // tell that the player took it over.
    editor->Callbacks.OnPositionChanged(*editor, 2000);

    // The callback followed by deleteLater() takes the place of closing the editor window. The
    // callback must come first, because it receives the editor as an argument.
    editor->Callbacks.OnEditorClose(*editor);
    editor->deleteLater();
    Settle();
    EXPECT_EQ(form.Documents().SlotEditor(0), nullptr);
    EXPECT_FALSE(form.Documents().Slots().EditorMode);
    EXPECT_FALSE(form.findChild<TVclxToolBarButton*>("BtnEdit")->Down());
    Settle();   // the file comes back in player mode, where the editor's cursor was
    EXPECT_EQ(form.Documents().Slots().CurrentSlot().FileName, file);
    EXPECT_NE(form.Documents().Slots().PlayerLoader(), nullptr);
    // The reloaded document must stand where the editor's cursor was, 2000, and not at the start
    // as after a normal load.
    EXPECT_EQ(form.Documents().Slots().CurrentSlot().Position, 2000);
}

// F6 goes from editor to editor; the keys (Space to play among them) then belong to the wave of
// the editor it reached, not to the first field of that window, which would keep them as text.
TEST_F(MainEditorsFixture, F6HandsTheKeysToTheWaveOfTheEditorItActivates)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartActiveInEditors(form));
    // Together with the new document made by editor mode there are three editors, so F6 has
    // somewhere to go on every press.
    ASSERT_TRUE(form.Documents().LoadDocument(Ramp("a.wav"), true));
    ASSERT_TRUE(form.Documents().LoadDocument(Ramp("b.wav"), true));
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE("F6 pressed " + std::to_string(press) + " times");
        // Remembered before the key, so a press that activates nothing is caught here and is not
        // mistaken for a focus problem further down.
        const int before = form.Documents().Slots().Current;
        Key(form, Qt::Key_F6);
        ASSERT_NE(form.Documents().Slots().Current, before);
        const TWavSubEditor& wave = form.Documents().SlotEditor(form.Documents().Slots().Current)->WaveView();
        EXPECT_TRUE(QTest::qWaitFor([&] { return KeysOnTheWave(wave); }, PatienceMs))
            << "the focus is on " << FocusName();
    }
}

// An operation disables the main window while it runs, which drops the focus the window keeps
// for its wave; when a window of our own has the activation meanwhile (a filter's, for one), the
// wave must still have the keys once the main window is active again, so that Ctrl+Z right after
// the operation undoes it.
TEST_F(MainEditorsFixture, TheWaveHasTheKeysAgainAfterAnOperationWhileAnotherWindowWasActive)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartActiveInEditors(form));
    ASSERT_TRUE(form.Documents().LoadDocument(Ramp("a.wav"), true));
    TWavEditor& editor = *form.Documents().SlotEditor(form.Documents().Slots().Current);
    const auto onTheWave = [&] { return KeysOnTheWave(editor.WaveView()); };
    // The wave must have had the focus first; otherwise the later check could not tell a focus
    // that was restored from one that had never been there.
    ASSERT_TRUE(QTest::qWaitFor(onTheWave, PatienceMs)) << "a new editor gives the keys to its wave";

    // A second window of the same program takes the activation, so the operation below runs while
    // the main window is inactive.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, PatienceMs));
    const TSamples before = DocumentSamples(*editor.Wav);
    editor.SelectRange(0, editor.Wav->NumSamples - 1);
    editor.FadeVolume(true, 0);
    // Makes sure that there is something to undo; if the fade did nothing, the comparison after
    // Ctrl+Z would pass without an undo.
    ASSERT_NE(DocumentSamples(*editor.Wav), before) << "the fade changed the document";
    other.close();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, PatienceMs));
    EXPECT_TRUE(QTest::qWaitFor(onTheWave, PatienceMs)) << "the focus is on " << FocusName();
    // The key is sent to the main window and not to the wave directly, so it has to find its way
    // as a user's keystroke would.
    Key(form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(DocumentSamples(*editor.Wav), before) << "Ctrl+Z undid the fade";
}

TEST_F(MainEditorsFixture, FilesOpenInEditorsOfTheirOwnAndTheLastOneClosedOffersToEmptyTheClipboard)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    Start(form);
    form.Documents().SetEditorMode(true);   // a new document in the first editor
    ASSERT_NE(form.Documents().SlotEditor(0), nullptr);
    EXPECT_EQ(form.Documents().Slots().Slot(0).FileName, "Neue_Datei(01)");
    ASSERT_TRUE(form.Documents().LoadDocument(Ramp("a.wav"), true));
    ASSERT_TRUE(form.Documents().LoadDocument(Ramp("b.wav"), true));
    EXPECT_EQ(form.Documents().Slots().Current, 2);
    for (int slot : {1, 2})
        ASSERT_NE(form.Documents().SlotEditor(slot), nullptr) << slot;

    TWavEditor& second = *form.Documents().SlotEditor(2);
    // The callback belongs to slot 2's editor but is given slot 1's: it is the argument that
    // decides which slot becomes current.
    second.Callbacks.OnEditorActivated(*form.Documents().SlotEditor(1));
    EXPECT_EQ(form.Documents().Slots().Current, 1) << "the activated editor's slot becomes current";

    // Something on the clipboard, then the unnamed document's editor is the last to go.
    TQuietHost host;
    TRangeJob job{host, {0, 0, false, dir.Path().string()}};
    // Both ends are included, so 0 to 99 are 100 frames. The clipboard must hold something, or
    // there would be nothing to ask about when the last editor closes.
    ASSERT_EQ(form.Documents().ClipBoard()->Copy(form.Documents().Slots().Slot(1), 0, 99, job).Frames, 100);
    // Slot 0 is left for last because the question is expected when no other editor remains.
    for (int slot : {2, 1}) {
        TWavEditor* editor = form.Documents().SlotEditor(slot);
        editor->Callbacks.OnEditorClose(*editor);
        editor->deleteLater();
        Settle();
    }
    form.Documents().Slots().Slot(0).FileName.clear();   // as a document that was never saved
    QString asked;
    // The answer is arranged before the editor closes, because a modal message box would otherwise
    // wait for a user and block the test.
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        asked = aBox->text();
        aBox->button(QMessageBox::Yes)->click();
    });
    TWavEditor* last = form.Documents().SlotEditor(0);
    last->Callbacks.OnEditorClose(*last);
    last->deleteLater();
    Settle();
    // The second pass runs what the first one may have queued, so the question has been asked and
    // answered before the checks.
    Settle();
    // The texts appear in German here; the word looked for means "clipboard".
    EXPECT_TRUE(asked.contains("Zwischenablage")) << asked.toStdString();
    EXPECT_EQ(form.Documents().ClipBoard()->Length(), 0);
    EXPECT_FALSE(form.Documents().Slots().EditorMode);
}

TEST_F(MainEditorsFixture, ASelectionSplitsIntoTwoDocumentsThatStartWithItsFirstFrameOrFailsWithItsStore)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    Start(form);
    form.Documents().SetEditorMode(true);
    ASSERT_TRUE(form.Documents().LoadDocument(Ramp("stereo.wav"), true));
    TWavEditor& source = *form.Documents().SlotEditor(1);
    // The last frame is included, so 1000 to 2999 selects 2000 frames, the length expected of both
    // new documents.
    source.SetSelection(1000, 2999, false);
    const TWav& wav = form.Documents().Slots().Slot(1);

    // Slot 0 holds the new document and slot 1 the source, so the left/right pass fills slots 2
    // and 3 and the mid/side pass slots 4 and 5.
    for (const bool midSide : {false, true}) {
        source.Callbacks.OnSplitChannels(source, false, midSide);
        const int first = midSide ? 4 : 2;
        ASSERT_NE(form.Documents().SlotEditor(first), nullptr);
        ASSERT_NE(form.Documents().SlotEditor(first + 1), nullptr);
        const TWav& a = form.Documents().Slots().Slot(first);
        const TWav& b = form.Documents().Slots().Slot(first + 1);
        EXPECT_EQ(a.NumSamples, 2000);
        EXPECT_EQ(b.NumSamples, 2000);
        EXPECT_FALSE(a.Stereo);
        EXPECT_TRUE(a.Modified);
        EXPECT_EQ(a.FileName, dir.File(midSide ? "stereo_mono_.wav" : "stereo_L_.wav"));
        EXPECT_EQ(b.FileName, dir.File(midSide ? "stereo_diff_.wav" : "stereo_R_.wav"));
        // The first, second and last frames are enough to reveal a shift by one frame at either
        // end of the selection.
        for (const int64_t i : {int64_t(0), int64_t(1), int64_t(1999)}) {
            const TStereoSample s = wav.Store->GetFrame(1000 + i);
            // Mid is half the sum and side half the difference: left 0.6 and right 0.2 give 0.4
            // and 0.2. The mono results are read back from the Left member.
            const float left = midSide ? (s.Left + s.Right) * 0.5f : s.Left;
            const float right = midSide ? (s.Left - s.Right) * 0.5f : s.Right;
            EXPECT_FLOAT_EQ(a.Store->GetFrame(i).Left, left) << i;
            EXPECT_FLOAT_EQ(b.Store->GetFrame(i).Left, right) << i;
        }
    }

    // A source store given up after a storage error fails the split: its reason in an error box,
    // no half-made document left behind.
    wav.Store->FatalErrorAbort();
    // Arranged before the split is called, because the error box is modal. The list of texts fills
    // as the boxes appear, which is why its size is checked afterwards.
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    source.Callbacks.OnSplitChannels(source, false, false);
    ASSERT_EQ(boxes->size(), 1);
    EXPECT_TRUE(boxes->front().contains(WavTmpAbortedReason)) << boxes->front().toStdString();
    Settle();
    // Slots 2 to 5 are taken by the successful splits, so 6 and 7 are where a half-made pair would
    // turn up.
    for (const int slot : {6, 7})
        EXPECT_EQ(form.Documents().SlotEditor(slot), nullptr) << slot;
}

TEST_F(MainEditorsFixture, TracksBecomeDocumentsOfTheirOwnCutAtTheDocumentEnd)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    Start(form);
    form.Documents().SetEditorMode(true);
    ASSERT_TRUE(form.Documents().LoadDocument(Ramp("side.wav"), true));
    TWavEditor& source = *form.Documents().SlotEditor(1);
    const TWav& wav = form.Documents().Slots().Slot(1);
    TTrackSplit tracks;
    // Zero turns the grid off. With a grid the marks could be moved to grid points, and the exact
    // lengths below would no longer hold.
    tracks.GridDivisions = 0;   // the marks as they are set
    tracks.SetTrack(0, 0, 999);
    tracks.SetTrack(1, 1000, 2499);
    // The document ends at frame 3999, so this mark yields 2500 to 3999, which is 1500 frames
    // instead of the 6501 it asks for.
    tracks.SetTrack(2, 2500, 9000);   // beyond the end: cut at the last frame
    source.Callbacks.OnSplitTracks(source, tracks);

    const struct {
        int slot;
        int64_t first, length;
        const char* name;
    } made[] = {{2, 0, 1000, "side_track_01_.wav"},
                {3, 1000, 1500, "side_track_02_.wav"},
                {4, 2500, 1500, "side_track_03_.wav"}};
    for (const auto& m : made) {
        ASSERT_NE(form.Documents().SlotEditor(m.slot), nullptr) << m.name;
        const TWav& track = form.Documents().Slots().Slot(m.slot);
        EXPECT_EQ(track.NumSamples, m.length) << m.name;
        EXPECT_EQ(track.FileName, dir.File(m.name));
        EXPECT_TRUE(track.Stereo);
        // Compares the first and last frame of each track with the source at the track's offset; a
        // cut that is one frame off at either end shows up here.
        for (const int64_t i : {int64_t(0), m.length - 1}) {
            EXPECT_EQ(track.Store->GetFrame(i).Left, wav.Store->GetFrame(m.first + i).Left) << m.name << " " << i;
            EXPECT_EQ(track.Store->GetFrame(i).Right, wav.Store->GetFrame(m.first + i).Right) << m.name << " " << i;
        }
    }
    // Three marks give slots 2 to 4 and nothing more.
    EXPECT_EQ(form.Documents().SlotEditor(5), nullptr);
}

// Each track's editor shows the track it holds: its view spans the document, so Select All takes
// the whole track.
TEST_F(MainEditorsFixture, TheEditorOfASplitTrackSelectsItsWholeLength)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    Start(form);
    form.Documents().SetEditorMode(true);
    ASSERT_TRUE(form.Documents().LoadDocument(Ramp("side.wav"), true));
    TWavEditor& source = *form.Documents().SlotEditor(1);
    TTrackSplit tracks;
    tracks.GridDivisions = 0;
    tracks.SetTrack(0, 0, 1499);
    tracks.SetTrack(1, 1500, 3999);
    source.Callbacks.OnSplitTracks(source, tracks);
    // The marks include their last frame: 0 to 1499 is 1500 frames long and 1500 to 3999 is 2500.
    // The source is in slot 1, so the tracks are in slots 2 and 3.
    for (const auto& [slot, length] : {std::pair{2, int64_t(1500)}, std::pair{3, int64_t(2500)}}) {
        TWavEditor* track = form.Documents().SlotEditor(slot);
        ASSERT_NE(track, nullptr) << slot;
        EXPECT_EQ(track->WaveView().NumSamples(), length) << slot;
        track->Callbacks.OnEditorActivated(*track);   // as a click on it does
        track->ui.BtnSelectAll->click();
        EXPECT_EQ(track->WaveView().GetSelStart(), 0) << slot;
        // Positions count from the track's own start, so the second track ends at 2499 and not at
        // 3999, its place in the source.
        EXPECT_EQ(track->WaveView().GetSelStop(), length - 1) << slot;
    }
}

// Nobody asks for them, yet an opened document's peaks are built between events: its level
// readouts are the file's, and a document whose peaks took several steps keeps them in a peak
// file for the next opening.
TEST_F(MainEditorsFixture, AnOpenedDocumentGetsItsPeaksAndItsPeakFileByItself)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string peaks = dir.File("peaks");
    std::filesystem::create_directory(peaks);
    // A directory made for this test, empty at the start, so any entry found in it later must have
    // been written by this run.
    cfg.PathPeak = peaks + "/";
    Save();
    const std::string file = dir.File("long.wav");
    // 30 seconds at 44100 Hz are 1,323,000 frames. A level of -6 dB is an amplitude of about
    // 0.501, hence the threshold of 0.45 below and the reading near 50 % at the end.
    ASSERT_EQ(SoxTone(file, 44100, 2, 30.0, -6).ExitCode, 0);   // long enough for a peak file
    TMainForm form;
    Start(form);
    form.Documents().SetEditorMode(true);
    ASSERT_TRUE(form.Documents().LoadDocument(file, true));
    TWavEditor& editor = *form.Documents().SlotEditor(form.Documents().Slots().Current);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.WaveView().GetPeakLevels()[0] > 0.45f; }, PatienceMs))
        << editor.WaveView().GetPeakLevels()[0];
    // Waited for separately, since the levels can be ready before the file is on the disk.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !std::filesystem::is_empty(peaks); }, PatienceMs))
        << "no peak file was written";
    // The readouts give the document's level (a -6 dB tone: about 50 %) without anything else
    // happening in the editor.
    const auto* status = editor.findChild<QLabel*>("StatusTextPanel");
    ASSERT_NE(status, nullptr);
    const std::string readout = status->text().toStdString();
    std::smatch left;
    // Takes the number that follows "L=" in the status text. A text without one stops the test
    // here, before the conversion to a number.
    ASSERT_TRUE(std::regex_search(readout, left, std::regex(R"(L=([0-9.]+))"))) << readout;
    EXPECT_NEAR(std::stod(left[1].str()), 50.0, 1.0) << readout;
}

// Esc in the main window does what the progress window's Cancel does to the editor's operation.
TEST_F(MainEditorsFixture, EscCancelsTheCurrentEditorsScan)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = dir.File("side.wav");
    // Ten minutes of noise, 4.8 million frames, so that the scan is still running when the key
    // arrives.
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "8000", "-c", "2", "-b", "16", file, "synth", "600", "pinknoise"}).ExitCode,
              0);
    TMainForm form;
    Start(form);
    form.Documents().SetEditorMode(true);
    ASSERT_TRUE(form.Documents().LoadDocument(file, true));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, PatienceMs));
    TWavEditor& editor = *form.Documents().SlotEditor(form.Documents().Slots().Current);
    bool pressed = false;
    QTimer esc;
    // The click below does not return until the scan is over, so the key has to be sent from
    // inside it. A timer with interval 0 fires whenever the scan lets events run, and it waits
    // until the progress window exists. The flag keeps it to a single key press.
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (!pressed && editor.findChild<TProgressBarForm*>()) {
            pressed = true;
            Key(form, Qt::Key_Escape);
        }
    });
    esc.start(0);
    editor.ui.BtnTrackScan->click();
    esc.stop();
    // Without this check a scan that ended before the key was sent could look like a cancelled
    // one.
    EXPECT_TRUE(pressed);
    EXPECT_EQ(editor.TrackMode().ExpressTrackCount, 0);
    EXPECT_EQ(editor.TrackMode().ExpressAssistant(), nullptr) << "a cancelled scan opens nothing";
}

// The user marks three tracks in the express assistant, leaving a stretch between the second and
// the third out, declines the preview and splits: one document per track, as long as its marks.
TEST_F(MainEditorsFixture, TheExpressAssistantSplitsItsMarksIntoOneDocumentPerTrack)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = dir.File("side.wav");
    ASSERT_EQ(
        RunTool("sox", {"-n", "-r", "8000", "-c", "2", "-b", "16", file, "synth", "3", "sine", "100", "sine", "300"})
            .ExitCode,
        0);
    TMainForm form;
    Start(form);
    form.Documents().SetEditorMode(true);
    ASSERT_TRUE(form.Documents().LoadDocument(file, true));
    // The source is in slot 1, after the new document that editor mode creates in slot 0; the
    // tracks made from it therefore start at slot 2.
    TWavEditor& source = *form.Documents().SlotEditor(1);
    const TWav& wav = form.Documents().Slots().Slot(1);
    source.ui.BtnTrackExpressWizard->click();
    ASSERT_NE(source.TrackMode().ExpressAssistant(), nullptr);
    TArvEditorTrackAssistentForm& assistant = *source.TrackMode().ExpressAssistant();
    // 75 grid steps per second of 8,000 frames: a step is 106 2/3 frames.
    source.WaveView().SetCursor(8000);
    assistant.BtnStop->click();   // 0 .. 7999
    source.WaveView().SetCursor(16000);
    assistant.BtnStart->click();   // 16000 .. 23999
    source.WaveView().SetCursor(12000);
    // Frame 12000 is 112.5 grid steps. Step 112 lies at 11946 2/3, so frame 11947 is the first one
    // past it and 11946 the last of the track, which makes it 3947 frames long. Frames 11947 to
    // 15999 belong to no track.
    assistant.BtnStop->click();   // 8000 .. 11946, the grid point below 12000 less one
    const struct {
        int slot;
        int64_t first, length;
        const char* name;
    } made[] = {{2, 0, 8000, "side_track_01_.wav"},
                {3, 8000, 3947, "side_track_02_.wav"},
                {4, 16000, 8000, "side_track_03_.wav"}};
    ASSERT_EQ(source.TrackMode().ExpressTrackCount, 3);
    for (int i = 1; i <= 3; ++i) {
        // Track marks count from 1 while the table counts from 0, hence the i - 1. Stop is the
        // last frame of the track, so the first mark reads 0 and 7999.
        EXPECT_EQ(source.WaveView().GetTrackMark(i).Start, made[i - 1].first);
        EXPECT_EQ(source.WaveView().GetTrackMark(i).Stop, made[i - 1].first + made[i - 1].length - 1);
    }

    // The answers are used in this order: No to the preview, then Yes to the split. They have to
    // be in place before the click, which brings up both boxes.
    const auto asked = AnswerMessageBoxes({QMessageBox::No, QMessageBox::Yes});   // no preview, split
    assistant.BtnBack->click();
    ASSERT_EQ(asked->size(), 2);
    EXPECT_TRUE((*asked)[0].startsWith("3 ")) << (*asked)[0].toStdString();
    EXPECT_FALSE(assistant.isVisible());
    EXPECT_FALSE(source.TrackMode().ExpressTrackMode);
    // The split may still be going on after the assistant has disappeared; the last of the three
    // editors shows that it is complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Documents().SlotEditor(4) != nullptr; }, PatienceMs));

    int64_t total = 0;
    for (const auto& m : made) {
        ASSERT_NE(form.Documents().SlotEditor(m.slot), nullptr) << m.name;
        const TWav& track = form.Documents().Slots().Slot(m.slot);
        EXPECT_EQ(track.NumSamples, m.length) << m.name;
        EXPECT_EQ(track.FileName, dir.File(m.name));
        for (const int64_t i : {int64_t(0), m.length - 1})
            EXPECT_EQ(track.Store->GetFrame(i).Left, wav.Store->GetFrame(m.first + i).Left) << m.name << " " << i;
        total += track.NumSamples;
    }
    // 19947 of the 24000 frames: the 4053 between the second and third track must not end up in a
    // document.
    EXPECT_EQ(total, 8000 + 3947 + 8000);
    EXPECT_EQ(form.Documents().SlotEditor(5), nullptr);
}

// While the editor previews its tracks, To the end goes on to the next track and To the start back
// to the one before; each track is short, so only its beginning plays.
TEST_F(MainEditorsFixture, TheTransportButtonsMoveAmongThePreviewedTracks)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = dir.File("side.wav");
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "8000", "-c", "2", "-b", "16", file, "synth", "3", "sine", "100"}).ExitCode,
              0);
    TMainForm form;
    Start(form);
    form.Documents().SetEditorMode(true);
    ASSERT_TRUE(form.Documents().LoadDocument(file, true));
    TWavEditor& source = *form.Documents().SlotEditor(1);
    source.ui.BtnTrackExpressWizard->click();
    source.WaveView().SetCursor(8000);
    source.TrackMode().ExpressAssistant()->BtnStop->click();
    // The cursor is set again so that the second mark begins exactly where the first one ends,
    // giving tracks that start at 0 and 8000.
    source.WaveView().SetCursor(8000);
    source.TrackMode().ExpressAssistant()->BtnStart->click();
    ASSERT_EQ(source.TrackMode().ExpressTrackCount, 2);

    auto* rewind = form.findChild<QAbstractButton*>("BtnRewind");
    auto* endPos = form.findChild<QAbstractButton*>("BtnEndPos");
    ASSERT_NE(rewind, nullptr);
    ASSERT_NE(endPos, nullptr);
    std::vector<int64_t> played;
    // Takes the place of real playback: each start is recorded with its position, and a button is
    // clicked right away. The starts run 0, To the end, 8000, To the start, 0, To the end, 8000.
    // The fourth start clicks nothing, so the preview can come to its end.
    source.Callbacks.OnStartPlayback = [&](TWavEditor& aEditor) {
        played.push_back(form.Documents().Slots().Slot(1).Position);
        EXPECT_TRUE(aEditor.TrackMode().IsPreviewingTracks());
        if (played.size() == 1 || played.size() == 3)
            endPos->click();
        else if (played.size() == 2)
            rewind->click();
    };
    EXPECT_EQ(source.TrackMode().PreviewTracks(), QMessageBox::Yes);
    EXPECT_EQ(played, (std::vector<int64_t>{0, 8000, 0, 8000}));
}

TEST_F(MainEditorsFixture, AnEditedDocumentIsSavedOverItsOwnFileAndReadsFromTheNewOne)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    cfg.TimeGrid = 0;   // the grid has a test of its own
    // Without a question before overwriting, the second save below runs through without a dialog
    // that nobody would answer.
    cfg.QueryOverwrite = false;
    Save();
    TMainForm form;
    Start(form);
    const std::string file = Ramp("edit.wav");
    ASSERT_TRUE(form.Documents().LoadDocument(file, true));
    form.Documents().SetEditorMode(true);
    TWavEditor& editor = *form.Documents().SlotEditor(0);
    TWav& wav = form.Documents().Slots().Slot(0);
    // Kept to show later that the store has changed over to a loader for the newly written file.
    const TWavLoad* firstLoader = wav.Store->Loader();
    ASSERT_NE(firstLoader, nullptr);
    for (int64_t i = 1000; i < 1100; ++i)
        wav.Store->PutFrame(i, {0.5f, -0.5f});
    // The frames were put straight into the store, past the editor, so the test marks the document
    // as changed itself.
    wav.Modified = true;

    // Only the selection under the document's own name: refused, nothing written.
    editor.SetSelection(1000, 1999, false);
    // Both answers are queued before the save: the first chooses the selection in the save dialog,
    // the second accepts the refusal that follows.
    AnswerNextModal([](QWidget* aDialog) { aDialog->findChild<QPushButton*>("BtnRegion")->click(); });
    QString refused;
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        refused = aBox->text();
        aBox->accept();
    });
    EXPECT_FALSE(form.Documents().SaveDocument(false, false));
    EXPECT_TRUE(refused.contains("Auswahl")) << refused.toStdString();
    // A refused save must not clear the mark; otherwise the change could later be dropped without
    // a question.
    EXPECT_TRUE(wav.Modified);

    // The whole document over its file: the file holds the change, and the store reads from it.
    EXPECT_TRUE(form.Documents().SaveDocument(false, true));
    EXPECT_FALSE(wav.Modified);
    EXPECT_NE(wav.Store->Loader(), firstLoader) << "re-based on the file just written";
    const std::vector<float> saved = SoxSamples(file);   // left, right, left, ...
    // 4000 stereo frames as interleaved values. Frame i has its left sample at 2 * i and its right
    // one at 2 * i + 1, so frame 1050, inside the changed stretch, is at 2100 and 2101.
    ASSERT_EQ(saved.size(), 8000u);
    EXPECT_NEAR(saved[2 * 1050], 0.5, 1e-3);
    EXPECT_NEAR(saved[2 * 1050 + 1], -0.5, 1e-3);
    EXPECT_NEAR(wav.Store->GetFrame(1050).Left, 0.5f, 1e-4) << "the document reads the same from the new file";
    // A frame outside the changed stretch: the document and the written file must agree there too.
    EXPECT_NEAR(wav.Store->GetFrame(3000).Left, saved[2 * 3000], 1e-4);
}

TEST_F(MainEditorsFixture, ChangedSongInformationAloneIsWrittenIntoTheFileLeavingItsAudioAsItWas)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame", "ffmpeg");
    cfg.TimeGrid = 0;
    cfg.QueryOverwrite = false;
    Save();
    TMainForm form;
    Start(form);
    const std::string mp3 = dir.File("song.mp3");
    ASSERT_EQ(RunTool("lame", {"--quiet", Ramp("song.wav"), mp3}).ExitCode, 0);
    const auto audioMd5 = [&] {
        // Copies the audio stream without decoding it and hashes its packets, so the result stays
        // the same when nothing but tags change and differs as soon as the audio is encoded again.
        return RunTool("ffmpeg", {"-v", "error", "-i", mp3, "-map", "0:a", "-c", "copy", "-f", "md5", "-"}).Out;
    };
    const std::string before = audioMd5();
    // An empty result before and after would compare equal, so a failing tool has to be caught
    // here.
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(form.Documents().LoadDocument(mp3, true));
    form.Documents().SetEditorMode(true);
    TWav& wav = form.Documents().Slots().Slot(0);
    const float frame = wav.Store->GetFrame(2000).Left;
    wav.ID3v2->SetEnabled(true);
    wav.ID3v2->SetTitle("A new title");
    wav.HasTags = true;
    // Only the tags are marked as changed and Modified is left alone, which sets this save apart
    // from one that has to write the samples.
    wav.TagsModified = true;

    EXPECT_TRUE(form.Documents().SaveDocument(false, true));
    EXPECT_FALSE(wav.TagsModified);
    EXPECT_EQ(audioMd5(), before) << "the audio frames are the file's own, byte for byte";
    const std::string title =
        RunTool("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of", "default=nw=1:nk=1", mp3}).Out;
    // The tool ends its output with a line break, so just the 11 characters of the title are
    // compared.
    EXPECT_EQ(title.substr(0, 11), "A new title");
    EXPECT_EQ(wav.Store->GetFrame(2000).Left, frame) << "the document still reads its frames";
}

TEST_F(MainEditorsFixture, AnEightBitDocumentIsOfferedSixteenBitsForEditing)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(Ramp("eight.wav", 8), true));
    QString asked;
    // Set up before the switch to editor mode, since that call brings up the question.
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        asked = aBox->text();
        aBox->button(QMessageBox::Yes)->click();
    });
    form.Documents().SetEditorMode(true);
    EXPECT_TRUE(asked.contains("16")) << asked.toStdString();
    EXPECT_EQ(form.Documents().Slots().Slot(0).BitsPerSample, 16);
    // The conversion counts as a change, because the document no longer matches the 8-bit file on
    // the disk.
    EXPECT_TRUE(form.Documents().Slots().Slot(0).Modified);
}

TEST_F(MainEditorsFixture, CommandLineFilesOpenInEditorsOrPlayOneAfterTheOtherAndClose)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    // The sound device swallows the samples without a sound card, so the playing part of the test
    // needs no hardware.
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    cfg.PlaybackDevice = -1;
    Save();
    const std::string first = dir.File("first.wav"), second = dir.File("second.wav");
    ASSERT_EQ(SoxTone(first, 44100, 2, 0.3).ExitCode, 0);
    ASSERT_EQ(SoxTone(second, 44100, 2, 0.3).ExitCode, 0);
    {
        // The command line must be parsed before the main window starts, because its start carries
        // it out. The block destroys the first window before the second command line is parsed.
        ParseCommandLine(std::vector<std::string>{"-E", first, second});
        TMainForm form;
        Start(form);
        ASSERT_NE(form.Documents().SlotEditor(0), nullptr);
        ASSERT_NE(form.Documents().SlotEditor(1), nullptr);
        EXPECT_EQ(form.Documents().Slots().Slot(0).FileName, first);
        EXPECT_EQ(form.Documents().Slots().Slot(1).FileName, second);
    }
    ParseCommandLine(std::vector<std::string>{"-A", first, second});
    TMainForm form;
    Start(form);
    // The window reports that it is closing once the list has been played; the current slot then
    // tells which file came last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Closing(); }, PatienceMs));
    EXPECT_EQ(form.Documents().Slots().CurrentSlot().FileName, second) << "the second file played after the first";
}

TEST_F(MainEditorsFixture, TheEditorsCursorFollowsThePlayedSelectionAndGoesBackToItsStartAtTheEnd)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // A device that plays at the real rate: one that discards at once would end any range before
    // the cursor could be seen moving.
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    cfg.PlaybackDevice = -1;
    Save();
    const std::string file = dir.File("tone.wav");
    ASSERT_EQ(SoxTone(file, 44100, 2, 3.0).ExitCode, 0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(file, true));
    form.findChild<QAction*>("MnuEditOpen")->trigger();
    TWavEditor* editor = form.Documents().SlotEditor(0);
    ASSERT_NE(editor, nullptr);
    // 44100 frames, one second, with the last frame included. In milliseconds the selection begins
    // at 500 and ends just under 1500.
    editor->SelectRange(22050, 66149);   // 0.5 s to 1.5 s

    std::vector<int64_t> seen;   // the editor's cursor in ms while the selection plays
    // The request is posted, so playback starts later from the event loop and has to be waited
    // for.
    form.Playback().PostPlay(false, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    // The cursor moves with the first position update.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->GetCursorPositionMs() >= 500; }, PatienceMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Records a position when it differs from the previous one, so the count below is one
            // of movements and not of polls. Asking Playing() first keeps the jump back to 500 at
            // the end out of the list, which would spoil the sorted order.
            if (form.Playback().Playing() && (seen.empty() || seen.back() != editor->GetCursorPositionMs()))
                seen.push_back(editor->GetCursorPositionMs());
            return !form.Playback().Playing();
        },
        PatienceMs));
    ASSERT_GE(seen.size(), 5u) << "the cursor moved with the play position";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.back(), 1000) << "playback went on through the selection";
    EXPECT_LE(seen.back(), 1500);
    EXPECT_EQ(editor->GetCursorPositionMs(), 500) << "the end of the selection rewinds to its start";
    int64_t start = 0, stop = 0;
    editor->GetSelection(start, stop);
    EXPECT_EQ(start, 22050);
    EXPECT_EQ(stop, 66149);
}

TEST_F(MainEditorsFixture, TheEditorsOfTheLastRunComeBackWithTheirPlaces)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string a = Ramp("a.wav"), b = Ramp("b.wav");
    {
        TMainForm form;
        Start(form);
        ASSERT_TRUE(form.Documents().LoadDocument(a, true));
        form.Documents().SetEditorMode(true);
        ASSERT_TRUE(form.Documents().LoadDocument(b, true));
        form.Documents().SlotEditor(0)->setGeometry(10, 20, 300, 200);
        form.Documents().SlotEditor(1)->showMaximized();
        // The maximised editor has to be the active one, as it is the active editor's state that
        // gets stored. The wait below is needed because this happens from time to time and not at
        // once.
        form.MDIClient()->setActiveSubWindow(form.Documents().SlotEditor(1));
        ASSERT_TRUE(QTest::qWaitFor([] { return ReadMDIChildMaximized(); }, PatienceMs))
            << "the housekeeping notes that the active editor is maximised";
        // Closing, and not just destroying, the window is what stores the open editors, and the
        // assertion makes sure that nothing held the close up.
        ASSERT_TRUE(form.close());
    }

    TMainForm form;
    Start(form);
    Settle();
    ASSERT_NE(form.Documents().SlotEditor(0), nullptr);
    ASSERT_NE(form.Documents().SlotEditor(1), nullptr);
    EXPECT_EQ(form.Documents().Slots().Slot(0).FileName, a);
    EXPECT_EQ(form.Documents().Slots().Slot(1).FileName, b) << "the active editor comes back last";
    // The first editor must keep its normal geometry even though the second one comes back
    // maximised.
    EXPECT_EQ(form.Documents().SlotEditor(0)->geometry(), QRect(10, 20, 300, 200));
    EXPECT_TRUE(form.Documents().SlotEditor(1)->isMaximized());
}

}   // namespace
