#include "foundation/ArvCmdLine.h"
#include "mainwindow/ArvStart.h"

#include <cstdio>

int main(int argc, char** argv)
{
    ParseCommandLine(argc, argv);
    ApplyStartupSwitches();
    std::fputs("aurivestra: the main window is not built yet\n", stderr);
    return 1;
}
