/*
 * Checks that an ini without dither settings yields the defaults, and that options are written
 * only when they differ from what the ini already gives.
 */
#include "audiofiles/DitherOptions.h"

#include "foundation/CacheIniFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(DitherSettings, ReadDefaultsAndWriteOnlyChanges)
{
    TTempDir dir;
    TCacheIniFile ini(dir.File("settings.ini"));
    const TWavSaveDialogDitherOptions defaults = ReadDitherOptions(ini);
    EXPECT_TRUE(defaults.Visible);
    EXPECT_FALSE(defaults.Enabled);
    EXPECT_TRUE(defaults.NoiseShaping);
    EXPECT_EQ(defaults.NoiseType, TWavQuantizerNoiseType::ntTriangleNoise);
    EXPECT_FALSE(WriteDitherOptions(ini, defaults));
    // Returning false is not enough: the section must not have been created either.
    EXPECT_TRUE(ini.ReadSection("Dither").empty());

    TWavSaveDialogDitherOptions changed{true, false, TWavQuantizerNoiseType::ntWhiteNoise, false};
    EXPECT_TRUE(WriteDitherOptions(ini, changed));
    EXPECT_EQ(ReadDitherOptions(ini), changed);
    // The noise type is stored as a number, not a name.
    EXPECT_EQ(ini.ReadString("Dither", "NoiseType", ""), "0");
}

}   // namespace
