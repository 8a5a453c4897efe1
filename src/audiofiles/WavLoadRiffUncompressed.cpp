#include "audiofiles/WavLoadRiffUncompressed.h"

#include <algorithm>

bool TWavLoadRiffUncompressed::Open(const std::string& FileName)
{
    if (!TWavLoadRiff::Open(FileName))
        return false;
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

void TWavLoadRiffUncompressed::SetPosition(int64_t Frame)
{
    if (!IsOpen())
        return;
    framePos = std::max<int64_t>(Frame, 0);
    bytePos = framePos * FBlockAlign;
}

int64_t TWavLoadRiffUncompressed::ReadSamples(TStereoSample* Buffer, int64_t Count)
{
    if (!IsOpen())
        return 0;
    const int64_t n = std::min(Count, FNumSamples - framePos);
    if (n <= 0)
        return n;
    blocks.Read(*this, bytePos, n, convert, ValidBitsMask(), Buffer);
    framePos += n;
    return n;
}

void TWavLoadRiffUncompressed::ReadSample(TStereoSample& Frame)
{
    if (ReadSamples(&Frame, 1) != 1)
        Frame = {0, 0};
}
