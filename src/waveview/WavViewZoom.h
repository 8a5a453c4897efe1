#pragma once
// The wave view's zoom and scroll bar: the four zoom buttons, the zoom bar and the scroll bar of
// the view's control bar, and the zoom functions, all moving the page of the view's peaks
// manager and keeping the bars in step with it. The view lays the controls out and paints.
#include <array>
#include <cstdint>

class QWidget;
class TVclxHTrackBar;
class TVclxToolBarButton;
class TWavTmpPeaksMan;

// What the zoom part asks of the view that holds it.
class TWavViewZoomHost {
public:
    // Paints the waves of the page again.
    virtual void RedrawWave() = 0;
    // The page moved by a zoom button or by the manager: whether it follows the playing cursor
    // may have changed.
    virtual void UpdatePositionMode() = 0;

protected:
    ~TWavViewZoomHost() = default;
};

class TWavViewZoom {
public:
    // The controls are made in Bar; Man's page is the one shown.
    TWavViewZoom(QWidget& aBar, TWavTmpPeaksMan& aMan, TWavViewZoomHost& aHost);
    TWavViewZoom(const TWavViewZoom&) = delete;
    TWavViewZoom& operator=(const TWavViewZoom&) = delete;

    // Zoom out full, in to the selection, out, in: in the order of the control bar.
    const std::array<TVclxToolBarButton*, 4>& Buttons() const { return buttons; }
    TVclxHTrackBar* ScrollBar() const { return scrollBar; }
    TVclxHTrackBar* ZoomBar() const { return zoomBar; }

    // Level 0 shows the whole document.
    int Level() const;
    double Factor() const;
    void SetLevel(int aLevel);
    void ZoomIn();
    void ZoomOut();
    void ZoomOutFull();
    void ZoomToSelection();
    void ZoomToRange(int64_t aStart, int64_t aStop);
    // Moves the page by Frames and paints it.
    void ScrollBy(int64_t aFrames);
    void EnableControls(bool aEnable);

    // For the view, which paints afterwards: the page from Start, the scroll bar following.
    void ScrollTo(int64_t aStart);
    // The whole document on the page, as for a new length.
    void ShowWhole();
    // Brings the scroll bar to a page the manager moved by itself, following the cursor.
    void NoticeMovedPage();

private:
    void ButtonClick(void (TWavViewZoom::*aZoom)());
    void ZoomBarChange();
    void ScrollBarChange();
    void UpdateScrollBar();
    void UpdateZoomBar();
    void BarsAndRedraw();

    TWavTmpPeaksMan& man;
    TWavViewZoomHost& host;
    std::array<TVclxToolBarButton*, 4> buttons{};
    TVclxHTrackBar* scrollBar;
    TVclxHTrackBar* zoomBar;
    int64_t lastViewStart = -1, lastViewStop = -1;   // at the last scroll-bar update
};
