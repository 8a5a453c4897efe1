#include "foundation/ArvCmdLine.h"
#include "mainwindow/ArvStart.h"

#include <cstdio>

int main(int argc, char** argv)
{
    ParseCommandLine(argc, argv);
    ApplyStartupSwitches();
    if (HasCmdLineSwitch("-H"))
        return RunHelpOnly(argc, argv);
    std::fputs("aurivestra: the main window is not built yet\n", stderr);
    return 1;
}
