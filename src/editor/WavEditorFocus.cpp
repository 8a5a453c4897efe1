// Where the keys go when the editor's controls come back after an operation.
#include "editor/WavEditor.h"

#include <QEvent>

void TWavEditor::GiveFocusBack()
{
    if (QPointer<QWidget> back = focusWhileBusy; ControlsEnabled && back && back->isEnabled() && back->isVisible()) {
        focusWhileBusy = nullptr;
        back->setFocus(Qt::OtherFocusReason);
    }
}

void TWavEditor::changeEvent(QEvent* aEvent)
{
    QMdiSubWindow::changeEvent(aEvent);
    // A long operation disables the main window and the editors around the editor's own controls,
    // and gives them back only after the controls are on again: the focus the window lost then
    // returns here, or the edit keys would go to the main window's first control.
    if (aEvent->type() == QEvent::EnabledChange && isEnabled())
        GiveFocusBack();
}
