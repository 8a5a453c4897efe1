#pragma once
// A batch job over a whole record side, as an element hands it over: its store reads the side's
// file as the frames are needed, held as Store says, and its tracks are saved into Target in
// output format Format, at the side's own rate and channels in 16 bits. None when the side does
// not open. The caller adds the tracks (AddRecordSideTrack) and the filter template.
#include "audiofiles/ArvLoadSave.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpTempFiles.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"

#include <cstdint>
#include <memory>
#include <string>

inline std::unique_ptr<TTrackProcessorBatchCfgProcessParams>
RecordSideJob(const std::string& aFile, const TSampleBufferSettings& aStore, const std::string& aTarget, int aFormat)
{
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    if (OpenAudioFile(aFile, wav, loader) != OpenOk)
        return nullptr;
    auto job = std::make_unique<TTrackProcessorBatchCfgProcessParams>();
    job->Samples = std::make_unique<TWavTmp>();
    if (!OpenSampleBuffer(*job->Samples, std::move(loader), aStore))
        return nullptr;
    job->FileName = aFile;
    job->NumFrames = wav.NumSamples;
    job->SourceRate = job->TargetRate = wav.Frequency;
    job->Bits = 16;
    job->Stereo = wav.Stereo;
    job->TargetPath = aTarget + "/";
    job->OutputFormat = aFormat;
    return job;
}

// The job's next track, frames First .. Last of side Side, named "side<Side>-<number from 1>".
inline void AddRecordSideTrack(TTrackProcessorBatchCfgProcessParams& aJob, int aSide, int64_t aFirst, int64_t aLast)
{
    auto track = std::make_unique<TTrackProcessorTrackData>(nullptr);
    track->Start = aFirst;
    track->Stop = aLast;
    track->OutputName = "side" + std::to_string(aSide) + "-" + std::to_string(aJob.Tracks.size() + 1);
    aJob.Tracks.push_back(std::move(track));
}
