// The editor's commands through the program clipboard and the undo store, with their keys, and
// the menu entries of the main window that press the same buttons.
#include "controls/CheckBoxMessageBox.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvClipBoard.h"
#include "editor/ArvUndo.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorTrackMode.h"
#include "editor/WavEditorTrackProcessor.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QShortcut>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>

namespace {

// The edit keys go to the editor before a text field of it can take them: a key that is one of
// the editor's enabled shortcuts is not overridden by the field. A filter of its own, not the
// window's: the window takes a title change of anything it watches for one of the main window's
// and would build the main window's title anew from a title that already names the editor.
class TEditKeysFirst final : public QObject {
public:
    // The key list is kept by reference, so it must outlive this filter's use, and a shortcut
    // added to it later counts too.
    TEditKeysFirst(QObject* aOwner, const std::vector<QShortcut*>& aKeys) : QObject(aOwner), keys(aKeys) {}

    bool eventFilter(QObject*, QEvent* aEvent) override
    {
        if (aEvent->type() != QEvent::ShortcutOverride)
            return false;
        const QKeySequence pressed(static_cast<QKeyEvent*>(aEvent)->keyCombination());
        for (const QShortcut* shortcut : keys)
            if (shortcut->isEnabled() && shortcut->keys().contains(pressed)) {
                aEvent->ignore();   // not overridden: the editor's shortcut runs
                // Qt offers a shortcut key to the focused widget first, and a widget that accepts
                // the offer gets the key as ordinary input. Returning true ends the delivery here,
                // so the field never sees the offer and cannot accept it.
                return true;
            }
        return false;
    }

private:
    const std::vector<QShortcut*>& keys;
};

}   // namespace

// Call this once only: a second call would create each shortcut again, and Qt treats one key held
// by two active shortcuts as ambiguous and emits activated for neither.
void TWavEditor::BindKeys()
{
    // Each key presses its tool-bar button when that is enabled.
    const std::initializer_list<std::pair<QKeySequence, TVclxToolBarButton* TWavEditorComponents::*>> keys = {
        {QKeySequence::Cut, &TWavEditorComponents::BtnCut},
        {QKeySequence::Copy, &TWavEditorComponents::BtnCopy},
        {QKeySequence::Paste, &TWavEditorComponents::BtnPaste},
        {QKeySequence(Qt::Key_Delete), &TWavEditorComponents::BtnDelete},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), &TWavEditorComponents::BtnUndo},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), &TWavEditorComponents::BtnRedo},
        {QKeySequence::SelectAll, &TWavEditorComponents::BtnSelectAll}};
    for (const auto& [key, button] : keys) {
        auto* shortcut = new QShortcut(key, this);   // the editor owns it
        // The keys work only while the focus is on the editor or a widget inside it, so other
        // parts of the main window keep their own use of them.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, button] { PressIfEnabled(ui.*button); });
        editKeys.push_back(shortcut);
    }
    // A text field would keep these keys for itself (Delete, copy, paste, undo and select in its
    // text): whatever control of the editor gets the focus hands them on to the editor.
    auto* keysFirst = new TEditKeysFirst(this, editKeys);
    // The signal covers the whole application, hence the ancestor test. Installing the same filter
    // again on a widget merely moves it to the front, so returning to a field does not stack up
    // filters.
    connect(qApp, &QApplication::focusChanged, this, [this, keysFirst](QWidget*, QWidget* aNow) {
        if (aNow && isAncestorOf(aNow))
            aNow->installEventFilter(keysFirst);
    });
}

void TWavEditor::ShowFailure(const std::string& aReason)
{
    QMessageBox::warning(this, windowTitle(),
                         texts->Text("ErrOperationFailed") + "\n\n" + QString::fromStdString(aReason));
}

// Returns true when the command may go on: at once for a mono document or with both channels
// selected, otherwise only after a Yes, which also selects both channels. After a No the channel
// selection stays as it was.
bool TWavEditor::ConfirmBothChannels()
{
    if (!Wav->Stereo || (IsChannelSelected(0) && IsChannelSelected(1)))
        return true;
    const TCheckBoxMessage message{texts->Text("QueryChnSelectCutPaste"), windowTitle(), QMessageBox::Question,
                                   QMessageBox::Yes | QMessageBox::No, texts->Text("DontShowThisAgain")};
    if (RememberedMessageBox(this, message, {ConfigFileName(), EditorSection, "QueryChannelSelectCutPaste"},
                             QMessageBox::Yes, true) != QMessageBox::Yes)
        return false;
    waveView->SetChannelSelect(0, true);
    waveView->SetChannelSelect(1, true);
    return true;
}

bool TWavEditor::AskDelete(const char* aTextKey, const char* aIniKey)
{
    const TCheckBoxMessage message{texts->Text(aTextKey) + " ?", texts->Text("Question"), QMessageBox::Question,
                                   QMessageBox::Yes | QMessageBox::No, texts->Text("DontShowThisAgain")};
    return RememberedMessageBox(this, message, {ConfigFileName(), EditorSection, aIniKey}, QMessageBox::Yes, true) ==
           QMessageBox::Yes;
}

void TWavEditor::BtnSelectAllClick()
{
    // Both ends of a selection are included: 1000 frames give 0 to 999.
    SetSelection(0, Wav->NumSamples - 1, false);
    ShowStatus({}, 0);
    UpdateControls(true);
}

// The selection is made and the controls are updated while the Editor page is the active one,
// since the enable table depends on the page; the Filter page comes back last.
void TWavEditor::BtnSelectAll2Click()
{
    GoToPage(TEditorPage::Editor);
    BtnSelectAllClick();
    GoToPage(TEditorPage::Filter);
}

// The commands run here switch the controls off and may return early from several places. They
// rely on this method to switch the controls on again, whether they finished, failed or were
// declined.
void TWavEditor::RunOnBothChannels(const std::function<void()>& aCommand)
{
    if (ConfirmBothChannels())
        aCommand();
    UpdateControls(true);
    ShowStatus({}, 0);
}

void TWavEditor::BtnCutClick()
{
    RunOnBothChannels([this] { ClipboardCommand(true, true); });
}
void TWavEditor::BtnCopyClick()
{
    RunOnBothChannels([this] { ClipboardCommand(true, false); });
}
void TWavEditor::BtnDeleteClick()
{
    RunOnBothChannels([this] { ClipboardCommand(false, true); });
}
void TWavEditor::BtnPasteClick()
{
    RunOnBothChannels([this] { PasteClipboard(); });
}

void TWavEditor::BtnDeleteClipBoardClick()
{
    if (ClipBoard && AskDelete("AskDeleteClipBoard", "QueryDeleteClipBoard"))
        ClipBoard->Clear();
    UpdateControls(true);
    ShowStatus({}, 0);
    Notify(Callbacks.OnUpdateMainControls);
}

void TWavEditor::BtnDeleteUndoBoardClick()
{
    if (AskDelete("AskDeleteUndoBoard", "QueryDeleteUndoBoard"))
        ClearUndo();
    UpdateControls(true);
    ShowStatus({}, 0);
    Notify(Callbacks.OnUpdateMainControls);
}

// Copy and cut together make a cut, copy alone leaves the document unchanged, and cut alone
// deletes without filling the clipboard. The callers go through RunOnBothChannels, which enables
// the controls again after every early return here.
void TWavEditor::ClipboardCommand(bool aCopy, bool aCut)
{
    UpdateControls(false);
    if (!ClipBoard || Wav->NumSamples <= 0)
        return;
    int64_t start = 0, stop = 0;
    GetSelection(start, stop);
    // The view range is read before the document changes, because both the undo step and the zoom
    // after a cut need the old one.
    const int64_t viewStart = waveView->GetViewStart(), viewStop = waveView->GetViewStop();
    TRangeJob job = RangeJob();
    // Only a command that removes frames needs an undo step, and only with undo switched on. The
    // flag is kept so that a later failure drops this command's step and not an older one.
    const bool stepTaken = aCut && Cfg->Undo > 0;
    if (stepTaken) {
        const TTaskResult saved = undo->SaveRange(*Wav, start, stop, viewStart, viewStop, true, job);
        if (saved == TTaskOutcome::Failed)
            ShowFailure(saved.Reason());
        // Without a saved step nothing is removed. A failure has been reported above, while any
        // other unfinished outcome ends quietly.
        if (saved != TTaskOutcome::Done)
            return;
    }
    const TRangeResult result = !aCopy ? ClipBoard->DeleteRange(*Wav, start, stop, job)
                                : aCut ? ClipBoard->Cut(*Wav, start, stop, job)
                                       : ClipBoard->Copy(*Wav, start, stop, job);
    ShowStatus({}, 0);
    if (result.Frames == RangeCopyFailed || result.Frames == RangeCutStopped) {
        // A stopped or failed cut has left the document as it was: its undo step goes.
        if (stepTaken)
            undo->DropLastStep();
        if (result.Task == TTaskOutcome::Failed)
            ShowFailure(result.Task.Reason());
        return;
    }
    if (!aCut)
        return;
    const int64_t length = Wav->NumSamples;
    // Frames after the cut move down, so the old cursor may lie past the new end. With 1000 frames
    // left, a cursor at 1200 goes to 999.
    const int64_t cursor = std::min(waveView->CursorFrame(), length - 1);
    waveView->SetSelection(-1, -1);
    waveView->SetNumSamples(length);
    waveView->SetCursor(cursor);
    Wav->Store->Flush();
    if (length <= 0) {
        waveView->Zoom().ZoomOutFull();
    } else {
        // The left edge of the view stays and the right edge moves in by the frames removed. A
        // view of 1000 to 5000 becomes 1000 to 3500 after a cut of 1500; after a cut of 4500 the
        // result, 500, is below the start, so 1000 to 1010 is asked for.
        const int64_t newStop = viewStop - result.Frames;
        waveView->Zoom().ZoomToRange(viewStart, newStop > viewStart ? newStop : viewStart + 10);
        waveView->SetSelection(-1, -1);
    }
    // The fields are written from the view's selection, so this must follow its removal; otherwise
    // they would go on showing the range that was cut.
    ShowSelectionStart();
    ShowSelectionStop();
    Notify(Callbacks.OnLengthChanged);
}

void TWavEditor::PasteClipboard()
{
    UpdateControls(false);
    if (!ClipboardHolds())
        return;
    const int64_t length = Wav->NumSamples;
    const int64_t cursor = waveView->CursorFrame();
    // A cursor on the last frame means appending, as no cursor position lies behind that frame.
    // With 1000 frames, a cursor at 999 pastes at 1000 and one at 400 pastes at 400; an empty
    // document gives 0.
    const int64_t at = cursor >= length - 1 ? length : cursor;
    const int64_t count = ClipBoard->Length();
    const bool stepTaken = Cfg->Undo > 0;
    // The step is opened before the paste with the range the new frames are to take: 300 frames at
    // 400 give 400 to 699.
    if (stepTaken)
        undo->BeginStep(*Wav, at, at + count - 1, waveView->GetViewStart(), waveView->GetViewStop());
    PrepareViewForInsert(count);
    TRangeJob job = RangeJob();
    const TRangeResult result = ClipBoard->Paste(*Wav, at, job);
    if (result.Task != TTaskOutcome::Done) {
        if (stepTaken)
            undo->DropLastStep();
        // PrepareViewForInsert has already told the view of the greater length, so a failed paste
        // must set it back to the document's real one.
        waveView->SetNumSamples(Wav->NumSamples);
        ShowFailure(result.Task.Reason());
        return;
    }
    // The growth of the document is measured rather than taken from the clipboard's length, so the
    // new selection covers what was really inserted.
    FinishInsert(at, Wav->NumSamples - length);
}

// Makes room in the view before the frames exist. With 1000 frames, a view of 200 to 600 and 300
// frames to insert, the length becomes 1300 and the view 200 to 900; the right edge is capped at
// the last frame, 1299.
void TWavEditor::PrepareViewForInsert(int64_t aFrames)
{
    const int64_t viewStart = waveView->GetViewStart(), viewStop = waveView->GetViewStop();
    const int64_t length = Wav->NumSamples + aFrames;
    waveView->SetNumSamples(length);
    waveView->Zoom().ZoomToRange(std::max<int64_t>(viewStart, 0), std::min(viewStop + aFrames, length - 1));
}

// Brings the view, fields and listeners into line with the grown document. The view takes the
// format and length first, then the selection, and the fields are filled from that selection
// afterwards.
void TWavEditor::FinishInsert(int64_t aAt, int64_t aFrames)
{
    Wav->Store->Flush();
    // The document's channel count may differ from what the view shows once the insert is done, so
    // the view and its channel buttons follow it.
    if (waveView->Stereo() != Wav->Stereo) {
        waveView->SetStereo(Wav->Stereo);
        waveView->SetChannelButtonsVisible(Wav->Stereo);
    }
    waveView->SetSampleRate(Wav->Frequency);
    waveView->SetNumSamples(Wav->NumSamples);
    waveView->SetSelection(aAt, aAt + aFrames - 1);
    waveView->RedrawWave();
    ShowStatus({}, 0);
    ShowSelectionStart();
    ShowSelectionStop();
    SetCursorPosition(aAt);
    NotifyPosition();
    Notify(Callbacks.OnLengthChanged);
    UpdateControls(true);
}

// The undo store changes the document and fills in the selection and view to restore, which are
// used only when the task is done. A failure is reported, any other outcome is silent, and the
// controls come back in every case.
void TWavEditor::UndoRedo(bool aRedo)
{
    UpdateControls(false);
    TUndoSelection selection;
    TRangeJob job = RangeJob();
    const TTaskResult result = aRedo ? undo->Redo(*Wav, job, selection) : undo->Undo(*Wav, job, selection);
    if (result == TTaskOutcome::Done) {
        const int64_t length = Wav->NumSamples;
        // A step may point past the end of the restored document. With a length of 1000 and a
        // start of 1000, the cursor goes to 999 and nothing is selected.
        if (selection.Start >= length) {
            selection.Start = length - 1;
            selection.Reselect = false;
        }
        waveView->SetNumSamples(length);
        waveView->Zoom().ZoomToRange(selection.ViewStart, selection.ViewStop);
        waveView->SetSelection(-1, -1);
        Wav->Store->Flush();
        if (selection.Reselect)
            waveView->SetSelection(selection.Start, selection.Stop);
        SetCursorPosition(selection.Start);
        ShowSelectionStart();
        ShowSelectionStop();
        NotifyPosition();
        Notify(Callbacks.OnLengthChanged);
    } else if (result == TTaskOutcome::Failed) {
        ShowFailure(result.Reason());
    }
    UpdateControls(true);
    ShowStatus({}, 0);
}

// A key or menu entry thus obeys the same conditions as the button itself. The controls are
// updated even when the button was disabled and nothing ran.
void TWavEditor::PressIfEnabled(QAbstractButton* aButton)
{
    if (aButton->isEnabled())
        aButton->click();
    UpdateControls(true);
}

void TWavEditor::MenuSelectNone()
{
    SetSelection(-1, -1, false);
    UpdateControls(true);
}

void TWavEditor::BtnSplitLRClick()
{
    // The work is left to the callback, with the two check boxes as they stand at the click;
    // without a callback the click does nothing.
    if (Callbacks.OnSplitChannels)
        Callbacks.OnSplitChannels(*this, ui.cbSplitLRStereo->isChecked(), ui.cbSplitLRMonoDiff->isChecked());
}
