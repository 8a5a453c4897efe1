// The editor's express track mode: the scan of the whole document for its pauses, the found
// tracks as the view's own marks, their editing in the express assistant, with the mouse and the
// view's buttons, and the split of the marked tracks into new documents.
#include "editor/WavEditor.h"

#include "controls/CheckBoxMessageBox.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "editor/ArvEditSetTrackStartStop.h"
#include "editor/ArvEditorTrackAssi.h"
#include "editor/TrackMarkRules.h"
#include "editor/WavEditorProgress.h"
#include "editor/WavSubEditor.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/TrackScan.h"
#include "trackprocessor/TrackSplit.h"

#include <QApplication>
#include <QCheckBox>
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

constexpr int ScanReportMs = 20;   // the scan shows its progress and looks for a stop this often
constexpr int SplitDelayMs = 200;  // lets the questions and the assistant close before the split

// One number field of the page: Min, Max and Step shape the spin box, Default stands in when the
// configuration has no value under Key, and changes are written back under the same Key.
struct TScanSetting {
    const char* Key;
    int Min, Max, Step, Default;
};
constexpr TScanSetting PauseSetting{"ScanPause", 500, 9999, 100, 2000};        // ms
// Kept in seconds here, while the detector takes milliseconds, so the scan multiplies it by 1000:
// the default of 90 becomes 90000.
constexpr TScanSetting MinTrackSetting{"ScanMinTrackLen", 1, 999, 1, 90};      // s
constexpr TScanSetting TriggerSetting{"ScanTriggerDB", -90, -5, 1, -50};       // dB
constexpr char TriggerAutoKey[] = "ScanTriggerAuto";

}   // namespace

// The view's marks and the express count as the list the mark rules change.
class TWavEditor::TExpressMarks final : public TTrackMarkList {
public:
    // The rate, length and grid are read once, so an adapter is built for each edit and not kept.
    // It needs a bound document. Rules is declared before editor and is therefore constructed
    // first; calling the list's methods from its constructor would use a reference that is not
    // bound yet.
    explicit TExpressMarks(TWavEditor& aEditor)
        : Rules(*this, {aEditor.Wav->Frequency, aEditor.Wav->NumSamples, aEditor.Cfg->TimeGrid, false}), editor(aEditor)
    {
    }
    TTrackMarkRules Rules;

    int32_t Count() const override { return editor.ExpressTrackCount; }
    // The count lives both in the editor and in the view; setting both here keeps them equal while
    // the rules add or remove tracks.
    void SetCount(int32_t aCount) override
    {
        editor.ExpressTrackCount = aCount;
        editor.waveView->SetTrackMarkCount(aCount);
    }
    // The index goes to the view unchanged, so it follows the view's numbering, in which the first
    // track is 1.
    TTrackMark Get(int32_t aIndex) const override
    {
        const TWavTmpPeaksTrack t = editor.waveView->GetTrackMark(aIndex);
        return {t.Start, t.Stop};
    }
    void Set(int32_t aIndex, TTrackMark aMark) override { editor.waveView->SetTrackMark(aIndex, aMark.Start, aMark.Stop); }

private:
    TWavEditor& editor;
};

void TWavEditor::BuildTrackSplitPage()
{
    auto* page = NamedComponent(new QWidget(ui.pgcExtra), "TabxTrackSplit");
    ui.pgcExtra->addTab(page, "#TabxTrackSplit");
    auto* grid = new QGridLayout(page);
    int row = 0;
    // Builds one row of caption, field and unit and moves row on, so the order of the calls below
    // is the order on the page.
    const auto edit = [&](TVclxSpinEdit*& aEdit, const char* aName, const char* aCaption, const char* aUnit,
                          const TScanSetting& aSetting) {
        aEdit = NamedComponent(new TVclxSpinEdit(page), aName);
        aEdit->SetMinValue(aSetting.Min);
        aEdit->SetMaxValue(aSetting.Max);
        aEdit->SetIncrement(aSetting.Step);
        // The stored value is set before OnChange is connected, so loading it does not write it
        // straight back to the configuration.
        aEdit->SetValue(ReadIntFromFile(ConfigFileName(), EditorSection, aSetting.Key, aSetting.Default));
        grid->addWidget(NamedComponent(new QLabel(aCaption, page), aCaption + 1), row, 0);   // named as its key
        grid->addWidget(aEdit, row, 1);
        grid->addWidget(new QLabel(aUnit, page), row, 2);
        // The handler outlives this helper's parameters, so it holds its own copies of the field's
        // pointer and the key's pointer.
        connect(aEdit, &TVclxCustomSpinEdit::OnChange, this, [this, aEdit, key = aSetting.Key] {
            // A value is stored only from a visible editor with a bound document and when the
            // field's content is valid, so a half-typed number does not reach the configuration.
            if (isVisible() && Bound && aEdit->IsValueValid())
                WriteEditorInt(key, aEdit->Value());
        });
        ++row;
    };
    edit(ui.sedPause, "sedPause", "#lblPause", "ms", PauseSetting);
    edit(ui.sedMinTrackLen, "sedMinTrackLen", "#lblMinTrackLen", "s", MinTrackSetting);
    edit(ui.sedTrigger, "sedTrigger", "#lblTrigger", "dB", TriggerSetting);
    ui.cbTriggerLevelAuto = NamedComponent(new QCheckBox("#Auto", page), "cbTriggerLevelAuto");
    ui.cbTriggerLevelAuto->setChecked(ReadBoolFromFile(ConfigFileName(), EditorSection, TriggerAutoKey, false));
    // After three fields row is 3, so row - 1 puts the box in row 2, beside the trigger level it
    // overrides.
    grid->addWidget(ui.cbTriggerLevelAuto, row - 1, 3);
    ui.BtnTrackScan = NamedComponent(new TVclxButton(page), "BtnTrackScan");
    ui.BtnTrackScan->setText("#BtnTrackScan");
    ui.BtnTrackExpressWizard = NamedComponent(new TVclxButton(page), "BtnTrackExpressWizard");
    ui.BtnTrackExpressWizard->setText("#BtnTrackExpressWizard");
    grid->addWidget(ui.BtnTrackScan, row, 0);
    grid->addWidget(ui.BtnTrackExpressWizard, row, 1, 1, 3);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(row + 1, 1);
    connect(ui.cbTriggerLevelAuto, &QCheckBox::clicked, this, &TWavEditor::cbTriggerLevelAutoClick);
    connect(ui.BtnTrackScan, &QAbstractButton::clicked, this, &TWavEditor::BtnTrackScanClick);
    connect(ui.BtnTrackExpressWizard, &QAbstractButton::clicked, this, &TWavEditor::BtnTrackExpressWizardClick);
    // Setting the check state from the configuration does not emit clicked, so the trigger field's
    // initial state has to be set by hand.
    ui.sedTrigger->setEnabled(!ui.cbTriggerLevelAuto->isChecked());
}

void TWavEditor::BuildTrackAssiMenu()
{
    ui.TrackAssiPopupMenu = NamedComponent(new QMenu(this), "TrackAssiPopupMenu");
    const auto item = [this](const char* aName, const char* aCaption, const std::function<void()>& aHandler) {
        QAction* action = ui.TrackAssiPopupMenu->addAction(aCaption);
        action->setObjectName(aName);
        connect(action, &QAction::triggered, this, aHandler);
        return action;
    };
    // The handlers read the menu point and the cursor when an item is chosen, not when the menu is
    // built.
    ui.MnuTrackStart = item("MnuTrackStart", "#MnuTrackStart", [this] { SetExpressBoundary(false, trackMenuPoint); });
    ui.MnuTrackStop = item("MnuTrackStop", "#MnuTrackStop", [this] { SetExpressBoundary(true, trackMenuPoint); });
    ui.MnuTrackSplit = item("MnuTrackSplit", "#MnuTrackSplit", [this] { SplitExpressTrack(waveView->CursorFrame()); });
    ui.TrackAssiPopupMenu->addSeparator();
    ui.MnuDeleteTrack = item("MnuDeleteTrack", "#MnuDeleteTrack", [this] { DeleteExpressTrack(); });
    ui.MnuEraseTracks = item("MnuEraseTracks", "#MnuEraseTracks", [this] { ClearExpressTracks(); });
    ui.TrackAssiPopupMenu->addSeparator();
    ui.MnuOpenTrackAssistent = item("MnuOpenTrackAssistent", "#MnuOpenTrackAssistent", [this] { BtnTrackExpressWizardClick(); });
}

void TWavEditor::cbTriggerLevelAutoClick()
{
    ui.sedTrigger->setEnabled(!ui.cbTriggerLevelAuto->isChecked());
    if (isVisible() && Bound)
        WriteEditorBool(TriggerAutoKey, ui.cbTriggerLevelAuto->isChecked());
}

// One button starts and stops the scan. trackScanTag is 0 when idle, 1 while scanning and 2 once a
// stop is asked for; a click that finds it above 0 has arrived during a running scan and must not
// start a second one.
void TWavEditor::BtnTrackScanClick()
{
    if (trackScanTag > 0) {
        // The running scan sees this through the progress object's stop test and ends; the outer
        // call then does the cleaning up and sets the tag back to 0.
        trackScanTag = 2;
        return;
    }
    if (!Wav || Wav->NumSamples <= 0)
        return;
    GoToPage(TEditorPage::Editor);
    trackScanTag = 1;
    const std::string caption = texts->GetText("ExtraTrackSplit");
    ShowStatus(caption, 1);

    TTrackSplit split;
    split.SetSampleRate(Wav->Frequency);
    split.Stereo = Wav->Stereo;
    split.GridSeconds = 1;
    split.GridDivisions = Cfg->TimeGrid;
    split.SetPauseLength(ui.sedPause->Value());
    split.MinTrackLength = ui.sedMinTrackLen->Value() * 1000;
    split.SetTriggerLevel(ui.sedTrigger->Value());
    // "Auto" follows the recording's own noise floor instead of the fixed trigger level.
    split.AutoTrigger = ui.cbTriggerLevelAuto->isChecked();
    split.OnTrackFound = [this](TTrackSplit&, int32_t aIndex, int64_t aStart, int64_t aStop) {
        TrackFound(aIndex, aStart, aStop);
    };

    // Editing stays off until the scan has ended, since the detector reads the document's store
    // meanwhile. A new early return between here and EnableEditing(true) would leave the editor
    // locked and the tag set.
    EnableEditing(false);
    ClearUndo();
    SetSelection(-1, -1, false);
    waveView->ClearTrackMarks();
    // Tracks and tail of an earlier scan are forgotten first, so a scan that is stopped or fails
    // ends with a count of 0 and does not open the assistant.
    ExpressTrackCount = ExpressCurrentTrack = 0;
    expressTailStart = expressTailStop = -1;

    // The last argument is the stop test: it turns true when a second click has raised the tag to
    // 2.
    TWavEditorProgress progress(*this, caption, false, ScanReportMs, [this] { return trackScanTag > 1; });
    const TTaskResult result = ScanTracks(*Wav->Store, Wav->NumSamples, split, progress);
    ShowStatus({}, 0);
    SetSelection(-1, -1, false);
    if (result != TTaskOutcome::Done) {
        waveView->ClearTrackMarks();
    } else {
        // The marks as the detector left them, however it reported them on the way.
        ExpressTrackCount = split.GetTrackCount();
        ExpressCurrentTrack = ExpressTrackCount > 0 ? 1 : 0;
        waveView->SetTrackMarkCount(ExpressTrackCount);
        // The detector counts from 0 and the view from 1: the detector's track 0 becomes mark 1.
        for (int32_t i = 0; i < ExpressTrackCount; ++i)
            waveView->SetTrackMark(i + 1, split.GetTrackStart(i), split.GetTrackStop(i));
        // The stretch the detector reports as left over is kept apart from the tracks; the
        // assistant shows it until a track reaches it.
        expressTailStart = split.UncoveredTail().Start;
        expressTailStop = split.UncoveredTail().Stop;
    }
    RedrawWave();
    EnableEditing(true);
    trackScanTag = 0;
    // A stopped scan ends without a message, and so does one that found no track; a failure gives
    // its reason, and found tracks lead straight into the assistant.
    if (result == TTaskOutcome::Failed)
        ShowFailure(result.Reason());
    else if (ExpressTrackCount > 0)
        BtnTrackExpressWizardClick();
}

// Shows a track as soon as the detector reports it. ExpressTrackCount stays as it is, because the
// final list is written once the scan is done.
void TWavEditor::TrackFound(int32_t aIndex, int64_t aStart, int64_t aStop)
{
    waveView->SetTrackMark(aIndex + 1, aStart, aStop);
    waveView->SetSelection(aStart, aStop);
    RedrawWave();
}

// Enters express mode, or brings the assistant back when it is already there. The view settings
// changed here are undone in ExpressAssistantClosed, so a setting added to one belongs in the
// other too.
void TWavEditor::BtnTrackExpressWizardClick()
{
    if (!Wav)
        return;
    // Showing the assistant can take the activation away from the user's window, which gets it
    // back at the end; the QPointer turns null if that window is destroyed in between.
    const QPointer<QWidget> foreground = QApplication::activeWindow();
    waveView->GridPerSecond = Cfg->TimeGrid;
    waveView->ZeroSnap = waveView->MouseSelect = waveView->NeedleDelay = waveView->EdgeMenu = false;
    waveView->SetChannelSelect(0, true);
    waveView->SetChannelSelect(1, true);
    waveView->SetChannelButtonsVisible(false);
    ExpressTrackMode = true;
    // The form is created on first use with the editor as its parent and then reused, so its close
    // handler is set just once.
    if (!expressAssistant) {
        expressAssistant = new TArvEditorTrackAssistentForm(this);
        expressAssistant->SetExpressForm();
        expressAssistant->OnAssistantClose = [this](TArvEditorTrackAssistentForm&) { ExpressAssistantClosed(); };
    }
    expressAssistant->OnTrackAction = [this](TArvEditorTrackAssistentForm&, int aAction, int aTrack) {
        ExpressAssistantAction(aAction, aTrack);
    };
    expressAssistant->KeepOnScreen();
    expressAssistant->show();
    // Must follow the creation of the form, as it returns at once without one.
    ShowExpressTracks();
    GoToPage(TEditorPage::Editor);
    if (foreground)
        foreground->activateWindow();
    UpdateControlsSilently(true);
}

TArvEditorTrackAssistentForm* TWavEditor::ExpressAssistant() const { return expressAssistant; }

// Leaves express mode and drops the marks, so whoever still needs the tracks must copy them before
// the assistant closes. The document must still be bound, since its channel layout decides whether
// the channel buttons return.
void TWavEditor::ExpressAssistantClosed()
{
    waveView->GridPerSecond = 0;
    // Snap and edge menu come from the configuration, not from values saved on entry, so a setting
    // changed in the meantime takes effect here.
    waveView->ZeroSnap = Cfg->ZeroSnapCursor;
    waveView->EdgeMenu = Cfg->WorkRangeContextMenu;
    waveView->MouseSelect = waveView->NeedleDelay = true;
    waveView->SetChannelButtonsVisible(Wav->Stereo);
    ExpressTrackMode = false;
    ExpressTrackCount = ExpressCurrentTrack = 0;
    expressTailStart = expressTailStop = -1;
    SetSelection(-1, -1, false);
    waveView->ClearTrackMarks();
    RedrawWave();
    UpdateControlsSilently(true);
}

// Brings the assistant, the selection and the wave picture in line with the marks. The view holds
// the positions and the editor the count and the current track, so a caller changes those first
// and then calls this.
void TWavEditor::ShowExpressTracks()
{
    if (!expressAssistant)
        return;
    // Frames to rounded milliseconds: at 44100 frames per second, frame 66150 gives 1500.
    const auto ms = [this](int64_t aFrame) { return std::llround(double(aFrame) * 1000.0 / Wav->Frequency); };
    waveView->SetTrackMarkCount(ExpressTrackCount);
    expressAssistant->SetTrackCount(ExpressTrackCount);
    int64_t covered = -1;   // the last frame a track reaches
    for (int32_t i = 1; i <= ExpressTrackCount; ++i) {
        const TWavTmpPeaksTrack t = waveView->GetTrackMark(i);
        expressAssistant->SetTrackLine(i, ms(t.Start), ms(t.Stop));
        // A negative start means the mark is not set yet, so its stop does not count as covered.
        if (t.Start >= 0)
            covered = std::max(covered, t.Stop);
    }
    expressAssistant->SelectTrack(ExpressCurrentTrack);
    // The scan's tail stays in view until a track takes it in.
    if (expressTailStart >= 0 && covered < expressTailStart)
        expressAssistant->SetUncoveredTail(ms(expressTailStart), ms(expressTailStop));
    else
        expressAssistant->SetUncoveredTail(-1, -1);
    // A current track of 0 means none, and then the selection is cleared as well.
    if (ExpressTrackCount > 0 && ExpressCurrentTrack > 0) {
        const TWavTmpPeaksTrack t = waveView->GetTrackMark(ExpressCurrentTrack);
        SetSelection(t.Start, t.Stop, false);
    } else {
        SetSelection(-1, -1, false);
    }
    RedrawWave();
}

void TWavEditor::ExpressAssistantAction(int aAction, int aTrack)
{
    // A dialog for a start or stop opens just inside the assistant's corner: with the form at 200,
    // 100 it is placed at 210, 130.
    const QPoint point = expressAssistant ? expressAssistant->geometry().topLeft() + QPoint(10, 30) : ScreenCentre();
    switch (aAction) {
    case TArvEditorTrackAssistentForm::ActStart:
        SetExpressBoundary(false, point);
        break;
    case TArvEditorTrackAssistentForm::ActStop:
        SetExpressBoundary(true, point);
        break;
    case TArvEditorTrackAssistentForm::ActSplit:
        SplitExpressTrack(waveView->CursorFrame());
        break;
    case TArvEditorTrackAssistentForm::ActDelete:
        DeleteExpressTrack();
        break;
    case TArvEditorTrackAssistentForm::ActClear:
        ClearExpressTracks();
        break;
    case TArvEditorTrackAssistentForm::ActBack:
        // Declining the split keeps the marks and the assistant for another try.
        if (SplitExpressTracks() == QMessageBox::Yes && expressAssistant)
            expressAssistant->close();
        break;
    case TArvEditorTrackAssistentForm::ActListClick:
        // Keeps a list row within the tracks: with 5 tracks a 7 becomes 5, and a -1 becomes 0,
        // which is no track.
        ExpressCurrentTrack = std::clamp(aTrack, 0, ExpressTrackCount);
        ShowExpressTracks();
        break;
    default:
        break;
    }
}

// The common end of each edit by the rules. They have already changed the marks and the count
// through TExpressMarks; what is left is the current track and the display. An edit without a
// change, such as a cancelled one, leaves both alone.
void TWavEditor::ApplyExpressEdit(const TTrackMarkEdit& aEdit)
{
    if (!aEdit.Changed)
        return;
    if (aEdit.MakeCurrent)
        ExpressCurrentTrack = aEdit.Track;
    // After a deletion the current number may lie past the end: with track 5 of 5 deleted it
    // becomes 4, and with the last remaining track deleted it becomes 0.
    ExpressCurrentTrack = std::min(ExpressCurrentTrack, ExpressTrackCount);
    ShowExpressTracks();
}

void TWavEditor::SetExpressBoundary(bool aStop, const QPoint& aScreenPoint)
{
    if (!ExpressTrackMode)
        return;
    // Handed to the rules as a callback, so that they decide whether the user has to be asked. It
    // refers to aScreenPoint and is valid only during this call.
    const auto choose = [this, aStop, &aScreenPoint] {
        TArvEditSetTrackStartStopForm dialog(this);
        if (aStop)
            dialog.SetStopForm();
        else
            dialog.SetStartForm();
        dialog.SetChoice(0);
        dialog.PlaceAt(aScreenPoint);
        if (dialog.exec() != QDialog::Accepted)
            return TTrackInsideChoice::Cancel;
        switch (dialog.GetChoice()) {
        case 0:
            return TTrackInsideChoice::MoveBoundary;
        case 1:
            return TTrackInsideChoice::Split;
        default:
            return TTrackInsideChoice::Cancel;
        }
    };
    TExpressMarks marks(*this);
    // The frame is taken before any dialog opens, so the edit applies to the place the user had
    // chosen.
    const int64_t cursor = waveView->CursorFrame();
    ApplyExpressEdit(aStop ? marks.Rules.SetStop(cursor, choose) : marks.Rules.SetStart(cursor, choose));
}

void TWavEditor::SplitExpressTrack(int64_t aPosition)
{
    if (!ExpressTrackMode)
        return;
    TExpressMarks marks(*this);
    ApplyExpressEdit(marks.Rules.Split(aPosition));
}

void TWavEditor::DeleteExpressTrack()
{
    if (!ExpressTrackMode)
        return;
    TExpressMarks marks(*this);
    ApplyExpressEdit(marks.Rules.Delete(ExpressCurrentTrack));
}

void TWavEditor::ClearExpressTracks()
{
    if (!ExpressTrackMode)
        return;
    TExpressMarks marks(*this);
    // Has to come before ApplyExpressEdit, which redraws the assistant: without tracks nothing
    // covers the old tail, and it would be shown again.
    expressTailStart = expressTailStop = -1;
    ApplyExpressEdit(marks.Rules.Clear());
}

void TWavEditor::SelectTrackAtCursor()
{
    if (ExpressTrackMode) {
        TExpressMarks marks(*this);
        // Between tracks the lookup gives no positive number, and the current track stays as it
        // was.
        if (const int32_t track = marks.Rules.TrackAt(waveView->CursorFrame()); track > 0) {
            ExpressCurrentTrack = track;
            ShowExpressTracks();
        }
    }
    NotifyPosition();
    ShowStatus({}, 0);
}

void TWavEditor::MarkStartAtCursor()
{
    if (ExpressTrackMode) {
        SetExpressBoundary(false, ScreenCentre());
        return;
    }
    const int64_t cursor = waveView->CursorFrame();
    int64_t stop = waveView->GetSelStop();
    // A stop before the cursor, or none at all, is replaced by the document's last frame. With
    // 1000 frames, a selection of 100 to 200 and the cursor at 300, the new range is 300 to 999;
    // with the cursor at 999 nothing is left and the selection is cleared.
    if (stop < cursor)
        stop = Wav->NumSamples - 1;
    if (cursor < stop)
        SetSelection(cursor, stop, false);
    else
        SetSelection(-1, -1, false);
    UpdateControlsSilently(true);
}

void TWavEditor::MarkStopAtCursor()
{
    if (ExpressTrackMode) {
        SetExpressBoundary(true, ScreenCentre());
        return;
    }
    const int64_t cursor = waveView->CursorFrame();
    // Without a selection the range begins with the document.
    const int64_t start = std::max<int64_t>(waveView->GetSelStart(), 0);
    // With no selection and the cursor at 400 the range is 0 to 400; a start of 500 lies behind
    // that cursor, so the selection is cleared instead.
    if (start < cursor)
        SetSelection(start, cursor, false);
    else
        SetSelection(-1, -1, false);
    UpdateControls(true);
}

QPoint TWavEditor::ScreenCentre() const
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().center() : QPoint();
}

QMessageBox::StandardButton TWavEditor::SplitExpressTracks()
{
    if (ExpressTrackCount < 1)
        return QMessageBox::No;
    const QString count = QString::number(ExpressTrackCount) + " ";
    TCheckBoxMessage question{count + texts->Text("ExtraQueryPreviewTracks"), texts->Text("ExtraTrackSplit"),
                              QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                              texts->Text("DontShowThisAgain")};
    const TRememberedKey key{ConfigFileName(), EditorSection, "QueryPreviewTracks"};
    QMessageBox::StandardButton answer = RememberedMessageBox(this, question, key, QMessageBox::Yes, true);
    if (answer == QMessageBox::Yes)
        answer = PreviewTracks();
    // No to the preview still leads on to the question about the split; Cancel, from the question
    // or from the preview itself, ends here.
    if (answer == QMessageBox::Cancel)
        return answer;
    question.Text = count + texts->Text("ExtraQuerySplitTracks");
    answer = RememberedMessageBox(this, question, key, QMessageBox::Yes, true);
    if (answer != QMessageBox::Yes || !Callbacks.OnSplitTracks)
        return answer;

    // The split runs after this method has returned and the assistant's closing has cleared the
    // marks, so it works on a copy, which the timer's handler keeps alive.
    auto tracks = std::make_shared<TTrackSplit>();
    tracks->SetSampleRate(Wav->Frequency);
    tracks->Stereo = Wav->Stereo;
    tracks->GridSeconds = 1;
    tracks->GridDivisions = Cfg->TimeGrid;
    // Each track is appended at the copy's own count, so marks without a start leave no gap: if
    // mark 2 is unset, marks 1 and 3 become tracks 0 and 1.
    for (int32_t i = 1; i <= ExpressTrackCount; ++i)
        if (const TWavTmpPeaksTrack t = waveView->GetTrackMark(i); t.Start >= 0)
            tracks->SetTrack(tracks->GetTrackCount(), t.Start, t.Stop);
    if (tracks->GetTrackCount() < 1)
        return QMessageBox::No;
    // With the editor as context, Qt drops the call if the editor is destroyed during the delay.
    // The callback is tested again because it may have been removed by then.
    QTimer::singleShot(SplitDelayMs, this, [this, tracks] {
        if (Callbacks.OnSplitTracks)
            Callbacks.OnSplitTracks(*this, *tracks);
    });
    return QMessageBox::Yes;
}
