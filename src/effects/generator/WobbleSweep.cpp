/*
 * Checks the typed sweep settings and generates the swept sine one sample at a time. Start derives
 * the period length and increment from settings and rate; each Next then advances the frame
 * counter and the phase value together. Next does not wrap at the end of a period: the caller
 * watches PeriodDone and calls Start again.
 */
#include "effects/generator/WobbleSweep.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace {

constexpr double LowestFrequency = 1;
constexpr double SmallestSpan = 100;
constexpr double ShortestPeriod = 1, LongestPeriod = 100;

std::optional<double> Number(std::string_view aText)
{
    const size_t first = aText.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    aText = aText.substr(first, aText.find_last_not_of(" \t") - first + 1);
    double value = 0;
    const char* end = aText.data() + aText.size();
    const auto [stop, error] = std::from_chars(aText.data(), end, value);
    // Requiring the parse to reach the end refuses text such as "12a"; from_chars also accepts
    // "inf" and "nan", which the finite check turns away.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}   // namespace

std::optional<TWobbleSettings> ValidateWobbleSettings(std::string_view aLow, std::string_view aHigh,
                                                      std::string_view aPeriod, int aRate)
{
    const std::optional<double> low = Number(aLow), high = Number(aHigh), period = Number(aPeriod);
    if (!low || !high || !period)
        return std::nullopt;
    if (*low < LowestFrequency || *high - *low < SmallestSpan || *high > aRate / 2.0)
        return std::nullopt;
    if (*period < ShortestPeriod || *period > LongestPeriod)
        return std::nullopt;
    return TWobbleSettings{*low, *high, *period};
}

double WobbleAmplitude(int aVolume) { return std::pow(10.0, aVolume / 20.0) * 32768.0; }

void TWobbleSweep::Start(const TWobbleSettings& aSettings, int aRate)
{
    rate = aRate;
    periodLength = std::llrint(aRate * aSettings.Period);
    // Halved because the frequency grows by twice the increment. From 10 to 22050 Hz in 10 s at
    // 44100 Hz, value climbs by 11020 over 441000 frames while the frequency climbs by 22040.
    increment = (aSettings.HighFrequency - aSettings.LowFrequency) / aSettings.Period / aRate / 2;
    value = aSettings.LowFrequency;
    n = 0;
}

double TWobbleSweep::Next(double aAmplitude)
{
    // The phase is 2 pi n v / rate with v growing by k per frame, so the frequency grows by 2k.
    const double s = std::sin(2 * std::numbers::pi * double(n) / rate * value) * aAmplitude / 32767;
    value += increment;
    ++n;
    return s;
}
