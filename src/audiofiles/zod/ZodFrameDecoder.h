#pragma once
// Decodes whole ZOD frames into float samples. The inverse transform crossfades with the block
// before, so frames decode correctly only in order, or after Reset at the start of a file.
#include "audiofiles/zod/ZodBitstream.h"
#include "audiofiles/zod/ZodDecoder.h"
#include "audiofiles/zod/ZodFrame.h"
#include "audiofiles/zod/ZodTransform.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

class TZodFrameDecoder {
public:
    // Samples of one frame at most: 16 steps of 1,952 mono samples, or 8 of each stereo channel.
    static constexpr int MaxFrameValues = ZodMaxStepsPerFrame * TZodTransform::StepSize;

    // Called for each step of its channel with the decoded spectrum, before the inverse transform.
    using TSpectrumCallback = std::function<void(TZodFrameDecoder&, std::span<const float, TZodDecoder::SpectrumSize>)>;

    // Decodes the frame in Data (head and the N bytes behind it) into Out: interleaved stereo
    // floats, or one float per mono sample. Returns the sample frames written; 0, writing
    // nothing, when Data does not begin with the magic or Out cannot take the frame. A frame
    // whose steps are corrupt decodes as silence of its full length, and Corrupt() says so.
    int DecodeFrame(std::span<const uint8_t> aData, std::span<float> aOut);
    // Starts afresh, as at the beginning of a file.
    void Reset() noexcept;

    void SetSpectrumCallback(int aChannel, TSpectrumCallback aCallback)
    {
        callbacks[size_t(aChannel)] = std::move(aCallback);
    }
    TZodDecoder& Decoder() noexcept { return decoder; }

    // What the frame decoded last said of itself.
    const TZodFrameFlags& Flags() const noexcept { return flags; }
    int32_t Frequency() const noexcept { return flags.Frequency; }
    bool Stereo() const noexcept { return flags.Stereo; }
    int kbps() const noexcept { return flags.kbps; }
    bool VBR() const noexcept { return flags.VBR; }
    bool FullRate() const noexcept { return flags.FullRate; }
    int StepsPerFrame() const noexcept { return flags.StepsPerFrame; }
    bool Corrupt() const noexcept { return corrupt; }

private:
    TZodBitStream stream;
    TZodDecoder decoder;
    std::array<TZodTransform, 2> transforms{TZodTransform(0), TZodTransform(1)};
    std::array<TSpectrumCallback, 2> callbacks;
    TZodFrameFlags flags;
    bool corrupt = false;
};
