/*
 * Turns 512 frames into 24 band levels and paints them as columns of LEDs. Each feed takes the
 * loudest bin of a band, converts it to rows on a dB scale and lets a falling level decay over
 * several feeds. Paint remembers the rows it drew, which lets the owner skip pictures that would
 * look the same.
 */
#include "displays/ArvFFTDisplayMini.h"

#include "displays/ArvFFTdisplayEngine.h"

#include "controls/DrawingRoutines.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

// Bins per band; they add up to 180, so the bands stay inside the 256 bins of a 512-point
// transform.
constexpr std::array<int, TFFTDisplayMini::Bands> BandWidths = {1, 1, 1, 2, 1, 1, 2,  2,  2,  2,  2,  3,
                                                                3, 4, 4, 6, 6, 8, 11, 12, 15, 21, 29, 41};

}   // namespace

TFFTDisplayMini::TFFTDisplayMini()
{
    fft.SetFilter(true);
    fft.SetSize(Points);
}

const std::array<int, TFFTDisplayMini::Bands + 1>& TFFTDisplayMini::BandStarts()
{
    static const std::array<int, Bands + 1> starts = [] {
        std::array<int, Bands + 1> s{};
        for (int j = 0; j < Bands; ++j)
            s[size_t(j) + 1] = s[size_t(j)] + BandWidths[size_t(j)];
        return s;
    }();
    return starts;
}

void TFFTDisplayMini::FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount)
{
    if (!aFrames || aCount < Points)
        return;
    const std::span<float> input = fft.TimeBuffer();
    for (int i = 0; i < Points; ++i)
        input[size_t(i)] = (FiniteSample(aFrames[i].Left) + FiniteSample(aFrames[i].Right)) * 0.5f;
    fft.Forward(false);
    const auto& starts = BandStarts();
    for (int j = 0; j < Bands; ++j) {
        // The floor is -60 dB, which is row 0, and it keeps the logarithm finite in silence.
        float c = 0.001f;
        for (int k = starts[size_t(j)]; k < starts[size_t(j) + 1]; ++k)
            c = std::max(c, fft.GetMagnitude(k));
        // Rows cover 45 dB, so -15 dB already lights all 13.
        const float level = std::min(float(Rows) / 45.0f * (20.0f * std::log10(c) + 60.0f), float(Rows));
        float& held = levels[size_t(j)];
        // A fall closes a sixth of the gap per feed: 12 held against 0 becomes 10.
        held = level > held ? level : (level + 5.0f * held) / 6.0f;
    }
}

std::array<int, TFFTDisplayMini::Bands> TFFTDisplayMini::LitRows() const
{
    std::array<int, Bands> rows{};
    for (int j = 0; j < Bands; ++j)
        rows[size_t(j)] = int(std::nearbyint(levels[size_t(j)]));
    return rows;
}

void TFFTDisplayMini::Paint(QImage& aPicture)
{
    const QRgb lit = qRgb(150, 230, 255), unlit = qRgb(30, 46, 50);
    aPicture.fill(Qt::black);
    const std::array<int, Bands> rows = LitRows();
    painted = rows;
    for (int j = 0; j < Bands; ++j) {
        // Each row is a line of two pixels, ending before x = 3j + 6 as a line of the classic
        // canvas does.
        for (int i = 0; i < Rows; ++i)
            FillImageRect(aPicture, QRect(3 * j + 4, 27 - 2 * i, 2, 1), i < rows[size_t(j)] ? lit : unlit);
    }
}
