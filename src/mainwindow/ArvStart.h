#pragma once

#include "controls/ArvCfgConverter.h"

// Sets the process-wide switches of the configuration from the parsed command line:
// -H help-only mode (no settings written), -DEBUG, -HELPDEBUG and -Z1 .. -Z99 (editor zoom divisor).
void ApplyStartupSwitches();

// The program with its main window: the check for a copy running from the same folder, the
// offer to take over settings of an older installation, then the window; the exit code.
int RunMainWindow(int& aArgc, char** aArgv);

// Shows the settings converter when settings of an older installation lie in the program
// folder; false when the user refused (the program then ends with code 1).
bool OfferSettingsConversion(
    const TArvCfgConverterForm::TFolders& aFolders = TArvCfgConverterForm::TFolders::OfThisProgram());

// Help-only mode (-H): the help window alone, in the language of the settings (-L0 German,
// -L1 English), without the web-browser control under -X; returns when it closes.
int RunHelpOnly(int& aArgc, char** aArgv);
