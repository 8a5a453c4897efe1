#include "trackprocessor/batch/ArvTrackProcessorBatchWorker.h"

#include "platform/ProcessPriority.h"

#include <string>
#include <utility>

TTrackProcessorBatchWorker::~TTrackProcessorBatchWorker()
{
    Terminate();
    WaitFor();
}

void TTrackProcessorBatchWorker::Start(TPriority aPriority, std::function<void()> aBody)
{
    priority = aPriority;
    thread = std::thread([this, body = std::move(aBody)] {
        normalNiceness = CurrentNiceness();
        ApplyPriority();
        body();
        finished = true;
    });
}

void TTrackProcessorBatchWorker::WaitFor()
{
    if (thread.joinable())
        thread.join();
}

void TTrackProcessorBatchWorker::Yield()
{
    if (priority != appliedPriority)
        ApplyPriority();
    std::this_thread::yield();
}

void TTrackProcessorBatchWorker::ApplyPriority()
{
    appliedPriority = priority;
    // Going back up from idle needs the right to raise a niceness; without it the work goes on
    // at idle, slower but complete, which is all the scheduling hint promises.
    std::string why;
    SetCurrentThreadNiceness(appliedPriority == TPriority::Idle ? NicenessOfPriority(0) : normalNiceness, why);
}
