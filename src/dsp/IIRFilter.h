#pragma once
// Butterworth or Chebyshev low-, high- or band-pass filter of order 1 to 16 by the bilinear
// transform: one direct-form polynomial, peak gain normalised to 0 dB, a stability self-test, and
// one double-precision sample at a time. The resampler's anti-alias filter and the noise
// reduction's band-pass.
#include <array>
#include <cstdint>
#include <span>

enum class TIIRPrototype : uint8_t { Butterworth = 0, Chebyshev = 1 };
enum class TIIRBandType : uint8_t { LowPass = 0, HighPass = 1, BandPass = 2 };

class TIIRFilter {
public:
    static constexpr int MaxOrder = 16;

    int Order() const noexcept { return order; }
    TIIRPrototype Prototype() const noexcept { return prototype; }
    double SampleRate() const noexcept { return sampleRate; }
    double Nyquist() const noexcept { return nyquist; }
    double LowFrequency() const noexcept { return lowFrequency; }
    double HighFrequency() const noexcept { return highFrequency; }

    // Callers set the parameters, then the order, then Design and CheckStable. Every change marks a
    // redesign, which the next Process or Design carries out (clearing the histories).
    void SetOrder(int n) noexcept;   // 1 .. 16; even for band-pass
    void SetPrototype(TIIRPrototype p) noexcept;
    void SetBandType(TIIRBandType t) noexcept;
    void SetLowFrequency(double aHz) noexcept;
    void SetHighFrequency(double aHz) noexcept;
    void SetSampleRate(double aHz) noexcept;

    void Design() noexcept;
    inline double Process(double x) noexcept;
    void Reset() noexcept;
    // Noise and a test tone through the filter, once per design: false when it blows up or does
    // not pass the tone. The caller then chooses a smaller order.
    bool CheckStable() noexcept;
    // The magnitude response in dB at n frequencies pi i / n (into Out, as far as it reaches);
    // returns the largest value, at least -100.
    double ResponseDB(std::span<double> aOut, int n) const noexcept;
    // The coefficients of the last Design, b[0 .. Order] and a[0 .. Order] with a[0] = 1, for a
    // caller that runs several channels through the same filter in one pass.
    std::span<const double> Numerator() const noexcept { return {b.data(), size_t(order) + 1}; }
    std::span<const double> Denominator() const noexcept { return {a.data(), size_t(order) + 1}; }

private:
    using TArray = std::array<double, MaxOrder + 1>;

    double DesignLow() const noexcept;
    double DesignHigh() const noexcept;
    void ComputePoles() noexcept;

    int order = 2;
    TIIRPrototype prototype = TIIRPrototype::Butterworth;
    TIIRBandType bandType = TIIRBandType::LowPass;
    double ripple = 1.0;
    double sampleRate = 44100;
    TArray poleRe{};
    TArray poleIm{};
    double nyquist = 22050;
    double lowFrequency = 0;
    double highFrequency = 11025;
    TArray b{};
    TArray a{};
    // The histories, newest first from head: x[k] is xs[(head + k) & Mask]. Moving head back by
    // one ages every entry without copying.
    static constexpr int Mask = 31;
    std::array<double, Mask + 1> xs{};
    std::array<double, Mask + 1> ys{};
    int head = 0;
    TArray zeros{};
    bool redesignPending = true;
    bool checkPending = false;
    bool stable = false;
};

// Inline so that a caller running several channels can overlap their filters.
double TIIRFilter::Process(double in) noexcept
{
    if (redesignPending)
        Design();
    head = (head - 1) & Mask;
    xs[size_t(head)] = in;
    double out = b[0] * in;
    for (int k = 1; k <= order; ++k) {
        const size_t i = size_t((head + k) & Mask);
        out += b[size_t(k)] * xs[i] - a[size_t(k)] * ys[i];
    }
    ys[size_t(head)] = out;
    return out;
}
