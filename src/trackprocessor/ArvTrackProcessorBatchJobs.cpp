// The track processor's part of a batch job: its plan, made here from the session settings on
// any thread; the batch wizard's worker threads process it.
#include "trackprocessor/ArvTrackProcessorState.h"

#include "audiofiles/ArvPluginManager.h"
#include "filters/catalogue/ArvFilter.h"
#include "trackprocessor/TrackProcessorEditor.h"
#include "trackprocessor/TrackProcessorBatchJob.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"

TBatchFilterRun CatalogueBatchFilterRun(const TTrackProcessorChainEntry& aEntry, int32_t aRate, bool aStereo)
{
    TBatchFilterRun run;
    run.Engine = CreateFilterEngine(aEntry.FilterName, aEntry.UserProfile, aRate, aStereo, &run.Why);
    run.LogName = FilterNameFromId(aEntry.FilterName);
    if (run.LogName.empty())
        run.LogName = aEntry.FilterName;
    if (!aEntry.UserProfile.empty())
        run.LogName += " [" + aEntry.UserProfile + "]";
    return run;
}

TBatchJobPlan TTrackProcessorForm::MakeBatchPlan(TTrackProcessorBatchCfgProcessParams& aJob) const
{
    return MakeBatchJobPlan(aJob, state->settings, TrackOutputFormats(CodecPluginManager()), state->editor.Config(),
                            state->texts, CatalogueBatchFilterRun);
}
