#pragma once
// The spectrum analyser window: one or two curves of the playing sound's spectrum over a linear
// or logarithmic frequency axis, with hold curves, a zoom by dragging and a readout under the
// mouse, or a field of LED columns. The main window feeds it; it paints only what changed.
#include "displays/ArvDisplayFrame.h"
#include "displays/ArvFFTdisplayEngine.h"

#include <QPoint>
#include <QPolygon>
#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QPainter;
class QPushButton;
class QSpinBox;
class QLabel;
class TWavIO;
class TWavLoad;
class TWavTmp;

class TFFTDisplayForm : public QWidget {
    Q_OBJECT
public:
    static const TDisplayFrameTraits Traits;

    explicit TFFTDisplayForm(QWidget* aOwner, const TMDIPlacement& aPlacement = {});
    ~TFFTDisplayForm() override;

    TArvDisplayFrame& Frame() { return frame; }
    const TFFTDisplayEngine& Engine() const { return engine; }
    const QImage& Bitmap() const { return paintBox->Bitmap; }
    int Size() const { return engine.Size(); }

    void SetFrequency(int aRate);
    void Reset(bool aClearSpectra);
    void Redraw() { Paint(true); }
    // The newest frames of a running device, at most every 10 ms of its time.
    void FeedFromDevice(TWavIO& aDevice);
    // Frames of the caller: at least Size of them, else nothing happens.
    void FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount, bool aStereo);
    // Size frames from Position of a document, unaveraged; a loader's short read is padded with
    // silence.
    void FeedFromStore(TWavTmp& aStore, int64_t aPosition, bool aStereo);
    void FeedFromLoader(TWavLoad& aLoader, int64_t aPosition);

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    void BuildPanel();
    void ReadSettings();
    void WriteSettings();
    void SettingsChanged();
    void ApplySettings();
    void Analysed(bool aAveraged);
    void Paint(bool aFull);
    void PaintLED(QPainter& aCanvas, bool aFull);
    void PaintGrid(QPainter& aCanvas);
    void PaintCrosshair(QPainter& aCanvas, const QColor& aColor);
    void ClearCurves(bool aClearSpectra);
    void RefreshTimerTimer();
    void MouseDown(QMouseEvent* aEvent);
    void MouseMove(QMouseEvent* aEvent);
    void MouseUp(QMouseEvent* aEvent);
    int64_t Now() const;

    TArvDisplayFrame frame;
    TFFTDisplayEngine engine;
    TDisplayPaintBox* paintBox;
    QWidget* cfgPanel;
    QSpinBox* sizeUpDown;
    QSpinBox* speedUpDown;
    QSpinBox* rangeUpDown;
    QLabel* rangeLabel;
    QCheckBox* cbLED;
    QPushButton* btnCorrection;
    QCheckBox* cbLog;
    QCheckBox* cbMinMax;
    QCheckBox* cbBlack;
    QCheckBox* cbStereo;

    std::vector<TStereoSample> intake;
    bool shown = false;
    bool firstPaint = false;
    bool loading = false;
    // Feed time stamps (ms): device time for device feeds, the clock otherwise.
    int64_t feedStamp = 0;
    int64_t gridStamp = 0;
    int64_t holdStamp = 0;
    // What the last paint drew, to be drawn over in the background colour.
    std::array<QPolygon, 2> drawnCurves;
    QPolygon drawnMax, drawnMin;
    std::vector<int> drawnLED;
    // Crosshair and zoom drag.
    QPoint cross{-1, -1};
    QPoint drawnCross{-1, -1};
    QString crossText, drawnCrossText;
    int64_t crossMoved = 0;
    bool dragging = false;
    bool afterDoubleClick = false;
    QPoint dragStart, dragCorner;
};
