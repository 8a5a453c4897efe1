#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

std::vector<float> SeededNoise(int64_t aCount, uint32_t aSeed, float aAmplitude)
{
    // mt19937 is specified bit for bit; the scaling is done by hand because the standard
    // distributions may differ between library versions.
    std::mt19937 rng(aSeed);
    std::vector<float> x(size_t(std::max<int64_t>(aCount, 0)));
    for (float& v : x)
        v = float((double(rng()) / 4294967296.0 * 2.0 - 1.0) * aAmplitude);
    return x;
}

std::vector<float> Sine(int64_t aCount, double aFrequency, double aRate, double aAmplitude, double aPhase)
{
    std::vector<float> x(size_t(std::max<int64_t>(aCount, 0)));
    const double w = 2.0 * std::numbers::pi * aFrequency / aRate;
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = float(aAmplitude * std::sin(w * double(n) + aPhase));
    return x;
}

double SnrDb(std::span<const float> aReference, std::span<const float> aActual)
{
    const size_t n = std::min(aReference.size(), aActual.size());
    double signal = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = double(aActual[i]) - double(aReference[i]);
        signal += double(aReference[i]) * double(aReference[i]);
        noise += d * d;
    }
    if (noise == 0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(signal / noise);
}

TSineFit FitSine(std::span<const float> aX, double aFrequency, double aRate)
{
    // Normal equations of x ~ a sin + b cos + c, solved by Cramer's rule.
    const double w = 2.0 * std::numbers::pi * aFrequency / aRate;
    double ss = 0, sc = 0, s1 = 0, cc = 0, c1 = 0, xs = 0, xc = 0, x1 = 0;
    const double count = double(aX.size());
    for (size_t n = 0; n < aX.size(); ++n) {
        const double s = std::sin(w * double(n)), c = std::cos(w * double(n)), x = aX[n];
        ss += s * s;
        sc += s * c;
        s1 += s;
        cc += c * c;
        c1 += c;
        xs += x * s;
        xc += x * c;
        x1 += x;
    }
    auto det = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double D = det(ss, sc, s1, sc, cc, c1, s1, c1, count);
    TSineFit fit;
    if (D == 0)
        return fit;
    const double a = det(xs, sc, s1, xc, cc, c1, x1, c1, count) / D;
    const double b = det(ss, xs, s1, sc, xc, c1, s1, x1, count) / D;
    const double c = det(ss, sc, xs, sc, cc, xc, s1, c1, x1) / D;
    fit.Amplitude = std::hypot(a, b);
    fit.Phase = std::atan2(b, a);
    fit.Offset = c;
    double residual = 0;
    for (size_t n = 0; n < aX.size(); ++n) {
        const double e = aX[n] - (a * std::sin(w * double(n)) + b * std::cos(w * double(n)) + c);
        residual += e * e;
    }
    fit.ResidualRms = aX.empty() ? 0 : std::sqrt(residual / count);
    return fit;
}

double SineSnrDb(std::span<const float> aX, double aFrequency, double aRate)
{
    const TSineFit fit = FitSine(aX, aFrequency, aRate);
    if (fit.ResidualRms == 0)
        return std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(fit.Amplitude / std::sqrt(2.0) / fit.ResidualRms);
}

double ToneGainDb(const std::function<double(double)>& aProcess, double aFrequency, double aRate, int64_t aSettle,
                  int64_t aMeasure)
{
    const double w = 2.0 * std::numbers::pi * aFrequency / aRate;
    std::vector<float> out;
    for (int64_t n = 0; n < aSettle + aMeasure; ++n) {
        const double y = aProcess(std::sin(w * double(n)));
        if (n >= aSettle)
            out.push_back(float(y));
    }
    return 20.0 * std::log10(FitSine(out, aFrequency, aRate).Amplitude);
}

double MaxAbsDiff(std::span<const float> aA, std::span<const float> aB)
{
    double m = 0;
    for (size_t i = 0; i < std::min(aA.size(), aB.size()); ++i)
        m = std::max(m, std::fabs(double(aA[i]) - double(aB[i])));
    return m;
}
