/*
 * Adds seeded damage to a signal and measures how well a repair took it out again.
 * SpreadDisturbances plans the damage, Inject adds each item to the samples, and ScoreRepair later
 * takes the same list to know where to look. Positions are sample indices throughout, and parts
 * that fall outside the signal are skipped. The rate must be the same in all steps, since widths
 * and margins are derived from it.
 */
#include "support/Clicks.h"

#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr double Pi = std::numbers::pi;

// Sum of squared differences over aFirst to aLast, both included and clipped to the length of a; b
// must be at least as long.
double Energy(std::span<const float> a, std::span<const float> b, int64_t aFirst, int64_t aLast)
{
    double e = 0;
    for (int64_t i = std::max<int64_t>(aFirst, 0); i <= std::min<int64_t>(aLast, int64_t(a.size()) - 1); ++i) {
        const double d = double(a[size_t(i)]) - b[size_t(i)];
        e += d * d;
    }
    return e;
}

}   // namespace

void InjectClick(std::span<float> aX, const TDisturbance& aClick, uint32_t aSeed)
{
    std::mt19937 random(aSeed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const float sign = (random() & 1) ? 1.0f : -1.0f;
    for (int32_t n = 0; n < aClick.Width; ++n) {
        const int64_t i = aClick.Position + n;
        if (i < 0 || i >= int64_t(aX.size()))
            continue;
        // Full height first, then a noisy decay: a sharp edge carries the whole spectrum.
        const float shape = n == 0 ? sign : noise(random) * 0.6f;
        // Added to what is there, not written over it. The envelope falls as exp(-4n/Width), so
        // halfway through the width about 0.14 of the height is left.
        aX[size_t(i)] += aClick.Height * shape * float(std::exp(-4.0 * n / aClick.Width));
    }
}

void InjectPop(std::span<float> aX, const TDisturbance& aPop, double aRate)
{
    // A falling sweep from 1400 Hz to 300 Hz: its energy covers the low-mid band at any rate.
    double phase = 0;
    for (int32_t n = 0; n < aPop.Width; ++n) {
        const int64_t i = aPop.Position + n;
        const double f = 1400.0 - 1100.0 * n / aPop.Width;
        // The phase is summed step by step because the frequency changes with n. It advances
        // before the range check, so a pop that begins ahead of the buffer enters it at the right
        // point of its sweep.
        phase += 2.0 * Pi * f / aRate;
        if (i < 0 || i >= int64_t(aX.size()))
            continue;
        const double decay = std::exp(-3.0 * n / aPop.Width);
        aX[size_t(i)] += float(aPop.Height * decay * std::cos(phase));
    }
}

void Inject(std::span<float> aX, const TDisturbance& aD, double aRate, uint32_t aSeed)
{
    if (aD.Pop)
        InjectPop(aX, aD, aRate);
    else
        InjectClick(aX, aD, aSeed);
}

std::vector<TDisturbance> SpreadDisturbances(int64_t aLength, int aClicks, int aPops, double aRate, uint32_t aSeed,
                                             float aMinHeight, float aMaxHeight)
{
    std::mt19937 random(aSeed);
    const int total = aClicks + aPops;
    std::vector<TDisturbance> list;
    if (total <= 0)
        return list;
    const int64_t gap = int64_t(aRate * 0.05);
    // One slot for each disturbance, with a gap kept free at both ends: 441000 samples at 44100 Hz
    // with 10 disturbances give a gap of 2205 and a slot of 43659.
    const int64_t slot = (aLength - 2 * gap) / total;
    std::uniform_real_distribution<float> height(aMinHeight, aMaxHeight);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Pops sit at evenly spaced slots among the clicks.
    for (int k = 0; k < total; ++k) {
        // The quotient climbs from 0 to aPops over the loop, and each step up marks a pop, so
        // exactly aPops are made. With 4 clicks and 2 pops these are k = 2 and k = 5.
        const bool pop = aPops > 0 && (k * aPops) / total != ((k + 1) * aPops) / total;
        TDisturbance d;
        d.Pop = pop;
        d.Width = int32_t(std::lrint(aRate * (pop ? 0.004 + 0.011 * unit(random) : 0.0005 + 0.0015 * unit(random))));
        d.Height = height(random);
        // Leaving out the gap and the width keeps the end of this disturbance a gap away from the
        // next slot. The floor of 1 makes the offset 0, not negative, when the slot is too short.
        const int64_t room = std::max<int64_t>(slot - gap - d.Width, 1);
        d.Position = gap + k * slot + int64_t(unit(random) * double(room));
        list.push_back(d);
    }
    return list;
}

// The closing swell moves the gain between 0.5 and 1.0 and takes about 3.3 s for one round, so a
// shorter signal gets only a part of it.
std::vector<float> MusicLikeSignal(int64_t aCount, double aRate, uint32_t aSeed)
{
    std::vector<float> x = SeededNoise(aCount, aSeed, 0.02f);
    const struct {
        double Frequency, Amplitude;
    } tones[] = {{220.0, 0.12}, {277.18, 0.08}, {329.63, 0.08}, {440.0, 0.05}, {659.26, 0.03}, {1318.5, 0.01}};
    for (const auto& t : tones) {
        const std::vector<float> s = Sine(aCount, t.Frequency, aRate, t.Amplitude, t.Frequency / 100.0);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += s[i];
    }
    // A slow swell, so the level is not constant as in a test tone.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] *= float(0.75 + 0.25 * std::sin(2.0 * Pi * 0.3 * double(i) / aRate));
    return x;
}

TClickScore ScoreRepair(std::span<const float> aClean, std::span<const float> aDamaged,
                        std::span<const float> aRepaired, const std::vector<TDisturbance>& aInjected, double aRate,
                        float aChangeThreshold)
{
    TClickScore score;
    // The 2 ms on either side, 88 samples at 44100 Hz, make a repair that spoils the neighbouring
    // samples pay for it.
    const int64_t margin = int64_t(aRate * 0.002);
    for (const TDisturbance& d : aInjected) {
        const int64_t first = d.Position - margin, last = d.End() + margin;
        const double damaged = Energy(aDamaged, aClean, first, last);
        const double repaired = Energy(aRepaired, aClean, first, last);
        // A quarter of the error energy is the 6 dB limit: damage of 2.0 counts as found at 0.5
        // and as missed at 0.6.
        if (repaired <= 0.25 * damaged)
            ++score.Found;
        else
            ++score.Missed;
    }

    const int64_t join = int64_t(aRate * 0.002), near = int64_t(aRate * 0.005);
    // True when the stretch overlaps no disturbance widened by near on both sides. For damage at
    // 1000 to 1043 and near = 220, a stretch starting at 1263 is still near and one starting at
    // 1264 is far.
    const auto farFromAll = [&](int64_t aFirst, int64_t last) {
        return std::none_of(aInjected.begin(), aInjected.end(), [&](const TDisturbance& d) {
            return last >= d.Position - near && aFirst <= d.End() + near;
        });
    };
    int64_t stretchFirst = -1, stretchLast = -1;
    // stretchFirst is -1 while no stretch is open, which makes a call without one harmless.
    const auto close = [&] {
        if (stretchFirst >= 0 && farFromAll(stretchFirst, stretchLast))
            ++score.FalseRepairs;
        stretchFirst = -1;
    };
    for (int64_t i = 0; i < int64_t(aRepaired.size()); ++i) {
        if (std::fabs(aRepaired[size_t(i)] - aDamaged[size_t(i)]) <= aChangeThreshold)
            continue;
        if (stretchFirst >= 0 && i - stretchLast > join)
            close();
        if (stretchFirst < 0)
            stretchFirst = i;
        stretchLast = i;
    }
    // A stretch that reaches the last changed sample is still open here and would otherwise go
    // uncounted.
    close();
    score.SnrDb = SnrDb(aClean, aRepaired);
    return score;
}

void AddCounts(TClickScore& aTotal, const TClickScore& aPart)
{
    aTotal.Found += aPart.Found;
    aTotal.Missed += aPart.Missed;
    aTotal.FalseRepairs += aPart.FalseRepairs;
}
