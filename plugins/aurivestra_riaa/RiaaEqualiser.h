#pragma once
// Record equalisation: the playback curves of records, each given by its three time constants
// (bass shelf, bass turnover, treble roll-off), made into digital filters that follow the
// analogue curve up to the top of the audio band at any rate from 8 kHz, normalised to 0 dB at
// 1 kHz; and the subsonic rumble filter.
#include <array>
#include <optional>
#include <span>
#include <vector>

struct TRecordCurve {
    double BassShelfUs;   // time constants in microseconds; no treble roll-off is 0
    double TurnoverUs;
    double RolloffUs;
    const char* Name;
    const char* Description;
};

// The curves; the first is the RIAA curve.
std::span<const TRecordCurve> RecordCurves();

// y = B0 x + B1 x1 + B2 x2 + A1 y1 + A2 y2, in doubles.
struct TBiquad {
    double B0 = 1, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;

    double Step(double aX)
    {
        const double y = B0 * aX + B1 * X1 + B2 * X2 + A1 * Y1 + A2 * Y2;
        X2 = X1;
        X1 = aX;
        Y2 = Y1;
        Y1 = y;
        return y;
    }
};

using TBiquadChain = std::vector<TBiquad>;

// The playback curve at Rate; none when the rate is below 8 kHz or the fit fails.
std::optional<TBiquadChain> DesignPlayback(const TRecordCurve& aCurve, double aRate);
// The chain that undoes a minimum-phase chain of first-order sections.
TBiquadChain Inverse(const TBiquadChain& aChain);
// The 4th-order Butterworth high-pass at 15 Hz that takes out turntable rumble.
TBiquadChain DesignRumbleFilter(double aRate);
// The gain of Chain at Frequency.
double ChainGain(const TBiquadChain& aChain, double aFrequency, double aRate);
