/*
 * Builds a processing job from settings that were read beforehand. The file is opened with a new
 * loader, the loader goes into the job's sample store, and then the remaining values are copied or
 * moved across. If either of the first two steps fails, the result carries a failure key and no
 * job.
 */
#include "trackprocessor/batch/BatchElementJobSettings.h"

#include "audiofiles/ArvLoadSave.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"

// These are defaulted here because the header only declares the track data type, and destroying
// the owned tracks needs its full definition.
TBatchElementJobSettings::TBatchElementJobSettings() = default;
TBatchElementJobSettings::TBatchElementJobSettings(TBatchElementJobSettings&&) noexcept = default;
TBatchElementJobSettings& TBatchElementJobSettings::operator=(TBatchElementJobSettings&&) noexcept = default;
TBatchElementJobSettings::~TBatchElementJobSettings() = default;

TBatchElementJob MakeBatchElementJob(TBatchElementJobSettings aSettings)
{
    TBatchElementJob made;
    auto job = std::make_unique<TTrackProcessorBatchCfgProcessParams>();
    // A loader of the job's own, so that no thread of the element and no other job shares it.
    TWav scratch;
    std::unique_ptr<TWavLoad> loader;
    if (OpenAudioFile(aSettings.FileName, scratch, loader) != OpenOk) {
        made.FailureKey = "LogTxtErrLoadFile";
        return made;
    }
    job->Samples = std::make_unique<TWavTmp>();
    // The store takes over the loader; on failure the unfinished job is destroyed on return.
    if (!OpenSampleBuffer(*job->Samples, std::move(loader), aSettings.Store)) {
        made.FailureKey = "LogTxtErrCreateWavTmp";
        return made;
    }
    job->FileName = aSettings.FileName;
    job->NumFrames = aSettings.Frames;
    // Both rates start as the file's, and resampling replaces the target alone: a 48000 file
    // resampled to 44100 keeps SourceRate 48000.
    job->SourceRate = job->TargetRate = aSettings.Rate;
    job->SpeedCorrectionRate = aSettings.SpeedCorrectionRate;
    job->Bits = aSettings.Resample ? aSettings.ResampleBits : aSettings.Bits;
    job->Stereo = aSettings.Resample ? aSettings.ResampleStereo : aSettings.Stereo;
    if (aSettings.Resample)
        job->TargetRate = aSettings.ResampleRate;
    // The settings came by value, so the tracks can be moved out of them.
    job->Tracks = std::move(aSettings.Tracks);
    job->Template = std::move(aSettings.Template);
    job->OutputFormat = aSettings.OutputFormat;
    job->TargetPath = std::move(aSettings.TargetPath);
    job->TempPath = aSettings.Store.TempFolder;
    job->TempFiles = aSettings.Store.TempFiles;
    job->TempFileLimit = int32_t(aSettings.Store.TempFileLimit);
    made.Job = std::move(job);
    return made;
}
