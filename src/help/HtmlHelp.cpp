/*
 * Turns keys, mouse clicks and calls of the program into requests to the help handler. A request
 * is stored and run by a single-shot timer, or run at once in modal use or without a main window,
 * and the busy flag drops whatever Show request arrives in between. The event filter first records
 * an Escape that belongs to a drop-down, then lets a free Escape close help, then offers the event
 * to the floating help button and at last compares it with the hot keys. The help button is
 * created and deleted here and reports back through its callbacks.
 */
#include "help/HtmlHelp.h"

#include "help/HtmlHelpButtonForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr Qt::KeyboardModifiers ShiftStateMask = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;

// A hot key with key 0 matches nothing. Modifiers must agree exactly within Shift, Alt and Ctrl,
// so Ctrl+Shift+F1 does not trigger Shift+F1, while others, such as the keypad flag, are masked
// out.
bool Matches(QKeyCombination aHotKey, const QKeyEvent& aKey)
{
    return aHotKey.key() != Qt::Key(0) && aHotKey.key() == aKey.key() &&
           aHotKey.keyboardModifiers() == (aKey.modifiers() & ShiftStateMask);
}

}   // namespace

THtmlHelp::THtmlHelp(QObject* aOwner)
    : QObject(aOwner), handler(new THtmlHelpHandler(this)), deferTimer(new QTimer(this))
{
    deferTimer->setSingleShot(true);
    deferTimer->setInterval(DeferMs);
    connect(deferTimer, &QTimer::timeout, this, [this] {
        // Taken out before it runs, so the stored request cannot run twice. A moved-from function
        // has no defined content, hence the reset that follows.
        const std::function<void()> request = std::move(pending);
        pending = nullptr;
        if (request)   // a second timeout has nothing left to do
            request();
        // Cleared after the request has returned: one that runs an event loop of its own, as a
        // modal window does, keeps further requests out until it ends.
        busy = false;
    });
}

THtmlHelp::~THtmlHelp()
{
    if (helpButton) {
        helpButton->CanCloseFlag = true;
        // This callback writes to the pointer in this object, which is being destroyed, so it is
        // detached before the button goes.
        helpButton->OnClosed = nullptr;
        delete helpButton;
    }
}

THelpButtonForm* THtmlHelp::HelpButton() const { return helpButton; }

void THtmlHelp::Defer(std::function<void()> aRequest, bool aAlwaysTimer)
{
    // Set for the direct path too, so that requests raised while this one runs are dropped there
    // as well.
    busy = true;
    if (!aAlwaysTimer && (Modal || !MainWindow)) {
        aRequest();
        busy = false;
        return;
    }
    pending = std::move(aRequest);
    deferTimer->start();
}

void THtmlHelp::ShowContent()
{
    if (!busy)
        Defer([this] { handler->ShowContent(Modal); });
}

void THtmlHelp::ShowIndex()
{
    if (!busy)
        Defer([this] { handler->ShowIndex(Modal); });
}

void THtmlHelp::ShowSearch()
{
    // The search goes through the timer even in modal use or without a main window. Like the other
    // requests, it reads Modal when it runs, not when it is made.
    if (!busy)
        Defer([this] { handler->ShowSearch(Modal); }, true);
}

void THtmlHelp::ShowTopic(const QString& aPage)
{
    if (!busy)
        Defer([this, aPage] { handler->ShowTopic(aPage, Modal); });
}

void THtmlHelp::ShowWindowHelp(QWidget* aWindow)
{
    // The window may be deleted during the delay; the guarded pointer then hands over null instead
    // of a dangling address.
    if (!busy)
        Defer([this, w = QPointer<QWidget>(aWindow)] { handler->ShowWindowHelp(w, Modal); });
}

void THtmlHelp::ShowControlHelp(QWidget* aWindow, std::optional<QPoint> aScreenPoint)
{
    if (!busy)
        Defer(
            [this, w = QPointer<QWidget>(aWindow), aScreenPoint] { handler->ShowControlHelp(w, aScreenPoint, Modal); });
}

void THtmlHelp::ShowSelectMenu(QWidget* aWindow, std::optional<QPoint> aClientPoint)
{
    if (!busy)
        Defer(
            [this, w = QPointer<QWidget>(aWindow), aClientPoint] { handler->ShowSelectMenu(w, aClientPoint, Modal); });
}

// Uses a timer of its own instead of Defer, so closing also works while a request is pending. With
// the handler as context the call lapses if the handler is gone.
void THtmlHelp::CloseHelp() { QTimer::singleShot(DeferMs, handler, &THtmlHelpHandler::CloseHelp); }

void THtmlHelp::ShowHelpButton(bool aVisible, int aFlags, int aLeftOrPosition, int aTop, QWidget* aParent)
{
    // Nothing to do when the button is already in the wanted state; this also means that it exists
    // in the removal branch below.
    if (aVisible == !helpButton.isNull())
        return;
    if (!aVisible) {
        helpButton->CanCloseFlag = true;
        helpButton->OnWantClose = nullptr;
        delete helpButton;
        return;
    }
    // Remembered before the button appears, so that the activation can be given back afterwards.
    QWidget* foreground = QApplication::activeWindow();
    auto* button = new THelpButtonForm(aParent, *this, handler->Language);
    button->SupportAllControls = handler->SupportAllControls;
    button->OnClosed = [this] { helpButton = nullptr; };
    // The button calls this from its own code, so deleting it at once would destroy an object
    // whose function is still running. The queued call removes it after control is back in the
    // event loop.
    button->OnWantClose = [this] {
        QMetaObject::invokeMethod(
            this, [this] { ShowHelpButton(false, 0, 0, 0, nullptr); }, Qt::QueuedConnection);
    };
    button->HasCloseButton = (aFlags & 1) != 0;
    if (aFlags & 16)
        button->move(aLeftOrPosition, aTop);
    else
        button->SetScreenPos(aLeftOrPosition);
    button->CanOpenActive = (aFlags & 8) != 0;
    helpButton = button;
    button->show();
    if (foreground)
        foreground->activateWindow();
    // Set last, so that showing the button and handing the activation back are over before closing
    // on Escape is allowed.
    button->CanCloseOnESC = (aFlags & 4) != 0;
}

void THtmlHelp::SwitchDevelopmentKit(bool aOn)
{
    QLabel notice(aOn ? QStringLiteral("HTMLHELP : Development Kit = ON")
                      : QStringLiteral("HTMLHELP : Development Kit = OFF"));
    notice.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    notice.setAlignment(Qt::AlignCenter);
    notice.setAutoFillBackground(true);
    notice.setStyleSheet(QStringLiteral("background: blue; color: yellow;"));
    QFont font(QStringLiteral("Arial"), 10);
    font.setBold(true);
    notice.setFont(font);
    notice.setFixedSize(250, 30);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        notice.move(screen->geometry().center() - QPoint(125, 15));
    notice.show();
    // A local event loop keeps the notice painted for the second. The program's events go on
    // meanwhile, and the handler's switch still has its old value until the loop ends.
    QEventLoop pause;
    QTimer::singleShot(1000, &pause, &QEventLoop::quit);
    pause.exec();
    handler->DevelopmentKit = aOn;
}

bool THtmlHelp::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    return ProcessMessage(aWatched, aEvent) || QObject::eventFilter(aWatched, aEvent);
}

bool THtmlHelp::ProcessMessage(QObject* aWatched, QEvent* aEvent)
{
    // Every event of the program passes here: anything but keys and mouse buttons leaves at once.
    const QEvent::Type type = aEvent->type();
    // Must come before the type test below, which turns away the ShortcutOverride events this
    // needs.
    NoteEscapeForPopup(*aEvent);
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonRelease)
        return false;
    // Qt delivers keys and mouse buttons to the native window object before the widget. Skipping
    // non-widgets avoids handling the same input twice and makes the cast below valid.
    if (!aWatched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(aWatched);
    // Checked before the busy test, so Escape works while a request waits. The event is not
    // consumed here; an active help button is deactivated first, and the help window is closed
    // only when there is none.
    if (type == QEvent::KeyPress && CanESC && static_cast<QKeyEvent*>(aEvent)->key() == Qt::Key_Escape &&
        !TakenByPopup(*static_cast<QKeyEvent*>(aEvent))) {
        if (helpButton && helpButton->Active())
            helpButton->SetActive(false);
        else if (handler->HelpWindow())
            CloseHelp();
    }
    if (busy)
        return false;
    if (helpButton && helpButton->FilterMessage(widget, aEvent))
        return true;
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
        return ProcessKey(widget, *static_cast<QKeyEvent*>(aEvent));
    const auto* mouse = static_cast<QMouseEvent*>(aEvent);
    if (mouse->button() != HotMouseButton || (mouse->modifiers() & ShiftStateMask) != HotMouseShiftState)
        return false;
    // The menu opens on release, but the press is swallowed too, so that the widget does not get
    // half a click.
    if (type == QEvent::MouseButtonRelease)
        ShowSelectMenu(widget, mouse->position().toPoint());
    return true;
}

void THtmlHelp::NoteEscapeForPopup(const QEvent& aEvent)
{
    const QEvent::Type type = aEvent.type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
        return;
    const auto& key = static_cast<const QKeyEvent&>(aEvent);
    // The releases sent by auto-repeat do not count, since the key is still held down and the
    // record must last until it really comes up.
    if (key.key() != Qt::Key_Escape || key.isAutoRepeat())
        return;
    if (type == QEvent::KeyRelease)
        popupEscapeTime.reset();
    else if (QApplication::activePopupWidget())
        popupEscapeTime = key.timestamp();
}

bool THtmlHelp::TakenByPopup(const QKeyEvent& aEscape)
{
    // Escape in an open drop-down (a list below a field, a menu) closes only that.
    if (QApplication::activePopupWidget())
        popupEscapeTime = aEscape.timestamp();
    // The same time stamp means the same key press passed on to another receiver. An empty record
    // equals no time, so an Escape without a drop-down gives false.
    return popupEscapeTime == aEscape.timestamp();
}

bool THtmlHelp::ProcessKey(QWidget* aWindow, const QKeyEvent& aKey)
{
    // Hot keys act on the real release. The press and the auto-repeats of a matching key are still
    // reported as handled, so the focused widget does not act on them; if two hot keys are alike,
    // the first in the chain wins.
    const bool run = aKey.type() == QEvent::KeyRelease && !aKey.isAutoRepeat();
    if (Matches(HotKeyDevelopmentKit, aKey)) {
        if (run)
            SwitchDevelopmentKit(!handler->DevelopmentKit);
    } else if (Matches(HotKeyContent, aKey)) {
        if (run)
            ShowContent();
    } else if (Matches(HotKeyWindow, aKey)) {
        if (run)
            ShowWindowHelp(aWindow);
    } else if (Matches(HotKeyControl, aKey)) {
        if (run)
            ShowControlHelp(aWindow, std::nullopt);
    } else if (Matches(HotKeyMenu, aKey)) {
        if (run)
            ShowSelectMenu(aWindow, std::nullopt);
    } else {
        return false;
    }
    return true;
}
