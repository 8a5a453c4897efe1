/*
 * Turns mouse, wheel-less keyboard and timer input into an integer position and draws the bar for
 * it. PosToPixel maps a value to a thumb offset and a drag maps it back; setters only mark the
 * offset stale, and the next paint or resize recomputes it. A held press on the track steps from
 * the repeat timer, while a short click waits in a delay timer so that a double click can cancel
 * it. Position changes go through SetPos or ChangePosByUser, which show the value pop-up and then
 * emit OnChange.
 */
#include "controls/VclxHTrackBar.h"

#include "controls/VclxButtonUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// A small pop-up in the info-tip colours that never takes the focus.
class TVclxTrackBarHint : public QWidget {
public:
    TVclxTrackBarHint(QWidget* aOwner, const QString& aText, bool aFramed, int aExtra)
        : QWidget(aOwner,
                  Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
          text(aText), framed(aFramed)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The text wraps at 500 pixels; the window then takes the size of the wrapped text plus a
        // small margin.
        const QRect r = fontMetrics().boundingRect(QRect(0, 0, 500, 10000), Qt::TextWordWrap, aText);
        resize(r.width() + 5, r.height() + aExtra);
    }
    const QString& Text() const { return text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
        if (framed) {
            p.setPen(Qt::black);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        p.setPen(palette().color(QPalette::ToolTipText));
        p.drawText(rect().adjusted(2, 2, 0, 0), Qt::TextWordWrap, text);
    }

private:
    QString text;
    bool framed;
};

namespace {
// Integer division rounding toward minus infinity, so steps snap the same way on both
// sides of zero.
int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division cuts toward zero, so an inexact quotient of operands with different signs is
    // one too high: -7 / 5 gives -1 and is corrected to -2.
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int Clamp32(int64_t v)
{
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A line as the classic canvas draws it: the end point itself is left out.
void LineTo(QPainter& p, int x1, int y1, int x2, int y2)
{
    // Must come first: the shortening below would turn an empty line into two pixels. From 6 to 10
    // the pixels 6 to 9 are drawn.
    if (x1 == x2 && y1 == y2)
        return;
    if (x1 == x2)
        p.drawLine(x1, y1, x2, y2 > y1 ? y2 - 1 : y2 + 1);
    else
        p.drawLine(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1, y2);
}
}   // namespace

TVclxHTrackBar::TVclxHTrackBar(QWidget* aOwner) : TVclxHTrackBar(aOwner, false) {}

TVclxHTrackBar::TVclxHTrackBar(QWidget* aOwner, bool aVertical) : QWidget(aOwner), vertical(aVertical)
{
    resize(aVertical ? 17 : 65, aVertical ? 65 : 17);
    setFocusPolicy(Qt::StrongFocus);
    // Move events are needed without a pressed button too, for the hand cursor over the thumb.
    setMouseTracking(true);
    const auto init = [this](QTimer& t, const char* aName, int aInterval, bool aOnce) {
        // The timers are members as well as children. Members are destroyed before the QWidget
        // base, so each has left the child list before the base deletes what remains there.
        t.setParent(this);
        t.setObjectName(QString::fromLatin1(aName));
        t.setInterval(aInterval);
        t.setSingleShot(aOnce);
    };
    init(repeatTimer, "RepeatTimer", 50, false);
    // The interval of 0 is a placeholder; AskDelayedPos passes the real one at each start.
    init(delayTimer, "DelayedPosTimer", 0, true);
    init(blinkTimer, "BlinkTimer", 330, false);
    init(posHintTimer, "PosHintTimer", posHintInterval, true);
    init(focusHintTimer, "FocusHintTimer", focusHintInterval, true);
    connect(&repeatTimer, &QTimer::timeout, this, &TVclxHTrackBar::RepeatTick);
    connect(&delayTimer, &QTimer::timeout, this, &TVclxHTrackBar::DelayedPosFired);
    connect(&blinkTimer, &QTimer::timeout, this, &TVclxHTrackBar::BlinkTick);
    connect(&posHintTimer, &QTimer::timeout, this, &TVclxHTrackBar::RemovePosHint);
    connect(&focusHintTimer, &QTimer::timeout, this, &TVclxHTrackBar::RemoveFocusHint);
}

// Defined here because the unique_ptr members need the complete hint class, which the header only
// declares.
TVclxHTrackBar::~TVclxHTrackBar() = default;

int TVclxHTrackBar::TrackLength() const { return vertical ? height() : width(); }

// A thumb longer than the track leaves no room to move: the range is then 0.
int TVclxHTrackBar::TrackRange() const { return std::max(TrackLength() - thumbSize - 1, 0); }

int TVclxHTrackBar::Along(const QPoint& p) const { return vertical ? p.y() : p.x(); }

int TVclxHTrackBar::PosToPixel(double aValue) const
{
    const int r = TrackRange();
    double lo = min, hi = max;
    // Without a usable range the value itself becomes the lower limit, so a whole number gives d =
    // 0 and the division below has no zero divisor.
    if (min >= max) {
        lo = std::nearbyint(aValue);
        hi = std::nearbyint(aValue + 1);
    }
    int d;
    if (aValue < lo)
        d = 0;
    else if (aValue > hi)
        d = r;
    else
        d = int(std::lrint((aValue - lo) / (hi - lo) * r));
    // Upright, the lowest value stands at the bottom.
    return vertical ? r - d : d;
}

// Mouse and pop-up code may run before the paint that refreshes a stale offset, so it is
// calculated here without being stored.
int TVclxHTrackBar::ThumbOffset() const { return thumbStale ? PosToPixel(pos) : thumb; }

void TVclxHTrackBar::RecomputeThumb()
{
    thumb = PosToPixel(pos);
    thumbStale = false;
}

void TVclxHTrackBar::RepaintWhenVisible()
{
    if (isVisible())
        update();
}

void TVclxHTrackBar::SetPos(int aValue)
{
    if (aValue == pos)
        return;
    pos = aValue;
    const int old = thumb;
    RecomputeThumb();
    // Neighbouring values can share a pixel: with a range of 48 over 0 .. 100, both 50 and 51 give
    // 24 and need no repaint. The pop-up follows the recomputation because it is placed at the
    // thumb.
    if (thumb != old)
        update();
    ShowPosHintNow();
    emit OnChange();
}

void TVclxHTrackBar::ChangePosByUser(int aValue)
{
    if (aValue == pos)
        return;
    // The thumb is not recomputed: it stays under the pointer during a drag instead of jumping to
    // the pixel of the rounded value.
    pos = aValue;
    ShowPosHintNow();
    emit OnChange();
}

void TVclxHTrackBar::SetShowPosHint(bool aValue)
{
    showPosHint = aValue;
    if (aValue)
        ShowPosHintNow();
    else
        RemovePosHint();
}

void TVclxHTrackBar::SetShowFocusHint(bool aValue)
{
    showFocusHint = aValue;
    if (aValue)
        ShowFocusHintNow();
    else
        RemoveFocusHint();
}

void TVclxHTrackBar::LeaveFocus()
{
    if (hasFocus())
        clearFocus();
}

QWidget* TVclxHTrackBar::PosHintWindow() const { return posHint.get(); }

QWidget* TVclxHTrackBar::FocusHintWindow() const { return focusHint.get(); }

void TVclxHTrackBar::ShowPosHintNow()
{
    // Before the first paint no pop-up appears, even if the position is already being set.
    if (!painted || !showPosHint || min >= max)
        return;
    const QString text = QString::number(pos);
    // An unchanged text reuses the window, which is only moved, and the timer start below begins
    // its display time anew.
    if (!posHint || posHint->Text() != text)
        posHint = std::make_unique<TVclxTrackBarHint>(this, text, true, 4);
    const int t = ThumbOffset();
    const QPoint at = mapToGlobal(vertical ? QPoint(4, t) : QPoint(t, 0));
    posHint->move(at.x(), at.y() - posHint->height());
    posHint->show();
    posHintTimer.start(posHintInterval);
}

void TVclxHTrackBar::ShowFocusHintNow()
{
    if (!painted || !showFocusHint || toolTip().isEmpty())
        return;
    focusHint = std::make_unique<TVclxTrackBarHint>(this, toolTip(), false, 5);
    const int t = ThumbOffset();
    focusHint->move(mapToGlobal(vertical ? QPoint(width(), t) : QPoint(t, height())));
    focusHint->show();
    focusHintTimer.start(focusHintInterval);
}

void TVclxHTrackBar::RemovePosHint()
{
    posHintTimer.stop();
    posHint.reset();
}

void TVclxHTrackBar::RemoveFocusHint()
{
    focusHintTimer.stop();
    focusHint.reset();
}

void TVclxHTrackBar::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    // The pop-ups were placed for the old size, so they go; the thumb offset depends on the track
    // length.
    RemovePosHint();
    RemoveFocusHint();
    RecomputeThumb();
    update();
}

void TVclxHTrackBar::changeEvent(QEvent* aEvent)
{
    QWidget::changeEvent(aEvent);
    if (aEvent->type() == QEvent::EnabledChange)
        update();
}

// Mouse -----------------------------------------------------------------------------------

void TVclxHTrackBar::mousePressEvent(QMouseEvent* aEvent)
{
    if (aEvent->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(aEvent);
    const int c = Along(aEvent->position().toPoint());
    const int t = ThumbOffset();
    const int sign = vertical ? -1 : 1;
    // A press on the thumb starts a drag by setting the anchor. Elsewhere only the direction is
    // noted: with the thumb at 12 and size 16, a press at 40 means +1, or -1 upright, where larger
    // coordinates are lower values.
    if (c >= t && c <= t + thumbSize) {
        anchor = c;
        repeatDirection = 0;
        return;
    }
    repeatDirection = c > t + thumbSize ? sign : -sign;
    repeatTicks = 0;
    repeatTimer.start();
}

void TVclxHTrackBar::mouseDoubleClickEvent(QMouseEvent* aEvent)
{
    // The second press of a double click cancels the step the first click asked for. With
    // no step pending (a double click on the thumb) there is nothing to cancel, and the flag
    // would outlive it: only the delayed step's timer clears it.
    if (delayTimer.isActive())
        doubleClicked = true;
    // Qt sends this event in place of the second press, so it is passed on to let dragging and
    // holding work from there too.
    mousePressEvent(aEvent);
}

void TVclxHTrackBar::mouseMoveEvent(QMouseEvent* aEvent)
{
    const int c = Along(aEvent->position().toPoint());
    const int t = ThumbOffset();
    if (c >= t && c <= t + thumbSize)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    if (anchor < 0)
        return;

    const int r = TrackRange();
    thumb = std::clamp(t + (c - anchor), 0, r);
    thumbStale = false;
    // At an end the anchor stays put. With range 48, thumb 40 and anchor 45, moving to 60 stops
    // the thumb at 48, and it leaves the end once the pointer is back below 45.
    if (thumb > 0 && thumb < r)
        anchor = c;
    update();
    if (min < max && r > 0) {
        // The inverse of PosToPixel: thumb 12 of 48 gives 0.25 and so 25 in 0 .. 100. The check
        // above keeps r = 0 out of the division, and the subtraction in double cannot overflow
        // int.
        const double f = (vertical ? double(r - thumb) : double(thumb)) / r;
        ChangePosByUser(int(std::lrint(min + f * (double(max) - min))));
    }
}

void TVclxHTrackBar::mouseReleaseEvent(QMouseEvent* aEvent)
{
    repeatTimer.stop();
    // A short click on the track asks for one step; a drag or a press that already repeated does
    // not. The fields are read here, before the reset below, and the 64-bit sum cannot overflow
    // near the int limits.
    if (anchor < 0 && aEvent->button() == Qt::LeftButton && !autoRepeatBegun && repeatDirection != 0)
        AskDelayedPos(Clamp32(int64_t(pos) + int64_t(repeatDirection) * step));
    anchor = -1;
    autoRepeatBegun = false;
    repeatDirection = 0;
}

void TVclxHTrackBar::RepeatTick()
{
    // The first ten ticks of 50 ms only count, so stepping starts at the eleventh, after roughly
    // half a second.
    if (repeatTicks < 10) {
        ++repeatTicks;
        return;
    }
    autoRepeatBegun = true;
    int64_t v = int64_t(pos) + int64_t(repeatDirection) * step;
    // Snaps to multiples of the step: with step 5, position 7 goes up to 10 (from 12) or down to 0
    // (from 2). A step of 0 or less skips the division.
    if (step > 0)
        v = FloorDiv(v, step) * step;
    v = std::min<int64_t>(v, max);
    v = std::max<int64_t>(v, min);
    SetPos(int(v));
}

// A click steps only once the double-click time has passed without a second click.
void TVclxHTrackBar::AskDelayedPos(int aValue)
{
    // The release that ends a double click also arrives here and must not ask for another step.
    if (doubleClicked)
        return;
    // std::clamp requires ordered limits, so Min and Max are sorted in case they are set the wrong
    // way round.
    askedPos = std::clamp(aValue, std::min(min, max), std::max(min, max));
    delayTimer.start(QApplication::doubleClickInterval() + 20);
}

void TVclxHTrackBar::DelayedPosFired()
{
    delayTimer.stop();
    // After a double click the pending step is dropped, and clearing the flag lets the next click
    // step again.
    if (!doubleClicked)
        SetPos(askedPos);
    doubleClicked = false;
}

// Keyboard and focus -----------------------------------------------------------------------

void TVclxHTrackBar::keyPressEvent(QKeyEvent* aEvent)
{
    const int64_t s = step > 0 ? step : 1;
    switch (aEvent->key()) {
    case Qt::Key_PageUp:
        // Goes to the next multiple above: with s = 5, 7 gives 10 and 10 gives 15.
        SetPos(int(std::min<int64_t>(s * FloorDiv(int64_t(pos) + s, s), max)));
        break;
    case Qt::Key_PageDown: {
        int64_t p = pos;
        // A position already on a multiple must first move down one step, or it would stay: 10
        // gives 5, while 7 needs only the rounding to reach 5.
        if (p % s == 0)
            p -= s;
        SetPos(int(std::max<int64_t>(s * FloorDiv(p, s), min)));
        break;
    }
    case Qt::Key_Left:
    case Qt::Key_Down:
        if (pos > min)
            SetPos(pos - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        if (pos < max)
            SetPos(pos + 1);
        break;
    default:
        return QWidget::keyPressEvent(aEvent);
    }
    aEvent->accept();
}

void TVclxHTrackBar::focusInEvent(QFocusEvent* aEvent)
{
    QWidget::focusInEvent(aEvent);
    blinkTimer.start();
    // Lit at once, so the focus shows before the first blink tick.
    highlight = true;
    update();
    ShowFocusHintNow();
}

void TVclxHTrackBar::focusOutEvent(QFocusEvent* aEvent)
{
    QWidget::focusOutEvent(aEvent);
    RemoveFocusHint();
    blinkTimer.stop();
    highlight = false;
    update();
}

void TVclxHTrackBar::BlinkTick()
{
    highlight = !highlight;
    update();
}

// Painting ---------------------------------------------------------------------------------

void TVclxHTrackBar::paintEvent(QPaintEvent*)
{
    painted = true;
    // PaintThumb reads the stored offset directly, so it must be current before drawing.
    if (thumbStale)
        RecomputeThumb();
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), color);
    if (axis > 0)
        PaintTicks(p, w, h);
    PaintGroove(p, w, h);
    PaintThumb(p, w, h);
}

void TVclxHTrackBar::PaintTicks(QPainter& p, int w, int h)
{
    const QColor pens[2] = {ScaleColorBrightness(color, 0.8f), ScaleColorBrightness(color, 1.2f)};
    for (int pass = 0; pass < 2; ++pass) {
        p.setPen(pens[pass]);
        for (int k = 0; k <= axis; ++k) {
            // An axis of 4 over 0 .. 100 marks 0, 25, 50, 75 and 100, each at the thumb's middle
            // for that value. The second pass draws one pixel further on in the other shade.
            const double v = min + (double(max) - min) * k / axis;
            const int at = PosToPixel(v) + thumbSize / 2 + pass;
            if (vertical) {
                LineTo(p, 1, at, w / 2 - 5, at);
                LineTo(p, w / 2 + 5, at, w - 2, at);
            } else {
                LineTo(p, at, 1, at, h / 2 - 4);
                LineTo(p, at, h / 2 + 4, at, h - 2);
            }
        }
    }
}

void TVclxHTrackBar::PaintGroove(QPainter& p, int w, int h)
{
    for (int d = 0; d < 5; ++d) {
        if (vertical) {
            p.setPen(ScaleColorBrightness(color, float((d / 4.0 * 0.75 + 0.25) * 1.33)));
            LineTo(p, w / 2 - 2 + d, 6, w / 2 - 2 + d, h - 7);
        } else {
            // Five adjacent lines form the groove, their brightness factor rising from 0.665 to
            // about 1.2; upright it runs from about 0.33 to 1.33.
            p.setPen(ScaleColorBrightness(color, float((d / 5.0 * 0.5 + 0.5) * 1.33)));
            LineTo(p, 6, h / 2 - 2 + d, w - 7, h / 2 - 2 + d);
        }
    }
}

void TVclxHTrackBar::PaintThumb(QPainter& p, int w, int h)
{
    QColor face = thumbColor;
    if (!isEnabled())
        face = QColor(176, 176, 176);
    const float k = isEnabled() && highlight ? 1.2f : 1.0f;
    const QColor light = ScaleColorBrightness(face, k * 1.2f);
    const QColor dark = ScaleColorBrightness(face, k * 0.8f);

    const int e = axis > 0 ? 2 : 0;
    const int t = thumb;
    const int m = thumbSize / 2;
    // Body: the rectangle from (T + 1, e) to (T + ThumbSize, H - e), right and bottom excluded.
    const QRect body = vertical ? QRect(QPoint(e, t + 1), QPoint(w - e - 1, t + thumbSize - 1))
                                : QRect(QPoint(t + 1, e), QPoint(t + thumbSize - 1, h - e - 1));
    p.fillRect(body, face);
    p.setPen(dark);
    p.drawRect(body.adjusted(0, 0, -1, -1));
    p.setPen(light);
    // Drawn after the dark frame, so the light colour replaces it along the top and left edges.
    p.drawLine(body.topLeft(), body.topRight());
    p.drawLine(body.topLeft(), body.bottomLeft());

    const struct {
        int offset;
        QColor pen;
    } grip[] = {{0, Qt::black}, {-1, dark}, {-4, dark}, {3, dark}, {1, light}, {-3, light}, {4, light}};
    for (const auto& g : grip) {
        p.setPen(g.pen);
        const int at = t + m + g.offset;
        if (vertical)
            LineTo(p, e + 2, at, w - e - 3, at);
        else
            LineTo(p, at, e + 2, at, h - e - 3);
    }
}
