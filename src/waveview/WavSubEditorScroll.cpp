// The wave view's zoom and scrolling: the zoom levels and buttons, the scroll bar, dragging the
// time ruler, auto-scrolling while a selection is dragged past an edge, and the position mode by
// which the page follows the cursor during playback.
#include "waveview/WavSubEditor.h"

#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "waveview/PaintBox.h"
#include "waveview/WavSubEditorFrames.h"

#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TimeBarMax = 1000;
constexpr int ZoomStep = 10;

}   // namespace

void TWavSubEditor::SetZoom(int aLevel)
{
    man->SetZoom(aLevel);
    UpdateTimeTrackBar();
    UpdateZoomTrackBar();
    RedrawWave();
}

void TWavSubEditor::ZoomIn() { SetZoom(std::min(ZoomTrackBar->Pos() + ZoomStep, ZoomTrackBar->Max())); }

void TWavSubEditor::ZoomOut() { SetZoom(std::max(ZoomTrackBar->Pos() - ZoomStep, ZoomTrackBar->Min())); }

void TWavSubEditor::ZoomOutFull() { SetZoom(0); }

void TWavSubEditor::ZoomToSelection()
{
    if (GetSelStart() >= 0 && GetSelStart() < GetSelStop())
        man->ZoomToRange(GetSelStart(), GetSelStop());
    UpdateTimeTrackBar();
    UpdateZoomTrackBar();
    RedrawWave();
}

void TWavSubEditor::ZoomToRange(int64_t aStart, int64_t aStop)
{
    man->ZoomToRange(aStart, aStop);
    UpdateTimeTrackBar();
    UpdateZoomTrackBar();
    RedrawWave();
}

void TWavSubEditor::ScrollView(int64_t aFrames)
{
    man->ScrollTo(GetViewStart() + aFrames);
    RedrawWave();
    UpdateTimeTrackBar();
}

void TWavSubEditor::ZoomButtonClick(void (TWavSubEditor::*aZoom)())
{
    (this->*aZoom)();
    UpdatePositionMode();
}

void TWavSubEditor::ZoomTrackBarChange() { SetZoom(ZoomTrackBar->Pos()); }

void TWavSubEditor::UpdateZoomTrackBar()
{
    const QSignalBlocker programmatic(ZoomTrackBar);
    ZoomTrackBar->SetPos(man->Zoom());
}

void TWavSubEditor::TimeTrackBarChange()
{
    const int64_t page = GetViewStop() - GetViewStart();
    const int64_t room = numSamples - page - 1;
    man->ScrollTo(room > 0 ? int64_t(std::nearbyint(double(room) * TimeTrackBar->Pos() / TimeBarMax)) : 0);
    lastViewStart = GetViewStart();
    lastViewStop = GetViewStop();
    RedrawWave();
}

void TWavSubEditor::UpdateTimeTrackBar()
{
    lastViewStart = GetViewStart();
    lastViewStop = GetViewStop();
    const int64_t room = numSamples + lastViewStart - lastViewStop - 1;
    const int pos = room <= 0 ? 0 : int(std::clamp<int64_t>(lastViewStart * TimeBarMax / room, 0, TimeBarMax));
    const QSignalBlocker programmatic(TimeTrackBar);
    TimeTrackBar->SetPos(pos);
}

void TWavSubEditor::UpdatePositionMode()
{
    using enum TWavTmpPeaksManPositionMode;
    TWavTmpPeaksManPositionMode mode = pomNone;
    if (playing && centerCursor)
        mode = pomCenter;
    else if (playing)
        mode = HasSelection() && GetSelStart() >= GetViewStart() && GetSelStop() <= GetViewStop() ? pomNone : pomStep;
    man->SetPositionMode(mode);
}

void TWavSubEditor::StartAutoScroll(int aDirection)
{
    autoScrollDirection = aDirection;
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
        man->ScrollTo(std::max<int64_t>(start - step, 0));
        d.SelStart = XToFrame(1);
    } else if (autoScrollDirection > 0) {
        man->ScrollTo(start + step);
        d.SelStop = XToFrame(paintBoxes[0]->width() - 1) - 1;
    }
    UpdateTimeTrackBar();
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
    const int64_t moved = FrameAtX(timeDragX, width, start, stop) - FrameAtX(x, width, start, stop);
    timeDragX = x;
    if (page >= numSamples - 1)
        return;
    const int64_t newStart = std::clamp<int64_t>(start + moved, 0, numSamples - page - 1);
    if (newStart == start)
        return;
    man->ScrollTo(newStart);
    RedrawWave();
    UpdateTimeTrackBar();
}

void TWavSubEditor::TimeMouseUp()
{
    timeDragX = -1;
    RedrawWave();
}
