#include "controls/VclxAudioLevelVolumePanel.h"

#include <QPainter>
#include <QResizeEvent>

#include <cstdlib>

int AudioLevelScaleStep(int stripLength, int dbRange)
{
    int step = 5;
    if (stripLength * 5 / dbRange < 10)
        step = 10;
    if (stripLength * step / dbRange < 10)
        step = 20;
    return step;
}

bool AudioLevelScaleMinorMarks(int stripLength, int dbRange) { return stripLength / dbRange > 3; }

TVclxAudioLevelVolumePanel::TVclxAudioLevelVolumePanel(QWidget* owner) : QFrame(owner)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // The raised bevel and a one-pixel border inside it.
    setContentsMargins(2, 2, 2, 2);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(7);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, settings.color);
    pal.setColor(QPalette::WindowText, QColor(0, 96, 96));
    setPalette(pal);
    resize(40, 200);
    SetStereo(false);
}

void TVclxAudioLevelVolumePanel::SetLevels(float left, float right)
{
    meters[0]->SetLevel(left);
    if (meters[1])
        meters[1]->SetLevel(right);
}

void TVclxAudioLevelVolumePanel::Reset()
{
    for (auto* m : meters)
        if (m)
            m->Reset();
}

void TVclxAudioLevelVolumePanel::ApplySettings(TVclxAudioLevelPanel* meter) const
{
    meter->SetOrientation(settings.orientation);
    meter->SetLEDSize(settings.ledSize);
    meter->SetLEDColor(settings.ledColor);
    meter->SetLEDColorLo(settings.ledColorLo);
    meter->SetLEDColorHi(settings.ledColorHi);
    meter->SetLEDColorDarkPercent(settings.darkPercent);
    meter->SetColor(settings.color);
    meter->SetAttack(settings.attack);
    meter->SetDecay(settings.decay);
    meter->SetDBRange(settings.dbRange);
    meter->SetDBLimitLo(settings.dbLimitLo);
    meter->SetDBLimitHi(settings.dbLimitHi);
    meter->SetPeakHold(settings.peakHold);
    meter->SetPeakDecay(settings.peakDecay);
}

void TVclxAudioLevelVolumePanel::SetStereo(bool value)
{
    stereo = value;
    if (!stereo && meters[1]) {
        delete meters[1];
        meters[1] = nullptr;
    }
    for (int i = 0; i < (stereo ? 2 : 1); ++i) {
        if (meters[i])
            continue;
        auto* m = new TVclxAudioLevelPanel(this);
        // No bevels, a one-pixel border in the panel's colour.
        m->setFrameStyle(QFrame::NoFrame);
        m->setContentsMargins(1, 1, 1, 1);
        m->setAutoFillBackground(true);
        m->setPalette(palette());
        ApplySettings(m);
        m->show();
        meters[i] = m;
    }
    DoLayout();
}

template <typename TValue>
void TVclxAudioLevelVolumePanel::Forward(void (TVclxAudioLevelPanel::*setter)(TValue), TValue value)
{
    for (auto* m : meters)
        if (m)
            (m->*setter)(value);
}

void TVclxAudioLevelVolumePanel::SetOrientation(TVclxAudioLevelOrientation value)
{
    settings.orientation = value;
    Forward(&TVclxAudioLevelPanel::SetOrientation, value);
    DoLayout();
}

void TVclxAudioLevelVolumePanel::SetLEDSize(int value)
{
    settings.ledSize = value;
    Forward(&TVclxAudioLevelPanel::SetLEDSize, value);
}

void TVclxAudioLevelVolumePanel::SetLEDColor(const QColor& value)
{
    settings.ledColor = value;
    Forward<const QColor&>(&TVclxAudioLevelPanel::SetLEDColor, value);
}

void TVclxAudioLevelVolumePanel::SetLEDColorLo(const QColor& value)
{
    settings.ledColorLo = value;
    Forward<const QColor&>(&TVclxAudioLevelPanel::SetLEDColorLo, value);
}

void TVclxAudioLevelVolumePanel::SetLEDColorHi(const QColor& value)
{
    settings.ledColorHi = value;
    Forward<const QColor&>(&TVclxAudioLevelPanel::SetLEDColorHi, value);
}

void TVclxAudioLevelVolumePanel::SetLEDColorDarkPercent(int value)
{
    settings.darkPercent = value;
    Forward(&TVclxAudioLevelPanel::SetLEDColorDarkPercent, value);
}

void TVclxAudioLevelVolumePanel::SetColor(const QColor& value)
{
    settings.color = value;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, value);
    setPalette(pal);
    for (auto* m : meters)
        if (m) {
            m->setPalette(pal);
            m->SetColor(value);
        }
}

void TVclxAudioLevelVolumePanel::SetAttack(int value)
{
    settings.attack = value;
    Forward(&TVclxAudioLevelPanel::SetAttack, value);
}

void TVclxAudioLevelVolumePanel::SetDecay(int value)
{
    settings.decay = value;
    Forward(&TVclxAudioLevelPanel::SetDecay, value);
}

void TVclxAudioLevelVolumePanel::SetDBRange(int value)
{
    settings.dbRange = value;
    Forward(&TVclxAudioLevelPanel::SetDBRange, value);   // the meters limit and reset
    if (painted)
        update();
}

void TVclxAudioLevelVolumePanel::SetDBLimitLo(int value)
{
    settings.dbLimitLo = value;
    Forward(&TVclxAudioLevelPanel::SetDBLimitLo, value);
}

void TVclxAudioLevelVolumePanel::SetDBLimitHi(int value)
{
    settings.dbLimitHi = value;
    Forward(&TVclxAudioLevelPanel::SetDBLimitHi, value);
}

void TVclxAudioLevelVolumePanel::SetPeakHold(int value)
{
    settings.peakHold = value;
    Forward(&TVclxAudioLevelPanel::SetPeakHold, value);
}

void TVclxAudioLevelVolumePanel::SetPeakDecay(int value)
{
    settings.peakDecay = value;
    Forward(&TVclxAudioLevelPanel::SetPeakDecay, value);
}

void TVclxAudioLevelVolumePanel::DoLayout()
{
    const QRect inner = contentsRect();
    const bool vertical = settings.orientation == TVclxAudioLevelOrientation::aloVertical;
    const int across = vertical ? inner.width() : inner.height();
    int thickness = across - 16;
    if (stereo)
        thickness /= 2;
    thickness = std::max(thickness, 0);
    if (vertical) {
        meters[0]->setGeometry(inner.left(), inner.top(), thickness, inner.height());
        if (meters[1])
            meters[1]->setGeometry(inner.right() + 1 - thickness, inner.top(), thickness, inner.height());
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

void TVclxAudioLevelVolumePanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    DoLayout();
    emit OnResize();
}

void TVclxAudioLevelVolumePanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    painted = true;
    QPainter p(this);
    PaintScale(p);
}

void TVclxAudioLevelVolumePanel::PaintScale(QPainter& p)
{
    const TVclxAudioLevelPanel* meter = meters[0];
    const int range = settings.dbRange;
    if (range < 1 || !meter || scaleRect.isEmpty())
        return;
    const bool vertical = settings.orientation == TVclxAudioLevelOrientation::aloVertical;
    const QPoint origin = meter->geometry().topLeft() + meter->contentsRect().topLeft();
    const int length = meter->BarLength();
    const int strip = vertical ? scaleRect.height() : scaleRect.width();

    // Where the mark of d dB lies along the strip, in panel coordinates.
    const auto markAt = [&](int dB) {
        const int pos = meter->DBToPos(false, dB);
        return vertical ? origin.y() + length - pos - 1 : origin.x() + pos;
    };
    const QColor ink = palette().color(QPalette::WindowText);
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
    const auto labelled = [&](int j) { return j % step == 0 && j >= 1 && j < range; };

    if (AudioLevelScaleMinorMarks(strip, range))
        for (int j = 0; j <= range; ++j)
            if (!labelled(j))
                drawTicks(markAt(-j));

    const QFontMetrics fm(font());
    for (int j = 0; j <= range; ++j) {
        if (!labelled(j))
            continue;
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
