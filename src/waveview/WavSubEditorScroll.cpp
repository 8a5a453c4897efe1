// The wave view's scrolling by the mouse: dragging the time ruler, auto-scrolling while a
// selection is dragged past an edge; and the position mode by which the page follows the cursor
// during playback.
#include "waveview/WavSubEditor.h"

#include "waveview/PaintBox.h"
#include "waveview/WavSubEditorFrames.h"

#include <QMouseEvent>

#include <algorithm>

void TWavSubEditor::UpdatePositionMode()
{
    using enum TWavTmpPeaksManPositionMode;
    // A centred cursor wins over stepping, and a selection wholly in view holds the page still.
    TWavTmpPeaksManPositionMode mode = pomNone;
    if (playing && centerCursor)
        mode = pomCenter;
    else if (playing)
        mode = HasSelection() && GetSelStart() >= GetViewStart() && GetSelStop() <= GetViewStop() ? pomNone : pomStep;
    // Sent even when unchanged: SetPositionMode applies the position again and may move the page.
    man->SetPositionMode(mode);
}

void TWavSubEditor::StartAutoScroll(int aDirection)
{
    autoScrollDirection = aDirection;
    // Mouse moves in the margin call this repeatedly, and restarting a running timer would keep
    // putting off its tick.
    if (!AutoScrollTimer->isActive())
        AutoScrollTimer->start();
}

void TWavSubEditor::StopAutoScroll()
{
    autoScrollDirection = 0;
    AutoScrollTimer->stop();
}

void TWavSubEditor::AutoScrollTimerTick()
{
    const int64_t start = GetViewStart(), stop = GetViewStop();
    const int64_t step = std::max<int64_t>((stop - start) / 50, 1);
    TWavTmpPeaksPaintData& d = man->PaintData();
    if (autoScrollDirection < 0) {
        zoom->ScrollTo(std::max<int64_t>(start - step, 0));
        // Read after the scroll, so that pixel 1 is mapped on the new page; the other end stays as
        // it was.
        d.SelStart = XToFrame(1);
    } else if (autoScrollDirection > 0) {
        zoom->ScrollTo(start + step);
        d.SelStop = XToFrame(paintBoxes[0]->width() - 1) - 1;
    }
    RedrawWave();
}

void TWavSubEditor::TimeMouseDown(QMouseEvent* aEvent)
{
    if (aEvent->button() == Qt::LeftButton)
        timeDragX = int(aEvent->position().x());
}

void TWavSubEditor::TimeMouseMove(QMouseEvent* aEvent)
{
    if (timeDragX < 0)
        return;
    const int x = int(aEvent->position().x()), width = TimePaintBox->width();
    const int64_t start = GetViewStart(), stop = GetViewStop(), page = stop - start;
    // Old minus new, so the page follows the hand: over 1000 pixels and 10000 frames, a drag of 10
    // pixels to the right gives -100.
    const int64_t moved = FrameAtX(timeDragX, width, start, stop) - FrameAtX(x, width, start, stop);
    timeDragX = x;
    // Past this test numSamples - page - 1 is positive, which the clamp below needs for its upper
    // bound.
    if (page >= numSamples - 1)
        return;
    const int64_t newStart = std::clamp<int64_t>(start + moved, 0, numSamples - page - 1);
    if (newStart == start)
        return;
    zoom->ScrollTo(newStart);
    RedrawWave();
}

void TWavSubEditor::TimeMouseUp()
{
    timeDragX = -1;
    RedrawWave();
}
