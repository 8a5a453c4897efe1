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
    using TConverter = void (*)(const uint8_t* Data, int64_t Count, int Stride, uint32_t Mask, TStereoSample* Frames);

    // Empties the blocks; each then holds a whole number of frames of Stride bytes.
    void Reset(int Stride);
    void Release();

    // Reads Count frames from byte Pos of the audio data through Convert and advances Pos.
    // Frames the file cannot deliver read as silence.
    void Read(TWavLoad& Loader, int64_t& Pos, int64_t Count, TConverter Convert, uint32_t Mask, TStereoSample* Frames);

private:
    struct TBlock {
        int64_t LastUse = 0;
        int64_t FirstByte = -1;
        int64_t LastByte = -1;
        std::vector<uint8_t> Data;
    };
    TBlock* Find(TWavLoad& Loader, int64_t Pos);

    std::array<TBlock, 4> blocks;
    int current = 0;
    int64_t useCounter = 0;
    int stride = 1;
};
