#pragma once
// The four read blocks of the uncompressed RIFF loaders: a sample is read from disk only when it
// lies outside all four, so a few readers alternating between positions stay cheap.
#include "dsp/StereoSample.h"

#include <array>
#include <cstdint>
#include <vector>

class TWavLoad;

class TWavLoadRiffReadBlocks {
public:
    static constexpr int64_t BlockBytes = 16384;

    // Converts Count frames of Stride bytes each into stereo frames.
    using TConverter = void (*)(const uint8_t* aData, int64_t aCount, int aStride, uint32_t aMask,
                                TStereoSample* aFrames);

    // Empties the blocks; each then holds a whole number of frames of Stride bytes.
    void Reset(int aStride);
    void Release();

    // Reads Count frames from byte Pos of the audio data through Convert and advances Pos.
    // Frames the file cannot deliver read as silence.
    void Read(TWavLoad& aLoader, int64_t& aPos, int64_t aCount, TConverter aConvert, uint32_t aMask,
              TStereoSample* aFrames);

private:
    struct TBlock {
        int64_t LastUse = 0;
        int64_t FirstByte = -1;
        int64_t LastByte = -1;
        std::vector<uint8_t> Data;
    };
    TBlock* Find(TWavLoad& aLoader, int64_t aPos);

    std::array<TBlock, 4> blocks;
    int current = 0;
    int64_t useCounter = 0;
    int stride = 1;
};
