#include "trackprocessor/TrackLevelFilter.h"

namespace {

constexpr double LowCorner = 500, HighCorner = 3000;

}   // namespace

TTrackLevelFilter::TTrackLevelFilter(int32_t aFrequency)
    : frequency(aFrequency), highPass(true, aFrequency, LowCorner), clipper(aFrequency),
      lowPass(false, aFrequency, HighCorner)
{
}

void TTrackLevelFilter::SetFrequency(int32_t aValue)
{
    if (aValue == frequency)
        return;
    *this = TTrackLevelFilter(aValue);
}

void TTrackLevelFilter::Process(std::span<float> aSamples) noexcept
{
    // The filters' state held in registers: their recursions no longer wait on a trip through
    // memory with every sample.
    TButterworthFilter high = highPass, low = lowPass;
    clipper.Process(
        aSamples, [&high](float x) { return high.Process(x); }, [&low](float x) { return low.Process(x); });
    highPass = high;
    lowPass = low;
}

void TTrackLevelFilter::Reset() noexcept
{
    highPass.Reset();
    clipper.Reset();
    lowPass.Reset();
}
