#pragma once
// One batch file's processing away from the window thread. The window thread turns the job the
// batch element handed over into a plan that holds everything the run reads: the session
// settings, one track per job track, the output format, the settings record and the texts as
// copies, and an engine made for every filter of the chain. A worker then corrects the speed when
// asked, runs the track processor's per-track runner over the job's store and saves the tracks;
// nothing of the plan is shared with another job or with a window.
#include "filters/base/FilterEngine.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/Txtrsc.h"
#include "platform/TaskProgress.h"
#include "samplestore/WavTmpTempFiles.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

class TTrackProcessorBatchCfgProcessParams;
class TTrackProcessorBatchTemplate;
class TWavTmp;

// One filter of a track's chain: the name the log shows and its engine; no engine when the
// entry's name makes no filter, which is logged and skipped.
struct TBatchFilterRun {
    std::string LogName;
    TFilterEngine Engine;
    std::string Why;   // why no engine was made
};

// Makes the run of Entry for a store of Rate and channels (on the window thread).
using TBatchFilterFactory =
    std::function<TBatchFilterRun(const TTrackProcessorChainEntry& aEntry, int32_t aRate, bool aStereo)>;

// The chain every track of a job runs: the default chain when the template keeps it, otherwise
// the template's entries in order, each with the repeat count of the default chain's entry at its
// position and once beyond the default chain's end.
TTrackProcessorChain BatchJobChain(const TTrackProcessorBatchTemplate& aTemplate,
                                   const TTrackProcessorChain& aDefaultChain);

// Bound scaled by Target / Source rate to the nearest frame; a bound not set (below 0) stays.
int64_t ScaleBatchBound(int64_t aBound, int32_t aSourceRate, int32_t aTargetRate);

struct TBatchJobPlan {
    TBatchJobPlan();
    TBatchJobPlan(TBatchJobPlan&&) noexcept;
    TBatchJobPlan& operator=(TBatchJobPlan&&) noexcept;
    ~TBatchJobPlan();

    TTrackProcessorSettings Settings;
    TTrackProcessorTracks Tracks;
    TTrackOutputFormat Format;
    TCfg Cfg;
    TTxtRsc Texts;
    std::string FileName;
    std::unique_ptr<TWavTmp> Samples;
    int64_t NumFrames = 0;
    int32_t SourceRate = 44100;
    int32_t SpeedCorrectionRate = 0;   // 0: none
    int32_t Bits = 16;
    bool Stereo = true;
    TSampleBufferSettings SpeedStore;   // where the speed correction's store keeps its blocks
    // The run of each entry (name, profile) of the tracks' chains.
    std::map<std::pair<std::string, std::string>, TBatchFilterRun> FilterRuns;
};

// The plan of a job (on the window thread). Settings: the processor's session settings, whose
// defaults give each track its options and default chain; Texts: the processor's. The job's
// samples move into the plan; everything else is copied.
TBatchJobPlan MakeBatchJobPlan(TTrackProcessorBatchCfgProcessParams& aJob, const TTrackProcessorSettings& aSettings,
                               const std::vector<TTrackOutputFormat>& aFormats, const TCfg& aCfg,
                               const TTxtRsc& aTexts, const TBatchFilterFactory& aFilters);

// What a running job tells, on its worker's thread.
struct TBatchJobEvents {
    std::function<void(int aPercent)> OnProgress;
    std::function<void()> OnSpeedCorrection;
    std::function<void(int aTrackIndex)> OnTrack;   // 0-based
    std::function<void(const std::string& aText)> OnLog;
};

// Runs the plan to its end (on any thread). Done: every track saved; Cancelled once Cancel is
// set (a cancel during the speed correction skips the processing); Failed with the reason, which
// is logged. A track cut short leaves no file behind.
TTaskResult RunBatchJobPlan(TBatchJobPlan& aPlan, const std::atomic<bool>& aCancel, const TBatchJobEvents& aEvents);
