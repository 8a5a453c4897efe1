/*
 * Checks the plain conversions between stored audio settings and what the setup pages show,
 * without opening a window. Most are pairs: one function turns a stored value into a list item,
 * the other turns the item back into a value. The tables run both directions, with unlisted values
 * among the cases to fix what is shown for them. Further tests cover the recording file kinds, the
 * split time text and the names of recorder filters.
 */
#include "setup/SetupAudioValues.h"

#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"

#include <gtest/gtest.h>

namespace {

// A list of the pages: the item a stored value shows and what that item stores again.
struct ShownCase {
    // Item and Held are the two directions of one list; HeldValue differs from Stored when the
    // stored value is not in the list.
    const char* Name;
    int (*Item)(int aStored);
    int (*Held)(int aItem);
    int Stored, ShownItem, HeldValue;
};
class ListShown : public testing::TestWithParam<ShownCase> {};
TEST_P(ListShown, ShowsTheNearestItemAndHoldsWhatItShows)
{
    const ShownCase& c = GetParam();
    EXPECT_EQ(c.Item(c.Stored), c.ShownItem);
    // The way back starts from the expected item, not from the result above, so each direction is
    // judged by itself.
    EXPECT_EQ(c.Held(c.ShownItem), c.HeldValue);
}
constexpr auto SetupAudioValuesRate = &RecordingRateItem;
constexpr auto RateOf = &RecordingRateOfItem;
constexpr auto Bits = &RecordingBitsItem;
constexpr auto BitsOf = &RecordingBitsOfItem;
constexpr auto Undo = &UndoItem;
constexpr auto UndoOf = &UndoDepthOfItem;
constexpr auto Grid = &TimeGridItem;
constexpr auto GridOf = &TimeGridStepsOfItem;
// An unlisted rate falls back to 44100: 12345 shows item 6, which holds 44100. Bits fall back to
// 16 and grids to none. The undo list has no fallback: a depth of 3 gives item -1, and -1 gives a
// depth of 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ListShown,
    testing::Values(
        ShownCase{"LowestRate", SetupAudioValuesRate, RateOf, 8000, 0, 8000},
        ShownCase{"CdRate", SetupAudioValuesRate, RateOf, 44100, 6, 44100},
        ShownCase{"HighestRate", SetupAudioValuesRate, RateOf, 192000, 11, 192000},
        ShownCase{"UnlistedRateIs44100", SetupAudioValuesRate, RateOf, 12345, 6, 44100},
        ShownCase{"ZeroRateIs44100", SetupAudioValuesRate, RateOf, 0, 6, 44100},
        ShownCase{"EightBits", Bits, BitsOf, 8, 0, 8}, ShownCase{"SixteenBits", Bits, BitsOf, 16, 1, 16},
        ShownCase{"TwentyFourBits", Bits, BitsOf, 24, 2, 24}, ShownCase{"ThirtyTwoBits", Bits, BitsOf, 32, 3, 32},
        ShownCase{"TwelveBitsAreSixteen", Bits, BitsOf, 12, 1, 16},
        ShownCase{"FortyBitsAreSixteen", Bits, BitsOf, 40, 1, 16},
        ShownCase{"NoBitsAreSixteen", Bits, BitsOf, 0, 1, 16}, ShownCase{"UndoOnce", Undo, UndoOf, 1, 0, 1},
        ShownCase{"UndoTen", Undo, UndoOf, 10, 3, 10}, ShownCase{"UndoFifty", Undo, UndoOf, 50, 5, 50},
        ShownCase{"UnlistedUndoHasNoItem", Undo, UndoOf, 3, -1, 0},
        ShownCase{"UndoOffHasNoItem", Undo, UndoOf, 0, -1, 0}, ShownCase{"NoGrid", Grid, GridOf, 0, 0, 0},
        ShownCase{"WholeSeconds", Grid, GridOf, 1, 1, 1}, ShownCase{"CdGrid", Grid, GridOf, CdTimeGridSteps, 8, 75},
        ShownCase{"Hundredths", Grid, GridOf, 100, 9, 100}, ShownCase{"UnlistedGridIsNone", Grid, GridOf, 3, 0, 0},
        ShownCase{"NegativeGridIsNone", Grid, GridOf, -25, 0, 0}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Values are clamped to the items 0 to 3 instead of falling back to a default.
TEST(TransposerQualityShown, IsTakenToTheNearestQuality)
{
    EXPECT_EQ(TransposerQualityItem(-1), 0);
    EXPECT_EQ(TransposerQualityItem(2), 2);
    EXPECT_EQ(TransposerQualityItem(9), 3);
}

// PluginKnown says whether the plug-in for the stored type is available; it is varied for type 9.
struct FileKindCase {
    const char* Name;
    int FileType, FileFormat;
    bool PluginKnown;
    int Item;
};
class RecordingFileShown : public testing::TestWithParam<FileKindCase> {};
TEST_P(RecordingFileShown, ShowsTheItemOfTheStoredKind)
{
    const FileKindCase& c = GetParam();
    EXPECT_EQ(RecordingFileItem(c.FileType, c.FileFormat, c.PluginKnown), c.Item);
}
// Type 2 is told apart by its format: 2 is rfAdpcm, 3 is rfZod, and an unknown 9 counts as
// rfOwnPcm. Type 9 shows the plug-in item only while the plug-in is known. A negative type gives
// rfEditorBuffer even when PluginKnown is true.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordingFileShown,
    testing::Values(FileKindCase{"Riff", 1, 1, false, rfWavRiff}, FileKindCase{"OwnAdpcm", 2, 2, false, rfAdpcm},
                    FileKindCase{"OwnZod", 2, 3, false, rfZod}, FileKindCase{"OwnPcm", 2, 1, false, rfOwnPcm},
                    FileKindCase{"OwnUnknownFormat", 2, 9, false, rfOwnPcm}, FileKindCase{"Mp3", 3, 85, false, rfMP3},
                    FileKindCase{"UnknownTypeFour", 4, 1, false, rfEditorBuffer},
                    FileKindCase{"EditorOnly", 0, 1, false, rfEditorBuffer},
                    FileKindCase{"KnownPlugin", 9, 1, true, rfCodecPlugin},
                    FileKindCase{"PluginGone", 9, 1, false, rfEditorBuffer},
                    FileKindCase{"NegativeType", -1, 1, true, rfEditorBuffer}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(RecordingFileKind, EveryFixedItemStoresWhatShowsItAgain)
{
    // The loop relies on the fixed items being numbered consecutively from rfEditorBuffer with
    // rfCodecPlugin after them. The plug-in item is left out because its file type depends on the
    // plug-in chosen.
    for (int item = rfEditorBuffer; item < rfCodecPlugin; ++item) {
        const TRecordingFileKind kind = RecordingFileKindOfItem(item);
        EXPECT_EQ(RecordingFileItem(kind.FileType, kind.FileFormat, false), item) << item;
        EXPECT_EQ(RecordingItemIsSixteenBits(item), item == rfMP3 || item == rfZod || item == rfAdpcm) << item;
    }
    // The round trip would still pass if both directions changed together, so two stored numbers
    // are pinned here.
    EXPECT_EQ(RecordingFileKindOfItem(rfMP3).FileFormat, 85);
    EXPECT_EQ(RecordingFileKindOfItem(rfEditorBuffer).FileType, 0);
}

// Seconds is the whole length, or -1 when the text is refused.
struct SplitCase {
    const char* Name;
    const char* Text;
    int Seconds;
};
class SplitTime : public testing::TestWithParam<SplitCase> {};
TEST_P(SplitTime, IsALengthInMinutesAndSecondsOrNone)
{
    EXPECT_EQ(SplitTimeSeconds(GetParam().Text), GetParam().Seconds);
}
// "7:5" is 7 * 60 + 5 = 425, so one digit is enough for the seconds. Seconds of 60, a missing
// colon, a negative part and a length of zero are refused. Minutes may pass 59: "100:00" is 6000.
INSTANTIATE_TEST_SUITE_P(Table, SplitTime,
                         testing::Values(SplitCase{"ThreeQuarters", "45:00", 2700},
                                         SplitCase{"OneDigitSeconds", "7:5", 425},
                                         SplitCase{"SixtySeconds", "7:60", -1}, SplitCase{"NoColon", "745", -1},
                                         SplitCase{"Empty", "", -1}, SplitCase{"Zero", "00:00", -1},
                                         SplitCase{"OneSecond", "0:01", 1}, SplitCase{"NegativeMinutes", "-1:00", -1},
                                         SplitCase{"LongerThanAnHour", "100:00", 6000}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(SplitTime, IsShownAsMinutesAndSeconds)
{
    EXPECT_EQ(SplitTimeText(2700), "45:00");
    EXPECT_EQ(SplitTimeText(6000), "100:00");
    // A negative length is shown as zero, without a minus sign.
    EXPECT_EQ(SplitTimeText(-5), "00:00");
}

TEST(RecorderFilterSlot, StoresIdsForBuiltInNamesInEveryLanguageAndOtherTextsAsTheyAre)
{
    for (const char* empty : {"", "-", "--", "---"})
        EXPECT_EQ(RecorderFilterSlotValue(empty), "") << empty;
    EXPECT_EQ(RecorderFilterSlotValue("fiequ"), "fiEqu") << "an id in any letter case";
    const std::string file = GetProgramFolder() + "arvfilter.txr";
    // Names of both languages must lead to the same id, whichever language the program is set to,
    // so a slot survives a change of language.
    for (int language = 0; language < 2; ++language) {
        const std::string name = TTxtRsc(language, file).GetText("fiLimiter");
        // rfind with position 0 looks at the start only; a text beginning with '?' is taken as a
        // missing entry, which would make the next check meaningless.
        ASSERT_NE(name.rfind('?', 0), 0u) << "no name in language " << language;
        EXPECT_EQ(RecorderFilterSlotValue(name), "fiLimiter") << name;
    }
    EXPECT_EQ(RecorderFilterSlotValue("Some Live Plug-in"), "Some Live Plug-in");

    // The way back also ignores letter case and gives the name in the program's current language;
    // a text that is no id comes back unchanged.
    EXPECT_EQ(RecorderFilterSlotText("FILIMITER"), TTxtRsc(GetAppLanguage(), file).GetText("fiLimiter"));
    EXPECT_EQ(RecorderFilterSlotText("Some Live Plug-in"), "Some Live Plug-in");
    EXPECT_EQ(RecorderFilterSlotText(""), "");
}

}   // namespace
