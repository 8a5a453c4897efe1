#pragma once
// Lets a failed expectation on a long operation's result show its outcome and reason.
#include "platform/TaskProgress.h"

#include <ostream>

inline void PrintTo(TTaskOutcome aOutcome, std::ostream* aOut)
{
    switch (aOutcome) {
    case TTaskOutcome::Done:
        *aOut << "Done";
        break;
    case TTaskOutcome::Cancelled:
        *aOut << "Cancelled";
        break;
    case TTaskOutcome::Failed:
        *aOut << "Failed";
        break;
    }
}

inline void PrintTo(const TTaskResult& aResult, std::ostream* aOut)
{
    PrintTo(aResult.Outcome(), aOut);
    if (!aResult.Reason().empty())
        *aOut << " (" << aResult.Reason() << ")";
}
