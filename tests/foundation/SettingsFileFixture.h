#pragma once
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgDevices.h"
#include "foundation/ArvCfgWindowSystem.h"
#include "platform/IniFile.h"
#include "support/AlsaTestConfig.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A value of the settings file as it is now; "<none>" when the key is missing.
inline std::string Stored(const std::string& aSection, const std::string& aKey)
{
    return TIniFile(ConfigFileName()).ReadString(aSection, aKey, "<none>");
}

// Each test starts with no settings file, help-only mode off, the language and the device
// cache as at start-up, and the system's PCM devices "default", "Arv First" and "Arv Second"
// (both directions), so that device indices and names are known.
class TSettingsFileTest : public testing::Test {
protected:
    // A screen of known size, so that stored rectangles clamp the same way on every machine.
    struct TFixedScreen final : TCfgWindowSystem {
        bool AskWarningYesNo(const std::string&, const std::string&) const override { return false; }
        std::optional<TWorkAreaSize> ScreenWorkArea() const override { return WorkArea; }
    };
    static constexpr TWorkAreaSize WorkArea{1280, 1000};

    static std::string TwoTestPcms()
    {
        return "pcm.!default { type null }\n"
               "pcm.arv_first { type null hint { show on description \"Arv First\" } }\n"
               "pcm.arv_second { type null hint { show on description \"Arv Second\" } }\n";
    }

    void SetUp() override
    {
        alsa.Use(TwoTestPcms());
        SetCfgWindowSystem(&screen);
        Clean();
    }
    void TearDown() override
    {
        Clean();
        SetCfgWindowSystem(nullptr);
    }

    static void Clean()
    {
        std::error_code ignored;
        std::filesystem::remove(ConfigFileName(), ignored);
        SetReadOnlyConfig(false);
        StoreAppLanguage(0);
        ResetDeviceListCache();
    }

    static void WriteSettings(const std::string& aText) { WriteFileBytes(ConfigFileName(), aText); }
    static std::string SettingsBytes() { return ReadFileBytes(ConfigFileName()); }
    TAlsaTestConfig alsa;
    const TFixedScreen screen;
};
