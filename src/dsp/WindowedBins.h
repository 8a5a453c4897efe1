#pragma once
// A run of neighbouring bins of the windowed real transform of the newest samples, computed
// directly instead of by a whole transform: for detectors that look at a handful of bins after
// every few samples, where a transform would spend nearly all its work on bins nobody reads. The
// scaling, window and sign are TFFT's (Forward from its ring), so the bins are the same numbers
// up to the rounding of another order of summation.
#include <span>
#include <vector>

class TWindowedBins {
public:
    // Size: a power of two of at least 4; bins First..Last, inside 1 .. Size/2 - 1; Window: Size
    // taps, or none for no window. Anything else releases everything. Clears the samples.
    void SetSize(int aSize, int aFirst, int aLast, std::span<const float> aWindow);
    void Clear() noexcept;
    void PushSample(float aX) noexcept;

    // The bins of the last Size samples pushed (zeros before them): X[k] = 2 / Size times the sum
    // of x[j] w[j] e^(2 pi i j k / Size), j counted from the oldest.
    void Compute() noexcept;

    int Size() const noexcept { return size; }
    float Re(int k) const noexcept { return re[size_t(k - first)]; }
    float Im(int k) const noexcept { return im[size_t(k - first)]; }
    float Power(int k) const noexcept { return Re(k) * Re(k) + Im(k) * Im(k); }

private:
    int size = 0;
    int first = 0;
    int last = -1;
    int folded = 0;         // the length of the folded rows, padded to whole vectors
    int acrossStride = 0;   // 0, or the bins padded to whole vectors when each row holds them
    std::vector<float> window;
    std::vector<float> ring;
    int ringPos = 0;   // the oldest sample, and where the next one goes
    std::vector<float> frame;
    // The frame folded about its centre: sums and differences of the samples d after and d before
    // it, so that each bin takes half the products a whole row of taps would.
    std::vector<float> sums, differences;
    // The folded cosines and sines of every bin, each signed by the bin's parity: a row per bin,
    // or for short blocks a row per folded sample.
    std::vector<float> cosines, sines;
    std::vector<float> re, im;
    bool wide = false;   // the processor has eight-float vectors
};
