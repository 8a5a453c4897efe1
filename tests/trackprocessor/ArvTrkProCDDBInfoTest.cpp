/*
 * Checks the path from an identifier's result text to the track processor's tracks. ParseInfoText
 * fills a TArvTrkProCDDBInfo, the test marks records as Selected, PrepareInfo numbers them and
 * builds their file names, and ApplyIdentification carries names and tags over to the tracks with
 * those numbers. Selection has to come before PrepareInfo, because numbers and names depend on it.
 * Finding modules, watching the result file and measuring track lengths are checked beside this
 * path. Tests that need files make them in a temporary folder of their own, so no state passes
 * from one test to the next.
 */
#include "trackprocessor/ArvTrkProCDDBInfo.h"

#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "trackprocessor/DamagedSource.h"
#include "trackprocessor/ArvTrackProcessorDefaults.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Starts from a fresh info, so whatever the text leaves out shows up as the default, such as -1
// for the genre. A test that needs values set beforehand calls ParseInfoText itself.
TArvTrkProCDDBInfo ParsedIdentifierInfo(const std::string& aText)
{
    TArvTrkProCDDBInfo info;
    ParseInfoText(aText, info);
    return info;
}

TEST(TrackIdentifierText, CaseConversionOnUtf8)
{
    struct TCase {
        TCaseConversion Conversion;
        const char* In;
        const char* Out;
    };
    // Lower and Upper change Ä, Ö and Ü but leave É, é and ß alone. FirstLetters raises the letter
    // after a blank or tab and does not lower the rest, so "mIX" becomes "MIX", and an apostrophe
    // starts no new word.
    const TCase cases[] = {
        {TCaseConversion::None, "Äpfel straße", "Äpfel straße"},
        {TCaseConversion::Lower, "ÄPFEL ÖL ÜBER STRASSE É", "äpfel öl über strasse É"},
        {TCaseConversion::Upper, "äpfel öl über straße é", "ÄPFEL ÖL ÜBER STRASSE é"},
        {TCaseConversion::FirstLetters, "über das  öl\tstraße heißt", "Über Das  Öl\tStraße Heißt"},
        {TCaseConversion::FirstLetters, "rock'n'roll mIX", "Rock'n'roll MIX"},
        {TCaseConversion::Upper, "\xC3", "\xC3"},   // a cut sequence stays as it is
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ConvertCase(c.In, c.Conversion), c.Out) << c.In;
    // A stored number that names no conversion falls back to None, so titles stay as they were
    // read.
    EXPECT_EQ(CaseConversionFromSetting(7), TCaseConversion::None);
    EXPECT_EQ(CaseConversionFromSetting(2), TCaseConversion::Upper);
}

TEST(TrackIdentifierText, TrackLengths)
{
    // Minutes and seconds become milliseconds: "3:07" is (3 * 60 + 7) * 1000 = 187000. Seconds
    // take one or two digits up to 59. Text in any other form gives 0, the same as "0:00", so a
    // caller cannot tell the two apart. 99999999 minutes would be 5999999940000 ms, far beyond an
    // int32_t, and gives 0 as well.
    const std::pair<const char*, int32_t> cases[] = {
        {"3:07", 187000}, {"0:00", 0},     {"12:59", 779000},  {"3:60", 0},  {"??:??", 0},
        {"", 0},          {"3:7", 187000}, {":07", 0},         {"3:", 0},    {"-3:07", 0},
        {"3:-7", 0},      {"3:007", 0},    {"99999999:00", 0}, {"3:07x", 0}, {"3.07", 0},
    };
    for (const auto& [text, ms] : cases)
        EXPECT_EQ(ParseTrackLength(text), ms) << text;
    // Minutes are padded to two digits and may grow past them; there is no hours field, so 6000000
    // ms shows as 100 minutes.
    EXPECT_EQ(FormatTrackLength(187000), "03:07");
    EXPECT_EQ(FormatTrackLength(6000000), "100:00");
}

// The edge cases of a result file a module wrote, or that something else left there.
TEST(TrackIdentifierText, ResultFileEdgeCases)
{
    struct TCase {
        const char* Name;
        std::string Text;
        int Count;
        int32_t Genre;
        std::string GenreText;
    };
    // Count is the highest title number, not the number of titles: keys 01, 02 and 05 give 5, with
    // 3 and 4 as records without a title. "099" is refused although its value is 99. A genre
    // number counts from 0 to 255, otherwise it is -1; a name is filled in from the number when
    // the text brings none, and stays empty for 200.
    const TCase cases[] = {
        {"keys 01 02 05", "[track]\n01=A\n02=B\n05=E\n", 5, -1, ""},
        {"no file content", "", 0, -1, ""},
        {"title past 99", "[track]\n01=A\n100=Z\n099=X\n", 1, -1, ""},
        {"99 is the last", "[track]\n99=Last\n", 99, -1, ""},
        {"genre above 255", "[info]\nid3g=256\n[track]\n01=A\n", 1, -1, ""},
        {"genre number named", "[info]\nid3g=17\n", 0, 17, "Rock"},
        {"genre past the names", "[info]\nid3g=200\n", 0, 200, ""},
        {"genre text kept", "[info]\nid3g=17\ngenre=Krautrock\n", 0, 17, "Krautrock"},
        {"genre not a number", "[info]\nid3g=rock\n", 0, -1, ""},
        {"negative genre", "[info]\nid3g=-5\n", 0, -1, ""},
        {"sections in any case", "[TRACK]\n01=A\n[Info]\nID3G=0\n", 1, 0, "Blues"},
    };
    for (const TCase& c : cases) {
        const TArvTrkProCDDBInfo info = ParsedIdentifierInfo(c.Text);
        EXPECT_EQ(info.Count, c.Count) << c.Name;
        EXPECT_EQ(info.Id3Genre, c.Genre) << c.Name;
        EXPECT_EQ(info.Genre, c.GenreText) << c.Name;
    }
    // Parsing into an info that already holds lengths: a title with a valid length replaces the
    // old value, so record 1 goes from 1000 to 187000, while the unreadable "3:60" of record 2
    // gives 0.
    TArvTrkProCDDBInfo info;
    info.Record(3).Length = 42000;   // preset by the caller
    info.Record(1).Length = 1000;
    ParseInfoText("[track]\n01=A\n02=B\n05=E\n[track.length]\n01=3:07\n02=3:60\n03=1:00\n", info);
    EXPECT_EQ(info.Record(1).Length, 187000);
    EXPECT_EQ(info.Record(2).Length, 0);
    EXPECT_EQ(info.Record(3).Length, 42000);   // no title: keeps its length
    EXPECT_EQ(info.Record(5).Length, 0);       // missing key
    EXPECT_TRUE(info.Record(3).Title.empty());
    // After parsing, a record carries its own position as number and is not selected. PrepareInfo
    // later overwrites that number, with 0 for titles left out.
    EXPECT_EQ(info.Record(4).Number, 4);
    EXPECT_FALSE(info.Record(5).Selected);
}

TEST(TrackIdentifierText, ResultFileReadUpToOneMegabyte)
{
    const TTempDir dir;
    const std::string file = dir.File("big.out");
    {
        // The enclosing block closes the stream, so the bytes are written out before the file is
        // read back.
        std::ofstream out(file, std::ios::binary);
        out << "[track]\n01=First\n";
        // The two lines before the filler take 17 bytes, so the limit falls 17 semicolons before
        // the filler's end. Title 02 lies beyond it, and Count stays 1.
        out << std::string(TrackIdentifierMaxResultBytes, ';') << "\n02=Beyond\n";
    }
    const std::optional<std::string> text = ReadResultText(file);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), TrackIdentifierMaxResultBytes);
    EXPECT_EQ(ParsedIdentifierInfo(*text).Count, 1);
    // A missing file gives no value at all, which keeps it apart from a file that is there but
    // empty.
    EXPECT_FALSE(ReadResultText(dir.File("missing.out")));
}

// Selecting titles 2 and 4 of five from number 7 numbers them 7 and 8; the names follow the
// pattern with the disc's fields, the others show "---" and records without a title no name.
TEST(TrackIdentifierText, NumberingAndFileNames)
{
    // The album field holds artist and album with " / " between them. Title 4 contains a
    // placeholder of its own, which shows whether inserted text is expanded a second time.
    TArvTrkProCDDBInfo info = ParsedIdentifierInfo(
        "[info]\nalbum=the band / best of\nyear=1999\n[track]\n01=one\n02=two? too\n03=three\n04=%T four\n05=five\n");
    info.Record(2).Selected = info.Record(4).Selected = true;
    TArvTrkProCDDBNaming naming;
    naming.FirstTrackNumber = 7;
    // The blanks around the pattern are dropped. No replace character is set yet, so characters
    // that file names may not have vanish: "Two? Too" becomes "Two Too" and "%T Four" becomes "T
    // Four". TitleLine shows the title with its question mark.
    naming.Pattern = "  %N - %a - %C (%y) %T ";
    PrepareInfo(info, naming);
    EXPECT_EQ(info.Artist, "The Band");
    EXPECT_EQ(info.Album, "Best Of");
    EXPECT_EQ(info.Record(2).Number, 7);
    EXPECT_EQ(info.Record(4).Number, 8);
    EXPECT_EQ(info.Record(1).Number, 0);
    EXPECT_EQ(info.Record(2).FileName, "07 - The Band - Best Of (1999) Two Too");
    EXPECT_EQ(info.Record(4).FileName, "08 - The Band - Best Of (1999) T Four");
    EXPECT_EQ(info.Record(1).FileName, "---");
    EXPECT_EQ(TitleLine(info, 2), "07 Two? Too");
    EXPECT_EQ(TitleLine(info, 1), "--- One");

    // A changed pattern or replace character needs BuildFileNames alone; the numbers and converted
    // titles from PrepareInfo are still in the info.
    naming.ReplaceChar = '_';
    naming.Pattern = "%T";
    BuildFileNames(info, naming);
    EXPECT_EQ(info.Record(2).FileName, "Two_ Too");
    EXPECT_EQ(info.Record(4).FileName, "_T Four");   // the inserted title is not searched again
    naming.ReplaceChar = 0xE9;
    BuildFileNames(info, naming);
    EXPECT_EQ(info.Record(2).FileName, "Two\xC3\xA9 Too");   // a Latin-1 replacement goes in as UTF-8
    // Without Expand the pattern itself becomes the name. Without Generator the name is empty,
    // unlike the "---" of a title that is not selected.
    naming.Expand = false;
    BuildFileNames(info, naming);
    EXPECT_EQ(info.Record(2).FileName, "%T");
    naming.Generator = false;
    BuildFileNames(info, naming);
    EXPECT_EQ(info.Record(2).FileName, "");

    // Works from the album text as it was read, not from the converted fields, so the lower case
    // spelling returns. With false as the last argument the album keeps the artist's part too.
    SplitArtist(info, TCaseConversion::None, false);
    EXPECT_EQ(info.Artist, "the band");
    EXPECT_EQ(info.Album, "the band / best of");
    // MoveRecord returns the record's new position. A step past either end changes nothing and
    // returns the old one, so the selection in a list can follow the result.
    EXPECT_EQ(MoveRecord(info, 2, -1), 1);
    EXPECT_EQ(info.Record(1).Title, "Two? Too");
    EXPECT_EQ(MoveRecord(info, 1, -1), 1);
    EXPECT_EQ(MoveRecord(info, 5, 1), 5);
    // So far no record had a length, and the lines had no such column. One length is enough to
    // bring it in: 61000 ms is 01:01.
    info.Record(3).Length = 61000;
    EXPECT_EQ(TitleLine(info, 3), "---   01:01   Three");
}

TEST(TrackIdentifierText, ReplaceCharacterSpin)
{
    // 0 means no replace character, and 1 to 31 are control characters that the spin has to jump
    // over. Going up from 0 it reaches 1 and lands on 32; going down from 32 it reaches 31 and
    // lands on 0. 47, the slash, is let through here and refused by InvalidReplaceChar.
    const std::pair<int, int> steps[] = {{0, 0}, {1, 32}, {2, 0}, {31, 0}, {32, 32}, {47, 47}, {255, 255}};
    for (const auto& [in, out] : steps)
        EXPECT_EQ(StepReplaceChar(in), out) << in;
    for (const int bad : std::initializer_list<int>{'/', '"', '%', '\'', '*', ':', ';', '<', '>', '?', '\\', '|', 127})
        EXPECT_TRUE(InvalidReplaceChar(bad)) << bad;
    for (const int good : std::initializer_list<int>{0, ' ', '_', '-', 'a', 0xE9})
        EXPECT_FALSE(InvalidReplaceChar(good)) << good;
}

TEST(TrackIdentifierModules, ListedFromTheProgramFolderOnly)
{
    const TTempDir dir;
    // The slash at the end matters: the path functions append "cddb/tracki/" directly to what they
    // are given.
    const std::string program = dir.File("program") + "/";
    std::filesystem::create_directories(TrackIdentifierModuleFolder(program));
    const auto make = [&](const std::string& aName, bool aExecutable) {
        const std::string path = TrackIdentifierModuleFolder(program) + aName;
        std::ofstream(path) << "#!/bin/sh\n";
        if (aExecutable)
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    };
    // Only the first two belong in the list. The others lack the execute permission, a name after
    // the prefix, or the prefix itself, and the last is a folder. "zeta" is made first, so the
    // expected order cannot come from the order of creation.
    make("AurivestraProTrackizeta", true);
    make("AurivestraProTrackiFreeDB", true);
    make("AurivestraProTrackinotes", false);
    make("AurivestraProTracki", true);
    make("OtherProgram", true);
    std::filesystem::create_directory(TrackIdentifierModuleFolder(program) + "AurivestraProTrackidir");
    const std::vector<std::string> modules = ListTrackIdentifierModules(program);
    EXPECT_EQ(modules, (std::vector<std::string>{"FreeDB", "zeta"}));
    EXPECT_EQ(DefaultModuleIndex(modules), 0);
    // An index within the list is taken as it is. One past the end falls back to the FreeDB
    // module, whatever its case, and to -1 when there is none, so that nothing is started.
    // DefaultModuleIndex falls back to the first module instead.
    EXPECT_EQ(AutostartModuleIndex(modules, 1), 1);
    EXPECT_EQ(AutostartModuleIndex(modules, 5), 0);
    EXPECT_EQ(AutostartModuleIndex({"alpha", "beta"}, 5), -1);
    EXPECT_EQ(DefaultModuleIndex({"alpha", "beta"}), 0);
    EXPECT_EQ(DefaultModuleIndex({}), -1);
    EXPECT_TRUE(ListTrackIdentifierModules(dir.File("none") + "/").empty());
    EXPECT_EQ(TrackIdentifierModulePath(program, "zeta"), program + "cddb/tracki/AurivestraProTrackizeta");
    EXPECT_EQ(TrackIdentifierResultFile("/c/"), "/c/cddb/tracki/AurivestraProTracki.out");
}

// A file is taken once its size and date held still for a poll; the one there at the reset
// comes without popping up, a newer one pops up, an unchanged one never comes again.
TEST(TrackIdentifierModules, ResultWatchWaitsForAFileThatHoldsStill)
{
    using TChange = TTrackIdentifierResultWatch::TChange;
    const TTempDir dir;
    const std::string file = dir.File("result.out");
    const auto write = [&](const std::string& aText, int aSecondsAhead) {
        std::ofstream(file, std::ios::trunc) << aText;
        // The date is set by hand because two writes in quick succession could otherwise carry the
        // same one.
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(aSecondsAhead));
    };
    TTrackIdentifierResultWatch watch(file);
    // There is no file at this reset, so the one that appears later counts as Renewed and not as
    // Present.
    watch.Reset();
    EXPECT_EQ(watch.Poll(), TChange::None);
    write("[track]\n01=A\n", 0);
    EXPECT_EQ(watch.Poll(), TChange::None);   // just appeared: not yet still
    EXPECT_EQ(watch.Poll(), TChange::Renewed);
    EXPECT_EQ(watch.Poll(), TChange::None);
    // The cut text is seen by a single poll. The next one finds size and date changed again and
    // starts waiting anew, so the half-written title is not reported.
    write("[track]\n01=A\n02=", 5);
    EXPECT_EQ(watch.Poll(), TChange::None);
    write("[track]\n01=A\n02=B\n", 6);   // still being written
    EXPECT_EQ(watch.Poll(), TChange::None);
    EXPECT_EQ(watch.Poll(), TChange::Renewed);

    watch.Reset();
    EXPECT_EQ(watch.Poll(), TChange::None);
    EXPECT_EQ(watch.Poll(), TChange::Present);
    EXPECT_EQ(watch.Poll(), TChange::None);
}

// The track processor takes the selected titles whose number names one of its tracks.
TEST(TrackIdentifierModules, AppliedToTheTrackProcessorsTracks)
{
    TTrackProcessorDefaults defaults;
    TTrackProcessorSettings settings;
    settings.ReplaceChar = 1;
    TTrackProcessorTracks tracks;
    tracks.SetTrackCount(3, defaults);
    TArvTrkProCDDBInfo info =
        ParsedIdentifierInfo("[info]\nalbum=Band / Disc\nyear=2001\nid3g=17\n[track]\n01=One\n02=Two\n03=Three\n");
    info.Record(1).Selected = info.Record(3).Selected = true;
    TArvTrkProCDDBNaming naming;
    // Titles 1 and 3 are numbered 2 and 3, so "One" goes to track 2, "Three" to track 3, and track
    // 1 is left alone. NextTrackNumber then stands one past the last number used, at 4.
    naming.FirstTrackNumber = 2;
    PrepareInfo(info, naming);
    ASSERT_EQ(info.Record(3).Number, 3);
    ApplyIdentification(info, true, true, settings, tracks);
    EXPECT_EQ(tracks.Track(1)->OutputFileName, "");
    EXPECT_EQ(tracks.Track(2)->OutputFileName, "02 Band Disc One");
    EXPECT_EQ(tracks.Track(3)->OutputFileName, "03 Band Disc Three");
    EXPECT_EQ(settings.NextTrackNumber, 4);
    EXPECT_TRUE(settings.UseOutputFileNames);
    const TTrackProcessorTrack& two = *tracks.Track(2);
    EXPECT_TRUE(two.ID3v1->Enabled() && two.ID3v2->Enabled() && two.ID3v1Assigned && two.ID3v2Assigned);
    EXPECT_EQ(two.ID3v1->Title(), "One");
    EXPECT_EQ(two.ID3v2->Artist(), "Band");
    EXPECT_EQ(two.ID3v1->Album(), "Disc");
    EXPECT_EQ(two.ID3v2->Year(), "2001");
    // ID3v1 takes genre and track as numbers, ID3v2 as text, so the info has to supply both the 17
    // and "Rock".
    EXPECT_EQ(two.ID3v1->Genre(), 17);
    EXPECT_EQ(two.ID3v2->Genre(), "Rock");
    EXPECT_EQ(two.ID3v1->Track(), 2);
    EXPECT_EQ(two.ID3v2->Track(), "2");
    EXPECT_FALSE(tracks.Track(1)->ID3v1->Enabled());

    // Without tags only the names change; numbers beyond the last track are ignored.
    TTrackProcessorTracks few;
    few.SetTrackCount(2, defaults);
    // Title "Three" still has number 3 while there are two tracks. With both flags false track 2
    // gets neither name nor tags, and UseOutputFileNames, set by the call before, is cleared.
    ApplyIdentification(info, false, false, settings, few);
    EXPECT_EQ(few.Track(2)->OutputFileName, "");
    EXPECT_FALSE(few.Track(2)->ID3v1->Enabled());
    EXPECT_FALSE(settings.UseOutputFileNames);
}

TEST(TrackIdentifierModules, LengthsOfRangesAndOfMissingFiles)
{
    TTrackProcessorDefaults defaults;
    TTrackProcessorTracks tracks;
    EXPECT_TRUE(TrackLengthsForIdentifier(tracks, false, 44100).empty());
    tracks.SetTrackCount(2, defaults);
    // Both ends of a range belong to it: 0 to 44099 is 44100 samples, or 1000 ms at 44100 Hz, and
    // the 22050 samples of the second make 500 ms.
    tracks.SetTrackRange(1, 0, 44099);
    tracks.SetTrackRange(2, 44100, 44100 + 22049);
    EXPECT_EQ(TrackLengthsForIdentifier(tracks, false, 44100), (std::vector<int32_t>{1000, 500}));
    // With true the files are measured instead of the ranges. A file that is missing still gets
    // its 0, so the position in the result keeps matching the track.
    tracks.Track(1)->FileName = "/nowhere/missing.wav";
    tracks.Track(2)->FileName = "/nowhere/missing2.wav";
    EXPECT_EQ(TrackLengthsForIdentifier(tracks, true, 44100), (std::vector<int32_t>{0, 0}));
}

// A damaged file's readable part is no length of its title: the identifier gets none, and the
// file is named with what is wrong with it.
TEST(TrackIdentifierModules, ADamagedFileGivesNoLengthAndIsNamed)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame");
    TTempDir dir;
    const std::string whole = dir.File("whole.wav"), damaged = dir.File("damaged.mp3");
    ASSERT_EQ(SoxTone(whole, 44100, 2, 2.0).ExitCode, 0);
    ASSERT_TRUE(MakeDamagedMp3(damaged, 3.0));
    TTrackProcessorDefaults defaults;
    TTrackProcessorTracks tracks;
    tracks.SetTrackCount(2, defaults);
    tracks.Track(1)->FileName = whole;
    tracks.Track(2)->FileName = damaged;
    std::vector<std::string> named;
    EXPECT_EQ(TrackLengthsForIdentifier(tracks, true, 44100, &named), (std::vector<int32_t>{2000, 0}));
    ASSERT_EQ(named.size(), 1u);
    // rfind from position 0 can match only at the start, so this checks that the entry begins with
    // the path. The undamaged file must not be listed.
    EXPECT_EQ(named[0].rfind(damaged + ": ", 0), 0u) << named[0];
    EXPECT_NE(named[0].find(DamagedMp3Reason), std::string::npos) << named[0];
}

}   // namespace
