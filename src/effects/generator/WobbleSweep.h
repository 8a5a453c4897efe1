#pragma once
// The wobble generator's swept sine: its frequency rises linearly from a lower to an upper
// frequency over one period, then the sweep starts again. Also the check of the three settings
// as the user types them.
#include <cstdint>
#include <optional>
#include <string_view>

struct TWobbleSettings {
    double LowFrequency = 10;       // fl, Hz
    double HighFrequency = 22050;   // fh, Hz
    double Period = 10;             // T, seconds
};

// The settings the three texts give at this rate, or nothing when one of them is no number or
// out of bounds: fl from 1 Hz, fh at least 100 Hz above fl and at most half the rate, T from 1
// to 100 s.
std::optional<TWobbleSettings> ValidateWobbleSettings(std::string_view aLow, std::string_view aHigh,
                                                      std::string_view aPeriod, int aRate);

// 10^(Volume / 20) of the 16-bit full scale, Volume in dB.
double WobbleAmplitude(int aVolume);

class TWobbleSweep {
public:
    // Back to fl, with the period and the increment computed anew.
    void Start(const TWobbleSettings& aSettings, int aRate);
    // The next sample at Amplitude (16-bit scale), as a float sample of full scale 1.0; its
    // instantaneous frequency is fl + (fh - fl) n / P.
    double Next(double aAmplitude);
    // The last sample of the period has been given: the next one starts a new sweep.
    bool PeriodDone() const { return n >= periodLength; }
    int64_t PeriodLength() const { return periodLength; }

private:
    int rate = 44100;
    int64_t periodLength = 0;   // P
    double increment = 0;       // k per frame
    double value = 0;           // v
    int64_t n = 0;
};
