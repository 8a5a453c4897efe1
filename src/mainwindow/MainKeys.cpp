// Keys that work anywhere in the main window, unless a text field or a modal window has them:
// Space plays and stops, Left and Right step (held: cue), Home and End go to the ends, F4 opens
// the editor.
#include "mainwindow/MainForm.h"

#include "controls/VclxToolBarButton.h"
#include "mainwindow/WindowRoutines.h"

#include <QApplication>
#include <QKeyEvent>

bool TMainForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == masterEffectsPanel && aEvent->type() == QEvent::Resize)
        MasterEffectsPanelResize();
    const bool down = aEvent->type() == QEvent::KeyPress;
    if (!down && aEvent->type() != QEvent::KeyRelease)
        return QMainWindow::eventFilter(aWatched, aEvent);
    auto* key = static_cast<QKeyEvent*>(aEvent);
    QWidget* focus = QApplication::focusWidget();
    auto* target = qobject_cast<QWidget*>(aWatched);
    // Only keys for this window, once each (the event passes the filter for every receiver).
    if (!target || target != focus || GetTopLevelWindow(target) != this || IsInModalForm(target) ||
        key->isAutoRepeat())
        return QMainWindow::eventFilter(aWatched, aEvent);
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    switch (key->key()) {
    case Qt::Key_Space:
        if (!down || modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::ShiftModifier) ||
            IsTextInputControl(focus, true))
            break;
        playback.PlayOrStopKey();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (IsTextInputControl(focus, false))
            break;
        playback.SeekKey(down, key->key() == Qt::Key_Left);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (IsTextInputControl(focus, false))
            break;
        if (!down)
            playback.RewindOrEndKey(key->key() == Qt::Key_Home);
        return true;
    case Qt::Key_F4:
        if (!down && btnEdit->isEnabled() && !btnEdit->Down())
            documents.SetEditorMode(true);
        return true;
    default:
        break;
    }
    return QMainWindow::eventFilter(aWatched, aEvent);
}
