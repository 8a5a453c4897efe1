#pragma once
// The building blocks of the reverb's rooms: a delay line of doubles, an all-pass section that
// works in place on a stretch of such a line (sections inside another's stretch nest), and the
// low-pass of the feedback path. The taps run for every sample of every section: they are
// written here, where the rooms' loops can take them in.
#include "dsp/Faltung.h"

#include <memory>
#include <vector>

class TReverbFifo {
public:
    int Size() const noexcept { return int(items.size()); }
    // A new size (at least 1) takes fresh, silent storage; the same size keeps the contents.
    void SetSize(int aSize);
    void Clear() noexcept;
    // The entry written K pushes ago: 1 is the newest, Size (or 0) the oldest. Callers read and
    // write through it.
    double& Tap(int aK) noexcept
    {
        int at = position - aK;
        if (at < 0)
            at += Size();
        // At rates of a few frames per second a section's end tap can come out as -1.
        if (at >= Size())
            at -= Size();
        return items[size_t(at)];
    }
    void Push(double aX) noexcept
    {
        items[size_t(position)] = aX;
        if (++position == Size())
            position = 0;
    }

private:
    std::vector<double> items;
    int position = 0;   // where the next value goes
};

class TReverbAllPass {
public:
    explicit TReverbAllPass(TReverbFifo& aLine) noexcept : line(&aLine) {}

    int Offset() const noexcept { return offset; }
    int Length() const noexcept { return length; }
    int EndTap() const noexcept { return offset + length - 1; }
    void SetOffset(int aOffset) noexcept { offset = aOffset; }
    void SetLength(int aLength) noexcept { length = aLength; }
    double Gain = 0.5;

    // What enters at Offset leaves at EndTap, Length - 1 pushes later, all-passed with Gain.
    void Process() noexcept
    {
        double& v = line->Tap(offset);
        double& w = line->Tap(EndTap());
        const double y = w - Gain * v;
        v += Gain * y;
        w = y;
    }

private:
    TReverbFifo* line;
    int length = 10;
    int offset = 0;
};

class TReverbLoPass {
public:
    TReverbLoPass();
    // Cutoff as a fraction of half the rate; the filter is built anew with an empty history.
    void SetCutoff(double aCutoff);
    // The points of the 8-point response that pass: round(8 x cutoff), 1 .. 8.
    int PassPoints() const noexcept { return passPoints; }
    // The largest gain of the filter at any frequency: between its points it may pass a little
    // more than unity.
    double PeakGain() const noexcept { return peakGain; }
    void Reset() noexcept { filter->Reset(); }
    double Process(double aX) noexcept { return filter->Process(float(aX)); }

private:
    int passPoints = 0;
    double peakGain = 1.0;
    std::unique_ptr<TFaltung> filter;
};
