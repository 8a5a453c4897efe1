#pragma once
// The window system keeps a stay-on-top window above every ordinary one, also above a window
// opened from it or while it is up: such a window would open behind it, out of sight.
class QWidget;

// Keeps Window above as well while KeptAbove (may be null) is up and stays on top; a window that
// comes back once it is gone is an ordinary window again. For windows that do not stay on top
// by themselves; a window showing already is shown again when its stacking changes.
void OpenAboveKept(QWidget& aWindow, const QWidget* aKeptAbove);
