#pragma once
// Codes whole ZOD frames from float samples: the head, then StepsPerFrame steps sharing the
// frame's bit budget, and at a constant bit rate zero bytes that keep the stream at its nominal
// rate over its whole length.
#include "audiofiles/zod/ZodBitstream.h"
#include "audiofiles/zod/ZodEncoder.h"
#include "audiofiles/zod/ZodFrame.h"
#include "audiofiles/zod/ZodTransform.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

// Bytes a written frame never exceeds, whatever the rate asks for: its count N and a 64 KB
// buffer both hold it.
inline constexpr int ZodMaxEncodedFrameBytes = 0xFFFF;

// The cut-off in Hz that the bit rate allows; a mono stream counts double its rate.
int ZodLowpassForBitrate(int aKbps, bool aStereo);
// The number of sub-bands (1..32) that reach Lowpass Hz at Frequency. The settings page, the
// codec test and the saver all turn a cut-off into bands through this one routine, so that a
// cut-off chosen for one rate codes the same bands wherever it is used.
int ZodSubBandsForLowpass(int32_t aFrequency, int aLowpass);
// The sub-bands that reach the cut-off the bit rate allows.
int ZodSubBandsForBitrate(int32_t aFrequency, int aKbps, bool aStereo);

class TZodFrameEncoder {
public:
    // Called for each step of its channel with the spectrum about to be coded.
    using TSpectrumCallback = std::function<void(TZodFrameEncoder&, std::span<const float, TZodDecoder::SpectrumSize>)>;

    // Stereo can be switched on later only on a stereo-capable encoder.
    explicit TZodFrameEncoder(bool aStereoCapable);

    // Each setter renews the budgets and clears the running totals.
    int32_t Frequency() const noexcept { return flags.Frequency; }
    void SetFrequency(int32_t aValue);
    bool Stereo() const noexcept { return flags.Stereo; }
    void SetStereo(bool aValue);
    // Rounded down to a multiple of 16, limited to 16..512.
    int kbps() const noexcept { return flags.kbps; }
    void Setkbps(int aValue);
    bool FullRate() const noexcept { return flags.FullRate; }
    void SetFullRate(bool aValue);
    bool VBR() const noexcept { return flags.VBR; }
    void SetVBR(bool aValue);
    int NumSubBands() const noexcept { return encoder.BandCount(); }
    void SetNumSubBands(int aValue);
    // Rounded down to an even number, limited to 2..16.
    int StepsPerFrame() const noexcept { return flags.StepsPerFrame; }
    void SetStepsPerFrame(int aValue);

    // The largest kbps whose constant-rate frames of 16 steps stay within ZodMaxEncodedFrameBytes.
    static int MaxConstantKbps(int32_t aFrequency, bool aStereo);

    // Bits of a frame after its head, and of one step.
    int FrameBudget() const noexcept { return frameBudget; }
    int StepBudget() const noexcept { return stepBudget; }
    // Since the last Reset or setting: bits written and sample frames coded.
    int64_t BitsWritten() const noexcept { return bitsWritten; }
    int64_t SamplesCoded() const noexcept { return samplesCoded; }
    // Sample frames one frame takes.
    int FrameSamples() const noexcept { return flags.StepsPerFrame / Channels() * TZodTransform::StepSize; }

    // Starts afresh, as at the beginning of a file: transforms and running totals cleared.
    void Reset() noexcept;

    // Codes one frame of FrameSamples() sample frames from Samples (interleaved stereo floats, or
    // one float per mono sample) into Out and returns its size in bytes; 0, writing nothing, when
    // Samples holds less or Out cannot take ZodMaxEncodedFrameBytes.
    int EncodeFrame(std::span<const float> aSamples, std::span<uint8_t> aOut);

    void SetSpectrumCallback(int aChannel, TSpectrumCallback aCallback)
    {
        callbacks[size_t(aChannel)] = std::move(aCallback);
    }
    TZodEncoder& Encoder() noexcept { return encoder; }

private:
    int Channels() const noexcept { return flags.Stereo ? 2 : 1; }
    void UpdateBudget();

    const bool stereoCapable;
    std::array<TZodTransform, 2> transforms{TZodTransform(0), TZodTransform(1)};
    TZodEncoder encoder;
    TZodBitStream stream;
    TZodFrameFlags flags{.StepsPerFrame = ZodMaxStepsPerFrame, .kbps = 256, .Frequency = 44100};
    int frameBudget = 0;
    int stepBudget = 0;
    int64_t bitsWritten = 0;
    int64_t samplesCoded = 0;
    std::array<TSpectrumCallback, 2> callbacks;
};
