#pragma once
// The program's own transposer: three read heads sweep a delay line a third of a segment apart,
// each read through a six-point spline and faded in and out by a raised cosine. Ratios 0.5..2.
#include "effects/transposer/WavTransposeBase.h"

#include <vector>

class TWavTransposer final : public TWavTransposerBase {
public:
    static constexpr double MinRatio = 0.5, MaxRatio = 2.0;

    TWavTransposer();

    // Limited to MinRatio..MaxRatio; a new value rebuilds the segment. Not finite or <= 0: kept.
    void SetRatio(double aRatio) override;
    // A rate below 1 counts as 1; the segment is rebuilt for it.
    void SetFrequency(int aRate) override;
    // 2L + 3: the delay of the path at ratio 1, where the output is the input exactly.
    int GetSampleDelay() const override;
    void Reset() override;
    float ProcessSample(float x) override;
    float DelaySample(float x) override;

    // The segment length L in samples.
    int SegmentLength() const noexcept { return segmentLength; }

private:
    void Rebuild();
    void Push(float x) noexcept;
    // The delay line's entry I, 0 the oldest.
    const float* Entries(int i) const noexcept { return &line[size_t(newest + 1 + i)]; }
    // One head's six-point spline read at L + 2 + C entries from the oldest.
    float ReadHead(float c) const noexcept;

    int segmentLength = 0;
    int position = 0;
    std::array<std::vector<float>, 3> windows;
    // The delay line of 3L + 6 samples, kept twice in a row so that any six entries lie together.
    int lineSize = 0;
    int newest = 0;
    std::vector<float> line;
};

class TWavTransposerStereo final : public TWavTransposerBaseStereo {
public:
    TWavTransposerStereo();

protected:
    std::unique_ptr<TWavTransposerBase> NewTransposer() const override;
};
