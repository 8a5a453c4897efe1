#pragma once
// A streaming hiss reducer that needs no noise profile: per channel it follows the envelope of a
// high band with attack, hold and decay, tracks the floor of that envelope, estimates the noise
// from the quietest 1 kHz bands of the MDCT spectrum and subtracts a flat magnitude from every
// bin, lowered while the envelope stands well above its floor so that music is spared and
// pauses are cleaned deeply. One frame in, one frame out, 2N frames later; the offline filter and
// the live effect share it.
#include "dsp/IIRFilter.h"
#include "dsp/StereoSample.h"
#include "dsp/mdctpro2.h"

#include <array>
#include <cstdint>
#include <vector>

class TFFTDNRFilter {
public:
    static constexpr int MaxBins = 8192;

    TFFTDNRFilter();

    bool Stereo() const { return stereo; }
    void SetStereo(bool aValue);
    int32_t Frequency() const { return frequency; }
    void SetFrequency(int32_t aRate);
    int32_t LowpassFrequency() const { return lowpassFrequency; }
    void SetLowpassFrequency(int32_t aHz);
    float NoiseMinimumDB() const { return noiseMinimumDB; }
    void SetNoiseMinimumDB(float aDB);
    float BandPassAttackTime() const { return attackTime; }
    void SetBandPassAttackTime(float aMs);
    float BandPassHoldTime() const { return holdTime; }
    void SetBandPassHoldTime(float aMs);
    float BandPassDecayTime() const { return decayTime; }
    void SetBandPassDecayTime(float aMs);
    int32_t GetDelaySize() const { return 2 * n; }
    int Size() const { return n; }
    int BandLo() const { return bandLo; }   // kHz
    int BandHi() const { return bandHi; }   // kHz

    bool Lowpass = false;
    bool ExtractNoise = false;
    bool ByPass = false;
    float ControlGain = 1.0f;
    float ControlRangeDB = 20.0f;
    float NoiseGapDB = 12.0f;

    // Before every run: followers, estimates and the spectral engine start again; the delay line
    // keeps what it holds.
    void Reset();
    TStereoSample ProcessFrame(TStereoSample aInput);

    // In dB of full scale, for the meters; 0 for a channel above 1.
    float GetNoiseFloorDB(int aChannel) const;
    float GetNoiseLevelDB(int aChannel) const;
    bool Settling() const { return settling; }
    float LowCut(int aBin) const { return lowCut[size_t(aBin)]; }
    float LowpassCurve(int aBin) const { return lowpassCurve[size_t(aBin)]; }

private:
    float ToDB(bool aScaled, float x) const;
    float FromDB(bool aScaled, float d) const;
    float Weight(float aMs) const { return float(frequency) * 0.3f * 0.001f * aMs; }
    int Channels() const { return stereo ? 2 : 1; }
    void BandFollow(int aChannel, float x);
    void ProcessBlock();
    void UpdateFloor(int aChannel);
    void EstimateNoise(int aChannel, std::span<const float> aMagnitudes);
    void ComputeLevel(int aChannel);
    void Subtract(int aChannel, std::span<float> aMagnitudes) const;

    bool stereo = true;
    int32_t frequency = 0;
    int32_t nyquist = 0;
    int32_t lowpassFrequency = 21000;
    TMDCTpro2Stereo mdct;
    int n = 0;
    std::vector<float> lowCut = std::vector<float>(MaxBins, 1.0f);
    std::vector<float> lowpassCurve = std::vector<float>(MaxBins, 1.0f);
    float scaleDB = 0;
    float minNoiseScaled = 0;
    float noiseMinimumDB = -120.0f;
    std::array<float, 2> subtractLevel{};
    std::array<float, 2> noiseEstimate{};
    std::array<TIIRFilter, 2> bandFilter;
    std::array<float, 2> envelope{};
    std::array<float, 2> peak{};
    float attackTime = 0.1f, attackCoef = 0;
    float decayTime = 10.0f, decayCoef = 0;
    float holdTime = 80.0f;
    uint32_t holdSamples = 0;
    int32_t holdCount = 0;
    std::array<float, 2> floorLevel{};
    float floorRise = 500.0f, floorFall = 1.0f;
    int bandLo = 4, bandHi = 12;
    std::array<int32_t, 26> bandEdge{};
    int32_t blockPos = 0;
    std::vector<TStereoSample> delayLine;
    int32_t delayPos = 0;
    bool settling = true;
    bool rampActive = true;
    int32_t rampCount = 0;
    float rampCoef = 0, rampGain = 0;
};
