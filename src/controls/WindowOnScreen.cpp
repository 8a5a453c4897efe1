/*
 * Fits a top-level window's frame into the work area of its screen. Where the frame's size is
 * still unknown, KeepWindowOnScreen leaves a watcher on the window, which calls it again once the
 * frame is there.
 */
#include "controls/WindowOnScreen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

bool FrameKnown(const QWidget& aWindow) { return aWindow.frameGeometry() != aWindow.geometry(); }

// Found by its name: without a meta-object of its own, a search by its type would take any child.
const QString RefitName = QStringLiteral("RefitWhenFramed");

// Fits the window once more when its frame becomes known, then goes.
class TRefitWhenFramed final : public QObject {
public:
    explicit TRefitWhenFramed(QWidget& aWindow) : QObject(&aWindow), window(aWindow)
    {
        setObjectName(RefitName);
        aWindow.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override
    {
        const QEvent::Type type = aEvent->type();
        if (aWatched == &window && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
            window.isVisible() && FrameKnown(window)) {
            // The filter goes before the refit, since moving or resizing the window sends these
            // same events again. deleteLater is needed because this object's own method is still
            // running.
            window.removeEventFilter(this);
            deleteLater();
            KeepWindowOnScreen(window);
        }
        return false;
    }

private:
    QWidget& window;
};

}   // namespace

QRect FitFrameIntoArea(const QRect& aFrame, const QRect& aArea)
{
    // Shrinking first keeps the clamps' upper limits from falling below their lower ones. In an
    // area from 0, 1920 wide, a 400 wide frame at 1800 moves to 1520.
    const QSize size = aFrame.size().boundedTo(aArea.size());
    const int left = std::clamp(aFrame.left(), aArea.left(), aArea.left() + aArea.width() - size.width());
    const int top = std::clamp(aFrame.top(), aArea.top(), aArea.top() + aArea.height() - size.height());
    return QRect(QPoint(left, top), size);
}

void KeepWindowOnScreen(QWidget& aWindow)
{
    if (!aWindow.isWindow())
        return;
    const QRect frame = aWindow.frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = aWindow.screen();
    if (!screen)
        return;
    const QRect fitted = FitFrameIntoArea(frame, screen->availableGeometry());
    if (fitted != frame) {
        // resize takes the size without the frame, so only the excess comes off: a frame 60 too
        // high costs the contents 60.
        if (fitted.size() != frame.size())
            aWindow.resize(aWindow.size() - (frame.size() - fitted.size()));
        aWindow.move(fitted.topLeft());
    }
    if (!FrameKnown(aWindow) && !aWindow.findChild<QObject*>(RefitName, Qt::FindDirectChildrenOnly))
        new TRefitWhenFramed(aWindow);
}

void PlaceWindowOnScreen(QWidget& aWindow, const QPoint& aTopLeft)
{
    aWindow.move(aTopLeft);
    KeepWindowOnScreen(aWindow);
}
