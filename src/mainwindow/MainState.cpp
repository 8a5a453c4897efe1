// What the window's controls may do while something runs.
#include "mainwindow/MainForm.h"

bool TMainForm::UpdateControlStates(bool aEnable)
{
    controlsEnabled = aEnable;
    return aEnable;
}
