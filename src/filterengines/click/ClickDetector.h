#pragma once
// Streaming detectors of impulsive disturbances in one channel, fed one sample at a time with a
// fixed delay: TClickDetector finds short broadband clicks (0.5 to 5 ms) in the upper half of the
// spectrum, TPopDetector low-frequency thumps (2 to 30 ms). Both turn their detection ratios into
// spans (first, peak and last sample) with the decision machine of their base.
#include "dsp/Fifo.h"
#include "dsp/SlidingMaximum.h"
#include "dsp/WindowedBins.h"

#include <array>
#include <cstdint>
#include <vector>

class TVirtualClickDetector {
public:
    virtual ~TVirtualClickDetector() = default;
    TVirtualClickDetector(const TVirtualClickDetector&) = delete;
    TVirtualClickDetector& operator=(const TVirtualClickDetector&) = delete;

    // A new rate rebuilds the analysis and resets with the current Position.
    void SetFrequency(int32_t aRate);
    virtual void SetLevel(float aValue);
    // Measuring mode analyses every sample for SignalLevel and never reports a span.
    virtual void SetMeasureOnly(bool aOn);
    // The look-back distance in samples of the multi-pass scan.
    virtual int32_t GetLatency() const = 0;
    // Position is the index the next sample fed carries; every history is emptied.
    virtual void Reset(int64_t aPosition) = 0;
    // True when a span has just closed: StartPos, PeakPos and EndPos then hold it.
    virtual bool ProcessSample(float aX) = 0;

    bool WaitForHistory = true;   // no decision before the ratio history is full
    int32_t Frequency() const { return frequency; }
    float Level() const { return level; }
    float Threshold() const { return threshold; }
    int64_t Position() const { return position; }
    int32_t MinLength() const { return minLength; }
    int32_t MaxLength() const { return maxLength; }
    float SignalLevel() const { return signalLevel; }
    float Ratio() const { return ratio; }
    int64_t StartPos() const { return startPos; }
    int64_t PeakPos() const { return peakPos; }
    int64_t EndPos() const { return endPos; }
    int32_t Delay() const { return delay; }
    int32_t AnalysisDelay() const { return analysisDelay; }
    int64_t Count() const { return count; }

    int Tag = 0;   // the scan keeps the channel number here

protected:
    TVirtualClickDetector();
    // Sizes the analysis for the rate and the measuring mode, then resets.
    virtual void Build(int32_t aRate) = 0;
    // Runs after every analysis that produced a Ratio; true when a span closes.
    bool Evaluate();
    // Forgets the counters and any open span; the detectors add their histories.
    void ResetBase(int64_t aPosition);

    bool measureOnly = false;
    int32_t frequency = 0;
    float level = 0;
    float threshold = 0;
    int64_t position = 0;
    bool inSpan = false;
    int32_t minLength = 0;
    int32_t maxLength = 0;
    float signalLevel = 0;
    float ratio = 0;
    float peakRatio = 0;
    int64_t peakPos = 0;
    int64_t startPos = 0;
    int64_t endPos = 0;
    int32_t delay = 0;
    int32_t analysisDelay = 0;
    int64_t count = 0;
};

class TClickDetector final : public TVirtualClickDetector {
public:
    TClickDetector();

    int32_t GetLatency() const override { return latencyLength; }
    void Reset(int64_t aPosition) override;
    bool ProcessSample(float aX) override;

    static constexpr int FftSize = 32;
    static constexpr int FirstBand = FftSize / 2 / 5;      // 3
    static constexpr int LastBand = FftSize / 2 * 3 / 4;   // 12
    static constexpr int BandCount = LastBand - FirstBand + 1;
    int32_t HistoryLength() const { return historyLength; }
    int32_t Step() const { return step; }

private:
    void Build(int32_t aRate) override;

    int32_t latencyLength = 0;
    int32_t step = 1;
    int32_t stepMask = 0;
    // The band powers, computed directly from the newest FftSize samples.
    TWindowedBins analyzer;
    using TBands = std::array<float, BandCount>;   // index: band - FirstBand
    // The band powers of the history entry of age I (0 the oldest).
    const TBands& HistoryEntry(int32_t aAge) const
    {
        const int32_t at = historyOldest + aAge;
        return bandHistory[size_t(at < historyLength ? at : at - historyLength)];
    }

    int64_t analysisCount = 0;
    int32_t historyLength = 0;
    // The last historyLength analyses' band powers, all bands of one analysis side by side: a
    // ring whose every age is found once for all bands.
    std::vector<TBands> bandHistory;
    int32_t historyOldest = 0;   // where the oldest entry is, and the next one goes
    // Per band, the sum of the outer entries of its history (the oldest 40 % and the newest
    // 40 %), kept up to date on every push instead of summed again for every analysis.
    std::array<double, BandCount> outerSum{};
};

class TPopDetector final : public TVirtualClickDetector {
public:
    TPopDetector();

    // The threshold grows exponentially with the level: 10 gives 10, 2 gives 1.
    void SetLevel(float aValue) override;
    int32_t GetLatency() const override { return latencyLength; }
    void Reset(int64_t aPosition) override;
    bool ProcessSample(float aX) override;

    int32_t FFTSize() const { return fftSize; }
    // The bins whose magnitudes multiply into the detection product.
    int32_t FirstBin() const { return fftSize / 64; }
    int32_t LastBin() const { return fftSize / 32; }
    int32_t HistoryLength() const { return historyLength; }
    int32_t Step() const { return step; }

private:
    void Build(int32_t aRate) override;
    float PopRatio() const;

    int32_t latencyLength = 0;
    int32_t fftSize = 0;
    int32_t step = 1;
    int32_t stepMask = 0;
    TSingleFifo productHistory;
    // The largest products of the history's oldest 40 % and of its newest 40 % after the centre,
    // kept up to date on every push instead of searched for every analysis.
    TSlidingMaximum olderMaximum, newerMaximum;
    // Only the few low bins of the product, computed directly from the newest fftSize samples.
    TWindowedBins analyzer;
    int64_t analysisCount = 0;
    int32_t historyLength = 0;
    bool skipFirst = true;
    float inputScale = 1;
};
