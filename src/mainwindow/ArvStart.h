#pragma once

// Sets the process-wide switches of the configuration from the parsed command line:
// -H help-only mode (no settings written), -DEBUG, -HELPDEBUG and -Z1 .. -Z99 (editor zoom divisor).
void ApplyStartupSwitches();

// Help-only mode (-H): the help window alone, in the language of the settings (-L0 German,
// -L1 English), without the web-browser control under -X; returns when it closes.
int RunHelpOnly(int& aArgc, char** aArgv);
