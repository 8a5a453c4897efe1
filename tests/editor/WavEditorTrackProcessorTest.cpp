/*
 * Drives a real editor window with mouse clicks to check how it hosts the track processor:
 * opening, disabling and closing it from the tool button, and editing its tracks from the wave,
 * the track assistant and the wave's menu. The base fixture opens a patterned recording and counts
 * the callbacks meant for the main window. A second fixture builds on it, opens the processor with
 * two tracks and moves to the editor's page. Its tests then compare the same tracks in several
 * places: the processor's ranges and list, the assistant's lines, and the view's marks and
 * selection. Modal questions have to be given their answer before the action that raises them.
 */
#include "editor/EditorWindowTest.h"

#include "controls/VclxToolBarButton.h"
#include "editor/ArvEditSetTrackStartStop.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "editor/ArvUndo.h"
#include "editor/WavEditorTrackMode.h"
#include "editor/WavEditorTrackProcessor.h"
#include "foundation/ArvUtils.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "trackprocessor/ArvTrackProcessor.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>
#include <functional>

namespace {

// The constant exists so that the registration can run at namespace scope, without any fixture
// having to call it.
const bool trackProcessorKeys =
    RegisterTxrKeys("arveditor.txr", {"MsgWarningSwitchBackToEditMode", "caption", "TabTrkPro", "TabTrkProDisabled",
                                      "MnuTrkProDisable", "MnuTrkProClose", "MnuBackToTrackProcessor",
                                      "ErrOverlayedTracks", "HintBtnTrackMode", "HintBtnTrackAssi"});

// An editor with a document of two seconds whose track-processor button is pressed with the
// mouse; the main window's callbacks of the processor are counted.
class EditorTrackProcessor : public EditorWindow {
protected:
    // The length is fixed at construction because SetUp already needs it to build the recording. A
    // derived fixture passes its own, as the ten-second one does.
    explicit EditorTrackProcessor(int64_t aFrames = 2 * 44100) : frames(aFrames) {}
    // The editor must be open before its callbacks can be set. Each callback only counts or
    // records, so a test can tell that a call arrived without a main window behind it.
    void SetUp() override
    {
        Open(TEditorDocs::Pattern(frames));
        // A reference, not a copy: the assignments below have to land in the editor's own callback
        // table.
        TEditorCallbacks& on = editor->Callbacks;
        on.OnTrackProcessorOpened = [this](TWavEditor&) { ++opened; };
        on.OnTrackProcessorClosed = [this](TWavEditor&) { ++closed; };
        // Keeps every reported frame in order, so a test can look at the last one or clear the
        // list and compare it whole.
        on.OnPositionChanged = [this](TWavEditor&, int64_t aFrame) { positions.push_back(aFrame); };
        on.OnLengthChanged = [this](TWavEditor&) { ++lengthChanges; };
        on.OnStopPlayback = [this](TWavEditor&) { ++stops; };
        on.OnSaveDocument = [this](TWavEditor&) { ++saves; };
        on.OnReleaseAll = [this](TWavEditor&) { ++releases; };
    }
    // A real mouse click, since what it does depends on the state: it opens the processor, opens
    // the button's menu while the processor is docked, or enables a disabled processor again.
    void PressTrackMode() { QTest::mouseClick(editor->ui.BtnTrackMode, Qt::LeftButton); }
    // The pressed button pressed again, and Item chosen from the menu it opens.
    void ChooseFromButtonMenu(QAction* aItem)
    {
        // The processor must be docked already, otherwise this press opens it and no menu appears.
        // A failed ASSERT here returns only from this helper, so the calling test goes on.
        PressTrackMode();
        QMenu& menu = *editor->ui.TrkProPopup;
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, PatienceMs));
        EXPECT_TRUE(editor->ui.BtnTrackMode->Down());
        // Clicks the middle of the item's rectangle inside the menu, the way a user picks it,
        // instead of triggering the action directly.
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(aItem).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, PatienceMs));
    }
    // Null until the processor is opened. Disabling it keeps the same object, while closing it
    // deletes the object, so a pointer must not be kept over a close.
    TTrackProcessorForm* Processor() const { return editor->TrackProcessorMode().Processor(); }
    // Collects the visible pages in tab order. Comparing the result with a one-element vector
    // proves both that the page is shown and that no other page is.
    std::vector<QWidget*> VisibleTabs() const
    {
        std::vector<QWidget*> shown;
        for (int i = 0; i < editor->ui.pgc->count(); ++i)
            if (editor->ui.pgc->isTabVisible(i))
                shown.push_back(editor->ui.pgc->widget(i));
        return shown;
    }
    // The state after a close: the editor's page in front, the processor's tab hidden, the button
    // up and the window title back to the file name, which the processor's caption had replaced.
    void ExpectEditorBack()
    {
        EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor);
        EXPECT_FALSE(editor->ui.pgc->isTabVisible(editor->ui.pgc->indexOf(editor->ui.TabTrkPro)));
        EXPECT_FALSE(editor->ui.BtnTrackMode->Down());
        EXPECT_FALSE(editor->TrackProcessorMode().Open());
        EXPECT_EQ(editor->windowTitle().toStdString(), wav.FileName);
        EXPECT_TRUE(editor->WaveView().isEnabled());
        EXPECT_TRUE(editor->ui.BtnManualClick->isVisible());
    }

    const int64_t frames;
    // Changed only by the callbacks from SetUp. They run on from the start of the test, so a
    // second opening is seen as opened == 2.
    int opened = 0, closed = 0, lengthChanges = 0, stops = 0, saves = 0, releases = 0;
    std::vector<int64_t> positions;
};

}   // namespace

// The cut creates the undo step that makes the button ask first. The test answers No and then Yes
// with the same document, so the first press must leave everything as it was for the second one to
// ask again.
TEST_F(EditorTrackProcessor, TheButtonAsksBeforeUndoIsLostAndDocksTheProcessorAloneOnItsPage)
{
    Select(1000, 5000);
    Click(editor->ui.BtnCut);
    ASSERT_TRUE(editor->Undo().CanUndo());

    // No keeps the edit mode and the undo steps.
    AnswerNextMessageBox([](QMessageBox* aBox) {
        // The language file's line breaks come as CR LF; the box shows them as breaks.
        EXPECT_EQ(aBox->text(), QString::fromStdString(EditorText("MsgWarningSwitchBackToEditMode")).remove('\r'));
        aBox->button(QMessageBox::No)->click();
    });
    // The answer is prepared before this press because the question comes up while the press is
    // still being handled.
    PressTrackMode();
    EXPECT_FALSE(editor->ui.BtnTrackMode->Down());
    EXPECT_EQ(Processor(), nullptr);
    EXPECT_TRUE(editor->Undo().CanUndo());
    EXPECT_EQ(opened, 0);

    // The undo step survived the No, so the second press asks again and needs its own answer.
    AnswerNextMessageBox([](QMessageBox* aBox) { aBox->button(QMessageBox::Yes)->click(); });
    PressTrackMode();
    ASSERT_NE(Processor(), nullptr);
    EXPECT_EQ(Processor()->parentWidget(), editor->ui.TabTrkPro);
    EXPECT_TRUE(Processor()->isVisible());
    EXPECT_EQ(VisibleTabs(), std::vector<QWidget*>{editor->ui.TabTrkPro});
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabTrkPro);
    EXPECT_EQ(editor->ui.pgc->tabText(editor->ui.pgc->indexOf(editor->ui.TabTrkPro)).toStdString(),
              EditorText("TabTrkPro"));
    EXPECT_EQ(editor->windowTitle().toStdString(), EditorText("TabTrkPro"));
    EXPECT_TRUE(editor->ui.BtnTrackMode->Down());
    EXPECT_TRUE(editor->TrackProcessorMode().Open());
    // The price the question warned about: once the processor is docked, the cut can no longer be
    // undone.
    EXPECT_FALSE(editor->Undo().CanUndo());
    EXPECT_TRUE(editor->ui.BtnManualClick->isHidden());
    EXPECT_FALSE(editor->ui.BtnTrackAssi->isHidden());
    EXPECT_FALSE(editor->WaveView().isEnabled()) << "the view waits for the processor's track page";
    EXPECT_EQ(opened, 1);
    // Opening the processor also reports a position, and the last one reported is the first frame.
    EXPECT_EQ(positions.back(), 0);
    EXPECT_TRUE(UntranslatedTexts(editor).empty());

    // The wheel leaves the view where it is while the processor is docked.
    const int64_t viewStart = editor->WaveView().GetViewStart();
    editor->HandleMouseWheel(-120, false);
    EXPECT_EQ(editor->WaveView().GetViewStart(), viewStart);
}

// Nothing has been edited here, so the press opens the processor without a question. The test then
// calls the interface the processor uses to reach the editor and checks that each call comes out
// at the matching callback or in the view.
TEST_F(EditorTrackProcessor, TheProcessorsCallsReachTheMainWindowsCallbacks)
{
    PressTrackMode();
    ASSERT_NE(Processor(), nullptr);
    TTrackProcessorEditor& seen = Processor()->Editor();
    EXPECT_EQ(&seen.Document(), &wav);
    EXPECT_EQ(&seen.EditorWindow(), editor.data());
    // Opening has already recorded a position, so the list is emptied to leave only the one sent
    // next.
    positions.clear();
    seen.PositionChanged(4410);
    seen.LengthChanged();
    EXPECT_TRUE(seen.StopPlayback());
    seen.SaveDocument();
    seen.ReleaseAll();
    EXPECT_EQ(positions, std::vector<int64_t>{4410});
    EXPECT_EQ(lengthChanges, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(releases, 1);

    // Marks the processor sets are the view's.
    seen.SetTrackMark(2, 22050, 44099);
    // Mark numbers start at 1. The call above sets only number 2, and the count has to reach it.
    EXPECT_EQ(editor->WaveView().GetTrackMarkCount(), 2);
    EXPECT_EQ(editor->WaveView().GetTrackMark(2).Start, 22050);
    seen.SelectRange(100, 200);
    EXPECT_EQ(Selection(), std::make_pair(int64_t(100), int64_t(200)));
}

// Track ranges include both end frames. With 0 .. 30000 and 30000 .. 60000, frame 30000 belongs to
// both tracks and the processor is locked; starting the second track at 30001 removes the overlap
// and unlocks it.
TEST_F(EditorTrackProcessor, OverlappingTracksLockTheStatusAndTheProcessor)
{
    PressTrackMode();
    ASSERT_NE(Processor(), nullptr);
    EXPECT_TRUE(Processor()->isEnabled());
    // The count comes first, so that tracks 1 and 2 exist when their ranges are set.
    Processor()->SetTrackCount(2);
    Processor()->SetTrackRange(1, 0, 30000);
    Processor()->SetTrackRange(2, 30000, 60000);   // begins on the first one's last frame
    // The ranges are set on the processor directly, so the editor is told to work out its status
    // line and the lock anew before they are checked.
    editor->UpdateControls(true);
    EXPECT_EQ(Status().toStdString(), EditorText("ErrOverlayedTracks"));
    EXPECT_FALSE(Processor()->isEnabled());

    Processor()->SetTrackRange(2, 30001, 60000);
    editor->UpdateControls(true);
    EXPECT_NE(Status().toStdString(), EditorText("ErrOverlayedTracks"));
    EXPECT_TRUE(Processor()->isEnabled());
}

// Disabling differs from closing: the form is kept and only set aside. The pointer taken at the
// start is compared after each step to show that the same object comes back.
TEST_F(EditorTrackProcessor, ThePressedButtonsMenuDisablesTheProcessorAndTheButtonBringsItBack)
{
    PressTrackMode();
    TTrackProcessorForm* processor = Processor();
    ASSERT_NE(processor, nullptr);

    ChooseFromButtonMenu(editor->ui.MnuTrkProDisable);

    EXPECT_EQ(Processor(), processor) << "disabled, the processor stays";
    EXPECT_FALSE(processor->isEnabled());
    EXPECT_FALSE(editor->ui.BtnTrackMode->Down());
    EXPECT_FALSE(editor->TrackProcessorMode().Open());
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor);
    EXPECT_EQ(editor->ui.pgc->tabText(editor->ui.pgc->indexOf(editor->ui.TabTrkPro)).toStdString(),
              EditorText("TabTrkProDisabled"));
    EXPECT_TRUE(editor->WaveView().isEnabled());
    EXPECT_TRUE(editor->ui.pgc->isTabVisible(editor->ui.pgc->indexOf(editor->ui.TabVolCtrl)));

    // With the processor disabled, the button neither opens a menu nor creates a form; it enables
    // the old one and brings its page to the front.
    PressTrackMode();
    EXPECT_EQ(Processor(), processor);
    EXPECT_TRUE(processor->isEnabled());
    EXPECT_TRUE(editor->TrackProcessorMode().Open());
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabTrkPro);
    EXPECT_EQ(VisibleTabs(), std::vector<QWidget*>{editor->ui.TabTrkPro});
    // Still one: enabling the processor again does not count as opening it.
    EXPECT_EQ(opened, 1);
}

TEST_F(EditorTrackProcessor, ClosingTheProcessorGivesTheEditorBack)
{
    PressTrackMode();
    // A QPointer, because it becomes null when the form is destroyed; a plain pointer would dangle
    // and could not show that.
    QPointer<TTrackProcessorForm> processor = Processor();
    ASSERT_TRUE(processor);

    ChooseFromButtonMenu(editor->ui.MnuTrkProClose);
    // The form need not be gone when the menu closes, so the test lets events run until it is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return processor.isNull(); }, PatienceMs));
    EXPECT_EQ(closed, 1);
    ExpectEditorBack();
    EXPECT_TRUE(editor->ui.pgc->isTabVisible(editor->ui.pgc->indexOf(editor->ui.TabVolCtrl)));

    // A second start opens a new processor with the method given.
    editor->TrackProcessorMode().StartTrackProcessor(3);
    EXPECT_EQ(editor->TrackProcessorMode().TrackStartMethod, 3);
    EXPECT_NE(Processor(), nullptr);
    EXPECT_EQ(opened, 2);
}

namespace {

using TProcessorRanges = std::vector<std::pair<int64_t, int64_t>>;
// The rate behind the second-based positions below. One grid step is 44100 / 75 = 588 frames, so
// every whole second lies on the grid: 44100 = 75 * 588.
constexpr int64_t MarksRate = 44100;

// Ten seconds in the track processor with two tracks, 0 .. 4 s and 6 .. 9 s, the second with a
// final volume of its own. From the processor's track page the user goes to the editor's page,
// where the marking happens; the track assistant comes up with it.
class EditorProcessorMarks : public EditorTrackProcessor {
protected:
    EditorProcessorMarks() : EditorTrackProcessor(10 * MarksRate) {}
    void SetUp() override
    {
        // The base opens the editor and installs the callbacks, so it has to run before the button
        // is pressed.
        EditorTrackProcessor::SetUp();
        PressTrackMode();
        ASSERT_NE(Processor(), nullptr);
        TTrackProcessorForm& processor = *Processor();
        processor.SetTrackCount(2);
        // Stops are inclusive, hence the - 1: track 1 is 0 .. 176399 and track 2 is 264600 ..
        // 396899. The gap between them gives the tests a place that lies in no track.
        processor.SetTrackRange(1, 0, 4 * MarksRate - 1);
        processor.SetTrackRange(2, 6 * MarksRate, 9 * MarksRate - 1);
        // Serves as a marker: after splits and insertions it shows which track's options went
        // where.
        processor.Tracks().Track(2)->Options.FinalVolume = 50;
        // The view stays disabled until the processor's track page is reached, and the button
        // clicked next is the way from there to the editor's page.
        processor.GotoPage(TTrackProcessorPageIndex::Track);
        QTest::mouseClick(processor.findChild<QPushButton*>("BtnGotoEditor2"), Qt::LeftButton);
        ASSERT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor);
        ASSERT_TRUE(editor->WaveView().isEnabled());
    }
    // Reads the tracks from the processor itself, numbered from 1, as inclusive start and stop
    // pairs. The tests compare the whole list, so an extra or missing track fails as well as a
    // wrong boundary.
    TProcessorRanges Ranges() const
    {
        TProcessorRanges ranges;
        for (int i = 1; i <= Processor()->TrackCount(); ++i) {
            int64_t start = 0, stop = 0;
            Processor()->GetTrackRange(i, start, stop);
            ranges.emplace_back(start, stop);
        }
        return ranges;
    }
    QListWidget& TrackList() const { return *Processor()->findChild<QListWidget*>("lboxTrackList"); }
    QWidget& Wave() const { return *editor->WaveView().findChild<QWidget*>("LPaintBox"); }
    TArvEditorTrackAssistentForm* Assistant() const { return editor->TrackProcessorMode().Marking().TrackAssistant(); }
    int FinalVolume(int aTrack) const { return Processor()->Tracks().Track(aTrack)->Options.FinalVolume; }
    // A click of Button on the wave at Frame with Keys held; the cursor it leaves, once the view
    // has put it there.
    int64_t ClickWave(int64_t aFrame, Qt::KeyboardModifiers aKeys, Qt::MouseButton aButton = Qt::LeftButton)
    {
        const TWavSubEditor& view = editor->WaveView();
        // Both ends of the view are shown, hence the + 1. The click's x is the frame's share of
        // that span times the width: with 441000 frames on 900 pixels, frame 44100 lies at x = 90.
        const int64_t shown = view.GetViewStop() - view.GetViewStart() + 1;
        const int x = int(std::lround(double(aFrame - view.GetViewStart()) * Wave().width() / double(shown)));
        QTest::mouseClick(&Wave(), aButton, aKeys, QPoint(x, Wave().height() / 2));
        // Only a left click is expected to move the cursor; after a right click there is nothing
        // to wait for.
        if (aButton == Qt::LeftButton) {
            // A pixel covers several frames and the cursor may then snap to the grid, so it can
            // miss the asked frame by about one pixel plus one step. With 441000 frames on 900
            // pixels that allows 490 + 1 + 588 = 1079 frames.
            const int64_t pixel = shown / Wave().width() + 1;
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return std::abs(view.CursorFrame() - aFrame) <= pixel + 588; }, PatienceMs))
                << view.CursorFrame();
            // Lets work still queued by the click run before the caller looks at tracks and
            // selection.
            QCoreApplication::processEvents();
        }
        // The frame actually reached. Callers must build their expected ranges from it, since it
        // can differ from the frame they asked for.
        return view.CursorFrame();
    }
    // The start/stop question, when it comes, answered with its buttons: Choice 0 moves the
    // boundary, 1 splits the track, -1 cancels. Title gets its caption.
    static void AnswerInsideQuestion(int aChoice, std::shared_ptr<QString> aTitle = {})
    {
        // Only prepares the answer and returns; the question is handled later. The title is
        // therefore held by a shared pointer, copied into the handler, and not by a reference to a
        // local.
        AnswerNextModal([aChoice, aTitle](QWidget* aWindow) {
            auto* question = qobject_cast<TArvEditSetTrackStartStopForm*>(aWindow);
            ASSERT_NE(question, nullptr);
            if (aTitle)
                *aTitle = question->windowTitle();
            if (aChoice >= 0)
                QTest::mouseClick(aChoice == 0 ? question->RadioButton1 : question->RadioButton2, Qt::LeftButton);
            // Button1 confirms the chosen option and Button2 cancels, in which case no option is
            // touched.
            QTest::mouseClick(aChoice >= 0 ? question->Button1 : question->Button2, Qt::LeftButton);
        });
    }
    // The view's track menu opened with a right click on the wave, and Item chosen in it.
    void ChooseFromTrackMenu(QAction* aItem)
    {
        // The right click is aimed at the cursor's own place, so the menu opens over the frame its
        // commands will act on. The cursor must lie within the shown part of the wave.
        ClickWave(editor->WaveView().CursorFrame(), {}, Qt::RightButton);
        QMenu& menu = *editor->ui.TrackAssiPopupMenu;
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, PatienceMs));
        // Checked before the click, because a hidden item has no place in the menu to click on.
        ASSERT_TRUE(aItem->isVisible()) << aItem->objectName().toStdString();
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(aItem).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, PatienceMs));
    }
};

}   // namespace

// The first click lands in a track and raises the question; the second lands in the gap and does
// not. Both leave the cursor on a multiple of 588, and the expected ranges are built from the
// returned cursor.
TEST_F(EditorProcessorMarks, CtrlAndShiftClicksOnTheWaveSetTrackStartsAndStopsOnTheGrid)
{
    const int64_t second = MarksRate;
    // Inside track 1: the question, answered "move this track's start here".
    auto asked = std::make_shared<QString>();
    AnswerInsideQuestion(0, asked);
    const int64_t start = ClickWave(second, Qt::ControlModifier);
    EXPECT_EQ(asked->toStdString(),
              TTxtRscAdapter(nullptr, "arveditsettrackstartstop.txr").GetText("capSetTrackStart"));
    ASSERT_GT(start, 0);
    EXPECT_EQ(start % 588, 0) << "on the time grid";
    EXPECT_EQ(Ranges(), (TProcessorRanges{{start, 4 * second - 1}, {6 * second, 9 * second - 1}}));
    EXPECT_EQ(Processor()->GetCurrentTrack(), 1) << "the click chose the track it landed in";
    EXPECT_EQ(Selection(), std::make_pair(start, 4 * second - 1));

    // Between the tracks nothing is asked: a new track ends just before the click.
    const int64_t stop = ClickWave(5 * second, Qt::ShiftModifier);
    EXPECT_EQ(stop % 588, 0);
    EXPECT_EQ(Ranges(),
              (TProcessorRanges{{start, 4 * second - 1}, {4 * second, stop - 1}, {6 * second, 9 * second - 1}}));
    // The new track fills the gap from the end of track 1 to the click, so it becomes number 2,
    // the current one, and the old track 2 moves to 3.
    EXPECT_EQ(Processor()->GetCurrentTrack(), 2);
    EXPECT_EQ(TrackList().count(), 3);
    EXPECT_EQ(TrackList().currentRow(), 1);
    EXPECT_EQ(Selection(), std::make_pair(4 * second, stop - 1));
    EXPECT_EQ(editor->WaveView().GetTrackMarkCount(), 3);
    // Each track keeps its own options; the new one took those of the track before it.
    EXPECT_EQ(FinalVolume(3), 50);
    EXPECT_EQ(FinalVolume(2), FinalVolume(1));
    EXPECT_NE(FinalVolume(2), 50);
    EXPECT_TRUE(Processor()->Modified());
    ASSERT_NE(Assistant(), nullptr);
    EXPECT_EQ(Assistant()->ListBox->count(), 3);
    EXPECT_EQ(Assistant()->ListBox->currentRow(), 1);
}

// Each step of the table is one action of the user in the track assistant, and the processor's
// tracks, its list and the assistant's lines it leaves.
TEST_F(EditorProcessorMarks, TheTrackAssistantEditsTheProcessorsTracks)
{
    const int64_t s = MarksRate;
    ASSERT_NE(Assistant(), nullptr);
    // The reference stays in use after the tool button has closed the window, so closing it may
    // only hide the form.
    TArvEditorTrackAssistentForm& a = *Assistant();
    EXPECT_TRUE(a.isVisible()) << "it comes with the editor's page while its Auto box is ticked";
    EXPECT_TRUE(a.BtnBack->isVisible());
    EXPECT_TRUE(a.cbAuto->isVisible());
    EXPECT_TRUE(UntranslatedTexts(&a).empty());
    EXPECT_FALSE(editor->ui.BtnTrackAssi->isHidden());
    QTest::mouseClick(editor->ui.BtnTrackAssi, Qt::LeftButton);
    EXPECT_FALSE(a.isVisible()) << "the tool button closes it";
    QTest::mouseClick(editor->ui.BtnTrackAssi, Qt::LeftButton);
    ASSERT_TRUE(a.isVisible()) << "and shows it again";
    ASSERT_EQ(a.ListBox->count(), 2);
    // 6 s to the frame before 9 s: to the nearest millisecond 6000 .. 9000, and the length counts
    // both ends.
    EXPECT_EQ(a.ListBox->item(1)->text().toStdString(), "02  " + FormatMinSecMs(6000) + "  " + FormatMinSecMs(3001));

    // Wraps a button in a function, so that its row of the table clicks it only when the loop
    // reaches that row.
    const auto button = [](QPushButton* aButton) { return [aButton] { QTest::mouseClick(aButton, Qt::LeftButton); }; };
    // Every row starts from the tracks the row before it left, so the order matters. The split at
    // 7 * s + 7 = 308707 ends one track at 308706 and starts the next at 308707. Splitting track 1
    // at 2 * s puts a track in front of the current one, so its number goes from 2 to 3 while its
    // selection stays. Deleting track 3 then makes the track behind it number 3.
    const struct {
        const char* What;
        int64_t Cursor;   // -1: the cursor stays
        std::function<void()> Act;
        int Question;   // the answer to the start/stop question; -2: none is asked
        TProcessorRanges Expect;
        int Current;
        std::pair<int64_t, int64_t> Selection;
    } steps[] = {
        {"A click on line 2 makes it the current track",
         -1,
         [&] {
             QTest::mouseClick(a.ListBox->viewport(), Qt::LeftButton, {},
                               a.ListBox->visualItemRect(a.ListBox->item(1)).center());
         },
         -2,
         {{0, 4 * s - 1}, {6 * s, 9 * s - 1}},
         2,
         {6 * s, 9 * s - 1}},
        {"Split at the cursor, not snapped",
         7 * s + 7,
         button(a.BtnSplit),
         -2,
         {{0, 4 * s - 1}, {6 * s, 7 * s + 6}, {7 * s + 7, 9 * s - 1}},
         2,
         {6 * s, 7 * s + 6}},
        {"Start inside a track, moved there",
         8 * s,
         button(a.BtnStart),
         0,
         {{0, 4 * s - 1}, {6 * s, 7 * s + 6}, {8 * s, 9 * s - 1}},
         2,
         {6 * s, 7 * s + 6}},
        {"Stop inside another track, split there: the current track keeps being current",
         2 * s,
         button(a.BtnStop),
         1,
         {{0, 2 * s - 1}, {2 * s, 4 * s - 1}, {6 * s, 7 * s + 6}, {8 * s, 9 * s - 1}},
         3,
         {6 * s, 7 * s + 6}},
        {"The question cancelled",
         s,
         button(a.BtnStart),
         -1,
         {{0, 2 * s - 1}, {2 * s, 4 * s - 1}, {6 * s, 7 * s + 6}, {8 * s, 9 * s - 1}},
         3,
         {6 * s, 7 * s + 6}},
        {"Delete the current track",
         -1,
         button(a.BtnDelete),
         -2,
         {{0, 2 * s - 1}, {2 * s, 4 * s - 1}, {8 * s, 9 * s - 1}},
         3,
         {8 * s, 9 * s - 1}},
        {"The view's stop button between tracks: a track ends before the cursor",
         5 * s,
         [&] { editor->WaveView().findChild<QAbstractButton*>("BtnMarkStop")->click(); },
         -2,
         {{0, 2 * s - 1}, {2 * s, 4 * s - 1}, {4 * s, 5 * s - 1}, {8 * s, 9 * s - 1}},
         3,
         {4 * s, 5 * s - 1}},
        {"Clear", -1, button(a.BtnClear), -2, {}, 0, {-1, -1}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        if (step.Cursor >= 0)
            editor->WaveView().SetCursor(step.Cursor);
        // The answer has to be in place before the action runs. Rows marked -2 prepare none.
        if (step.Question > -2)
            AnswerInsideQuestion(step.Question);
        step.Act();
        EXPECT_EQ(Ranges(), step.Expect);
        EXPECT_EQ(Processor()->GetCurrentTrack(), step.Current);
        EXPECT_EQ(Selection(), step.Selection);
        EXPECT_EQ(TrackList().count(), int(step.Expect.size())) << "the processor's list follows";
        EXPECT_EQ(a.ListBox->count(), int(step.Expect.size()));
        // List rows count from 0 and tracks from 1. After Clear the current track is 0, which
        // matches row -1, the list's value for no chosen line.
        EXPECT_EQ(a.ListBox->currentRow(), step.Current - 1);
        EXPECT_EQ(editor->WaveView().GetTrackMarkCount(), int(step.Expect.size()));
    }

    // Back: the processor's page again, without the assistant.
    QTest::mouseClick(a.BtnBack, Qt::LeftButton);
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabTrkPro);
    EXPECT_FALSE(a.isVisible());
}

// Uses only the wave: a plain click to place the cursor, then the menu to split, erase and go
// back. The menu has to open with no tracks left too, since the last command is chosen after the
// erase.
TEST_F(EditorProcessorMarks, TheWavesTrackMenuSplitsAndErasesTheProcessorsTracks)
{
    const int64_t s = MarksRate;
    const int64_t cut = ClickWave(7 * s, {});
    // The cut must lie behind the first frame of track 2, otherwise the split would leave no first
    // half.
    ASSERT_GT(cut, 6 * s);
    EXPECT_EQ(Processor()->GetCurrentTrack(), 2) << "the cursor landed in track 2";
    ChooseFromTrackMenu(editor->ui.MnuTrackSplit);
    EXPECT_EQ(Ranges(), (TProcessorRanges{{0, 4 * s - 1}, {6 * s, cut - 1}, {cut, 9 * s - 1}}));
    EXPECT_EQ(TrackList().count(), 3);
    EXPECT_EQ(FinalVolume(3), 50) << "the second half keeps the options of the track it came from";

    ChooseFromTrackMenu(editor->ui.MnuEraseTracks);
    EXPECT_TRUE(Ranges().empty());
    EXPECT_EQ(TrackList().count(), 0);
    EXPECT_EQ(editor->WaveView().GetTrackMarkCount(), 0);
    // The pair -1, -1 stands for no selection; it must not keep the range of an erased track.
    EXPECT_EQ(Selection(), std::make_pair(int64_t(-1), int64_t(-1)));

    ChooseFromTrackMenu(editor->ui.MnuBackToTrackProcessor);
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabTrkPro);
}

// The preview plays track 1, is asked to go on to track 2 and is stopped there; each time the
// processor's current track and the assistant's chosen line are the track that plays.
TEST_F(EditorProcessorMarks, ThePreviewShowsTheTrackItPlaysInTheProcessorAndTheAssistant)
{
    ASSERT_NE(Assistant(), nullptr);
    std::vector<std::pair<int, int>> shown;
    // Runs at the start of each played part. The first call skips on and the next one cancels, so
    // the preview ends without playing everything through.
    editor->Callbacks.OnStartPlayback = [&](TWavEditor& aEditor) {
        // The row is raised by 1 to match the track number; a pair such as 2, 2 then means that
        // both windows show the same track.
        shown.emplace_back(Processor()->GetCurrentTrack(), Assistant()->ListBox->currentRow() + 1);
        if (shown.size() == 1)
            aEditor.TrackMode().PreviewSkipForward();
        else
            aEditor.CancelOperation();
    };
    // Returns only when the preview is over, so the recorded pairs are complete here. The result
    // is Cancel because the callback ended it in track 2.
    EXPECT_EQ(editor->TrackMode().PreviewTracks(), QMessageBox::Cancel);
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
}
