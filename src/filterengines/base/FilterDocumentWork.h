#pragma once
// A filter's work over a run's range of a document that may go on past the range (a filter whose
// output lags its input reads there), made into the run its window starts and into its engine.
#include "filterengines/base/FilterEngine.h"

#include <cstdint>
#include <functional>
#include <utility>

using TDocumentWork = std::function<TTaskResult(TFilterRun& aRun, int64_t aDocumentLength)>;

// The work over a document of DocumentLength frames.
inline TFilterEngine OverDocument(TDocumentWork aWork, int64_t aDocumentLength)
{
    return [work = std::move(aWork), aDocumentLength](TFilterRun& aRun) { return work(aRun, aDocumentLength); };
}

// Without a window a run covers its whole document: the document ends with the range.
inline TFilterEngine WholeDocument(TDocumentWork aWork)
{
    return [work = std::move(aWork)](TFilterRun& aRun) { return work(aRun, aRun.Range().End + 1); };
}
