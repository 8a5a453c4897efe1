#include "RiaaEqualiser.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Each curve by its time constants in microseconds; the names and descriptions give the corner
// frequencies, so they say what the curve does.
const std::array<TRecordCurve, 10> Curves = {{
    {3180, 318, 75, "RIAA", "Bass shelf 50 Hz, turnover 500 Hz, treble -13.7 dB at 10 kHz (3180, 318, 75 us)"},
    {1590, 318, 100, "LP, turnover 500 Hz, shelf 100 Hz, -16 dB",
     "Bass shelf 100 Hz, turnover 500 Hz, treble -16 dB at 10 kHz (1590, 318, 100 us)"},
    {3180, 318, 100, "LP, turnover 500 Hz, -16 dB",
     "Bass shelf 50 Hz, turnover 500 Hz, treble -16 dB at 10 kHz (3180, 318, 100 us)"},
    {3180, 398, 63.6, "LP, turnover 400 Hz, -12.3 dB",
     "Bass shelf 50 Hz, turnover 400 Hz, treble -12.3 dB at 10 kHz (3180, 398, 63.6 us)"},
    {3180, 318, 50, "LP, turnover 500 Hz, -10.4 dB",
     "Bass shelf 50 Hz, turnover 500 Hz, treble -10.4 dB at 10 kHz (3180, 318, 50 us)"},
    {3180, 636, 0, "78 rpm, turnover 250 Hz, flat",
     "Bass shelf 50 Hz, turnover 250 Hz, no treble roll-off (3180, 636 us)"},
    {3180, 531, 0, "78 rpm, turnover 300 Hz, flat",
     "Bass shelf 50 Hz, turnover 300 Hz, no treble roll-off (3180, 531 us)"},
    {3180, 318, 0, "78 rpm, turnover 500 Hz, flat",
     "Bass shelf 50 Hz, turnover 500 Hz, no treble roll-off (3180, 318 us)"},
    {3180, 318, 28, "78 rpm, turnover 500 Hz, -6 dB",
     "Bass shelf 50 Hz, turnover 500 Hz, treble -6 dB at 10 kHz (3180, 318, 28 us)"},
    {3180, 199, 48, "78 rpm, turnover 800 Hz, -10 dB",
     "Bass shelf 50 Hz, turnover 800 Hz, treble -10 dB at 10 kHz (3180, 199, 48 us)"},
}};

// (1 + s Turnover) / (1 + s BassShelf) through the bilinear transform: its corners lie far
// below the rate, where the transform bends the frequency axis too little to matter, and it
// keeps the shelf's high-frequency level exactly.
TBiquad BassSection(double aShelf, double aTurnover, double aRate)
{
    const double k = 2 * aRate;
    const double d0 = 1 + k * aShelf;
    TBiquad s;
    s.B0 = (1 + k * aTurnover) / d0;
    s.B1 = (1 - k * aTurnover) / d0;
    s.A1 = -(1 - k * aShelf) / d0;
    return s;
}

// Solves the 5 x 5 system M x = V in place (partial pivoting); false when it is singular.
bool Solve(std::array<std::array<double, 6>, 5>& aM)
{
    for (size_t c = 0; c < 5; ++c) {
        size_t p = c;
        for (size_t r = c + 1; r < 5; ++r)
            if (std::abs(aM[r][c]) > std::abs(aM[p][c]))
                p = r;
        if (std::abs(aM[p][c]) < 1e-300)
            return false;
        std::swap(aM[c], aM[p]);
        for (size_t r = 0; r < 5; ++r) {
            if (r == c)
                continue;
            const double f = aM[r][c] / aM[c][c];
            for (size_t k = c; k < 6; ++k)
                aM[r][k] -= f * aM[c][k];
        }
    }
    return true;
}

// The real roots of C0 + C1 u + C2 u^2 (two, or one when C2 vanishes); none when complex.
std::optional<std::vector<double>> QuadraticRoots(double aC0, double aC1, double aC2)
{
    if (std::abs(aC2) < 1e-12 * std::max(std::abs(aC1), 1e-300))
        return std::vector<double>{-aC0 / aC1};
    const double d = aC1 * aC1 - 4 * aC2 * aC0;
    if (d < 0)
        return std::nullopt;
    const double r = std::sqrt(d);
    return std::vector<double>{(-aC1 + r) / (2 * aC2), (-aC1 - r) / (2 * aC2)};
}

// The smaller root of c^2 + P c + 1; none when it is complex or on the unit circle.
std::optional<double> InsideRoot(double aP)
{
    const double d = aP * aP - 4;
    if (d <= 0)
        return std::nullopt;
    const double c = aP > 0 ? (-aP + std::sqrt(d)) / 2 : (-aP - std::sqrt(d)) / 2;
    return std::abs(c) < 1 ? std::optional(c) : std::nullopt;
}

// 1 / (1 + s Rolloff) as two first-order sections whose squared gain, a ratio of quadratics in
// u = sin^2(w / 2), equals the analogue one at DC, the corner and three points up to just
// below half the rate. A single bilinear or matched section is off by up to a dB near 20 kHz
// at 44.1 kHz; this stays within about 0.15 dB at every rate.
std::optional<TBiquadChain> TrebleSections(double aRolloff, double aRate)
{
    const double nyquist = aRate / 2;
    const double corner = 1 / (2 * Pi * aRolloff);
    std::array<double, 5> f{0, std::min(corner, 0.2 * nyquist), 0.4 * nyquist, 0.75 * nyquist, 0.95 * nyquist};
    std::array<std::array<double, 6>, 5> m{};
    for (size_t i = 0; i < 5; ++i) {
        const double u = std::pow(std::sin(Pi * f[i] / aRate), 2);
        const double target = 1 / (1 + std::pow(2 * Pi * f[i] * aRolloff, 2));
        m[i] = {1, u, u * u, -target * u, -target * u * u, target};
    }
    if (!Solve(m))
        return std::nullopt;
    const auto zeros = QuadraticRoots(m[0][5] / m[0][0], m[1][5] / m[1][1], m[2][5] / m[2][2]);
    const auto poles = QuadraticRoots(1, m[3][5] / m[3][3], m[4][5] / m[4][4]);
    if (!zeros || !poles || zeros->size() != poles->size())
        return std::nullopt;
    TBiquadChain chain;
    for (size_t k = 0; k < zeros->size(); ++k) {
        // A zero factor (1 + b)^2 - 4 b u vanishes at u = (1 + b)^2 / (4 b); a pole factor
        // (1 - a)^2 + 4 a u at u = -(1 - a)^2 / (4 a).
        const auto b = InsideRoot(2 - 4 * (*zeros)[k]);
        const auto a = InsideRoot(4 * (*poles)[k] - 2);
        if (!b || !a)
            return std::nullopt;
        TBiquad s;
        s.B1 = *b;
        s.A1 = *a;
        chain.push_back(s);
    }
    return chain;
}

std::complex<double> SectionResponse(const TBiquad& aS, std::complex<double> aZ1)
{
    const std::complex<double> z2 = aZ1 * aZ1;
    return (aS.B0 + aS.B1 * aZ1 + aS.B2 * z2) / (1.0 - aS.A1 * aZ1 - aS.A2 * z2);
}

// Scales the chain to unit gain at 1 kHz.
void NormaliseAt1k(TBiquadChain& aChain, double aRate)
{
    const double g = ChainGain(aChain, 1000, aRate);
    aChain.front().B0 /= g;
    aChain.front().B1 /= g;
    aChain.front().B2 /= g;
}

}   // namespace

std::span<const TRecordCurve> RecordCurves() { return Curves; }

double ChainGain(const TBiquadChain& aChain, double aFrequency, double aRate)
{
    const std::complex<double> z1 = std::polar(1.0, -2 * Pi * aFrequency / aRate);
    std::complex<double> h = 1;
    for (const TBiquad& s : aChain)
        h *= SectionResponse(s, z1);
    return std::abs(h);
}

std::optional<TBiquadChain> DesignPlayback(const TRecordCurve& aCurve, double aRate)
{
    if (aRate < 8000)
        return std::nullopt;
    constexpr double Us = 1e-6;
    TBiquadChain chain{BassSection(aCurve.BassShelfUs * Us, aCurve.TurnoverUs * Us, aRate)};
    if (aCurve.RolloffUs > 0) {
        const auto treble = TrebleSections(aCurve.RolloffUs * Us, aRate);
        if (!treble)
            return std::nullopt;
        chain.insert(chain.end(), treble->begin(), treble->end());
    }
    NormaliseAt1k(chain, aRate);
    return chain;
}

TBiquadChain Inverse(const TBiquadChain& aChain)
{
    TBiquadChain inverse;
    for (const TBiquad& s : aChain) {
        TBiquad i;
        i.B0 = 1 / s.B0;
        i.B1 = -s.A1 / s.B0;
        i.A1 = -s.B1 / s.B0;
        inverse.push_back(i);
    }
    return inverse;
}

TBiquadChain DesignRumbleFilter(double aRate)
{
    // Two high-pass sections of the 4th-order Butterworth prototype, through the bilinear
    // transform with the corner pre-warped.
    const double k = std::tan(Pi * 15.0 / aRate);
    TBiquadChain chain;
    for (const double q : {0.54119610, 1.30656296}) {
        const double norm = 1 / (1 + k / q + k * k);
        TBiquad s;
        s.B0 = norm;
        s.B1 = -2 * norm;
        s.B2 = norm;
        s.A1 = -2 * (k * k - 1) * norm;
        s.A2 = -(1 - k / q + k * k) * norm;
        chain.push_back(s);
    }
    return chain;
}
