#pragma once
// Numeric helpers for signal tests and benchmarks: seeded test signals and quality measures.
#include "dsp/StereoSample.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Uniform noise in [-Amplitude, Amplitude), the same for the same seed on every machine.
std::vector<float> SeededNoise(int64_t aCount, uint32_t aSeed, float aAmplitude = 1.0f);

// Amplitude * sin(2 pi Frequency n / Rate + Phase), n = 0 .. Count - 1 (computed in double).
std::vector<float> Sine(int64_t aCount, double aFrequency, double aRate, double aAmplitude = 1.0, double aPhase = 0.0);

// 10 log10 of the reference's power over the power of the difference (infinite when equal).
double SnrDb(std::span<const float> aReference, std::span<const float> aActual);

// Least-squares fit of Offset + Amplitude * sin(2 pi Frequency n / Rate + Phase) to X.
struct TSineFit {
    double Amplitude = 0;
    double Phase = 0;
    double Offset = 0;
    double ResidualRms = 0;   // what the fitted sine leaves unexplained
};
TSineFit FitSine(std::span<const float> aX, double aFrequency, double aRate);

// Magnitude of a Hann-windowed DFT of X at one frequency (Goertzel), for finding a tone's peak.
double HannMagnitude(std::span<const float> aX, double aFrequency, double aRate);

// X taken as a sine of the given frequency: the fitted sine's power over the residual power, in dB.
double SineSnrDb(std::span<const float> aX, double aFrequency, double aRate);

// Gain in dB of a sample-by-sample filter at one frequency: a unit sine goes through Process, and
// after Settle samples the next Measure outputs are fitted with a sine.
double ToneGainDb(const std::function<double(double)>& aProcess, double aFrequency, double aRate, int64_t aSettle,
                  int64_t aMeasure);

double MaxAbsDiff(std::span<const float> aA, std::span<const float> aB);

// Test recordings with a known clean version, interleaved stereo. Music: a changing chord of
// four harmonic notes, soft noise, a thump on every beat and a hi-hat on every off-beat, the
// channels a little apart. Speech: syllables of a voice (vowels from a pulse train at a gliding
// pitch through three formants, some led by hiss) with pauses, about -20 dBFS while speaking,
// the same in both channels.
std::vector<float> MusicLikeStereo(int64_t aFrames, int aRate);
std::vector<float> SpeechLikeStereo(int64_t aFrames, int aRate);

// Frames of Left and Right side by side, as long as the shorter.
std::vector<TStereoSample> StereoFrames(std::span<const float> aLeft, std::span<const float> aRight);
// Frames handed to Process in blocks of Length (the last one shorter), in place.
void ProcessInBlocks(std::span<TStereoSample> aFrames, size_t aLength,
                     const std::function<void(std::span<TStereoSample>)>& aProcess);
// The frames where A and B differ in either channel, over the shorter of the two.
size_t DifferingFrames(std::span<const TStereoSample> aA, std::span<const TStereoSample> aB);
