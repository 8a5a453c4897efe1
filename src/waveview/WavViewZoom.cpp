/*
 * Keeps three things in step: the page held by the peaks manager, the zoom bar and the scroll bar.
 * Each action changes the manager first and then sets the bars from it, with their signals blocked
 * so that the update does not come back as user input. Some paths repaint through the host, while
 * ScrollTo and ShowWhole leave that to the caller. The page noted at the last scroll-bar update
 * lets NoticeMovedPage tell whether the manager has moved on by itself.
 */
#include "waveview/WavViewZoom.h"

#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "waveview/WavSubEditorGlyphs.h"
#include "waveview/WavTmpPeaksMan.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ScrollBarMax = 1000;
constexpr int ZoomStep = 10;
constexpr int ZoomBarWidth = 150;

TVclxHTrackBar* AddBar(QWidget& aBar, const char* aName, const char* aHint, int aMax)
{
    auto* bar = new TVclxHTrackBar(&aBar);
    bar->setObjectName(aName);
    bar->setToolTip(QString::fromUtf8(aHint));
    bar->SetMin(0);
    bar->SetMax(aMax);
    // The styled look of the bars.
    bar->SetColor(QColor(232, 232, 232));
    return bar;
}

}   // namespace

TWavViewZoom::TWavViewZoom(QWidget& aBar, TWavTmpPeaksMan& aMan, TWavViewZoomHost& aHost)
    : man(aMan), host(aHost), scrollBar(AddBar(aBar, "TimeTrackBar", "#HintTimeTrackBar", ScrollBarMax)),
      zoomBar(AddBar(aBar, "ZoomTrackBar", "#HintZoomTrackBar", TWavTmpPeaksMan::MaxZoom))
{
    using enum TSubEditorGlyph;
    buttons = {
        AddSubEditorButton(&aBar, "BtnZoomOutFull", SubEditorGlyph(ZoomOutFull), "#HintBtnZoomOutFull"),
        AddSubEditorButton(&aBar, "BtnZoomInSelection", SubEditorGlyph(ZoomInSelection), "#HintBtnZoomInSelection"),
        AddSubEditorButton(&aBar, "BtnZoomOut", SubEditorGlyph(ZoomOut), "#HintBtnZoomOut"),
        AddSubEditorButton(&aBar, "BtnZoomIn", SubEditorGlyph(ZoomIn), "#HintBtnZoomIn")};
    zoomBar->setFixedWidth(ZoomBarWidth);
    // Must keep the order of the buttons above, since the loop pairs button and function by index.
    const std::array<void (TWavViewZoom::*)(), 4> zooms{&TWavViewZoom::ZoomOutFull, &TWavViewZoom::ZoomToSelection,
                                                        &TWavViewZoom::ZoomOut, &TWavViewZoom::ZoomIn};
    for (size_t i = 0; i < buttons.size(); ++i)
        QObject::connect(buttons[i], &QAbstractButton::clicked, &aBar, [this, zoom = zooms[i]] { ButtonClick(zoom); });
    QObject::connect(scrollBar, &TVclxHTrackBar::OnChange, &aBar, [this] { ScrollBarChange(); });
    QObject::connect(zoomBar, &TVclxHTrackBar::OnChange, &aBar, [this] { ZoomBarChange(); });
}

int TWavViewZoom::Level() const { return man.Zoom(); }

double TWavViewZoom::Factor() const { return man.GetZoomFactor(); }

void TWavViewZoom::SetLevel(int aLevel)
{
    man.SetZoom(aLevel);
    BarsAndRedraw();
}

// Steps from the bar's position, not the manager's level, and stops at the bar's end; ZoomOut
// likewise turns 5 into 0, not -5.
void TWavViewZoom::ZoomIn() { SetLevel(std::min(zoomBar->Pos() + ZoomStep, zoomBar->Max())); }

void TWavViewZoom::ZoomOut() { SetLevel(std::max(zoomBar->Pos() - ZoomStep, zoomBar->Min())); }

void TWavViewZoom::ZoomOutFull() { SetLevel(0); }

void TWavViewZoom::ZoomToSelection()
{
    const TWavTmpPeaksPaintData& d = man.PaintData();
    // Without a selection, or with an empty one, the zoom stays as it is; the bars and waves are
    // still refreshed.
    if (d.SelStart >= 0 && d.SelStart < d.SelStop)
        man.ZoomToRange(d.SelStart, d.SelStop);
    BarsAndRedraw();
}

void TWavViewZoom::ZoomToRange(int64_t aStart, int64_t aStop)
{
    man.ZoomToRange(aStart, aStop);
    BarsAndRedraw();
}

void TWavViewZoom::ScrollBy(int64_t aFrames)
{
    man.ScrollTo(man.PaintData().ViewStart + aFrames);
    host.RedrawWave();
    UpdateScrollBar();
}

void TWavViewZoom::EnableControls(bool aEnable)
{
    zoomBar->setEnabled(aEnable);
    for (TVclxToolBarButton* button : buttons)
        button->setEnabled(aEnable);
}

void TWavViewZoom::ScrollTo(int64_t aStart)
{
    man.ScrollTo(aStart);
    UpdateScrollBar();
}

void TWavViewZoom::ShowWhole()
{
    man.SetZoom(0);
    man.ScrollTo(0);
    UpdateZoomBar();
    UpdateScrollBar();
}

void TWavViewZoom::NoticeMovedPage()
{
    const TWavTmpPeaksPaintData& d = man.PaintData();
    if (d.ViewStart == lastViewStart && d.ViewStop == lastViewStop)
        return;
    // Also notes the new page, so the host is told once for each move.
    UpdateScrollBar();
    host.UpdatePositionMode();
}

// Only the buttons report to the host here; the same zoom functions called directly, or through
// the zoom bar, do not.
void TWavViewZoom::ButtonClick(void (TWavViewZoom::*aZoom)())
{
    (this->*aZoom)();
    host.UpdatePositionMode();
}

void TWavViewZoom::ZoomBarChange() { SetLevel(zoomBar->Pos()); }

void TWavViewZoom::UpdateZoomBar()
{
    const QSignalBlocker programmatic(zoomBar);
    zoomBar->SetPos(man.Zoom());
}

void TWavViewZoom::ScrollBarChange()
{
    const TWavTmpPeaksPaintData& d = man.PaintData();
    const int64_t page = d.ViewStop - d.ViewStart;
    // The furthest start that keeps the page inside the document. With 100001 samples and a view
    // of 0 to 20000 the room is 80000, so position 250 of 1000 starts the page at 20000. A page
    // that covers the document leaves no room and starts at 0.
    const int64_t room = man.NumSamples() - page - 1;
    man.ScrollTo(room > 0 ? int64_t(std::nearbyint(double(room) * scrollBar->Pos() / ScrollBarMax)) : 0);
    // Noted here because the bar already stands where the user put it and UpdateScrollBar is not
    // called; NoticeMovedPage then does not take this scroll for the manager's own.
    lastViewStart = d.ViewStart;
    lastViewStop = d.ViewStop;
    host.RedrawWave();
}

void TWavViewZoom::UpdateScrollBar()
{
    const TWavTmpPeaksPaintData& d = man.PaintData();
    lastViewStart = d.ViewStart;
    lastViewStop = d.ViewStop;
    const int64_t room = man.NumSamples() + lastViewStart - lastViewStop - 1;
    const int pos = room <= 0 ? 0 : int(std::clamp<int64_t>(lastViewStart * ScrollBarMax / room, 0, ScrollBarMax));
    // The position is rounded down, so letting it back through ScrollBarChange would shift the
    // page: with a room of 80000, a start of 20050 gives position 250, which stands for 20000.
    const QSignalBlocker programmatic(scrollBar);
    scrollBar->SetPos(pos);
}

void TWavViewZoom::BarsAndRedraw()
{
    UpdateScrollBar();
    UpdateZoomBar();
    host.RedrawWave();
}
