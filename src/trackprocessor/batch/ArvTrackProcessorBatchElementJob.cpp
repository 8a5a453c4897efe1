// The batch element's part of the second pass: it builds the file's job and hands it over.
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/TxtRscAbstract.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "samplestore/WavTmpTempFiles.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>

void TTrackProcessorBatchElement::StartProcessing(TLogTarget aLog)
{
    logTarget = std::move(aLog);
    aborted = false;
    processResult = TTaskResult::Done();
    startProcessTimer.start();
}

void TTrackProcessorBatchElement::AbortProcessing()
{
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
        Log(texts->GetText("LogTxtErrNoTracks"));
        processResult = TTaskResult::Failed(texts->GetText("LogTxtErrNoTracks"));
        FinishProcessing();
        return;
    }
    if (!loader)
        LoadFile(fileName, true, false);
    if (!fileLoadOk) {
        Log(texts->GetText("LogTxtErrLoadFile"));
        processResult = TTaskResult::Failed(texts->GetText("LogTxtErrLoadFile"));
        FinishProcessing();
        return;
    }
    if (const std::string missing = MissingTemplateName(); !missing.empty()) {
        Log(texts->GetText("LogTxtErrTemplateMissing") + " " + missing);
        processResult = TTaskResult::Failed(texts->GetText("LogTxtErrTemplateMissing") + " " + missing);
        FinishProcessing();
        return;
    }

    auto job = std::make_unique<TTrackProcessorBatchCfgProcessParams>();
    // The job reads the file through a loader of its own, so that no thread of this element and
    // no other job shares it.
    TWav scratch;
    std::unique_ptr<TWavLoad> jobLoader;
    if (OpenAudioFile(fileName, scratch, jobLoader) != OpenOk) {
        Log(texts->GetText("LogTxtErrLoadFile"));
        processResult = TTaskResult::Failed(texts->GetText("LogTxtErrLoadFile"));
        FinishProcessing();
        return;
    }
    job->Samples = std::make_unique<TWavTmp>();
    if (!OpenSampleBuffer(*job->Samples, std::move(jobLoader),
                          {cfg->TempFiles, cfg->TempFileLimit, false, cfg->TempPath})) {
        Log(texts->GetText("LogTxtErrCreateWavTmp"));
        processResult = TTaskResult::Failed(texts->GetText("LogTxtErrCreateWavTmp"));
        FinishProcessing();
        return;
    }
    if (!cfg->OnProcessFile) {
        FinishProcessing();
        return;
    }

    job->FileName = fileName;
    job->NumFrames = fileFrames;
    job->SourceRate = job->TargetRate = fileRate;
    job->SpeedCorrectionRate =
        speedIndex != BatchSpeedNone ? SpeedTargetFrequency(speedIndex, sedSpeedUserDestination->Value(), fileRate) : 0;
    if (cbResample->isChecked()) {
        job->TargetRate = coBoxResampleFrequency->currentText().toInt();
        job->Bits = coboxResampleBits->currentText().toInt();
        job->Stereo = cbResampleStereo->isChecked();
    } else {
        job->Bits = fileBits;
        job->Stereo = fileStereo;
    }
    for (const TTrackProcessorBatchTrack* track : tracks) {
        auto data = std::make_unique<TTrackProcessorTrackData>(nullptr);
        data->Assign(&track->TrackData());
        job->Tracks.push_back(std::move(data));
    }
    ApplyTemplate(job->Template, ChosenTemplateValue());
    job->OutputFormat = formatIndex;
    job->TargetPath = TargetPath();
    job->TempPath = cfg->TempPath;
    job->TempFiles = cfg->TempFiles;
    job->TempFileLimit = cfg->TempFileLimit;

    // The receiver raises these on the window thread with this element as context.
    const QPointer<TTrackProcessorBatchElement> self(this);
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
    cfg->OnProcessFile(this, std::move(job));
}

void TTrackProcessorBatchElement::FinishProcessing()
{
    if (OnProgress)
        OnProgress(this, 100);
    if (OnProcessDone)
        OnProcessDone(this);
}
