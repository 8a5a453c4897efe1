/*
 * Reads the command line, applies its switches, then runs either the help alone or the main
 * window.
 */
#include "foundation/ArvCmdLine.h"
#include "mainwindow/ArvStart.h"

int main(int argc, char** argv)
{
    ParseCommandLine(argc, argv);
    ApplyStartupSwitches();
    if (HasCmdLineSwitch("-H"))
        return RunHelpOnly(argc, argv);
    return RunMainWindow(argc, argv);
}
