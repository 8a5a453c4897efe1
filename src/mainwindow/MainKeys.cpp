// Keys that work anywhere in the main window, unless a text field or a modal window has them:
// Space plays and stops, Left and Right step (held: cue), Home and End go to the ends, F2 saves,
// F4 opens the editor, Esc cancels the editor's operation, Ctrl+F4, F5 and F6 close, maximise and
// change the document window, F7, F8, Ctrl+F8 and F9 zoom the editor; the wheel over the editor's
// wave scrolls it, with Ctrl it zooms.
#include "mainwindow/MainForm.h"

#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorTrackProcessor.h"
#include "mainwindow/WindowRoutines.h"
#include "waveview/WavSubEditor.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWheelEvent>

namespace {

// The keys FunctionKeyUp acts on.
bool FunctionKey(int aKey) { return aKey == Qt::Key_F2 || (aKey >= Qt::Key_F4 && aKey <= Qt::Key_F9); }

}   // namespace

bool TMainForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aEvent->type() == QEvent::Wheel && aWatched->isWidgetType() &&
        WheelToEditor(static_cast<QWidget*>(aWatched), *static_cast<QWheelEvent*>(aEvent)))
        return true;
    const bool down = aEvent->type() == QEvent::KeyPress;
    const bool shortcutAsked = aEvent->type() == QEvent::ShortcutOverride;
    if (!down && !shortcutAsked && aEvent->type() != QEvent::KeyRelease)
        return QMainWindow::eventFilter(aWatched, aEvent);
    auto* key = static_cast<QKeyEvent*>(aEvent);
    QWidget* focus = QApplication::focusWidget();
    auto* target = qobject_cast<QWidget*>(aWatched);
    // Only keys for this window, once each (the event passes the filter for every receiver); with
    // nothing focused the window itself receives them.
    if (!target || (target != focus && !(focus == nullptr && target == this)) || GetTopLevelWindow(target) != this ||
        IsInModalForm(target) || key->isAutoRepeat())
        return QMainWindow::eventFilter(aWatched, aEvent);
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    if (shortcutAsked) {
        // A document window's own Ctrl+F4 would close it on the press, and the release here the
        // next one: the function keys of this window come as keys, not as shortcuts.
        if (FunctionKey(key->key()))
            key->accept();
        return QMainWindow::eventFilter(aWatched, aEvent);
    }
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
    case Qt::Key_Delete:
        // In track-processor mode the key deletes the processor's current track.
        if (!down && !IsTextInputControl(focus, false))
            if (TWavEditor* editor = ActiveEditor())
                editor->TrackProcessorMode().DeleteCurrentTrack();
        break;
    case Qt::Key_Escape:
        // On the press: the operation it stops may move the focus before the release.
        if (down)
            if (TWavEditor* editor = ActiveEditor())
                editor->CancelOperation();
        break;
    default:
        // They act on release; the press goes nowhere else.
        if (!FunctionKey(key->key()))
            break;
        if (!down)
            FunctionKeyUp(key->key(), modifiers.testFlag(Qt::ControlModifier));
        return true;
    }
    return QMainWindow::eventFilter(aWatched, aEvent);
}

TWavEditor* TMainForm::ActiveEditor()
{
    // Not the document area's current window: while an operation has the windows disabled, the
    // area names none, and Esc would find nothing to cancel.
    return documents.Slots().EditorMode ? documents.SlotEditor(documents.Slots().Current) : nullptr;
}

void TMainForm::FunctionKeyUp(int aKey, bool aCtrl)
{
    QMdiSubWindow* child = mdiClient->currentSubWindow();
    TWavEditor* editor = ActiveEditor();
    switch (aKey) {
    case Qt::Key_F2:
        if (mnuFileSave->isEnabled())
            documents.BtnSaveClick();
        break;
    case Qt::Key_F4:
        if (aCtrl) {
            if (child)
                child->close();
        } else if (btnEdit->isEnabled() && !btnEdit->Down()) {
            documents.SetEditorMode(true);
        }
        break;
    case Qt::Key_F5:
        if (child)
            child->isMaximized() ? child->showNormal() : child->showMaximized();
        break;
    case Qt::Key_F6:
        mdiClient->activateNextSubWindow();
        break;
    case Qt::Key_F7:
        if (editor)
            editor->ZoomIn();
        break;
    case Qt::Key_F8:
        if (editor)
            aCtrl ? editor->ZoomFull() : editor->ZoomOut();
        break;
    case Qt::Key_F9:
        if (editor)
            editor->ZoomToSelection();
        break;
    default:
        break;
    }
}

bool TMainForm::WheelToEditor(QWidget* aTarget, const QWheelEvent& aWheel)
{
    TWavEditor* editor = ActiveEditor();
    // Only over the wave: the editor's fields and lists keep their own wheel.
    if (!editor || !editor->isEnabled() || IsInModalForm(aTarget) ||
        !(aTarget == &editor->WaveView() || editor->WaveView().isAncestorOf(aTarget)))
        return false;
    const int delta = aWheel.angleDelta().y();
    if (delta == 0)
        return false;
    editor->HandleMouseWheel(delta, aWheel.modifiers().testFlag(Qt::ControlModifier));
    return true;
}
