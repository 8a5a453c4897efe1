#include "mainwindow/ArvStart.h"

#include "foundation/ArvCfg.h"
#include "foundation/ArvCmdLine.h"

#include <string>

void ApplyStartupSwitches()
{
    if (HasCmdLineSwitch("-H"))
        SetReadOnlyConfig(true);
    const bool helpDebug = HasCmdLineSwitch("-HELPDEBUG");
    if (helpDebug || HasCmdLineSwitch("-DEBUG"))
        SetDebugMode(true);
    if (helpDebug)
        SetHelpDebugMode(true);
    for (int divisor = 1; divisor <= 99; ++divisor) {
        if (HasCmdLineSwitch("-Z" + std::to_string(divisor))) {
            SetEditorZoomDivisor(divisor);
            break;
        }
    }
}
