#pragma once
// Lets a failed expectation on a long operation's result show its outcome and reason.
#include "samplestore/TaskProgress.h"

#include <ostream>

inline void PrintTo(TTaskOutcome Outcome, std::ostream* Out)
{
    switch (Outcome) {
    case TTaskOutcome::Done:
        *Out << "Done";
        break;
    case TTaskOutcome::Cancelled:
        *Out << "Cancelled";
        break;
    case TTaskOutcome::Failed:
        *Out << "Failed";
        break;
    }
}

inline void PrintTo(const TTaskResult& Result, std::ostream* Out)
{
    PrintTo(Result.Outcome(), Out);
    if (!Result.Reason().empty())
        *Out << " (" << Result.Reason() << ")";
}
