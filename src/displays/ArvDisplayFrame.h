#pragma once
// What every display window shares: its place by the tool-window mode (docked in the main window,
// floating on top, or a document window), its remembered rectangle, full screen by double-click,
// the close button while borderless, the close notification, and whether it is worth painting.
// Each window paints into an off-screen picture that its paint box copies.
#include "dsp/StereoSample.h"
#include "foundation/ArvCfgKeys.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

class QPushButton;
class TWavLoad;
class TWavTmp;

// The frames of a document from Position on into Frames; a mono document's right side is its left.
void ReadStoreFrames(TWavTmp& aStore, int64_t aPosition, bool aStereo, std::span<TStereoSample> aFrames);
// The same from a loader, which is left where it was; what it does not deliver is silence.
void ReadLoaderFrames(TWavLoad& aLoader, int64_t aPosition, std::span<TStereoSample> aFrames);

// The paint area of a display: shows Bitmap and hands the mouse to its window.
class TDisplayPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TDisplayPaintBox(QWidget* aParent, const char* aName);

    QImage Bitmap;   // the window paints here; a paint of the box copies it
    std::function<void()> OnResize;
    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp, OnDoubleClick;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
};

struct TDisplayFrameTraits {
    const char* Section;   // of the settings file
    QSize Floating;        // default size in mode 1
    QSize Docked;          // default size in mode 0
    bool FullScreenByDoubleClick;
};

class TArvDisplayFrame : public QObject {
    Q_OBJECT
public:
    // Placement: the rectangle of a document window (width or height 0 or less: none).
    TArvDisplayFrame(QWidget& aForm, const TDisplayFrameTraits& aTraits, const TMDIPlacement& aPlacement);
    // The tracked rectangle is written: "Window" when floating, "DockWidth" when docked.
    ~TArvDisplayFrame() override;

    int Mode() const { return mode; }
    // Shown, not minimised, and some of the paint box on screen.
    bool Paintable(const QWidget& aPaintBox) const;
    // The rectangle to remember, unless the window is maximised, minimised or a document window.
    void TrackRect();
    // Full screen, and back; a full-screen document window closes instead.
    void DoubleClick();

    // The window's paint box over its settings panel (hidden), filling the window, and the small
    // button that shows and hides the panel; a click into the paint box hides it.
    TDisplayPaintBox* BuildLayout(const char* aPaintBoxName);
    QWidget* CfgPanel() const { return cfgPanel; }
    // Tick every Ms milliseconds, after which the rectangle is tracked.
    void StartTicks(int aMs, std::function<void()> aTick);

    // Fired with the window when it closes; the window is deleted after.
    std::function<void(QWidget*)> OnCloseNotify;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void PlaceCloseButton();
    bool IsMDIChild() const;

    QWidget& form;
    const TDisplayFrameTraits traits;
    const int mode;
    QPushButton* btnClose;
    QWidget* cfgPanel = nullptr;
    QRect tracked;
    bool trackedValid = false;
    bool fullScreen = false;
    bool closed = false;
    // Where a docked window goes back to after full screen.
    QPointer<QWidget> dockParent;
};
