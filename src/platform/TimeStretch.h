#pragma once
// A real-time pitch shifter of the time-stretch kit for one channel: the pitch changes by a ratio,
// the duration stays. The kit's own start delay is absorbed: the first sample Retrieve gives is
// the shifted first input sample. Only this unit includes the kit's header.
#include <cstddef>
#include <memory>
#include <span>
#include <string>

class TTimeStretch {
public:
    // Quality 0..3 (preview, good, better, best); see TimeStretch.cpp for the kit's options.
    // Null with Why when the kit refuses.
    static std::unique_ptr<TTimeStretch> Create(int aRate, double aPitchRatio, int aQuality, std::string& aWhy);
    ~TTimeStretch();
    TTimeStretch(const TTimeStretch&) = delete;
    TTimeStretch& operator=(const TTimeStretch&) = delete;

    // Feeds exactly these samples.
    void Process(std::span<const float> aInput);
    // Samples ready to retrieve (after the start delay).
    size_t Available() const;
    // Moves up to Output.size() ready samples into Output; returns how many.
    size_t Retrieve(std::span<float> aOutput);

private:
    struct TImpl;
    explicit TTimeStretch(std::unique_ptr<TImpl> aImpl);
    std::unique_ptr<TImpl> impl;
};
