/*
 * Turns one channel's floats into integers: optional dither is added, the sum is converted at the
 * set width, and with shaping the error made is added to the next sample. SetBits prepares the
 * noise size and the clipping limits that Quantize relies on, so it comes first.
 */
#include "audiofiles/WavQuantizer.h"

#include "dsp/StereoSample.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TWavQuantizer::SetBits(int aValue) noexcept
{
    bits = aValue;
    const int exponent = std::clamp(aValue, 2, 32) - 1;
    // One step at the width, times 1.1: for 16 bits the exponent is 15 and the result 1.1 / 32767.
    amplitude = 1.1f / float(std::ldexp(1.0, exponent) - 1.0);
    switch (bits) {
    case 16:
        lowest = Back(-32768);
        highest = Back(32767);
        break;
    case 24:
        lowest = Back(-8388608);
        highest = Back(8388607);
        break;
    case 32:
        lowest = Back(std::numeric_limits<int32_t>::min());
        highest = Back(std::numeric_limits<int32_t>::max());
        break;
    default:
        lowest = Back(0);
        highest = Back(255);
        break;
    }
}

float TWavQuantizer::Back(int32_t aQ) const noexcept
{
    switch (bits) {
    case 16:
        return SmallIntToSample(int16_t(aQ));
    case 24:
        return Int24ToSample(aQ);
    case 32:
        return IntToSample(aQ);
    default:
        return ByteToSample(uint8_t(aQ));
    }
}

int32_t TWavQuantizer::Quantize(float aX) noexcept
{
    const bool shaping = dither && noiseShaping;
    const float v = shaping ? aX + error : aX;
    float w = v;
    if (dither) {
        TArvRandom& r = Random();
        // Two draws between 0 and 1, less 1, gather around 0; a single draw, doubled, spreads
        // evenly from -1 to 1.
        const double d =
            noiseType == TWavQuantizerNoiseType::ntTriangleNoise ? r.Next() + r.Next() - 1.0 : (r.Next() - 0.5) * 2.0;
        w = float(v + d * amplitude);
    }
    int32_t q;
    switch (bits) {
    case 16:
        q = SampleToSmallInt(w);
        break;
    case 24:
        q = SampleToInt24(w);
        break;
    case 32:
        q = SampleToInt(w);
        break;
    default:
        q = SampleToByte(w);
        break;
    }
    if (shaping) {
        // Only the rounding error goes round the loop: what clipping cut off is gone for good,
        // or a loud passage would keep the output at full scale long after it ended.
        const float clipped = w - std::clamp(w, lowest, highest);
        // With v = w = 1.5 and highest near 1, clipped is 0.5 and the carried error about 0.
        error = v - Back(q) - clipped;
        // A NaN or infinite input would otherwise stay in the error and spoil the samples after
        // it.
        if (!std::isfinite(error))
            error = 0;
    }
    return q;
}

float TWavQuantizer::QuantizeToFloat(float aX) noexcept { return Back(Quantize(aX)); }
