/*
 * Shows a small frameless window that stays on top and turns clicks into help requests.
 * FilterMessage drives it: a left press on the panel makes it active and opens the sub form, whose
 * selection is stored in choice and carried out by Choice from the event queue. Window and Control
 * stay pending until a left press elsewhere, which HelpAt answers with help for the widget
 * pressed. The button does not remove itself, but asks for that through OnWantClose.
 */
#include "help/HtmlHelpButtonForm.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "help/HtmlHelp.h"
#include "help/HtmlHelpTranslate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

THelpButtonForm::THelpButtonForm(QWidget* aParent, THtmlHelp& aHelp, int aLanguage)
    : QWidget(aParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), help(aHelp), language(aLanguage)
{
    setObjectName(QStringLiteral("HelpButtonForm"));
    Panel1 = NamedComponent(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Image1 = NamedComponent(new QLabel(Panel1), "Image1");
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogHelpButton).pixmap(24, 24));
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->move(1, 1);
    Panel1->setFixedSize(28, 28);
    setFixedSize(Panel1->size());
    const auto texts = HtmlHelp::CreateHelpTexts(language);
    HtmlHelp::TranslateHelpComponent(*texts, this, true);
}

THelpButtonForm::~THelpButtonForm()
{
    // The override cursor belongs to the whole application and would outlast this window if it
    // were not restored here.
    SetHelpCursor(false);
    delete subForm;
    if (OnClosed)
        OnClosed();
}

// Values 1 and 3 pick the right edge, 2 and 3 the bottom; any other value gives the top left.
// QRect::right() is the last column inside, hence the + 1: in an area 1024 wide starting at 0, a
// button 28 wide goes to 1023 + 1 - 28 = 996.
void THelpButtonForm::SetScreenPos(int aValue)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int left = (aValue == 1 || aValue == 3) ? area.right() + 1 - width() : area.left();
    const int top = (aValue == 2 || aValue == 3) ? area.bottom() + 1 - height() : area.top();
    PlaceWindowOnScreen(*this, {left, top});
}

void THelpButtonForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    if (CanOpenActive) {
        choice = THelpButtonSubForm::None;
        SetActive(true);
        OpenSubForm();
    }
}

void THelpButtonForm::SetActive(bool aValue)
{
    active = aValue;
    Panel1->setFrameShadow(aValue ? QFrame::Sunken : QFrame::Raised);
    Image1->move(aValue ? QPoint(2, 2) : QPoint(1, 1));
    if (!aValue) {
        // Cleared before the sub form closes, so that its close notification finds no pending
        // choice and restores the cursor.
        choice = THelpButtonSubForm::None;
        if (subForm)
            subForm->close();
    }
}

void THelpButtonForm::OpenSubForm()
{
    // Closing on Escape is off while the sub form is created and shown; the previous setting is
    // put back at the end.
    const bool closeOnEsc = CanCloseOnESC;
    CanCloseOnESC = false;
    subForm = new THelpButtonSubForm(parentWidget(), language, HasCloseButton);
    subForm->OnSelect = [this](THelpButtonSubForm::TChoice aChoice) {
        choice = aChoice;
        // Queued so that Choice runs after the sub form's own handler has returned. With this as
        // the context object, the call is dropped if the button is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, aChoice] { Choice(aChoice); }, Qt::QueuedConnection);
    };
    subForm->OnCloseNotify = [this] {
        // Tells the next key release that the sub form has just closed, so the Escape that closed
        // it does not close the button as well.
        subFormJustClosed = true;
        if (choice != THelpButtonSubForm::Window && choice != THelpButtonSubForm::Control)
            SetHelpCursor(false);
    };
    const QRect bounds =
        parentWidget() ? parentWidget()->rect()
                       : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect());
    const bool upperHalf = y() < bounds.center().y();
    subForm->move(x(), upperHalf ? y() + height() : y() - subForm->height());
    subForm->show();
    CanCloseOnESC = closeOnEsc;
}

void THelpButtonForm::Choice(THelpButtonSubForm::TChoice aChoice)
{
    switch (aChoice) {
    case THelpButtonSubForm::Content:
        SetActive(false);
        help.ShowContent();
        if (CanCloseOnESC)
            WantClose();
        break;
    // Only the cursor changes here: the button stays active and choice stays set until
    // FilterMessage sees the next left press outside the button.
    case THelpButtonSubForm::Window:
    case THelpButtonSubForm::Control:
        SetHelpCursor(true);
        break;
    case THelpButtonSubForm::Exit:
        if (OnWantClose)
            OnWantClose();
        break;
    case THelpButtonSubForm::None:
        SetActive(false);
        SetHelpCursor(false);
        break;
    }
}

void THelpButtonForm::SetHelpCursor(bool aOn)
{
    // Qt keeps override cursors on a stack, so repeated calls must not push or pop twice;
    // helpCursor pairs each push with one pop.
    if (aOn == helpCursor)
        return;
    helpCursor = aOn;
    if (aOn)
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    else
        QApplication::restoreOverrideCursor();
}

void THelpButtonForm::WantClose()
{
    // The removal comes after the event being handled has finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (OnWantClose)
                OnWantClose();
        },
        Qt::QueuedConnection);
}

bool THelpButtonForm::OnButton(QWidget* aWidget) const
{
    return isAncestorOf(aWidget) || aWidget == this ||
           (subForm && (subForm == aWidget || subForm->isAncestorOf(aWidget)));
}

// Returns true when the event was used up here. A consumed left press is remembered in
// clickConsumed so that its release is consumed too; key events and right clicks are never held
// back.
bool THelpButtonForm::FilterMessage(QWidget* aWidget, QEvent* aEvent)
{
    const bool pendingChoice = choice == THelpButtonSubForm::Window || choice == THelpButtonSubForm::Control;
    switch (aEvent->type()) {
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(aEvent);
        if (key->key() == Qt::Key_Escape && CanCloseOnESC && !pendingChoice && !subForm && !subFormJustClosed) {
            WantClose();
            SetHelpCursor(false);
        }
        // Any key release ends the grace period, not just Escape.
        subFormJustClosed = false;
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(aEvent);
        if (mouse->button() == Qt::RightButton) {
            if (CanCloseOnESC && !pendingChoice)
                WantClose();
            return false;
        }
        if (mouse->button() != Qt::LeftButton)
            return false;
        clickPoint = mouse->globalPosition().toPoint();
        clickConsumed = false;
        const bool onButton = OnButton(aWidget);
        // Unlike onButton, this leaves out the sub form, so presses inside the sub form pass
        // through to it.
        const bool onPanel = aWidget == Panel1 || Panel1->isAncestorOf(aWidget) || aWidget == this;
        // A press elsewhere with no choice pending dismisses the button or, if CanCloseOnESC is
        // off, just the sub form. The press itself is not consumed and still reaches its target.
        if (!onButton && !pendingChoice) {
            if (CanCloseOnESC)
                WantClose();
            else if (subForm)
                subForm->close();
        }
        if (active) {
            if (onPanel && subForm) {
                SetActive(false);
                if (CanCloseOnESC)
                    WantClose();
                clickConsumed = true;
            } else if (!onButton && pendingChoice) {
                // Read before SetActive(false), which resets choice to None.
                const bool controlLevel = choice == THelpButtonSubForm::Control;
                SetActive(false);
                HelpAt(aWidget, controlLevel);
                if (CanCloseOnESC)
                    WantClose();
                clickConsumed = true;
            }
            if (!subForm && !active)
                SetHelpCursor(false);
        } else if (onPanel) {
            // An old Window or Control choice would otherwise still count as pending once the
            // button is active again.
            choice = THelpButtonSubForm::None;
            SetActive(true);
            OpenSubForm();
            clickConsumed = true;
        }
        return clickConsumed;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(aEvent)->button() == Qt::LeftButton && clickConsumed) {
            clickConsumed = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void THelpButtonForm::HelpAt(QWidget* aWindow, bool aControlLevel)
{
    // Control help also needs the point of the press, in global coordinates, while window help
    // needs just the widget.
    if (aControlLevel)
        help.ShowControlHelp(aWindow, clickPoint);
    else
        help.ShowWindowHelp(aWindow);
}

void THelpButtonForm::closeEvent(QCloseEvent* aEvent)
{
    // Close requests are refused until CanCloseFlag is set; after that the sub form is deleted
    // before the window closes.
    if (!CanCloseFlag) {
        aEvent->ignore();
        return;
    }
    delete subForm;
    QWidget::closeEvent(aEvent);
}
