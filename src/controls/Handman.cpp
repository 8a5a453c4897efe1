/*
 * Draws a small looping animation into an off-screen bitmap and copies that to the widget. While
 * active, the timer asks the crank whether a frame is due, renders it and repaints at once;
 * paintEvent then merely copies. At rest, paintEvent renders the picture itself without moving the
 * crank.
 */
#include "controls/Handman.h"

#include <QElapsedTimer>
#include <QPainter>

namespace {
int64_t HandleClockMs()
{
    // Started by the first call, so the times count from there; just their differences matter.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}
}   // namespace

THandleManPanel::THandleManPanel(QWidget* aOwner) : QWidget(aOwner), clock(HandleClockMs)
{
    resize(89, 41);
    // As a member the timer is destroyed before the QWidget base and leaves its child list then,
    // so it is not deleted twice.
    animationTimer.setParent(this);
    animationTimer.setObjectName(QStringLiteral("AnimationTimer"));
    animationTimer.setInterval(55);
    connect(&animationTimer, &QTimer::timeout, this, &THandleManPanel::AnimationTick);
}

THandleManPanel::~THandleManPanel() { animationTimer.stop(); }

void THandleManPanel::SetClock(TClock aValue) { clock = aValue ? std::move(aValue) : TClock(HandleClockMs); }

void THandleManPanel::SetPictures(const QImage& aManPicture, const std::array<QImage, 4>& aTapeFrames)
{
    man = aManPicture;
    tape = aTapeFrames;
    update();
}

void THandleManPanel::SetActive(bool on)
{
    if (on == active)
        return;
    active = on;
    if (on) {
        // Counts the start as a frame, so the first real one comes more than 30 ms later.
        crank.NoteFrame(clock());
        animationTimer.start();
    } else {
        animationTimer.stop();
        // Must precede update(), whose paint draws the crank at its rest position.
        crank.Reset();
        update();
    }
}

void THandleManPanel::AnimationTick()
{
    // The drawing flag keeps a tick that arrives during the repaint from starting a second frame.
    if (!isVisible() || drawing || !crank.FrameDue(clock()))
        return;
    if (visibleRegion().isEmpty())
        return;
    drawing = true;
    RenderFrame(true);
    repaint();
    // Noted after the repaint, so slow painting still leaves a gap of 30 ms before the next frame.
    crank.NoteFrame(clock());
    drawing = false;
}

void THandleManPanel::RenderFrame(bool aAdvance)
{
    if (bitmap.size() != size())
        bitmap = QImage(size(), QImage::Format_RGB32);
    if (bitmap.isNull())
        return;
    bitmap.fill(palette().color(backgroundRole()));
    QPainter p(&bitmap);
    if (!man.isNull())
        p.drawImage(49, 5, man);
    const QImage& reel = tape[crank.TapeFrame()];
    if (!reel.isNull())
        p.drawImage(3, 8, reel);
    // The reel above shows the state before the step, the drops and the crank below the state
    // after it.
    if (aAdvance)
        crank.Advance();
    p.setPen(Qt::black);
    for (const auto& [x, y] : crank.Drops())
        p.drawPoint(x, y);
    // The size must match the ten points CrankLine returns.
    QPoint line[10];
    int i = 0;
    for (const auto& [x, y] : crank.CrankLine())
        line[i++] = QPoint(x, y);
    p.drawPolyline(line, 10);
}

void THandleManPanel::paintEvent(QPaintEvent*)
{
    // While the animation runs the timer renders; otherwise the resting picture is shown.
    if (!active || bitmap.size() != size())
        RenderFrame(false);
    QPainter(this).drawImage(0, 0, bitmap);
}
