#pragma once
// The graphic equalizer's curve editor: the points on a logarithmic frequency axis, each with a
// track, a gain handle (blue) and a frequency handle (green) below it, and the gain curve in red.
// Handles are dragged, a click on a track steps the gain by 1 dB and repeats while held; the
// view zooms 1 to 64 times with a scroll bar. It edits the equalizer's settings in place and
// paints the curve of its engine; bursts of changes paint once, on the next 110 ms tick.
#include "effects/equalizer/EqualizerCurve.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>

class QScrollBar;
class QTimer;
class TEqualizerEngine;

class TEqualizerMixer : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void()>;
    using TMouseUpEvent = std::function<void(Qt::MouseButton aButton)>;

    // A hit rectangle; its edges do not count as inside. (-1, -1, -1, -1) while not drawn.
    struct THitRect {
        int Left = -1, Top = -1, Right = -1, Bottom = -1;
        bool Contains(int aX, int aY) const { return aX > Left && aX < Right && aY > Top && aY < Bottom; }
        QPoint Centre() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
    };

    TEqualizerMixer(QWidget* aParent, TEqualizerCfg& aParams, const TEqualizerEngine& aEngine);

    int Frequency() const { return frequency; }
    void SetFrequency(int aValue) { frequency = std::max(aValue, 1); }
    int Zoom() const { return zoom; }
    void SetZoom(int aValue);
    int ScrollPosition() const;
    void SetScrollPosition(int aValue);
    // Starts both paint timers: each paints its box on its next tick.
    void Repaint();

    // Where point Index (0 .. 9) was painted last.
    const THitRect& TrackRect(int aIndex) const { return hits[size_t(aIndex)].Track; }
    const THitRect& FrequencyRect(int aIndex) const { return hits[size_t(aIndex)].Frequency; }
    const THitRect& GainRect(int aIndex) const { return hits[size_t(aIndex)].Gain; }

    TNotifyEvent OnChange;     // after every edit
    TMouseUpEvent OnMouseUp;   // after a drag ends

    // Components, named as in the layout.
    QWidget* AxisPaintBox;
    QWidget* SliderParentPanel;
    QWidget* SliderPanel;
    QWidget* SliderPaintBox;
    QScrollBar* ScrollBar;
    QTimer* MouseTimer;
    QTimer* SliderPaintBoxPaintTimer;
    QTimer* AxisPaintBoxPaintTimer;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    struct THits {
        THitRect Track, Frequency, Gain;
    };
    void FormResize();
    void ScrollBarChange();
    void SliderPaintBoxPaint();
    void AxisPaintBoxPaint();
    void MouseDown(QPoint aAt);
    void MouseMove(QPoint aAt);
    void MouseUp(Qt::MouseButton aButton);
    void MouseTimerTimer();
    void Edit(QPoint aAt, int aTrackCentreY);
    int XOfFrequency(double aHz) const;
    int YOfGain(double aDb) const;
    int YOfValue(double aLinear) const;
    int GridStep() const;

    TEqualizerCfg* params;
    const TEqualizerEngine* engine;
    int frequency = 44100;
    int zoom = 1;
    std::array<THits, TEqualizerCfg::MaxPoints> hits;
    int topY = 0, bottomY = 0;
    int dragMode = 0;
    int trackCentreY = 0;
    int mouseTicks = 0;
    QPoint lastMouse;
};
