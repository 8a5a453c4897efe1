#include "support/Clicks.h"

#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr double Pi = std::numbers::pi;

double Energy(std::span<const float> a, std::span<const float> b, int64_t first, int64_t last)
{
    double e = 0;
    for (int64_t i = std::max<int64_t>(first, 0); i <= std::min<int64_t>(last, int64_t(a.size()) - 1); ++i) {
        const double d = double(a[size_t(i)]) - b[size_t(i)];
        e += d * d;
    }
    return e;
}

}   // namespace

void InjectClick(std::span<float> X, const TDisturbance& Click, uint32_t Seed)
{
    std::mt19937 random(Seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const float sign = (random() & 1) ? 1.0f : -1.0f;
    for (int32_t n = 0; n < Click.Width; ++n) {
        const int64_t i = Click.Position + n;
        if (i < 0 || i >= int64_t(X.size()))
            continue;
        // Full height first, then a noisy decay: a sharp edge carries the whole spectrum.
        const float shape = n == 0 ? sign : noise(random) * 0.6f;
        X[size_t(i)] += Click.Height * shape * float(std::exp(-4.0 * n / Click.Width));
    }
}

void InjectPop(std::span<float> X, const TDisturbance& Pop, double Rate)
{
    // A falling sweep from 1400 Hz to 300 Hz: its energy covers the low-mid band at any rate.
    double phase = 0;
    for (int32_t n = 0; n < Pop.Width; ++n) {
        const int64_t i = Pop.Position + n;
        const double f = 1400.0 - 1100.0 * n / Pop.Width;
        phase += 2.0 * Pi * f / Rate;
        if (i < 0 || i >= int64_t(X.size()))
            continue;
        const double decay = std::exp(-3.0 * n / Pop.Width);
        X[size_t(i)] += float(Pop.Height * decay * std::cos(phase));
    }
}

void Inject(std::span<float> X, const TDisturbance& D, double Rate, uint32_t Seed)
{
    if (D.Pop)
        InjectPop(X, D, Rate);
    else
        InjectClick(X, D, Seed);
}

std::vector<TDisturbance> SpreadDisturbances(int64_t Length, int Clicks, int Pops, double Rate, uint32_t Seed,
                                             float MinHeight, float MaxHeight)
{
    std::mt19937 random(Seed);
    const int total = Clicks + Pops;
    std::vector<TDisturbance> list;
    if (total <= 0)
        return list;
    const int64_t gap = int64_t(Rate * 0.05);
    const int64_t slot = (Length - 2 * gap) / total;
    std::uniform_real_distribution<float> height(MinHeight, MaxHeight);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Pops sit at evenly spaced slots among the clicks.
    for (int k = 0; k < total; ++k) {
        const bool pop = Pops > 0 && (k * Pops) / total != ((k + 1) * Pops) / total;
        TDisturbance d;
        d.Pop = pop;
        d.Width = int32_t(std::lrint(Rate * (pop ? 0.004 + 0.011 * unit(random) : 0.0005 + 0.0015 * unit(random))));
        d.Height = height(random);
        const int64_t room = std::max<int64_t>(slot - gap - d.Width, 1);
        d.Position = gap + k * slot + int64_t(unit(random) * double(room));
        list.push_back(d);
    }
    return list;
}

std::vector<float> MusicLikeSignal(int64_t Count, double Rate, uint32_t Seed)
{
    std::vector<float> x = SeededNoise(Count, Seed, 0.02f);
    const struct {
        double Frequency, Amplitude;
    } tones[] = {{220.0, 0.12}, {277.18, 0.08}, {329.63, 0.08}, {440.0, 0.05}, {659.26, 0.03}, {1318.5, 0.01}};
    for (const auto& t : tones) {
        const std::vector<float> s = Sine(Count, t.Frequency, Rate, t.Amplitude, t.Frequency / 100.0);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += s[i];
    }
    // A slow swell, so the level is not constant as in a test tone.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] *= float(0.75 + 0.25 * std::sin(2.0 * Pi * 0.3 * double(i) / Rate));
    return x;
}

TClickScore ScoreRepair(std::span<const float> Clean, std::span<const float> Damaged, std::span<const float> Repaired,
                        const std::vector<TDisturbance>& Injected, double Rate, float ChangeThreshold)
{
    TClickScore score;
    const int64_t margin = int64_t(Rate * 0.002);
    for (const TDisturbance& d : Injected) {
        const int64_t first = d.Position - margin, last = d.End() + margin;
        const double damaged = Energy(Damaged, Clean, first, last);
        const double repaired = Energy(Repaired, Clean, first, last);
        if (repaired <= 0.25 * damaged)
            ++score.Found;
        else
            ++score.Missed;
    }

    const int64_t join = int64_t(Rate * 0.002), near = int64_t(Rate * 0.005);
    const auto farFromAll = [&](int64_t first, int64_t last) {
        return std::none_of(Injected.begin(), Injected.end(), [&](const TDisturbance& d) {
            return last >= d.Position - near && first <= d.End() + near;
        });
    };
    int64_t stretchFirst = -1, stretchLast = -1;
    const auto close = [&] {
        if (stretchFirst >= 0 && farFromAll(stretchFirst, stretchLast))
            ++score.FalseRepairs;
        stretchFirst = -1;
    };
    for (int64_t i = 0; i < int64_t(Repaired.size()); ++i) {
        if (std::fabs(Repaired[size_t(i)] - Damaged[size_t(i)]) <= ChangeThreshold)
            continue;
        if (stretchFirst >= 0 && i - stretchLast > join)
            close();
        if (stretchFirst < 0)
            stretchFirst = i;
        stretchLast = i;
    }
    close();
    score.SnrDb = SnrDb(Clean, Repaired);
    return score;
}

void AddCounts(TClickScore& Total, const TClickScore& Part)
{
    Total.Found += Part.Found;
    Total.Missed += Part.Missed;
    Total.FalseRepairs += Part.FalseRepairs;
}
