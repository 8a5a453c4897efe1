/*
 * Checks how names are formed from the session settings, a track's tags and its position: target
 * files, lines of the track list, log prefixes and short number ranges. An output pattern, if a
 * track has one, decides the file name; otherwise the session kind chooses between a numbered name
 * and the name of the source file. Most tests start from the same prepared track and change only
 * the settings that matter to them.
 */
#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "trackprocessor/ArvTrackProcessorNames.h"

#include "FakeTrackProcessorHost.h"

#include <gtest/gtest.h>

namespace {

// Settings and a track with both output names and tag numbering switched on, and with tags that
// fill the placeholders. The question mark in the title is there to be cleaned out of file names.
struct TNamedTrack {
    TTrackProcessorSettings Settings;
    std::unique_ptr<TTrackProcessorTrack> Track;

    TNamedTrack()
    {
        // Must come first, as it creates the track that the following lines write to.
        InitTrack(Settings, Track, nullptr, true);
        Settings.UseOutputFileNames = true;
        Settings.SongInfoTrackEnum = true;
        Track->ID3v2->SetEnabled(true);
        // In ID3v2, TPE1 is the performer and TIT2 the title, the sources of %A and %T.
        Track->ID3v2->SetFrameText("TPE1", "AB");
        Track->ID3v2->SetFrameText("TIT2", "Hello?");
    }
};

TEST(TrackProcessorNames, PatternFilledInOrderAndCleaned)
{
    TNamedTrack t;
    t.Track->OutputFileName = "%N - %A - %T";
    // Position 3 becomes 0003. Without a replacement character the "?" is dropped; with '_' set it
    // becomes "Hello_".
    EXPECT_EQ(FillOutputPattern(t.Settings, *t.Track, 3), "0003 - AB - Hello");
    t.Settings.ReplaceChar = '_';
    EXPECT_EQ(FillOutputPattern(t.Settings, *t.Track, 3), "0003 - AB - Hello_");
    // A title holding a placeholder is inserted once.
    t.Track->ID3v2->SetFrameText("TIT2", "%T");
    // The placeholder works in lower case too. The title "%T" is put in and not expanded again;
    // cleaning then turns its percent sign into the '_' still set from above, giving "_T".
    t.Track->OutputFileName = "%t";
    EXPECT_EQ(FillOutputPattern(t.Settings, *t.Track, 1), "_T");
}

TEST(TrackProcessorNames, TargetsAndLines)
{
    TNamedTrack t;
    t.Settings.TargetFolder = "/out/";
    for (const int position : {3, 4, 5})
        EXPECT_EQ(TrackTargetFile(t.Settings, *t.Track, position, ".wav"),
                  "/out/track000" + std::to_string(position) + ".wav");
    EXPECT_EQ(TrackListLine(t.Settings, *t.Track, 1), "track0001");
    t.Settings.FileMode = true;
    // Mode 3 writes to the target folder under the source's own name and extension. With the
    // output format on, mode 1 below writes beside the source and takes the new extension.
    t.Settings.TrackFileMode = 3;
    t.Track->FileName = "/in/side a.mp3";
    EXPECT_EQ(TrackListLine(t.Settings, *t.Track, 2), "0002 /in/side a.mp3");
    EXPECT_EQ(TrackTargetFile(t.Settings, *t.Track, 2, ".wav"), "/out/side a.mp3");
    t.Settings.UseOutputFormat = true;
    t.Settings.TrackFileMode = 1;
    EXPECT_EQ(TrackTargetFile(t.Settings, *t.Track, 2, ".wav"), "/in/side a.wav");
    EXPECT_EQ(TrackLogPrefix(t.Settings, *t.Track, 2), "/in/side a.mp3 : ");
}

TEST(TrackProcessorNames, NumberRanges)
{
    // Neighbouring numbers of an ascending list are joined, even if there are just two: 5, 6, 7
    // become 5-7, while 3 and 9 stand alone.
    EXPECT_EQ(NumberRanges({3, 5, 6, 7, 9}), "3, 5-7, 9");
    EXPECT_EQ(NumberRanges({1}), "1");
    EXPECT_EQ(NumberRanges({}), "");
    EXPECT_EQ(NumberRanges({1, 2}), "1-2");
    EXPECT_EQ(NumberRanges({3, 4, 5, 10, 12, 13}), "3-5, 10, 12-13");
}

// Where a track is written, by session kind.
struct TTargetNameCase {
    // One session setup with the path expected for it; Position counts from one.
    const char* Name;
    bool FileMode;
    int TrackFileMode;
    bool UseOutputFormat;
    int TrackStartNr;
    const char* Prefix;
    const char* OutputName;   // the track's pattern, with output names on
    int Position;
    const char* Expected;
};

class TrackProcessorTargetNames : public testing::TestWithParam<TTargetNameCase> {};

TEST_P(TrackProcessorTargetNames, FollowTheSession)
{
    const TTargetNameCase& c = GetParam();
    TNamedTrack t;
    t.Settings.TargetFolder = "/out/";
    t.Settings.FileMode = c.FileMode;
    t.Settings.TrackFileMode = c.TrackFileMode;
    t.Settings.UseOutputFormat = c.UseOutputFormat;
    t.Settings.TrackStartNr = c.TrackStartNr;
    t.Settings.TrackPrefix = c.Prefix;
    t.Track->OutputFileName = c.OutputName;
    // A source file exists only in file mode; a recorded track has an empty name.
    t.Track->FileName = c.FileMode ? "/in/side.mp3" : "";
    EXPECT_EQ(TrackTargetFile(t.Settings, *t.Track, c.Position, ".wav"), c.Expected);
}

// The number is first number plus position minus one: 5 + 3 - 1 gives 0007. Blanks in front of the
// prefix go but the one behind it stays, as in "side 0012". An output name wins over mode 1, so
// the file lands in the target folder and not beside its source.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackProcessorTargetNames,
    testing::Values(
        TTargetNameCase{"FirstNumberShiftsTheCount", false, 0, false, 5, "track", "", 3, "/out/track0007.wav"},
        TTargetNameCase{"LeadingBlanksOfThePrefixGo", false, 0, false, 1, "  side ", "", 12, "/out/side 0012.wav"},
        TTargetNameCase{"OutputNameWins", true, 1, false, 1, "track", "%A - %T", 2, "/out/AB - Hello.wav"},
        TTargetNameCase{"NewFilesInFileMode", true, 0, false, 1, "track", "", 2, "/out/track0002.wav"},
        TTargetNameCase{"OverwriteKeepsTheFile", true, 2, false, 1, "track", "", 2, "/in/side.mp3"},
        TTargetNameCase{"OverwriteInOutputFormat", true, 2, true, 1, "track", "", 2, "/in/side.wav"},
        TTargetNameCase{"CopyIntoTheTarget", true, 3, true, 1, "track", "", 2, "/out/side.wav"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TrackProcessorNames, OutputFormatsBeginWithTheBuiltInOnes)
{
    const std::vector<TTrackOutputFormat> formats = TrackOutputFormats(TArvPluginManager());
    // Asserted before the entries are indexed. A plugin manager with nothing added still yields
    // these six.
    ASSERT_EQ(formats.size(), 6u);
    EXPECT_FALSE(formats[0].SongInfo);
    EXPECT_EQ(formats[1].Extension, ".mp3");
    EXPECT_EQ(formats[3].FileFormat, 3);
}

TEST(TrackProcessorNames, FakeHostListsTheTracks)
{
    TFakeTrackProcessorHost host;
    host.MakeTracks(2);
    ASSERT_EQ(host.List->count(), 2);
    // List rows count from zero and tracks from one, so row 1 shows track 2.
    EXPECT_EQ(host.List->item(1)->text(), "track0002");
}

}   // namespace
