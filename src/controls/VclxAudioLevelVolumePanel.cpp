/*
 * Arranges one or two meters around a dB scale and paints that scale. The settings struct holds
 * the values to apply to meters, so a meter created later by SetStereo starts with the same look
 * and timing as the first. Setters store a value there and then pass it to the meters that exist.
 * DoLayout places the meters and the scale strip, and PaintScale takes its mark positions from the
 * first meter so that marks and bar agree.
 */
#include "controls/VclxAudioLevelVolumePanel.h"

#include <QPainter>
#include <QResizeEvent>

#include <cstdlib>

int AudioLevelScaleStep(int aStripLength, int aDbRange)
{
    // Picks the smallest step that leaves at least 10 pixels between labels, with 20 as the last
    // resort. Over 40 dB, 196 pixels give 24 per 5 dB and keep 5; 60 pixels give 7, then 15 per 10
    // dB, so 10; 30 pixels end at 20.
    int step = 5;
    if (aStripLength * 5 / aDbRange < 10)
        step = 10;
    if (aStripLength * step / aDbRange < 10)
        step = 20;
    return step;
}

// Integer division, so at least 4 whole pixels per dB are needed: 160 pixels for 40 dB.
bool AudioLevelScaleMinorMarks(int aStripLength, int aDbRange) { return aStripLength / aDbRange > 3; }

TVclxAudioLevelVolumePanel::TVclxAudioLevelVolumePanel(QWidget* aOwner) : QFrame(aOwner)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // The raised bevel and a one-pixel border inside it.
    setContentsMargins(2, 2, 2, 2);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(7);
    setFont(f);
    // The palette must be set before SetStereo below, because new meters copy it.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, settings.color);
    pal.setColor(QPalette::WindowText, QColor(0, 96, 96));
    setPalette(pal);
    resize(40, 200);
    // Creates the first meter. From here on meters[0] exists, and the code relies on that without
    // a test.
    SetStereo(false);
}

void TVclxAudioLevelVolumePanel::SetLevels(float aLeft, float aRight)
{
    // In mono the right level is dropped.
    meters[0]->SetLevel(aLeft);
    if (meters[1])
        meters[1]->SetLevel(aRight);
}

void TVclxAudioLevelVolumePanel::Reset()
{
    for (auto* m : meters)
        if (m)
            m->Reset();
}

// Brings a fresh meter up to the panel's current settings. A new meter property needs a line here
// as well as its own setter, or a second meter added later would differ from the first.
void TVclxAudioLevelVolumePanel::ApplySettings(TVclxAudioLevelPanel* aMeter) const
{
    aMeter->SetOrientation(settings.orientation);
    aMeter->SetLEDSize(settings.ledSize);
    aMeter->SetLEDColor(settings.ledColor);
    aMeter->SetLEDColorLo(settings.ledColorLo);
    aMeter->SetLEDColorHi(settings.ledColorHi);
    aMeter->SetLEDColorDarkPercent(settings.darkPercent);
    aMeter->SetColor(settings.color);
    aMeter->SetAttack(settings.attack);
    aMeter->SetDecay(settings.decay);
    aMeter->SetDBRange(settings.dbRange);
    aMeter->SetDBLimitLo(settings.dbLimitLo);
    aMeter->SetDBLimitHi(settings.dbLimitHi);
    aMeter->SetPeakHold(settings.peakHold);
    aMeter->SetPeakDecay(settings.peakDecay);
}

void TVclxAudioLevelVolumePanel::SetStereo(bool aValue)
{
    stereo = aValue;
    // Only the second meter is ever removed. Its pointer is cleared because the other methods test
    // it to tell whether the meter exists.
    if (!stereo && meters[1]) {
        delete meters[1];
        meters[1] = nullptr;
    }
    for (int i = 0; i < (stereo ? 2 : 1); ++i) {
        // A meter that is already there stays, so switching to stereo does not disturb the left
        // level.
        if (meters[i])
            continue;
        auto* m = new TVclxAudioLevelPanel(this);
        // No bevels, a one-pixel border in the panel's colour.
        m->setFrameStyle(QFrame::NoFrame);
        m->setContentsMargins(1, 1, 1, 1);
        m->setAutoFillBackground(true);
        m->setPalette(palette());
        ApplySettings(m);
        // Qt leaves a child hidden when it is added to a parent that is already visible.
        m->show();
        meters[i] = m;
    }
    DoLayout();
}

// Calls one setter on each existing meter. The colour setters must name const QColor& explicitly:
// deduction would find a reference in the setter's type but a plain QColor in the value, and fail.
template <typename TValue>
void TVclxAudioLevelVolumePanel::Forward(void (TVclxAudioLevelPanel::*aSetter)(TValue), TValue aValue)
{
    for (auto* m : meters)
        if (m)
            (m->*aSetter)(aValue);
}

void TVclxAudioLevelVolumePanel::SetOrientation(TVclxAudioLevelOrientation aValue)
{
    settings.orientation = aValue;
    Forward(&TVclxAudioLevelPanel::SetOrientation, aValue);
    // Meters and strip swap their long and short sides, so the geometry has to be computed again.
    DoLayout();
}

void TVclxAudioLevelVolumePanel::SetLEDSize(int aValue)
{
    settings.ledSize = aValue;
    Forward(&TVclxAudioLevelPanel::SetLEDSize, aValue);
}

void TVclxAudioLevelVolumePanel::SetLEDColor(const QColor& aValue)
{
    settings.ledColor = aValue;
    Forward<const QColor&>(&TVclxAudioLevelPanel::SetLEDColor, aValue);
}

void TVclxAudioLevelVolumePanel::SetLEDColorLo(const QColor& aValue)
{
    settings.ledColorLo = aValue;
    Forward<const QColor&>(&TVclxAudioLevelPanel::SetLEDColorLo, aValue);
}

void TVclxAudioLevelVolumePanel::SetLEDColorHi(const QColor& aValue)
{
    settings.ledColorHi = aValue;
    Forward<const QColor&>(&TVclxAudioLevelPanel::SetLEDColorHi, aValue);
}

void TVclxAudioLevelVolumePanel::SetLEDColorDarkPercent(int aValue)
{
    settings.darkPercent = aValue;
    Forward(&TVclxAudioLevelPanel::SetLEDColorDarkPercent, aValue);
}

void TVclxAudioLevelVolumePanel::SetColor(const QColor& aValue)
{
    settings.color = aValue;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, aValue);
    setPalette(pal);
    // Not done through Forward, because each meter needs the palette for its one-pixel border as
    // well as the colour for its bar.
    for (auto* m : meters)
        if (m) {
            m->setPalette(pal);
            m->SetColor(aValue);
        }
}

void TVclxAudioLevelVolumePanel::SetAttack(int aValue)
{
    settings.attack = aValue;
    Forward(&TVclxAudioLevelPanel::SetAttack, aValue);
}

void TVclxAudioLevelVolumePanel::SetDecay(int aValue)
{
    settings.decay = aValue;
    Forward(&TVclxAudioLevelPanel::SetDecay, aValue);
}

void TVclxAudioLevelVolumePanel::SetDBRange(int aValue)
{
    settings.dbRange = aValue;
    Forward(&TVclxAudioLevelPanel::SetDBRange, aValue);   // the meters limit and reset
    // The marks depend on the range, so the panel's own scale needs a repaint besides the meters.
    if (painted)
        update();
}

void TVclxAudioLevelVolumePanel::SetDBLimitLo(int aValue)
{
    settings.dbLimitLo = aValue;
    Forward(&TVclxAudioLevelPanel::SetDBLimitLo, aValue);
}

void TVclxAudioLevelVolumePanel::SetDBLimitHi(int aValue)
{
    settings.dbLimitHi = aValue;
    Forward(&TVclxAudioLevelPanel::SetDBLimitHi, aValue);
}

void TVclxAudioLevelVolumePanel::SetPeakHold(int aValue)
{
    settings.peakHold = aValue;
    Forward(&TVclxAudioLevelPanel::SetPeakHold, aValue);
}

void TVclxAudioLevelVolumePanel::SetPeakDecay(int aValue)
{
    settings.peakDecay = aValue;
    Forward(&TVclxAudioLevelPanel::SetPeakDecay, aValue);
}

void TVclxAudioLevelVolumePanel::DoLayout()
{
    const QRect inner = contentsRect();
    const bool vertical = settings.orientation == TVclxAudioLevelOrientation::aloVertical;
    const int across = vertical ? inner.width() : inner.height();
    // Keeps 16 pixels for the scale and gives the rest to the meters. An inner width of 36 leaves
    // 20 for one meter or 10 for each of two; an odd pixel in stereo goes to the scale.
    int thickness = across - 16;
    if (stereo)
        thickness /= 2;
    // A panel narrower than the scale would otherwise give a negative thickness.
    thickness = std::max(thickness, 0);
    if (vertical) {
        meters[0]->setGeometry(inner.left(), inner.top(), thickness, inner.height());
        if (meters[1])
            meters[1]->setGeometry(inner.right() + 1 - thickness, inner.top(), thickness, inner.height());
        // QRect::right() is the last pixel inside, so one is added to get the excluded edge.
        const int right = meters[1] ? inner.right() + 1 - thickness : inner.right() + 1;
        scaleRect = QRect(inner.left() + thickness, inner.top(), right - inner.left() - thickness, inner.height());
    } else {
        meters[0]->setGeometry(inner.left(), inner.top(), inner.width(), thickness);
        if (meters[1])
            meters[1]->setGeometry(inner.left(), inner.bottom() + 1 - thickness, inner.width(), thickness);
        const int bottom = meters[1] ? inner.bottom() + 1 - thickness : inner.bottom() + 1;
        scaleRect = QRect(inner.left(), inner.top() + thickness, inner.width(), bottom - inner.top() - thickness);
    }
    update();
}

void TVclxAudioLevelVolumePanel::resizeEvent(QResizeEvent* aEvent)
{
    QFrame::resizeEvent(aEvent);
    DoLayout();
    // Emitted after the layout, so a listener already sees the new ScaleRect.
    emit OnResize();
}

void TVclxAudioLevelVolumePanel::paintEvent(QPaintEvent* aEvent)
{
    QFrame::paintEvent(aEvent);
    painted = true;
    QPainter p(this);
    PaintScale(p);
}

void TVclxAudioLevelVolumePanel::PaintScale(QPainter& p)
{
    const TVclxAudioLevelPanel* meter = meters[0];
    const int range = settings.dbRange;
    // A range below 1 could divide by zero in the step calculation.
    if (range < 1 || !meter || scaleRect.isEmpty())
        return;
    const bool vertical = settings.orientation == TVclxAudioLevelOrientation::aloVertical;
    // Start of the bar itself in panel coordinates, past the meter's border, so that marks line up
    // with the level.
    const QPoint origin = meter->geometry().topLeft() + meter->contentsRect().topLeft();
    const int length = meter->BarLength();
    const int strip = vertical ? scaleRect.height() : scaleRect.width();

    // Where the mark of d dB lies along the strip, in panel coordinates.
    const auto markAt = [&](int aDB) {
        const int pos = meter->DBToPos(false, aDB);
        // Bar positions count from the bottom but y counts from the top: with a bar of 194 pixels,
        // -20 dB is position 97 and lands 96 below the origin.
        return vertical ? origin.y() + length - pos - 1 : origin.x() + pos;
    };
    const QColor ink = palette().color(QPalette::WindowText);
    // Two short ticks, one at each edge of the strip, leave the middle free for the number.
    const auto drawTicks = [&](int at) {
        p.setPen(ink);
        if (vertical) {
            p.drawLine(scaleRect.left(), at, scaleRect.left() + 1, at);
            p.drawLine(scaleRect.right() - 1, at, scaleRect.right(), at);
        } else {
            p.drawLine(at, scaleRect.top(), at, scaleRect.top() + 1);
            p.drawLine(at, scaleRect.bottom() - 1, at, scaleRect.bottom());
        }
    };

    const int step = AudioLevelScaleStep(strip, range);
    // Both ends of the scale stay without a number: over 40 dB with step 10 only 10, 20 and 30 are
    // labelled.
    const auto labelled = [&](int j) { return j % step == 0 && j >= 1 && j < range; };

    if (AudioLevelScaleMinorMarks(strip, range))
        for (int j = 0; j <= range; ++j)
            if (!labelled(j))
                drawTicks(markAt(-j));

    const QFontMetrics fm(font());
    for (int j = 0; j <= range; ++j) {
        if (!labelled(j))
            continue;
        // Marks lie at negative dB, while the label shows the number without its sign.
        const int at = markAt(-j);
        drawTicks(at);
        const QString text = QString::number(j);
        const int w = fm.horizontalAdvance(text), h = fm.height();
        const int x = vertical ? scaleRect.left() + (scaleRect.width() - w) / 2 : at - w / 2;
        const int y = vertical ? at - h / 2 : scaleRect.top() + (scaleRect.height() - h) / 2;
        p.setPen(ink);
        p.drawText(QRect(x, y, w, h), Qt::AlignCenter, text);
        // Closes the label off against the tick on its right.
        p.setPen(settings.color);
        p.drawLine(x + w, y - 1, x + w, y + h - 1);
    }
}
