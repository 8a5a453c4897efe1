#include "dsp/DelayHistory.h"

#include <algorithm>

namespace {

// Runs that fit before the past is moved back to the front: the move of Reach values is then
// paid once per this many runs.
constexpr size_t RunsPerMove = 16;

}   // namespace

void TDelayHistory::SetSize(int32_t aReach, size_t aRun)
{
    reach = std::max(aReach, 0);
    values.assign(size_t(reach) + RunsPerMove * std::max<size_t>(aRun, 1), 0.0f);
    end = size_t(reach);
}

void TDelayHistory::Clear()
{
    std::fill(values.begin(), values.end(), 0.0f);
    end = size_t(reach);
}

void TDelayHistory::Append(std::span<const float> aValues)
{
    if (end + aValues.size() > values.size()) {
        std::copy(values.begin() + ptrdiff_t(end - size_t(reach)), values.begin() + ptrdiff_t(end), values.begin());
        end = size_t(reach);
    }
    std::copy(aValues.begin(), aValues.end(), values.begin() + ptrdiff_t(end));
    end += aValues.size();
}
