// The track processor as the batch wizard's worker: each job is planned here and processed on the
// batch's worker threads.
#include "trackprocessor/ArvTrackProcessorState.h"

#include "audiofiles/ArvPluginManager.h"
#include "filters/catalogue/ArvFilter.h"
#include "trackprocessor/TrackProcessorEditor.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"

#include <QThread>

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

void TTrackProcessorForm::RunBatchJob(QObject* aElement, std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob)
{
    if (!state->batchJobs)
        state->batchJobs = std::make_unique<TTrackProcessorBatchJobPool>(QThread::idealThreadCount());
    TBatchJobPlan plan = MakeBatchJobPlan(*aJob, state->settings, TrackOutputFormats(CodecPluginManager()),
                                          state->editor.Config(), state->texts, CatalogueBatchFilterRun);
    state->batchJobs->Start(aElement, std::move(aJob), std::move(plan));
}

void TTrackProcessorForm::BatchAbort(QObject* aElement)
{
    if (state->batchJobs)
        state->batchJobs->Abort(aElement);
}
