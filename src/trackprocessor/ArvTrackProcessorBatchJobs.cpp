// The track processor as the batch wizard's worker: each job is planned here on the window
// thread and processed on the batch's worker threads.
#include "trackprocessor/ArvTrackProcessorState.h"

#include "audiofiles/ArvPluginManager.h"
#include "filters/catalogue/ArvFilter.h"
#include "trackprocessor/TrackProcessorEditor.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"

#include <QThread>

namespace {

// The entry's filter made for the job's store, and the name the log gives it.
TBatchFilterRun MakeBatchFilterRun(const TTrackProcessorChainEntry& aEntry, int32_t aRate, bool aStereo)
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

}   // namespace

void TTrackProcessorForm::RunBatchJob(QObject* aElement, std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob)
{
    if (!state->batchJobs)
        state->batchJobs = std::make_unique<TTrackProcessorBatchJobPool>(QThread::idealThreadCount());
    TBatchJobPlan plan = MakeBatchJobPlan(*aJob, state->settings, TrackOutputFormats(CodecPluginManager()),
                                          state->editor.Config(), state->texts, MakeBatchFilterRun);
    state->batchJobs->Start(aElement, std::move(aJob), std::move(plan));
}

void TTrackProcessorForm::BatchAbort(QObject* aElement)
{
    if (state->batchJobs)
        state->batchJobs->Abort(aElement);
}
