#pragma once
// The stereo X/Y display: each frame is a point, across by the side signal (left minus right)
// and down by the mid signal (left plus right); the points of one feed form a closed figure.
#include "displays/ArvDisplayFrame.h"
#include "displays/ArvLissajousEngine.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QMenu;
class TWavIO;
class TWavLoad;
class TWavTmp;

class TLissajousDisplay : public QWidget {
    Q_OBJECT
public:
    static constexpr int PeekFrames = 1024;
    static const TDisplayFrameTraits Traits;

    explicit TLissajousDisplay(QWidget* aOwner, const TMDIPlacement& aPlacement = {});

    TArvDisplayFrame& Frame() { return frame; }
    const QImage& Bitmap() const { return paintBox->Bitmap; }
    int Zoom() const { return zoom; }
    void SetZoom(int aZoom);
    void SetFrequency(int aRate);

    void FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount);
    // The newest 1024 frames, once per 1024 frames of the device's time.
    void FeedFromDevice(TWavIO& aDevice);
    // 1024 frames from Position; a loader's missing frames are silence.
    void FeedFromStore(TWavTmp& aStore, int64_t aPosition, bool aStereo);
    void FeedFromLoader(TWavLoad& aLoader, int64_t aPosition);

private:
    void SetBlack(bool aBlack, bool aStore);
    void Plot(const TStereoSample* aFrames, int64_t aCount);

    TArvDisplayFrame frame;
    TDisplayPaintBox* paintBox;
    QMenu* popupMenu;
    std::vector<TStereoSample> intake;
    int zoom = 1;
    int rate = 44100;
    bool black = true;
    int64_t deviceStamp = 0;
};
