/*
 * Decides which controls and pages of the editor window are usable and applies that decision to
 * the widgets. ControlState takes a snapshot of the window, EditorControlEnables turns it into a
 * table without touching any widget, and UpdateControls carries the table out. The range fields
 * and the wave view's selection describe the same range and are kept in step both ways: typed text
 * goes into the selection, and a changed selection is written back as text. Operations switch the
 * controls off before they work and on again afterwards, so each disabling call needs a later
 * enabling one.
 */
#include "editor/WavEditorControls.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvUndo.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorFormatPages.h"
#include "editor/WavEditorManualClick.h"
#include "editor/WavEditorTrackMode.h"
#include "editor/WavEditorTrackProcessor.h"
#include "editor/WavEditorVolumePage.h"
#include "effects/loudness/ArvLoudnessCfgDlg.h"
#include "filters/catalogue/DlgFilter.h"
#include "foundation/ArvUtils.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <charconv>
#include <cmath>
#include <initializer_list>

std::optional<int64_t> ParseRangeField(const std::string& aText, bool aTimeMode, int32_t aFrequency)
{
    if (aText.empty())
        return -1;
    if (aTimeMode) {
        const int32_t ms = ParseMinSecMs(aText);
        if (ms < 0)
            return std::nullopt;
        // At 44100 Hz, 1500 ms become frame 66150.
        return std::llround(double(aFrequency) / 1000.0 * ms);
    }
    int64_t frame = 0;
    const char* end = aText.data() + aText.size();
    const auto [at, error] = std::from_chars(aText.data(), end, frame);
    // The whole text must be used up, so "12a" is refused, as is a number too large for 64 bits. A
    // typed "-1" is read like an empty field.
    if (error != std::errc{} || at != end)
        return std::nullopt;
    return frame;
}

std::string FormatRangeField(int64_t aFrame, bool aTimeMode, int32_t aFrequency)
{
    if (aFrame < 0)
        return {};
    // Without a usable frequency no time can be worked out, and the division below would fail, so
    // the frame number is shown instead.
    if (!aTimeMode || aFrequency <= 0)
        return std::to_string(aFrame);
    return FormatMinSecMs(std::llround(double(aFrame) * 1000.0 / aFrequency));
}

TEditorControlEnables EditorControlEnables(const TEditorControlState& s)
{
    TEditorControlEnables e;
    // A field that still shows the selection's edge stands for that frame: a time to the
    // millisecond read back could fall a frame beyond the end or onto the other edge.
    const auto read = [&s](const std::string& aText, int64_t aEdge) -> std::optional<int64_t> {
        // With 44100 frames at 44100 Hz all selected, the stop 44099 shows as 1000 ms, which would
        // be read back as 44100 and lie outside the document. Matching the text first gives 44099
        // again.
        if (aEdge >= 0 && aText == FormatRangeField(aEdge, s.TimeMode, s.Frequency))
            return aEdge;
        return ParseRangeField(aText, s.TimeMode, s.Frequency);
    };
    const std::optional<int64_t> from = read(s.FromText, s.SelStart);
    std::optional<int64_t> to = read(s.ToText, s.SelStop);
    if (!s.TimeMode && from && to && *to != -1 && !(*to > *from))
        to.reset();   // in frame mode a stop must lie above the start
    // An empty field counts as valid, being -1, so two empty fields are valid but give no range.
    e.FieldsValid = from && to;
    e.TracksOverlap = s.TracksOverlap;
    const int64_t f = from.value_or(-1), t = to.value_or(-1);
    e.HasRange = e.FieldsValid && f >= 0 && t >= 0 && f < t;

    e.RangeValid = e.FieldsValid && !s.TracksOverlap;
    // Without a selection in the view, readable fields and no overlapping tracks are enough. With
    // one, it must span at least two frames inside the document: of 1000 frames, 0 to 999 passes
    // and 999 to 999 does not. The fields are compared only when both are filled.
    if (e.RangeValid && s.SelStart >= 0) {
        e.RangeValid = s.SelStart < s.SelStop && s.SelStart < s.Length - 1 && s.SelStop < s.Length;
        if (f != -1 && t != -1)
            e.RangeValid = e.RangeValid && f < t && f >= 0 && f < s.Length && t < s.Length;
    }

    const bool E = s.Enable, T = s.TrackMode, X = s.ExpressTrackMode, D = s.TrackModeDisabled, P = s.TrackProcessor,
               W = s.RecordingMode, N = s.Length > 0, R = e.HasRange;
    const bool EP = s.Page == TEditorPage::Editor;
    // The conditions build on each other: A needs a valid range, B also the Editor page, and C
    // also a filled clipboard outside track mode. Whatever uses B is therefore off on every other
    // page.
    const bool A = E && e.RangeValid;   // V holds only when both fields are valid
    const bool B = A && EP;
    const bool C = B && s.ClipboardHolds && !T;

    e.Conversions = E && !T;
    // Here the existence of a track processor counts, not whether track mode is on.
    e.ExtraPage = E && !X && !P;
    e.InsOvlEditor = e.ExtraPage && s.OtherDocument;
    e.InsOvlClipBoard = e.ExtraPage && s.ClipboardHolds;
    e.SplitLR = e.ExtraPage && s.Stereo && N;
    e.DCOffset = e.ExtraPage && N;
    e.InsertSilence = E && !X && !P;
    e.SilenceMode = E;
    e.Axis = E && (EP || s.Page == TEditorPage::VolCtrl || s.Page == TEditorPage::Extra);
    e.RangeFields = E && EP;
    // Track mode blocks the mouse selection unless it is marked as disabled; the filter condition
    // below treats it the same way.
    e.MouseSelect = E && EP && !(T && !D) && !X;
    e.View = !T || s.TrackPageShown || D;
    e.CutCopy = B && R && !T && N && !X;
    e.Delete = B && R && !T && !X;
    e.Paste = C && !X;
    e.Undo = B && s.CanUndo && !X;
    e.Redo = B && s.CanRedo && !X;
    e.DeleteUndoBoard = B && (s.CanUndo || (s.CanRedo && !X));
    e.SelectAll = B && !(T && s.TrackModeDown) && N && !X;
    e.Scan = B && !T && N;
    // The enable flag is left out on purpose of the table's logic: zooming stays possible on the
    // Editor page while an operation has the other controls off.
    e.ZoomControls = !s.SpeedPreview && EP;
    // Filter and volume build on A rather than B, because their controls sit on pages of their own
    // and would otherwise be off there.
    e.Filter = R && A && N && !(T && !D) && !X;
    e.ManualClick = B && !T && N && !X;
    e.Volume = A && R && N && !X;
    e.LRSync = e.Volume && s.Stereo;
    e.TrackModeButton = E && !s.SpeedPreview;

    // Visibility does not depend on the enable flag, so pages do not vanish while an operation
    // runs. Recording hides all the pages decided here and forces the Editor page.
    const bool r = !X && !T, t2 = !X && (!T || D);
    e.ShowExtra = r && !W;
    e.ShowVolCtrl = e.ShowFilter = t2 && !W;
    e.ShowFmt = !T && !W;
    e.ShowWizard = !X && !T && !W;
    e.ForceEditorPage = W;
    return e;
}

// Needs a document, which UpdateControls checks before calling. The field texts are trimmed, so
// one holding only blanks counts as empty.
TEditorControlState TWavEditor::ControlState() const
{
    TEditorControlState s;
    s.Enable = ControlsEnabled;
    s.TrackMode = trackProcessor->TrackMode;
    s.TrackModeDisabled = trackProcessor->TrackModeDisabled;
    s.TrackProcessor = trackProcessor->Processor() != nullptr;
    s.TrackModeDown = ui.BtnTrackMode->Down();
    s.TrackPageShown = trackProcessor->TrackPageShown;
    s.TracksOverlap = trackProcessor->TracksOverlap();
    s.RecordingMode = recordingMode;
    s.SpeedPreview = formatPages->PreviewRunning();
    s.ExpressTrackMode = trackMode->ExpressTrackMode;
    s.Page = ActivePage();
    s.Length = Wav->NumSamples;
    s.Stereo = Wav->Stereo;
    s.TimeMode = TimeMode();
    s.Frequency = Wav->Frequency;
    s.FromText = ui.edFrom->text().trimmed().toStdString();
    s.ToText = ui.edTo->text().trimmed().toStdString();
    s.SelStart = waveView->GetSelStart();
    s.SelStop = waveView->GetSelStop();
    s.ClipboardHolds = ClipboardHolds();
    s.OtherDocument = !OtherEditors().empty();
    s.CanUndo = undo->CanUndo();
    s.CanRedo = undo->CanRedo();
    return s;
}

void TWavEditor::UpdateControls(bool aEnable)
{
    if (!ControlsReady || !Wav)
        return;
    // Must be set before ControlState runs, which copies it into the snapshot.
    ControlsEnabled = aEnable;
    // A control disabled while an operation runs gives up the focus: it gets it back once enabled,
    // so that the keys go on to where they went. The window's own focus counts even while another
    // window (a filter's) is active: the keys go there when the main window is active again.
    if (QWidget* focus = window()->focusWidget(); !aEnable && focus && isAncestorOf(focus))
        focusWhileBusy = focus;
    const TEditorControlEnables e = EditorControlEnables(ControlState());
    // The old lock is kept so that the status is shown anew while the range is invalid and once
    // more in the first pass that finds it valid again.
    const bool wasLocked = StatusLocked;
    StatusLocked = !e.RangeValid;
    statusLockKey = e.TracksOverlap ? "ErrOverlayedTracks" : "ErrInvalidRange";
    trackProcessor->FollowControls(e.RangeValid);
    if (StatusLocked || wasLocked)
        ShowStatus({}, 0);

    const auto enable = [](std::initializer_list<QWidget*> aWidgets, bool aOn) {
        for (QWidget* w : aWidgets)
            w->setEnabled(aOn);
    };
    // The tabs are found through their page widgets, so the code does not depend on their order.
    ui.pgc->setTabEnabled(ui.pgc->indexOf(ui.TabExtra), e.ExtraPage);
    ui.pgc->setTabEnabled(ui.pgc->indexOf(ui.TabWizard), e.ExtraPage);
    enable({ui.BtnSplitLR, ui.cbSplitLRStereo, ui.cbSplitLRMonoDiff}, e.SplitLR);
    enable({ui.BtnInsertSilence, ui.sedSilenceTime}, e.InsertSilence);
    enable({ui.rb80dbNoise, ui.rbZeroSamples}, e.SilenceMode);
    for (QAction* a : {ui.MnuAxisPercent, ui.MnuAxisDB, ui.MnuAxisTime, ui.MnuAxisSample})
        a->setEnabled(e.Axis);
    ui.BtnAxis->setEnabled(e.Axis);
    enable({ui.edFrom, ui.edTo}, e.RangeFields);
    // A plain flag in the view, not an enabled state: the wave can stay enabled while selecting
    // with the mouse is off.
    waveView->MouseSelect = e.MouseSelect;
    waveView->setEnabled(e.View);
    enable({ui.BtnCut, ui.BtnCopy}, e.CutCopy);
    ui.BtnDelete->setEnabled(e.Delete);
    enable({ui.BtnPaste, ui.BtnDeleteClipBoard, ui.BtnSpecialPaste}, e.Paste);
    enable({ui.rbInsertFadeData, ui.rbOverlayFadeData}, e.ExtraPage);
    ui.BtnInsOvlFile->setEnabled(e.ExtraPage);
    ui.BtnInsOvlEditor->setEnabled(e.InsOvlEditor);
    ui.BtnInsOvlClipBoard->setEnabled(e.InsOvlClipBoard);
    ui.BtnUndo->setEnabled(e.Undo);
    ui.BtnRedo->setEnabled(e.Redo);
    ui.BtnDeleteUndoBoard->setEnabled(e.DeleteUndoBoard);
    ui.BtnSelectAll->setEnabled(e.SelectAll);
    ui.BtnScan->setEnabled(e.Scan);
    ui.BtnFilter->setEnabled(e.Filter);
    ui.BtnManualClick->setEnabled(e.ManualClick);
    manualClick->FollowControls(e.ManualClick);
    enable({ui.BtnFadeIn, ui.BtnFadeOut, ui.BtnSilence, ui.sedFadeIn, ui.sedFadeOut, ui.cbFadeLog, ui.BtnAutoScale,
            ui.BtnToolBarAutoScale, ui.BtnToolBarFadeIn, ui.BtnToolBarFadeOut, ui.BtnToolBarSilence},
           e.Volume);
    volumePage->LoudnessDialog()->SetEnabled(e.Volume);
    ui.BtnLRSync->setEnabled(e.LRSync);
    ui.BtnToolBarInsertSilence->setEnabled(e.InsertSilence);
    ui.BtnDCOffset->setEnabled(e.DCOffset);
    formatPages->EnableControls(e);
    ui.BtnFlipChannels->setEnabled(e.SplitLR);
    ui.BtnTrackMode->setEnabled(e.TrackModeButton);   // flipping needs two channels, as splitting does
    ui.PopMnuSettings->setEnabled(bool(Callbacks.OnShowSettings));

    ui.pgc->setTabVisible(ui.pgc->indexOf(ui.TabExtra), e.ShowExtra);
    ui.pgc->setTabVisible(ui.pgc->indexOf(ui.TabVolCtrl), e.ShowVolCtrl);
    ui.pgc->setTabVisible(ui.pgc->indexOf(ui.TabFilter), e.ShowFilter);
    ui.pgc->setTabVisible(ui.pgc->indexOf(ui.TabFmtCvt), e.ShowFmt);
    ui.pgc->setTabVisible(ui.pgc->indexOf(ui.TabFmtSpeed), e.ShowFmt);
    ui.pgc->setTabVisible(ui.pgc->indexOf(ui.TabWizard), e.ShowWizard);

    // Either the hints for a missing range show or the volume pages and filter dialog do. The
    // range is the one in the fields, so a text that cannot be read brings up the hints as well.
    ui.TabFilterNoSelectLabel->setVisible(!e.HasRange);
    ui.BtnSelectAll2->setVisible(!e.HasRange);
    ui.VolScaleNoSelectPanel->setVisible(!e.HasRange);
    ui.VolScaleShowToolBarPanel->setVisible(!e.HasRange);
    ui.pgcVol->setVisible(e.HasRange);
    if (filterDialog)
        filterDialog->setVisible(e.HasRange);
    if (e.ForceEditorPage)
        ui.pgc->setCurrentWidget(ui.TabEditor);
    waveView->Zoom().EnableControls(e.ZoomControls);
    // Records the clipboard state that the buttons now reflect.
    clipboardShown = ClipboardHolds();
    if (ReportBusy && Callbacks.OnBusyChanged)
        Callbacks.OnBusyChanged(*this, aEnable);
    // This comes after all the enabling above, since a disabled widget cannot take the focus.
    if (aEnable)
        GiveFocusBack();
}

// Updates the controls without the busy callback. The old value is put back rather than true, so
// reporting that was already off stays off.
void TWavEditor::UpdateControlsSilently(bool aEnable)
{
    const bool report = ReportBusy;
    ReportBusy = false;
    UpdateControls(aEnable);
    ReportBusy = report;
}

void TWavEditor::ShowSelectionStart()
{
    // Setting the text makes a line edit emit its change signal. Blocking it keeps the program's
    // own text from passing for typing, which could send a time rounded to the millisecond back as
    // a different frame.
    const QSignalBlocker quiet(ui.edFrom);
    ui.edFrom->setText(QString::fromStdString(FormatRangeField(waveView->GetSelStart(), TimeMode(), Wav->Frequency)));
}

void TWavEditor::ShowSelectionStop()
{
    const QSignalBlocker quiet(ui.edTo);
    ui.edTo->setText(QString::fromStdString(FormatRangeField(waveView->GetSelStop(), TimeMode(), Wav->Frequency)));
}

// Carries typed text into the view's selection. Text that cannot be read leaves the selection
// alone, but the status and controls are still updated, so the invalid range shows. A disabled
// field is ignored.
void TWavEditor::RangeFieldChange(QLineEdit* aField, bool aStart)
{
    if (!aField->isEnabled() || !Wav)
        return;
    if (std::optional<int64_t> frame =
            ParseRangeField(aField->text().trimmed().toStdString(), TimeMode(), Wav->Frequency)) {
        *frame = trackMode->SnapTypedPosition(*frame, !aStart);
        if (aStart)
            waveView->SetSelStart(*frame);
        else
            waveView->SetSelStop(*frame);
        // An emptied start removes it; the cursor stays within the document either way.
        SetCursorPosition(std::max<int64_t>(aStart ? *frame : waveView->GetSelStart(), 0));
        waveView->RedrawWave();
        // The track processor takes over the selection only after the view holds the new edge.
        trackProcessor->TakeSelection();
    }
    ShowStatus({}, 0);
    // Silent, because typing in a field is not an operation that others need to hear of as busy or
    // finished.
    UpdateControlsSilently(true);
}

void TWavEditor::edFromChange() { RangeFieldChange(ui.edFrom, true); }
void TWavEditor::edToChange() { RangeFieldChange(ui.edTo, false); }
