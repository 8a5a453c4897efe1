#pragma once
// The shared spectral building blocks: power-of-two transform routines on 32-bit floats and the
// FFT component TFFT of the click detectors, the equalizers and the spectrum displays.
#include <memory>
#include <span>
#include <vector>

#include "dsp/fftPlan.h"

// The routines return false, touching nothing, when a size is not a power of two or an array is
// shorter than the size asks for.

// X[k] = sum over n of x[n] e^(i Angle n k / N) on N complex points in separate arrays; with Scale
// both outputs are divided by N. The inputs are only read.
bool ComplexFft(int aN, std::span<const float> aRealIn, float aAngle, std::span<const float> aImagIn,
                std::span<float> aRealOut, std::span<float> aImagOut, bool aScale);
// ComplexFft with Angle = -2 pi.
bool ComplexFftForward(int aN, std::span<const float> aRealIn, std::span<const float> aImagIn,
                       std::span<float> aRealOut, std::span<float> aImagOut, bool aScale);
// In place on N complex points interleaved (re, im): X[k] = sum of x[n] e^(2 pi i Sign n k / N).
bool ComplexFftRadix2(std::span<float> aData, int aN, int aSign);
// n reals (n >= 2). Sign +1: X[k] = sum of x[j] e^(2 pi i j k / n) packed in place as Data[0] = X[0],
// Data[1] = X[n/2], then re, im of X[1] .. X[n/2 - 1]. Sign -1 undoes that packing and returns
// n/2 times the original values.
bool RealFft(std::span<float> aData, int n, int aSign);
// Sign +1: Y[k] = sum of x[j] cos(pi k (j + 1/2) / N); Sign -1 is the inverse, returning N/2 times
// the original values.
bool CosineTransform(std::span<float> aData, int aN, int aSign);

// TFFT's window over Size taps: Hann-shaped over First..Last, 0.0001 outside; none (empty) when
// First is not below Last once the range is clipped to the block.
std::vector<float> RangeWindow(int aSize, int aFirst, int aLast);

class TFFT {
public:
    int Size() const noexcept { return size; }
    int HSize() const noexcept { return hSize; }
    bool Filter() const noexcept { return filter; }
    bool Fifo() const noexcept { return fifo; }
    bool WindowOn() const noexcept { return windowOn; }
    int WindowLast() const noexcept { return windowLast; }

    // Rounded down to a power of two; 0 or less releases everything. A new size clears.
    void SetSize(int aValue);
    void SetFifo(bool aValue);
    void SetFilter(bool aValue);
    // Hann-shaped window over First..Last (0.0001 outside); First not below Last: no window.
    void SetWindowRange(int aFirst, int aLast);
    void Clear() noexcept;
    void PushSample(float aX) noexcept;
    // PushSample over every sample in turn.
    void PushSamples(std::span<const float> aX) noexcept;

    // TimeBuffer (or the ring, oldest first) scaled by 2 / Size and windowed into Re and Im.
    void Forward(bool aFromFifo) noexcept;
    // Re and Im back into TimeBuffer, the window divided out again.
    void Inverse() noexcept;

    // In the header: detectors ask for a few bins after every transform of a short block.
    float GetPower(int k) const noexcept
    {
        if (!InRange(k))
            return 0.0f;
        const float r = re[size_t(k)], i = im[size_t(k)];
        return r * r + i * i;
    }
    float GetMagnitude(int k) noexcept;   // cached per transform
    float GetPhase(int k) const noexcept;
    void SetMagnitude(int k, float aM) noexcept;

    std::span<float> TimeBuffer() noexcept { return timeBuffer; }
    std::span<float> Re() noexcept { return re; }
    std::span<float> Im() noexcept { return im; }
    std::span<const float> Window() const noexcept { return window; }

private:
    bool InRange(int k) const noexcept { return k >= 0 && k < hSize; }

    int size = 0;
    int hSize = 0;
    bool filter = false;
    bool windowOn = false;
    int windowFirst = 0;
    int windowLast = 0;
    std::vector<float> workBuffer;
    std::vector<float> window;
    std::vector<float> inverseWindow;
    std::vector<bool> magnitudeValid;
    std::vector<float> magnitudes;
    bool fifo = false;
    std::vector<float> fifoBuffer;
    int fifoPos = 0;
    std::vector<float> timeBuffer;
    std::vector<float> re;
    std::vector<float> im;
    std::unique_ptr<TFftPlan> plan;
};
