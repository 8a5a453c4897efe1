#pragma once
// Turns float samples into integer samples of a given width for the savers, optionally with
// dither noise of +-1.1 steps and first-order noise shaping. One object per channel: the carried
// error belongs to the channel's sample sequence.
#include "audiofiles/ArvRandom.h"

#include <cstdint>

enum class TWavQuantizerNoiseType { ntWhiteNoise, ntTriangleNoise };

class TWavQuantizer {
public:
    TWavQuantizer() noexcept { SetBits(16); }

    bool NoiseShaping() const noexcept { return noiseShaping; }
    bool Dither() const noexcept { return dither; }
    int Bits() const noexcept { return bits; }
    TWavQuantizerNoiseType NoiseType() const noexcept { return noiseType; }
    float Amplitude() const noexcept { return amplitude; }
    float Error() const noexcept { return error; }

    void SetBits(int aValue) noexcept;
    void SetNoiseShaping(bool aValue) noexcept
    {
        noiseShaping = aValue;
        error = 0;
    }
    void SetDither(bool aValue) noexcept { dither = aValue; }
    void SetNoiseType(TWavQuantizerNoiseType aValue) noexcept { noiseType = aValue; }
    // The generator of the dither noise; it must outlive the object. Without one, the noise comes
    // from the program's generator of the thread that quantises.
    void SetRandom(TArvRandom& aRandom) noexcept { random = &aRandom; }
    void Reset() noexcept { error = 0; }

    // The integer sample for Bits: 16, 24 (in the low three bytes) or 32 bits signed; any other
    // width gives 8-bit unsigned.
    int32_t Quantize(float aX) noexcept;
    // Quantize, turned back into a float by the inverse conversion of the same width.
    float QuantizeToFloat(float aX) noexcept;

private:
    float Back(int32_t aQ) const noexcept;
    TArvRandom& Random() const noexcept { return random ? *random : ProgramRandom(); }

    bool noiseShaping = false;
    bool dither = false;
    int bits = 16;
    TWavQuantizerNoiseType noiseType = TWavQuantizerNoiseType::ntTriangleNoise;
    float amplitude = 0;
    float error = 0;
    float lowest = -1, highest = 1;   // the float range the width can represent
    // Not bound at construction: a quantiser made on one thread and run on another would draw
    // from the first thread's generator while that thread draws too.
    TArvRandom* random = nullptr;
};
