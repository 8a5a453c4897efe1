/*
 * Generates repeatable test signals and measures how close a processed signal comes to the
 * expected one. The music and speech generators draw their noise from SeededNoise with fixed
 * seeds, so they depend on frame count and rate alone. SineSnrDb and ToneGainDb read their result
 * off the least-squares fit of FitSine, while SnrDb and MaxAbsDiff compare sample by sample. No
 * state survives a call.
 */
#include "support/Signals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

std::vector<float> SeededNoise(int64_t aCount, uint32_t aSeed, float aAmplitude)
{
    // mt19937 is specified bit for bit; the scaling is done by hand because the standard
    // distributions may differ between library versions.
    std::mt19937 rng(aSeed);
    // A negative count becomes an empty vector; cast to size_t as it is, it would ask for a huge
    // one.
    std::vector<float> x(size_t(std::max<int64_t>(aCount, 0)));
    // A 32-bit draw over 2^32 lies in [0, 1) and is stretched to [-1, 1) before scaling: a draw of
    // 0 gives -aAmplitude, a draw of 2147483648 gives 0.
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
    // Equal signals, two empty ones included, leave before the division by zero. An error a tenth
    // the size of the reference gives a power ratio of 100, so 20 dB.
    if (noise == 0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(signal / noise);
}

TSineFit FitSine(std::span<const float> aX, double aFrequency, double aRate)
{
    // Normal equations of x ~ a sin + b cos + c, solved by Cramer's rule.
    const double w = 2.0 * std::numbers::pi * aFrequency / aRate;
    // Sums of products over the signal: s is the sine, c the cosine, 1 the constant and x the
    // data. The matrix is symmetric, so the first five and the count fill its nine cells.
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
    // D is zero when the three curves cannot be told apart, as with empty input or frequency 0,
    // where the sine is zero throughout; the fit then stays all zeros.
    const double D = det(ss, sc, s1, sc, cc, c1, s1, c1, count);
    TSineFit fit;
    if (D == 0)
        return fit;
    const double a = det(xs, sc, s1, xc, cc, c1, x1, c1, count) / D;
    const double b = det(ss, xs, s1, sc, xc, c1, s1, x1, count) / D;
    const double c = det(ss, sc, xs, sc, cc, xc, s1, c1, x1) / D;
    // a = A cos(phase) and b = A sin(phase), so a = 0, b = 1 gives amplitude 1 and phase pi/2.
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

double HannMagnitude(std::span<const float> aX, double aFrequency, double aRate)
{
    const double w = 2 * std::numbers::pi * aFrequency / aRate, c = 2 * std::cos(w), n = double(aX.size());
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < aX.size(); ++i) {
        const double s = (0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / n)) * aX[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The last two states give the magnitude without complex arithmetic. It is not normalised: the
    // Hann window averages 0.5 and a sine puts half its amplitude at its frequency, so a unit sine
    // of 4096 samples gives about 1024.
    return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2);
}

double SineSnrDb(std::span<const float> aX, double aFrequency, double aRate)
{
    const TSineFit fit = FitSine(aX, aFrequency, aRate);
    if (fit.ResidualRms == 0)
        return std::numeric_limits<double>::infinity();
    // Amplitude 1 with a residual RMS of 0.000707 gives 60 dB; a constant offset counts on neither
    // side, as the fit takes it out.
    return 20.0 * std::log10(fit.Amplitude / std::sqrt(2.0) / fit.ResidualRms);
}

double ToneGainDb(const std::function<double(double)>& aProcess, double aFrequency, double aRate, int64_t aSettle,
                  int64_t aMeasure)
{
    const double w = 2.0 * std::numbers::pi * aFrequency / aRate;
    std::vector<float> out;
    for (int64_t n = 0; n < aSettle + aMeasure; ++n) {
        const double y = aProcess(std::sin(w * double(n)));
        // Outputs before aSettle carry the filter's start-up transient and are left out. The fit
        // then counts from a later sample, which shifts its phase but not its amplitude.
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

namespace {

// Two-pole resonator: one formant of the vocal tract.
class TResonator {
public:
    TResonator(double aHz, double aBandwidth, int aRate)
    {
        // The pole radius r stays below 1 for a positive bandwidth, so the resonance dies away; a
        // wider band gives a smaller r and a faster decay.
        const double r = std::exp(-std::numbers::pi * aBandwidth / aRate);
        a1 = 2 * r * std::cos(2 * std::numbers::pi * aHz / aRate);
        a2 = -r * r;
        gain = 1 - r;
    }
    double Process(double x)
    {
        const double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    double a1 = 0, a2 = 0, gain = 1, y1 = 0, y2 = 0;
};

}   // namespace

// A changing chord of four harmonic notes, soft noise, a thump on every beat and a hi-hat on
// every off-beat; the channels a little apart.
std::vector<float> MusicLikeStereo(int64_t aFrames, int aRate)
{
    const std::vector<float> noise = SeededNoise(aFrames, 7, 1.0f);
    const std::vector<float> hatNoise = SeededNoise(aFrames, 8, 1.0f);
    constexpr std::array<std::array<double, 4>, 4> chords = {{{220.0, 277.2, 329.6, 440.0},
                                                              {196.0, 246.9, 293.7, 392.0},
                                                              {174.6, 220.0, 261.6, 349.2},
                                                              {164.8, 207.7, 246.9, 329.6}}};
    std::vector<float> x(size_t(2 * aFrames));
    double hatState = 0;
    for (int64_t i = 0; i < aFrames; ++i) {
        const double t = double(i) / aRate;
        // Each chord lasts two seconds and the four repeat after eight: t = 5 gives index 2.
        const auto& chord = chords[size_t(int64_t(t / 2) % 4)];
        const double noteTime = std::fmod(t, 2.0);
        // The attack takes 50 ms and starts from zero, which hides the jump to the next chord; the
        // decay has fallen to about 0.3 after two seconds.
        const double envelope = std::min(1.0, noteTime * 20) * std::exp(-noteTime * 0.6);
        double left = 0, right = 0;
        for (size_t n = 0; n < chord.size(); ++n) {
            double tone = 0;
            for (int h = 1; h <= 5; ++h)
                tone += std::sin(2 * std::numbers::pi * chord[n] * h * t) / (h * h);
            left += tone * (n % 2 == 0 ? 0.06 : 0.035);
            right += tone * (n % 2 == 0 ? 0.035 : 0.06);
        }
        left *= envelope;
        right *= envelope;
        const double beat = std::fmod(t, 0.5);
        const double thump = 0.25 * std::exp(-beat * 25) * std::sin(2 * std::numbers::pi * 55 * beat);
        const double off = std::fmod(t + 0.25, 0.5);
        // Subtracting the previous state lifts the high end: the gain is 1/0.3 at half the sample
        // rate and 1/1.7 at zero frequency.
        hatState = hatNoise[size_t(i)] - hatState * 0.7;   // brightened noise
        const double hat = 0.08 * std::exp(-off * 60) * hatState;
        const double bed = 0.01 * noise[size_t(i)];
        x[size_t(2 * i)] = float(left + thump + 0.8 * hat + bed);
        x[size_t(2 * i + 1)] = float(right + thump + hat - bed);
    }
    return x;
}

// Syllables of a voice: vowels from a pulse train at a gliding pitch through three formants, some
// led by hiss; 90 ms between syllables and 600 ms after every sixth.
std::vector<float> SpeechLikeStereo(int64_t aFrames, int aRate)
{
    constexpr std::array<std::array<double, 3>, 5> vowels = {
        {{730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240}, {530, 1840, 2480}, {570, 840, 2410}}};
    const std::vector<float> hiss = SeededNoise(aFrames, 9, 1.0f);
    std::vector<float> voice(size_t(aFrames), 0.0f);
    int64_t at = aRate / 4;
    for (int syllable = 0; at < aFrames; ++syllable) {
        const auto& formants = vowels[size_t((syllable * 3) % 5)];
        // 160 to 299 ms; syllable 1 gets 197.
        const int64_t length = aRate * (160 + (syllable * 37) % 140) / 1000;
        const int64_t fricative = syllable % 3 == 0 ? aRate * 45 / 1000 : 0;
        TResonator hissBand(5000, 2500, aRate);
        for (int64_t i = 0; i < fricative && at + i < aFrames; ++i) {
            const double v = 0.5 * hissBand.Process(hiss[size_t(at + i)]) * std::sin(std::numbers::pi * i / fricative);
            voice[size_t(at + i)] = float(v);
        }
        at += fricative;
        std::array<TResonator, 3> tract = {TResonator(formants[0], 80, aRate), TResonator(formants[1], 100, aRate),
                                           TResonator(formants[2], 140, aRate)};
        // Starting at 1 makes the first sample fire a pulse.
        double phase = 1;
        const double f0 = 105 + (syllable * 13) % 60;
        for (int64_t i = 0; i < length && at + i < aFrames; ++i) {
            const double p = double(i) / double(length);
            // The pitch falls from 110 to 90 percent of f0 over the syllable, from 115.5 to 94.5
            // Hz when f0 is 105.
            phase += (f0 * (1.1 - 0.2 * p)) / aRate;
            const double pulse = phase >= 1 ? 1.0 : 0.0;
            if (phase >= 1)
                phase -= 1;
            double v = pulse;
            for (TResonator& r : tract)
                v = r.Process(v) * 4;
            v *= 0.5 * std::min(1.0, p * 15) * std::min(1.0, (1 - p) * 8);
            voice[size_t(at + i)] = float(v);
        }
        at += length + aRate * (syllable % 6 == 5 ? 600 : 90) / 1000;
    }
    // About -20 dBFS while speaking; the same in both channels.
    double power = 0;
    // Samples near zero are left out of the mean, so the pauses do not pull the speaking level
    // down.
    int64_t loud = 0;
    for (const float v : voice)
        if (std::fabs(v) > 1e-4f) {
            power += double(v) * v;
            ++loud;
        }
    const float scale = float(0.1 / std::sqrt(power / double(std::max<int64_t>(loud, 1))));
    std::vector<float> x(size_t(2 * aFrames));
    for (size_t i = 0; i < voice.size(); ++i)
        x[2 * i] = x[2 * i + 1] = voice[i] * scale;
    return x;
}

std::vector<TStereoSample> StereoFrames(std::span<const float> aLeft, std::span<const float> aRight)
{
    std::vector<TStereoSample> frames;
    for (size_t i = 0; i < std::min(aLeft.size(), aRight.size()); ++i)
        frames.push_back({aLeft[i], aRight[i]});
    return frames;
}

void ProcessInBlocks(std::span<TStereoSample> aFrames, size_t aLength,
                     const std::function<void(std::span<TStereoSample>)>& aProcess)
{
    // aLength must be above zero, or the position would not advance. Ten frames in blocks of 4 are
    // handed over as 4, 4 and 2.
    for (size_t at = 0; at < aFrames.size(); at += aLength)
        aProcess(aFrames.subspan(at, std::min(aLength, aFrames.size() - at)));
}

size_t DifferingFrames(std::span<const TStereoSample> aA, std::span<const TStereoSample> aB)
{
    size_t differing = 0;
    // The comparison is exact, so a NaN differs even from another NaN, while 0.0 equals -0.0.
    for (size_t i = 0; i < std::min(aA.size(), aB.size()); ++i)
        differing += aA[i].Left != aB[i].Left || aA[i].Right != aB[i].Right;
    return differing;
}
