/*
 * Gives a display window its place, close button, full-screen switch and remembered rectangle, and
 * supplies the paint box it draws through. The constructor picks a geometry by mode and then
 * watches the form's events; timer ticks and the Close event refresh the tracked rectangle, which
 * the destructor writes to the settings. DoubleClick and PlaceCloseButton share the fullScreen
 * flag, which also stops the tracking. Two free functions fill sample blocks from a store or a
 * loader.
 */
#include "displays/ArvDisplayFrame.h"

#include "controls/WindowOnScreen.h"
#include "foundation/ArvCfg.h"
#include "platform/IniFile.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// The "Window" rectangle as stored (left, top, right, bottom); all 0 when there is none. The
// settings' own reader stretches a missing one to a minimal rectangle, which is not a place.
TCfgRect StoredRect(const std::string& aFile, const char* aSection)
{
    const std::string text = TIniFile(aFile).ReadString(aSection, "Window", "");
    TCfgRect r;
    char rest = 0;
    // The extra %c catches trailing text: "1,2,3,4x" converts five items and is refused, as is an
    // empty string, which converts none.
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &r.Left, &r.Top, &r.Right, &r.Bottom, &rest) != 4)
        return {};
    return r;
}

}   // namespace

void ReadStoreFrames(TWavTmp& aStore, int64_t aPosition, bool aStereo, std::span<TStereoSample> aFrames)
{
    for (size_t i = 0; i < aFrames.size(); ++i) {
        // Positions before the start repeat frame 0: from -2 on, the first three frames are all
        // frame 0.
        TStereoSample f = aStore.GetFrame(std::max<int64_t>(0, aPosition + int64_t(i)));
        if (!aStereo)
            f.Right = f.Left;
        aFrames[i] = f;
    }
}

void ReadLoaderFrames(TWavLoad& aLoader, int64_t aPosition, std::span<TStereoSample> aFrames)
{
    const int64_t kept = aLoader.GetPosition();
    aLoader.SetPosition(aPosition);
    // The clamp keeps aFrames.begin() + got inside the span below, even if the loader returns a
    // negative or oversized count.
    const int64_t got =
        std::clamp<int64_t>(aLoader.ReadSamples(aFrames.data(), int64_t(aFrames.size())), 0, int64_t(aFrames.size()));
    aLoader.SetPosition(kept);
    std::fill(aFrames.begin() + got, aFrames.end(), TStereoSample{0, 0});
}

TDisplayPaintBox::TDisplayPaintBox(QWidget* aParent, const char* aName) : QWidget(aParent)
{
    setObjectName(aName);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void TDisplayPaintBox::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, Bitmap); }

void TDisplayPaintBox::resizeEvent(QResizeEvent*)
{
    if (OnResize)
        OnResize();
}

void TDisplayPaintBox::mousePressEvent(QMouseEvent* aEvent)
{
    if (OnMouseDown)
        OnMouseDown(aEvent);
}

void TDisplayPaintBox::mouseMoveEvent(QMouseEvent* aEvent)
{
    if (OnMouseMove)
        OnMouseMove(aEvent);
}

void TDisplayPaintBox::mouseReleaseEvent(QMouseEvent* aEvent)
{
    if (OnMouseUp)
        OnMouseUp(aEvent);
}

void TDisplayPaintBox::mouseDoubleClickEvent(QMouseEvent* aEvent)
{
    if (OnDoubleClick)
        OnDoubleClick(aEvent);
}

TArvDisplayFrame::TArvDisplayFrame(QWidget& aForm, const TDisplayFrameTraits& aTraits, const TMDIPlacement& aPlacement)
    : form(aForm), traits(aTraits), mode(GetToolWindowsMode())
{
    form.setAttribute(Qt::WA_DeleteOnClose);
    btnClose = new QPushButton(QStringLiteral("x"), &form);
    btnClose->setObjectName("BtnClose");
    btnClose->setFixedSize(14, 14);
    btnClose->setFocusPolicy(Qt::NoFocus);
    connect(btnClose, &QPushButton::clicked, &form, &QWidget::close);
    const std::string file = ConfigFileName();
    if (mode == 1) {
        form.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
        form.resize(traits.Floating);
        const TCfgRect r = StoredRect(file, traits.Section);
        // Right and bottom are inclusive, as QRect gives them to the destructor: 100 to 599 is 500
        // wide. The all-zero rectangle comes out 1 by 1 and fails the test for more than 10.
        const int width = r.Right - r.Left + 1, height = r.Bottom - r.Top + 1;
        const QScreen* screen = form.screen();
        const QRect stored(r.Left, r.Top, width, height);
        // A rectangle off every screen would leave the window where nobody sees it.
        if (width > 10 && height > 10 && (!screen || screen->virtualGeometry().intersects(stored)))
            form.setGeometry(stored);
        else if (screen)
            form.move(screen->availableGeometry().center() - form.rect().center());
        KeepWindowOnScreen(form);
    } else if (mode != 2) {
        form.resize(std::clamp(ReadIntFromFile(file, traits.Section, "DockWidth", traits.Docked.width()), 11, 4000),
                    traits.Docked.height());
    }
    if (mode == 2)
        form.resize(traits.Floating);
    if (aPlacement.Width > 0 && aPlacement.Height > 0)
        form.setGeometry(aPlacement.Left, aPlacement.Top, aPlacement.Width, aPlacement.Height);
    form.installEventFilter(this);
    PlaceCloseButton();
}

TArvDisplayFrame::~TArvDisplayFrame()
{
    // Nothing is written if the last TrackRect refused the rectangle, so closing in full screen
    // leaves the stored place as it was.
    if (!trackedValid)
        return;
    if (mode == 1)
        WriteRectToFile(ConfigFileName(), traits.Section, "Window",
                        {tracked.left(), tracked.top(), tracked.right(), tracked.bottom()});
    else if (mode != 2)
        WriteIntToFile(ConfigFileName(), traits.Section, "DockWidth", tracked.width());
}

// The parent is asked, not mode, because a document window taken to full screen has lost its
// subwindow.
bool TArvDisplayFrame::IsMDIChild() const { return qobject_cast<QMdiSubWindow*>(form.parentWidget()) != nullptr; }

bool TArvDisplayFrame::Paintable(const QWidget& aPaintBox) const
{
    // A docked form is not minimised itself when the main window is, so the top-level window is
    // asked.
    const QWidget* top = form.window();
    return form.isVisible() && !top->isMinimized() && !aPaintBox.visibleRegion().isEmpty();
}

void TArvDisplayFrame::TrackRect()
{
    const QWidget* outer = IsMDIChild() ? form.parentWidget() : &form;
    trackedValid = !fullScreen && !IsMDIChild() && !outer->isMinimized() && !outer->isMaximized() && form.isVisible();
    if (trackedValid)
        tracked = form.geometry();
}

void TArvDisplayFrame::DoubleClick()
{
    if (!traits.FullScreenByDoubleClick)
        return;
    // A document window that went to the whole screen has no place in the document area left.
    if (fullScreen && mode == 2) {
        form.close();
        return;
    }
    if (!fullScreen) {
        // This has to run before fullScreen is set, since TrackRect refuses a full-screen window;
        // the way back restores a floating window from tracked.
        TrackRect();
        fullScreen = true;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(form.parentWidget())) {
            // It leaves the document area, and its empty document window goes.
            sub->setWidget(nullptr);
            form.setParent(nullptr);
            // The form has already been taken out, so this close does not reach it and delete it
            // through WA_DeleteOnClose.
            sub->close();
        } else if (mode != 1) {
            dockParent = form.parentWidget();
            form.setParent(nullptr);
        }
        form.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        form.showFullScreen();
    } else {
        fullScreen = false;
        // dockParent is set only for a docked window; a floating one goes back to its tool-window
        // flags and tracked rectangle.
        if (dockParent) {
            form.setParent(dockParent);
            form.setGeometry(dockParent->rect());
        } else {
            form.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
            form.setGeometry(tracked);
        }
        // Changing the parent or the window flags hides a widget, so it has to be shown again.
        form.showNormal();
    }
    PlaceCloseButton();
}

TDisplayPaintBox* TArvDisplayFrame::BuildLayout(const char* aPaintBoxName)
{
    auto* column = new QVBoxLayout(&form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* paintBox = new TDisplayPaintBox(&form, aPaintBoxName);
    // The stretch gives the paint box all spare height; showing the panel shrinks it and so fires
    // OnResize.
    column->addWidget(paintBox, 1);
    cfgPanel = new QWidget(&form);
    cfgPanel->setObjectName("CfgPanel");
    cfgPanel->setAutoFillBackground(true);
    cfgPanel->hide();
    column->addWidget(cfgPanel);
    auto* btnMenu = new QPushButton(QStringLiteral("..."), &form);
    btnMenu->setObjectName("BtnMenu");
    btnMenu->setFixedSize(20, 14);
    btnMenu->setFocusPolicy(Qt::NoFocus);
    btnMenu->move(2, 2);
    connect(btnMenu, &QPushButton::clicked, this, [this] { cfgPanel->setVisible(!cfgPanel->isVisible()); });
    return paintBox;
}

void TArvDisplayFrame::StartTicks(int aMs, std::function<void()> aTick)
{
    auto* timer = new QTimer(&form);
    timer->setInterval(aMs);
    // The frame is the context object, so the connection ends with it although the timer belongs
    // to the form. TrackRect runs here because eventFilter does not react to moves.
    connect(timer, &QTimer::timeout, this, [this, tick = std::move(aTick)] {
        tick();
        TrackRect();
    });
    timer->start();
}

void TArvDisplayFrame::PlaceCloseButton()
{
    // Only a borderless window lacks a frame with a close box of its own.
    const bool borderless = (!form.isWindow() && !IsMDIChild()) || fullScreen;
    btnClose->setVisible(borderless);
    btnClose->move(form.width() - btnClose->width() - 1, 1);
    // BuildLayout adds the paint box after this button, and later siblings lie on top.
    btnClose->raise();
}

bool TArvDisplayFrame::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == &form) {
        switch (aEvent->type()) {
        case QEvent::Resize:
        case QEvent::ParentChange:
        case QEvent::Show:
            PlaceCloseButton();
            break;
        case QEvent::Close:
            if (!closed) {
                closed = true;
                // The form is still visible at this point; once it is hidden, TrackRect would
                // refuse the rectangle. The closed flag keeps a repeated close from notifying
                // twice.
                TrackRect();
                if (OnCloseNotify)
                    OnCloseNotify(&form);
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(aWatched, aEvent);
}
