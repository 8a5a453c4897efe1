// The batch element's part of the second pass: it builds the file's job and hands it over.
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"

#include "foundation/TxtRscAbstract.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchSession.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"

#include <QPointer>

// Runs one element's turn in the second pass, from a deferred start to the finishing notification.
// StartProcessing resets the state and starts a timer, whose tick does the real work: it checks
// for a cancel, for tracks, for a loaded file and for the chosen template, then builds a job and
// gives it to cfg->OnProcessFile. The job reports back through callbacks, the last of which stores
// the result. Endings found before the hand-over go through the same FinishProcessing, so
// processResult is settled before OnProcessDone is raised.
void TTrackProcessorBatchElement::StartProcessing(TLogTarget aLog)
{
    logTarget = std::move(aLog);
    aborted = false;
    processResult = TTaskResult::Done();
    startProcessTimer.start();
}

void TTrackProcessorBatchElement::AbortProcessing()
{
    // The flag serves a cancel that arrives before the tick; once the job is handed over, the
    // cancel travels through cfg->OnAbort instead.
    aborted = true;
    if (trackEditor && trackEditor->ScanForm() && trackEditor->ScanForm()->Scanning())
        trackEditor->ScanForm()->StopScan(true);
    if (cfg && cfg->OnAbort)
        cfg->OnAbort(this);
}

void TTrackProcessorBatchElement::Log(const std::string& aLine)
{
    if (logTarget)
        logTarget(aLine);
}

void TTrackProcessorBatchElement::StartProcessTimerTick()
{
    startProcessTimer.stop();
    // A cancel that came before the job existed reached no receiver: the file is left alone.
    if (aborted) {
        processResult = TTaskResult::Cancelled();
        FinishProcessing();
        return;
    }
    // Without tracks the job would end as done with nothing written.
    if (tracks.empty()) {
        FailProcessing(texts->GetText("LogTxtErrNoTracks"));
        return;
    }
    // A loader still held from earlier is reused, and fileLoadOk then answers for that load.
    if (!loader)
        LoadFile(fileName, true, false);
    if (!fileLoadOk) {
        FailProcessing(texts->GetText("LogTxtErrLoadFile"));
        return;
    }
    // Checked before the job is built, because ApplyTemplate gives no error for an unknown name
    // and the file would be processed without the chosen filters.
    if (const std::string missing = MissingTemplateName(); !missing.empty()) {
        FailProcessing(texts->GetText("LogTxtErrTemplateMissing") + " " + missing);
        return;
    }

    TBatchElementJob made = MakeBatchElementJob(JobSettings());
    if (!made.Job) {
        FailProcessing(texts->GetText(made.FailureKey));
        return;
    }
    if (!cfg->OnProcessFile) {
        FinishProcessing();
        return;
    }
    std::unique_ptr<TTrackProcessorBatchCfgProcessParams>& job = made.Job;

    // The receiver raises these on the window thread with this element as context.
    const QPointer<TTrackProcessorBatchElement> self(this);
    // The QPointer turns null when the element is destroyed, so a late report is dropped instead
    // of reaching a dead object.
    job->OnProgress = [self](int aPercent) {
        if (self && self->OnProgress)
            self->OnProgress(self, aPercent);
    };
    job->OnSpeedCorrection = [self] {
        if (self && self->OnAction)
            self->OnAction(self, akSpeedCorrection, 0);
    };
    job->OnTrack = [self](int aTrackIndex) {
        if (self && self->OnAction)
            self->OnAction(self, akTrack, aTrackIndex);
    };
    job->OnLog = [self](const std::string& aText) {
        if (self && self->OnLog)
            self->OnLog(self, aText);
    };
    job->OnDone = [self](const TTaskResult& aResult) {
        if (!self)
            return;
        self->processResult = aResult;
        self->FinishProcessing();
    };
    // Ownership of the job leaves here, so the callbacks have to be set before this call.
    cfg->OnProcessFile(this, std::move(job));
}

TBatchElementJobSettings TTrackProcessorBatchElement::JobSettings()
{
    const TBatchElementSettings chosen = Settings();
    TBatchElementJobSettings settings;
    settings.FileName = chosen.FileName;
    settings.Frames = fileFrames;
    settings.Rate = fileRate;
    settings.Bits = fileBits;
    settings.Stereo = fileStereo;
    settings.SpeedCorrectionRate = chosen.SpeedCorrection != BatchSpeedNone
                                       ? SpeedTargetFrequency(chosen.SpeedCorrection, chosen.SpeedFrequency, fileRate)
                                       : 0;
    // Settings() gives 0 when resampling is off, so one number also carries the switch: 44100 sets
    // Resample to true, 0 sets it to false.
    settings.Resample = chosen.ResampleFrequency > 0;
    settings.ResampleRate = chosen.ResampleFrequency;
    settings.ResampleBits = chosen.ResampleBits;
    settings.ResampleStereo = chosen.ResampleStereo;
    settings.OutputFormat = chosen.AudioFormat;
    settings.TargetPath = TargetPath();
    ApplyTemplate(settings.Template, chosen.FilterTemplate);
    // The job gets its own data objects, not pointers into the element's tracks.
    for (const TTrackProcessorBatchTrack* track : tracks) {
        auto data = std::make_unique<TTrackProcessorTrackData>(nullptr);
        data->Assign(&track->TrackData());
        settings.Tracks.push_back(std::move(data));
    }
    settings.Store = {cfg->TempFiles, cfg->TempFileLimit, false, cfg->TempPath};
    return settings;
}

// The finish is signalled in here, so a caller has to return straight afterwards.
void TTrackProcessorBatchElement::FailProcessing(const std::string& aReason)
{
    Log(aReason);
    processResult = TTaskResult::Failed(aReason);
    FinishProcessing();
}

void TTrackProcessorBatchElement::FinishProcessing()
{
    // Progress goes to 100 on failure and cancel too, ahead of OnProcessDone.
    if (OnProgress)
        OnProgress(this, 100);
    if (OnProcessDone)
        OnProcessDone(this);
}
