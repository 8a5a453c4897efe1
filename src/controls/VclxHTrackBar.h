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
    explicit TVclxHTrackBar(QWidget* owner = nullptr);
    ~TVclxHTrackBar() override;

    int Pos() const { return pos; }
    // Not limited to Min .. Max: a value outside puts the thumb at the nearer end.
    void SetPos(int value);
    int Min() const { return min; }
    void SetMin(int value) { StoreAndRepaint(min, value, true); }
    int Max() const { return max; }
    void SetMax(int value) { StoreAndRepaint(max, value, true); }
    int Step() const { return step; }
    void SetStep(int value) { step = value; }
    int Axis() const { return axis; }
    void SetAxis(int value) { StoreAndRepaint(axis, value, false); }
    int ThumbSize() const { return thumbSize; }
    void SetThumbSize(int value) { StoreAndRepaint(thumbSize, value, true); }
    QColor ThumbColor() const { return thumbColor; }
    void SetThumbColor(const QColor& value) { StoreAndRepaint(thumbColor, value, false); }
    QColor Color() const { return color; }
    void SetColor(const QColor& value) { StoreAndRepaint(color, value, false); }

    bool ShowPosHint() const { return showPosHint; }
    void SetShowPosHint(bool value);
    int ShowPosHintInterval() const { return posHintInterval; }
    void SetShowPosHintInterval(int value) { posHintInterval = value; }
    bool ShowFocusHint() const { return showFocusHint; }
    void SetShowFocusHint(bool value);
    int ShowFocusHintInterval() const { return focusHintInterval; }
    void SetShowFocusHintInterval(int value) { focusHintInterval = value; }

    // Thumb offset along the track for a value (the lowest value at the left or the bottom).
    int PosToPixel(double value) const;
    int ThumbOffset() const;
    bool Highlighted() const { return highlight; }
    void LeaveFocus();

    // The pop-ups while they are shown, else null.
    QWidget* PosHintWindow() const;
    QWidget* FocusHintWindow() const;

signals:
    void OnChange();

protected:
    TVclxHTrackBar(QWidget* owner, bool vertical);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Stores a setting and repaints a visible bar; settings that move the thumb recompute it.
    template <typename T, typename V>
    void StoreAndRepaint(T& field, const V& value, bool movesThumb)
    {
        field = value;
        thumbStale = thumbStale || movesThumb;
        RepaintWhenVisible();
    }
    int TrackLength() const;   // L
    int TrackRange() const;    // R = L - ThumbSize - 1, never below 0
    int Along(const QPoint& p) const;
    void RecomputeThumb();
    void RepaintWhenVisible();
    void ChangePosByUser(int value);   // stores, shows the value pop-up and notifies
    void RepeatTick();
    void AskDelayedPos(int value);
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
