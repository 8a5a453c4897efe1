/*
 * Computes tones from a frame counter instead of adding up phase steps, so rounding errors do not
 * pile up. NextFrame takes a frame from Value or the open file, advances the counter, then applies
 * level and channel switches.
 */
#include "effects/generator/ArvSignalGeneratorEngine.h"

#include "audiofiles/WavLoadRiffPcm.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Also right below zero: -0.25 gives 0.75.
double Fraction(double x) { return x - std::floor(x); }

}   // namespace

TSignalGeneratorEngine::TSignalGeneratorEngine() = default;
TSignalGeneratorEngine::~TSignalGeneratorEngine() = default;

void TSignalGeneratorEngine::SetSampleRate(double aRate)
{
    sampleRate = aRate;
    // Holds the frequency to the new half rate: 20000 Hz becomes 11025 at a rate of 22050.
    SetFrequency(frequency);
}

void TSignalGeneratorEngine::SetFrequency(double aFrequency)
{
    frequency = std::clamp(aFrequency, 0.0, sampleRate / 2);
}

void TSignalGeneratorEngine::SetPhase(double aDegrees)
{
    while (aDegrees > 360)
        aDegrees -= 360;
    while (aDegrees < 0)
        aDegrees += 360;
    phase = aDegrees;
}

void TSignalGeneratorEngine::SetAttenuation(double aDecibels)
{
    // 20 dB gives 0.1; the limit of 100 dB gives 0.00001, not full silence.
    volume = std::pow(10.0, -std::clamp(aDecibels, 0.0, 100.0) / 20);
}

void TSignalGeneratorEngine::SetWaveform(TSignalWaveform aWaveform)
{
    waveform = aWaveform == TSignalWaveform::WaveFile && !loader ? TSignalWaveform::None : aWaveform;
}

bool TSignalGeneratorEngine::OpenFile(const std::string& aFileName, std::string& aWhy)
{
    auto file = std::make_unique<TWavLoadRiffPCM>();
    if (!file->Open(aFileName)) {
        aWhy = file->ErrorText();
        return false;
    }
    // Replaced after a successful open, so a failure keeps the former file.
    loader = std::move(file);
    return true;
}

void TSignalGeneratorEngine::CloseFile()
{
    loader.reset();
    if (waveform == TSignalWaveform::WaveFile)
        waveform = TSignalWaveform::None;
}

void TSignalGeneratorEngine::Start()
{
    counter = 0;
    if (loader)
        loader->SetPosition(0);
}

float TSignalGeneratorEngine::Value()
{
    const double cycles = double(counter) * frequency / sampleRate;
    switch (waveform) {
    case TSignalWaveform::Sine:
        return float(std::sin(2 * std::numbers::pi * cycles + phase * std::numbers::pi / 180));
    case TSignalWaveform::Square:
        if (frequency == 0)
            return 0;
        return Fraction(cycles + phase / 360) < 0.5 ? 1.0f : -1.0f;
    case TSignalWaveform::Triangle: {
        if (frequency == 0)
            return 0;
        // The quarter turn makes the triangle start like the sine: b = 0.25 gives 0, 0.5 gives 1,
        // 0.75 gives 0 again.
        const double b = Fraction(cycles + 0.25 + phase / 360);
        return float(b < 0.5 ? 4 * b - 1 : 1 - 4 * (b - 0.5));
    }
    case TSignalWaveform::Noise:
        // The sum runs from 0 to 3 and is scaled to -1 .. 1, with values near 0 the likeliest.
        return (uniform(random) + uniform(random) + uniform(random)) / 1.5f - 1;
    default:
        return 0;
    }
}

TStereoSample TSignalGeneratorEngine::NextFrame()
{
    TStereoSample frame{0, 0};
    if (waveform == TSignalWaveform::WaveFile && loader) {
        // After the end of the file the loader reads nothing: silence.
        if (loader->ReadSamples(&frame, 1) <= 0)
            frame = {0, 0};
    } else {
        const float a = Value();
        frame = {a, a};
    }
    // Counts for files and silence too.
    ++counter;
    const auto v = float(volume);
    return {Left ? frame.Left * v : 0.0f, Right ? frame.Right * v : 0.0f};
}
