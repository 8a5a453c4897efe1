// The editor's commands that work through every frame of the selection: a catalogue filter with
// its edges blended into the untouched frames, fades, automatic scaling, silence filled in or
// inserted. They run in one frame: controls off, an undo copy, progress with cancel, the
// question whether to undo a cancelled run, and the main window told at the start and the end.
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "editor/ArvUndo.h"
#include "editor/WavEditor.h"
#include "effects/loudness/ArvLoudness.h"
#include "filters/base/ArvFilterForm.h"
#include "filters/catalogue/DlgFilter.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"
#include "samplestore/WavTmpTempFiles.h"
#include "waveview/WavSubEditor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Progress, cursor following and the cancel are looked at not more often than these intervals.
constexpr qint64 CursorEveryMs = 100;
constexpr qint64 StatusEveryMs = 20;
constexpr float QuietestLevel = 1.0f / 32767;   // levels below would scale by more than full range

}   // namespace

struct TWavEditor::TLongOperation {
    const char* StatusKey;   // the text shown with the progress
    const char* CancelKey;   // the caption of the undo question after a cancel
    std::function<void(int64_t aFrame)> Frame;
    // An optional first pass that only reads (0..50 %); a cancel there leaves all as it was.
    std::function<void(int64_t aFrame)> Analyse = {};
    // Runs between the passes; false (the user told why) skips the work like a cancelled analysis.
    std::function<bool()> Prepare = {};
};

bool TWavEditor::AskUndoAfterCancel(const std::string& aCaptionKey)
{
    if (Cfg->Undo < 1)
        return false;
    return QMessageBox::question(this, texts->Text(aCaptionKey),
                                 texts->Text("MsgCanceledByUser") + ".\n" + texts->Text("MsgUndoLastAction") + " ?") ==
           QMessageBox::Yes;
}

bool TWavEditor::SaveRangeForUndo(int64_t aStart, int64_t aStop)
{
    if (aStart < 0)
        GetSelection(aStart, aStop);
    TRangeJob job = RangeJob();
    const TTaskResult saved =
        undo->SaveRange(*Wav, aStart, aStop, waveView->GetViewStart(), waveView->GetViewStop(), false, job);
    if (saved == TTaskOutcome::Failed)
        ShowFailure(saved.Reason());
    return saved == TTaskOutcome::Done;
}

void TWavEditor::RunLongOperation(const TLongOperation& aOperation)
{
    if (Wav->NumSamples <= 0)
        return;
    UpdateControls(false);
    Notify(Callbacks.OnBeginLongOperation);
    int64_t start = 0, stop = 0;
    GetSelection(start, stop);
    if (Cfg->Undo <= 0 || SaveRangeForUndo(start, stop)) {
        const int64_t cursor = waveView->CursorFrame();
        const std::string text = texts->GetText(aOperation.StatusKey) + " ...";
        QElapsedTimer clock;
        clock.start();
        // One pass over the selection; false when it was cancelled. A timed pass follows with
        // the cursor and shows its progress at most every few milliseconds.
        const auto pass = [&](const std::function<void(int64_t)>& aFrame, int aFirstPercent, int aPercents,
                              bool aTimed) {
            qint64 lastCursor = 0, lastStatus = 0;
            for (int64_t i = start; i <= stop; ++i) {
                if (i % CheckEveryFrames == 0) {
                    const qint64 now = clock.elapsed();
                    if (aTimed && now - lastCursor >= CursorEveryMs) {
                        SetCursorPosition(i);
                        lastCursor = now;
                    }
                    if (!aTimed || now - lastStatus >= StatusEveryMs) {
                        ShowStatus(text, aFirstPercent + int(std::lround(double(i - start) / double(stop - start + 1) *
                                                                         aPercents)));
                        QCoreApplication::processEvents();
                        lastStatus = now;
                        if (IsCancelled())
                            return false;
                    }
                }
                aFrame(i);
            }
            return true;
        };
        QCoreApplication::processEvents();
        const bool analysing = bool(aOperation.Analyse);
        const bool analysed = (!analysing || pass(aOperation.Analyse, 0, 50, false)) &&
                              (!aOperation.Prepare || aOperation.Prepare());
        const bool cancelled = !analysed || !pass(aOperation.Frame, analysing ? 50 : 0, analysing ? 50 : 100, true);
        ShowStatus({}, 0);
        SetCursorPosition(cursor);
        if (!analysed) {
            // Nothing was changed: the copy taken for undo would only restore what is there.
            if (Cfg->Undo > 0)
                undo->DropLastStep();
        } else if (cancelled && AskUndoAfterCancel(aOperation.CancelKey)) {
            UndoRedo(false);   // undone, the document is as it was, Modified flag included
        } else {
            Wav->Modified = true;
        }
    }
    UpdateControls(true);
    Notify(Callbacks.OnEndLongOperation);
    Wav->Store->Flush();
    waveView->RedrawWave();
    ShowStatus({}, 0);
}

void TWavEditor::FadeVolume(bool aFadeIn, int aVolume)
{
    int64_t start = 0, stop = 0;
    GetSelection(start, stop);
    const double v = double(std::clamp(aVolume, 0, FullVolume)) / FullVolume;
    const bool log = cbFadeLog->isChecked();
    const bool left = IsChannelSelected(0), right = Wav->Stereo && IsChannelSelected(1);
    TWavTmp& store = *Wav->Store;
    RunLongOperation({aFadeIn ? "FadingInVolume" : "FadingOutVolume", "FadeVolume", [&](int64_t i) {
                          const auto gain = float((1 - v) * FadeGain(i, start, stop, log, aFadeIn) + v);
                          TStereoSample frame = store.GetFrame(i);
                          if (left)
                              frame.Left *= gain;
                          if (right)
                              frame.Right *= gain;
                          store.PutFrame(i, frame);
                      }});
}

void TWavEditor::AutoScaleVolume()
{
    int64_t start = 0, stop = 0;
    GetSelection(start, stop);
    const bool left = IsChannelSelected(0), right = Wav->Stereo && IsChannelSelected(1);
    TArvLoudness& l = *loudness;
    l.SetChannelEnabled(0, left);
    l.SetChannelEnabled(1, right);
    TWavTmp& store = *Wav->Store;
    TLongOperation operation{"AutoScalingVolume", "AutoScaleVolume", [&](int64_t i) {
                                 const TStereoSample frame = store.GetFrame(i);
                                 const TStereoSample scaled = l.ScaleFrame(frame);
                                 store.PutFrame(i, {left ? scaled.Left : frame.Left, right ? scaled.Right : frame.Right});
                             }};
    const auto computeFactors = [&l] {
        l.LinkStereoPeaks();
        l.ComputeScaleFactors();
        return true;
    };
    if (l.PeakMode() == TArvLoudnessPeakMode::pmAvg || l.HumanMode()) {
        l.ResetTrack();
        operation.Analyse = [&](int64_t i) { l.AnalyzeFrame(store.GetFrame(i)); };
        operation.Prepare = computeFactors;
    } else {
        // The largest absolute value of each channel, so that negative peaks are counted too.
        operation.Prepare = [&] {
            TStereoLevels levels{};
            if (!store.GetMaxLevel(start, stop, levels)) {
                ShowFailure("the levels of the selection could not be read");
                return false;
            }
            l.SetLevels(std::max(levels[0], QuietestLevel), std::max(levels[1], QuietestLevel));
            return computeFactors();
        };
    }
    RunLongOperation(operation);
}

void TWavEditor::FillSilence()
{
    const bool noise = rb80dbNoise->isChecked(), stereo = Wav->Stereo;
    const bool both = !stereo || (IsChannelSelected(0) && IsChannelSelected(1));
    const bool left = IsChannelSelected(0);
    TWavTmp& store = *Wav->Store;
    RunLongOperation({"FillSilence", "FillSilence", [&](int64_t i) {
                          if (both) {
                              store.PutFrame(i, SilenceFrame(noise, stereo));
                              return;
                          }
                          TStereoSample frame = store.GetFrame(i);
                          (left ? frame.Left : frame.Right) = NoiseSample(noise);
                          store.PutFrame(i, frame);
                      }});
}

void TWavEditor::InsertSilence()
{
    UpdateControls(false);
    Notify(Callbacks.OnBeginLongOperation);
    TRangeJob job = RangeJob();
    TWavTmp silence;
    if (!OpenSampleBuffer(silence, nullptr, job.Buffers)) {
        ShowFailure("no sample store could be opened for the silence");
    } else {
        const int64_t n = std::llround(double(sedSilenceTime->Value()) / 1000.0 * Wav->Frequency);
        const int64_t at = waveView->CursorFrame();
        const bool stepTaken = Cfg->Undo > 0;
        if (stepTaken)
            undo->BeginStep(*Wav, at, at + n - 1, waveView->GetViewStart(), waveView->GetViewStop());
        const bool noise = rb80dbNoise->isChecked();
        for (int64_t i = 0; i < n; ++i)
            silence.PutFrame(i, SilenceFrame(noise, Wav->Stereo));
        PrepareViewForInsert(n);
        const TRangeResult result = InsertRange(*Wav, &silence, 0, at, at + n - 1, TRangeCaptions::Plain, job);
        if (result.Task == TTaskOutcome::Done) {
            FinishInsert(at, n);
        } else {
            if (stepTaken)
                undo->DropLastStep();
            waveView->SetNumSamples(Wav->NumSamples);
            ShowFailure(result.Task.Reason());
        }
    }
    UpdateControls(true);
    Notify(Callbacks.OnEndLongOperation);
}

void TWavEditor::ApplyFilter()
{
    GoToPage(TEditorPage::Editor);
    QMetaObject::invokeMethod(this, &TWavEditor::ApplyFilterNow, Qt::QueuedConnection);
}

void TWavEditor::ApplyFilterNow()
{
    TFilterForm* form = filterDialog ? filterDialog->SelectedForm() : nullptr;
    if (Wav->NumSamples <= 0 || !form) {
        ShowStatus({}, 0);
        return;
    }
    if (filterDialog->GetFilterWindowsVisible() != Cfg->FilterWindowsVisible)
        SetFilterWindowsVisible(*Cfg, filterDialog->GetFilterWindowsVisible());
    UpdateControls(false);
    Notify(Callbacks.OnBeginLongOperation);
    int64_t start = 0, stop = 0;
    GetSelection(start, stop);
    if (Cfg->Undo < 1 || SaveRangeForUndo(start, stop)) {
        KeepFilterEdges(start, stop);
        form->setVisible(Cfg->FilterWindowsVisible);
        PrepareFilter(*form, start, stop);
        const int64_t viewStart = waveView->GetViewStart(), viewStop = waveView->GetViewStop();
        RunFollowed(*form, [this] { return filterDialog->ExecuteFilter(); });
        // Only a cancel by the filter's own run counts; closing its window below cancels it too.
        const bool ran = form->Modified(), cancelled = form->Cancelled();
        waveView->ZoomToRange(viewStart, viewStop);
        form->close();
        if (ran)
            BlendFilterEdges(*Wav->Store, filterEdges, {IsChannelSelected(0), IsChannelSelected(1)});
        filterEdges = {};
        NotifyPosition();
        if (ran)
            Wav->Modified = true;
        Wav->Store->Flush();
        if (cancelled && AskUndoAfterCancel("ApplyFilter"))
            UndoRedo(false);
    }
    UpdateControls(true);
    Notify(Callbacks.OnEndLongOperation);
    waveView->RedrawWave();
    ShowStatus({}, 0);
}

void TWavEditor::KeepFilterEdges(int64_t aStart, int64_t aStop)
{
    filterEdges = SaveFilterEdges(*Wav->Store, aStart, aStop, Wav->NumSamples,
                                  std::llround(double(filterDialog->FadingMs()) * Wav->Frequency / 1000.0));
}

bool TWavEditor::RunFollowed(TFilterForm& aForm, const std::function<bool()>& aRun)
{
    const int64_t cursor = waveView->CursorFrame();
    runningFilter = &aForm;
    TmrFollowFilter->start();
    const bool result = aRun();
    TmrFollowFilter->stop();
    runningFilter = nullptr;
    SetCursorPosition(cursor);
    return result;
}

void TWavEditor::FollowFilterTimer()
{
    if (runningFilter)
        SetCursorPosition(runningFilter->Position());
}

void TWavEditor::FilterWholeDocument()
{
    const int64_t last = Wav->NumSamples - 1;
    SelectRange(0, last);
    KeepFilterEdges(0, last);
    if (Cfg->Undo > 0) {
        undo->DropLastStep();
        SaveRangeForUndo(0, last);
    }
}

void TWavEditor::BtnFadeInClick()
{
    GoToPage(TEditorPage::Editor);
    FadeVolume(true, fadeInVolume);
    UpdateControlsSilently(ControlsEnabled);
    PageEntered();
}

void TWavEditor::BtnFadeOutClick()
{
    GoToPage(TEditorPage::Editor);
    FadeVolume(false, fadeOutVolume);
    UpdateControlsSilently(ControlsEnabled);
    PageEntered();
}

void TWavEditor::BtnSilenceClick()
{
    GoToPage(TEditorPage::Editor);
    FillSilence();
    UpdateControlsSilently(ControlsEnabled);
    PageEntered();
}

void TWavEditor::BtnInsertSilenceClick()
{
    GoToPage(TEditorPage::Editor);
    InsertSilence();
    UpdateControlsSilently(ControlsEnabled);
    PageEntered();
}

void TWavEditor::PrepareFilter(TFilterForm& aForm, int64_t aStart, int64_t aStop) const
{
    aForm.SetSampleRate(Wav->Frequency);
    aForm.SetStereo(Wav->Stereo);
    aForm.Job.Store = Wav->Store.get();
    aForm.Job.RangeStart = aStart;
    aForm.Job.RangeEnd = aStop;
    aForm.Job.DocumentLength = Wav->NumSamples;
    aForm.SetChannelEnabled(0, IsChannelSelected(0));
    aForm.SetChannelEnabled(1, IsChannelSelected(1));
}
