#pragma once
// Sample-rate converter for streams of stereo frames or mono floats: a six-point natural spline
// over an 8-frame history per channel, a Chebyshev low-pass against aliasing and a tiny dither when
// the rate goes up. Every call takes any number of frames and keeps its phase between calls.
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>

#include "dsp/IIRFilter.h"
#include "dsp/StereoSample.h"
#include "dsp/WavSpline.h"

class TWavResample {
public:
    bool Stereo() const noexcept { return stereo; }
    int FromFrequency() const noexcept { return fromFrequency; }
    int ToFrequency() const noexcept { return toFrequency; }
    bool AntiAlias() const noexcept { return antiAlias; }
    double CutoffFactor() const noexcept { return cutoffFactor; }
    int Tag() const noexcept { return tag; }   // free for the caller's use

    // Set these, then Init before the first Process (and again for a new stream or new rates).
    void SetStereo(bool aValue) noexcept { stereo = aValue; }
    void SetFromFrequency(int aHz) noexcept { fromFrequency = aHz; }
    void SetToFrequency(int aHz) noexcept { toFrequency = aHz; }
    void SetAntiAlias(bool aValue) noexcept { antiAlias = aValue; }
    void SetCutoffFactor(double aValue) noexcept { cutoffFactor = aValue; }   // multiplies the corner
    void SetTag(int aValue) noexcept { tag = aValue; }

    void Init();

    // Converts input frames into Output and returns the frames written, never more than
    // Output.size(). About Input.size() * To / From + 1 frames fall due; when Output cannot take
    // all of a frame's results, conversion stops before that frame, and InputUsed (when given)
    // tells how many input frames were taken. A mono conversion copies left into right.
    int64_t Process(std::span<const TStereoSample> aInput, std::span<TStereoSample> aOutput,
                    int64_t* aInputUsed = nullptr) noexcept;
    // The same on one channel of floats (channel 0's history and filter).
    int64_t ProcessMono(std::span<const float> aInput, std::span<float> aOutput,
                        int64_t* aInputUsed = nullptr) noexcept;

    // The anti-alias filter of a channel; none without AntiAlias (or for the second of a mono one).
    const TIIRFilter* Filter(int aChannel) const noexcept;

private:
    // One frame's samples, a channel per lane (a mono run leaves the second at 0): both channels
    // go through the spline and the filter in the same instructions, each lane rounded as alone.
    using TLanes = double __attribute__((vector_size(16)));

    // The anti-alias filter's direct form run on both channels at once, each history a straight
    // run (every entry written twice, Span apart) so that the sums read it without wrapping.
    struct TFilterRun {
        static constexpr int Span = TIIRFilter::MaxOrder + 1;
        int order = 0;
        std::array<double, Span> b{}, a{};
        std::array<TLanes, 2 * Span> xs{}, ys{};
        int head = 0;

        TLanes Process(TLanes v) noexcept;
    };

    template <int Channels, class TRead, class TWrite>
    int64_t Convert(int64_t aCount, int64_t aCapacity, TRead aRead, TWrite aWrite, int64_t* aUsed) noexcept;
    void Push(const TLanes& aFrame) noexcept;
    TLanes Interpolated() const noexcept;
    double Dither() noexcept;

    bool stereo = true;
    int fromFrequency = 44100;
    int toFrequency = 44100;
    bool antiAlias = true;
    double cutoffFactor = 1.0;
    int tag = 0;
    bool upsampling = false;
    std::array<std::optional<TIIRFilter>, 2> filters;
    bool filtering = false;
    TFilterRun filterRun;
    // The last 8 frames as a ring, each also written 8 further on: the six the spline takes,
    // 8th- to 3rd-newest, always lie in a straight run from the position on.
    std::array<TLanes, 16> history{};
    int position = 0;
    double step = 1.0;
    double phase = 0.0;
    double ditherAmplitude = 1.5 / 8388608.0;   // 1.5 * 2^-23
    std::minstd_rand random;
};
