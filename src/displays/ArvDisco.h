#pragma once
// The disco display: a star field flying outwards and the letters of the program's name swaying
// above a picture, each letter lit by the level of one frequency band of what plays.
#include "displays/ArvDiscoEngine.h"
#include "displays/ArvDisplayFrame.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <random>

class TDiscoForm : public QWidget {
    Q_OBJECT
public:
    static const TDisplayFrameTraits Traits;

    explicit TDiscoForm(QWidget* aOwner, const TMDIPlacement& aPlacement = {});

    TArvDisplayFrame& Frame() { return frame; }
    const TDiscoEngine& Engine() const { return engine; }
    const QImage& Bitmap() const { return paintBox->Bitmap; }

    void SetFrequency(int aRate) { engine.SetupBands(aRate); }
    // Each block of the level meter.
    void FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount);

private:
    struct TStar {
        int X = 0, Y = 0;
        QRgb Colour = 0;
        bool Big = false;
    };
    void PaintBackground();
    void DrawLetters();
    void MoveStars();
    void DrawStar(const TStar& aStar, int aIndex, QRgb aColour);

    TArvDisplayFrame frame;
    TDiscoEngine engine;
    TDisplayPaintBox* paintBox;
    QImage picture;   // the lower half; none when the file is missing or unreadable
    std::array<TStar, 100> stars{}, drawnStars{};
    int phase = 0;
    bool tick = false;
    std::mt19937 random{55};
};
