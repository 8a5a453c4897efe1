/*
 * Drives a real editor window through its buttons, keys, range fields and callbacks, and checks
 * the document, selection, status line and undo state that result. Most tests open generated
 * frames through the fixture, select an inclusive frame range, run a command and compare the
 * stored frames with a plain array or a formula. Commands may run the event loop or end later, so
 * results that depend on timers or background work are polled up to PatienceMs. Closing and fading
 * are table driven, and the last suite applies a catalogue filter with blended edges.
 */
#include "editor/WavEditor.h"
#include "foundation/ArvCfg.h"

#include "controls/ArvProgressBar.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvClipBoard.h"
#include "editor/ArvUndo.h"
#include "editor/EditorDocs.h"
#include "editor/EditorWindowTest.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "foundation/ArvCfgRecord.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TxrCoverage.h"
#include "waveview/WavSubEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// The constant exists for its initialiser: at namespace scope the registration runs during static
// initialisation, before a test body of this program part needs it. A text key newly used by these
// tests belongs in this list.
const bool editorKeys = RegisterTxrKeys(
    "arveditor.txr",
    {"Total", "Selection", "Zoom", "Samples", "ErrInvalidRange", "Wizard", "FadingInVolume", "FadingOutVolume",
     "FillSilence", "FadeVolume", "ApplyFilter", "MsgCanceledByUser", "MsgUndoLastAction", "QueryChnSelectCutPaste",
     "DontShowThisAgain", "AskDeleteClipBoard", "AskDeleteUndoBoard", "Question", "ErrOperationFailed"});
// Registered the same way, with a factory that builds an editor without parent, document or
// configuration.
const bool editorWindow =
    RegisterTxrWindow("TWavEditor", [] { return std::make_unique<TWavEditor>(nullptr, QRect()); });

class EditorWindowOnTempFiles : public EditorWindow {
protected:
    EditorWindowOnTempFiles() : EditorWindow(TStoreMode::TempFiles) {}
};

// Sets up the editor by hand instead of through Open, so that the callback is in place before the
// document is bound and the channel notifications can be recorded.
TEST_F(EditorWindowOnTempFiles, BindsTheDocument)
{
    docs.Make(wav, TEditorDocs::Pattern(44100));
    wav.FileName = docs.Dir.File("take.wav");
    editor = new TWavEditor(nullptr, QRect());
    editor->Cfg = &cfg;
    editor->Wav = &wav;
    editor->ClipBoard = &clip;
    std::vector<std::pair<int, bool>> channels;
    // Records the notifications in order: showing and binding must report channel 0 and then
    // channel 1, each switched on once.
    editor->Callbacks.OnChannelSelectChanged = [&](TWavEditor&, int aChannel, bool aOn) {
        channels.emplace_back(aChannel, aOn);
    };
    editor->show();
    editor->BindDocument(false);

    EXPECT_EQ(editor->windowTitle().toStdString(), wav.FileName);
    EXPECT_EQ(editor->WaveView().NumSamples(), 44100);
    EXPECT_EQ(channels, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}}));
    // Nothing is selected after binding, so both range fields are empty and Cut is disabled. Paste
    // and Undo are off as well, since the clipboard and the undo store are still empty.
    EXPECT_TRUE(editor->ui.edFrom->text().isEmpty());
    EXPECT_TRUE(editor->ui.edTo->text().isEmpty());
    EXPECT_TRUE(Status().startsWith(QString::fromStdString(EditorText("Total")))) << Status().toStdString();
    EXPECT_TRUE(editor->ui.BtnSelectAll->isEnabled());
    EXPECT_FALSE(editor->ui.BtnCut->isEnabled());
    EXPECT_FALSE(editor->ui.BtnPaste->isEnabled());
    EXPECT_FALSE(editor->ui.BtnUndo->isEnabled());
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor);

    // A changed document gets its star from the check timer.
    wav.Modified = true;
    EXPECT_TRUE(QTest::qWaitFor([this] { return editor->windowTitle().endsWith('*'); }, PatienceMs));
    wav.Modified = false;
    EXPECT_TRUE(QTest::qWaitFor([this] { return !editor->windowTitle().endsWith('*'); }, PatienceMs));
}

TEST_F(EditorWindow, InitialZoomShowsTheFirstPartOnly)
{
    // The divisor must be set before Open, because the first view is chosen while the document
    // opens, and it goes back to 1 right after. 400000 / 4 gives 100000 frames, so the last
    // visible frame is at least 99999 but still short of the end.
    SetEditorZoomDivisor(4);
    Open(TEditorDocs::Pattern(400000));
    SetEditorZoomDivisor(1);
    EXPECT_EQ(editor->WaveView().GetViewStart(), 0);
    EXPECT_GE(editor->WaveView().GetViewStop(), 100000 - 1);
    EXPECT_LT(editor->WaveView().GetViewStop(), 400000 - 1);
}

TEST_F(EditorWindow, RangeFieldsBeyondTheEndLockTheStatus)
{
    Open(TEditorDocs::Pattern(44100));
    // At 44100 frames a second, frame 999 lies at 22.65 ms, which the field rounds to 00:00.023.
    Select(0, 999);
    EXPECT_EQ(editor->ui.edFrom->text(), "00:00.000");
    EXPECT_EQ(editor->ui.edTo->text(), "00:00.023");
    ASSERT_TRUE(editor->ui.BtnCut->isEnabled());

    editor->ui.edTo->setText("0:09.000");   // the document lasts one second
    // An end beyond the document replaces the status text with the error and disables even Select
    // All, until a valid time is entered.
    EXPECT_EQ(Status().toStdString(), EditorText("ErrInvalidRange"));
    EXPECT_FALSE(editor->ui.BtnCut->isEnabled());
    EXPECT_FALSE(editor->ui.BtnSelectAll->isEnabled());

    editor->ui.edTo->setText("0:00.500");
    // Half a second is 0.5 * 44100 = frame 22050. The valid entry sets the selection at once and
    // brings the buttons and the normal status back.
    EXPECT_EQ(Selection(), std::make_pair(int64_t(0), int64_t(22050)));
    EXPECT_TRUE(editor->ui.BtnCut->isEnabled());
    EXPECT_TRUE(Status().startsWith(QString::fromStdString(EditorText("Total"))));
}

TEST_F(EditorWindow, EmptiedStartFieldKeepsTheCursorInTheDocument)
{
    Open(TEditorDocs::Pattern(1000));
    editor->ui.MnuAxisSample->trigger();
    Select(100, 200);
    editor->ui.edFrom->setText("");
    // Without a start there is no selection, which the view reports as -1. The cursor must not
    // take over that -1, as it has to stay a valid frame index.
    EXPECT_EQ(editor->WaveView().GetSelStart(), -1);
    EXPECT_EQ(editor->WaveView().CursorFrame(), 0);
}

TEST_F(EditorWindow, StatusShowsMonoLevelsOfDocumentAndSelection)
{
    // The loud half sets the peak of the whole document, 80%, while the selection lies wholly in
    // the quiet half. Its range 12000 to 15999 includes both ends, hence N=4000 and 20%.
    TFrames frames(20000, TStereoSample{0.8f, 0.8f});
    for (size_t i = 10000; i < frames.size(); ++i)
        frames[i] = {0.2f, 0.2f};
    Open(frames, false);
    Select(12000, 15999);
    const std::string total = EditorText("Total"), selection = EditorText("Selection");
    const std::string expected = total + "=80.0% N=20000 " + EditorText("Samples");
    const std::string expectedSelection = selection + "=20.0% N=4000 " + EditorText("Samples");
    // The peaks may not be ready at first, so every attempt asks for them and rebuilds the status
    // before it looks for the selection's part.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            editor->WaveView().CheckPeaksReady();   // the main window asks this while peaks are missing
            editor->ShowStatus({}, 0);
            return Status().toStdString().find(expectedSelection) != std::string::npos;
        },
        PatienceMs))
        << Status().toStdString();
    // rfind from position 0 finds the text only at the very start, so the document's total has to
    // come first.
    EXPECT_EQ(Status().toStdString().rfind(expected, 0), 0u) << Status().toStdString();
}

// The first row of flags holds the answers the callbacks give, the second the outcome. Saved means
// that OnSave was called, not that it succeeded.
struct CloseCase {
    const char* Name;
    bool Cancel, KeepChanges, SaveSucceeds;
    bool Closed, ModifiedAfter, Saved;
};

class CloseQuery : public EditorWindow, public testing::WithParamInterface<CloseCase> {};

// Closing a modified document first asks OnQuerySave, whose two flags decide between staying open,
// dropping the changes and calling OnSave. The window then closes only if the save reports
// success.
TEST_P(CloseQuery, AsksTheMainWindow)
{
    const CloseCase& c = GetParam();
    Open(TEditorDocs::Pattern(1000));
    wav.Modified = true;
    bool saved = false, closed = false;
    editor->Callbacks.OnQuerySave = [&](TWavEditor&, bool& aCancel, bool& aKeep) {
        aCancel = c.Cancel;
        aKeep = c.KeepChanges;
    };
    editor->Callbacks.OnSave = [&](TWavEditor&, bool& aSuccess) {
        saved = true;
        aSuccess = c.SaveSucceeds;
    };
    editor->Callbacks.OnEditorClose = [&](TWavEditor&) { closed = true; };
    editor->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, c.Closed);
    // A window that was destroyed and one that is merely hidden both count as closed; the null
    // check must come first.
    EXPECT_EQ(editor.isNull() || !editor->isVisible(), c.Closed);
    EXPECT_EQ(wav.Modified, c.ModifiedAfter);
    EXPECT_EQ(saved, c.Saved);
}

// After YesSavesFirst the document still counts as modified, because the OnSave callback here
// leaves that flag alone and the editor does not clear it either. Dropping the changes does clear
// it.
INSTANTIATE_TEST_SUITE_P(Table, CloseQuery,
                         testing::Values(CloseCase{"NoDropsTheChanges", false, false, false, true, false, false},
                                         CloseCase{"CancelKeepsItOpen", true, true, false, false, true, false},
                                         CloseCase{"YesSavesFirst", false, true, true, true, true, true},
                                         CloseCase{"FailedSaveKeepsItOpen", false, true, false, false, true, true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(EditorWindow, ClipboardButtonsEditAsTheArrayModelSays)
{
    // The same edits are made on this array and in the editor, and the two are compared after each
    // step. A step added here needs its counterpart in the model.
    TFrames model = TEditorDocs::Pattern(10000);
    Open(model);
    // Both ends belong to the range, hence the + 1. The frames are copied out before the erase
    // shifts the rest.
    const auto cut = [](TFrames& aFrames, int64_t aStart, int64_t aStop) {
        TFrames out(aFrames.begin() + aStart, aFrames.begin() + aStop + 1);
        aFrames.erase(aFrames.begin() + aStart, aFrames.begin() + aStop + 1);
        return out;
    };
    const TFrames original = model;

    Select(1000, 1999);
    Click(editor->ui.BtnCut);
    TFrames clipModel = cut(model, 1000, 1999);
    const TFrames afterCut = model;
    EXPECT_TRUE(HoldsFrames(wav, model));
    EXPECT_EQ(clip.Length(), 1000);
    EXPECT_EQ(Selection(), std::make_pair(int64_t(-1), int64_t(-1)));
    EXPECT_TRUE(editor->ui.BtnPaste->isEnabled());

    editor->SetCursorPosition(500);
    Click(editor->ui.BtnPaste);
    model.insert(model.begin() + 500, clipModel.begin(), clipModel.end());
    EXPECT_TRUE(HoldsFrames(wav, model));
    // The pasted frames end up selected: 1000 frames from 500 on end at 1499.
    EXPECT_EQ(Selection(), std::make_pair(int64_t(500), int64_t(1499)));

    Click(editor->ui.BtnUndo);   // the paste goes, and with it the selection
    EXPECT_TRUE(HoldsFrames(wav, afterCut));
    EXPECT_EQ(editor->WaveView().GetSelStart(), -1);
    Click(editor->ui.BtnUndo);   // the cut comes back, selected
    EXPECT_TRUE(HoldsFrames(wav, original));
    EXPECT_EQ(Selection(), std::make_pair(int64_t(1000), int64_t(1999)));
    Click(editor->ui.BtnRedo);
    EXPECT_TRUE(HoldsFrames(wav, afterCut));
    // The model still holds the paste that was undone, so it returns to the state after the cut
    // before the next edits.
    model = afterCut;

    Select(0, 99);
    Click(editor->ui.BtnCopy);
    clipModel.assign(model.begin(), model.begin() + 100);
    EXPECT_TRUE(HoldsFrames(wav, model));

    // 9000 frames are left here, so the cursor is on 8999. The pasted 100 go behind that frame,
    // not in front of it, and make 9100.
    editor->SetCursorPosition(wav.NumSamples - 1);   // on the last frame: the paste appends
    Click(editor->ui.BtnPaste);
    model.insert(model.end(), clipModel.begin(), clipModel.end());
    EXPECT_TRUE(HoldsFrames(wav, model));

    Select(10, 19);
    Click(editor->ui.BtnDelete);
    cut(model, 10, 19);
    EXPECT_TRUE(HoldsFrames(wav, model));
    EXPECT_EQ(clip.Length(), 100);   // a delete leaves the clipboard alone
    EXPECT_TRUE(wav.Modified);
}

TEST_F(EditorWindow, KeysRunTheCommands)
{
    TFrames model = TEditorDocs::Pattern(5000);
    Open(model);
    editor->activateWindow();
    // Qt delivers keyboard shortcuts only in the active window, so the test waits for activation
    // before it sends keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor, PatienceMs));
    editor->WaveView().setFocus();
    QTest::keyClick(&editor->WaveView(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection(), std::make_pair(int64_t(0), int64_t(4999)));
    Select(0, 999);
    QTest::keyClick(&editor->WaveView(), Qt::Key_Delete);
    model.erase(model.begin(), model.begin() + 1000);
    EXPECT_TRUE(HoldsFrames(wav, model));
    ASSERT_TRUE(editor->ui.BtnUndo->isEnabled());
    // A command can leave the offscreen platform without an active window.
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor, PatienceMs));
    editor->WaveView().setFocus();
    QTest::keyClick(&editor->WaveView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(wav.NumSamples, 5000);
}

// A range field would keep Delete and Ctrl+A for its text: the editor's keys work from it all the
// same, and a click on the wave takes the focus to the wave, not to a field.
TEST_F(EditorWindow, EditKeysWorkFromTheRangeFieldsAndTheWaveKeepsTheFocus)
{
    TFrames model = TEditorDocs::Pattern(5000);
    Open(model);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor, PatienceMs));
    QTest::mouseClick(editor->ui.edFrom, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), editor->ui.edFrom);
    // The selection is set after the click on the field, so the field has the focus while Delete
    // has a range to remove.
    Select(0, 999);
    QTest::keyClick(editor->ui.edFrom, Qt::Key_Delete);
    model.erase(model.begin(), model.begin() + 1000);
    EXPECT_TRUE(HoldsFrames(wav, model));
    // A command can leave the offscreen platform without an active window.
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor, PatienceMs));
    QTest::mouseClick(editor->ui.edTo, Qt::LeftButton);
    QTest::keyClick(editor->ui.edTo, Qt::Key_A, Qt::ControlModifier);
    // 1000 of the 5000 frames were deleted, so Ctrl+A has to reach frame 3999.
    EXPECT_EQ(Selection(), std::make_pair(int64_t(0), int64_t(3999)));

    // The click goes to the paint area inside the wave view, yet the focus is expected on the view
    // itself.
    QWidget& wave = *editor->WaveView().findChild<QWidget*>("LPaintBox");
    QTest::mouseClick(&wave, Qt::LeftButton, {}, QPoint(wave.width() / 4, wave.height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), &editor->WaveView());
}

TEST_F(EditorWindow, StoppedCutLeavesDocumentAndUndoStoreAsTheyWere)
{
    const TFrames original = TEditorDocs::Pattern(400000);
    Open(original);
    // 300000 frames lie behind this range and have to move up, which gives the timer time to act
    // during the cut.
    Select(0, 99999);
    // Cancel while the frames behind the range move, then confirm the stop.
    const QString cutCaption = TTxtRscAdapter(nullptr, "arvgeneral.txr").Text("CutOutSelReg");
    bool cancelled = false;
    QTimer poll;
    // Runs from the event loop while the cut is working. Ticks are ignored until the progress form
    // shows the caption of the moving phase, and the flag lets the cancel button be clicked only
    // once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* progress = editor->findChild<TProgressBarForm*>();
        if (cancelled || !progress || progress->Caption() != cutCaption)
            return;
        cancelled = true;
        progress->findChild<TVclxButton*>("BtnCancel")->click();
        AnswerNextMessageBox([](QMessageBox* aBox) { ClickMessageBox(aBox, QMessageBox::No); });
    });
    // An interval of 0 fires whenever the event loop is idle. The timer must run before the click,
    // since the cut works inside that call.
    poll.start(0);
    Click(editor->ui.BtnCut);
    poll.stop();
    // Without this check a cut that ended too early would fail below with misleading messages.
    ASSERT_TRUE(cancelled) << "the cut ended before it could be stopped";
    EXPECT_TRUE(HoldsFrames(wav, original));
    EXPECT_FALSE(editor->Undo().CanUndo());
    EXPECT_FALSE(editor->ui.BtnUndo->isEnabled());
    // The frames taken out must not stay on the clipboard either, and the progress form has to be
    // gone.
    EXPECT_EQ(clip.Length(), 0);
    EXPECT_EQ(editor->findChild<TProgressBarForm*>(), nullptr);
}

// Fades against their formula: gain (1 - v) r + v, r rising or falling linearly or along
// (10^r - 1) / 9 over the selection.
struct FadeCase {
    const char* Name;
    bool FadeIn, Log;
    // End level of the fade, from 0 for silence to 32767 for full level.
    int Volume;
};

class Fade : public EditorWindow, public testing::WithParamInterface<FadeCase> {};

TEST_P(Fade, FollowsTheFormula)
{
    const FadeCase& c = GetParam();
    const TFrames original(3000, TStereoSample{0.5f, -0.25f});
    Open(original);
    editor->ui.cbFadeLog->setChecked(c.Log);
    editor->WaveView().SetChannelSelect(1, false);   // the right channel keeps its level
    Select(1000, 1999);
    editor->FadeVolume(c.FadeIn, c.Volume);
    // 16384 gives v = 0.50002, so OutToHalf runs from gain 1 at frame 1000 down to about 0.5 at
    // frame 1999.
    const double v = c.Volume / 32767.0;
    for (int64_t i = 0; i < 3000; ++i) {
        double gain = 1;
        if (i >= 1000 && i <= 1999) {
            // 1000 frames have 999 steps between them, so r reaches exactly 0 and 1 on the outer
            // frames. In the logarithmic form r = 0.5 gives (3.162 - 1) / 9 = 0.24.
            const double rising = (i - 1000) / 999.0, r = c.FadeIn ? rising : 1 - rising;
            gain = (1 - v) * (c.Log ? (std::pow(10, r) - 1) / 9 : r) + v;
        }
        const TStereoSample frame = wav.Store->GetFrame(i);
        ASSERT_NEAR(frame.Left, 0.5 * gain, 1e-6) << i;
        // An exact comparison, since a deselected channel must not be recalculated at all.
        ASSERT_EQ(frame.Right, -0.25f) << i;
    }
    // This holds for full volume too: v = 1 makes the gain 1 throughout, yet the fade still marks
    // the document and can be undone.
    EXPECT_TRUE(wav.Modified);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(editor->Undo().CanUndo());
}

INSTANTIATE_TEST_SUITE_P(Table, Fade,
                         testing::Values(FadeCase{"InFromSilence", true, false, 0},
                                         FadeCase{"OutToHalf", false, false, 16384},
                                         FadeCase{"InLogarithmic", true, true, 0},
                                         FadeCase{"FullVolumeChangesNothing", true, true, 32767}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(EditorWindow, FillSilenceInTheRightChannelOnly)
{
    const TFrames original = TEditorDocs::Pattern(3000);
    Open(original);
    editor->ui.rbZeroSamples->setChecked(true);
    // With channel 0 deselected, the left samples must stay bit for bit the same even inside the
    // range.
    editor->WaveView().SetChannelSelect(0, false);
    Select(100, 199);
    Click(editor->ui.BtnSilence);
    for (int64_t i = 0; i < 3000; ++i) {
        const TStereoSample frame = wav.Store->GetFrame(i);
        ASSERT_EQ(frame.Left, original[size_t(i)].Left) << i;
        ASSERT_EQ(frame.Right, i >= 100 && i <= 199 ? 0.0f : original[size_t(i)].Right) << i;
    }
    Click(editor->ui.BtnUndo);
    EXPECT_TRUE(HoldsFrames(wav, original));
}

TEST_F(EditorWindow, InsertSilenceAddsItsFramesAtTheCursorAndSelectsThem)
{
    TFrames model = TEditorDocs::Pattern(44100);
    Open(model);
    editor->ui.rb80dbNoise->setChecked(true);
    // The time is in milliseconds: 2000 ms at 44100 frames a second make 88200 frames, which take
    // up 1000 to 89199.
    editor->ui.sedSilenceTime->SetValue(2000);
    editor->SetCursorPosition(1000);
    editor->InsertSilence();
    ASSERT_EQ(wav.NumSamples, 44100 + 88200);
    EXPECT_EQ(Selection(), std::make_pair(int64_t(1000), int64_t(1000 + 88199)));
    for (int64_t i = 0; i < wav.NumSamples; ++i) {
        const TStereoSample frame = wav.Store->GetFrame(i);
        if (i >= 1000 && i < 1000 + 88200) {
            // -80 dB is 10^(-80 / 20) = 0.0001 of full scale, the upper limit for the noise.
            ASSERT_GE(frame.Left, 0.0f);
            ASSERT_LE(frame.Left, 0.0001f);
            ASSERT_LE(std::abs(frame.Right), 0.0001f);
        } else {
            // Frames behind the insertion are found 88200 places further on: frame 89200 has to
            // equal the original frame 1000.
            ASSERT_TRUE(SameFrame(frame, model[size_t(i < 1000 ? i : i - 88200)])) << i;
        }
    }
    Click(editor->ui.BtnUndo);
    EXPECT_TRUE(HoldsFrames(wav, model));
}

// A sine on a DC offset of 0.3: the catalogue's DC offset filter over a selection.
class FilterSelection : public EditorWindow {
protected:
    // 441 Hz at 44100 frames a second gives 100 frames per period, so the signal holds whole
    // periods and swings between 0.1 and 0.5 around the offset.
    static TFrames Signal()
    {
        TFrames frames(44100);
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto s = float(0.3 + 0.2 * std::sin(2 * std::numbers::pi * 441.0 * double(i) / 44100));
            frames[i] = {s, s};
        }
        return frames;
    }
    // Applies the filter with the page's fade of Ms milliseconds at both edges.
    void Apply(int aFadeMs)
    {
        ASSERT_TRUE(editor->GoToPage(TEditorPage::Filter));
        TDlgFilter* page = editor->FilterDialog();
        ASSERT_NE(page, nullptr);
        page->SetFilterWindowsVisible(false);
        page->sedFading->SetValue(aFadeMs);
        // The category comes first, since the filter is then looked up in the list by its
        // displayed name. Selecting that entry has to provide a form before Apply can be clicked.
        page->SelectCategory(0);
        const QList<QListWidgetItem*> found =
            page->lBoxFilter->findItems(QString::fromStdString(FilterNameFromId("fiDCOffs")), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found.front()->setSelected(true);
        ASSERT_NE(page->SelectedForm(), nullptr);
        // The filter may end after the click has returned. Comparing with the earlier count lets a
        // second call wait for its own end, not for one already counted.
        const int before = ended;
        Click(page->BtnApply);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended > before; }, PatienceMs));
    }
};

TEST_F(FilterSelection, ChangesOnlyTheSelectionAndBlendsItsEdges)
{
    const TFrames original = Signal();
    constexpr int64_t Start = 10000, Stop = 29999;
    // The same filter without a fade gives what the blend mixes with the original.
    Open(original);
    cfg.FilterWindowsVisible = false;
    Select(Start, Stop);
    Apply(0);
    // Copied before the undo, which puts the original frames back into the store.
    const TFrames filtered = StoreFrames(*wav.Store, wav.NumSamples);
    ASSERT_TRUE(editor->Undo().CanUndo());
    Click(editor->ui.BtnUndo);
    ASSERT_TRUE(HoldsFrames(wav, original));

    // The undo may have changed the selection, so the second run sets the same range again.
    Select(Start, Stop);
    Apply(50);   // 2,205 frames at each edge
    constexpr int64_t L = 2205;
    for (int64_t i = 0; i < wav.NumSamples; ++i) {
        const float got = wav.Store->GetFrame(i).Left, was = original[size_t(i)].Left, f = filtered[size_t(i)].Left;
        if (i < Start || i > Stop) {
            ASSERT_EQ(got, was) << i;
            continue;
        }
        // A raised cosine: w is 0 at frame 10000, 0.5 at 11102 and 1 at 12204. At the other edge
        // it falls from 1 at 27795 to 0 at 29999, so the outermost selected frames keep their
        // original value.
        double w = 1;   // the share of the filtered signal
        if (i < Start + L)
            w = (1 - std::cos(std::numbers::pi * double(i - Start) / (L - 1))) / 2;
        else if (i > Stop - L)
            w = 1 - (1 - std::cos(std::numbers::pi * double(i - (Stop - L + 1)) / (L - 1))) / 2;
        ASSERT_NEAR(got, w * f + (1 - w) * was, 1e-5) << i;
    }
    // The filter changed the middle of the selection: the offset is gone there.
    EXPECT_LT(std::abs(wav.Store->GetFrame(Start + 10000).Left), 0.29f);
    EXPECT_TRUE(wav.Modified);
}

}   // namespace
