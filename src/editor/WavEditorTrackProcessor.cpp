// The editor's track-processor mode. The processor owns the track list: every change the user
// makes on the view goes to it, and the view's marks are drawn from it.
#include "editor/WavEditorTrackProcessor.h"

#include "controls/CheckBoxMessageBox.h"
#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvEditorPreProcess.h"
#include "editor/ArvUndo.h"
#include "editor/EditorFrame.h"
#include "editor/WavEditorComponents.h"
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

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int TrackModeGroup = 2;   // the button's own toggle group
constexpr int PopupDelayMs = 100;   // lets the button come up before it goes down under its menu

}   // namespace

void TWavEditorTrackProcessor::BuildTrackProcessorPage()
{
    editor.Ui().TabTrkPro = NewPage(editor.Ui().pgc, "TabTrkPro", "#TabTrkPro");
    auto* dock = new QVBoxLayout(editor.Ui().TabTrkPro);
    dock->setContentsMargins(0, 0, 0, 0);
    // The page shows only while a processor is docked.
    editor.Ui().pgc->setTabVisible(editor.Ui().pgc->indexOf(editor.Ui().TabTrkPro), false);

    // The button sits alone in its group and may come up again, so a click on the pressed button
    // releases it. BtnTrackModeClick relies on this to tell a request to open from a request for
    // the menu.
    editor.Ui().BtnTrackMode->SetGroupIndex(TrackModeGroup);
    editor.Ui().BtnTrackMode->SetAllowAllUp(true);
    QObject::connect(editor.Ui().BtnTrackMode, &QAbstractButton::clicked, &editor.Window(),
                     [this] { BtnTrackModeClick(); });

    QMenu* popup = NamedComponent(new QMenu(&editor.Window()), "TrkProPopup");
    editor.Ui().TrkProPopup = popup;
    editor.Ui().MnuTrkProDisable = popup->addAction("#MnuTrkProDisable");
    editor.Ui().MnuTrkProDisable->setObjectName("MnuTrkProDisable");
    editor.Ui().MnuTrkProClose = popup->addAction("#MnuTrkProClose");
    editor.Ui().MnuTrkProClose->setObjectName("MnuTrkProClose");
    QObject::connect(editor.Ui().MnuTrkProDisable, &QAction::triggered, &editor.Window(),
                     [this] { MnuTrkProDisableClick(); });
    QObject::connect(editor.Ui().MnuTrkProClose, &QAction::triggered, &editor.Window(),
                     [this] { MnuTrkProCloseClick(); });
    userMarks.BuildControls();
}

TTrackProcessorForm* TWavEditorTrackProcessor::Processor() const { return trackProcessor; }
// The mode can be on yet disabled: MnuTrkProDisableClick leaves TrackMode set and raises only
// TrackModeDisabled, so both flags have to be asked.
bool TWavEditorTrackProcessor::Open() const { return TrackMode && !TrackModeDisabled; }

// Answers true at once when there is nothing to undo. Otherwise the user is asked, with the choice
// to have the answer remembered under QueryCanNotUndo2, and whatever is not Yes counts as a
// refusal.
bool TWavEditorTrackProcessor::ConfirmUndoLoss()
{
    if (!editor.Undo().CanUndo())
        return true;
    const TCheckBoxMessage question{editor.Texts().Text("MsgWarningSwitchBackToEditMode"),
                                    editor.Texts().Text("caption"), QMessageBox::Question,
                                    QMessageBox::Yes | QMessageBox::No, editor.Texts().Text("DontShowThisAgain")};
    return RememberedMessageBox(&editor.Window(), question, {ConfigFileName(), EditorSection, "QueryCanNotUndo2", {}},
                                QMessageBox::Yes, true) == QMessageBox::Yes;
}

// Runs after the button has already changed its state. A raised button means the pressed one was
// clicked, which leads to the menu; a lowered one means the mode is wanted, which either wakes the
// docked processor or opens a new one. PressTrackMode calls this directly and has to lower the
// button first.
void TWavEditorTrackProcessor::BtnTrackModeClick()
{
    TVclxToolBarButton& button = *editor.Ui().BtnTrackMode;
    if (!button.Down()) {
        // The pressed button was clicked: it stays down and offers to disable or close.
        button.SetDown(true);
        QTimer::singleShot(PopupDelayMs, &editor.Window(), [this] {
            const QWidget& b = *editor.Ui().BtnTrackMode;
            editor.Ui().TrkProPopup->popup(b.mapToGlobal(QPoint(0, b.height())));
        });
        editor.ShowStatus({}, 0);
        return;
    }
    if (!ConfirmUndoLoss()) {
        // The click has already lowered the button, so a refusal must raise it again or it would
        // show a mode that is not on.
        button.SetDown(false);
        return;
    }
    TWavSubEditor& view = editor.WaveView();
    // SetTrackMode makes the same channel settings, but it returns without effect when TrackMode
    // is already set. That is the case for a processor that was only disabled, whose channel
    // buttons MnuTrkProDisableClick brought back for a stereo document, so they are set here for
    // both paths.
    view.SetChannelSelect(0, true);
    view.SetChannelSelect(1, true);
    view.SetChannelButtonsVisible(false);
    editor.ClearUndo();
    if (trackProcessor) {
        TrackModeDisabled = false;
        editor.Ui().BtnTrackAssi->setEnabled(true);
        // This must come before GoToPage: PageEntered turns the user back to the previous page
        // while the processor is disabled.
        trackProcessor->setEnabled(true);
        SetTrackMode(true);
        editor.GoToPage(TEditorPage::TrkPro);
        trackProcessor->NotifyTrackPageActive();
    } else {
        OpenTrackProcessor();
    }
    QTabWidget& pages = *editor.Ui().pgc;
    // Puts back the plain title, which MnuTrkProDisableClick replaced with the one for a disabled
    // processor.
    pages.setTabText(pages.indexOf(editor.Ui().TabTrkPro), editor.Texts().Text("TabTrkPro"));
    editor.SetSelection(-1, -1, false);
    view.MouseSelect = false;
    view.EdgeMenu = false;
    if (trackProcessor)
        trackProcessor->setEnabled(true);
    editor.ShowSelection();
    // After a new processor was opened the flag is false and the view stays disabled here; the
    // flag becomes true through TrackPageActive.
    view.setEnabled(TrackPageShown);
    TrackModeDisabled = false;
    editor.UpdateControls(true);
    editor.UpdateCaption();
    editor.ShowStatus({}, 0);
}

// userMarks receives a reference to this object while it is still being constructed, so it may
// keep the reference but must not call through it yet.
TWavEditorTrackProcessor::TWavEditorTrackProcessor(TEditorFrame& aEditor, TWavEditorTrackMode& aExpress,
                                                   TWavEditorManualClick& aManualClick,
                                                   TWavEditorWizardPage& aWizardPage)
    : editor(aEditor), express(aExpress), manualClick(aManualClick), wizardPage(aWizardPage),
      userMarks(aEditor, aExpress, *this)
{
}

TWavEditorTrackProcessor::~TWavEditorTrackProcessor() = default;

// Keeps a clone of the CD information, so the caller's object need not outlive the call; null is
// accepted and stored as no information. The method and the clone are read by OpenTrackProcessor,
// so they take effect only when no processor is docked yet.
void TWavEditorTrackProcessor::StartTrackProcessorFromCD(const TTrackProcessorImportCDROMinfo* aInfo)
{
    TrackStartMethod = 1;
    trackCDInfo = aInfo ? aInfo->Clone() : nullptr;
    PressTrackMode();
}

void TWavEditorTrackProcessor::StartTrackProcessor(int aMethod)
{
    TrackStartMethod = aMethod;
    // Drops the information of an earlier start from a CD, so that Initialize does not receive it
    // with another method.
    trackCDInfo.reset();
    PressTrackMode();
}

void TWavEditorTrackProcessor::PressTrackMode()
{
    editor.BindDocument(false);
    // The button has to be down before the handler is called, since the handler takes a raised
    // button as a click on the pressed one and would bring up the menu instead of the processor.
    editor.Ui().BtnTrackMode->SetDown(true);
    BtnTrackModeClick();
}

// Switches the toolbar and the view between normal editing and track mode, and does nothing when
// the mode is already as asked. Callers that need a setting renewed within the same mode have to
// set it themselves, as BtnTrackModeClick does for the channels.
void TWavEditorTrackProcessor::SetTrackMode(bool aOn)
{
    if (TrackMode != aOn) {
        TrackMode = aOn;
        for (QWidget* w : {static_cast<QWidget*>(editor.Ui().BtnManualClick),
                           static_cast<QWidget*>(editor.Ui().BtnFilter), static_cast<QWidget*>(editor.Ui().BtnScan)})
            w->setVisible(!aOn);
        editor.Ui().BtnTrackAssi->setVisible(aOn);
        editor.Ui().BtnTrackAssi->setEnabled(aOn);
        editor.Ui().BtnTrackMode->SetDown(aOn);
        TWavSubEditor& view = editor.WaveView();
        // The marks are only a drawing of the processor's list, so they go when the mode ends.
        if (!aOn)
            view.ClearTrackMarks();
        view.EdgeMenu = !aOn && editor.Config().WorkRangeContextMenu;
        view.MouseSelect = !aOn;
        view.NeedleDelay = !aOn;
        // The configured time grid applies in track mode only, and ZeroSnap outside it only:
        // whichever way the mode goes, one of the two is forced to 0 or false.
        view.GridPerSecond = aOn ? editor.Config().TimeGrid : 0;
        view.ZeroSnap = !aOn && editor.Config().ZeroSnapCursor;
        view.SetChannelButtonsVisible(!aOn && editor.Document().Stereo);
        if (aOn) {
            view.SetChannelSelect(0, true);
            view.SetChannelSelect(1, true);
        }
        // On a first opening there is no processor yet, because OpenTrackProcessor switches the
        // mode before it creates the form. Both ends start at -1, so a track without a usable
        // range leaves the selection as it is.
        if (aOn && trackProcessor) {
            int64_t start = -1, stop = -1;
            trackProcessor->GetTrackRange(trackProcessor->GetCurrentTrack(), start, stop);
            if (start >= 0 && start < stop)
                editor.SetSelection(start, stop, false);
        }
        // The view's track menu offers the way back to the processor as well.
        editor.Ui().MnuBackToTrackProcessor->setVisible(aOn);
        if (editor.Window().isVisible())
            editor.UpdateControls(editor.ControlsEnabled());
    }
}

// The own tab is shown and made current before the others are hidden; hiding the current tab first
// would make the tab widget move to another page by itself.
void TWavEditorTrackProcessor::ShowOnlyTrackProcessorTab()
{
    QTabWidget& pages = *editor.Ui().pgc;
    const int own = pages.indexOf(editor.Ui().TabTrkPro);
    pages.setTabVisible(own, true);
    pages.setCurrentIndex(own);
    for (int i = 0; i < pages.count(); ++i)
        if (i != own)
            pages.setTabVisible(i, false);
}

// Brings up the processor in a fixed order: other modes end, the view switches to track mode, the
// page is shown, the form is created if needed, and only then is it initialized with the stored
// start method. Events are processed between the steps, so handlers can run in the middle of this
// method.
void TWavEditorTrackProcessor::OpenTrackProcessor()
{
    // The manual-click mode has to end now, since SetTrackMode hides its button and the user could
    // no longer leave it.
    if (editor.Ui().BtnManualClick->Down()) {
        editor.Ui().BtnManualClick->SetDown(false);
        manualClick.BtnManualClickClick();
    }
    if (auto* assistant = express.ExpressAssistant())
        assistant->close();
    SetTrackMode(true);
    editor.Notify(&TEditorCallbacks::OnTrackProcessorOpened);

    ShowOnlyTrackProcessorTab();
    editor.ShowStatus({}, 0);
    QCoreApplication::processEvents();

    if (!trackProcessor) {
        trackProcessor = new TTrackProcessorForm(*this, editor.Ui().TabTrkPro);
        editor.Ui().TabTrkPro->layout()->addWidget(trackProcessor);
        KeepRoomForProcessor();
    }
    trackProcessor->show();
    QCoreApplication::processEvents();
    trackProcessor->Initialize(TrackStartMethod, trackCDInfo.get());
    QCoreApplication::processEvents();

    editor.SetCursorPosition(0);
    PositionChanged(0);
    // Until the form reports its track page through TrackPageActive, the view is disabled and
    // LeavingAllowed holds the user on the processor's page.
    TrackPageShown = false;
    TrackModeDisabled = false;
    editor.WaveView().setEnabled(false);
    editor.UpdateControlsSilently(true);
}

void TWavEditorTrackProcessor::KeepRoomForProcessor()
{
    // A page that shows more controls asks its window to lay it out anew; the size it then needs
    // is known once that layout has run.
    class TRoomKeeper final : public QObject {
    public:
        // The processor is the parent, so the keeper is deleted with it and neither reference to
        // the form nor a pending timer outlives it.
        TRoomKeeper(TEditorFrame& aEditor, QWidget& aProcessor)
            : QObject(&aProcessor), editor(aEditor), processor(aProcessor)
        {
            aProcessor.installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* aEvent) override
        {
            if (aEvent->type() == QEvent::LayoutRequest)
                QTimer::singleShot(0, this, [this] { Grow(); });
            // The event is only watched: answering true would swallow the layout request and the
            // form would never be laid out anew.
            return false;
        }
        void Grow()
        {
            // A maximized window has no room to gain, and a hidden form has no size worth
            // comparing.
            if (editor.Window().isMaximized() || !processor.isVisible())
                return;
            // Only missing room is added, each direction for itself. With a needed size of 800 x
            // 600 and a form of 760 x 640 the difference is 40 x -40; expandedTo turns it into 40
            // x 0, so the window gets 40 wider and keeps its height.
            const QSize need = processor.minimumSizeHint() - processor.size();
            if (need.width() > 0 || need.height() > 0)
                editor.Window().resize(editor.Window().size() + need.expandedTo(QSize(0, 0)));
        }

    private:
        TEditorFrame& editor;
        QWidget& processor;
    };
    (new TRoomKeeper(editor, *trackProcessor))->Grow();
}

// Returns the editor to normal editing once the form has closed; the form itself is not deleted
// here.
void TWavEditorTrackProcessor::TrackProcessorClosed()
{
    // Cleared first, so that whatever the steps below set off finds no processor: LeavingAllowed
    // no longer refuses the page change, and SetTrackMode does not ask for a track range.
    trackProcessor = nullptr;
    userMarks.CloseTrackAssistant();
    QTabWidget& pages = *editor.Ui().pgc;
    // The editor's tab may have been hidden by ShowOnlyTrackProcessorTab, so it is shown and made
    // current before the processor's tab disappears.
    pages.setTabVisible(pages.indexOf(editor.Ui().TabEditor), true);
    pages.setCurrentWidget(editor.Ui().TabEditor);
    pages.setTabVisible(pages.indexOf(editor.Ui().TabTrkPro), false);
    editor.Ui().BtnTrackMode->SetDown(false);
    SetTrackMode(false);
    editor.Notify(&TEditorCallbacks::OnTrackProcessorClosed);
    editor.Notify(&TEditorCallbacks::OnBusyChanged, true);
    TrackPageShown = false;
    TrackModeDisabled = false;
    editor.WaveView().setEnabled(true);
    editor.UpdateControls(true);
    editor.UpdateCaption();
}

void TWavEditorTrackProcessor::MnuTrkProDisableClick()
{
    // A processor that scans or runs keeps its editor: nothing changes.
    if (!trackProcessor || trackProcessor->Processing() || trackProcessor->Scanning())
        return;
    // TrackMode stays on and the form keeps its track list; this flag alone tells a disabled
    // processor from an open one. The next click on the raised button finds the form still there
    // and wakes it instead of creating another.
    TrackModeDisabled = true;
    editor.WaveView().SetChannelButtonsVisible(editor.Document().Stereo);
    editor.Ui().BtnTrackMode->SetDown(false);
    editor.Ui().BtnTrackAssi->setEnabled(false);
    userMarks.CloseTrackAssistant();
    editor.SetSelection(-1, -1, false);
    editor.WaveView().MouseSelect = true;
    editor.WaveView().EdgeMenu = false;
    QTabWidget& pages = *editor.Ui().pgc;
    pages.setTabVisible(pages.indexOf(editor.Ui().TabEditor), true);
    pages.setTabText(pages.indexOf(editor.Ui().TabTrkPro), editor.Texts().Text("TabTrkProDisabled"));
    // With the form disabled, LeavingAllowed lets the user go, and PageEntered sends anyone who
    // chooses the processor's tab back to the page before.
    trackProcessor->setEnabled(false);
    editor.ShowSelection();
    pages.setCurrentWidget(editor.Ui().TabEditor);
    editor.UpdateControls(true);
    editor.UpdateCaption();
    editor.ShowStatus({}, 0);
    editor.PageEntered();
}

void TWavEditorTrackProcessor::MnuTrkProCloseClick() { CloseProcessor(); }

// True when no processor is docked, else the form's own answer, so a false means that it stays
// open. The mode is not wound up here; TrackProcessorClosed does that.
bool TWavEditorTrackProcessor::CloseProcessor()
{
    if (!trackProcessor)
        return true;
    editor.Ui().BtnTrackMode->SetDown(true);
    userMarks.CloseTrackAssistant();
    return trackProcessor->CloseWizard();
}

void TWavEditorTrackProcessor::DeleteCurrentTrack()
{
    // Testing the button as well as TrackMode keeps a disabled processor's list untouched, since
    // disabling raises the button but leaves TrackMode on.
    if (!TrackMode || !trackProcessor || !editor.Window().isEnabled() || !editor.Ui().BtnTrackMode->Down() ||
        !editor.IsEditorPageActive())
        return;
    trackProcessor->DeleteCurrentTrack();
    userMarks.RefreshTrackAssistant();
}

// Empty outside track mode, so the window can tell that there is nothing to show. While the
// processor is merely disabled the text is still given, because TrackMode remains set.
QString TWavEditorTrackProcessor::Caption() const
{
    if (!TrackMode)
        return {};
    QString caption = editor.Texts().Text("TabTrkPro");
    if (trackProcessor && !trackProcessor->windowTitle().isEmpty())
        caption += " - " + trackProcessor->windowTitle();
    return caption;
}

// Refuses only when the page in question is the processor's own, the form is enabled and its track
// page is not showing. A disabled or missing processor never holds the user.
bool TWavEditorTrackProcessor::LeavingAllowed(const QWidget* aPage) const
{
    return !(trackProcessor && trackProcessor->isEnabled() && aPage == editor.Ui().TabTrkPro && !TrackPageShown);
}

// Handles only the editor's page and the processor's page. On the first the track assistant comes
// up if the mode is open; on the second the view is zoomed out and, unless the mode is disabled,
// the other tabs are hidden.
void TWavEditorTrackProcessor::PageEntered()
{
    if (editor.Ui().pgc->currentWidget() == editor.Ui().TabEditor) {
        if (Open())
            userMarks.ShowTrackAssistant(false);
        return;
    }
    if (editor.Ui().pgc->currentWidget() != editor.Ui().TabTrkPro)
        return;
    // Without a previous page the index is negative, and the disabled processor's page is then
    // shown after all.
    if (trackProcessor && !trackProcessor->isEnabled() && editor.PreviousPage() >= 0) {
        editor.Ui().pgc->setCurrentIndex(editor.PreviousPage());
        return;
    }
    editor.ZoomOutFull();
    editor.UpdateControlsSilently(editor.ControlsEnabled());
    if (!TrackModeDisabled) {
        ShowOnlyTrackProcessorTab();
        if (trackProcessor && trackProcessor->isEnabled())
            trackProcessor->FocusNextButton();
    }
}

// Fits a new selection between the neighbours of the current track. True means the selection was
// too short and the track's own range was put back; false means it was kept, perhaps trimmed, or
// that no track is concerned. The track list is not changed here, which is left to TakeSelection.
bool TWavEditorTrackProcessor::SelectionChanged()
{
    if (!TrackMode || !trackProcessor || !editor.Ui().BtnTrackMode->Down())
        return false;
    const int current = trackProcessor->GetCurrentTrack();
    if (current < 1)
        return false;
    TWavSubEditor& view = editor.WaveView();
    int64_t start = view.GetSelStart(), stop = view.GetSelStop();
    // Stop is the last frame that belongs to the selection, so 100 to 100 is one frame long and
    // too short, while 100 to 101 is accepted.
    if (start < 0 || stop - start + 1 < 2) {
        trackProcessor->GetTrackRange(current, start, stop);
        editor.SetSelection(start, stop, false);
        return true;
    }
    // A neighbour without a start sets no limit. If track 1 covers 0 to 999 and track 3 starts at
    // 5000, a selection of 800 to 5200 for track 2 becomes 1000 to 4999.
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

// Writes the view's selection into the list as it stands. Nothing is limited to the neighbours
// here, so SelectionChanged has to have run before.
void TWavEditorTrackProcessor::TakeSelection()
{
    if (!trackProcessor || !editor.Ui().BtnTrackMode->Down())
        return;
    const int current = trackProcessor->GetCurrentTrack();
    if (current < 1)
        return;
    trackProcessor->SetTrackRange(current, editor.WaveView().GetSelStart(), editor.WaveView().GetSelStop());
    userMarks.RefreshTrackAssistant();
}

// Compares each track with the next one only, which finds overlaps as long as the list is in order
// of time. While the processor scans, runs or loads a session the list is in flux and the answer
// is false.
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
        // Stops are inclusive: a stop of 4999 before a start of 5000 is a clean join, a stop of
        // 5000 shares a frame. Tracks without a start are passed over.
        if (start >= 0 && nextStart >= 0 && stop >= nextStart)
            return true;
    }
    return false;
}

// A scan result describes the sound as it was, so a change to the document makes it invalid.
void TWavEditorTrackProcessor::DocumentChanged()
{
    if (trackProcessor)
        trackProcessor->DiscardScanResult();
}

void TWavEditorTrackProcessor::FollowControls(bool aRangeValid)
{
    // A processor the user disabled is left alone; otherwise any refresh of the controls could
    // wake it.
    if (trackProcessor && !TrackModeDisabled)
        trackProcessor->setEnabled(aRangeValid && editor.Ui().BtnTrackMode->Down());
}

TWav& TWavEditorTrackProcessor::Document() { return editor.Document(); }
const TCfg& TWavEditorTrackProcessor::Config() const { return editor.Config(); }

// The settings are changed before they are saved and announced, so listeners read the new values.
// The announcement goes out whether or not the file could be written.
void TWavEditorTrackProcessor::ChangeTimeGrid(int aTimeGrid, bool aTimeGridQuery)
{
    editor.Config().TimeGrid = aTimeGrid;
    editor.Config().TimeGridQuery = aTimeGridQuery;
    SaveConfigReported(&editor.Window(), editor.Config());
    editor.Notify(&TEditorCallbacks::OnSettingsChanged);
}
QWidget& TWavEditorTrackProcessor::EditorWindow() { return editor.Window(); }
void TWavEditorTrackProcessor::UpdateCaption() { editor.UpdateCaption(); }
void TWavEditorTrackProcessor::ReloadDocument() { editor.ReloadDocument(); }
void TWavEditorTrackProcessor::SetCursorPosition(int64_t aFrame) { editor.SetCursorPosition(aFrame); }
void TWavEditorTrackProcessor::ClearTrackMarks() { editor.WaveView().ClearTrackMarks(); }

// Numbers may arrive beyond the present count: with 3 marks, number 5 raises the count to 5 before
// it is set. The count is never lowered here; ClearTrackMarks removes the marks.
void TWavEditorTrackProcessor::SetTrackMark(int aNumber, int64_t aStart, int64_t aStop)
{
    TWavSubEditor& view = editor.WaveView();
    if (aNumber > view.GetTrackMarkCount())
        view.SetTrackMarkCount(aNumber);
    view.SetTrackMark(aNumber, aStart, aStop);
}

void TWavEditorTrackProcessor::SelectRange(int64_t aStart, int64_t aStop)
{
    // While the user is setting marks, only the selection and the controls are updated and the
    // editor's own SelectRange is bypassed.
    if (!userMarks.UserMarking()) {
        editor.SelectRange(aStart, aStop);
        return;
    }
    editor.SetSelection(aStart, aStop, false);
    editor.UpdateControls(true);
}
void TWavEditorTrackProcessor::RedrawWave() { editor.RedrawWave(); }
void TWavEditorTrackProcessor::EnableEditing(bool aOn) { editor.EnableEditing(aOn); }
void TWavEditorTrackProcessor::UpdateControlsSilently(bool aOn) { editor.UpdateControlsSilently(aOn); }

// The editor's tab is usually hidden while the processor is open, so it has to be made visible
// before the editor goes to it.
void TWavEditorTrackProcessor::ShowEditorPage()
{
    QTabWidget& pages = *editor.Ui().pgc;
    pages.setTabVisible(pages.indexOf(editor.Ui().TabEditor), true);
    pages.setTabVisible(pages.indexOf(editor.Ui().TabTrkPro), true);
    editor.GoToPage(TEditorPage::Editor);
}

void TWavEditorTrackProcessor::ShowTrackProcessorPage() { editor.GoToPage(TEditorPage::TrkPro); }
void TWavEditorTrackProcessor::SetCDSource() { editor.SetCDSource(); }
bool TWavEditorTrackProcessor::PeaksReady() const { return editor.PeaksReady(); }

// Draws the channel into an image of the given size and copies that to the painter's origin, so a
// caller that wants it elsewhere has to move the painter first.
void TWavEditorTrackProcessor::PaintOverview(int aChannel, QPainter& aPainter, int aHeight, int aWidth)
{
    TCanvas canvas(QSize(aWidth, aHeight));
    editor.WaveView().PaintToCanvas(aChannel, canvas, aHeight, aWidth);
    aPainter.drawImage(0, 0, canvas.Image());
}

void TWavEditorTrackProcessor::PreviewTracks() { express.PreviewTracks(); }

void TWavEditorTrackProcessor::CloseEditor()
{
    // Later: the processor that asks is a child of the window and still in its handler.
    QTimer::singleShot(0, &editor.Window(), [this] { editor.Window().close(); });
}

bool TWavEditorTrackProcessor::CheckRiaaPlugin(bool aWithMessages) { return wizardPage.CheckRiaaPlugin(aWithMessages); }

std::vector<TEqualizationCurve> TWavEditorTrackProcessor::EqualizationCurves()
{
    std::vector<TEqualizationCurve> curves;
    // The number stored with each curve is its place in the list, counted from 0, because the size
    // is read before the entry is added. It stays meaningful only while the list keeps its order.
    for (const TPreProcessCurve& curve : ListEqualizationCurves(TWavEditorPreProcess().MakePlugin))
        curves.push_back({curve.Name, int(curves.size())});
    return curves;
}

// Runs one step on the job passed in, not on the editor's document. The step object is local and
// only borrows the job, the configuration and the progress sink, so they need to live no longer
// than this call.
TTaskResult TWavEditorTrackProcessor::PreProcess(TPreProcessStep aStep, const TPreProcessSettings& aSettings,
                                                 TWav& aJob, TProgressSink& aSink, bool aShowWindows)
{
    TWavEditorPreProcess preProcess;
    preProcess.Settings = aSettings;
    preProcess.Valid = true;
    preProcess.Document = &aJob;
    preProcess.Cfg = &editor.Config();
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
    // Reached only with a value outside the three cases, and reported as a failed result like
    // other failures of a step.
    return TTaskResult::Failed("unknown pre-processing step");
}

void TWavEditorTrackProcessor::PositionChanged(int64_t aFrame)
{
    editor.Notify(&TEditorCallbacks::OnPositionChanged, aFrame);
}

void TWavEditorTrackProcessor::LengthChanged() { editor.Notify(&TEditorCallbacks::OnLengthChanged); }

// False means that nobody listens for the request. True says only that it was passed on.
bool TWavEditorTrackProcessor::StopPlayback()
{
    if (!editor.Callbacks().OnStopPlayback)
        return false;
    editor.Notify(&TEditorCallbacks::OnStopPlayback);
    return true;
}

void TWavEditorTrackProcessor::SaveDocument() { editor.Notify(&TEditorCallbacks::OnSaveDocument); }
void TWavEditorTrackProcessor::ReleaseAll() { editor.Notify(&TEditorCallbacks::OnReleaseAll); }

void TWavEditorTrackProcessor::TrackPageActive(bool aActive)
{
    // Set before the controls are refreshed, because LeavingAllowed and the mode button's handler
    // decide by this flag.
    TrackPageShown = aActive;
    editor.UpdateControlsSilently(editor.ControlsEnabled());
}

void TWavEditorTrackProcessor::TrackSelected(int) { userMarks.RefreshTrackAssistant(); }

// The user hears of this only when the setting could not be written; the message then names the
// configuration file.
void TWavEditorTrackProcessor::ChangeOpenDialogAutoPlay(bool aOn)
{
    if (!SetOpenDialogAutoPlay(editor.Config(), aOn))
        ShowSettingsNotWritten(&editor.Window(), editor.Window().windowTitle(), ConfigFileName());
}
