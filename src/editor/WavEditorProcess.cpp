// The editor's commands that work through every frame of the selection: a catalogue filter with
// its edges blended into the untouched frames, and the edits (fades, automatic scaling, silence
// filled in, the channel flip) as engines in one frame: controls off, an undo copy, the run with
// progress and cancel, one result box, the question whether to undo a cancelled run, and the
// main window told at the start and the end. Silence is also inserted here.
#include "controls/ActiveWindowKeeper.h"
#include "devices/ArvEndSignal.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "editor/ArvUndo.h"
#include "editor/SilenceFill.h"
#include "editor/VolumeFade.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorTrackProcessor.h"
#include "editor/WavEditorFormatPages.h"
#include "editor/WavEditorProgress.h"
#include "editor/WavEditorWizardPage.h"
#include "filters/base/ArvFilterForm.h"
#include "filters/catalogue/DlgFilter.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/Txtrsc.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "samplestore/WavTmpTempFiles.h"
#include "waveview/WavSubEditor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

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

TChannelChoice TWavEditor::ChosenChannels() const
{
    return {Wav->Stereo, {IsChannelSelected(0), IsChannelSelected(1)}};
}

void TWavEditor::RunEdit(const char* aStatusKey, const char* aCancelKey, TChannelChoice aChannels,
                         const std::function<TTaskResult(TFilterRun&)>& aEngine)
{
    if (Wav->NumSamples <= 0)
        return;
    UpdateControls(false);
    Notify(Callbacks.OnBeginLongOperation);
    const auto started = std::chrono::steady_clock::now();
    int64_t start = 0, stop = 0;
    GetSelection(start, stop);
    const bool stepTaken = Cfg->Undo > 0;
    if (!stepTaken || SaveRangeForUndo(start, stop)) {
        const int64_t cursor = waveView->CursorFrame();
        TWavEditorProgress progress(Frame(), texts->GetText(aStatusKey) + " ...", true, 0);
        TFilterRun run(*Wav->Store, {start, stop}, aChannels, progress);
        QCoreApplication::processEvents();
        TTaskResult result = aEngine(run);
        // The edit is done only once its blocks are stored; writing them back can still fail.
        Wav->Store->Flush();
        if (result != TTaskOutcome::Failed)
            result = run.Result();
        ShowStatus({}, 0);
        SetCursorPosition(cursor);
        EndEdit(result, run.Wrote(), stepTaken, aCancelKey);
    }
    UpdateControls(true);
    Notify(Callbacks.OnEndLongOperation);
    PlayEndSignalAfter(started, Cfg->AcousticEndSignal);
    waveView->RedrawWave();
    ShowStatus({}, 0);
}

void TWavEditor::EndEdit(const TTaskResult& aResult, bool aWrote, bool aStepTaken, const char* aCancelKey,
                         bool aFailureTold)
{
    // Whatever stays written, the processor's kept scan no longer fits the document.
    if (aWrote)
        trackProcessor->DocumentChanged();
    switch (aResult.Outcome()) {
    case TTaskOutcome::Done:
        Wav->Modified = true;
        break;
    case TTaskOutcome::Cancelled:
        if (!aWrote) {
            // Nothing was changed: the copy taken for undo would only restore what is there.
            if (aStepTaken)
                undo->DropLastStep();
        } else if (aStepTaken && AskUndoAfterCancel(aCancelKey)) {
            UndoRedo(false);   // undone, the document is as it was, Modified flag included
        } else {
            Wav->Modified = true;
        }
        break;
    case TTaskOutcome::Failed: {
        // The frames written so far go back with the undo step, which is then gone; the
        // document keeps its modified flag. A store closed under the edit holds nothing to
        // take back and is not marked as changed either.
        std::string reason = aFailureTold ? std::string() : aResult.Reason();
        if (aStepTaken && !aWrote) {
            undo->DropLastStep();
        } else if (aStepTaken) {
            TRangeJob job = RangeJob();
            if (const TTaskResult back = undo->TakeBack(*Wav, job);
                back != TTaskOutcome::Done && !Wav->Store->Aborted()) {
                reason += (reason.empty() ? "" : "\n") + back.Reason();
                Wav->Modified = true;   // changed in part, and the store is still there to save
            }
        } else if (aWrote && !Wav->Store->Aborted()) {
            Wav->Modified = true;   // changed in part with no copy to take back
        }
        if (!aFailureTold || !reason.empty())
            ShowFailure(reason);
        break;
    }
    }
}

void TWavEditor::FadeVolume(bool aFadeIn, int aVolume)
{
    const TVolumeFadeSettings settings{aFadeIn, aVolume, ui.cbFadeLog->isChecked()};
    RunEdit(aFadeIn ? "FadingInVolume" : "FadingOutVolume", "FadeVolume", ChosenChannels(),
            [&settings](TFilterRun& aRun) { return TVolumeFade(settings).Run(aRun); });
}

void TWavEditor::InsertSilence()
{
    UpdateControls(false);
    Notify(Callbacks.OnBeginLongOperation);
    const auto started = std::chrono::steady_clock::now();
    TRangeJob job = RangeJob();
    TWavTmp silence;
    if (!OpenSampleBuffer(silence, nullptr, job.Buffers)) {
        ShowFailure("no sample store could be opened for the silence");
    } else {
        const int64_t n = std::llround(double(ui.sedSilenceTime->Value()) / 1000.0 * Wav->Frequency);
        const int64_t at = waveView->CursorFrame();
        const bool stepTaken = Cfg->Undo > 0;
        if (stepTaken)
            undo->BeginStep(*Wav, at, at + n - 1, waveView->GetViewStart(), waveView->GetViewStop());
        const bool noise = ui.rb80dbNoise->isChecked();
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
    PlayEndSignalAfter(started, Cfg->AcousticEndSignal);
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
        wizardPage->FilterApplied(false);   // nothing ran: a wizard run ends here
        return;
    }
    if (filterDialog->GetFilterWindowsVisible() != Cfg->FilterWindowsVisible)
        SetFilterWindowsVisible(*Cfg, filterDialog->GetFilterWindowsVisible());
    if (!PseudoStereoReady(*form)) {
        ShowStatus({}, 0);
        return;
    }
    UpdateControls(false);
    Notify(Callbacks.OnBeginLongOperation);
    const auto started = std::chrono::steady_clock::now();
    const TActiveWindowKeeper keeper;
    int64_t start = 0, stop = 0;
    GetSelection(start, stop);
    filterStepLost = false;
    TTaskResult result = TTaskResult::Cancelled();
    if (Cfg->Undo < 1 || SaveRangeForUndo(start, stop)) {
        KeepFilterEdges(start, stop);
        form->setVisible(Cfg->FilterWindowsVisible);
        PrepareFilter(*form, start, stop);
        const int64_t viewStart = waveView->GetViewStart(), viewStop = waveView->GetViewStop();
        RunFollowed(*form, [this] { return filterDialog->ExecuteFilter(); });
        // Only a cancel by the filter's own run counts; closing its window below cancels it too.
        const bool wrote = form->Modified();
        result = form->Cancelled() ? TTaskResult::Cancelled() : form->RunResult();
        // A filter tells of its own failure, in its own window.
        const bool failureTold = result == TTaskOutcome::Failed;
        waveView->Zoom().ZoomToRange(viewStart, viewStop);
        form->close();
        if (wrote && result != TTaskOutcome::Failed)
            BlendFilterEdges(*Wav->Store, filterEdges, {IsChannelSelected(0), IsChannelSelected(1)});
        filterEdges = {};
        NotifyPosition();
        // The run is done only once its blocks are stored; writing them back can still fail.
        Wav->Store->Flush();
        if (result != TTaskOutcome::Failed && Wav->Store->Aborted())
            result = TTaskResult::Failed(WavTmpAbortedReason);
        // Over the whole document without its copy, nothing is left to take back.
        const bool stepTaken = Cfg->Undo > 0 && !filterStepLost;
        if (result != TTaskOutcome::Cancelled) {
            EndEdit(result, wrote, stepTaken, "ApplyFilter", failureTold);
        } else {
            // After a cancel the user decides, whatever the filter reports as written.
            if (wrote) {
                Wav->Modified = true;
                trackProcessor->DocumentChanged();
            }
            if (stepTaken && AskUndoAfterCancel("ApplyFilter"))
                UndoRedo(false);
        }
    }
    UpdateControls(true);
    Notify(Callbacks.OnEndLongOperation);
    // A wizard run sounds the end signal once, at its own end.
    PlayEndSignalAfter(started, Cfg->AcousticEndSignal && !wizardPage->Running());
    waveView->RedrawWave();
    ShowStatus({}, 0);
    wizardPage->FilterApplied(result == TTaskOutcome::Done);
}

bool TWavEditor::PseudoStereoReady(const TFilterForm& aForm)
{
    const auto* plugin = dynamic_cast<const TPluginFilterForm*>(&aForm);
    const auto named = [](const std::string& aName) {
        return QString::fromStdString(aName).toLower() == "pseudostereo";
    };
    // The catalogue lists a plug-in by its name, the plug-in list by its short name.
    if (Wav->Stereo || !plugin || !(named(plugin->GetName()) || named(plugin->GetShortName())))
        return true;
    // A pseudo-stereo filter makes two channels out of one: the document needs them first.
    if (QMessageBox::question(this, windowTitle(), texts->Text("QueryPseudoStereoMonoWarning")) != QMessageBox::Yes)
        return false;
    return formatPages->ConvertToStereo();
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
    ui.TmrFollowFilter->start();
    const bool result = aRun();
    ui.TmrFollowFilter->stop();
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
    if (Cfg->Undo < 1)
        return;
    undo->DropLastStep();
    TRangeJob job = RangeJob();
    const TTaskResult saved =
        undo->SaveRange(*Wav, 0, last, waveView->GetViewStart(), waveView->GetViewStop(), false, job);
    if (saved == TTaskOutcome::Done)
        return;
    // Without its copy the whole document would change beyond undo: the user decides before the
    // filter writes a frame.
    filterStepLost = true;
    const TTxtRsc general(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr");
    QString text = TxtRscToQString(general.GetText("FatalUndoBreak"));
    if (!saved.Reason().empty())
        text += "\n\n" + QString::fromStdString(saved.Reason());
    text += "\n\n" + texts->Text("QueryFilterWithoutUndo");
    if (QMessageBox::question(this, windowTitle(), text) != QMessageBox::Yes && runningFilter)
        runningFilter->AbortProcessing();
}

void TWavEditor::PrepareFilter(TFilterForm& aForm, int64_t aStart, int64_t aStop) const
{
    // A running filter shows where the settings put progress over the main window.
    aForm.SetProgressPlacement(window(), Cfg->ProgressBarPosition);
    aForm.SetSampleRate(Wav->Frequency);
    aForm.SetStereo(Wav->Stereo);
    aForm.Job.Store = Wav->Store.get();
    aForm.Job.RangeStart = aStart;
    aForm.Job.RangeEnd = aStop;
    aForm.Job.DocumentLength = Wav->NumSamples;
    aForm.SetChannelEnabled(0, IsChannelSelected(0));
    aForm.SetChannelEnabled(1, IsChannelSelected(1));
}
