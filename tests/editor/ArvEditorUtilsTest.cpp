/*
 * Checks how a volume spin edit shows an amplitude in decibels or percent and gives it back. The
 * table test sets an amplitude and compares the rounded number shown with the exact amplitude kept
 * in the tag. The second test uses one control throughout, so each step starts from the amplitude
 * the step before it left.
 */
#include "editor/ArvEditorUtils.h"

#include "controls/VclxSpinEdit.h"

#include <gtest/gtest.h>

namespace {

struct TShowCase {
    const char* Name;
    TVolumeMode Mode;
    int Amplitude;
    int Shown;
};

class VolumeSpinEditShows : public testing::TestWithParam<TShowCase> {};

TEST_P(VolumeSpinEditShows, TheAmplitudeInItsMode)
{
    const TShowCase& c = GetParam();
    TVclxSpinEdit edit;
    SetVolumeSpinEdit(edit, c.Mode, c.Amplitude);
    EXPECT_EQ(edit.Value(), c.Shown);
    EXPECT_EQ(VolumeSpinEditTag(edit), c.Amplitude);
}

// Full scale is 32767: 16422 / 32767 is about 0.501, which is -6 dB. Zero has no logarithm, so in
// decibels it shows -90, about the level of amplitude 1.
INSTANTIATE_TEST_SUITE_P(Table, VolumeSpinEditShows,
                         testing::Values(TShowCase{"SilenceInDbIsTheSmallestStep", volDB, 0, -90},
                                         TShowCase{"SilenceInPercent", volPercent, 0, 0},
                                         TShowCase{"FullScaleInDb", volDB, 32767, 0},
                                         TShowCase{"HalfInDb", volDB, 16422, -6},
                                         TShowCase{"HalfInPercent", volPercent, 16384, 50}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(VolumeSpinEdit, ReadsTheShownValueBackAndKeepsItAcrossModes)
{
    TVclxSpinEdit edit;
    SetVolumeSpinEdit(edit, volDB, 32767);
    edit.SetValue(-6);
    EXPECT_EQ(GetVolumeSpinEdit(edit, volDB), 16422);
    // 16422 is 50.1 percent of full scale, shown as 50.
    SetVolumeSpinEdit(edit, volPercent, -1);   // the amplitude read last stays
    EXPECT_EQ(edit.Value(), 50);
    EXPECT_EQ(edit.MinValue(), 0);
    EXPECT_EQ(edit.MaxValue(), 100);
    edit.SetValue(100);
    EXPECT_EQ(GetVolumeSpinEdit(edit, volPercent), 32767);
    SetVolumeSpinEdit(edit, volDB, -1);
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_EQ(edit.MinValue(), -99);
}

}   // namespace
