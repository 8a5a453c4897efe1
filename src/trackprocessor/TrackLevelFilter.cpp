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

void TTrackLevelFilter::Reset() noexcept
{
    highPass.Reset();
    clipper.Reset();
    lowPass.Reset();
}
