/*
 * Turns mouse, keyboard, accelerator and dialog keys into one kind of click. The input handlers
 * note a toggle in pendingToggle and call click(); Qt then runs nextCheckState just before the
 * clicked signal, which applies the toggle and hands the dialog its result. Buttons of one parent
 * keep their group in step by calling GroupChanged on one another. Enter and Escape arrive through
 * an event filter on the window, which HookWindow has to move when the button lands in another
 * window.
 */
#include "controls/VclxCustomButton.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
bool IsClickKey(int aKey) { return aKey == Qt::Key_Return || aKey == Qt::Key_Enter || aKey == Qt::Key_Space; }
}   // namespace

TVclxCustomButton::TVclxCustomButton(QWidget* aOwner) : QPushButton(aOwner)
{
    // Enter and Escape are answered by this class (see eventFilter), never by Qt's default button.
    setAutoDefault(false);
    QPushButton::setDefault(false);
    // Moves without a held button are needed too: nextCheckState clears mouseInside, and the next
    // move sets it again.
    setMouseTracking(true);
    resize(75, 25);
    // Inside this constructor TakesFocus() is this class's own version, so a descendant that
    // overrides it has to call UpdateFocusPolicy() again.
    UpdateFocusPolicy();
    // The signal covers the whole application; focus that goes nowhere or to another window leaves
    // defaultActive as it was.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* aNow) {
        if (aNow && aNow->window() == window())
            UpdateDefaultActive(aNow);
    });
    HookWindow();
}

void TVclxCustomButton::SetStyle(TVclxButtonStyleFlags aValue) { Change(styleFlags, aValue); }

void TVclxCustomButton::SetColor(const QColor& aValue) { Change(color, aValue); }

void TVclxCustomButton::SetGroupIndex(int aValue)
{
    if (aValue == groupIndex)
        return;
    groupIndex = aValue;
    TellGroup();
}

void TVclxCustomButton::SetDown(bool aValue)
{
    if (groupIndex == 0)
        aValue = false;
    if (aValue == down)
        return;
    // Without AllowAllUp only another button of the group going down releases this one.
    if (down && !allowAllUp)
        return;
    // Has to be set before TellGroup, because the other buttons read it from the sender to decide
    // whether to go up.
    down = aValue;
    if (down)
        TellGroup();
    update();
}

void TVclxCustomButton::SetAllowAllUp(bool aValue)
{
    if (aValue == allowAllUp)
        return;
    allowAllUp = aValue;
    // The group shares this setting. GroupChanged copies it without telling anyone further, so the
    // round ends there.
    TellGroup();
    update();
}

void TVclxCustomButton::SetImages(TImageList* aValue)
{
    if (images == aValue)
        return;
    images = aValue;
    update();
}

void TVclxCustomButton::SetImageIndex(int aValue) { Change(imageIndex, aValue); }

void TVclxCustomButton::SetDefault(bool aValue)
{
    defaultButton = aValue;
    UpdateDefaultActive(window()->focusWidget());
}

// Gates the accelerator, Enter and Escape as well as the focus: a button on a hidden page, or of a
// kind that takes no focus, answers none of them.
bool TVclxCustomButton::CanFocus() const { return TakesFocus() && isEnabled() && isVisibleTo(window()); }

void TVclxCustomButton::UpdateFocusPolicy()
{
    // A click focuses the button itself (mousePressEvent), so Qt only needs to know about Tab.
    setFocusPolicy(tabStop && TakesFocus() ? Qt::TabFocus : Qt::NoFocus);
}

// Reaches direct children of the same parent only; a button in a nested container does not join
// the group.
void TVclxCustomButton::TellGroup()
{
    if (groupIndex == 0 || !parentWidget())
        return;
    for (QObject* child : parentWidget()->children())
        if (auto* other = qobject_cast<TVclxCustomButton*>(child); other && other != this)
            other->GroupChanged(groupIndex, *this);
}

void TVclxCustomButton::GroupChanged(int aIndex, const TVclxCustomButton& aSender)
{
    if (aIndex != groupIndex)
        return;
    allowAllUp = aSender.allowAllUp;
    // Written directly, since SetDown would refuse to release a button without allowAllUp.
    if (down && aSender.down)
        down = false;
    update();
}

void TVclxCustomButton::UpdateDefaultActive(QWidget* aFocused)
{
    // A focused push button answers Enter itself, so the default button stands back until the
    // focus is on another kind of control or on none.
    const bool active = qobject_cast<QPushButton*>(aFocused) ? aFocused == this : Default();
    Change(defaultActive, active);
}

void TVclxCustomButton::HookWindow()
{
    QWidget* w = window();
    if (w == hookedWindow)
        return;
    // The QPointer is null once the old window is destroyed, so the filter is removed only from a
    // living one.
    if (hookedWindow)
        hookedWindow->removeEventFilter(this);
    hookedWindow = w;
    if (w != this)
        w->installEventFilter(this);
}

void TVclxCustomButton::nextCheckState()
{
    // A click() called by code finds -1 here and leaves Down alone. Without allowAllUp, clicking a
    // button that is down keeps it down.
    if (pendingToggle != -1 && groupIndex != 0) {
        if (allowAllUp)
            SetDown(!down);
        else if (!down)
            SetDown(true);
    }
    pendingToggle = -1;
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
        dialog->setResult(modalResult);
        // A modal dialog closes once the click handlers have run, with the result it holds
        // then: a handler may keep it open by setting the result back to mrNone.
        QMetaObject::invokeMethod(this, &TVclxCustomButton::CloseDialogWithResult, Qt::QueuedConnection);
    }
    mouseInside = false;
    update();
}

void TVclxCustomButton::CloseDialogWithResult()
{
    auto* dialog = qobject_cast<QDialog*>(window());
    // Checked anew because this runs from the event queue, when a handler may already have closed
    // the dialog or reset its result. Among the mr values that get this far only mrOk equals a
    // QDialog code, so mrCancel ends in finished() without rejected().
    if (dialog && dialog->isModal() && dialog->isVisible() && dialog->result() != mrNone)
        dialog->done(dialog->result());
}

void TVclxCustomButton::ClickWithToggle()
{
    pendingToggle = down ? 0 : 1;
    click();
}

bool TVclxCustomButton::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Shortcut:   // the caption's accelerator
        if (CanFocus())
            ClickWithToggle();
        // Taken even when no click follows, so Qt's own accelerator handling never adds a second
        // path.
        return true;
    case QEvent::ParentChange:
    case QEvent::Show:
        // Show is needed as well: when an ancestor moves to another window, the button itself gets
        // no ParentChange.
        HookWindow();
        break;
    default:
        break;
    }
    return QPushButton::event(e);
}

bool TVclxCustomButton::eventFilter(QObject* aWatched, QEvent* e)
{
    // Enter and Escape that no control of the window took.
    if (aWatched == hookedWindow && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // The keypad modifier is left out of the test, so Enter on the keypad counts as plain.
        const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (plain && ((enter && defaultActive) || (key->key() == Qt::Key_Escape && cancel)) && CanFocus()) {
            ClickWithToggle();
            // Keeps the key from the filters of other buttons and from QDialog's own Escape
            // handling.
            return true;
        }
    }
    return QPushButton::eventFilter(aWatched, e);
}

void TVclxCustomButton::LeftButtonDown()
{
    if (groupIndex != 0)
        pendingToggle = down ? 0 : 1;
    mousePressed = true;
    if (isEnabled() && isVisible() && tabStop && CanFocus())
        setFocus(Qt::MouseFocusReason);
    update();
}

void TVclxCustomButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(e);
        return;
    }
    if (!hovering)   // a press proves the mouse is over the button
        MouseEnter(false);
    LeftButtonDown();
    e->accept();
    emit pressed();   // held buttons (cueing) act while the mouse is down
}

void TVclxCustomButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click: a press that the release counts as a click of its own.
    if (e->button() == Qt::LeftButton)
        doubleClicked = true;
    mousePressEvent(e);
}

void TVclxCustomButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QPushButton::mouseReleaseEvent(e);
        return;
    }
    // A click reports the release itself.
    if (doubleClicked || (mousePressed && rect().contains(e->position().toPoint())))
        click();
    else if (mousePressed)
        emit released();
    // After a press that was dragged off the button, this drops the toggle that was never applied.
    pendingToggle = -1;
    mousePressed = false;
    doubleClicked = false;
    update();
    e->accept();
}

void TVclxCustomButton::mouseMoveEvent(QMouseEvent* e)
{
    const bool inside = rect().contains(e->position().toPoint());
    // While the button holds the mouse, Qt reports leaving and coming back only as moves.
    if (mousePressed && inside != hovering) {
        if (inside)
            MouseEnter(e->buttons() & Qt::LeftButton);
        else
            MouseLeave();
    }
    if (inside && !mouseInside) {
        mouseInside = true;
        if (isEnabled())
            update();
    }
    e->accept();
}

void TVclxCustomButton::enterEvent(QEnterEvent* e)
{
    MouseEnter(QGuiApplication::mouseButtons() & Qt::LeftButton);
    QPushButton::enterEvent(e);
}

void TVclxCustomButton::leaveEvent(QEvent* e)
{
    MouseLeave();
    QPushButton::leaveEvent(e);
}

void TVclxCustomButton::MouseEnter(bool aLeftHeld)
{
    mouseInside = true;
    hovering = true;
    if (mousePressed && aLeftHeld)
        SetDown(true);
    if (isEnabled())
        update();
}

void TVclxCustomButton::MouseLeave()
{
    mouseInside = false;
    hovering = false;
    if (isEnabled())
        update();
}

void TVclxCustomButton::keyPressEvent(QKeyEvent* e)
{
    if (!IsClickKey(e->key())) {
        QPushButton::keyPressEvent(e);
        return;
    }
    // The click waits for the release, and repeats of a held key are swallowed, so holding the key
    // gives one click.
    if (!e->isAutoRepeat() && !keyPressed) {
        keyPressed = true;
        pendingToggle = down ? 0 : 1;
        update();
    }
    e->accept();
}

void TVclxCustomButton::keyReleaseEvent(QKeyEvent* e)
{
    if (!IsClickKey(e->key())) {
        QPushButton::keyReleaseEvent(e);
        return;
    }
    if (!e->isAutoRepeat()) {
        // Saved and cleared before click(), whose handlers may run a dialog while the button is
        // still on screen. A release whose press went to another control finds false and does not
        // click.
        const bool wasPressed = keyPressed;
        keyPressed = false;
        update();
        if (wasPressed && isVisible() && isEnabled() && hasFocus())
            click();
    }
    e->accept();
}

void TVclxCustomButton::focusOutEvent(QFocusEvent* e)
{
    // The key's release will go to another control, so the pressed look has to end here.
    keyPressed = false;
    update();
    QPushButton::focusOutEvent(e);
}

void TVclxCustomButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        // Ends the hover look at once; after enabling, it returns with the next enter or move.
        mouseInside = false;
        update();
    }
    QPushButton::changeEvent(e);
}
