// The batch configuration reads its colours from the settings file it keeps open, starts with the
// default playback device, and writes the wizard's records back into that file.
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"

#include "foundation/CacheIniFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(BatchCfg, ReadsColoursAndKeepsItsRecordsInTheSettingsFile)
{
    const TTempDir dir;
    const std::string settings = dir.File("settings.ini");
    WriteFileBytes(settings, "[EditorColors]\nLeftFillColorRGB=0000FF00\n");
    {
        TTrackProcessorBatchCfg cfg(settings, "Trackprocessor.BatchWizard");
        EXPECT_EQ(cfg.PlaybackDevice, -1);
        EXPECT_EQ(cfg.IniFile.AutoFlushInterval(), 1000);
        EXPECT_EQ(cfg.Colors.LeftFill, QColor(0, 255, 0));
        EXPECT_EQ(cfg.Colors.RightFill, EditorColorPreset(ecpWhite).RightFill);
        cfg.IniFile.WriteString(cfg.SubSection("Window"), "Zoom", "1,2,300,400");
        ASSERT_TRUE(cfg.IniFile.UpdateFile());
    }
    const TCacheIniFile reread(settings);
    EXPECT_EQ(reread.ReadString("Trackprocessor.BatchWizard.Window", "Zoom", ""), "1,2,300,400");
}
