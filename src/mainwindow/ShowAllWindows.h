#pragma once
// Hides every window of the program (the program then lives in the tray) and shows exactly those
// again that were visible before.
class QWidget;

void ShowAllWindows(bool aShown);
bool AllWindowsShown();
// Shows or hides a window without moving, resizing, raising or activating it.
void SetWindowShown(QWidget* aWindow, bool aShown);
