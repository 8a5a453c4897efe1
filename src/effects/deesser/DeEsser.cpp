#include "effects/deesser/DeEsser.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A 128-tap linear-phase filter puts out a sample 63 frames after it took it in.
constexpr int32_t SplitFilterDelay = DeEsserSplitPoints - 1;
// The most samples a block loop holds at a time.
constexpr size_t DeEsserBlockRun = 256;

TFaltung SplitFilter(const std::array<float, DeEsserSplitPoints>& aMagnitudes)
{
    return TFaltung(aMagnitudes, DeEsserSplitPoints, false);
}

// The loops over a run's samples: restricted pointers and the cheap cost model let the compiler
// run them in vectors whatever their length, each lane rounding as a single float does.
[[gnu::optimize("vect-cost-model=cheap")]] void Difference(const float* __restrict aA, const float* __restrict aB,
                                                           float* __restrict aOut, size_t aCount) noexcept
{
    for (size_t j = 0; j < aCount; ++j)
        aOut[j] = aA[j] - aB[j];
}

// Out = Low + (Dry - Low) x Gain, less Dry with Inverse.
[[gnu::optimize("vect-cost-model=cheap")]] void MixBands(const float* __restrict aDry, const float* __restrict aLow,
                                                         const float* __restrict aGain, bool aInverse,
                                                         float* __restrict aOut, size_t aCount) noexcept
{
    if (aInverse) {
        for (size_t j = 0; j < aCount; ++j)
            aOut[j] = (aLow[j] + (aDry[j] - aLow[j]) * aGain[j]) - aDry[j];
    } else {
        for (size_t j = 0; j < aCount; ++j)
            aOut[j] = aLow[j] + (aDry[j] - aLow[j]) * aGain[j];
    }
}

}   // namespace

std::array<float, DeEsserSplitPoints> DeEsserLowMagnitudes(int32_t aFrequency, int32_t aCut, float aOrder)
{
    const double nyquist = aFrequency / 2.0, cut = aCut, slope = 6.0 * aOrder;
    std::array<float, DeEsserSplitPoints> m{};
    for (int i = 0; i < DeEsserSplitPoints; ++i) {
        const double d = double(i) / DeEsserSplitPoints * nyquist;
        if (d >= cut) {
            m[size_t(i)] = float(std::pow(10.0, (-6 - slope * std::log2(d / cut)) / 20));
        } else {
            const double below = i == 0 ? nyquist * 0.0015625 : d;
            m[size_t(i)] = float(1 - std::pow(10.0, (-6 - slope * std::log2(cut / below)) / 20));
        }
    }
    return m;
}

TDeEsser::TDeEsser() : lowFilter(SplitFilter(DeEsserLowMagnitudes(frequency, cutFrequency, filterOrder)))
{
    detector.OnSignal = [this](float aSignal) {
        detectSignal = aSignal;
        compressor.SetDepth(aSignal * depth);
    };
    // Nothing detected yet: nothing to lower.
    compressor.SetDepth(0);
    SizeHistories();
}

void TDeEsser::SetFrequency(int32_t aValue)
{
    if (aValue == frequency)
        return;
    frequency = std::max(aValue, 1);
    detector.SetFrequency(frequency);
    compressor.SetFrequency(frequency);
    BuildFilters();
    SizeHistories();
}

void TDeEsser::SetAttackTime(int32_t aValue)
{
    compressor.SetAttackTime(aValue);
    SizeHistories();
}

void TDeEsser::SetCutFrequency(int32_t aValue)
{
    if (aValue == cutFrequency)
        return;
    cutFrequency = aValue;
    BuildFilters();
}

void TDeEsser::SetFilterOrder(float aValue)
{
    if (aValue == filterOrder)
        return;
    filterOrder = aValue;
    BuildFilters();
}

void TDeEsser::BuildFilters() { lowFilter = SplitFilter(DeEsserLowMagnitudes(frequency, cutFrequency, filterOrder)); }

int32_t TDeEsser::DetectDelayLength() const noexcept
{
    // The detection of a block is ready one FFT size after its first sample; the filters and
    // the look-ahead already make up part of that wait.
    return std::max(detector.SampleDelay() - (SplitFilterDelay + 1), 1);
}

int32_t TDeEsser::SampleDelay() const noexcept
{
    // A ring of n entries gives back what it took n - 1 pushes ago.
    return DetectDelayLength() - 1 + SplitFilterDelay + compressor.SampleDelay();
}

void TDeEsser::SizeHistories()
{
    // The split filter reads its past from the input's.
    input.SetSize(SampleDelay() + lowFilter.Length() - 1, DeEsserBlockRun);
    lowBand.SetSize(compressor.SampleDelay(), DeEsserBlockRun);
}

void TDeEsser::Reset()
{
    detector.Reset();
    detectSignal = 0;
    input.Clear();
    lowBand.Clear();
}

float TDeEsser::Process(float aX) noexcept
{
    ProcessBlock(std::span(&aX, 1));
    return aX;
}

struct TDeEsser::TRun {
    std::array<float, DeEsserBlockRun> Low, High, Gain;
};

void TDeEsser::Split(std::span<const float> aX, TRun& aRun) noexcept
{
    // The delays of the paths, from the input: the split filter's input waits for the detection,
    // the input the high band is taken from also for the filter's delay.
    const int32_t toSplit = DetectDelayLength() - 1, toHigh = toSplit + SplitFilterDelay;
    const size_t n = aX.size();
    const std::span<float> low = std::span(aRun.Low).first(n);
    input.Append(aX);
    lowFilter.ProcessLine(input.Delayed(toSplit, n + size_t(lowFilter.Length() - 1)), low);
    // The high band's filter is the complement of the low band's: the input at the filter's
    // delay minus the low band, which spares a second convolution.
    Difference(input.Delayed(toHigh, n).data(), low.data(), aRun.High.data(), n);
    lowBand.Append(low);
}

void TDeEsser::Mix(std::span<float> aX, const TRun& aRun) const noexcept
{
    // The gains act on the bands of the look-ahead before; the high band then is the dry input
    // less the low band. The dry path also waits for the look-ahead.
    const size_t n = aX.size();
    const std::span<const float> dry = input.Delayed(SampleDelay(), n),
                                 lowBefore = lowBand.Delayed(compressor.SampleDelay(), n);
    if (bypass)
        std::copy(dry.begin(), dry.end(), aX.begin());
    else
        MixBands(dry.data(), lowBefore.data(), aRun.Gain.data(), inverse, aX.data(), n);
}

template <size_t Count>
void TDeEsser::ProcessTogether(const std::array<TDeEsser*, Count>& aDeEssers,
                               const std::array<std::span<float>, Count>& aX) noexcept
{
    const size_t length = aX[0].size();
    for (size_t at = 0; at < length; at += DeEsserBlockRun) {
        const size_t n = std::min(DeEsserBlockRun, length - at);
        std::array<TRun, Count> runs;
        std::array<std::span<float>, Count> x;
        std::array<TDeEsserCompressor*, Count> compressors;
        for (size_t c = 0; c < Count; ++c) {
            x[c] = aX[c].subspan(at, n);
            compressors[c] = &aDeEssers[c]->compressor;
            aDeEssers[c]->Split(x[c], runs[c]);
        }
        // An analysis sets the depth the compressor works with from the sample that completed it
        // on, so the compressors run from one such sample to the next.
        for (size_t i = 0; i < n;) {
            for (size_t c = 0; c < Count; ++c)
                aDeEssers[c]->detector.Process(x[c][i]);
            const size_t run = std::min(n - i, size_t(aDeEssers[0]->detector.FramesToAnalysis()));
            std::array<std::span<const float>, Count> high;
            std::array<std::span<float>, Count> gain;
            for (size_t c = 0; c < Count; ++c) {
                aDeEssers[c]->detector.Process(x[c].subspan(i + 1, run - 1));
                high[c] = std::span(runs[c].High).subspan(i, run);
                gain[c] = std::span(runs[c].Gain).subspan(i, run);
            }
            TDeEsserCompressor::GainsOf<Count>(compressors, high, gain);
            i += run;
        }
        for (size_t c = 0; c < Count; ++c)
            aDeEssers[c]->Mix(x[c], runs[c]);
    }
}

void TDeEsser::ProcessBlock(std::span<float> aX) noexcept { ProcessTogether<1>({this}, {aX}); }

void TDeEsser::ProcessPair(TDeEsser& aFirst, TDeEsser& aSecond, std::span<float> aFirstX,
                           std::span<float> aSecondX) noexcept
{
    // A stereo de-esser's detectors analyse on the same frames, unless one channel rested.
    if (aFirst.detector.SampleDelay() == aSecond.detector.SampleDelay() &&
        aFirst.detector.FramesToAnalysis() == aSecond.detector.FramesToAnalysis()) {
        ProcessTogether<2>({&aFirst, &aSecond}, {aFirstX, aSecondX});
        return;
    }
    aFirst.ProcessBlock(aFirstX);
    aSecond.ProcessBlock(aSecondX);
}

void TDeEsserStereo::SetFrequency(int32_t aValue)
{
    Both([aValue](TDeEsser& d) { d.SetFrequency(aValue); });
}

void TDeEsserStereo::SetCutFrequency(int32_t aValue)
{
    Both([aValue](TDeEsser& d) { d.SetCutFrequency(aValue); });
}

void TDeEsserStereo::SetFilterOrder(float aValue)
{
    Both([aValue](TDeEsser& d) { d.SetFilterOrder(aValue); });
}

void TDeEsserStereo::SetAttackTime(int32_t aValue)
{
    Both([aValue](TDeEsser& d) { d.SetAttackTime(aValue); });
}

void TDeEsserStereo::SetDecayTime(int32_t aValue)
{
    Both([aValue](TDeEsser& d) { d.SetDecayTime(aValue); });
}

void TDeEsserStereo::SetDepth(float aValue)
{
    Both([aValue](TDeEsser& d) { d.SetDepth(aValue); });
}

void TDeEsserStereo::SetDepthAttackTime(int32_t aValue)
{
    Both([aValue](TDeEsser& d) { d.SetDepthAttackTime(aValue); });
}

void TDeEsserStereo::SetDepthDecayTime(int32_t aValue)
{
    Both([aValue](TDeEsser& d) { d.SetDepthDecayTime(aValue); });
}

void TDeEsserStereo::SetDepthHoldTime(int32_t aValue)
{
    Both([aValue](TDeEsser& d) { d.SetDepthHoldTime(aValue); });
}

void TDeEsserStereo::SetAutoGain(bool aValue)
{
    Both([aValue](TDeEsser& d) { d.SetAutoGain(aValue); });
}

void TDeEsserStereo::SetAutoOffset(bool aValue)
{
    Both([aValue](TDeEsser& d) { d.SetAutoOffset(aValue); });
}

void TDeEsserStereo::SetGain(double aDb)
{
    Both([aDb](TDeEsser& d) { d.SetGain(aDb); });
}

void TDeEsserStereo::SetOffset(double aValue)
{
    Both([aValue](TDeEsser& d) { d.SetOffset(aValue); });
}

void TDeEsserStereo::SetInverse(bool aValue)
{
    Both([aValue](TDeEsser& d) { d.SetInverse(aValue); });
}

void TDeEsserStereo::SetBypass(bool aValue)
{
    Both([aValue](TDeEsser& d) { d.SetBypass(aValue); });
}

void TDeEsserStereo::Reset()
{
    Both([](TDeEsser& d) { d.Reset(); });
}

void TDeEsserStereo::ProcessFrame(TStereoSample& aFrame) noexcept { ProcessBlock(std::span(&aFrame, 1)); }

void TDeEsserStereo::ProcessBlock(std::span<TStereoSample> aFrames) noexcept
{
    ProcessChannelsApart<DeEsserBlockRun>(aFrames, stereo, [this](std::span<float> aLeft, std::span<float> aRight) {
        if (stereo)
            TDeEsser::ProcessPair(channels[0], channels[1], aLeft, aRight);
        else
            channels[0].ProcessBlock(aLeft);
    });
}

void TDeEsserStereo::ProcessMonoBlock(std::span<float> aSamples) noexcept { channels[0].ProcessBlock(aSamples); }
