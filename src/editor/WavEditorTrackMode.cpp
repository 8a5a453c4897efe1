// The editor's express track mode: the scan of the whole document for its pauses, the found
// tracks as the view's own marks, their editing in the express assistant, with the mouse and the
// view's buttons, the preview that plays the beginning and the end of every marked track in turn
// through the main window, so the user hears each cut, and the split of the marked tracks into
// new documents.
#include "editor/WavEditorTrackMode.h"

#include "controls/CheckBoxMessageBox.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "editor/ArvEditSetTrackStartStop.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "editor/TrackMarkRules.h"
#include "editor/EditorFrame.h"
#include "editor/WavEditorComponents.h"
#include "editor/WavEditorProgress.h"
#include "editor/WavEditorTrackProcessor.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/TrackScan.h"
#include "trackprocessor/TrackSplit.h"
#include "waveview/WavSubEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int ScanReportMs = 20;    // the scan shows its progress and looks for a stop this often
constexpr int SplitDelayMs = 200;   // lets the questions and the assistant close before the split

// The preview's times.
constexpr int PauseMs = 1000;   // before the beginning and between beginning and end
constexpr int PartMs = 8000;    // played of each beginning and end
constexpr int64_t EndSeconds = PartMs / 1000;
constexpr int FirstStopCheckMs = 2000;   // from then on a cursor that stands still means playback ended
constexpr int StopCheckMs = 500;
// The status line's percentage moves, and a cancel in the progress window is seen, this often.
constexpr int PreviewStepMs = 20;

// Kept within 1 to 99 because ShowStatus closes the progress window at 0 and 100. The first track
// starts at 0 percent and is therefore shown as 1.
int Percent(double aValue) { return std::clamp(int(std::lround(aValue)), 1, 99); }

// One number field of the scan page: its key in the settings file, its limits, its step and the
// value used when the file has none.
struct TScanSetting {
    const char* Key;
    int Min, Max, Step, Default;
};
constexpr TScanSetting PauseSetting{"ScanPause", 500, 9999, 100, 2000};     // ms
constexpr TScanSetting MinTrackSetting{"ScanMinTrackLen", 1, 999, 1, 90};   // s
constexpr TScanSetting TriggerSetting{"ScanTriggerDB", -90, -5, 1, -50};    // dB
constexpr char TriggerAutoKey[] = "ScanTriggerAuto";

}   // namespace

// The view's marks and the express count as the list the mark rules change.
class TWavEditorTrackMode::TExpressMarks final : public TTrackMarkList {
public:
    // Made anew for each action, so it works with the document's present rate, length and grid.
    // Rules is declared first and therefore built before mode and view are bound; its arguments
    // come from aMode for that reason, and its constructor must not read the list.
    explicit TExpressMarks(TWavEditorTrackMode& aMode)
        : Rules(*this, {aMode.editor.Document().Frequency, aMode.editor.Document().NumSamples,
                        aMode.editor.Config().TimeGrid, false}),
          mode(aMode), view(aMode.editor.WaveView())
    {
    }
    TTrackMarkRules Rules;

    int32_t Count() const override { return mode.ExpressTrackCount; }
    void SetCount(int32_t aCount) override
    {
        // The mode's count and the view's count change together. ShowExpressTracks loops over the
        // first and reads the marks from the view, so the two must agree.
        mode.ExpressTrackCount = aCount;
        view.SetTrackMarkCount(aCount);
    }
    TTrackMark Get(int32_t aIndex) const override
    {
        const TWavTmpPeaksTrack t = view.GetTrackMark(aIndex);
        return {t.Start, t.Stop};
    }
    void Set(int32_t aIndex, TTrackMark aMark) override { view.SetTrackMark(aIndex, aMark.Start, aMark.Stop); }

private:
    TWavEditorTrackMode& mode;
    TWavSubEditor& view;
};

// Builds the scan page from the stored settings. Each field writes its own changes back, and the
// scan reads the fields themselves when it starts, not the file.
void TWavEditorTrackMode::BuildTrackSplitPage()
{
    auto* page = NamedComponent(new QWidget(editor.Ui().pgcExtra), "TabxTrackSplit");
    editor.Ui().pgcExtra->addTab(page, "#TabxTrackSplit");
    auto* grid = new QGridLayout(page);
    int row = 0;
    const auto edit = [&](TVclxSpinEdit*& aEdit, const char* aName, const char* aCaption, const char* aUnit,
                          const TScanSetting& aSetting) {
        aEdit = NamedComponent(new TVclxSpinEdit(page), aName);
        aEdit->SetMinValue(aSetting.Min);
        aEdit->SetMaxValue(aSetting.Max);
        aEdit->SetIncrement(aSetting.Step);
        // Set before OnChange is connected below, so loading a value does not write it back.
        aEdit->SetValue(ReadIntFromFile(ConfigFileName(), EditorSection, aSetting.Key, aSetting.Default));
        grid->addWidget(NamedComponent(new QLabel(aCaption, page), aCaption + 1), row, 0);   // named as its key
        grid->addWidget(aEdit, row, 1);
        grid->addWidget(new QLabel(aUnit, page), row, 2);
        QObject::connect(aEdit, &TVclxCustomSpinEdit::OnChange, &editor.Window(), [this, aEdit, key = aSetting.Key] {
            // Nothing is stored while the window is hidden or unbound, nor while the field holds
            // an invalid value, such as one still being typed.
            if (editor.Window().isVisible() && editor.IsBound() && aEdit->IsValueValid())
                WriteEditorInt(key, aEdit->Value());
        });
        ++row;
    };
    edit(editor.Ui().sedPause, "sedPause", "#lblPause", "ms", PauseSetting);
    edit(editor.Ui().sedMinTrackLen, "sedMinTrackLen", "#lblMinTrackLen", "s", MinTrackSetting);
    edit(editor.Ui().sedTrigger, "sedTrigger", "#lblTrigger", "dB", TriggerSetting);
    editor.Ui().cbTriggerLevelAuto = NamedComponent(new QCheckBox("#Auto", page), "cbTriggerLevelAuto");
    editor.Ui().cbTriggerLevelAuto->setChecked(ReadBoolFromFile(ConfigFileName(), EditorSection, TriggerAutoKey, true));
    // The last call of edit has already moved row on, so row - 1 is the trigger's line and the box
    // stands beside that field.
    grid->addWidget(editor.Ui().cbTriggerLevelAuto, row - 1, 3);
    editor.Ui().BtnTrackScan = NamedComponent(new TVclxButton(page), "BtnTrackScan");
    editor.Ui().BtnTrackScan->setText("#BtnTrackScan");
    editor.Ui().BtnTrackExpressWizard = NamedComponent(new TVclxButton(page), "BtnTrackExpressWizard");
    editor.Ui().BtnTrackExpressWizard->setText("#BtnTrackExpressWizard");
    grid->addWidget(editor.Ui().BtnTrackScan, row, 0);
    grid->addWidget(editor.Ui().BtnTrackExpressWizard, row, 1, 1, 3);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(row + 1, 1);
    QObject::connect(editor.Ui().cbTriggerLevelAuto, &QCheckBox::clicked, &editor.Window(),
                     [this] { cbTriggerLevelAutoClick(); });
    QObject::connect(editor.Ui().BtnTrackScan, &QAbstractButton::clicked, &editor.Window(),
                     [this] { BtnTrackScanClick(); });
    QObject::connect(editor.Ui().BtnTrackExpressWizard, &QAbstractButton::clicked, &editor.Window(),
                     [this] { BtnTrackExpressWizardClick(); });
    editor.Ui().sedTrigger->setEnabled(!editor.Ui().cbTriggerLevelAuto->isChecked());
}

// Fills the track menu once. Which track list an item changes is decided when it is triggered, so
// the same menu serves the docked track processor and the express marks.
void TWavEditorTrackMode::BuildTrackAssiMenu()
{
    editor.Ui().TrackAssiPopupMenu = NamedComponent(new QMenu(&editor.Window()), "TrackAssiPopupMenu");
    // Each item acts on the track processor's list while it is docked, else on the express marks.
    const auto item = [this](const char* aName, const char* aCaption, const std::function<void()>& aExpress,
                             const std::function<void(TWavEditorTrackProcessor&)>& aProcessor) {
        QAction* action = editor.Ui().TrackAssiPopupMenu->addAction(aCaption);
        action->setObjectName(aName);
        // Both functions are captured by value: the parameters refer to temporaries that are gone
        // when the item is triggered.
        QObject::connect(action, &QAction::triggered, &editor.Window(), [this, aExpress, aProcessor] {
            if (TWavEditorTrackProcessor& processor = Processor(); processor.Open())
                aProcessor(processor);
            else
                aExpress();
        });
        return action;
    };
    editor.Ui().MnuTrackStart = item(
        "MnuTrackStart", "#MnuTrackStart", [this] { SetExpressBoundary(false, trackMenuPoint); },
        [this](TWavEditorTrackProcessor& p) { p.Marking().SetProcessorBoundary(false, trackMenuPoint); });
    editor.Ui().MnuTrackStop = item(
        "MnuTrackStop", "#MnuTrackStop", [this] { SetExpressBoundary(true, trackMenuPoint); },
        [this](TWavEditorTrackProcessor& p) { p.Marking().SetProcessorBoundary(true, trackMenuPoint); });
    editor.Ui().MnuTrackSplit = item(
        "MnuTrackSplit", "#MnuTrackSplit", [this] { SplitExpressTrack(editor.WaveView().CursorFrame()); },
        [this](TWavEditorTrackProcessor& p) { p.Marking().SplitProcessorTrack(editor.WaveView().CursorFrame()); });
    editor.Ui().TrackAssiPopupMenu->addSeparator();
    editor.Ui().MnuDeleteTrack = item(
        "MnuDeleteTrack", "#MnuDeleteTrack", [this] { DeleteExpressTrack(); },
        [](TWavEditorTrackProcessor& p) { p.Marking().DeleteProcessorTrack(); });
    editor.Ui().MnuEraseTracks = item(
        "MnuEraseTracks", "#MnuEraseTracks", [this] { ClearExpressTracks(); },
        [](TWavEditorTrackProcessor& p) { p.Marking().ClearProcessorTracks(); });
    editor.Ui().TrackAssiPopupMenu->addSeparator();
    editor.Ui().MnuOpenTrackAssistent = item(
        "MnuOpenTrackAssistent", "#MnuOpenTrackAssistent", [this] { BtnTrackExpressWizardClick(); },
        [](TWavEditorTrackProcessor& p) { p.Marking().ShowTrackAssistant(true); });
}

void TWavEditorTrackMode::PopUpMenu(const QPoint& aAt)
{
    // Kept for the items that set a boundary, so that a question they raise can appear where the
    // menu was opened.
    trackMenuPoint = aAt;
    editor.Ui().TrackAssiPopupMenu->popup(aAt);
}

void TWavEditorTrackMode::cbTriggerLevelAutoClick()
{
    editor.Ui().sedTrigger->setEnabled(!editor.Ui().cbTriggerLevelAuto->isChecked());
    if (editor.Window().isVisible() && editor.IsBound())
        WriteEditorBool(TriggerAutoKey, editor.Ui().cbTriggerLevelAuto->isChecked());
}

// Starts the scan, or stops the one that is running. The scan runs inside this call, and its
// progress reports let events through, so the second click arrives nested in the first.
// trackScanTag carries the state between them: 0 idle, 1 scanning, 2 stop requested.
void TWavEditorTrackMode::BtnTrackScanClick()
{
    // The nested click only leaves the request and returns. The running scan picks it up through
    // the stop function given to TWavEditorProgress.
    if (trackScanTag > 0) {
        trackScanTag = 2;
        return;
    }
    if (!editor.HasDocument() || editor.Document().NumSamples <= 0)
        return;
    editor.GoToPage(TEditorPage::Editor);
    trackScanTag = 1;
    const std::string caption = editor.Texts().GetText("ExtraTrackSplit");
    editor.ShowStatus(caption, 1);

    TTrackSplit split;
    split.SetSampleRate(editor.Document().Frequency);
    split.Stereo = editor.Document().Stereo;
    split.GridSeconds = 1;
    split.GridDivisions = editor.Config().TimeGrid;
    split.SetPauseLength(editor.Ui().sedPause->Value());
    // The field is in seconds and the split wants milliseconds: 90 becomes 90000.
    split.MinTrackLength = editor.Ui().sedMinTrackLen->Value() * 1000;
    split.SetTriggerLevel(editor.Ui().sedTrigger->Value());
    // "Auto" follows the recording's own noise floor instead of the fixed trigger level.
    split.AutoTrigger = editor.Ui().cbTriggerLevelAuto->isChecked();
    split.OnTrackFound = [this](TTrackSplit&, int32_t aIndex, int64_t aStart, int64_t aStop) {
        TrackFound(aIndex, aStart, aStop);
    };

    // Editing stays off until the scan is over, because events are handled meanwhile and a change
    // would alter the samples being read. The old tracks are dropped here too, so a scan that does
    // not finish leaves none.
    editor.EnableEditing(false);
    editor.ClearUndo();
    editor.SetSelection(-1, -1, false);
    editor.WaveView().ClearTrackMarks();
    ExpressTrackCount = ExpressCurrentTrack = 0;
    expressTailStart = expressTailStop = -1;

    // The cursor does not follow this run; TrackFound shows the advance by selecting each track
    // instead.
    TWavEditorProgress progress(editor, caption, false, ScanReportMs, [this] { return trackScanTag > 1; });
    const TTaskResult result = ScanTracks(*editor.Document().Store, editor.Document().NumSamples, split, progress);
    editor.ShowStatus({}, 0);
    editor.SetSelection(-1, -1, false);
    // A cancelled or failed scan loses the marks it showed on the way. The express count was set
    // to 0 above and stays so.
    if (result != TTaskOutcome::Done) {
        editor.WaveView().ClearTrackMarks();
    } else {
        // The marks as the detector left them, however it reported them on the way.
        ExpressTrackCount = split.GetTrackCount();
        ExpressCurrentTrack = ExpressTrackCount > 0 ? 1 : 0;
        editor.WaveView().SetTrackMarkCount(ExpressTrackCount);
        // The split counts its tracks from 0, the view its marks from 1.
        for (int32_t i = 0; i < ExpressTrackCount; ++i)
            editor.WaveView().SetTrackMark(i + 1, split.GetTrackStart(i), split.GetTrackStop(i));
        expressTailStart = split.UncoveredTail().Start;
        expressTailStop = split.UncoveredTail().Stop;
    }
    editor.RedrawWave();
    editor.EnableEditing(true);
    // Idle again before any message or the assistant appears, so that a later click on the button
    // starts a new scan instead of asking for a stop.
    trackScanTag = 0;
    // A cancelled scan passes both branches and ends without a message and without the assistant.
    if (result == TTaskOutcome::Failed) {
        editor.ShowFailure(result.Reason());
    } else if (result == TTaskOutcome::Done) {
        if (ExpressTrackCount == 0)
            ReportNoTrackFound(split);
        // Without a track the assistant still shows what the scan left uncovered, to mark by hand.
        BtnTrackExpressWizardClick();
    }
}

// Names the threshold the scan worked with, the percentage in automatic mode or the fixed level in
// dB, so the user can see what to adjust.
void TWavEditorTrackMode::ReportNoTrackFound(const TTrackSplit& aSplit)
{
    const QString threshold = aSplit.AutoTrigger
                                  ? editor.Texts().Text("ExtraScanThresholdAuto").arg(aSplit.AutoTriggerPercent)
                                  : QString::number(aSplit.TriggerLevel()) + " dB";
    QMessageBox::information(&editor.Window(), editor.Texts().Text("ExtraTrackSplit"),
                             editor.Texts().Text("ExtraNoTrackFound") + " " + threshold);
}

// Called by the detector during the scan. It marks and selects the track for show and leaves
// ExpressTrackCount alone; the final marks are written once the scan is done.
void TWavEditorTrackMode::TrackFound(int32_t aIndex, int64_t aStart, int64_t aStop)
{
    editor.WaveView().SetTrackMark(aIndex + 1, aStart, aStop);
    editor.WaveView().SetSelection(aStart, aStop);
    editor.RedrawWave();
}

// Enters the express mode: the view is set up for track marks, the assistant is created or shown
// again, and the present tracks are filled in. The scan ends here as well, and with the assistant
// already open the call simply refreshes it.
void TWavEditorTrackMode::BtnTrackExpressWizardClick()
{
    if (!editor.HasDocument())
        return;
    // Showing the assistant may take the activation, which is handed back below. The guarded
    // pointer turns null if that window is destroyed in between.
    const QPointer<QWidget> foreground = QApplication::activeWindow();
    editor.WaveView().GridPerSecond = editor.Config().TimeGrid;
    // These four are switched off only for the express mode. A setting added here has to be
    // restored in ExpressAssistantClosed too.
    editor.WaveView().ZeroSnap = editor.WaveView().MouseSelect = editor.WaveView().NeedleDelay =
        editor.WaveView().EdgeMenu = false;
    // A mark has a start and a stop but no channel, so both channels are selected and the buttons
    // for choosing one are hidden.
    editor.WaveView().SetChannelSelect(0, true);
    editor.WaveView().SetChannelSelect(1, true);
    editor.WaveView().SetChannelButtonsVisible(false);
    ExpressTrackMode = true;
    // Created once and used again: closing it ends the mode, but the pointer is not cleared here.
    if (!expressAssistant) {
        expressAssistant = new TArvEditorTrackAssistentForm(&editor.Window());
        expressAssistant->SetExpressForm();
        expressAssistant->OnAssistantClose = [this](TArvEditorTrackAssistentForm&) { ExpressAssistantClosed(); };
    }
    expressAssistant->OnTrackAction = [this](TArvEditorTrackAssistentForm&, int aAction, int aTrack) {
        ExpressAssistantAction(aAction, aTrack);
    };
    expressAssistant->KeepOnScreen();
    expressAssistant->show();
    ShowExpressTracks();
    editor.GoToPage(TEditorPage::Editor);
    if (foreground)
        foreground->activateWindow();
    editor.UpdateControlsSilently(true);
}

TArvEditorTrackAssistentForm* TWavEditorTrackMode::ExpressAssistant() const { return expressAssistant; }

// Undoes what BtnTrackExpressWizardClick set up, taking the options from the configuration and the
// channel buttons from the document. The marks are dropped, so whatever still needs them must have
// its own copy by now.
void TWavEditorTrackMode::ExpressAssistantClosed()
{
    editor.WaveView().GridPerSecond = 0;
    editor.WaveView().ZeroSnap = editor.Config().ZeroSnapCursor;
    editor.WaveView().EdgeMenu = editor.Config().WorkRangeContextMenu;
    editor.WaveView().MouseSelect = editor.WaveView().NeedleDelay = true;
    editor.WaveView().SetChannelButtonsVisible(editor.Document().Stereo);
    ExpressTrackMode = false;
    ExpressTrackCount = ExpressCurrentTrack = 0;
    expressTailStart = expressTailStop = -1;
    editor.SetSelection(-1, -1, false);
    editor.WaveView().ClearTrackMarks();
    editor.RedrawWave();
    editor.UpdateControlsSilently(true);
}

// Brings the view, the assistant's list and the selection in line with the express marks. Edits
// change the marks or the current track first and then call this.
void TWavEditorTrackMode::ShowExpressTracks()
{
    if (!expressAssistant)
        return;
    // Frames to whole milliseconds: frame 66150 at 44100 Hz is 1500 ms.
    const auto ms = [this](int64_t aFrame) {
        return std::llround(double(aFrame) * 1000.0 / editor.Document().Frequency);
    };
    editor.WaveView().SetTrackMarkCount(ExpressTrackCount);
    expressAssistant->SetTrackCount(ExpressTrackCount);
    // Marks without a start are listed but cover nothing. With no set mark at all the value stays
    // -1.
    int64_t covered = -1;   // the last frame a track reaches
    for (int32_t i = 1; i <= ExpressTrackCount; ++i) {
        const TWavTmpPeaksTrack t = editor.WaveView().GetTrackMark(i);
        expressAssistant->SetTrackLineOfFrames(i, t.Start, t.Stop, editor.Document().Frequency);
        if (t.Start >= 0)
            covered = std::max(covered, t.Stop);
    }
    expressAssistant->SelectTrack(ExpressCurrentTrack);
    // The tail was measured by the scan, but tracks may have been edited since. It is therefore
    // compared with the last frame covered now; a negative start means that nothing is left to
    // show.
    const TTrackSplit::TFrameRange tail =
        TTrackSplit::TFrameRange{expressTailStart, expressTailStop}.LeftUncoveredBy(covered);
    if (tail.Start >= 0)
        expressAssistant->SetUncoveredTail(ms(tail.Start), ms(tail.Stop));
    else
        expressAssistant->SetUncoveredTail(-1, -1);
    if (ExpressTrackCount > 0 && ExpressCurrentTrack > 0) {
        const TWavTmpPeaksTrack t = editor.WaveView().GetTrackMark(ExpressCurrentTrack);
        editor.SetSelection(t.Start, t.Stop, false);
    } else {
        editor.SetSelection(-1, -1, false);
    }
    editor.RedrawWave();
}

void TWavEditorTrackMode::ExpressAssistantAction(int aAction, int aTrack)
{
    // A question raised by a boundary button opens near the assistant's upper left corner, or in
    // the middle of the screen if there is no assistant.
    const QPoint point = expressAssistant ? expressAssistant->geometry().topLeft() + QPoint(10, 30) : ScreenCentre();
    switch (aAction) {
    case TArvEditorTrackAssistentForm::ActStart:
        SetExpressBoundary(false, point);
        break;
    case TArvEditorTrackAssistentForm::ActStop:
        SetExpressBoundary(true, point);
        break;
    case TArvEditorTrackAssistentForm::ActSplit:
        SplitExpressTrack(editor.WaveView().CursorFrame());
        break;
    case TArvEditorTrackAssistentForm::ActDelete:
        DeleteExpressTrack();
        break;
    case TArvEditorTrackAssistentForm::ActClear:
        ClearExpressTracks();
        break;
    // In the express form this action starts the preview and split questions.
    case TArvEditorTrackAssistentForm::ActBack:
        // Declining the split keeps the marks and the assistant for another try.
        if (SplitExpressTracks() == QMessageBox::Yes && expressAssistant)
            expressAssistant->close();
        break;
    case TArvEditorTrackAssistentForm::ActListClick:
        // 0 stands for no current track, and a number beyond the list falls back to the last one.
        ExpressCurrentTrack = std::clamp(aTrack, 0, ExpressTrackCount);
        ShowExpressTracks();
        break;
    default:
        break;
    }
}

// Every edit made through the mark rules ends here. One that changed nothing leaves the current
// track and the display untouched.
void TWavEditorTrackMode::ApplyExpressEdit(const TTrackMarkEdit& aEdit)
{
    if (!aEdit.Changed)
        return;
    if (aEdit.MakeCurrent)
        ExpressCurrentTrack = aEdit.Track;
    // After a deletion the current number may lie beyond the list: with track 5 of 5 deleted, 4
    // remain and track 4 becomes current.
    ExpressCurrentTrack = std::min(ExpressCurrentTrack, ExpressTrackCount);
    ShowExpressTracks();
}

// An open track processor comes first, as in the track menu; otherwise the boundary goes to the
// express marks.
void TWavEditorTrackMode::SetTrackBoundary(bool aStop, const QPoint& aScreenPoint)
{
    if (TWavEditorTrackProcessor& processor = Processor(); processor.Open())
        processor.Marking().SetProcessorBoundary(aStop, aScreenPoint);
    else
        SetExpressBoundary(aStop, aScreenPoint);
}

void TWavEditorTrackMode::SetExpressBoundary(bool aStop, const QPoint& aScreenPoint)
{
    if (!ExpressTrackMode)
        return;
    // Handed over as a function, so the question is asked only if the rules call for it while
    // placing the boundary.
    const auto choose = [this, aStop, &aScreenPoint] {
        return AskTrackInsideChoice(QuestionOwner(), aStop, aScreenPoint);
    };
    TExpressMarks marks(*this);
    const int64_t cursor = editor.WaveView().CursorFrame();
    ApplyExpressEdit(aStop ? marks.Rules.SetStop(cursor, choose) : marks.Rules.SetStart(cursor, choose));
}

// The way back from the view to the marks: a changed selection becomes the range of the current
// track. It is first cut at the neighbouring tracks, then put on the time grid. An unset track is
// not given a range this way.
void TWavEditorTrackMode::ExpressSelectionChanged()
{
    if (!ExpressTrackMode || ExpressCurrentTrack < 1 || ExpressCurrentTrack > ExpressTrackCount)
        return;
    TExpressMarks marks(*this);
    if (!marks.Get(ExpressCurrentTrack).IsSet())
        return;
    int64_t start = editor.WaveView().GetSelStart(), stop = editor.WaveView().GetSelStop();
    if (start >= 0 && stop - start + 1 >= 2) {
        // Looks for the nearest set mark before the track and skips unset ones. If that mark ends
        // at frame 999, the track can start at 1000 at the earliest; the loop below limits the
        // stop likewise.
        for (int32_t i = ExpressCurrentTrack - 1; i >= 1; --i)
            if (const TTrackMark before = marks.Get(i); before.IsSet()) {
                start = std::max(start, before.Stop + 1);
                break;
            }
        for (int32_t i = ExpressCurrentTrack + 1; i <= ExpressTrackCount; ++i)
            if (const TTrackMark after = marks.Get(i); after.IsSet()) {
                stop = std::min(stop, after.Start - 1);
                break;
            }
        start = marks.Rules.SnapToTimeGrid(start);
        // The stop is the last frame inside, so the frame after it is what goes on the grid. With
        // grid positions at multiples of 4410, a stop at 8819 stays, as 8820 is one of them. A
        // position beyond the document is cut to its last frame.
        stop = std::min(marks.Rules.SnapToTimeGrid(stop + 1), editor.Document().NumSamples) - 1;
        if (stop > start)
            marks.Set(ExpressCurrentTrack, {start, stop});
    }
    // Too short a selection, or one the grid leaves empty, gives the track its range back.
    ShowExpressTracks();
}

// Puts a typed position on the grid with the same rule as a dragged one, the stop by way of the
// frame after it. Outside the track modes the value is returned unchanged, and so is a negative
// one.
int64_t TWavEditorTrackMode::SnapTypedPosition(int64_t aFrame, bool aStop) const
{
    if (!(ExpressTrackMode || Processor().TrackMode) || aFrame < 0)
        return aFrame;
    const int32_t rate = editor.Document().Frequency, grid = editor.Config().TimeGrid;
    return aStop ? SnapToTimeGrid(aFrame + 1, rate, grid) - 1 : SnapToTimeGrid(aFrame, rate, grid);
}

void TWavEditorTrackMode::SplitExpressTrack(int64_t aPosition)
{
    if (!ExpressTrackMode)
        return;
    TExpressMarks marks(*this);
    ApplyExpressEdit(marks.Rules.Split(aPosition));
}

void TWavEditorTrackMode::DeleteExpressTrack()
{
    if (!ExpressTrackMode)
        return;
    TExpressMarks marks(*this);
    ApplyExpressEdit(marks.Rules.Delete(ExpressCurrentTrack));
}

void TWavEditorTrackMode::ClearExpressTracks()
{
    if (!ExpressTrackMode)
        return;
    TExpressMarks marks(*this);
    // Forgotten before the edit is applied, because that refreshes the assistant, which would
    // otherwise go on showing the old tail.
    expressTailStart = expressTailStop = -1;
    ApplyExpressEdit(marks.Rules.Clear());
}

void TWavEditorTrackMode::SelectTrackAtCursor()
{
    if (ExpressTrackMode) {
        TExpressMarks marks(*this);
        // A cursor outside the tracks gives no number above 0 and leaves the current track as it
        // is.
        if (const int32_t track = marks.Rules.TrackAt(editor.WaveView().CursorFrame()); track > 0) {
            ExpressCurrentTrack = track;
            ShowExpressTracks();
        }
    } else {
        Processor().Marking().SelectTrackAtCursor();
    }
    editor.NotifyPosition();
    // An empty text brings back the default status line.
    editor.ShowStatus({}, 0);
}

// In a track mode this sets the start of a track, otherwise the start of the selection. The
// selection keeps its end if that is not before the cursor.
void TWavEditorTrackMode::MarkStartAtCursor()
{
    if (ExpressTrackMode || Processor().Open()) {
        SetTrackBoundary(false, ScreenCentre());
        return;
    }
    const int64_t cursor = editor.WaveView().CursorFrame();
    // With the cursor at 5000 and a selection ending at 3000 in a document of 10000 frames, the
    // new selection is 5000 to 9999.
    int64_t stop = editor.WaveView().GetSelStop();
    if (stop < cursor)
        stop = editor.Document().NumSamples - 1;
    // A range of a single frame is not selected: with the cursor on the stop, the selection is
    // cleared.
    if (cursor < stop)
        editor.SetSelection(cursor, stop, false);
    else
        editor.SetSelection(-1, -1, false);
    editor.UpdateControlsSilently(true);
}

// The counterpart of MarkStartAtCursor. A cursor at or before the start clears the selection here
// instead of choosing a new start.
void TWavEditorTrackMode::MarkStopAtCursor()
{
    if (ExpressTrackMode || Processor().Open()) {
        SetTrackBoundary(true, ScreenCentre());
        return;
    }
    const int64_t cursor = editor.WaveView().CursorFrame();
    // Without a selection the range begins with the document.
    const int64_t start = std::max<int64_t>(editor.WaveView().GetSelStart(), 0);
    if (start < cursor)
        editor.SetSelection(start, cursor, false);
    else
        editor.SetSelection(-1, -1, false);
    editor.UpdateControls(true);
}

QPoint TWavEditorTrackMode::ScreenCentre() const
{
    // Falls back to the primary screen, and to the point 0, 0 when there is none at all.
    const QScreen* screen = editor.Window().screen() ? editor.Window().screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().center() : QPoint();
}

QWidget& TWavEditorTrackMode::QuestionOwner() const
{
    // The assistant stays on top of the program's windows: a question below it would be hidden.
    if (expressAssistant && expressAssistant->isVisible())
        return *expressAssistant;
    return editor.Window();
}

// Asks about the preview, then about the split. No to the first skips the preview and goes on to
// the second, while Cancel, there or during the preview, ends the whole action. On Yes the caller
// closes the assistant.
QMessageBox::StandardButton TWavEditorTrackMode::SplitExpressTracks()
{
    if (ExpressTrackCount < 1)
        return QMessageBox::No;
    const QString count = QString::number(ExpressTrackCount) + " ";
    TCheckBoxMessage question{count + editor.Texts().Text("ExtraQueryPreviewTracks"),
                              editor.Texts().Text("ExtraTrackSplit"), QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                              editor.Texts().Text("DontShowThisAgain")};
    // One "don't ask again" for both questions; each keeps the answer the user gave it.
    const TRememberedKey key{ConfigFileName(), EditorSection, "QueryPreviewTracks", "QueryPreviewTracksAnswer"};
    QMessageBox::StandardButton answer = RememberedMessageBox(&QuestionOwner(), question, key, QMessageBox::Yes, true);
    if (answer == QMessageBox::Yes)
        answer = PreviewTracks();
    if (answer == QMessageBox::Cancel)
        return answer;
    question.Text = count + editor.Texts().Text("ExtraQuerySplitTracks");
    answer =
        RememberedMessageBox(&QuestionOwner(), question,
                             {key.IniFileName, key.Section, key.Key, "QuerySplitTracksAnswer"}, QMessageBox::Yes, true);
    if (answer != QMessageBox::Yes || !editor.Callbacks().OnSplitTracks)
        return answer;

    // A copy with shared ownership, because the split starts only after a delay. By then the
    // closed assistant has cleared the view's marks.
    auto tracks = std::make_shared<TTrackSplit>();
    tracks->SetSampleRate(editor.Document().Frequency);
    tracks->Stereo = editor.Document().Stereo;
    tracks->GridSeconds = 1;
    tracks->GridDivisions = editor.Config().TimeGrid;
    // Unset marks are left out and the others move up: with marks 1 and 3 set, the copy holds
    // tracks 0 and 1.
    for (int32_t i = 1; i <= ExpressTrackCount; ++i)
        if (const TWavTmpPeaksTrack t = editor.WaveView().GetTrackMark(i); t.Start >= 0)
            tracks->SetTrack(tracks->GetTrackCount(), t.Start, t.Stop);
    if (tracks->GetTrackCount() < 1)
        return QMessageBox::No;
    // The window is the timer's context, so the call is dropped if the window is destroyed before
    // the delay is over.
    QTimer::singleShot(SplitDelayMs, &editor.Window(),
                       [this, tracks] { editor.Notify(&TEditorCallbacks::OnSplitTracks, *tracks); });
    return QMessageBox::Yes;
}

// Checked between the steps of a track and within every wait. The preview borrows trackScanTag
// from the scan: 2 means that the user has cancelled.
bool TWavEditorTrackMode::PreviewGoesOn() const
{
    return trackScanTag < 2 && !PreviewBackRequest && !PreviewForwardRequest;
}

// Arrives while PreviewWait runs its event loop. The request is only noted, and PreviewTracks
// moves on when the wait returns; ending the loop makes that happen at once. The newer request
// replaces one in the other direction.
void TWavEditorTrackMode::PreviewSkipForward()
{
    PreviewForwardRequest = true;
    PreviewBackRequest = false;
    if (previewWait)
        previewWait->quit();
}

void TWavEditorTrackMode::PreviewSkipBack()
{
    PreviewBackRequest = true;
    PreviewForwardRequest = false;
    if (previewWait)
        previewWait->quit();
}

// Waits up to aMs while events go on, calling aStep at once and then on every timer tick. It ends
// early on a cancel, on a skip, or when aStep returns false. It does not say which, so callers ask
// PreviewGoesOn afterwards.
void TWavEditorTrackMode::PreviewWait(int aMs, const std::function<bool(qint64 aElapsed)>& aStep)
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    // False once the wait is over; a loop told to quit before it runs would not end.
    const auto goesOn = [&] {
        // The cancel is copied into trackScanTag, where it outlasts this wait and keeps the
        // remaining steps of the preview from starting.
        if (editor.IsCancelled())
            trackScanTag = 2;
        // The order matters: aStep comes last, so nothing is shown or checked once the wait is
        // over.
        return PreviewGoesOn() && clock.elapsed() < aMs && aStep(clock.elapsed());
    };
    if (!goesOn())
        return;
    QTimer deadline, steps;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&steps, &QTimer::timeout, &loop, [&] {
        if (!goesOn())
            loop.quit();
    });
    // The time used by the first step counts: after 30 ms of a 1000 ms wait, 970 are left. An
    // overrun gives 0, not a negative interval.
    deadline.start(std::max<qint64>(aMs - clock.elapsed(), 0));
    steps.start(PreviewStepMs);
    // Points to a local object and is valid only while the loop runs, so it is cleared straight
    // afterwards. The skip methods test it before use.
    previewWait = &loop;
    loop.exec();
    previewWait = nullptr;
}

// Repeats the same text and percentage throughout the pause, which keeps the progress window open
// and its cancel within reach.
void TWavEditorTrackMode::PreviewPause(int aMs, const std::string& aCaption, double aPercent)
{
    PreviewWait(aMs, [&](qint64) {
        editor.ShowStatus(aCaption, Percent(aPercent));
        return true;
    });
}

// Plays up to PartMs from aFrom through the callbacks of the main window. The position is
// announced before playback starts, and pending events are handled after each notice, so work
// queued by the first is done before the second.
void TWavEditorTrackMode::PreviewPart(int64_t aFrom, const std::string& aCaption, double aFromPercent,
                                      double aSpanPercent)
{
    editor.Notify(&TEditorCallbacks::OnPositionChanged, aFrom);
    QCoreApplication::processEvents();
    editor.Notify(&TEditorCallbacks::OnStartPlayback);
    QCoreApplication::processEvents();
    // The first check, at 2000 ms, only notes the cursor. From then on a cursor found unmoved
    // after at least 500 ms ends the part, so this happens after about 2.5 seconds at the
    // earliest.
    int64_t watched = -1;
    qint64 nextCheck = FirstStopCheckMs;
    PreviewWait(PartMs, [&](qint64 aElapsed) {
        // The share grows with the time: from 25 with a span of 12.5, 4000 of 8000 ms give 31.25,
        // shown as 31.
        editor.ShowStatus(aCaption, Percent(aFromPercent + double(aElapsed) / PartMs * aSpanPercent));
        if (aElapsed < nextCheck)
            return true;
        const int64_t cursor = editor.WaveView().CursorFrame();
        if (cursor == watched)
            return false;   // playback stopped by itself
        watched = cursor;
        nextCheck = aElapsed + StopCheckMs;
        return true;
    });
    // Sent however the wait ended, so a skip or a cancel silences the playback too.
    editor.Notify(&TEditorCallbacks::OnStopPlayback);
}

// Plays the marked tracks in turn and returns Yes when it has gone through them, Cancel when the
// user stopped it or there was nothing to play. Page, controls and flags are put back in both
// cases.
QMessageBox::StandardButton TWavEditorTrackMode::PreviewTracks()
{
    const int count = editor.WaveView().GetTrackMarkCount();
    if (count <= 0)
        return QMessageBox::Cancel;
    PreviewingTracks = true;
    trackScanTag = 0;
    QWidget* const page = editor.Ui().pgc->currentWidget();
    editor.GoToPage(TEditorPage::Editor);
    // The window's pages and the assistant wait; the progress window and the main window's
    // transport buttons stay usable to stop the preview or move among the tracks.
    const bool enabled = editor.Ui().pgc->isEnabled();
    editor.Ui().pgc->setEnabled(false);
    if (expressAssistant)
        expressAssistant->setEnabled(false);

    QMessageBox::StandardButton result = QMessageBox::Yes;
    const std::string text = editor.Texts().GetText("ExtraPreviewTrack");
    // Each track gets an equal part of the percentage, half for its beginning and half for its
    // end. With 4 tracks, the second begins at 25 and its end at 37.5.
    const double share = 100.0 / count;
    int i = 0;
    while (i < count) {
        const int n = i + 1;
        const TWavTmpPeaksTrack track = editor.WaveView().GetTrackMark(n);
        if (expressAssistant)
            expressAssistant->SelectTrack(n);
        Processor().Marking().PreviewTrack(n);
        // Cleared for each track, so a request moves the preview by one track only.
        PreviewBackRequest = PreviewForwardRequest = false;
        const std::string caption = text + "  ( " + std::to_string(n) + " / " + std::to_string(count) + " ) ...";
        const double from = i * share;
        // An unset mark is passed over without a pause.
        if (track.Start >= 0) {
            editor.SetSelection(track.Start, track.Stop, false);
            editor.SetCursorPosition(track.Start);
            PreviewPause(PauseMs, caption, from);
            if (PreviewGoesOn())
                PreviewPart(track.Start, caption, from, share / 2);
            if (PreviewGoesOn())
                PreviewPause(PauseMs, caption, from + share / 2);
            // A track shorter than a part plays its beginning only.
            const int64_t end = track.Stop - int64_t(editor.Document().Frequency) * EndSeconds;
            // At 44100 Hz a part is 352800 frames. A track from 0 to 400000 plays its end from
            // 47200; for one that stops at 300000 the result is negative, so this part is skipped.
            if (PreviewGoesOn() && track.Start < end)
                PreviewPart(end, caption, from + share / 2, share / 2);
        }
        // Tested before the skip requests, so a cancel wins over them.
        if (trackScanTag > 1) {
            result = QMessageBox::Cancel;
            break;
        }
        // Going back from the first track plays it again, and so does going forward from the last,
        // as the index stays within the list.
        if (PreviewBackRequest)
            i = std::max(i - 1, 0);
        else if (PreviewForwardRequest)
            i = std::min(i + 1, count - 1);
        else
            i = n;
    }
    // Closes the progress window and returns to the default status line.
    editor.ShowStatus({}, 0);
    if (expressAssistant)
        expressAssistant->setEnabled(true);
    editor.Ui().pgc->setCurrentWidget(page);
    editor.Ui().pgc->setEnabled(enabled);
    PreviewingTracks = PreviewBackRequest = PreviewForwardRequest = false;
    // Left at 2, it would make the next click on the scan button count as a stop instead of a
    // start.
    trackScanTag = 0;
    return result;
}
