// The editor window's pages and what it does with the events of its wave view.
#include "controls/SettingsNotWritten.h"
#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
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

constexpr std::array PageOrder = {TEditorPage::Wizard,   TEditorPage::Editor, TEditorPage::Filter,
                                  TEditorPage::VolCtrl,  TEditorPage::FmtCvt, TEditorPage::FmtSpeed,
                                  TEditorPage::Extra,    TEditorPage::TrkPro};

}   // namespace

QWidget* TWavEditor::Page(TEditorPage aPage) const
{
    const std::array<QWidget*, PageOrder.size()> pages = {TabWizard,  TabEditor,   TabFilter, TabVolCtrl,
                                                          TabFmtCvt, TabFmtSpeed, TabExtra,  TabTrkPro};
    return pages[size_t(aPage)];
}

TEditorPage TWavEditor::ActivePage() const
{
    for (TEditorPage page : PageOrder)
        if (Page(page) == pgc->currentWidget())
            return page;
    return TEditorPage::Editor;
}

bool TWavEditor::IsEditorPageActive() const { return ActivePage() == TEditorPage::Editor; }

bool TWavEditor::PageChangeAllowed() const { return !Wav || !(Wav->Playing || Wav->Recording); }

bool TWavEditor::GoToPage(TEditorPage aPage)
{
    if (!PageChangeAllowed())
        return false;
    pgc->setCurrentWidget(Page(aPage));
    return true;
}

void TWavEditor::pgcChange(int aIndex)
{
    if (revertingPage)
        return;
    if (!PageChangeAllowed()) {
        // Refused silently: the page that was active stays.
        revertingPage = true;
        pgc->setCurrentIndex(currentPage);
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
        waveView->HideTrackInfo();
    waveView->EnableZoomControls(page == TEditorPage::Editor);
    const bool wasEditor = pgc->widget(previousPage) == TabEditor;
    if (wasEditor != (page == TEditorPage::Editor))
        Notify(Callbacks.OnUpdateMainControls);
    if (page == TEditorPage::Filter)
        CreateFilterDialog();
    if (page == TEditorPage::Extra)
        TabExtraResize();
    UpdateControlsSilently(ControlsEnabled);
    ShowStatus({}, 0);
}

void TWavEditor::CreateFilterDialog()
{
    if (filterDialog)
        return;
    filterDialog = new TDlgFilter(TabFilter);
    static_cast<QVBoxLayout*>(TabFilter->layout())->insertWidget(0, filterDialog, 1);
    filterDialog->Document = Wav;
    filterDialog->OnApply = [this] { ApplyFilter(); };
    filterDialog->OnSelectAll = [this] { FilterWholeDocument(); };
    filterDialog->SetFilterWindowsVisible(Cfg->FilterWindowsVisible);
    filterDialog->show();
}

void TWavEditor::ChannelSelect(int aChannel, bool aDown)
{
    loudness->SetChannelEnabled(aChannel, aDown);
    if (Callbacks.OnChannelSelectChanged)
        Callbacks.OnChannelSelectChanged(*this, aChannel, aDown);
}

void TWavEditor::WaveMouseDown(int /*aX*/, bool aInsideSelection, int64_t aFrame, int /*aY*/)
{
    if (Wav->Playing || Wav->Recording)
        return;
    if (!aInsideSelection) {
        if (edFrom->isEnabled())
            edFrom->setFocus();
        return;
    }
    // A click that closed the menu without a choice does not open it again.
    const int64_t menuFrame = moveMenuFrame;
    moveMenuFrame = -1;
    if (menuFrame >= 0)
        return;
    SetCursorPosition(aFrame);
    moveMenuFrame = aFrame;
    MoveWorkRangePopupMenu->popup(QCursor::pos());
}

void TWavEditor::MoveWorkRange(QAction* aChosen)
{
    const int64_t frame = moveMenuFrame;
    moveMenuFrame = -1;
    if (aChosen == MnuMoveDontShowAgain) {
        MnuMoveDontShowAgainClick();
        return;
    }
    if (frame < 0)
        return;
    if (aChosen == MnuMoveMarkStart)
        SetSelection(frame, waveView->GetSelStop(), false);
    else if (aChosen == MnuMoveMarkStop)
        SetSelection(waveView->GetSelStart(), frame, false);
    else if (aChosen == MnuRemoveMark)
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
    if (ExpressTrackMode) {
        trackMenuPoint = QCursor::pos();
        TrackAssiPopupMenu->popup(trackMenuPoint);
        return;
    }
    PopMnuCut->setEnabled(BtnCut->isEnabled());
    PopMnuCopy->setEnabled(BtnCopy->isEnabled());
    PopMnuPaste->setEnabled(BtnPaste->isEnabled());
    PopMnuDelete->setEnabled(BtnDelete->isEnabled());
    PopMnuSaveAs->setEnabled(bool(Callbacks.OnSaveDocumentAs));
    if (BtnCut->isEnabled() || BtnCopy->isEnabled() || BtnPaste->isEnabled() || BtnDelete->isEnabled())
        CopyCutPastePopupMenu->popup(QCursor::pos());
    else if (Callbacks.OnSaveDocumentAs)
        SaveAsPopupMenu->popup(QCursor::pos());
}

void TWavEditor::WaveDblClick()
{
    if (BtnSelectAll->isEnabled())
        BtnSelectAllClick();
}

void TWavEditor::SelectionChanged()
{
    ShowSelectionStart();
    ShowSelectionStop();
    UpdateControls(true);
    ShowStatus({}, 0);
    Notify(Callbacks.OnUpdateMainControls);
}
