/*
 * Turns mono or interleaved stereo floats into finished ZOD frames and maps bit rates to cut-offs
 * and sub-band counts. The setters store their value and then go through UpdateBudget, which works
 * out the bits of a frame and of a step and restarts the running totals. EncodeFrame sends each
 * step through its channel's transform and the step encoder into one bit stream, then patches the
 * byte count into the head. At a constant rate, unspent bits pass to the frame's later steps, and
 * padding follows from totals kept across frames.
 */
#include "audiofiles/zod/ZodFrameEncoder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MinKbps = 16, MaxKbps = 512, KbpsStep = 16;
constexpr int MinSteps = 2;
constexpr int HeadBits = 8 * (ZodFrameHeadBytes + 2);   // magic, byte count and flags
constexpr int SizeFieldBit = 32;

// Rate thresholds in kbps and the cut-off in Hz that each allows.
struct TCutOff {
    int Kbps;
    int Hz;
};
// Rows must rise in kbps, since the lookup walks down from the last row and stops at the first one
// not above the rate.
constexpr std::array<TCutOff, 17> CutOffs = {{{16, 4000},
                                              {32, 5000},
                                              {48, 6000},
                                              {56, 7000},
                                              {64, 8000},
                                              {80, 10000},
                                              {96, 12000},
                                              {112, 14000},
                                              {128, 15000},
                                              {144, 16000},
                                              {160, 17000},
                                              {192, 18000},
                                              {208, 19000},
                                              {224, 20000},
                                              {256, 21000},
                                              {272, 22000},
                                              {288, 23000}}};

// Bits of a frame of Steps steps at a constant rate, its head included.
int64_t FrameBits(int aKbps, int aSteps, int32_t aFrequency, bool aStereo)
{
    const int samplesPerStep = aStereo ? TZodTransform::StepSize / 2 : TZodTransform::StepSize;
    return std::llrint(double(aKbps) * 1000.0 * aSteps * samplesPerStep / double(std::max(aFrequency, 1)));
}

}   // namespace

int ZodLowpassForBitrate(int aKbps, bool aStereo)
{
    // A stereo rate of 100 stops at the 96 row and gives 12000 Hz; a mono rate of 64 counts as 128
    // and gives 15000 Hz. Rates below 16 end on the first row.
    const int k = aStereo ? aKbps : 2 * aKbps;
    size_t row = CutOffs.size();
    while (row > 1 && CutOffs[row - 1].Kbps > k)
        --row;
    return CutOffs[row > 0 ? row - 1 : 0].Hz;
}

int ZodSubBandsForLowpass(int32_t aFrequency, int aLowpass)
{
    const double half = std::max(aFrequency, 2) / 2.0;
    // 15000 Hz at a frequency of 44100 gives 15000 / 22050 * 32 = 21.8, so 22 bands.
    return std::clamp(int(std::lrint(aLowpass / half * TZodSubBand::Bands)), 1, TZodSubBand::Bands);
}

int ZodSubBandsForBitrate(int32_t aFrequency, int aKbps, bool aStereo)
{
    return ZodSubBandsForLowpass(aFrequency, ZodLowpassForBitrate(aKbps, aStereo));
}

TZodFrameEncoder::TZodFrameEncoder(bool aStereoCapable) : stereoCapable(aStereoCapable)
{
    encoder.SetFrequency(flags.Frequency);
    UpdateBudget();
}

void TZodFrameEncoder::SetFrequency(int32_t aValue)
{
    flags.Frequency = std::max(aValue, 1);
    encoder.SetFrequency(flags.Frequency);
    UpdateBudget();
}

void TZodFrameEncoder::SetStereo(bool aValue)
{
    flags.Stereo = aValue && stereoCapable;
    UpdateBudget();
}

void TZodFrameEncoder::Setkbps(int aValue)
{
    flags.kbps = std::clamp(aValue / KbpsStep * KbpsStep, MinKbps, MaxKbps);
    UpdateBudget();
}

void TZodFrameEncoder::SetFullRate(bool aValue)
{
    flags.FullRate = aValue;
    encoder.SetFullRate(aValue);
    UpdateBudget();
}

void TZodFrameEncoder::SetVBR(bool aValue)
{
    flags.VBR = aValue;
    encoder.SetVBR(aValue);
    UpdateBudget();
}

void TZodFrameEncoder::SetNumSubBands(int aValue)
{
    if (aValue != encoder.BandCount())
        encoder.SetBandCount(aValue);
    UpdateBudget();
}

void TZodFrameEncoder::SetStepsPerFrame(int aValue)
{
    // An even count gives both channels of a stereo frame the same number of steps: 7 becomes 6,
    // and 1 becomes 0 and is then raised to 2.
    flags.StepsPerFrame = std::clamp(aValue / 2 * 2, MinSteps, ZodMaxStepsPerFrame);
    UpdateBudget();
}

int TZodFrameEncoder::MaxConstantKbps(int32_t aFrequency, bool aStereo)
{
    // One byte to spare: the padding rounds the running total to whole bytes.
    int k = MaxKbps;
    while (k > MinKbps && FrameBits(k, ZodMaxStepsPerFrame, aFrequency, aStereo) > 8 * (ZodMaxEncodedFrameBytes - 1))
        k -= KbpsStep;
    return k;
}

void TZodFrameEncoder::UpdateBudget()
{
    frameBudget = int(FrameBits(flags.kbps, flags.StepsPerFrame, flags.Frequency, flags.Stereo)) - HeadBits;
    stepBudget = int(std::lrint(double(frameBudget) / flags.StepsPerFrame));
    encoder.SetBitRate(stepBudget);
    // The padding target prices all samples in the totals at the current rate and frequency, so
    // totals from earlier settings would make it wrong.
    bitsWritten = 0;
    samplesCoded = 0;
}

void TZodFrameEncoder::Reset() noexcept
{
    for (TZodTransform& t : transforms)
        t.Reset();
    bitsWritten = 0;
    samplesCoded = 0;
}

int TZodFrameEncoder::EncodeFrame(std::span<const float> aSamples, std::span<uint8_t> aOut)
{
    const int channels = Channels();
    if (aSamples.size() < size_t(FrameSamples() * channels) || aOut.size() < size_t(ZodMaxEncodedFrameBytes))
        return 0;
    // Cutting the buffer to the limit, even when the caller gives more, keeps the byte count
    // within its 16 bits.
    const std::span<uint8_t> out = aOut.first(size_t(ZodMaxEncodedFrameBytes));
    stream.SetBuffer(out);
    for (const uint8_t m : ZodFrameMagic)
        stream.WriteBits(m, 8);
    stream.WriteBits(0, 16);   // the byte count, filled in at the end
    stream.WriteBits(flags.Pack(), 16);

    int64_t remainingBits = frameBudget;
    int remainingSteps = flags.StepsPerFrame;
    int t = 0;
    for (int s = 0; s < flags.StepsPerFrame; ++s) {
        // Stereo steps alternate between the channels, and t moves on only after the second, so
        // both steps of a pair start at the same sample frame.
        const int c = flags.Stereo && s % 2 == 1 ? 1 : 0;
        TZodTransform& transform = transforms[size_t(c)];
        transform.SetInterleaved(flags.Stereo);
        transform.ForwardTransform(aSamples.subspan(size_t(t * channels)));
        // Shares what is left evenly among the steps still to come: of 1600 bits for 4 steps the
        // first is offered 400; if it uses 300, the next is offered 1300 / 3 = 433.
        if (!flags.VBR)
            encoder.SetBitRate(int(std::llrint(double(remainingBits) / remainingSteps)));
        encoder.SetSpectrum(transform.Coefficients());
        if (callbacks[size_t(c)])
            callbacks[size_t(c)](*this, transform.Coefficients());
        const size_t before = stream.Position();
        encoder.CodeStep(stream);
        if (!flags.VBR) {
            remainingBits -= int64_t(stream.Position() - before);
            --remainingSteps;
        }
        if (!flags.Stereo || c == 1)
            t += TZodTransform::StepSize;
    }
    stream.ByteAlign();
    samplesCoded += t;
    bitsWritten += int64_t(stream.Position());

    if (!flags.VBR && !flags.FullRate) {
        // Zero bytes up to the nominal rate of all coded so far; a frame that overspent is not
        // made up for. The frame never grows past its limit, whatever the rate asks.
        const int64_t target = std::llrint(double(samplesCoded) / flags.Frequency * flags.kbps * 1000.0);
        const int64_t room = ZodMaxEncodedFrameBytes - int64_t(stream.Position() / 8);
        // Whole bytes only; a remainder of up to 7 bits stays in the totals and counts towards the
        // next frame.
        const int64_t pad = std::clamp<int64_t>((target - bitsWritten) / 8, 0, room);
        // The zeros bypass the stream, so its position has to be moved past them for the byte
        // count to include them.
        std::fill_n(out.begin() + int64_t(stream.Position() / 8), pad, uint8_t(0));
        stream.Seek(stream.Position() + size_t(pad) * 8);
        bitsWritten += pad * 8;
    }

    const size_t end = stream.Position();
    stream.Seek(SizeFieldBit);
    // Counts the bytes behind the count field, the flags included.
    stream.WriteBits(uint32_t(end / 8 - ZodFrameHeadBytes), 16);
    stream.Seek(end);
    return int(end / 8);
}
