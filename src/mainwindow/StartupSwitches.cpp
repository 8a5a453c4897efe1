/*
 * Collects the command-line switches into one plain structure. A switch that is absent leaves the
 * default of its field.
 */
#include "mainwindow/StartupSwitches.h"

#include "foundation/ArvCmdLine.h"

TStartupSwitches ReadStartupSwitches()
{
    TStartupSwitches switches;
    switches.EditFiles = HasCmdLineSwitch("-E");
    // Needs EditFiles, so it must be read after it.
    switches.Quiet = HasCmdLineSwitch("-Q") && !switches.EditFiles;
    switches.SongList = HasCmdLineSwitch("-L");
    switches.NoFirstFile = HasCmdLineSwitch("-Y");
    switches.AutoClose = HasCmdLineSwitch("-A");
    switches.NoLogo = HasCmdLineSwitch("-NOLOGO");
    // With both -M and -S given, only the mixer is switched off and playback stays allowed.
    if (HasCmdLineSwitch("-M"))
        switches.MixerAllowed = false;
    else if (HasCmdLineSwitch("-S"))
        switches.PlaybackAllowed = false;
    else if (HasCmdLineSwitch("-X"))
        switches.WebBrowserAllowed = false;
    // With neither switch the language stays unset, which differs from 0.
    if (HasCmdLineSwitch("-L0"))
        switches.Language = 0;
    else if (HasCmdLineSwitch("-L1"))
        switches.Language = 1;
    return switches;
}
