/*
 * Turns band type, corners and order into poles and zeros, multiplies them out into one numerator
 * b and one denominator a, and scales b to a peak of 0 dB. The setters leave that work to the next
 * Design, Process or CheckStable. Poles and zeros count from index 1; an odd order has its real
 * pole there and the conjugate pairs after it. CheckStable sends its test signals through Process,
 * so it uses and clears the same histories as the signal.
 */
#include "dsp/IIRFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace {

constexpr double Pi = std::numbers::pi;

// Corners are used at most this close to the Nyquist frequency: at it the warped width
// tan(pi/2 * W / Nyquist) is infinite. The same bound as TButterworthFilter's 0.499999 of the rate.
constexpr double CornerLimit = 0.999998;

// p *= (1 + c1 z^-1 + c2 z^-2); p holds degree coefficients 0 .. degree.
template <class A>
void MultiplyQuadratic(A& p, int aDegree, double c1, double c2) noexcept
{
    // Downwards, so that p[k - 1] and p[k - 2] still belong to the old product; the two entries
    // above the old degree must be zero. (1, 2) times (1, 3, 4) gives 8, 10, 5 and 1 for k = 3 to
    // 0.
    for (int k = aDegree + 2; k >= 0; --k) {
        double v = p[size_t(k)];
        if (k >= 1)
            v += c1 * p[size_t(k - 1)];
        if (k >= 2)
            v += c2 * p[size_t(k - 2)];
        p[size_t(k)] = v;
    }
}

}   // namespace

void TIIRFilter::SetOrder(int n) noexcept
{
    // Compared before the limits apply: 20 at order 16 still clears the coefficients and histories
    // and marks a redesign.
    if (n == order)
        return;
    n = std::max(n, 1);
    // Rounded up before the cap, which is even itself: for a band-pass 15 becomes 16, and 17
    // becomes 18 and then 16.
    if (bandType == TIIRBandType::BandPass && n % 2 != 0)
        ++n;
    order = std::min(n, MaxOrder);
    for (TArray* v : {&poleRe, &poleIm, &b, &a, &zeros})
        v->fill(0.0);
    Reset();
    redesignPending = true;
}

void TIIRFilter::SetPrototype(TIIRPrototype p) noexcept
{
    if (p == prototype)
        return;
    prototype = p;
    redesignPending = true;
}

void TIIRFilter::SetBandType(TIIRBandType t) noexcept
{
    if (t == bandType)
        return;
    bandType = t;
    // An odd order is at most 15, so this stays within MaxOrder.
    if (bandType == TIIRBandType::BandPass && order % 2 != 0)
        ++order;
    redesignPending = true;
}

// Unlike the order and the types, an unchanged frequency also marks a redesign, and with it the
// loss of the histories.
void TIIRFilter::SetLowFrequency(double aHz) noexcept
{
    lowFrequency = aHz;
    redesignPending = true;
}

void TIIRFilter::SetHighFrequency(double aHz) noexcept
{
    highFrequency = aHz;
    redesignPending = true;
}

void TIIRFilter::SetSampleRate(double aHz) noexcept
{
    sampleRate = aHz;
    nyquist = aHz / 2;
    redesignPending = true;
}

// The limit applies only as the corner is used; the stored frequency stays, so a higher sample
// rate set later gets it in full.
double TIIRFilter::DesignLow() const noexcept { return std::min(lowFrequency, nyquist * CornerLimit); }
double TIIRFilter::DesignHigh() const noexcept { return std::min(highFrequency, nyquist * CornerLimit); }

void TIIRFilter::ComputePoles() noexcept
{
    const bool bandPass = bandType == TIIRBandType::BandPass;
    const int n = bandPass ? order / 2 : order;
    const int odd = n % 2;
    const double lf = DesignLow(), hf = DesignHigh();

    poleRe.fill(0.0);
    poleIm.fill(0.0);
    // Every band type starts from a low-pass of this width. A high-pass takes the distance from
    // its corner up to the Nyquist frequency and is mirrored below.
    const double width = bandType == TIIRBandType::LowPass    ? hf
                         : bandType == TIIRBandType::HighPass ? nyquist - lf
                                                              : hf - lf;
    const double w = std::tan(Pi / 2 * width / nyquist);

    // One step per complex pole pair of the analogue prototype, mapped by the bilinear
    // transform z = (1 + s) / (1 - s).
    double sh = 1, ch = 1;
    // Only the left half plane's poles, one k per pair: n = 4 runs k = 4 and 5, n = 3 only k = 4,
    // and n = 1 none.
    const int kLast = (3 * n + odd) / 2 - 1;
    for (int k = n + odd; k <= kLast; ++k) {
        if (prototype == TIIRPrototype::Chebyshev) {
            // e is the reciprocal of the ripple factor; sh and ch become sinh and cosh of asinh(e)
            // / n, the half axes of the ellipse the poles lie on.
            const double e = 1 / std::sqrt(std::pow(10.0, ripple / 10) - 1);
            const double v = std::pow(e + std::sqrt(e * e + 1), 1.0 / n);
            sh = (v - 1 / v) / 2;
            ch = (v + 1 / v) / 2;
        }
        const double theta = Pi * (2 * k + 1 - odd) / (2 * n);
        double re = 1, im = 1;
        switch (prototype) {
        case TIIRPrototype::Butterworth: {
            // The pole s has magnitude w and angle theta. Order 2 with the corner at half the
            // Nyquist frequency has w = 1 and theta = 5 pi / 4, so d = 3.414, re = 0 and im =
            // -0.414: the pair is +-0.414i.
            const double d = 1 - 2 * w * std::cos(theta) + w * w;
            re = (1 - w * w) / d;
            im = 2 * w * std::sin(theta) / d;
            break;
        }
        case TIIRPrototype::Chebyshev: {
            const double u = sh * w * std::cos(theta);
            const double t = ch * w * std::sin(theta);
            const double d = (1 - u) * (1 - u) + t * t;
            re = 2 * (1 - u) / d - 1;
            im = 2 * t / d;
            break;
        }
        }
        // The last k fills the lowest places; an odd n leaves index 1 free for the real pole.
        const size_t j = size_t(2 * (kLast - k) + 1 + odd);
        poleRe[j] = poleRe[j + 1] = re;
        poleIm[j] = std::fabs(im);
        poleIm[j + 1] = -std::fabs(im);
    }

    // The real pole of an odd prototype (sh stays 1 without any pair).
    if (odd) {
        poleRe[1] = prototype == TIIRPrototype::Butterworth ? (1 - w * w) / (1 + 2 * w + w * w)
                    : prototype == TIIRPrototype::Chebyshev ? 2 / (1 + sh * w) - 1
                                                            : 1;
        poleIm[1] = 0;
    }

    switch (bandType) {
    case TIIRBandType::LowPass:
        for (int i = 1; i <= n; ++i)
            zeros[size_t(i)] = -1;
        break;
    case TIIRBandType::HighPass:
        for (int i = 1; i <= n; ++i) {
            // Negating the real part mirrors the response about half the Nyquist frequency; the
            // zeros move from the Nyquist frequency to 0 Hz.
            poleRe[size_t(i)] = -poleRe[size_t(i)];
            zeros[size_t(i)] = 1;
        }
        break;
    case TIIRBandType::BandPass: {
        for (int i = 1; i <= n; ++i) {
            zeros[size_t(i)] = 1;
            zeros[size_t(n + i)] = -1;
        }
        const double wl = Pi / 2 * lf / nyquist, wh = Pi / 2 * hf / nyquist;
        // alpha places the band, and is 0 for corners evenly about half the Nyquist frequency.
        // Each prototype pole p becomes the two roots of z^2 - alpha (1 + p) z + p, which are A +-
        // sqrt(A^2 - p).
        const double alpha = std::cos(wl + wh) / std::cos(wh - wl);
        // A real prototype pole whose two band-pass poles are both real: the expansion below would
        // keep only the first with itself as partner, so the second is put back afterwards.
        bool realPair = false;
        double realSecond = 0;
        // Each step reads one pole of a pair and overwrites both places with its two roots; the
        // partner's roots would only be their conjugates. Steps beyond n map cleared entries, and
        // the expansion below writes over their results.
        for (int j = 1; j <= 2 * n - 1; j += 2) {
            const std::complex<double> p(poleRe[size_t(j)], poleIm[size_t(j)]);
            std::complex<double> first, second;
            if (std::fabs(p.imag()) < 0.0001) {
                const double A = alpha * (1 + p.real()) / 2;
                const double D = A * A - p.real();
                if (D > 0) {
                    first = A + std::sqrt(D);
                    second = A - std::sqrt(D);
                } else {
                    first = {A, std::sqrt(std::fabs(D))};
                    second = {A, -std::sqrt(std::fabs(D))};
                }
                if (j == 1 && odd) {
                    realPair = D > 0;
                    realSecond = second.real();
                }
            } else {
                const std::complex<double> A = alpha * (1.0 + p) / 2.0;
                const std::complex<double> D = A * A - p;
                const double s = std::sqrt(std::fabs(D.real() + std::abs(D)) / 2);
                const double t = D.imag() / (2 * s);
                first = A + std::complex<double>(s, t);
                second = A - std::complex<double>(s, t);
            }
            poleRe[size_t(j)] = first.real();
            poleIm[size_t(j)] = first.imag();
            poleRe[size_t(j + 1)] = second.real();
            poleIm[size_t(j + 1)] = second.imag();
        }
        if (odd) {
            // The real pole's two roots count as one pair, so index 2 is free for the last root,
            // which would otherwise lie beyond the n entries expanded next.
            poleRe[2] = poleRe[size_t(n + 1)];
            poleIm[2] = poleIm[size_t(n + 1)];
        }
        // Downwards, because entry m spreads to 2m - 1 and 2m: going up would overwrite entries
        // not yet read.
        for (int m = n; m >= 1; --m) {
            const double re = poleRe[size_t(m)], im = std::fabs(poleIm[size_t(m)]);
            poleRe[size_t(2 * m - 1)] = poleRe[size_t(2 * m)] = re;
            poleIm[size_t(2 * m - 1)] = im;
            poleIm[size_t(2 * m)] = -im;
        }
        if (realPair)
            poleRe[2] = realSecond;
        break;
    }
    }
}

void TIIRFilter::Design() noexcept
{
    if (bandType == TIIRBandType::BandPass && order % 2 != 0)
        ++order;
    redesignPending = false;
    checkPending = true;
    ComputePoles();

    b.fill(0.0);
    a.fill(0.0);
    b[0] = a[0] = 1;
    const int odd = order % 2;
    if (odd) {
        b[1] = -zeros[1];
        a[1] = -poleRe[1];
    }

    // One quadratic factor per pair. The denominator takes the pair's sum and product, which for
    // a conjugate pair are 2 Re and Re^2 + Im^2, and stay right for two real poles.
    int degree = odd;
    // With an odd order the pairs start at index 2, after the real pole's first-order factor.
    for (int m = 1; m <= order / 2; ++m, degree += 2) {
        const size_t p = size_t(2 * m - 1 + odd);
        MultiplyQuadratic(b, degree, -(zeros[p] + zeros[p + 1]), zeros[p] * zeros[p + 1]);
        const std::complex<double> p1(poleRe[p], poleIm[p]), p2(poleRe[p + 1], poleIm[p + 1]);
        MultiplyQuadratic(a, degree, -(p1 + p2).real(), (p1 * p2).real());
    }

    // Peak gain 0 dB.
    const double g = ResponseDB({}, 10000);
    // Only b is scaled, so the poles stay where they are. The order 2 example above peaks near 0
    // Hz at 4 / 1.172 = 3.414, and b = (1, 2, 1) becomes about (0.293, 0.586, 0.293).
    const double scale = std::pow(10.0, -0.05 * g);
    for (int k = 0; k <= order; ++k)
        b[size_t(k)] *= scale;

    Reset();
}

void TIIRFilter::Reset() noexcept
{
    xs.fill(0.0);
    ys.fill(0.0);
    head = 0;
}

double TIIRFilter::ResponseDB(std::span<double> aOut, int n) const noexcept
{
    double largest = -100;
    for (int i = 0; i < n; ++i) {
        // At 0 itself a high-pass or band-pass has a zero, and its level would be minus infinity.
        const double w = i == 0 ? Pi * 0.0001 : Pi * i / n;
        // Powers of z instead of z^-1 give the conjugate values, as the coefficients are real, and
        // so the same magnitude.
        const std::complex<double> z = std::polar(1.0, w);
        std::complex<double> zk = 1, bs = 0, as = 0;
        for (int k = 0; k <= order; ++k, zk *= z) {
            bs += b[size_t(k)] * zk;
            as += a[size_t(k)] * zk;
        }
        const double dB = 10 * std::log10(std::norm(bs) / std::norm(as));
        if (size_t(i) < aOut.size())
            aOut[size_t(i)] = dB;
        largest = std::max(largest, dB);
    }
    return largest;
}

bool TIIRFilter::CheckStable() noexcept
{
    // Must come before the test of checkPending, which Design sets.
    if (redesignPending)
        Design();
    if (!checkPending)
        return stable;
    checkPending = false;
    Reset();

    std::minstd_rand random(20250101);
    auto uniform = [&](double aTop) { return aTop * double(random() - 1) / 2147483646.0; };   // [0, top)
    bool finite = true;
    double largest = 0;
    auto feed = [&](double v) {
        const double out = Process(v);
        // std::max passes over a NaN given second, so largest alone would miss one.
        finite = finite && std::isfinite(out);
        largest = std::max(largest, std::fabs(out));
    };

    // Faint noise and then half a second of louder noise run in unmeasured; only the next half
    // second counts, where input below 0.5 must stay below 1.
    for (long i = 0, count = std::lrint(sampleRate * 0.01); i < count; ++i)
        Process(uniform(1.0 / 32767));
    const long noise = std::lrint(sampleRate * 0.5);
    for (long i = 0; i < noise; ++i)
        Process(uniform(0.5));
    for (long i = 0; i < noise; ++i)
        feed(uniform(0.5));
    stable = finite && largest < 1;

    // The tone must come through; a corner of 0 Hz leaves no tone to pass.
    if (stable) {
        const double lf = DesignLow(), hf = DesignHigh();
        const double f = bandType == TIIRBandType::HighPass   ? lf * 1.25
                         : bandType == TIIRBandType::BandPass ? (lf + hf) / 2
                                                              : hf * 0.8;
        if (!(f > 0)) {
            stable = false;
        } else {
            // Ten periods, but at least 100 samples: a low-pass at 11,025 Hz and a rate of 44,100
            // is tested at 8,820 Hz, where ten periods are only 50.
            const long count = std::max(100L, std::lrint(sampleRate * 10 / f));
            double peakIn = 0;
            largest = 0;
            for (long i = 0; i < count; ++i) {
                const double v = std::sin(2 * Pi * f * double(i) / sampleRate);
                // The samples can miss the crest of the sine: at five per period they reach only
                // 0.951, so the output is measured against this peak instead of 1.
                peakIn = std::max(peakIn, std::fabs(v));
                feed(v);
            }
            stable = finite && largest / peakIn >= 0.666;
        }
    }

    // The signal that follows must not start on the tail of the test tone.
    Reset();
    return stable;
}
