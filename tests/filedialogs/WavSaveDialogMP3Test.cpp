/*
 * Checks the MP3 panel of the save dialog: how a number is found in list texts, what the panel
 * shows for given values, and how the user's choices change them. The bitrate list and the VBR
 * step list can both switch between constant and variable rate, so a choice in one moves the other
 * and also enables or empties the list of maximum rates. MP3Form puts the texts in before showing
 * the values and counts the reported changes. Showing must report nothing, and a user's choice
 * reports once, however many lists move with it.
 */
#include "filedialogs/WavSaveDialogMP3.h"

#include "filedialogs/WavDialogTexts.h"
#include "OptionFormTesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

TEST(FindNumberItem, ReadsTheNumberBeforeTheUnitInAnyCase)
{
    // Blanks around the number and text after the unit do not matter, so " 128 KBPS max " reads as
    // 128. It stands before the plain "128 kbps" and is therefore the one found.
    const QStringList items{"VBR", "64 kbps", " 128 KBPS max ", "128 kbps", "12x kbps", "44100"};
    struct Row {
        const char* Unit;
        int Value;
        int Index;
    };
    const Row rows[] = {
        {"kbps", 64, 1},   {"kbps", 128, 2},   // the first entry that reads as the value
        {"Kbps", 128, 2},                      // the unit in any case
        {"kbps", 150, -1},                     // no entry has it
        {"kbps", 12, -1},                      // "12x" is no number
        {"Hz", 44100, 5},                      // no unit in the text: the whole text
        {"", 64, -1},                          // without a unit "64 kbps" is no number
    };
    for (const Row& r : rows)
        EXPECT_EQ(FindNumberItem(items, r.Unit, r.Value), r.Index) << r.Unit << " " << r.Value;
}

// The panel with its English texts and a counter of reported changes.
struct MP3Form {
    // The texts fill the lists, so they must be set before ShowValues can select entries. The
    // callback is in place by then too, so a report made while showing values would be counted.
    explicit MP3Form(const TWavSaveDialogMP3Data& aValues = {})
    {
        form.SetTexts(TWavSaveDialogTxtRsc(1));
        form.OnOptionsChange = [this] { ++changes; };
        form.Values = aValues;
        form.ShowValues();
    }
    template <class T>
    T* Get(const char* aName) const
    {
        return Child<T>(form, aName);
    }
    QComboBox* List(const char* aName) const { return Get<QComboBox>(aName); }
    // Without the leading :: the name would find this member, which takes two arguments, instead
    // of the free function.
    void Choose(const char* aList, const QString& aText) const { ::Choose(form, aList, aText); }
    TWavSaveDialogMP3Form form{nullptr};
    int changes = 0;
};

TEST(MP3Form, ListsAndCaptionsComeFromTheTable)
{
    const MP3Form f;
    const QComboBox* bitrate = f.List("coboxBitrate");
    // Entry 0 switches to variable rate, and ten fixed rates follow it.
    ASSERT_EQ(bitrate->count(), 11);
    EXPECT_EQ(bitrate->itemText(0), "Variable Bitrate");
    EXPECT_EQ(bitrate->itemText(10), "320 kbps");
    EXPECT_EQ(f.List("coboxVBRMaxBitrate")->itemText(0), "64 kbps max");
    const QComboBox* steps = f.List("coboxVBRQuality");
    // The index of an entry is its VBRQuality value, from 100% at 0 down to 10% at 9; step 4, for
    // example, reads VBR 60%. Entry 10 lies outside the steps and switches back to constant rate.
    ASSERT_EQ(steps->count(), 11);
    EXPECT_EQ(steps->itemText(0), "VBR 100%");
    EXPECT_EQ(steps->itemText(9), "VBR 10%");
    EXPECT_EQ(steps->itemText(10), "Constant Bitrate");
    EXPECT_EQ(f.List("coboxEncoderQuality")->itemText(3), "Best Quality");
    const QComboBox* resample = f.List("coboxResample");
    ASSERT_EQ(resample->count(), 7);
    EXPECT_EQ(resample->itemText(0), "Auto Target Frequency");
    EXPECT_EQ(resample->itemText(6), "48000 Hz");
    EXPECT_EQ(f.Get<QLabel>("QualityLabel")->text(), "Quality:");
    EXPECT_EQ(f.Get<QCheckBox>("cbJointStereo")->text(), "Joint Stereo");
}

struct ShowCase {
    const char* Name;
    TWavSaveDialogMP3Data Values;
    // These are list positions, unlike the kbps and Hz in Values: a stored bitrate of 192 with VBR
    // on is shown as entry 0.
    int Bitrate, Step, MaxBitrate, Resample, Quality;   // the entries shown (-1: none)
    bool MaxEnabled;
    const char* Hint;
};

class MP3FormShows : public testing::TestWithParam<ShowCase> {};

TEST_P(MP3FormShows, TheValuesWithoutReportingAChange)
{
    const ShowCase& c = GetParam();
    const MP3Form f(c.Values);
    EXPECT_EQ(f.List("coboxBitrate")->currentIndex(), c.Bitrate);
    EXPECT_EQ(f.List("coboxVBRQuality")->currentIndex(), c.Step);
    EXPECT_EQ(f.List("coboxVBRMaxBitrate")->currentIndex(), c.MaxBitrate);
    EXPECT_EQ(f.List("coboxVBRMaxBitrate")->isEnabled(), c.MaxEnabled);
    EXPECT_EQ(f.List("coboxResample")->currentIndex(), c.Resample);
    EXPECT_EQ(f.List("coboxEncoderQuality")->currentIndex(), c.Quality);
    EXPECT_EQ(f.Get<QLabel>("QualityHintLabel")->text(), c.Hint);
    EXPECT_EQ(f.Get<QCheckBox>("cbCRC")->isChecked(), c.Values.CRC);
    EXPECT_EQ(f.Get<QCheckBox>("cbJointStereo")->isChecked(), c.Values.JointStereo);
    EXPECT_EQ(f.changes, 0);
    TWavSaveDialogMP3Data stored = c.Values;
    // Step 12 becomes 9 in the form's values as well as on screen. The rest must come back as
    // given, such as the unlisted bitrate of 150.
    stored.VBRQuality = std::clamp(stored.VBRQuality, 0, 9);
    EXPECT_EQ(f.form.Values, stored) << "only the VBR step is corrected";
}

// With constant rate the step list shows entry 10 and the maximum shows nothing. An unlisted
// bitrate selects no entry, but the quality of 7 is shown as entry 0 while the values keep the 7.
// The automatic frequency is shown as entry 0 whatever rate is stored beside it.
INSTANTIATE_TEST_SUITE_P(
    Table, MP3FormShows,
    testing::Values(ShowCase{"Defaults", {}, 5, 10, -1, 0, 0, false, "standard encoding"},
                    ShowCase{"VBRStepTwelveBecomesNine",
                             {.Bitrate = 192, .VBR = true, .VBRQuality = 12, .VBRMaxBitrate = 256, .CRC = true},
                             0,
                             9,
                             8,
                             0,
                             0,
                             true,
                             "standard encoding"},
                    ShowCase{"UnlistedBitrateSelectsNone",
                             {.Bitrate = 150, .JointStereo = true, .Quality = 3},
                             -1,
                             10,
                             -1,
                             0,
                             3,
                             false,
                             "very slow encoding but best possible encoding"},
                    ShowCase{"AutoFrequencyShowsTheAutomaticEntry",
                             {.ResampleFrequency = 44100, .AutoFrequency = true, .Quality = 7},
                             5,
                             10,
                             -1,
                             0,
                             0,
                             false,
                             "standard encoding"},
                    ShowCase{"FixedFrequency",
                             {.ResampleFrequency = 22050, .Quality = 1},
                             5,
                             10,
                             -1,
                             2,
                             1,
                             false,
                             "fast encoding but poor quality"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MP3Form, CBRInTheStepListBringsBackTheFixedRateChosenLast)
{
    MP3Form f({.Bitrate = 192});
    // Entry 0 stands for no bitrate of its own, so the 192 has to survive this switch to be
    // restored further down.
    f.List("coboxBitrate")->setCurrentIndex(0);
    EXPECT_TRUE(f.form.Values.VBR);
    EXPECT_EQ(f.form.Values.VBRQuality, 4);
    EXPECT_EQ(f.List("coboxVBRQuality")->currentText(), "VBR 60%");
    EXPECT_TRUE(f.List("coboxVBRMaxBitrate")->isEnabled());
    EXPECT_EQ(f.List("coboxVBRMaxBitrate")->currentText(), "320 kbps max");

    f.Choose("coboxVBRQuality", "VBR 20%");
    f.Choose("coboxVBRMaxBitrate", "256 kbps max");
    EXPECT_EQ(f.form.Values.VBRQuality, 8);
    EXPECT_EQ(f.form.Values.VBRMaxBitrate, 256);

    // The constant entry is not a VBR step and must not replace the stored 8, which is expected
    // again after the return to VBR.
    f.Choose("coboxVBRQuality", "Constant Bitrate");
    EXPECT_FALSE(f.form.Values.VBR);
    EXPECT_EQ(f.List("coboxBitrate")->currentText(), "192 kbps");
    EXPECT_EQ(f.form.Values.Bitrate, 192);
    EXPECT_FALSE(f.List("coboxVBRMaxBitrate")->isEnabled());
    // The list shows nothing while constant rate is on, yet the 256 chosen before is remembered.
    EXPECT_EQ(f.List("coboxVBRMaxBitrate")->currentIndex(), -1);

    // Back to VBR: the step and the maximum chosen last.
    f.List("coboxBitrate")->setCurrentIndex(0);
    EXPECT_EQ(f.form.Values.VBRQuality, 8);
    EXPECT_EQ(f.List("coboxVBRMaxBitrate")->currentText(), "256 kbps max");
    // The five choices are VBR, the 20% step, the 256 maximum, constant rate, and VBR again. The
    // entries that the form moves by itself in the linked lists add no reports.
    EXPECT_EQ(f.changes, 5);
}

TEST(MP3Form, UnlistedBitrateStaysUntilTheUserPicksOne)
{
    MP3Form f({.Bitrate = 150});
    // Switching to VBR here moves the bitrate list to entry 0. That move must not count as the
    // user picking a bitrate, or the 150 would be lost.
    f.Choose("coboxVBRQuality", "VBR 50%");
    EXPECT_TRUE(f.form.Values.VBR);
    EXPECT_EQ(f.List("coboxBitrate")->currentIndex(), 0);
    f.Choose("coboxVBRQuality", "Constant Bitrate");
    EXPECT_FALSE(f.form.Values.VBR);
    EXPECT_EQ(f.List("coboxBitrate")->currentIndex(), -1);
    EXPECT_EQ(f.form.Values.Bitrate, 150);
    EXPECT_FALSE(f.List("coboxVBRMaxBitrate")->isEnabled()) << "constant bit rate has no maximum";
    f.Choose("coboxBitrate", "256 kbps");
    EXPECT_EQ(f.form.Values.Bitrate, 256);
    EXPECT_EQ(f.List("coboxVBRQuality")->currentIndex(), 10);
}

TEST(MP3Form, ResampleQualityAndBoxes)
{
    MP3Form f({.ResampleFrequency = 44100, .AutoFrequency = true});
    // The stored rate is 44100 already, so this choice has to clear the automatic flag even though
    // the rate does not change.
    f.Choose("coboxResample", "44100 Hz");
    EXPECT_FALSE(f.form.Values.AutoFrequency);
    EXPECT_EQ(f.form.Values.ResampleFrequency, 44100);
    f.Choose("coboxResample", "Auto Target Frequency");
    EXPECT_TRUE(f.form.Values.AutoFrequency);
    EXPECT_EQ(f.form.Values.ResampleFrequency, 44100) << "the rate is kept for the next fixed choice";

    f.Choose("coboxEncoderQuality", "High Quality");
    EXPECT_EQ(f.form.Values.Quality, 2);
    EXPECT_EQ(f.Get<QLabel>("QualityHintLabel")->text(), "slow encoding but good quality");
    f.Get<QCheckBox>("cbCRC")->click();
    f.Get<QCheckBox>("cbJointStereo")->click();
    EXPECT_TRUE(f.form.Values.CRC);
    EXPECT_TRUE(f.form.Values.JointStereo);
    // Two resample choices, one quality choice and two clicks.
    EXPECT_EQ(f.changes, 5);
}

TEST(MP3Form, ColumnsFollowTheDialog)
{
    MP3Form f;
    // The arguments are x positions: 10 for the captions, 100 and 200 for the two list columns,
    // 300 for the hint and 400 for the right end. A caption stops 4 short of its list, so 100 - 10
    // - 4 gives 86. The first column covers 100 to 198 and the second 202 to 300, which leaves a
    // gap of 4, and the hint runs from 303 to 400.
    f.form.LayoutColumns(10, 100, 200, 300, 400);
    auto column = [&](const char* aName) {
        const QRect r = f.form.findChild<QWidget*>(aName)->geometry();
        return std::tuple(r.left(), r.top(), r.width());
    };
    EXPECT_EQ(column("BitrateLabel"), std::tuple(10, 4, 86));
    EXPECT_EQ(column("coboxBitrate"), std::tuple(100, 0, 98));
    EXPECT_EQ(column("coboxVBRMaxBitrate"), std::tuple(202, 0, 98));
    EXPECT_EQ(column("coboxVBRQuality"), std::tuple(100, 24, 98));
    EXPECT_EQ(column("coboxEncoderQuality"), std::tuple(202, 24, 98));
    EXPECT_EQ(column("QualityHintLabel"), std::tuple(303, 24, 97));
    // The resample list spans both list columns, from 100 to 300.
    EXPECT_EQ(column("coboxResample"), std::tuple(100, 48, 200));
    EXPECT_EQ(column("cbJointStereo"), std::tuple(100, 76, 98));
    EXPECT_EQ(column("cbCRC"), std::tuple(202, 76, 98));
}

}   // namespace
