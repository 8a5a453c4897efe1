/*
 * Serves frames of uncompressed files through the read blocks, using the conversion Accept chose
 * at Open.
 */
#include "audiofiles/WavLoadRiffUncompressed.h"

#include <algorithm>

bool TWavLoadRiffUncompressed::Open(const std::string& aFileName)
{
    if (!TWavLoadRiff::Open(aFileName))
        return false;
    // Accept judges the header fields, so the base class must have parsed the file before.
    convert = Accept();
    if (!convert)
        return false;
    blocks.Reset(FBlockAlign);
    framePos = 0;
    bytePos = 0;
    return true;
}

void TWavLoadRiffUncompressed::Close()
{
    blocks.Release();
    convert = nullptr;
    TWavLoadRiff::Close();
}

void TWavLoadRiffUncompressed::SetPosition(int64_t aFrame)
{
    if (!IsOpen())
        return;
    // No upper clamp: a position past the end is kept, and ReadSamples then delivers no frames.
    framePos = std::max<int64_t>(aFrame, 0);
    bytePos = framePos * FBlockAlign;
}

int64_t TWavLoadRiffUncompressed::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    if (!IsOpen())
        return 0;
    const int64_t n = std::min(aCount, FNumSamples - framePos);
    if (n <= 0)
        return n;
    // Read advances bytePos itself; framePos follows below, which keeps bytePos equal to framePos
    // * FBlockAlign.
    blocks.Read(*this, bytePos, n, convert, ValidBitsMask(), aBuffer);
    framePos += n;
    return n;
}

void TWavLoadRiffUncompressed::ReadSample(TStereoSample& aFrame)
{
    if (ReadSamples(&aFrame, 1) != 1)
        aFrame = {0, 0};
}
