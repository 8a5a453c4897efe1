#pragma once
// The de-esser of one channel and of two: two complementary linear-phase filters split the
// signal at the cut frequency, only the high band is compressed, and the detector's signal sets
// how deep. The dry signal, the low band and the compressed high band are delayed onto one time
// grid, so that each FFT block's detection acts on that block's own audio.
#include "dsp/DelayHistory.h"
#include "dsp/Faltung.h"
#include "dsp/StereoSample.h"
#include "effects/deesser/DeEsserCompressor.h"
#include "effects/deesser/DeEsserDetect.h"

#include <array>
#include <cstdint>
#include <span>

// The 64 magnitudes of the low band from 0 towards half of Frequency: -6 dB at Cut, falling by
// 6 x Order dB per octave above it; the high band's are 1 minus these, so that the high band is
// the input, delayed as the low band is, minus the low band.
inline constexpr int DeEsserSplitPoints = 64;
std::array<float, DeEsserSplitPoints> DeEsserLowMagnitudes(int32_t aFrequency, int32_t aCut, float aOrder);

class TDeEsser {
public:
    TDeEsser();
    TDeEsser(const TDeEsser&) = delete;
    TDeEsser& operator=(const TDeEsser&) = delete;

    int32_t Frequency() const noexcept { return frequency; }
    void SetFrequency(int32_t aValue);
    int32_t CutFrequency() const noexcept { return cutFrequency; }
    void SetCutFrequency(int32_t aValue);
    // The slope is 6 x FilterOrder dB per octave.
    float FilterOrder() const noexcept { return filterOrder; }
    void SetFilterOrder(float aValue);
    // The look-ahead follows the attack time: a new one starts the delays from silence.
    void SetAttackTime(int32_t aValue);
    void SetDecayTime(int32_t aValue) { compressor.SetDecayTime(aValue); }
    void SetHoldTime(int32_t aValue) { compressor.SetHoldTime(aValue); }
    // The greatest depth in dB; the detection signal scales it.
    float Depth() const noexcept { return depth; }
    void SetDepth(float aValue) noexcept { depth = aValue; }
    void SetDepthAttackTime(int32_t aValue) { compressor.SetDepthAttackTime(aValue); }
    void SetDepthDecayTime(int32_t aValue) { compressor.SetDepthDecayTime(aValue); }
    void SetDepthHoldTime(int32_t aValue) { compressor.SetDepthHoldTime(aValue); }
    void SetAutoGain(bool aValue) { detector.SetAutoGain(aValue); }
    void SetAutoOffset(bool aValue) { detector.SetAutoOffset(aValue); }
    void SetGain(double aDb) { detector.SetGain(aDb); }
    void SetOffset(double aValue) { detector.SetOffset(aValue); }
    // Puts out the removed part (with its sign inverted) instead of the result.
    bool Inverse() const noexcept { return inverse; }
    void SetInverse(bool aValue) noexcept { inverse = aValue; }
    // Puts out the input, delayed as the result would be.
    bool Bypass() const noexcept { return bypass; }
    void SetBypass(bool aValue) noexcept { bypass = aValue; }

    float DetectSignal() const noexcept { return detectSignal; }
    const TDeEsserDetect& Detector() const noexcept { return detector; }
    const TDeEsserCompressor& Compressor() const noexcept { return compressor; }
    // Frames by which the output lags the input, the same on every path through it.
    int32_t SampleDelay() const noexcept;

    // The detector forgets, the filters and delays start from silence; the compressor keeps its
    // level and depth, so a live run goes on without a jump. A new rate starts the delays from
    // silence too.
    void Reset();
    float Process(float aX) noexcept;
    // Process over every sample, in place.
    void ProcessBlock(std::span<float> aX) noexcept;
    // ProcessBlock of two de-essers over blocks of the same length, the results those of each
    // alone; while their detectors analyse on the same frames their compressors run together.
    static void ProcessPair(TDeEsser& aFirst, TDeEsser& aSecond, std::span<float> aFirstX,
                            std::span<float> aSecondX) noexcept;

private:
    // The bands and gains of one run of at most DeEsserBlockRun samples.
    struct TRun;
    template <size_t Count>
    static void ProcessTogether(const std::array<TDeEsser*, Count>& aDeEssers,
                                const std::array<std::span<float>, Count>& aX) noexcept;
    // Takes the run in and splits it into the bands.
    void Split(std::span<const float> aX, TRun& aRun) noexcept;
    // Puts out the run from its bands and gains, in place.
    void Mix(std::span<float> aX, const TRun& aRun) const noexcept;
    void BuildFilters();
    // Sizes the delays to the rate and look-ahead, from silence.
    void SizeHistories();
    int32_t DetectDelayLength() const noexcept;

    int32_t frequency = 44100;
    int32_t cutFrequency = 4000;
    float filterOrder = 1.5f;
    TDeEsserDetect detector;
    float detectSignal = 0;
    TFaltung lowFilter;
    // The input, read at the split filter's, the high band's and the dry path's delays, and
    // the low band, read at the compressor's look-ahead.
    TDelayHistory input, lowBand;
    TDeEsserCompressor compressor;
    float depth = 15;
    bool inverse = false;
    bool bypass = false;
};

class TDeEsserStereo {
public:
    // Off: the left channel's result goes to both, the right de-esser rests.
    bool Stereo() const noexcept { return stereo; }
    void SetStereo(bool aValue) noexcept { stereo = aValue; }
    int32_t Frequency() const noexcept { return Left().Frequency(); }
    void SetFrequency(int32_t aValue);
    int32_t CutFrequency() const noexcept { return Left().CutFrequency(); }
    void SetCutFrequency(int32_t aValue);
    float FilterOrder() const noexcept { return Left().FilterOrder(); }
    void SetFilterOrder(float aValue);
    void SetAttackTime(int32_t aValue);
    void SetDecayTime(int32_t aValue);
    float Depth() const noexcept { return Left().Depth(); }
    void SetDepth(float aValue);
    void SetDepthAttackTime(int32_t aValue);
    void SetDepthDecayTime(int32_t aValue);
    void SetDepthHoldTime(int32_t aValue);
    bool AutoGain() const noexcept { return Left().Detector().AutoGain(); }
    void SetAutoGain(bool aValue);
    bool AutoOffset() const noexcept { return Left().Detector().AutoOffset(); }
    void SetAutoOffset(bool aValue);
    double Gain() const { return Left().Detector().Gain(); }
    void SetGain(double aDb);
    double Offset() const noexcept { return Left().Detector().Offset(); }
    void SetOffset(double aValue);
    bool Inverse() const noexcept { return Left().Inverse(); }
    void SetInverse(bool aValue);
    bool Bypass() const noexcept { return Left().Bypass(); }
    void SetBypass(bool aValue);
    int32_t SampleDelay() const noexcept { return Left().SampleDelay(); }
    float GetDetectSignal(int aChannel) const noexcept { return channels[aChannel == 1 ? 1 : 0].DetectSignal(); }
    const TDeEsser& Left() const noexcept { return channels[0]; }
    const TDeEsser& Right() const noexcept { return channels[1]; }

    void Reset();
    void ProcessFrame(TStereoSample& aFrame) noexcept;
    void ProcessBlock(std::span<TStereoSample> aFrames) noexcept;
    // Each sample as the left channel of a frame, whatever Stereo says.
    void ProcessMonoBlock(std::span<float> aSamples) noexcept;

private:
    template <class TSet>
    void Both(TSet&& aSet)
    {
        aSet(channels[0]);
        aSet(channels[1]);
    }

    std::array<TDeEsser, 2> channels;
    bool stereo = true;
};
