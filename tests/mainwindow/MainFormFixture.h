#pragma once
// The main window started on a settings file of its own, in a temporary folder.
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/ArvCmdLine.h"
#include "mainwindow/MainForm.h"
#include "platform/IniFile.h"
#include "support/Patience.h"
#include "support/QuietStart.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

// A settings file for a start without questions: every folder exists, no warning, no splash,
// no sound, no advice on temporary files.
class MainFormFixture : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(ConfigFileName());
        ParseCommandLine(std::vector<std::string>{});
        QuietStartSettings(cfg, dir.Path().string() + "/");
        cfg.Language = 0;
        Save();
    }
    void TearDown() override
    {
        std::filesystem::remove(ConfigFileName());
        ParseCommandLine(std::vector<std::string>{});
        StoreAppLanguage(0);
    }
    void Save() { ASSERT_TRUE(SaveQuietStart(cfg)); }
    // Runs the start until the window is placed; the stages in the order they ran.
    static std::vector<int> Start(TMainForm& aForm)
    {
        std::vector<int> stages;
        QObject::connect(&aForm, &TMainForm::StageReached, [&](int aMessage) { stages.push_back(aMessage); });
        QSignalSpy completed(&aForm, &TMainForm::StartupCompleted);
        EXPECT_TRUE(completed.wait(PatienceMs));
        return stages;
    }
    // The samples a playback left in the device file Played once it ended with at least 9/10 of
    // Expected samples in it (the device takes the sound as fast as it comes, so playback may be
    // over before a first look could see it run); what there is once only a hang would wait longer
    // otherwise.
    static std::vector<int16_t> PlayedSamples(TMainForm& aForm, const std::string& aPlayed, size_t aExpected)
    {
        const bool ended = QTest::qWaitFor(
            [&] {
                std::error_code error;
                const uintmax_t bytes = std::filesystem::file_size(aPlayed, error);
                return !aForm.Playback().Playing() && !error && bytes >= aExpected * sizeof(int16_t) * 9 / 10;
            },
            PatienceMs);
        EXPECT_TRUE(ended) << "playback ends with the sound in " << aPlayed;
        return SoxSamples16(aPlayed, true);
    }
    // Playback on the default device, which the ALSA configuration Alsa makes write into the file
    // Played; before the window is made, which finds the devices as it starts.
    template <class TAlsa>
    void PlayInto(TAlsa& aAlsa, const std::string& aPlayed)
    {
        aAlsa.Use(TAlsa::DefaultIntoFile(aPlayed));
        cfg.PlaybackDevice = -1;
        Save();
    }
    TTempDir dir;
    TCfg cfg;
};
