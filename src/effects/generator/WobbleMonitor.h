#pragma once
// The wobble monitor's analysis: the last 4096 samples of the watched signal through a windowed
// FFT; the strongest bin is taken as where the sweep is now, and its level goes into a response
// curve over the 2048 bins, which two sweeps can calibrate so that the measuring path reads flat.
#include "dsp/Fifo.h"
#include "dsp/fft.h"

#include <cstdint>
#include <span>
#include <vector>

inline constexpr int WobbleFftSize = 4096;
inline constexpr int WobbleBins = WobbleFftSize / 2;

// What an analysis did.
enum class TWobbleStep {
    None,                 // no peak, one too weak, or a peak that jittered back: the curves stay
    Updated,              // the response took the peak
    CalibrationStarted,   // a sweep began while waiting to calibrate: the factors are 1.0 again
    Calibrated,           // a whole sweep was measured: the factors now flatten it; the new
                          // sweep's first peak was taken as with Updated
};

class TWobbleMonitor {
public:
    TWobbleMonitor();

    // The generated samples (full scale 1.0) and the captured 16-bit samples, oldest first.
    void PushOutput(float aSample) { output.Push(aSample); }
    void PushInput(int16_t aSample) { input.Push(aSample); }
    void ClearFifos();
    // Levels 0, calibration factors 1.0, no peak; the FIFOs stay.
    void Clear();

    // One analysis of the generated (Captured false) or captured samples. Calibrate: the
    // calibrate button is down; VolumeFactor: 10^(Volume / 20), the level calibration aims at.
    TWobbleStep Analyse(bool aCaptured, bool aCalibrate, double aVolumeFactor);

    bool Waiting() const { return waiting; }
    void SetWaiting(bool aValue) { waiting = aValue; }
    void ResetCalibration();

    std::span<const double> Live() const { return live; }
    std::span<const double> Response() const { return response; }
    std::span<const double> Calibration() const { return calibration; }
    int LastPeak() const { return lastPeak; }
    int PreviousPeak() const { return previousPeak; }

private:
    void Calibrate(double aVolumeFactor);

    TFFT fft;
    TSingleFifo output;
    TIntegerFifo input;
    std::vector<double> live, response, calibration;
    int lastPeak = -1, previousPeak = -1;
    bool waiting = false;   // calibration asked for: the next sweep start begins it
};
