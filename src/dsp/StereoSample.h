#pragma once
// One stereo frame of the sample store and the conversions between frames and integer PCM.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct TStereoSample {
    float Left;
    float Right;
};
static_assert(sizeof(TStereoSample) == 8, "frames are packed: left, right");

constexpr TStereoSample StereoSample(float aLeft, float aRight) noexcept { return {aLeft, aRight}; }

// Process(Left, Right) over the frames in runs of at most Run, each channel in an array of its
// own, the results put back; without Stereo the left result goes to both sides.
template <size_t Run, class TProcess>
void ProcessChannelsApart(std::span<TStereoSample> aFrames, bool aStereo, TProcess&& aProcess)
{
    for (size_t at = 0; at < aFrames.size(); at += Run) {
        const std::span<TStereoSample> frames = aFrames.subspan(at, std::min(Run, aFrames.size() - at));
        const size_t n = frames.size();
        std::array<float, Run> left, right;
        for (size_t j = 0; j < n; ++j) {
            left[j] = frames[j].Left;
            right[j] = frames[j].Right;
        }
        aProcess(std::span(left).first(n), std::span(right).first(n));
        for (size_t j = 0; j < n; ++j)
            frames[j] = {left[j], aStereo ? right[j] : left[j]};
    }
}

// Integer PCM to float: 8-bit is unsigned around 128; 24-bit sits in the low three bytes.
float ByteToSample(uint8_t x) noexcept;
float SmallIntToSample(int16_t x) noexcept;
float Int24ToSample(int32_t x) noexcept;
float IntToSample(int32_t x) noexcept;

// Float to integer PCM: clipped to the range, halves to even, NaN becomes silence.
uint8_t SampleToByte(float x) noexcept;
int16_t SampleToSmallInt(float x) noexcept;
int32_t SampleToInt24(float x) noexcept;
int32_t SampleToInt(float x) noexcept;

// Whole runs of samples at a time, four a step, for the paths that move an hour of 16-bit PCM:
// Out[i] = float(In[i]) * Scale, and Out holds SampleToSmallInt(In[i]) as little-endian 16-bit
// PCM, bit for bit what the single conversions give.
void SmallIntsToFloats(const int16_t* aIn, size_t aCount, float aScale, float* aOut) noexcept;
void SamplesToPcm16(const float* aIn, size_t aCount, uint8_t* aOut) noexcept;

// Interleaved little-endian PCM into frames; returns the frames written. Channels beyond two are
// skipped, a mono source fills both sides; widths outside 8..32 bits or no channels give 0.
int64_t PcmToStereoSamples(const void* aData, int64_t aByteCount, int aBits, int aChannels,
                           TStereoSample* aFrames) noexcept;

// Frames into interleaved PCM of Channels (1 or 2) channels; writes never pass MaxBytes.
// Returns the bytes written.
int64_t StereoSamplesToPcm(const TStereoSample* aFrames, int64_t aFrameCount, int aBits, int aChannels, void* aDest,
                           int64_t aMaxBytes) noexcept;

// In place: Count frames become Count floats (the mix) packed at the start of the buffer.
void StereoToMono(TStereoSample* aFrames, int64_t aCount) noexcept;
// In place: Count floats at the start of a buffer of Count frames become Count frames.
void MonoToStereo(TStereoSample* aBuffer, int64_t aCount) noexcept;
