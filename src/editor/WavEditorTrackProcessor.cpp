// The editor's track-processor mode. The processor owns the track list: every change the user
// makes on the view goes to it, and the view's marks are drawn from it.
#include "editor/WavEditorTrackProcessor.h"

#include "controls/CheckBoxMessageBox.h"
#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvEditSetTrackStartStop.h"
#include "editor/ArvEditorPreProcess.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "editor/ArvUndo.h"
#include "editor/TrackMarkRules.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorManualClick.h"
#include "editor/WavEditorTrackMode.h"
#include "editor/WavEditorWizardPage.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessor.h"
#include "trackprocessor/ArvTrackProcessorImportCDROMinfo.h"
#include "waveview/Canvas.h"
#include "waveview/WavSubEditor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int TrackModeGroup = 2;   // the button's own toggle group
constexpr int PopupDelayMs = 100;   // lets the button come up before it goes down under its menu

}   // namespace

// The processor's tracks as the list the mark rules change. A new track is one of the
// processor's own, so that the options, chains and song information stay with their tracks.
class TWavEditorTrackProcessor::TProcessorMarks final : public TTrackMarkList {
public:
    TProcessorMarks(const TWavEditor& aEditor, TTrackProcessorForm& aProcessor)
        : Rules(*this, {aEditor.Wav->Frequency, aEditor.Wav->NumSamples, aEditor.Cfg->TimeGrid, true}),
          processor(aProcessor)
    {
    }
    TTrackMarkRules Rules;

    int32_t Count() const override { return processor.TrackCount(); }
    void SetCount(int32_t aCount) override { processor.SetTrackCount(aCount); }
    TTrackMark Get(int32_t aIndex) const override
    {
        TTrackMark mark;
        processor.GetTrackRange(aIndex, mark.Start, mark.Stop);
        return mark;
    }
    void Set(int32_t aIndex, TTrackMark aMark) override { processor.SetTrackRange(aIndex, aMark.Start, aMark.Stop); }
    void Insert(int32_t aPlace) override { processor.InsertTrack(aPlace); }

private:
    TTrackProcessorForm& processor;
};

void TWavEditorTrackProcessor::BuildTrackProcessorPage()
{
    editor.ui.TabTrkPro = NewPage(editor.ui.pgc, "TabTrkPro", "#TabTrkPro");
    auto* dock = new QVBoxLayout(editor.ui.TabTrkPro);
    dock->setContentsMargins(0, 0, 0, 0);
    // The page shows only while a processor is docked.
    editor.ui.pgc->setTabVisible(editor.ui.pgc->indexOf(editor.ui.TabTrkPro), false);

    editor.ui.BtnTrackMode->SetGroupIndex(TrackModeGroup);
    editor.ui.BtnTrackMode->SetAllowAllUp(true);
    QObject::connect(editor.ui.BtnTrackMode, &QAbstractButton::clicked, &editor, [this] { BtnTrackModeClick(); });

    QMenu* popup = NamedComponent(new QMenu(&editor), "TrkProPopup");
    editor.ui.TrkProPopup = popup;
    editor.ui.MnuTrkProDisable = popup->addAction("#MnuTrkProDisable");
    editor.ui.MnuTrkProDisable->setObjectName("MnuTrkProDisable");
    editor.ui.MnuTrkProClose = popup->addAction("#MnuTrkProClose");
    editor.ui.MnuTrkProClose->setObjectName("MnuTrkProClose");
    QObject::connect(editor.ui.MnuTrkProDisable, &QAction::triggered, &editor, [this] { MnuTrkProDisableClick(); });
    QObject::connect(editor.ui.MnuTrkProClose, &QAction::triggered, &editor, [this] { MnuTrkProCloseClick(); });

    editor.ui.MnuBackToTrackProcessor = editor.ui.TrackAssiPopupMenu->addAction("#MnuBackToTrackProcessor");
    editor.ui.MnuBackToTrackProcessor->setObjectName("MnuBackToTrackProcessor");
    editor.ui.MnuBackToTrackProcessor->setVisible(false);
    QObject::connect(editor.ui.MnuBackToTrackProcessor, &QAction::triggered, &editor,
                     [this] { MnuBackToTrackProcessorClick(); });
    QObject::connect(editor.ui.BtnTrackAssi, &QAbstractButton::clicked, &editor, [this] { BtnTrackAssiClick(); });
}

TTrackProcessorForm* TWavEditorTrackProcessor::Processor() const { return trackProcessor; }
bool TWavEditorTrackProcessor::Open() const { return TrackMode && !TrackModeDisabled; }

bool TWavEditorTrackProcessor::ConfirmUndoLoss()
{
    if (!editor.undo->CanUndo())
        return true;
    const TCheckBoxMessage question{editor.texts->Text("MsgWarningSwitchBackToEditMode"), editor.texts->Text("caption"),
                                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                    editor.texts->Text("DontShowThisAgain")};
    return RememberedMessageBox(&editor, question, {ConfigFileName(), EditorSection, "QueryCanNotUndo2", {}},
                                QMessageBox::Yes, true) == QMessageBox::Yes;
}

void TWavEditorTrackProcessor::BtnTrackModeClick()
{
    TVclxToolBarButton& button = *editor.ui.BtnTrackMode;
    if (!button.Down()) {
        // The pressed button was clicked: it stays down and offers to disable or close.
        button.SetDown(true);
        QTimer::singleShot(PopupDelayMs, &editor, [this] {
            const QWidget& b = *editor.ui.BtnTrackMode;
            editor.ui.TrkProPopup->popup(b.mapToGlobal(QPoint(0, b.height())));
        });
        editor.ShowStatus({}, 0);
        return;
    }
    if (!ConfirmUndoLoss()) {
        button.SetDown(false);
        return;
    }
    TWavSubEditor& view = *editor.waveView;
    view.SetChannelSelect(0, true);
    view.SetChannelSelect(1, true);
    view.SetChannelButtonsVisible(false);
    editor.ClearUndo();
    if (trackProcessor) {
        TrackModeDisabled = false;
        editor.ui.BtnTrackAssi->setEnabled(true);
        trackProcessor->setEnabled(true);
        SetTrackMode(true);
        editor.GoToPage(TEditorPage::TrkPro);
        trackProcessor->NotifyTrackPageActive();
    } else {
        OpenTrackProcessor();
    }
    QTabWidget& pages = *editor.ui.pgc;
    pages.setTabText(pages.indexOf(editor.ui.TabTrkPro), editor.texts->Text("TabTrkPro"));
    editor.SetSelection(-1, -1, false);
    view.MouseSelect = false;
    view.EdgeMenu = false;
    if (trackProcessor)
        trackProcessor->setEnabled(true);
    editor.ShowSelectionStart();
    editor.ShowSelectionStop();
    view.setEnabled(TrackPageShown);
    TrackModeDisabled = false;
    editor.UpdateControls(true);
    editor.UpdateCaption();
    editor.ShowStatus({}, 0);
}

TWavEditorTrackProcessor::TWavEditorTrackProcessor(TWavEditor& aEditor) : editor(aEditor) {}

TWavEditorTrackProcessor::~TWavEditorTrackProcessor() = default;

void TWavEditorTrackProcessor::StartTrackProcessorFromCD(const TTrackProcessorImportCDROMinfo* aInfo)
{
    TrackStartMethod = 1;
    trackCDInfo = aInfo ? aInfo->Clone() : nullptr;
    PressTrackMode();
}

void TWavEditorTrackProcessor::StartTrackProcessor(int aMethod)
{
    TrackStartMethod = aMethod;
    trackCDInfo.reset();
    PressTrackMode();
}

void TWavEditorTrackProcessor::PressTrackMode()
{
    editor.BindDocument(false);
    editor.ui.BtnTrackMode->SetDown(true);
    BtnTrackModeClick();
}

void TWavEditorTrackProcessor::SetTrackMode(bool aOn)
{
    if (TrackMode != aOn) {
        TrackMode = aOn;
        for (QWidget* w : {static_cast<QWidget*>(editor.ui.BtnManualClick), static_cast<QWidget*>(editor.ui.BtnFilter),
                           static_cast<QWidget*>(editor.ui.BtnScan)})
            w->setVisible(!aOn);
        editor.ui.BtnTrackAssi->setVisible(aOn);
        editor.ui.BtnTrackAssi->setEnabled(aOn);
        editor.ui.BtnTrackMode->SetDown(aOn);
        TWavSubEditor& view = *editor.waveView;
        if (!aOn)
            view.ClearTrackMarks();
        view.EdgeMenu = !aOn && editor.Cfg->WorkRangeContextMenu;
        view.MouseSelect = !aOn;
        view.NeedleDelay = !aOn;
        view.GridPerSecond = aOn ? editor.Cfg->TimeGrid : 0;
        view.ZeroSnap = !aOn && editor.Cfg->ZeroSnapCursor;
        view.SetChannelButtonsVisible(!aOn && editor.Wav->Stereo);
        if (aOn) {
            view.SetChannelSelect(0, true);
            view.SetChannelSelect(1, true);
        }
        if (aOn && trackProcessor) {
            int64_t start = -1, stop = -1;
            trackProcessor->GetTrackRange(trackProcessor->GetCurrentTrack(), start, stop);
            if (start >= 0 && start < stop)
                editor.SetSelection(start, stop, false);
        }
        // The view's track menu offers the way back to the processor as well.
        editor.ui.MnuBackToTrackProcessor->setVisible(aOn);
        if (editor.isVisible())
            editor.UpdateControls(editor.ControlsEnabled);
    }
}

void TWavEditorTrackProcessor::ShowOnlyTrackProcessorTab()
{
    QTabWidget& pages = *editor.ui.pgc;
    const int own = pages.indexOf(editor.ui.TabTrkPro);
    pages.setTabVisible(own, true);
    pages.setCurrentIndex(own);
    for (int i = 0; i < pages.count(); ++i)
        if (i != own)
            pages.setTabVisible(i, false);
}

void TWavEditorTrackProcessor::OpenTrackProcessor()
{
    if (editor.ui.BtnManualClick->Down()) {
        editor.ui.BtnManualClick->SetDown(false);
        editor.manualClick->BtnManualClickClick();
    }
    if (auto* express = editor.trackMode->ExpressAssistant())
        express->close();
    SetTrackMode(true);
    editor.Notify(editor.Callbacks.OnTrackProcessorOpened);

    ShowOnlyTrackProcessorTab();
    editor.ShowStatus({}, 0);
    QCoreApplication::processEvents();

    if (!trackProcessor) {
        trackProcessor = new TTrackProcessorForm(*this, editor.ui.TabTrkPro);
        editor.ui.TabTrkPro->layout()->addWidget(trackProcessor);
        KeepRoomForProcessor();
    }
    trackProcessor->show();
    QCoreApplication::processEvents();
    trackProcessor->Initialize(TrackStartMethod, trackCDInfo.get());
    QCoreApplication::processEvents();

    editor.SetCursorPosition(0);
    PositionChanged(0);
    TrackPageShown = false;
    TrackModeDisabled = false;
    editor.waveView->setEnabled(false);
    editor.UpdateControlsSilently(true);
}

void TWavEditorTrackProcessor::KeepRoomForProcessor()
{
    // A page that shows more controls asks its window to lay it out anew; the size it then needs
    // is known once that layout has run.
    class TRoomKeeper final : public QObject {
    public:
        TRoomKeeper(TWavEditor& aEditor, QWidget& aProcessor)
            : QObject(&aProcessor), editor(aEditor), processor(aProcessor)
        {
            aProcessor.installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* aEvent) override
        {
            if (aEvent->type() == QEvent::LayoutRequest)
                QTimer::singleShot(0, this, [this] { Grow(); });
            return false;
        }
        void Grow()
        {
            if (editor.isMaximized() || !processor.isVisible())
                return;
            const QSize need = processor.minimumSizeHint() - processor.size();
            if (need.width() > 0 || need.height() > 0)
                editor.resize(editor.size() + need.expandedTo(QSize(0, 0)));
        }

    private:
        TWavEditor& editor;
        QWidget& processor;
    };
    (new TRoomKeeper(editor, *trackProcessor))->Grow();
}

void TWavEditorTrackProcessor::TrackProcessorClosed()
{
    trackProcessor = nullptr;
    CloseTrackAssistant();
    QTabWidget& pages = *editor.ui.pgc;
    pages.setTabVisible(pages.indexOf(editor.ui.TabEditor), true);
    pages.setCurrentWidget(editor.ui.TabEditor);
    pages.setTabVisible(pages.indexOf(editor.ui.TabTrkPro), false);
    editor.ui.BtnTrackMode->SetDown(false);
    SetTrackMode(false);
    editor.Notify(editor.Callbacks.OnTrackProcessorClosed);
    if (editor.Callbacks.OnBusyChanged)
        editor.Callbacks.OnBusyChanged(editor, true);
    TrackPageShown = false;
    TrackModeDisabled = false;
    editor.waveView->setEnabled(true);
    editor.UpdateControls(true);
    editor.UpdateCaption();
}

void TWavEditorTrackProcessor::MnuTrkProDisableClick()
{
    // A processor that scans or runs keeps its editor: nothing changes.
    if (!trackProcessor || trackProcessor->Processing() || trackProcessor->Scanning())
        return;
    TrackModeDisabled = true;
    editor.waveView->SetChannelButtonsVisible(editor.Wav->Stereo);
    editor.ui.BtnTrackMode->SetDown(false);
    editor.ui.BtnTrackAssi->setEnabled(false);
    CloseTrackAssistant();
    editor.SetSelection(-1, -1, false);
    editor.waveView->MouseSelect = true;
    editor.waveView->EdgeMenu = false;
    QTabWidget& pages = *editor.ui.pgc;
    pages.setTabVisible(pages.indexOf(editor.ui.TabEditor), true);
    pages.setTabText(pages.indexOf(editor.ui.TabTrkPro), editor.texts->Text("TabTrkProDisabled"));
    trackProcessor->setEnabled(false);
    editor.ShowSelectionStart();
    editor.ShowSelectionStop();
    pages.setCurrentWidget(editor.ui.TabEditor);
    editor.UpdateControls(true);
    editor.UpdateCaption();
    editor.ShowStatus({}, 0);
    editor.PageEntered();
}

void TWavEditorTrackProcessor::MnuTrkProCloseClick() { CloseProcessor(); }

bool TWavEditorTrackProcessor::CloseProcessor()
{
    if (!trackProcessor)
        return true;
    editor.ui.BtnTrackMode->SetDown(true);
    CloseTrackAssistant();
    return trackProcessor->CloseWizard();
}

void TWavEditorTrackProcessor::MnuBackToTrackProcessorClick()
{
    editor.GoToPage(TEditorPage::TrkPro);
    CloseTrackAssistant();
}

void TWavEditorTrackProcessor::DeleteCurrentTrack()
{
    if (!TrackMode || !trackProcessor || !editor.isEnabled() || !editor.ui.BtnTrackMode->Down() ||
        !editor.IsEditorPageActive())
        return;
    trackProcessor->DeleteCurrentTrack();
    RefreshTrackAssistant();
}

void TWavEditorTrackProcessor::RefreshTrackAssistant()
{
    if (!trackProcessor)
        return;
    TWavSubEditor& view = *editor.waveView;
    const int count = trackProcessor->TrackCount();
    view.SetTrackMarkCount(count);
    for (int i = 1; i <= count; ++i) {
        int64_t start = -1, stop = -1;
        trackProcessor->GetTrackRange(i, start, stop);
        view.SetTrackMark(i, start, stop);
    }
    view.RedrawWave();
    if (!trackAssistant)
        return;
    trackAssistant->SetTrackCount(count);
    for (int i = 1; i <= count; ++i)
        trackAssistant->SetTrackLineOfFrames(i, view.GetTrackMark(i).Start, view.GetTrackMark(i).Stop,
                                             editor.Wav->Frequency);
    trackAssistant->SelectTrack(trackProcessor->GetCurrentTrack());
}

void TWavEditorTrackProcessor::BtnTrackAssiClick()
{
    if (trackAssistant && trackAssistant->isVisible())
        trackAssistant->close();
    else
        ShowTrackAssistant(true);
}

void TWavEditorTrackProcessor::ShowTrackAssistant(bool aForced)
{
    if (!TrackMode || !trackProcessor)
        return;
    const QPointer<QWidget> foreground = QApplication::activeWindow();
    if (!trackAssistant) {
        trackAssistant = new TArvEditorTrackAssistentForm(&editor);
        trackAssistant->OnTrackAction = [this](TArvEditorTrackAssistentForm&, int aAction, int aTrack) {
            TrackAssistantAction(aAction, aTrack);
        };
    }
    trackAssistant->KeepOnScreen();
    if (aForced || trackAssistant->IsAuto())
        trackAssistant->show();
    RefreshTrackAssistant();
    if (foreground)
        foreground->activateWindow();
}

TArvEditorTrackAssistentForm* TWavEditorTrackProcessor::TrackAssistant() const { return trackAssistant; }

void TWavEditorTrackProcessor::CloseTrackAssistant()
{
    if (trackAssistant && trackAssistant->isVisible())
        trackAssistant->close();
}

void TWavEditorTrackProcessor::TrackAssistantAction(int aAction, int aTrack)
{
    const QPoint point =
        trackAssistant ? trackAssistant->geometry().topLeft() + QPoint(10, 30) : editor.TrackMode().ScreenCentre();
    switch (aAction) {
    case TArvEditorTrackAssistentForm::ActStart:
        SetProcessorBoundary(false, point);
        break;
    case TArvEditorTrackAssistentForm::ActStop:
        SetProcessorBoundary(true, point);
        break;
    case TArvEditorTrackAssistentForm::ActSplit:
        SplitProcessorTrack(editor.waveView->CursorFrame());
        break;
    case TArvEditorTrackAssistentForm::ActDelete:
        DeleteProcessorTrack();
        break;
    case TArvEditorTrackAssistentForm::ActClear:
        ClearProcessorTracks();
        break;
    case TArvEditorTrackAssistentForm::ActBack:
        MnuBackToTrackProcessorClick();
        break;
    case TArvEditorTrackAssistentForm::ActListClick:
        if (trackProcessor) {
            const QScopedValueRollback<bool> keepZoom(marking, true);
            trackProcessor->SelectTrack(aTrack);
        }
        break;
    default:
        break;
    }
}

bool TWavEditorTrackProcessor::TracksEditable() const
{
    // A scan or a run works through the list as it stands.
    return Open() && trackProcessor && !trackProcessor->Processing() && !trackProcessor->Scanning();
}

void TWavEditorTrackProcessor::ApplyProcessorEdit(const TTrackMarkEdit& aEdit)
{
    if (aEdit.Changed) {
        const QScopedValueRollback<bool> keepZoom(marking, true);
        if (aEdit.MakeCurrent)
            trackProcessor->SelectTrack(aEdit.Track);
        else if (aEdit.Track == trackProcessor->GetCurrentTrack())
            editor.SetSelection(aEdit.Range.Start, aEdit.Range.Stop, false);
        RefreshTrackAssistant();
        editor.UpdateControls(true);
    }
    editor.ShowStatus({}, 0);
}

void TWavEditorTrackProcessor::SetProcessorBoundary(bool aStop, const QPoint& aScreenPoint)
{
    if (!TracksEditable())
        return;
    // The assistant stays on top of the program's windows: a question below it would be hidden.
    QWidget& owner = trackAssistant && trackAssistant->isVisible() ? static_cast<QWidget&>(*trackAssistant) : editor;
    const auto choose = [&owner, aStop, &aScreenPoint] { return AskTrackInsideChoice(owner, aStop, aScreenPoint); };
    TProcessorMarks marks(editor, *trackProcessor);
    const int64_t cursor = editor.waveView->CursorFrame();
    ApplyProcessorEdit(aStop ? marks.Rules.SetStop(cursor, choose) : marks.Rules.SetStart(cursor, choose));
}

void TWavEditorTrackProcessor::SplitProcessorTrack(int64_t aPosition)
{
    if (!TracksEditable())
        return;
    TProcessorMarks marks(editor, *trackProcessor);
    ApplyProcessorEdit(marks.Rules.Split(aPosition));
}

void TWavEditorTrackProcessor::DeleteProcessorTrack()
{
    if (!TracksEditable())
        return;
    trackProcessor->DeleteTrack(trackProcessor->GetCurrentTrack());
    RefreshTrackAssistant();
}

void TWavEditorTrackProcessor::ClearProcessorTracks()
{
    if (!TracksEditable())
        return;
    trackProcessor->ClearTrackList();
    RefreshTrackAssistant();
}

void TWavEditorTrackProcessor::SelectTrackAtCursor()
{
    if (!Open() || !trackProcessor || !editor.ui.BtnTrackMode->Down())
        return;
    const TProcessorMarks marks(editor, *trackProcessor);
    if (const int32_t track = marks.Rules.TrackAt(editor.waveView->CursorFrame()); track > 0) {
        const QScopedValueRollback<bool> keepZoom(marking, true);
        trackProcessor->SelectTrack(track);
    }
}

void TWavEditorTrackProcessor::PreviewTrack(int aNumber)
{
    if (!trackProcessor)
        return;
    const QScopedValueRollback<bool> keepZoom(marking, true);
    trackProcessor->SelectTrack(aNumber);
}

QString TWavEditorTrackProcessor::Caption() const
{
    if (!TrackMode)
        return {};
    QString caption = editor.texts->Text("TabTrkPro");
    if (trackProcessor && !trackProcessor->windowTitle().isEmpty())
        caption += " - " + trackProcessor->windowTitle();
    return caption;
}

bool TWavEditorTrackProcessor::LeavingAllowed(const QWidget* aPage) const
{
    return !(trackProcessor && trackProcessor->isEnabled() && aPage == editor.ui.TabTrkPro && !TrackPageShown);
}

void TWavEditorTrackProcessor::PageEntered()
{
    if (editor.ui.pgc->currentWidget() == editor.ui.TabEditor) {
        if (Open())
            ShowTrackAssistant(false);
        return;
    }
    if (editor.ui.pgc->currentWidget() != editor.ui.TabTrkPro)
        return;
    if (trackProcessor && !trackProcessor->isEnabled() && editor.previousPage >= 0) {
        editor.ui.pgc->setCurrentIndex(editor.previousPage);
        return;
    }
    editor.ZoomOutFull();
    editor.UpdateControlsSilently(editor.ControlsEnabled);
    if (!TrackModeDisabled) {
        ShowOnlyTrackProcessorTab();
        if (trackProcessor && trackProcessor->isEnabled())
            trackProcessor->FocusNextButton();
    }
}

bool TWavEditorTrackProcessor::SelectionChanged()
{
    if (!TrackMode || !trackProcessor || !editor.ui.BtnTrackMode->Down())
        return false;
    const int current = trackProcessor->GetCurrentTrack();
    if (current < 1)
        return false;
    TWavSubEditor& view = *editor.waveView;
    int64_t start = view.GetSelStart(), stop = view.GetSelStop();
    if (start < 0 || stop - start + 1 < 2) {
        trackProcessor->GetTrackRange(current, start, stop);
        editor.SetSelection(start, stop, false);
        return true;
    }
    int64_t nextStart = -1, nextStop = -1, prevStart = -1, prevStop = -1;
    if (current < trackProcessor->TrackCount()) {
        trackProcessor->GetTrackRange(current + 1, nextStart, nextStop);
        if (nextStart >= 0)
            stop = std::min(stop, nextStart - 1);
    }
    if (current > 1) {
        trackProcessor->GetTrackRange(current - 1, prevStart, prevStop);
        if (prevStart >= 0)
            start = std::max(start, prevStop + 1);
    }
    if (start != view.GetSelStart() || stop != view.GetSelStop())
        editor.SetSelection(start, stop, false);
    return false;
}

void TWavEditorTrackProcessor::TakeSelection()
{
    if (!trackProcessor || !editor.ui.BtnTrackMode->Down())
        return;
    const int current = trackProcessor->GetCurrentTrack();
    if (current < 1)
        return;
    trackProcessor->SetTrackRange(current, editor.waveView->GetSelStart(), editor.waveView->GetSelStop());
    RefreshTrackAssistant();
}

bool TWavEditorTrackProcessor::TracksOverlap() const
{
    if (!TrackMode || !trackProcessor || trackProcessor->Processing() || trackProcessor->Scanning() ||
        trackProcessor->IsLoadingSession())
        return false;
    int64_t start = -1, stop = -1;
    for (int i = 1; i < trackProcessor->TrackCount(); ++i) {
        int64_t nextStart = -1, nextStop = -1;
        trackProcessor->GetTrackRange(i, start, stop);
        trackProcessor->GetTrackRange(i + 1, nextStart, nextStop);
        if (start >= 0 && nextStart >= 0 && stop >= nextStart)
            return true;
    }
    return false;
}

void TWavEditorTrackProcessor::DocumentChanged()
{
    if (trackProcessor)
        trackProcessor->DiscardScanResult();
}

void TWavEditorTrackProcessor::FollowControls(bool aRangeValid)
{
    if (trackProcessor && !TrackModeDisabled)
        trackProcessor->setEnabled(aRangeValid && editor.ui.BtnTrackMode->Down());
}

TWav& TWavEditorTrackProcessor::Document() { return *editor.Wav; }
const TCfg& TWavEditorTrackProcessor::Config() const { return *editor.Cfg; }

void TWavEditorTrackProcessor::ChangeTimeGrid(int aTimeGrid, bool aTimeGridQuery)
{
    editor.Cfg->TimeGrid = aTimeGrid;
    editor.Cfg->TimeGridQuery = aTimeGridQuery;
    SaveConfigReported(&editor, *editor.Cfg);
    if (editor.Callbacks.OnSettingsChanged)
        editor.Callbacks.OnSettingsChanged(editor);
}
QWidget& TWavEditorTrackProcessor::EditorWindow() { return editor; }
void TWavEditorTrackProcessor::UpdateCaption() { editor.UpdateCaption(); }
void TWavEditorTrackProcessor::ReloadDocument() { editor.ReloadDocument(); }
void TWavEditorTrackProcessor::SetCursorPosition(int64_t aFrame) { editor.SetCursorPosition(aFrame); }
void TWavEditorTrackProcessor::ClearTrackMarks() { editor.waveView->ClearTrackMarks(); }

void TWavEditorTrackProcessor::SetTrackMark(int aNumber, int64_t aStart, int64_t aStop)
{
    TWavSubEditor& view = *editor.waveView;
    if (aNumber > view.GetTrackMarkCount())
        view.SetTrackMarkCount(aNumber);
    view.SetTrackMark(aNumber, aStart, aStop);
}

void TWavEditorTrackProcessor::SelectRange(int64_t aStart, int64_t aStop)
{
    if (!marking) {
        editor.SelectRange(aStart, aStop);
        return;
    }
    editor.SetSelection(aStart, aStop, false);
    editor.UpdateControls(true);
}
void TWavEditorTrackProcessor::RedrawWave() { editor.RedrawWave(); }
void TWavEditorTrackProcessor::EnableEditing(bool aOn) { editor.EnableEditing(aOn); }
void TWavEditorTrackProcessor::UpdateControlsSilently(bool aOn) { editor.UpdateControlsSilently(aOn); }

void TWavEditorTrackProcessor::ShowEditorPage()
{
    QTabWidget& pages = *editor.ui.pgc;
    pages.setTabVisible(pages.indexOf(editor.ui.TabEditor), true);
    pages.setTabVisible(pages.indexOf(editor.ui.TabTrkPro), true);
    editor.GoToPage(TEditorPage::Editor);
}

void TWavEditorTrackProcessor::ShowTrackProcessorPage() { editor.GoToPage(TEditorPage::TrkPro); }
void TWavEditorTrackProcessor::SetCDSource() { editor.SetCDSource(); }
bool TWavEditorTrackProcessor::PeaksReady() const { return editor.PeaksReady(); }

void TWavEditorTrackProcessor::PaintOverview(int aChannel, QPainter& aPainter, int aHeight, int aWidth)
{
    TCanvas canvas(QSize(aWidth, aHeight));
    editor.PaintOverview(aChannel, canvas, aWidth, aHeight);
    aPainter.drawImage(0, 0, canvas.Image());
}

void TWavEditorTrackProcessor::PreviewTracks() { editor.trackMode->PreviewTracks(); }

void TWavEditorTrackProcessor::CloseEditor()
{
    // Later: the processor that asks is a child of the window and still in its handler.
    QTimer::singleShot(0, &editor, [this] { editor.close(); });
}

bool TWavEditorTrackProcessor::CheckRiaaPlugin(bool aWithMessages)
{
    return editor.wizardPage->CheckRiaaPlugin(aWithMessages);
}

std::vector<TEqualizationCurve> TWavEditorTrackProcessor::EqualizationCurves()
{
    std::vector<TEqualizationCurve> curves;
    for (const TPreProcessCurve& curve : ListEqualizationCurves(TWavEditorPreProcess().MakePlugin))
        curves.push_back({curve.Name, int(curves.size())});
    return curves;
}

TTaskResult TWavEditorTrackProcessor::PreProcess(TPreProcessStep aStep, const TPreProcessSettings& aSettings,
                                                 TWav& aJob, TProgressSink& aSink, bool aShowWindows)
{
    TWavEditorPreProcess preProcess;
    preProcess.Settings = aSettings;
    preProcess.Valid = true;
    preProcess.Document = &aJob;
    preProcess.Cfg = editor.Cfg;
    preProcess.Progress = &aSink;
    preProcess.ForceShowFilterWindow = aShowWindows;
    switch (aStep) {
    case TPreProcessStep::InverseRiaa:
        return preProcess.RunInverseRiaa();
    case TPreProcessStep::Resample:
        return preProcess.RunResample();
    case TPreProcessStep::Equalization:
        return preProcess.RunEqualization();
    }
    return TTaskResult::Failed("unknown pre-processing step");
}

void TWavEditorTrackProcessor::PositionChanged(int64_t aFrame)
{
    if (editor.Callbacks.OnPositionChanged)
        editor.Callbacks.OnPositionChanged(editor, aFrame);
}

void TWavEditorTrackProcessor::LengthChanged() { editor.Notify(editor.Callbacks.OnLengthChanged); }

bool TWavEditorTrackProcessor::StopPlayback()
{
    if (!editor.Callbacks.OnStopPlayback)
        return false;
    editor.Callbacks.OnStopPlayback(editor);
    return true;
}

void TWavEditorTrackProcessor::SaveDocument() { editor.Notify(editor.Callbacks.OnSaveDocument); }
void TWavEditorTrackProcessor::ReleaseAll() { editor.Notify(editor.Callbacks.OnReleaseAll); }

void TWavEditorTrackProcessor::TrackPageActive(bool aActive)
{
    TrackPageShown = aActive;
    editor.UpdateControlsSilently(editor.ControlsEnabled);
}

void TWavEditorTrackProcessor::TrackSelected(int) { RefreshTrackAssistant(); }

void TWavEditorTrackProcessor::ChangeOpenDialogAutoPlay(bool aOn)
{
    if (!SetOpenDialogAutoPlay(*editor.Cfg, aOn))
        ShowSettingsNotWritten(&editor, editor.windowTitle(), ConfigFileName());
}
