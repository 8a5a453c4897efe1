#pragma once
// A test document on a generated signal, the canvases of one wave view, and a jagged signal.
#include "samplestore/WavTmp.h"
#include "waveview/Canvas.h"
#include "support/SignalLoader.h"
#include "waveview/WavTmpPeaksPaint.h"

#include <QColor>

#include <memory>

class TTestDocument {
public:
    // PeakMode 2: peaks of both channels, 0: none.
    TTestDocument(int64_t aFrames, TSignalLoader::TFrameFunction aFrame, int aPeakMode = 2, int32_t aRate = 44100)
        : loader(aFrames, aRate, std::move(aFrame))
    {
        store.SetPeaks(aPeakMode);
        store.Open("", &loader, false);
    }
    void CompletePeaks()
    {
        while (!store.PeaksReady(0, Frames() - 1)) {
        }
    }
    int64_t Frames() const { return loader.NumSamples(); }
    TWavTmp& Store() { return store; }
    const TWavTmpPeakList* PeakList() const { return store.Cache()->PeakList(); }

private:
    TSignalLoader loader;
    TWavTmp store;
};

// Channel areas of Width x Height, a ruler below them and a scale beside each channel.
struct TViewCanvases {
    TViewCanvases(int aWidth, int aHeight, int aRulerHeight = 20, int aScaleWidth = 44)
        : Left(QSize(aWidth, aHeight)), Right(QSize(aWidth, aHeight)), Time(QSize(aWidth, aRulerHeight)),
          LeftScale(QSize(aScaleWidth, aHeight)), RightScale(QSize(aScaleWidth, aHeight))
    {
    }
    void Attach(TWavTmpPeaksPaintData& d)
    {
        auto rect = [](const TCanvas& c) { return TPaintRect{0, 0, c.Image().width() - 1, c.Image().height() - 1}; };
        d.Views[0].Canvas = &Left;
        d.Views[0].Rect = rect(Left);
        d.Views[1].Canvas = &Right;
        d.Views[1].Rect = rect(Right);
        d.TimeCanvas = &Time;
        d.TimeRect = rect(Time);
        d.Scales[0].Canvas = &LeftScale;
        d.Scales[0].Rect = rect(LeftScale);
        d.Scales[1].Canvas = &RightScale;
        d.Scales[1].Rect = rect(RightScale);
    }
    TCanvas Left, Right, Time, LeftScale, RightScale;
};

// Jagged, loud and quiet by turns, so that smoothing and the full height of a wave both come
// into play.
inline TStereoSample JaggedFrame(int64_t aIndex)
{
    uint32_t h = uint32_t(aIndex) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    const float level = (aIndex / 3000) % 3 == 2 ? 0.02f : (aIndex / 700) % 2 == 1 ? 1.0f : 0.35f;
    const float v = level * float(h & 0xFFFF) / 65535.0f * (aIndex % 2 == 1 ? 1.0f : -1.0f);
    return {v, -0.7f * v};
}

inline QColor Pixel(const TCanvas& aCanvas, int aX, int aY) { return aCanvas.Image().pixelColor(aX, aY); }

inline bool IsWave(const QColor& c, const TWavTmpPeaksChannelView& v) { return c == v.FillColor || c == v.FrameColor; }

// Columns of the canvas in which the wave reaches row Y.
inline int WaveColumnsInRow(const TCanvas& aCanvas, const TWavTmpPeaksChannelView& aView, int aY)
{
    int n = 0;
    for (int x = 0; x < aCanvas.Image().width(); ++x)
        n += IsWave(Pixel(aCanvas, x, aY), aView);
    return n;
}
