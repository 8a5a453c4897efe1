#pragma once
// The plain half of the FFT dynamic noise reduction filter: its settings (section
// "FFTDNRFilter") and the offline run over a range, with two seconds of pre-roll before the range
// to settle the followers and the engine's delay compensated.
#include "filterengines/base/FilterEngine.h"
#include "filterengines/fftdnr/FFTDNRFilter.h"

#include <functional>
#include <string>

class TCustomIniFile;
class TCustomIniReader;

struct TFFTDNRSettings {
    bool Lowpass = false;
    int LowpassFrequency = 20000;     // Hz
    int BandPassAttackTimeX10 = 1;    // tenths of a ms
    int BandPassDecayTimeX10 = 100;   // tenths of a ms
    int BandPassHoldTimeX10 = 800;    // tenths of a ms
    int NoiseMinimum = -100;          // dB
    bool ExtractNoise = false;
    bool operator==(const TFFTDNRSettings&) const = default;
};
// Values outside what the window offers are taken as the nearest one it offers.
TFFTDNRSettings ReadFFTDNRSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteFFTDNRSettings(TCustomIniFile& aIni, const std::string& aSection, const TFFTDNRSettings& aSettings);
void ApplyFFTDNRSettings(TFFTDNRFilter& aEngine, const TFFTDNRSettings& aSettings);
TFFTDNRSettings FFTDNRSettingsOf(const TFFTDNRFilter& aEngine);
// The settings as the window's controls hold them: hold and release in whole milliseconds, the
// low-pass corner in steps of 100 Hz.
TFFTDNRSettings FFTDNRSettingsAsShown(TFFTDNRSettings aSettings);

// Runs the run's range through Engine at Rate: the engine is reset, fed from two seconds before
// the range (where they exist) to DelaySize frames past its end, and its output is written
// DelaySize frames back. Every 4,096 frames the progress is reported with Text and OnBlock is
// called (the window updates its meters there). Frames written stay written when the run stops.
TTaskResult RunFFTDNR(TFFTDNRFilter& aEngine, TFilterRun& aRun, int32_t aRate, const std::string& aText,
                      const std::function<void()>& aOnBlock = {});
// That run as an engine with Settings for a document of Rate and Stereo; ByPass only listens.
// Every run starts afresh.
TFilterEngine FFTDNRFilterEngine(const TFFTDNRSettings& aSettings, int32_t aRate, bool aStereo, bool aByPass,
                                 std::string aText);
