/*
 * Shows a level as a row of LEDs or a solid three-colour bar with a peak mark. SetLevel feeds the
 * ballistics with the clock's time and requests a repaint only when a quantised position has
 * moved. paintEvent works the positions out again, fills an off-screen image and copies it inside
 * the frame.
 */
#include "controls/VclxAudioLevelPanel.h"

#include "controls/DrawingRoutines.h"

#include <QElapsedTimer>
#include <QPainter>

#include <cmath>

namespace {
int64_t LevelClockMs()
{
    // Started once on first use, so meters on the default clock share one time base.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Never 0: a zero time means "not yet fed".
    return started.elapsed() + 1;
}
}   // namespace

TVclxAudioLevelPanel::TVclxAudioLevelPanel(QWidget* aOwner) : QFrame(aOwner), clock(LevelClockMs)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    resize(8, 200);
}

void TVclxAudioLevelPanel::SetClock(TClock aValue) { clock = aValue ? std::move(aValue) : TClock(LevelClockMs); }

int TVclxAudioLevelPanel::BarLength() const
{
    const QRect r = contentsRect();
    return orientation == TVclxAudioLevelOrientation::aloVertical ? r.height() : r.width();
}

int TVclxAudioLevelPanel::DBToPos(bool aQuantise, double aDB) const
{
    return AudioLevelDBToPos(aQuantise, aDB, ballistics.DBRange(), BarLength(), ledSize);
}

void TVclxAudioLevelPanel::SetLevel(float aLevel)
{
    const int64_t now = clock();
    // Fed with every frame of what plays: the bar is measured only when a repaint is due.
    if (!ballistics.SetLevel(aLevel, now))
        return;
    // -1 means no peak mark; 0 is a real position.
    const int newPeak = ballistics.HasPeak() ? DBToPos(true, ballistics.PeakDB()) : -1;
    const int newLevel = DBToPos(true, ballistics.CurrentDB());
    if (newPeak != peakPos || newLevel != levelPos) {
        // The 20 ms wait restarts only when something moved, so an unchanged bar is measured again
        // on the next due feed.
        ballistics.MarkPainted(now);
        peakPos = newPeak;
        levelPos = newLevel;
        update();
    }
}

void TVclxAudioLevelPanel::Reset()
{
    // Positions need no reset here, because paintEvent derives them from the ballistics.
    ballistics.Reset();
    RepaintIfPainted();
}

void TVclxAudioLevelPanel::RepaintIfPainted()
{
    if (painted)
        update();
}

void TVclxAudioLevelPanel::SetDBRange(int aValue)
{
    ballistics.SetDBRange(aValue);
    RepaintIfPainted();
}

void TVclxAudioLevelPanel::UpdatePositions()
{
    levelPos = DBToPos(true, ballistics.CurrentDB());
    peakPos = ballistics.HasPeak() ? DBToPos(true, ballistics.PeakDB()) : -1;
}

QColor TVclxAudioLevelPanel::Dimmed(const QColor& c) const
{
    const auto dim = [this](int v) { return int(std::lrint(v * darkPercent * 0.01)); };
    return QColor(dim(c.red()), dim(c.green()), dim(c.blue()));
}

QColor TVclxAudioLevelPanel::ZoneColor(int aPos, int lo, int hi) const
{
    return aPos >= hi ? ledColorHi : aPos >= lo ? ledColor : ledColorLo;
}

// Positions count from the start of the bar (bottom or left); `to` is excluded.
void TVclxAudioLevelPanel::FillSegment(int aFrom, int to, const QColor& c)
{
    if (to <= aFrom)
        return;
    // Image rows run downwards, so a vertical segment 0 to 2 in a 200-pixel bar starts at row 198.
    if (orientation == TVclxAudioLevelOrientation::aloVertical)
        FillImageRect(bitmap, QRect(0, bitmap.height() - to, bitmap.width(), to - aFrom), c.rgb());
    else
        FillImageRect(bitmap, QRect(aFrom, 0, to - aFrom, bitmap.height()), c.rgb());
}

void TVclxAudioLevelPanel::PaintBar()
{
    const QSize size = contentsRect().size();
    if (bitmap.size() != size)
        bitmap = QImage(size, QImage::Format_RGB32);
    // An empty contents rectangle gives a null image.
    if (bitmap.isNull())
        return;
    bitmap.fill(color);

    const int lo = DBToPos(false, dbLimitLo);
    const int hi = DBToPos(false, dbLimitHi);
    const int full = DBToPos(false, 0);

    if (ledSize > 0) {
        bool peakShown = false;
        for (int s = 0; s < full; s += ledSize + 1) {
            int end = s + ledSize;
            // The last LED absorbs a remainder too small for another one: with LED size 2 and 199
            // pixels it starts at 195 and runs to 199.
            const bool last = full - end < ledSize + 1;
            if (last)
                end = full;
            const QColor zone = (s >= hi || last) ? ledColorHi : s >= lo ? ledColor : ledColorLo;
            // The second condition keeps the lowest LED dark while the level is still within its
            // own size.
            bool lit = s <= levelPos && levelPos > ledSize;
            if (!peakShown && s <= peakPos && peakPos <= s + ledSize) {
                peakShown = true;
                lit = true;
            }
            FillSegment(s, end, lit ? zone : Dimmed(zone));
            if (last)
                break;
        }
        return;
    }

    const int bounds[] = {0, lo, hi, full};
    for (int z = 0; z < 3; ++z) {
        // A limit outside the range lies beyond the bar, hence the clamping; FillSegment then
        // skips empty pieces.
        const int a = std::max(bounds[z], 0), b = std::min(bounds[z + 1], full);
        const QColor c = ZoneColor(a, lo, hi);
        FillSegment(a, std::min(b, std::max(levelPos, a)), c);
        FillSegment(std::max(levelPos, a), b, Dimmed(c));
    }
    if (peakPos >= 0)
        FillSegment(peakPos, peakPos + 1, ZoneColor(peakPos, lo, hi));
}

void TVclxAudioLevelPanel::paintEvent(QPaintEvent*)
{
    painted = true;
    // Size, orientation or LED size may have changed since the last level came in.
    UpdatePositions();
    PaintBar();
    // The frame and the bar with one painter: the meters repaint many times a second.
    QPainter p(this);
    drawFrame(&p);
    p.drawImage(contentsRect().topLeft(), bitmap);
}
