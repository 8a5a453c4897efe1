/*
 * Collects frames as raw 32-bit floats in floatBuffer and hands them to WriteData when there is no
 * room for another frame. Open first fixes the layout for mono or stereo. FNumSamples counts
 * frames as soon as they are buffered, so FlushBlock has to take them back when a write fails.
 */
#include "audiofiles/WavSaveRiffFloat.h"

#include <algorithm>
#include <bit>

static_assert(std::endian::native == std::endian::little, "samples are written as they lie in memory");

TWavSaveRiffFloat::TWavSaveRiffFloat() : floatBuffer(size_t(FloatBufferSize))
{
    FFormatType = 3;
    FBitsPerSample = 32;
    FBlockAlign = 4;
    FFloat = true;
}

bool TWavSaveRiffFloat::Open(const std::string& aFileName)
{
    // Whatever width was asked for, the samples are 32-bit floats.
    FFormatType = 3;
    FBitsPerSample = 32;
    FFloat = true;
    FBlockAlign = FStereo ? 8 : 4;
    FSamplesPerBlock = 1;
    floatCount = 0;
    return TWavSaveRiff::Open(aFileName);
}

bool TWavSaveRiffFloat::WriteSamples(const TStereoSample* aBuffer, int64_t aCount)
{
    if (!IsOpen())
        return false;
    const int channels = FStereo ? 2 : 1;
    while (aCount > 0) {
        if (floatCount + channels > FloatBufferSize && !FlushBlock())
            return false;
        // 10000 stereo frames into an empty buffer go as 8192 first (16384 / 2), then 1808 after a
        // flush.
        const int64_t n = std::min(aCount, (FloatBufferSize - floatCount) / channels);
        float* out = floatBuffer.data() + floatCount;
        if (channels == 2) {
            // Needs Left and Right to be adjacent floats with nothing between frames.
            std::copy_n(reinterpret_cast<const float*>(aBuffer), n * 2, out);
        } else {
            for (int64_t i = 0; i < n; ++i)
                out[i] = aBuffer[i].Left;
        }
        floatCount += n * channels;
        FNumSamples += n;
        aBuffer += n;
        aCount -= n;
    }
    return true;
}

bool TWavSaveRiffFloat::FlushBlock()
{
    if (floatCount == 0)
        return true;
    const bool ok = WriteData(floatBuffer.data(), floatCount * 4);
    if (!ok)
        FNumSamples -= floatCount / (FStereo ? 2 : 1);
    floatCount = 0;
    return ok;
}
