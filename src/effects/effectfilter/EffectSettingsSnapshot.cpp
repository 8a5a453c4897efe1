#include "effects/effectfilter/EffectSettingsSnapshot.h"

TEffectSettingsSnapshot::TEffectSettingsSnapshot(TFilterCfgProfiles& aProfiles, const std::string& aProfile)
{
    // A load may read band or preset sections beside its own, so every section is kept.
    aProfiles.OnLoad = [this](const TCustomIniReader& aIni, const std::string& aSection) {
        fileName = aIni.FileName();
        section = aSection;
        for (const std::string& name : aIni.ReadSections())
            for (const std::string& ident : aIni.ReadSection(name))
                contents.SetValue(name, ident, aIni.ReadString(name, ident, {}));
    };
    aProfiles.LoadProfile(aProfile);
    aProfiles.OnLoad = nullptr;
}

void TEffectSettingsSnapshot::Read(const TFilterCfgProfiles::TLoadEvent& aLoad) const
{
    aLoad(TIniContentsReader(contents, fileName), section);
}
