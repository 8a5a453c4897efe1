#pragma once
// A filter's work as its settings stood when it was made, without its window: a batch job runs
// it over a store on a worker thread, once per track.
#include "filterengines/base/ArvFilterFormRun.h"

#include <functional>
#include <utility>

// Runs over a store without a window, on any thread, any number of times (also on several threads
// at once); each call starts from the filter's initial state. Empty: the filter needs its window.
using TFilterEngine = std::function<TTaskResult(TFilterRun& aRun)>;

// The engine of a filter whose plain engine class is copyable and runs with Run(TFilterRun&):
// every call works on its own copy of Prototype, so no call sees what another left behind.
template <class TEngine>
TFilterEngine CopyingFilterEngine(TEngine aPrototype)
{
    return [prototype = std::move(aPrototype)](TFilterRun& aRun) {
        TEngine engine = prototype;
        return engine.Run(aRun);
    };
}
