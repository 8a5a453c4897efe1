// The editor window's pages and what it does with the events of its wave view.
#include "controls/SettingsNotWritten.h"
#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorFormatPages.h"
#include "editor/WavEditorTrackMode.h"
#include "editor/WavEditorTrackProcessor.h"
#include "editor/WavEditorVolumePage.h"
#include "effects/loudness/ArvLoudness.h"
#include "filters/catalogue/DlgFilter.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr std::array PageOrder = {TEditorPage::Wizard, TEditorPage::Editor,   TEditorPage::Filter, TEditorPage::VolCtrl,
                                  TEditorPage::FmtCvt, TEditorPage::FmtSpeed, TEditorPage::Extra,  TEditorPage::TrkPro};

}   // namespace

QWidget* TWavEditor::Page(TEditorPage aPage) const
{
    // The enum's value is the index here, so this table, PageOrder and the declaration order of
    // TEditorPage must agree. A page inserted in only one of them would shift the later pages to a
    // neighbour's widget.
    const std::array<QWidget*, PageOrder.size()> pages = {ui.TabWizard, ui.TabEditor,   ui.TabFilter, ui.TabVolCtrl,
                                                          ui.TabFmtCvt, ui.TabFmtSpeed, ui.TabExtra,  ui.TabTrkPro};
    return pages[size_t(aPage)];
}

TEditorPage TWavEditor::ActivePage() const
{
    // A current widget that is none of the listed pages counts as the editor page.
    for (TEditorPage page : PageOrder)
        if (Page(page) == ui.pgc->currentWidget())
            return page;
    return TEditorPage::Editor;
}

bool TWavEditor::IsEditorPageActive() const { return ActivePage() == TEditorPage::Editor; }

bool TWavEditor::PageChangeAllowed() const
{
    // The speed preview plays what its page shows: the page stays until the preview is released.
    return !Wav || !(Wav->Playing || Wav->Recording || formatPages->PreviewRunning());
}

bool TWavEditor::GoToPage(TEditorPage aPage)
{
    // At this point the tab widget still shows the old page, so its current widget is the one to
    // be left. pgcChange runs after the switch and has to ask about currentPage instead.
    if (!PageChangeAllowed() || !trackProcessor->LeavingAllowed(ui.pgc->currentWidget()))
        return false;
    ui.pgc->setCurrentWidget(Page(aPage));
    return true;
}

// Called with the tab widget already on aIndex, while currentPage still holds the page that was
// left. From tab 1 to tab 4, an allowed change ends with previousPage 1 and currentPage 4; a
// refused one sets the tab back to 1 and leaves both fields alone.
void TWavEditor::pgcChange(int aIndex)
{
    if (revertingPage)
        return;
    if (!PageChangeAllowed() || !trackProcessor->LeavingAllowed(ui.pgc->widget(currentPage))) {
        // Refused silently: the page that was active stays.
        revertingPage = true;
        // Setting the index back signals another page change from within this call; revertingPage
        // makes the nested call return at once, before it can check or record anything.
        ui.pgc->setCurrentIndex(currentPage);
        revertingPage = false;
        return;
    }
    previousPage = currentPage;
    currentPage = aIndex;
    PageEntered();
}

void TWavEditor::PageEntered()
{
    if (!Wav)
        return;
    const TEditorPage page = ActivePage();
    if (page != TEditorPage::Editor)
        waveView->TrackInfo().Hide();
    waveView->Zoom().EnableControls(page == TEditorPage::Editor);
    // The main controls need an update only when the editor page is entered or left: from the
    // editor to the filter page true meets false and Notify runs, from the filter to the volume
    // page both are false and it does not.
    const bool wasEditor = ui.pgc->widget(previousPage) == ui.TabEditor;
    if (wasEditor != (page == TEditorPage::Editor))
        Notify(Callbacks.OnUpdateMainControls);
    if (page == TEditorPage::Filter)
        CreateFilterDialog();
    if (page == TEditorPage::Extra)
        TabExtraResize();
    if (page == TEditorPage::FmtCvt || page == TEditorPage::FmtSpeed)
        formatPages->PageEntered(page == TEditorPage::FmtSpeed);
    if (page == TEditorPage::TrkPro || page == TEditorPage::Editor)
        trackProcessor->PageEntered();
    UpdateControlsSilently(ControlsEnabled);
    ShowStatus({}, 0);
}

void TWavEditor::CreateFilterDialog()
{
    if (filterDialog)
        return;
    filterDialog = new TDlgFilter(ui.TabFilter);
    // The cast is unchecked: TabFilter must have a QVBoxLayout. Index 0 puts the dialog above what
    // the layout already holds, and stretch 1 lets it take the spare height.
    static_cast<QVBoxLayout*>(ui.TabFilter->layout())->insertWidget(0, filterDialog, 1);
    filterDialog->Document = Wav;
    filterDialog->OnApply = [this] { ApplyFilter(); };
    filterDialog->OnSelectAll = [this] { FilterWholeDocument(); };
    filterDialog->SetFilterWindowsVisible(Cfg->FilterWindowsVisible);
    filterDialog->show();
}

void TWavEditor::ChannelSelect(int aChannel, bool aDown)
{
    volumePage->Loudness().SetChannelEnabled(aChannel, aDown);
    if (Callbacks.OnChannelSelectChanged)
        Callbacks.OnChannelSelectChanged(*this, aChannel, aDown);
}

// moveMenuFrame links this click with MoveWorkRange; -1 means that no menu is pending. A click at
// frame 5000 inside the selection stores 5000 and opens the menu. If that closes without a choice,
// the next click inside finds 5000, resets it to -1 and opens nothing.
void TWavEditor::WaveMouseDown(int /*aX*/, bool aInsideSelection, int64_t aFrame, int /*aY*/)
{
    if (Wav->Playing || Wav->Recording)
        return;
    if (!aInsideSelection) {
        waveView->setFocus(Qt::MouseFocusReason);
        return;
    }
    // A click that closed the menu without a choice does not open it again.
    const int64_t menuFrame = moveMenuFrame;
    moveMenuFrame = -1;
    if (menuFrame >= 0)
        return;
    SetCursorPosition(aFrame);
    moveMenuFrame = aFrame;
    ui.MoveWorkRangePopupMenu->popup(QCursor::pos());
}

void TWavEditor::MoveWorkRange(QAction* aChosen)
{
    // Taken and cleared first, so that each way out leaves no pending frame and the next click can
    // open the menu.
    const int64_t frame = moveMenuFrame;
    moveMenuFrame = -1;
    if (aChosen == ui.MnuMoveDontShowAgain) {
        MnuMoveDontShowAgainClick();
        return;
    }
    if (frame < 0)
        return;
    if (aChosen == ui.MnuMoveMarkStart)
        SetSelection(frame, waveView->GetSelStop(), false);
    else if (aChosen == ui.MnuMoveMarkStop)
        SetSelection(waveView->GetSelStart(), frame, false);
    else if (aChosen == ui.MnuRemoveMark)
        SetSelection(-1, -1, false);
    SelectionChanged();
}

void TWavEditor::MnuMoveDontShowAgainClick()
{
    Cfg->WorkRangeContextMenu = false;
    waveView->EdgeMenu = false;
    SaveConfigReported(this, *Cfg);
    Notify(Callbacks.OnSettingsChanged);
}

void TWavEditor::WaveRightClick(int /*aX*/, int /*aY*/)
{
    if (trackMode->ExpressTrackMode || (trackProcessor->TrackMode && !trackProcessor->TrackModeDisabled)) {
        trackMode->PopUpMenu(QCursor::pos());
        return;
    }
    ui.PopMnuCut->setEnabled(ui.BtnCut->isEnabled());
    ui.PopMnuCopy->setEnabled(ui.BtnCopy->isEnabled());
    ui.PopMnuPaste->setEnabled(ui.BtnPaste->isEnabled());
    ui.PopMnuDelete->setEnabled(ui.BtnDelete->isEnabled());
    ui.PopMnuSaveAs->setEnabled(bool(Callbacks.OnSaveDocumentAs));
    // The editing commands decide the menu: with one of them enabled the full menu opens, with
    // none the save-as menu, and that only where a save callback is set.
    if (ui.BtnCut->isEnabled() || ui.BtnCopy->isEnabled() || ui.BtnPaste->isEnabled() || ui.BtnDelete->isEnabled())
        ui.CopyCutPastePopupMenu->popup(QCursor::pos());
    else if (Callbacks.OnSaveDocumentAs)
        ui.SaveAsPopupMenu->popup(QCursor::pos());
}

void TWavEditor::WaveDblClick()
{
    if (ui.BtnSelectAll->isEnabled())
        BtnSelectAllClick();
}

void TWavEditor::SelectionChanged()
{
    trackMode->ExpressSelectionChanged();
    // A true result ends the method before TakeSelection, so a refused range is neither shown as
    // the new one nor handed to the current track.
    if (trackProcessor->SelectionChanged())
        return;   // too short: the current track's range came back
    ShowSelectionStart();
    ShowSelectionStop();
    trackProcessor->TakeSelection();
    UpdateControls(true);
    ShowStatus({}, 0);
    Notify(Callbacks.OnUpdateMainControls);
}
