#pragma once
// Clicks and pops of known position, width and height for restoration tests and benchmarks,
// a music-like test signal to put them on, and the score of a repair against the clean signal.
#include <cstdint>
#include <span>
#include <vector>

struct TDisturbance {
    int64_t Position = 0;   // first damaged sample
    int32_t Width = 0;      // damaged samples
    float Height = 0;       // peak amplitude added
    bool Pop = false;       // a low thump rather than a short broadband click
    int64_t End() const { return Position + Width - 1; }
};

// A click: a sharp broadband impulse that starts at full height (sign from the seed) and dies
// away within Width samples.
void InjectClick(std::span<float> aX, const TDisturbance& aClick, uint32_t aSeed);
// A pop: a thump with a sharp onset, sweeping down from 1400 Hz to 300 Hz and dying away within
// Width samples.
void InjectPop(std::span<float> aX, const TDisturbance& aPop, double aRate);
void Inject(std::span<float> aX, const TDisturbance& aD, double aRate, uint32_t aSeed);

// Clicks and pops spread evenly over Length samples with seeded jitter, none closer than 50 ms to
// another or to the ends: clicks 0.5 to 2 ms wide, pops 4 to 15 ms; heights in the given range.
std::vector<TDisturbance> SpreadDisturbances(int64_t aLength, int aClicks, int aPops, double aRate, uint32_t aSeed,
                                             float aMinHeight = 0.3f, float aMaxHeight = 0.8f);

// A few steady tones (a chord with overtones) plus a little noise, about 0.2 RMS.
std::vector<float> MusicLikeSignal(int64_t aCount, double aRate, uint32_t aSeed);

struct TClickScore {
    int Found = 0;   // disturbances whose error dropped by at least 6 dB
    int Missed = 0;
    int FalseRepairs = 0;   // stretches changed far from any disturbance
    double SnrDb = 0;       // of the repaired signal against the clean one
};
// Scores one channel. Samples whose change from Damaged exceeds ChangeThreshold form stretches
// (joined across gaps of up to 2 ms); a stretch farther than 5 ms from every disturbance is a
// false repair.
TClickScore ScoreRepair(std::span<const float> aClean, std::span<const float> aDamaged,
                        std::span<const float> aRepaired, const std::vector<TDisturbance>& aInjected, double aRate,
                        float aChangeThreshold = 1e-3f);
// Adds the counts; SnrDb stays as it is (measure it over all channels at once).
void AddCounts(TClickScore& aTotal, const TClickScore& aPart);
