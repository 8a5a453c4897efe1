#pragma once
// Learns the steady background noise of a frame range by itself: finds the quietest blocks (noise
// and no wanted signal), gathers a set of them whose levels agree, averages their MDCT magnitude
// spectra into a noise profile per channel, shapes its low end, and turns it into the magnitude
// to subtract from each MDCT bin during noise reduction.
#include "dsp/StereoSample.h"
#include "dsp/mdctpro2.h"
#include "platform/TaskProgress.h"

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

// The phases an extraction reports progress for.
enum class TFFTNoiseProgressKind { Levels, RandomSampling, Optimising, Refining, Profiling };

class TFFTNoiseProfiler {
public:
    static constexpr int MaxBins = 8192;   // per-bin arrays hold this many whatever N is
    static constexpr int MaxCandidates = 200;

    // Fill Buffer with Buffer.size() stereo frames from frame Position.
    using TReadEvent = std::function<void(int64_t aPosition, std::span<TStereoSample> aBuffer)>;
    // Channel 255 when the phase covers every channel or the source is mono.
    using TProgressEvent = std::function<void(TFFTNoiseProgressKind aKind, int aPercent, int aThresholdPercent,
                                              int aPhases, int aPhaseIndex, int aChannel)>;
    using TIdleEvent = std::function<void()>;

    TFFTNoiseProfiler();

    void Cancel() { canceled = true; }
    bool Canceled() const { return canceled; }

    int GetSize() const { return mdct.Size(); }
    void SetSize(int aN);
    int Frequency() const { return frequency; }
    void SetFrequency(int aRate);
    void SetInterpolationFrequency(int aHz);
    void SetProfileLoFrequency(int aHz);
    void SetProfileHiFrequency(int aHz);
    // dB below 0 caps the subtraction; 0 or above switches the cap off.
    void SetNoiseLimit(int aDB);
    int GetNoiseLimitDB() const;
    double NoiseLimit() const { return noiseLimit; }
    void SetMinNoise(double aDB);
    double MinNoiseDB() const { return minNoiseDB; }
    double MinNoiseScaled() const { return minNoiseScaled; }

    // Between MDCT magnitudes and full-scale amplitudes; both give 0 for X <= 0.
    double ScaleUp(double aX) const;
    double ScaleDown(double aX) const;

    // What the filter window draws: the profile in full-scale amplitude.
    double GetProfileValue(int aChannel, int aBin) const;

    // Runs the whole extraction: Cancelled after Cancel, Failed without a reader.
    TTaskResult ExtractProfile();
    // A generator seeded from the clock, as each new profiler's is.
    static std::mt19937 ClockSeeded();
    // Sampling is random; a fixed seed makes a run repeatable.
    void SetSeed(uint32_t aSeed) { random.seed(aSeed); }
    // The generator as it stands: a profiler given a copy draws the same blocks from then on.
    const std::mt19937& Generator() const { return random; }
    void SetGenerator(const std::mt19937& aValue) { random = aValue; }

    // Set by the owner before ExtractProfile.
    bool Stereo = true;
    int FirstChannel = 0, LastChannel = 1;
    int64_t RangeStart = 0, RangeEnd = -1;
    int NoChangeFrequency = 0;   // Hz below which the profile is cleared; 0 off
    bool Interpolate = true;
    double Smoothing = 0;     // weight of the smoothing across frequency; 0 off
    double Reduction = 100;   // percent
    TReadEvent OnRead;
    TProgressEvent OnProgress;
    TIdleEvent OnIdle;

    // Results.
    std::span<const double> Profile(int aChannel) const { return profile[size_t(aChannel & 1)]; }
    std::span<const double> SubtractProfile(int aChannel) const { return subtractProfile[size_t(aChannel & 1)]; }
    double ProfileMean(int aChannel) const { return profileMean[size_t(aChannel & 1)]; }
    int ProfileLoBin() const { return profileLoBin; }
    int ProfileHiBin() const { return profileHiBin; }
    int InterpLoBin() const { return interpLoBin; }
    int InterpHiBin() const { return interpHiBin; }
    double Threshold() const { return threshold; }
    int CandidateCount(int aChannel) const { return candidateCount[size_t(aChannel & 1)]; }
    // Level statistics of the range per channel: smallest and largest block mean, mean of
    // the block minima.
    double MinMean(int aChannel) const { return minMean[size_t(aChannel & 1)]; }
    double MaxMean(int aChannel) const { return maxMean[size_t(aChannel & 1)]; }
    double MeanMin(int aChannel) const { return meanMin[size_t(aChannel & 1)]; }

private:
    struct TBlockLevels {
        std::array<double, 2> Mean{};   // mean absolute sample per channel
        std::array<double, 2> Min{};    // smallest absolute sample per channel
        double Peak = 0;                // largest absolute sample (left only in mono)
    };
    struct TCandidates {
        std::array<int64_t, MaxCandidates> Position{};
        std::array<double, MaxCandidates> Level{};
    };

    void UpdateBins();
    bool ReportProgress(TFFTNoiseProgressKind aKind, int aChannel, double aFraction, int aPhaseIndex);
    void Idle();
    TBlockLevels ReadBlock(int64_t aPosition);
    void AnalyseBlock(int aChannel);   // the block read last; its spectrum in mdct's magnitudes
    double BandLevel();                // of the block analysed last
    bool NoiseLike(int aChannel, double aMean) const;
    bool Profiled(int aChannel) const { return aChannel >= FirstChannel && aChannel <= LastChannel; }

    void MeasureLevels();
    void RandomSample();
    void Prune(int aChannel);
    void Refine(int aChannel);
    void BuildProfile(int aChannel);
    void BuildSubtractProfile();

    bool canceled = false;
    int lastPercent = -1;
    double scaleDB = 0;
    int profileLoBin = 0, profileHiBin = 0;
    int interpLoBin = 0, interpHiBin = 0;
    int phases = 4;
    int frequency = 44100;
    int interpolationFrequency = 5000;
    int profileLoFrequency = 5000;
    int profileHiFrequency = 12000;
    double noiseLimitDB = 0, noiseLimit = 100;
    double minNoiseDB = 0, minNoise = 0, minNoiseScaled = 0;
    TMDCTpro2 mdct;
    std::array<double, 2> minMean{}, maxMean{}, meanMin{};
    double threshold = 0.05;
    std::array<TCandidates, 2> candidates{};
    std::array<int, 2> candidateCount{};
    std::array<double, 2> profileMean{};
    std::array<std::vector<double>, 2> profile;
    std::array<std::vector<double>, 2> subtractProfile;
    std::vector<TStereoSample> block;   // 2N frames
    std::mt19937 random;
};
