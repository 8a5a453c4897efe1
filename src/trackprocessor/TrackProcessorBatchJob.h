#pragma once
// One batch file's processing away from the window thread. The job the batch element handed over
// becomes a plan, on any thread, that holds everything the run reads: the session settings, one
// track per job track, the output format, the settings record and the texts as copies, and an
// engine made for every filter of the chain. A worker then corrects the speed when
// asked, runs the track processor's per-track runner over the job's store and saves the tracks;
// nothing of the plan is shared with another job or with a window.
#include "filterengines/base/FilterEngine.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/Txtrsc.h"
#include "platform/TaskProgress.h"
#include "samplestore/WavTmpTempFiles.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <QLocale>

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

// Makes the run of Entry for a store of Rate and channels.
using TBatchFilterFactory =
    std::function<TBatchFilterRun(const TTrackProcessorChainEntry& aEntry, int32_t aRate, bool aStereo)>;

// The batch's factory: the entry's engine from the filter catalogue's registry, on any thread and
// with no window, and the name the log gives it.
TBatchFilterRun CatalogueBatchFilterRun(const TTrackProcessorChainEntry& aEntry, int32_t aRate, bool aStereo);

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
    // The log lines' locale.
    QLocale StampLocale;
    // The run of each entry (name, profile) of the tracks' chains.
    std::map<std::pair<std::string, std::string>, TBatchFilterRun> FilterRuns;
};

// The plan of a job, on any thread. Settings: the processor's session settings, whose
// defaults give each track its options and default chain; Texts: the processor's. The job's
// samples move into the plan; everything else is copied.
TBatchJobPlan MakeBatchJobPlan(TTrackProcessorBatchCfgProcessParams& aJob, const TTrackProcessorSettings& aSettings,
                               const std::vector<TTrackOutputFormat>& aFormats, const TCfg& aCfg, const TTxtRsc& aTexts,
                               const TBatchFilterFactory& aFilters);

// What a running job tells, on its worker's thread.
struct TBatchJobEvents {
    std::function<void(int aPercent)> OnProgress;
    std::function<void()> OnSpeedCorrection;
    std::function<void(int aTrackIndex)> OnTrack;   // 0-based
    std::function<void(const std::string& aText)> OnLog;
    // Set: the log file's lines go here for the caller to write (see TTrackProcessorRunner).
    std::function<void(const std::string& aLogFile, const std::string& aLine)> OnLogFileLine;
};

// A job's run cut into tasks for several threads: Begin, then its tracks, all at once or in any
// order, then End once every track has ended. However the tracks overlap, the events come as a
// run of the tracks one after another raises them: a track's start and log lines wait until the
// tracks before it have ended, the progress is the job's over all its tracks, and a track that
// fails stops the tracks after it (those before it go on, as they would have ended before it).
class TBatchJobRun {
public:
    // Plan, Cancel and the run's events are borrowed for the run's life.
    TBatchJobRun(TBatchJobPlan& aPlan, const std::atomic<bool>& aCancel, TBatchJobEvents aEvents);
    ~TBatchJobRun();
    TBatchJobRun(const TBatchJobRun&) = delete;
    TBatchJobRun& operator=(const TBatchJobRun&) = delete;

    // Checks the samples, corrects the speed when asked and writes the run's first line. Done:
    // the tracks may run; otherwise the result is the run's, logged, and the run is over.
    TTaskResult Begin();
    int TrackCount() const;
    // Track Index (0-based) to its end, on any thread, beside other tracks; each once, after a
    // Begin that was Done. A track whose turn comes after a cancel, or after an earlier track
    // failed, ends at once without running.
    void RunTrack(int aIndex);
    // After every track: the run's last line and its result, Failed with the reason of the first
    // track that failed. The job's stores go here.
    TTaskResult End();

private:
    struct TShared;
    std::unique_ptr<TShared> shared;
};

// Runs the plan to its end on the calling thread, the tracks one after another. Done: every
// track saved; Cancelled once Cancel is set (a cancel during the speed correction skips the
// processing); Failed with the reason, which is logged. A track cut short leaves no file behind.
TTaskResult RunBatchJobPlan(TBatchJobPlan& aPlan, const std::atomic<bool>& aCancel, const TBatchJobEvents& aEvents);
