#pragma once
// What a profile load of an effect read, kept in memory: a run without its window reads the
// same settings on any thread, as often as it runs, without touching the settings file again.
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "platform/IniFile.h"

#include <string>

class TEffectSettingsSnapshot {
public:
    // Loads Profile through Profiles (its file, section and presets set; its OnLoad is replaced)
    // and keeps what the load was given to read.
    TEffectSettingsSnapshot(TFilterCfgProfiles& aProfiles, const std::string& aProfile);

    // Reads the kept settings through Load, as the profile load did.
    void Read(const TFilterCfgProfiles::TLoadEvent& aLoad) const;

private:
    TIniContents contents;   // every section of the reader the load was given
    std::string fileName;    // that reader's name
    std::string section;     // the section it was told to read
};
