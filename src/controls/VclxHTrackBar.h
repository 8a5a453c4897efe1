#pragma once
#include <QColor>
#include <QTimer>
#include <QWidget>

#include <memory>

class TVclxTrackBarHint;

// The program's slider: an owner-drawn groove, optional scale ticks and a grip-lined thumb,
// driven by dragging, by clicks on the track (with auto-repeat while held) and by the keyboard,
// optionally showing its value and its hint in small pop-ups.
class TVclxHTrackBar : public QWidget {
    Q_OBJECT
public:
    explicit TVclxHTrackBar(QWidget* aOwner = nullptr);
    ~TVclxHTrackBar() override;

    int Pos() const { return pos; }
    // Not limited to Min .. Max: a value outside puts the thumb at the nearer end.
    void SetPos(int aValue);
    int Min() const { return min; }
    void SetMin(int aValue) { StoreAndRepaint(min, aValue, true); }
    int Max() const { return max; }
    void SetMax(int aValue) { StoreAndRepaint(max, aValue, true); }
    int Step() const { return step; }
    void SetStep(int aValue) { step = aValue; }
    int Axis() const { return axis; }
    void SetAxis(int aValue) { StoreAndRepaint(axis, aValue, false); }
    int ThumbSize() const { return thumbSize; }
    void SetThumbSize(int aValue) { StoreAndRepaint(thumbSize, aValue, true); }
    QColor Color() const { return color; }
    void SetColor(const QColor& aValue) { StoreAndRepaint(color, aValue, false); }

    bool ShowPosHint() const { return showPosHint; }
    void SetShowPosHint(bool aValue);
    int ShowPosHintInterval() const { return posHintInterval; }
    void SetShowPosHintInterval(int aValue) { posHintInterval = aValue; }
    bool ShowFocusHint() const { return showFocusHint; }
    void SetShowFocusHint(bool aValue);

    // Thumb offset along the track for a value (the lowest value at the left or the bottom).
    int PosToPixel(double aValue) const;
    int ThumbOffset() const;
    bool Highlighted() const { return highlight; }
    void LeaveFocus();

    // The pop-ups while they are shown, else null.
    QWidget* PosHintWindow() const;
    QWidget* FocusHintWindow() const;

signals:
    void OnChange();

protected:
    TVclxHTrackBar(QWidget* aOwner, bool aVertical);

    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;
    void keyPressEvent(QKeyEvent* aEvent) override;
    void focusInEvent(QFocusEvent* aEvent) override;
    void focusOutEvent(QFocusEvent* aEvent) override;
    void changeEvent(QEvent* aEvent) override;

private:
    // Stores a setting and repaints a visible bar; settings that move the thumb recompute it.
    template <typename T, typename V>
    void StoreAndRepaint(T& aField, const V& aValue, bool aMovesThumb)
    {
        aField = aValue;
        thumbStale = thumbStale || aMovesThumb;
        RepaintWhenVisible();
    }
    int TrackLength() const;   // L
    int TrackRange() const;    // R = L - ThumbSize - 1, never below 0
    int Along(const QPoint& p) const;
    void RecomputeThumb();
    void RepaintWhenVisible();
    void ChangePosByUser(int aValue);   // stores, shows the value pop-up and notifies
    void RepeatTick();
    void AskDelayedPos(int aValue);
    void DelayedPosFired();
    void BlinkTick();
    void ShowPosHintNow();
    void ShowFocusHintNow();
    void RemovePosHint();
    void RemoveFocusHint();
    void PaintTicks(class QPainter& p, int w, int h);
    void PaintGroove(class QPainter& p, int w, int h);
    void PaintThumb(class QPainter& p, int w, int h);

    const bool vertical;
    int pos = 0, min = 0, max = 100, step = 1, axis = 0, thumbSize = 16;
    QColor color{204, 213, 238}, thumbColor{111, 135, 209};
    bool showPosHint = false, showFocusHint = false;
    int posHintInterval = 2000, focusHintInterval = 3000;

    int thumb = 0;   // T
    bool thumbStale = true;
    int anchor = -1;   // drag anchor, -1 while not dragging
    int repeatDirection = 0;
    bool autoRepeatBegun = false;
    int repeatTicks = 0;
    bool doubleClicked = false;
    int askedPos = 0;
    bool highlight = false;
    bool painted = false;

    QTimer repeatTimer, delayTimer, blinkTimer, posHintTimer, focusHintTimer;
    std::unique_ptr<TVclxTrackBarHint> posHint, focusHint;
};
