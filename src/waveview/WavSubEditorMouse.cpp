// The wave view under the mouse: selecting by dragging, moving a selection edge, clicks that
// move the cursor (late enough for a double click to cancel them), and the pop-up over an edge.
#include "waveview/WavSubEditor.h"

#include "waveview/PaintBox.h"
#include "waveview/WavSubEditorFrames.h"

#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// Pixels from either side of a box within which a selection drag scrolls the page.
constexpr int AutoScrollMargin = 8;

}   // namespace

// Both ends are inclusive, so a start equal to the stop is one selected frame. A cleared selection
// is -1 to -1, and a drag that has not left its first frame has its stop one before its start;
// neither counts.
bool TWavSubEditor::HasSelection() const { return GetSelStart() >= 0 && GetSelStop() >= GetSelStart(); }

int64_t TWavSubEditor::XToFrame(int aX)
{
    const int64_t start = GetViewStart(), stop = GetViewStop();
    const int64_t frame = FrameAtX(aX, paintBoxes[0]->width(), start, stop);
    const int64_t snapped = ZeroSnap ? SnapToQuietFrame(frame) : SnapToGrid(frame);
    // Clamped after snapping, since a grid point or a quiet frame can lie off the page. The inner
    // max keeps the bounds in order when the page is empty.
    return std::clamp(snapped, start, std::max(start, stop));
}

int64_t TWavSubEditor::XToFrameClamped(int aX)
{
    return std::clamp<int64_t>(XToFrame(aX), 0, std::max<int64_t>(numSamples - 1, 0));
}

// Three pixels' worth of frames, unsnapped: snapping the two ends would make the distance
// meaningless on a grid or near quiet frames.
int64_t TWavSubEditor::EdgeTolerance() const
{
    const int width = paintBoxes[0]->width();
    const int64_t start = GetViewStart(), stop = GetViewStop();
    // With 1000 pixels over 100000 frames this is 1300 - 1000 = 300. The floor of 1 keeps an edge
    // within reach when three pixels cover less than a frame.
    return std::max<int64_t>(FrameAtX(13, width, start, stop) - FrameAtX(10, width, start, stop), 1);
}

void TWavSubEditor::WaveMouseDown(QMouseEvent* aEvent)
{
    const int x = int(aEvent->position().x()), y = int(aEvent->position().y());
    // A press starts afresh: the release of a press inside the selection can go to the menu that
    // press opened, and must not swallow the release of the next drag.
    mouseDownConsumed = false;
    if (aEvent->button() == Qt::RightButton) {
        if (Events.OnWaveRightClick)
            Events.OnWaveRightClick(*this, x, y);
        return;
    }
    if (aEvent->button() != Qt::LeftButton)
        return;
    const int64_t frame = XToFrameClamped(x);
    const int64_t tolerance = EdgeTolerance();
    // A press must be farther than the tolerance from both edges to count as inside; a nearer one
    // falls through to the drag, so an edge can still be grabbed.
    if (EdgeMenu && HasSelection() && frame > GetSelStart() + tolerance && frame < GetSelStop() - tolerance) {
        SetNeedle(frame);
        if (Events.OnWaveMouseDown)
            Events.OnWaveMouseDown(*this, x, true, frame, y);
        mouseDownConsumed = true;
        return;
    }
    if (Events.OnWaveMouseDown)
        Events.OnWaveMouseDown(*this, x, false, frame, y);
    // armedEdge stays as the last hover set it, and decides whether this drag moves an edge or
    // selects afresh.
    dragging = true;
    mouseDownX = dragX = x;
    mouseDownFrame = frame;
    const Qt::KeyboardModifiers keys = aEvent->modifiers();
    if (keys & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // The cursor moves at once here, without the delay of SetNeedle. The flag set below holds
        // until the release, which reports the click; Shift wins when both keys are down.
        SetCursor(frame);
        if (Events.OnCursorChanged)
            Events.OnCursorChanged(*this);
        (keys & Qt::ShiftModifier ? shiftClick : ctrlClick) = true;
    }
}

void TWavSubEditor::WaveMouseMove(QMouseEvent* aEvent, QWidget* aBox)
{
    const int x = int(aEvent->position().x()), y = int(aEvent->position().y());
    if (MouseSelect && dragging && zoom->Factor() > 1) {
        // Returning early leaves the selection to the timer, which goes on extending it while the
        // mouse rests.
        if (x > aBox->width() - AutoScrollMargin && GetViewStop() < numSamples - 1) {
            StartAutoScroll(1);
            return;
        }
        if (x < AutoScrollMargin && GetViewStart() > 0) {
            StartAutoScroll(-1);
            return;
        }
    }
    StopAutoScroll();
    const int64_t frame = XToFrameClamped(x);
    TWavTmpPeaksPaintData& d = man->PaintData();
    if (!dragging) {
        const int64_t tolerance = EdgeTolerance();
        // The start is tested first, so it wins when the selection is narrower than the tolerance.
        if (HasSelection() && std::abs(frame - d.SelStart) <= tolerance)
            ArmEdge(1, aBox, x, y);
        else if (HasSelection() && std::abs(frame - d.SelStop) <= tolerance)
            ArmEdge(2, aBox, x, y);
        else {
            armedEdge = 0;
            RestorePointer();
            trackInfo->Hide();
        }
        return;
    }
    // An edge stops one frame short of the other: with 100 to 200 selected, a start dragged to 250
    // becomes 199 and a stop dragged to 50 becomes 101.
    if (armedEdge == 1)
        d.SelStart = frame >= d.SelStop ? d.SelStop - 1 : frame;
    else if (armedEdge == 2)
        d.SelStop = frame - 1 <= d.SelStart ? d.SelStart + 1 : frame - 1;
    else if (MouseSelect) {
        d.SelStart = std::min(mouseDownFrame, frame);
        // The later end is left out: a drag from 100 to 200 selects 100 to 199.
        d.SelStop = std::max(mouseDownFrame, frame) - 1;
    }
    dragX = x;
    RedrawWave();
    if (armedEdge)
        trackInfo->Show(aBox, x, armedEdge, y);
}

void TWavSubEditor::WaveMouseUp(QMouseEvent* aEvent)
{
    const int x = int(aEvent->position().x()), y = int(aEvent->position().y());
    if (mouseDownConsumed)
        mouseDownConsumed = false;
    else if (aEvent->button() == Qt::LeftButton && dragging) {
        StopAutoScroll();
        dragging = false;
        const int64_t frame = XToFrameClamped(x);
        TWavTmpPeaksPaintData& d = man->PaintData();
        if (armedEdge) {
            // The owner shows the selection's range: an edge moved is a selection changed.
            armedEdge = 0;
            if (Events.OnSelectionChanged)
                Events.OnSelectionChanged(*this);
        } else if (MouseSelect) {
            // Measured in pixels, so a tremble of one pixel still counts as a click and clears the
            // selection, whatever the zoom.
            if (std::abs(x - mouseDownX) > 1) {
                d.SelStart = std::min(mouseDownFrame, frame);
                d.SelStop = std::max(mouseDownFrame, frame) - 1;
                SetNeedle(d.SelStart);
            } else {
                d.SelStart = d.SelStop = -1;
                SetNeedle(frame);
            }
            RedrawWave();
            if (Events.OnSelectionChanged)
                Events.OnSelectionChanged(*this);
        } else
            SetNeedle(frame);
        RestorePointer();
    } else if (aEvent->button() == Qt::LeftButton)
        StopAutoScroll();
    // Reported whichever branch ran above. Both flags are cleared even without a handler, so they
    // cannot carry over to the next release.
    if (shiftClick && Events.OnShiftClick)
        Events.OnShiftClick(*this, x, y);
    if (ctrlClick && Events.OnCtrlClick)
        Events.OnCtrlClick(*this, x, y);
    shiftClick = ctrlClick = false;
}

// The double click ends the drag its second press may have begun, so the release after it moves
// nothing.
void TWavSubEditor::WaveDblClick(QMouseEvent* aEvent)
{
    // Without the delay there is no waiting cursor move to cancel, so the second press counts as
    // an ordinary one.
    if (!NeedleDelay) {
        WaveMouseDown(aEvent);
        return;
    }
    if (aEvent->button() != Qt::LeftButton)
        return;
    dragging = false;
    // Drops the cursor move that the first click left pending.
    SetNeedleTimer->stop();
    if (Events.OnWaveDblClick)
        Events.OnWaveDblClick(*this);
}

void TWavSubEditor::ArmEdge(int aEdge, QWidget* aBox, int aX, int aY)
{
    armedEdge = aEdge;
    for (TPaintBox* box : paintBoxes)
        box->setCursor(Qt::SplitHCursor);
    trackInfo->Show(aBox, aX, aEdge, aY);
}

void TWavSubEditor::RestorePointer()
{
    for (TPaintBox* box : paintBoxes)
        box->setCursor(MouseSelect ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TWavSubEditor::SetNeedle(int64_t aFrame)
{
    if (NeedleDelay) {
        pendingNeedle = aFrame;
        SetNeedleTimer->start();
        return;
    }
    // Queued, so the cursor moves after the mouse handler has returned.
    QMetaObject::invokeMethod(
        this, [this, aFrame] { NeedleMessage(aFrame); }, Qt::QueuedConnection);
}

void TWavSubEditor::SetNeedleTimerTick()
{
    SetNeedleTimer->stop();
    // Copied now, because a click before the queued call runs may overwrite pendingNeedle.
    const int64_t frame = pendingNeedle;
    QMetaObject::invokeMethod(
        this, [this, frame] { NeedleMessage(frame); }, Qt::QueuedConnection);
}

void TWavSubEditor::NeedleMessage(int64_t aFrame)
{
    SetCursor(aFrame);
    if (Events.OnCursorChanged)
        Events.OnCursorChanged(*this);
}

void TWavSubEditor::ClearMouseState()
{
    dragging = shiftClick = ctrlClick = mouseDownConsumed = false;
    armedEdge = 0;
    mouseDownX = dragX = 0;
    mouseDownFrame = 0;
    // -1 means no ruler drag, as 0 is a valid pixel.
    timeDragX = -1;
    StopAutoScroll();
    SetNeedleTimer->stop();
    trackInfo->Hide();
}

void TWavSubEditor::leaveEvent(QEvent* aEvent)
{
    trackInfo->Hide();
    QWidget::leaveEvent(aEvent);
}
