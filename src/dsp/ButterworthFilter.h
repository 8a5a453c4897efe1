#pragma once
// Fixed second-order Butterworth low-pass on single-precision samples; the high-pass is the input
// minus the low-pass. The track scanner's level filter, a click detector and the loudness analysis.
class TButterworthFilter {
public:
    // The ratio CutOff / SampleRate is used at most up to 0.499999.
    TButterworthFilter(bool aHighPass, double aSampleRate, double aCutOff) noexcept;
    float Process(float x) noexcept;
    void Reset() noexcept;   // forgets the past, keeps the design

private:
    double g = 0, a1 = 0, a2 = 0;   // coefficients
    double s1 = 0, s2 = 0, y = 0;   // state, in double on purpose
    bool highPass = false;
};
