#pragma once
// Settings for a start of the program that asks nothing: every working folder in one folder, no
// warning, no splash, no sound, no wizard, no advice on temporary files.
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"

#include <string>

inline void QuietStartSettings(TCfg& aCfg, const std::string& aFolder)
{
    for (std::string* path : {&aCfg.PathLoad, &aCfg.PathSave, &aCfg.PathRecorder, &aCfg.PathTemp, &aCfg.PathPeak})
        *path = aFolder;
    aCfg.StartupWarning = false;
    aCfg.WelcomeScreen = false;
    aCfg.WelcomeSound = false;
    aCfg.DeviceWizardOk = true;
    aCfg.Wizard = false;
}

// Writes the settings file; false when it cannot be written.
inline bool SaveQuietStart(const TCfg& aCfg)
{
    return SaveConfig(aCfg) && WriteIntToFile(ConfigFileName(), "MainForm", "SkipCheckTempFile", 1) &&
           // Kept apart from the record: only the warning's own check box changes it.
           WriteBoolToFile(ConfigFileName(), "Flags", "StartupWarning", aCfg.StartupWarning);
}
