/*
 * Turns mouse work on the drawn points into changes of the equalizer's settings, in place. One
 * event filter serves the child widgets: it paints them and passes presses and moves on, MouseDown
 * picks a drag mode, and Edit turns the pointer's position into a gain or a frequency and calls
 * OnChange. Painting and hit testing are tied: SliderPaintBoxPaint stores the hit rectangles and
 * the ends of the gain scale that the mouse code reads, so a point can be grabbed only once it has
 * been painted. The settings and the engine are held by pointer and must outlive the widget.
 */
#include "effects/equalizer/ArvEqualizerMixer.h"

#include "effects/equalizer/EqualizerEngine.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int AxisWidth = 32;
// The scroll bar counts thousandths of the hidden width, so its range stays the same whatever the
// zoom.
constexpr int ScrollMaximum = 1000;
constexpr int TimerInterval = 110;
constexpr int RepeatFromTick = 5;
constexpr int MixerMaxZoom = 64;

// The drag modes: the gain handle of point i, its frequency handle, a click on its track.
constexpr int FrequencyDrag = 100, TrackClick = 200;

// A raised (or, with the edges swapped, sunken) block.
void Bevel(QPainter& aPainter, const QRect& aRect, QColor aFill, QColor aLight, QColor aDark)
{
    aPainter.fillRect(aRect, aFill);
    aPainter.setPen(aLight);
    aPainter.drawLine(aRect.topLeft(), aRect.topRight());
    aPainter.drawLine(aRect.topLeft(), aRect.bottomLeft());
    aPainter.setPen(aDark);
    aPainter.drawLine(aRect.bottomLeft(), aRect.bottomRight());
    aPainter.drawLine(aRect.topRight(), aRect.bottomRight());
}

// A frequency in kHz with Decimals places, trailing zeros and a trailing point dropped.
QString KHz(int aHz, int aDecimals)
{
    QString text = QString::number(aHz / 1000.0, 'f', aDecimals);
    // Digits go only while a point is left, so whole numbers keep their zeros: 10000 Hz with one
    // place goes from "10.0" to "10." to "10", and there the loop ends.
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.')))
        text.chop(1);
    return text;
}

// The timer is handed out stopped and repeats once started. The two paint handlers therefore stop
// their timer on its first tick, while MouseTimer runs on until the button is released.
QTimer* PaintTimer(QObject* aOwner, const char* aName)
{
    auto* timer = new QTimer(aOwner);
    timer->setObjectName(aName);
    timer->setInterval(TimerInterval);
    return timer;
}

}   // namespace

TEqualizerMixer::TEqualizerMixer(QWidget* aParent, TEqualizerCfg& aParams, const TEqualizerEngine& aEngine)
    : QWidget(aParent), params(&aParams), engine(&aEngine)
{
    setObjectName("EqualizerMixer");
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    rows->addLayout(columns, 1);
    AxisPaintBox = new QWidget(this);
    AxisPaintBox->setObjectName("AxisPaintBox");
    AxisPaintBox->setFixedWidth(AxisWidth);
    columns->addWidget(AxisPaintBox);
    SliderParentPanel = new QWidget(this);
    SliderParentPanel->setObjectName("SliderParentPanel");
    columns->addWidget(SliderParentPanel, 1);
    // No layout holds this panel: FormResize and ScrollBarChange set its size and position by
    // hand, since zoomed it is wider than its parent, which clips it.
    SliderPanel = new QWidget(SliderParentPanel);
    SliderPanel->setObjectName("SliderPanel");
    auto* box = new QVBoxLayout(SliderPanel);
    box->setContentsMargins(0, 0, 0, 0);
    SliderPaintBox = new QWidget(SliderPanel);
    SliderPaintBox->setObjectName("SliderPaintBox");
    // Moves must arrive with no button held as well, or the cursor could not change over a handle.
    SliderPaintBox->setMouseTracking(true);
    box->addWidget(SliderPaintBox);
    ScrollBar = new QScrollBar(Qt::Horizontal, this);
    ScrollBar->setObjectName("ScrollBar");
    ScrollBar->setRange(0, ScrollMaximum);
    ScrollBar->hide();
    rows->addWidget(ScrollBar);
    setMinimumSize(200, 120);

    MouseTimer = PaintTimer(this, "MouseTimer");
    SliderPaintBoxPaintTimer = PaintTimer(this, "SliderPaintBoxPaintTimer");
    AxisPaintBoxPaintTimer = PaintTimer(this, "AxisPaintBoxPaintTimer");
    connect(MouseTimer, &QTimer::timeout, this, &TEqualizerMixer::MouseTimerTimer);
    connect(SliderPaintBoxPaintTimer, &QTimer::timeout, this, [this] {
        SliderPaintBoxPaintTimer->stop();
        SliderPaintBox->update();
    });
    connect(AxisPaintBoxPaintTimer, &QTimer::timeout, this, [this] {
        AxisPaintBoxPaintTimer->stop();
        AxisPaintBox->update();
    });
    connect(ScrollBar, &QScrollBar::valueChanged, this, &TEqualizerMixer::ScrollBarChange);
    for (QWidget* watched : {AxisPaintBox, SliderPaintBox, SliderParentPanel})
        watched->installEventFilter(this);
}

// Showing or hiding the scroll bar changes the height left for the panel. The resize that follows
// from the layout comes in through eventFilter, which sizes and places the panel once more.
void TEqualizerMixer::SetZoom(int aValue)
{
    zoom = std::clamp(aValue, 1, MixerMaxZoom);
    ScrollBar->setVisible(zoom > 1);
    FormResize();
    ScrollBarChange();
}

int TEqualizerMixer::ScrollPosition() const { return ScrollBar->value(); }

// Lasts only while zoomed in: at zoom 1 ScrollBarChange puts the value back to 0, so set the zoom
// before the position.
void TEqualizerMixer::SetScrollPosition(int aValue) { ScrollBar->setValue(std::clamp(aValue, 0, ScrollMaximum)); }

void TEqualizerMixer::Repaint()
{
    // Starting a running QTimer begins its interval afresh, so a burst of requests paints once,
    // 110 ms after the last of them.
    SliderPaintBoxPaintTimer->start();
    AxisPaintBoxPaintTimer->start();
}

void TEqualizerMixer::FormResize()
{
    const QSize parent = SliderParentPanel->size();
    // SliderPaintBox fills this panel through its layout, and XOfFrequency works from that box's
    // width, so widening the panel is what stretches the frequency axis.
    SliderPanel->resize(zoom == 1 ? parent.width() : parent.width() * zoom, parent.height());
    if (zoom == 1)
        SliderPanel->move(0, 0);
}

void TEqualizerMixer::ScrollBarChange()
{
    if (zoom > 1) {
        // At zoom 4 in a parent 600 wide the panel is 2400 wide and 1800 of it is hidden; a value
        // of 500 moves it to -900, and 1000 to -1800, where the right edges meet.
        const double share = double(ScrollBar->value()) / ScrollMaximum;
        SliderPanel->move(-int(std::lrint(share * (zoom - 1) * SliderParentPanel->width())), 0);
    } else {
        // Without the blocker, setting the value would call this method again from within itself.
        const QSignalBlocker quiet(ScrollBar);
        ScrollBar->setValue(0);
        SliderPanel->move(0, 0);
    }
}

// Maps 0 Hz to 5 and half the sample rate to w - 5, which leaves room for half a handle at both
// ends. In between, a share s of the half rate lies at log10(9s + 1): 2205 Hz at 44.1 kHz, s =
// 0.1, stands about 28 % along. Edit holds the inverse, so change both together.
int TEqualizerMixer::XOfFrequency(double aHz) const
{
    const int w = SliderPaintBox->width() - 1;
    return int(std::lrint(std::log10(aHz / (frequency / 2.0) * 9 + 1) * (w - 10) + 5));
}

int TEqualizerMixer::YOfGain(double aDb) const
{
    const int h = SliderPaintBox->height() - 1;
    // The scale runs from 20 at +Range to h - 13 at -Range, leaving space for the labels above and
    // the green handles below. With h = 223 and Range 20, d is 100: +20 dB lies at 20, 0 dB at 115
    // and -20 dB at 210.
    const double d = (h - 15 - 8) / 2.0;
    return std::clamp(int(std::lrint(d + 15 - (d - 5) * aDb / params->Range)), 0, h);
}

// The floor of 0.000001, or -120 dB, keeps empty bins away from the logarithm of zero.
int TEqualizerMixer::YOfValue(double aLinear) const { return YOfGain(20 * std::log10(std::max(aLinear, 0.000001))); }

int TEqualizerMixer::GridStep() const { return params->Range <= 30 ? 5 : params->Range <= 60 ? 10 : 20; }

bool TEqualizerMixer::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == SliderParentPanel) {
        if (aEvent->type() == QEvent::Resize) {
            FormResize();
            ScrollBarChange();
        }
        return false;
    }
    // Read in the mouse cases alone; for other event types the pointer does not refer to a mouse
    // event.
    const auto* mouse = static_cast<QMouseEvent*>(aEvent);
    switch (aEvent->type()) {
    case QEvent::Paint:
        aWatched == SliderPaintBox ? SliderPaintBoxPaint() : AxisPaintBoxPaint();
        // The boxes are plain widgets painted from here; true ends the event, so their own paint
        // handler does not run.
        return true;
    case QEvent::MouseButtonPress:
        if (aWatched == SliderPaintBox)
            MouseDown(mouse->position().toPoint());
        return aWatched == SliderPaintBox;
    case QEvent::MouseMove:
        if (aWatched == SliderPaintBox)
            MouseMove(mouse->position().toPoint());
        return aWatched == SliderPaintBox;
    case QEvent::MouseButtonRelease:
        if (aWatched == SliderPaintBox)
            MouseUp(mouse->button());
        return aWatched == SliderPaintBox;
    default:
        return false;
    }
}

void TEqualizerMixer::SliderPaintBoxPaint()
{
    const int w = SliderPaintBox->width() - 1, h = SliderPaintBox->height() - 1;
    if (!SliderPaintBox->isVisible() || w < 5 || h < 5)
        return;
    QPainter painter(SliderPaintBox);
    // Edit uses these two to turn a pointer position back into a gain, so they belong to the same
    // paint as the hit rectangles.
    topY = YOfGain(params->Range);
    bottomY = YOfGain(-params->Range);
    painter.fillRect(SliderPaintBox->rect(), SliderPaintBox->palette().window());
    painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    const int left = XOfFrequency(0), right = XOfFrequency(frequency / 2.0);
    for (int s = -params->Range; s <= params->Range; s += GridStep())
        painter.drawLine(left, YOfGain(s), right, YOfGain(s));

    const QFontMetrics metrics = painter.fontMetrics();
    painter.setPen(palette().windowText().color());
    for (int i = 0; i < TEqualizerCfg::MaxPoints; ++i) {
        THits& hit = hits[size_t(i)];
        const TEqualizerPoint& point = params->Sliders[size_t(i)];
        if (i >= params->NumSlider || point.Frequency > frequency) {
            // Clearing the rectangles keeps a point that is no longer drawn from being grabbed
            // where it last stood.
            hit = {};
            continue;
        }
        const int x = XOfFrequency(point.Frequency);
        const int d = x - 5;
        const int gainY = YOfGain(point.Gain);
        // The track's rectangle also covers the gain handle lying on it, which is why MouseDown
        // tests the handles first.
        hit.Track = {d, topY - 4, d + 10, bottomY + 4};
        hit.Frequency = {d, bottomY + 4, d + 10, bottomY + 11};
        hit.Gain = {d, gainY - 5, d + 10, gainY + 5};
        Bevel(painter, QRect(QPoint(x - 1, topY - 4), QPoint(x + 1, bottomY + 4)), QColor(128, 128, 128),
              QColor(64, 64, 64), Qt::white);
        Bevel(painter, QRect(QPoint(d, bottomY + 4), QPoint(d + 10, bottomY + 13)), QColor(0, 192, 0),
              QColor(0, 255, 0), QColor(0, 128, 0));
        Bevel(painter, QRect(QPoint(d, gainY - 5), QPoint(d + 10, gainY + 5)), QColor(74, 156, 222),
              QColor(147, 204, 253), QColor(4, 108, 196));
        const QString text = KHz(point.Frequency, zoom == 1 ? 1 : 2);
        const int textWidth = metrics.horizontalAdvance(text);
        // Labels of points at the edges are pushed inwards to stay readable. The inner max keeps
        // the upper bound from falling below 0, which std::clamp does not allow.
        const int textLeft = std::clamp(x - textWidth / 2, 0, std::max(w - textWidth, 0));
        painter.setPen(palette().windowText().color());
        painter.drawText(textLeft, topY - 6, text);
    }

    const std::span<const float> curve = engine->Curve();
    // ComputeEqualizerCurve multiplies the overall volume into its bins; dividing by the same
    // factor shows the points' gains alone, so the curve meets the handles at any volume.
    const double volumeGain = std::pow(10.0, engine->Cfg().Volume / 20.0);
    if (curve.empty())
        return;
    painter.setPen(QPen(Qt::red, 3));
    const int m = int(curve.size());
    QPoint previous(XOfFrequency(0), YOfValue(curve[0] / volumeGain));
    for (int j = 1; j < m; ++j) {
        const QPoint next(XOfFrequency(double(j) / m * frequency / 2.0), YOfValue(curve[size_t(j)] / volumeGain));
        // Towards the high end many bins share a pixel, and those repeats need no line.
        if (next != previous)
            painter.drawLine(previous, next);
        previous = next;
    }
}

void TEqualizerMixer::AxisPaintBoxPaint()
{
    QPainter painter(AxisPaintBox);
    painter.fillRect(AxisPaintBox->rect(), AxisPaintBox->palette().window());
    painter.setPen(palette().windowText().color());
    const QFontMetrics metrics = painter.fontMetrics();
    const int right = AxisPaintBox->width() - 1;
    for (int s = -params->Range; s <= params->Range; s += GridStep()) {
        const QString text = QString::number(s) + " dB";
        // YOfGain measures SliderPaintBox, not this box; the labels match the grid lines because
        // both boxes share one layout row and so one height.
        const int y = YOfGain(s);
        painter.drawText(QRect(0, y - metrics.height() / 2, right, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                         text);
    }
    painter.drawText(QRect(0, YOfGain(params->Range) - metrics.height() - 7, right, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, "kHz");
}

void TEqualizerMixer::MouseDown(QPoint aAt)
{
    lastMouse = aAt;
    dragMode = 0;
    const int count = std::clamp(params->NumSlider, 1, TEqualizerCfg::MaxPoints);
    for (int i = 0; i < count && dragMode == 0; ++i)
        if (hits[size_t(i)].Gain.Contains(aAt.x(), aAt.y()))
            dragMode = i + 1;
    for (int i = 0; i < count && dragMode == 0; ++i)
        if (hits[size_t(i)].Frequency.Contains(aAt.x(), aAt.y()))
            dragMode = FrequencyDrag + i + 1;
    // Searched from the last point down, so where tracks overlap the right-hand one takes the
    // click.
    for (int i = count - 1; i >= 0 && dragMode == 0; --i)
        if (hits[size_t(i)].Track.Contains(aAt.x(), aAt.y())) {
            dragMode = TrackClick + i + 1;
            // The centre is kept from the press on. Were it to follow the handle, a held click
            // would turn back as soon as the handle passed the pointer; as it is, the gain steps
            // on until it reaches the range.
            trackCentreY = hits[size_t(i)].Gain.Centre().y();
            mouseTicks = 0;
            MouseTimer->start();
        }
    Edit(aAt, trackCentreY);
}

void TEqualizerMixer::MouseMove(QPoint aAt)
{
    lastMouse = aAt;
    const int count = std::clamp(params->NumSlider, 1, TEqualizerCfg::MaxPoints);
    bool overHandle = false;
    for (int i = 0; i < count; ++i)
        overHandle = overHandle || hits[size_t(i)].Gain.Contains(aAt.x(), aAt.y()) ||
                     hits[size_t(i)].Frequency.Contains(aAt.x(), aAt.y());
    SliderPaintBox->setCursor(overHandle ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The centre of 0 makes Edit ignore a track click here, so moving the mouse adds no steps; the
    // timer makes them and reads the new position from lastMouse.
    if (dragMode > 0)
        Edit(aAt, 0);
}

void TEqualizerMixer::MouseUp(Qt::MouseButton aButton)
{
    MouseTimer->stop();
    const bool dragged = dragMode > 0;
    // Cleared before the callback, so a handler that looks at or changes the editor finds no drag
    // under way.
    dragMode = 0;
    if (dragged && OnMouseUp)
        OnMouseUp(aButton);
}

// The first repeat comes on the fifth tick, 550 ms after the press, and the next ones every 110
// ms.
void TEqualizerMixer::MouseTimerTimer()
{
    // The first ticks let a single click stay a single step.
    if (++mouseTicks >= RepeatFromTick)
        Edit(lastMouse, trackCentreY);
}

void TEqualizerMixer::Edit(QPoint aAt, int aTrackCentreY)
{
    if (dragMode < 1)
        return;
    const int range = params->Range;
    // Point i is coded as i + 1, 100 + i + 1 or 200 + i + 1, and 0 means no drag. Comparing
    // against the bases tells the modes apart as long as there are fewer than 100 points.
    if (dragMode < FrequencyDrag) {
        TEqualizerPoint& point = params->Sliders[size_t(dragMode - 1)];
        // Linear from +range at topY to -range at bottomY: with 20, 210 and a range of 20, y = 115
        // gives -95 / 190 * 40 + 20 = 0 dB. The clamp catches a pointer dragged beyond the scale.
        const double gain = double(topY - aAt.y()) / (bottomY - topY) * 2 * range + range;
        point.Gain = int(std::lrint(std::clamp(gain, double(-range), double(range))));
    } else if (dragMode < TrackClick) {
        const int index = dragMode - FrequencyDrag - 1;
        const int w = SliderPaintBox->width() - 1;
        // The inverse of XOfFrequency; rounding to steps and keeping clear of the neighbours is
        // left to DraggedEqualizerFrequency.
        const double raw = (std::pow(10.0, double(aAt.x() - 5) / (w - 10)) - 1) / 9 * frequency / 2.0;
        params->Sliders[size_t(index)].Frequency = DraggedEqualizerFrequency(*params, index, raw, zoom, frequency);
    } else {
        if (aTrackCentreY <= 0)
            return;
        TEqualizerPoint& point = params->Sliders[size_t(dragMode - TrackClick - 1)];
        point.Gain = std::clamp(point.Gain + (aAt.y() < aTrackCentreY ? 1 : -1), -range, range);
    }
    SliderPaintBoxPaintTimer->start();
    if (OnChange)
        OnChange();
}
