#pragma once
// What a batch element's job is made of, read from the element's page once when the run reaches
// its file, and the job it makes: the file read through a loader of the job's own, the store the
// job reads it from, the speed correction, the output's rate, bits and channels, format, folder,
// filter template and the tracks. No window is needed to make a job.
#include "samplestore/WavTmpTempFiles.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTrackProcessorBatchCfgProcessParams;
class TTrackProcessorTrackData;

struct TBatchElementJobSettings {
    TBatchElementJobSettings();
    TBatchElementJobSettings(TBatchElementJobSettings&&) noexcept;
    TBatchElementJobSettings& operator=(TBatchElementJobSettings&&) noexcept;
    ~TBatchElementJobSettings();

    std::string FileName;
    // The file as the element found it.
    int64_t Frames = 0;
    int32_t Rate = 44100;
    int32_t Bits = 16;
    bool Stereo = true;
    int32_t SpeedCorrectionRate = 0;   // 0: none
    // Off: the tracks keep the file's rate, bits and channels.
    bool Resample = false;
    int32_t ResampleRate = 44100;
    int32_t ResampleBits = 16;
    bool ResampleStereo = true;
    int32_t OutputFormat = 0;
    std::string TargetPath;   // ends in a separator
    TTrackProcessorBatchTemplate Template;
    // One copy per track; they move into the job.
    std::vector<std::unique_ptr<TTrackProcessorTrackData>> Tracks;
    // Where the job's stores keep their blocks.
    TSampleBufferSettings Store;
};

// The job of Settings' file, with no events hooked yet; none when it cannot be made, with the
// key of the reason's text: "LogTxtErrLoadFile" (the file does not open) or
// "LogTxtErrCreateWavTmp" (no store for it).
struct TBatchElementJob {
    std::unique_ptr<TTrackProcessorBatchCfgProcessParams> Job;
    const char* FailureKey = nullptr;
};
TBatchElementJob MakeBatchElementJob(TBatchElementJobSettings aSettings);
