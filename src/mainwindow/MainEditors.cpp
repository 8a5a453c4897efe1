// Editor mode: one editor window per slot being edited, which slot is current, and how the
// playback chain follows it.
#include "mainwindow/MainDocuments.h"

#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"

#include "controls/MenuStylerXP.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "controls/WindowOnScreen.h"
#include "devices/PlayEngine.h"
#include "devices/SlotTime.h"
#include "editor/ArvClipBoard.h"
#include "editor/WavEditor.h"
#include "mainwindow/MainMessages.h"
#include "recorder/NumberedFileName.h"
#include "mainwindow/WindowRoutines.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

#include <algorithm>
#include <utility>

// Keeps at most one editor per document slot and lets the playback chain and the window's texts
// follow the current slot, chiefly through SelectSlot. SetEditorMode sets the Edit button and runs
// BtnEditClick, which opens an editor through ShowEditor or closes them through CloseAllEditors. A
// closing editor reports to EditorClose, which empties its slot and turns to another editor or,
// after the last one, leaves editor mode and posts a message to load the file again. As that path
// leads back into BtnEditClick, editClickRunning keeps it from running twice.
TWavEditor* TMainDocuments::SlotEditor(int aSlot) const { return editors.at(size_t(aSlot)); }

bool TMainDocuments::AnyEditor() const
{
    // The table holds QPointers, which turn null when their editor is deleted, so a destroyed
    // editor does not count.
    return std::any_of(editors.begin(), editors.end(), [](const auto& aEditor) { return aEditor != nullptr; });
}

QString TMainDocuments::ClearClipboardQuestion() const
{
    return window.Texts().Text("TheEditorClipboardStillContainsData") + " " + window.Texts().Text("Delete") + " ?";
}

// Builds missing peaks in small steps, one editor per call, taking the slots in turn. True means
// that no open editor had peaks outstanding or that the editor chosen finished in this call.
bool TMainDocuments::CompletePeaks(int aBudgetMs)
{
    // The editor found gets its step here: a view whose peaks are complete answers at once.
    TWavEditor* editor = nullptr;
    for (int passed = 0; passed < TDocumentSlots::Count && !editor; ++passed) {
        // The search starts after the slot reached last time, so one long document cannot hold up
        // the others; after the last slot it wraps to 0.
        peakCursor = (peakCursor + 1) % TDocumentSlots::Count;
        TWavEditor* candidate = SlotEditor(peakCursor);
        if (candidate && !candidate->PeaksReady())
            editor = candidate;
    }
    if (!editor)
        return true;
    if (aBudgetMs <= 0) {
        if (editor->PeaksReady())
            return true;
        // Only a call without a budget that leaves work open restarts this clock. For the next 500
        // ms, calls with a budget return false below and leave the work to such calls.
        lastPeakStep.start();
        return false;
    }
    if (lastPeakStep.isValid() && lastPeakStep.elapsed() < 500)
        return false;
    QElapsedTimer budget;
    budget.start();
    // The time is checked between steps, so a single long step can exceed the budget.
    while (budget.elapsed() < aBudgetMs)
        if (editor->PeaksReady())
            return true;
    return false;
}

int TMainDocuments::EditorSlot(const TWavEditor& aEditor) const
{
    // Compares addresses. An editor that EditorClose has taken out of the table gives -1, which
    // callers must test before using it as an index.
    for (int slot = 0; slot < TDocumentSlots::Count; ++slot)
        if (editors[size_t(slot)] == &aEditor)
            return slot;
    return -1;
}

// Brings the current slot's editor to the front or creates it, then places it, binds its document
// and sets the controls.
void TMainDocuments::ShowEditor()
{
    const int slot = documentSlots.Current;
    TWav& wav = documentSlots.CurrentSlot();
    TWavEditor* editor = SlotEditor(slot);
    const bool existed = editor != nullptr;
    QRect rect;
    if (existed) {
        editor->raise();
        window.MDIClient()->setActiveSubWindow(editor);
        editor->UpdateCaption();
    } else {
        TMDIPlacement& placement = EditorPlacements[size_t(slot)];
        // A pending placement serves one new editor only and is cleared once taken; without a
        // width and height the slot's remembered place stays.
        if (pendingPlacement.Width > 0 && pendingPlacement.Height > 0) {
            placement = pendingPlacement;
            pendingPlacement = {};
        }
        // Otherwise the rectangle stays empty, and the size test further down picks the default
        // place.
        const bool placed = restoringEditorHistory || cfg.SaveMDIPositions;
        if (placed)
            rect = QRect(placement.Left, placement.Top, placement.Width, placement.Height);
        editor = new TWavEditor(window.MDIClient(), rect);   // the document area owns it
        window.MDIClient()->addSubWindow(editor);
        // Entered before the callbacks can fire, since their handlers find the slot through this
        // table.
        editors[size_t(slot)] = editor;
        editor->Tag = slot;
        editor->Cfg = &cfg;
        editor->Wav = &wav;
        editor->MenuStyler = window.MenuStyler();
        editor->ClipBoard = clipBoard.get();
        AssignEditorCallbacks(*editor);
        editor->BindDocument(false);
    }
    editor->SetCursorPosition(wav.Position);
    // The editors of the last run take their own states (RestoreEditorHistory).
    if ((EditorWindowState & Qt::WindowMaximized) && !restoringEditorHistory) {
        editor->showMaximized();
    } else {
        editor->show();
        // The document area places a window as it is shown: the editor's place is applied after,
        // a remembered one kept inside the area, a new one large enough to work in. Beside a
        // maximised editor the area maximises the new one too; a place given to it then would
        // leave it maximised without its title bar and deaf to its maximise button.
        const QSize area = window.MDIClient()->viewport()->size();
        // The new window is already in the list, so the count less one is its place in the
        // cascade: the third window gets 2.
        if (!existed && !editor->isMaximized())
            editor->setGeometry(rect.width() > 0 && rect.height() > 0
                                    ? FitFrameIntoArea(rect, QRect(QPoint(0, 0), area))
                                    : DefaultEditorRect(area, int(window.MDIClient()->subWindowList().size()) - 1));
    }
    window.UpdateControlStates(false);
    if (documentSlots.NewDocumentPending && wav.NumSamples > 0) {
        documentSlots.EditorMode = true;
        documentSlots.NewDocumentPending = false;
        editor->BindDocument(true);
    } else if (!existed) {
        // An editor that already holds its document keeps it: reattaching would empty the store.
        AttachDocumentToEditor();
    }
    window.UpdateControlStates(true);
    // The question comes last in the condition, so it appears only when the rest holds. Yes
    // changes the depth noted for the document and marks it changed; no samples are converted
    // here.
    if (wav.FileFormat == 1 && wav.BitsPerSample < 16 && SlotEditor(slot) &&
        QMessageBox::question(&window.Window(), window.Texts().Text("Question"),
                              window.Texts().Text("AskCvtTo16Bit") + " ?") == QMessageBox::Yes) {
        wav.BitsPerSample = 16;
        wav.Modified = true;
    }
}

void TMainDocuments::CascadeEditors()
{
    const QSize area = window.MDIClient()->viewport()->size();
    int index = 0;
    for (QMdiSubWindow* editor : window.MDIClient()->subWindowList())
        if (!editor->isMaximized() && !editor->isMinimized())
            editor->setGeometry(DefaultEditorRect(area, index++));
}

void TMainDocuments::SetEditorMode(bool aOn)
{
    if (btnEdit->Down() != aOn)
        btnEdit->SetDown(aOn);
    // Called even when the button already stood right: switching on again brings the current
    // editor to the front.
    BtnEditClick();
    window.PostUpdateMenuChecks();
}

void TMainDocuments::BtnEditClick()
{
    // Closing the last editor calls SetEditorMode(false) while CloseAllEditors is still running
    // below; that inner call ends here and the outer one finishes the work.
    if (editClickRunning)
        return;
    editClickRunning = true;
    playback.StopAll();
    if (btnEdit->Down()) {
        // A new document is made only when the slot has nothing to edit: no editor mode, no new
        // document waiting and no loader.
        if (!documentSlots.EditorMode && !documentSlots.NewDocumentPending && !documentSlots.PlayerLoader())
            BtnNewClick();
        TWav& wav = documentSlots.CurrentSlot();
        if (QString::fromStdString(wav.FileName) == window.Texts().Text("NewFile")) {
            wav.FileName = NextNumberedFileName(documentSlots.Current, false, 0, nullptr);
            wav.FileType = 1;
            wav.FileFormat = 1;
        }
        ShowEditor();
    } else {
        CloseAllEditors();
        // An editor may refuse to close. The button then goes down again, and editor mode stays on
        // with it.
        if (AnyEditor())
            btnEdit->SetDown(true);
        documentSlots.EditorMode = btnEdit->Down();
        TWav& wav = documentSlots.CurrentSlot();
        // A name with no file on disk, such as that of a new document never saved, is of no use to
        // the player and is dropped.
        if (!documentSlots.EditorMode && !QFileInfo::exists(QString::fromStdString(wav.FileName))) {
            wav.FileType = 0;
            wav.FileFormat = 0;
            wav.FileName.clear();
        }
    }
    window.UpdateInfoTexts();
    editClickRunning = false;
}

void TMainDocuments::CloseAllEditors()
{
    for (QPointer<TWavEditor>& editor : editors) {
        if (!editor)
            continue;
        // Each editor is brought to the front before it closes, so a question about its changes
        // appears over the right document.
        if (window.MDIClient()->activeSubWindow() != editor) {
            window.MDIClient()->setActiveSubWindow(editor);
            QApplication::processEvents();
        }
        // Tested again, because the events just handled may have deleted the editor. One refusal
        // ends the loop and leaves the remaining editors open.
        if (editor && !editor->close())
            return;
        editor = nullptr;   // closed: it goes once the events are done
    }
}

// Playback stops before the slot changes and resumes on the new one. Choosing the current slot
// again returns at once, so it does not interrupt playback.
void TMainDocuments::SelectSlot(int aSlot)
{
    if (aSlot == documentSlots.Current)
        return;
    const bool wasPlaying = playback.Playing();
    if (wasPlaying)
        playback.StopPlayback();
    documentSlots.Current = aSlot;
    playback.TakeDocumentLength();
    // Zero holds for a slot without an editor; otherwise the editor's cursor replaces it.
    playback.SetPlayTime(0);
    if (const TWavEditor* editor = SlotEditor(aSlot))
        playback.SetPlayTime(editor->GetCursorPositionMs());
    playback.BindSlotToPlayChain();
    window.UpdateInfoTexts();
    window.UpdateControlStates(window.ControlsEnabled());
    if (wasPlaying)
        playback.PostPlayAgain();
}

void TMainDocuments::MakeEditorCurrent(TWavEditor& aEditor)
{
    window.Window().raise();
    window.Window().activateWindow();
    window.MDIClient()->setActiveSubWindow(&aEditor);
    // If the activation has already selected the slot, SelectSlot has nothing left to do.
    if (const int slot = EditorSlot(aEditor); slot >= 0)
        SelectSlot(slot);
}

void TMainDocuments::EditorClose(TWavEditor& aSender)
{
    int64_t position = 0;
    std::string name;
    if (const int slot = EditorSlot(aSender); slot >= 0) {
        // The geometry of a maximised or minimised window is not its normal place, so the last one
        // remembered is kept.
        if (cfg.SaveMDIPositions && aSender.windowState() == Qt::WindowNoState) {
            const QRect rect = aSender.geometry();
            EditorPlacements[size_t(slot)] = {rect.left(), rect.top(), rect.width(), rect.height()};
        }
        const TWav& wav = documentSlots.Slot(slot);
        // Position and name are copied out before EmptySlot, since the reload at the end needs
        // them.
        position = wav.Position;
        name = wav.FileName;
        // Out of the table first, so the search below cannot choose the editor that is closing.
        editors[size_t(slot)] = nullptr;
        documentSlots.EmptySlot(slot);
    }
    for (int slot = 0; slot < TDocumentSlots::Count; ++slot) {
        if (TWavEditor* editor = SlotEditor(slot)) {
            MakeEditorCurrent(*editor);
            return;
        }
    }
    if (playback.Playing())
        playback.StopPlayback();
    documentSlots.Current = 0;
    documentSlots.EmptySlot(0);
    // The name goes back into the emptied slot because BtnEditClick checks whether that file
    // exists, and clears the name if it does not.
    documentSlots.CurrentSlot().FileName = name;
    SetEditorMode(false);
    window.UpdateControlStates(true);
    // WParam 0: asked as usual (no remote command or scheduled recording could silence it yet).
    reloadFileName = name;
    if (!name.empty())
        PostMainMessage(&window.Window(), MainMessage::ReloadClosedDocument, 0, position);
    else
        PostMainMessage(&window.Window(), MainMessage::AskClearClipboard, 0);
}

void TMainDocuments::WmAskClearClipboard(bool aWithoutAsking)
{
    // With no clipboard or an empty one there is nothing to ask about, even when asking is
    // allowed.
    if (!clipBoard || clipBoard->Length() == 0)
        return;
    if (aWithoutAsking || QMessageBox::question(&window.Window(), window.Texts().Text("Question"),
                                                ClearClipboardQuestion()) == QMessageBox::Yes)
        clipBoard->Clear();
}

void TMainDocuments::WmReloadClosedDocument(bool aSilent, int64_t aPosition)
{
    // Takes the name and empties the field in one step, so a second message finds no name and
    // loads nothing.
    const std::string name = std::exchange(reloadFileName, {});
    // The position is restored only after a successful load, and EditorPositionChanged limits it
    // to the length of the loaded document.
    if (!window.Closing() && !name.empty() && LoadDocument(name, false, !aSilent))
        EditorPositionChanged(aPosition);
}
