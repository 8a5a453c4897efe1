#pragma once
// One test-signal source without its window: a sine, square, triangle or noise of a frequency,
// phase and level, or the frames of a PCM wave file, on either channel or both.
#include "dsp/StereoSample.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>

class TWavLoad;

enum class TSignalWaveform { None = 0, Sine = 1, Square = 2, Triangle = 3, Noise = 4, WaveFile = 5 };

class TSignalGeneratorEngine {
public:
    TSignalGeneratorEngine();
    ~TSignalGeneratorEngine();
    TSignalGeneratorEngine(const TSignalGeneratorEngine&) = delete;
    TSignalGeneratorEngine& operator=(const TSignalGeneratorEngine&) = delete;

    double SampleRate() const { return sampleRate; }
    void SetSampleRate(double aRate);
    double Frequency() const { return frequency; }
    // Held to 0 .. half the rate.
    void SetFrequency(double aFrequency);
    double Phase() const { return phase; }
    // Degrees, brought into 0 .. 360 by whole turns.
    void SetPhase(double aDegrees);
    double Volume() const { return volume; }
    // Attenuation in dB below full scale, held to 0 .. 100.
    void SetAttenuation(double aDecibels);
    bool Left = true;
    bool Right = true;

    TSignalWaveform Waveform() const { return waveform; }
    // WaveFile only while a file is open.
    void SetWaveform(TSignalWaveform aWaveform);

    // Opens a RIFF PCM file as the source; false, with the loader's reason, when it does not open.
    bool OpenFile(const std::string& aFileName, std::string& aWhy);
    void CloseFile();
    bool FileOpen() const { return loader != nullptr; }

    // The counter back to 0 and an open file back to its first frame.
    void Start();
    // The next frame; the counter goes on by one.
    TStereoSample NextFrame();
    int64_t Counter() const { return counter; }

private:
    float Value();

    double sampleRate = 44100;
    double frequency = 1000;
    double phase = 0;
    double volume = 0.1;
    TSignalWaveform waveform = TSignalWaveform::None;
    // 64 bits: a 32-bit count wraps after half a day at 48 kHz and the tone jumps.
    int64_t counter = 0;
    std::unique_ptr<TWavLoad> loader;
    std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<float> uniform{0.0f, 1.0f};
};
