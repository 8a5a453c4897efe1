/*
 * Turns 16-bit samples into 4-bit codes and back, in blocks that can each be decoded alone. Each
 * block stores a start step index and the first sample per channel; the block functions load these
 * into a TAdpcmState and run the remaining samples through the nibble coder in order. Encoder and
 * decoder change that state by the same arithmetic, so the encoder measures each difference
 * against the value the decoder will have reached. A change to the step table, the index table or
 * the rounding on one side alone would make the two drift apart.
 */
#include "audiofiles/AdpcmCodec.h"

#include <algorithm>
#include <cmath>

namespace {

// The steps run from 0 + 1 = 1 to 127 + 8064 = 8191. None is 0, so the encoder can divide by them.
std::array<int32_t, AdpcmStepCount> BuildAdpcmStepTable() noexcept
{
    std::array<int32_t, AdpcmStepCount> steps{};
    for (int i = 0; i < AdpcmStepCount; ++i)
        steps[size_t(i)] = int32_t(std::lrint(i + std::exp(i * std::log(8064.0) / 127)));
    return steps;
}

// The step times magnitude + 0.5, truncated.
int Delta(int aStep, int aMagnitude) noexcept { return aStep * (aMagnitude * 10 + 5) / 10; }

// Put together byte by byte, so neither the alignment of the block nor the byte order of the
// machine matters.
int16_t LeInt16(const uint8_t* p) noexcept { return int16_t(uint16_t(p[0] | p[1] << 8)); }
void PutLe16(uint8_t* p, int16_t v) noexcept
{
    p[0] = uint8_t(uint16_t(v));
    p[1] = uint8_t(uint16_t(v) >> 8);
}

}   // namespace

const std::array<int32_t, AdpcmStepCount>& AdpcmStepTable() noexcept
{
    static const std::array<int32_t, AdpcmStepCount> steps = BuildAdpcmStepTable();
    return steps;
}

// From index 0 and prediction 0, sample 5 has step 1 and magnitude 5; the delta is 55 / 10 = 5,
// the index goes to 3 and the code is 5. Sample 20 would be cut to magnitude 7: the prediction
// reaches only 7, but the index jumps to 8, so larger steps catch up.
uint8_t AdpcmEncodeNibble(int aSample, TAdpcmState& aState) noexcept
{
    const int step = AdpcmStepTable()[size_t(aState.Index)];
    int diff = aSample - aState.Predicted;
    const bool negative = diff < 0;
    diff = std::abs(diff);
    const int magnitude = std::min(diff / step, 7);
    const int delta = Delta(step, magnitude);
    aState.Predicted = std::clamp(negative ? aState.Predicted - delta : aState.Predicted + delta, -32768, 32767);
    aState.Index = std::clamp(aState.Index + AdpcmIndexTable[size_t(magnitude)], 0, AdpcmStepCount - 1);
    return uint8_t((negative ? 8 : 0) | magnitude);
}

int16_t AdpcmDecodeNibble(uint8_t aCode, TAdpcmState& aState) noexcept
{
    // The step is read before the index moves: the delta belongs to the old index, as in the
    // encoder.
    const int step = AdpcmStepTable()[size_t(aState.Index)];
    const int magnitude = aCode & 7;
    aState.Index = std::clamp(aState.Index + AdpcmIndexTable[size_t(magnitude)], 0, AdpcmStepCount - 1);
    const int delta = Delta(step, magnitude);
    aState.Predicted =
        std::clamp((aCode & 8) != 0 ? aState.Predicted - delta : aState.Predicted + delta, -32768, 32767);
    return int16_t(aState.Predicted);
}

int AdpcmEncodeMonoBlock(std::span<const int16_t, AdpcmMonoFrames> aSamples,
                         std::span<uint8_t, AdpcmBlockBytes> aBlock) noexcept
{
    // A start index above 127 is lowered to 127, and the next line stores the value really used,
    // so the decoder accepts the block.
    TAdpcmState s{std::min<int>(aBlock[0], AdpcmStepCount - 1), aSamples[0]};
    aBlock[0] = uint8_t(s.Index);
    PutLe16(&aBlock[1], aSamples[0]);
    // The loop ORs nibbles into these bytes, so old contents must be cleared first.
    std::fill(aBlock.begin() + 3, aBlock.end(), uint8_t(0));
    for (int i = 1; i < AdpcmMonoFrames; ++i) {
        const uint8_t code = AdpcmEncodeNibble(aSamples[size_t(i)], s);
        // The earlier sample takes the low nibble: samples 1 and 2 share byte 3. Sample 2041 is
        // alone in byte 1023, whose high nibble stays 0.
        aBlock[size_t(3 + (i - 1) / 2)] |= (i - 1) % 2 == 0 ? code : uint8_t(code << 4);
    }
    return s.Index;
}

bool AdpcmDecodeMonoBlock(std::span<const uint8_t, AdpcmBlockBytes> aBlock,
                          std::span<int16_t, AdpcmMonoFrames> aSamples) noexcept
{
    // The first nibble would otherwise look up a step beyond the end of the table.
    if (aBlock[0] >= AdpcmStepCount)
        return false;
    TAdpcmState s{aBlock[0], LeInt16(&aBlock[1])};
    aSamples[0] = int16_t(s.Predicted);
    for (int i = 1; i < AdpcmMonoFrames; ++i) {
        const uint8_t byte = aBlock[size_t(3 + (i - 1) / 2)];
        aSamples[size_t(i)] = AdpcmDecodeNibble((i - 1) % 2 == 0 ? byte & 15 : byte >> 4, s);
    }
    return true;
}

int AdpcmEncodeStereoBlock(std::span<const int16_t, 2 * AdpcmStereoFrames> aFrames,
                           std::span<uint8_t, AdpcmBlockBytes> aBlock) noexcept
{
    TAdpcmState left{std::min<int>(aBlock[0], AdpcmStepCount - 1), aFrames[0]};
    TAdpcmState right{std::min<int>(aBlock[1], AdpcmStepCount - 1), aFrames[1]};
    aBlock[0] = uint8_t(left.Index);
    aBlock[1] = uint8_t(right.Index);
    PutLe16(&aBlock[2], aFrames[0]);
    PutLe16(&aBlock[4], aFrames[1]);
    for (int f = 1; f < AdpcmStereoFrames; ++f) {
        const uint8_t l = AdpcmEncodeNibble(aFrames[size_t(2 * f)], left);
        const uint8_t r = AdpcmEncodeNibble(aFrames[size_t(2 * f + 1)], right);
        // One byte a frame, left in the low nibble, from byte 6 for frame 1 to byte 1023 for frame
        // 1018. Each byte is assigned whole, so no clearing is needed here.
        aBlock[size_t(5 + f)] = uint8_t(l | r << 4);
    }
    return left.Index | right.Index << 8;
}

bool AdpcmDecodeStereoBlock(std::span<const uint8_t, AdpcmBlockBytes> aBlock,
                            std::span<int16_t, 2 * AdpcmStereoFrames> aFrames) noexcept
{
    if (aBlock[0] >= AdpcmStepCount || aBlock[1] >= AdpcmStepCount)
        return false;
    TAdpcmState left{aBlock[0], LeInt16(&aBlock[2])};
    TAdpcmState right{aBlock[1], LeInt16(&aBlock[4])};
    aFrames[0] = int16_t(left.Predicted);
    aFrames[1] = int16_t(right.Predicted);
    for (int f = 1; f < AdpcmStereoFrames; ++f) {
        const uint8_t byte = aBlock[size_t(5 + f)];
        aFrames[size_t(2 * f)] = AdpcmDecodeNibble(byte & 15, left);
        aFrames[size_t(2 * f + 1)] = AdpcmDecodeNibble(byte >> 4, right);
    }
    return true;
}

int64_t AdpcmDataSize(int64_t aFrames, bool aStereo) noexcept
{
    const int64_t perBlock = aStereo ? AdpcmStereoFrames : AdpcmMonoFrames;
    // Rounds up to whole blocks: 2,042 mono frames take 1,024 bytes and 2,043 take 2,048. Zero or
    // negative counts give 0.
    return AdpcmBlockBytes * ((std::max<int64_t>(aFrames, 0) + perBlock - 1) / perBlock);
}
