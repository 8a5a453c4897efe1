// The wave view under the mouse: selecting by dragging, moving a selection edge, clicks that
// move the cursor (late enough for a double click to cancel them), and the pop-up over an edge.
#include "waveview/WavSubEditor.h"

#include "controls/TxtRscAdapter.h"
#include "waveview/PaintBox.h"
#include "waveview/WavSubEditorFrames.h"
#include "waveview/WavSubEditorGlyphs.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int AutoScrollMargin = 8;
constexpr int TrackInfoWidth = 150;
constexpr int TrackInfoGlyph = 16;
constexpr int TrackInfoLift = 20;
constexpr int TrackInfoStill = 3;   // pixels a request may move without restarting the wait

}   // namespace

bool TWavSubEditor::HasSelection() const { return GetSelStart() >= 0 && GetSelStop() >= GetSelStart(); }

int64_t TWavSubEditor::XToFrame(int aX)
{
    const int64_t start = GetViewStart(), stop = GetViewStop();
    const int64_t frame = FrameAtX(aX, paintBoxes[0]->width(), start, stop);
    const int64_t snapped = ZeroSnap ? SnapToQuietFrame(frame) : SnapToGrid(frame);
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
    return std::max<int64_t>(FrameAtX(13, width, start, stop) - FrameAtX(10, width, start, stop), 1);
}

void TWavSubEditor::WaveMouseDown(QMouseEvent* aEvent)
{
    const int x = int(aEvent->position().x()), y = int(aEvent->position().y());
    // A press starts afresh: the release of a press inside the selection can go to the menu that
    // press opened, and must not swallow the release of the next drag.
    mouseDownConsumed = false;
    if (aEvent->button() == Qt::RightButton) {
        if (OnWaveRightClick)
            OnWaveRightClick(*this, x, y);
        return;
    }
    if (aEvent->button() != Qt::LeftButton)
        return;
    const int64_t frame = XToFrameClamped(x);
    const int64_t tolerance = EdgeTolerance();
    if (EdgeMenu && HasSelection() && frame > GetSelStart() + tolerance && frame < GetSelStop() - tolerance) {
        SetNeedle(frame);
        if (OnWaveMouseDown)
            OnWaveMouseDown(*this, x, true, frame, y);
        mouseDownConsumed = true;
        return;
    }
    if (OnWaveMouseDown)
        OnWaveMouseDown(*this, x, false, frame, y);
    dragging = true;
    mouseDownX = dragX = x;
    mouseDownFrame = frame;
    const Qt::KeyboardModifiers keys = aEvent->modifiers();
    if (keys & (Qt::ShiftModifier | Qt::ControlModifier)) {
        SetCursor(frame);
        if (OnCursorChanged)
            OnCursorChanged(*this);
        (keys & Qt::ShiftModifier ? shiftClick : ctrlClick) = true;
    }
}

void TWavSubEditor::WaveMouseMove(QMouseEvent* aEvent, QWidget* aBox)
{
    const int x = int(aEvent->position().x()), y = int(aEvent->position().y());
    if (MouseSelect && dragging && GetZoomFactor() > 1) {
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
        if (HasSelection() && std::abs(frame - d.SelStart) <= tolerance)
            ArmEdge(1, aBox, x, y);
        else if (HasSelection() && std::abs(frame - d.SelStop) <= tolerance)
            ArmEdge(2, aBox, x, y);
        else {
            armedEdge = 0;
            RestorePointer();
            HideTrackInfo();
        }
        return;
    }
    if (armedEdge == 1)
        d.SelStart = frame >= d.SelStop ? d.SelStop - 1 : frame;
    else if (armedEdge == 2)
        d.SelStop = frame - 1 <= d.SelStart ? d.SelStart + 1 : frame - 1;
    else if (MouseSelect) {
        d.SelStart = std::min(mouseDownFrame, frame);
        d.SelStop = std::max(mouseDownFrame, frame) - 1;
    }
    dragX = x;
    RedrawWave();
    if (armedEdge)
        ShowTrackInfo(aBox, x, armedEdge, y);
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
            if (OnSelectionChanged)
                OnSelectionChanged(*this);
        } else if (MouseSelect) {
            if (std::abs(x - mouseDownX) > 1) {
                d.SelStart = std::min(mouseDownFrame, frame);
                d.SelStop = std::max(mouseDownFrame, frame) - 1;
                SetNeedle(d.SelStart);
            } else {
                d.SelStart = d.SelStop = -1;
                SetNeedle(frame);
            }
            RedrawWave();
            if (OnSelectionChanged)
                OnSelectionChanged(*this);
        } else
            SetNeedle(frame);
        RestorePointer();
    } else if (aEvent->button() == Qt::LeftButton)
        StopAutoScroll();
    if (shiftClick && OnShiftClick)
        OnShiftClick(*this, x, y);
    if (ctrlClick && OnCtrlClick)
        OnCtrlClick(*this, x, y);
    shiftClick = ctrlClick = false;
}

// The double click ends the drag its second press may have begun, so the release after it moves
// nothing.
void TWavSubEditor::WaveDblClick(QMouseEvent* aEvent)
{
    if (!NeedleDelay) {
        WaveMouseDown(aEvent);
        return;
    }
    if (aEvent->button() != Qt::LeftButton)
        return;
    dragging = false;
    SetNeedleTimer->stop();
    if (OnWaveDblClick)
        OnWaveDblClick(*this);
}

void TWavSubEditor::ArmEdge(int aEdge, QWidget* aBox, int aX, int aY)
{
    armedEdge = aEdge;
    for (TPaintBox* box : paintBoxes)
        box->setCursor(Qt::SplitHCursor);
    ShowTrackInfo(aBox, aX, aEdge, aY);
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
    QMetaObject::invokeMethod(
        this, [this, aFrame] { NeedleMessage(aFrame); }, Qt::QueuedConnection);
}

void TWavSubEditor::SetNeedleTimerTick()
{
    SetNeedleTimer->stop();
    const int64_t frame = pendingNeedle;
    QMetaObject::invokeMethod(
        this, [this, frame] { NeedleMessage(frame); }, Qt::QueuedConnection);
}

void TWavSubEditor::NeedleMessage(int64_t aFrame)
{
    SetCursor(aFrame);
    if (OnCursorChanged)
        OnCursorChanged(*this);
}

void TWavSubEditor::ClearMouseState()
{
    dragging = shiftClick = ctrlClick = mouseDownConsumed = false;
    armedEdge = 0;
    mouseDownX = dragX = 0;
    mouseDownFrame = 0;
    timeDragX = -1;
    StopAutoScroll();
    SetNeedleTimer->stop();
    HideTrackInfo();
}

void TWavSubEditor::leaveEvent(QEvent* aEvent)
{
    HideTrackInfo();
    QWidget::leaveEvent(aEvent);
}

void TWavSubEditor::ShowTrackInfo(QWidget* aControl, int aX, int aEdge, int aY)
{
    if (!ExtraHints || !trackInfoEnabled || !aControl || (aEdge != 1 && aEdge != 2))
        return;
    const QPoint at = aControl->mapToGlobal(QPoint(aX, aY));
    if (trackInfo && trackInfoEdge != aEdge)
        trackInfo.reset();
    if (trackInfo && std::abs(at.x() - trackInfoPos.x()) <= TrackInfoStill &&
        std::abs(at.y() - trackInfoPos.y()) <= TrackInfoStill)
        return;
    if (!trackInfo) {
        auto frame = std::make_unique<QFrame>(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        frame->setObjectName("TrackInfo");
        frame->setAttribute(Qt::WA_ShowWithoutActivating);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setPalette(QPalette(QColor(0, 0, 0), QColor(255, 255, 225)));
        frame->setAutoFillBackground(true);
        frame->setFixedSize(TrackInfoWidth, TrackInfoGlyph + 4);
        const bool start = aEdge == 1;
        auto* picture = new QLabel(frame.get());
        picture->setPixmap(QPixmap::fromImage(
            SubEditorGlyph(start ? TSubEditorGlyph::MarkStart : TSubEditorGlyph::MarkStop, TrackInfoGlyph)));
        picture->setGeometry(start ? 2 : TrackInfoWidth - 3 - TrackInfoGlyph, 2, TrackInfoGlyph, TrackInfoGlyph);
        auto* text = new QLabel(texts->Text(start ? "HintStartMove" : "HintStopMove"), frame.get());
        text->setObjectName("TrackInfoText");
        const int textLeft = start ? TrackInfoGlyph + 6 : 4;
        text->setGeometry(textLeft, 1, TrackInfoWidth - TrackInfoGlyph - 10, TrackInfoGlyph + 2);
        if (!start)
            text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        trackInfo = std::move(frame);
    }
    trackInfoEdge = aEdge;
    trackInfoPos = at;
    ShowTrackInfoTimer->start();
}

void TWavSubEditor::ShowTrackInfoTimerTick()
{
    ShowTrackInfoTimer->stop();
    if (!trackInfo)
        return;
    const int h = trackInfo->height();
    int top = trackInfoPos.y() - TrackInfoLift - h;
    if (const QScreen* screen = QGuiApplication::screenAt(trackInfoPos))
        top = std::max(top, screen->geometry().top());
    const int left = trackInfoEdge == 1 ? trackInfoPos.x() : trackInfoPos.x() - TrackInfoWidth;
    trackInfoShowing = true;
    trackInfo->move(left, top);
    trackInfo->show();
    trackInfoShowing = false;
}

void TWavSubEditor::HideTrackInfo()
{
    if (trackInfoShowing)
        return;
    ShowTrackInfoTimer->stop();
    if (trackInfo)
        trackInfo->hide();
    trackInfoPos = QPoint(-1000, -1000);
}

void TWavSubEditor::SetTrackInfoEnabled(bool aValue)
{
    trackInfoEnabled = aValue;
    if (!aValue)
        HideTrackInfo();
}
