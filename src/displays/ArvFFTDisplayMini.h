#pragma once
// The small LED spectrum beside the level meter: 24 bands of a 512-point analysis, 13 rows each,
// rising at once and falling slowly.
#include "dsp/StereoSample.h"
#include "dsp/fft.h"

#include <array>
#include <cstdint>
#include <optional>

class QImage;

class TFFTDisplayMini {
public:
    static constexpr int Bands = 24;
    static constexpr int Rows = 13;
    static constexpr int Points = 512;
    // The picture the field fills: 3 pixels a band, 2 a row.
    static constexpr int PictureWidth = 3 * Bands + 8;
    static constexpr int PictureHeight = 30;

    TFFTDisplayMini();

    // The first bin of each band, and one past the last band.
    static const std::array<int, Bands + 1>& BandStarts();

    // The first 512 frames; fewer are dropped.
    void FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount);
    // The rows each band lights: all the picture shows.
    std::array<int, Bands> LitRows() const;
    // The picture would differ from the one painted last (or none has been painted).
    bool Changed() const { return painted != LitRows(); }
    // The whole picture (black, the LEDs) into a 32-bit image of at least the picture's size.
    void Paint(QImage& aPicture);
    void Clear() { levels.fill(0.0f); }
    float Level(int aBand) const { return levels[size_t(aBand)]; }

private:
    TFFT fft;
    std::array<float, Bands> levels{};
    std::optional<std::array<int, Bands>> painted;
};
