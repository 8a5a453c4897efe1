/*
 * Leaves low settings alone and compresses the rest linearly, so 0.95 under top 0.99 becomes
 * 0.945.
 */
#include "dsp/LoopFeedback.h"

#include <algorithm>

double EasedFeedback(double aSetting, double aTop) noexcept
{
    const double top = std::min(aTop, 1.0);
    const double from = std::min(FeedbackEaseFrom, top);
    if (aSetting <= from)
        return aSetting;
    return from + (std::min(aSetting, 1.0) - from) * (top - from) / (1.0 - from);
}
