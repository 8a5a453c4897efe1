/*
 * Checks the 128-byte tag at the end of an MP3 file and the genre list that its last byte points
 * into. The tests set fields on a tag object and look at the raw record, or write hand-made bytes
 * to a temporary file, load them and compare what the getters return. The modified state is
 * followed through setting, clearing, loading, saving and assigning. The last test exchanges a
 * file with outside programs and is skipped where these are not installed.
 */
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3Genre.h"

#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

namespace {

// Builds the 128 bytes of a trailer: the text is padded with spaces, or cut, to 125 bytes, and
// three single bytes follow at 125, 126 and 127. A title of more than 30 characters would run on
// into the next fields.
std::string Trailer(const std::string& aTitle, uint8_t aByte125, uint8_t aByte126, uint8_t aGenre)
{
    std::string t = "TAG" + aTitle;
    t.resize(125, ' ');
    t += char(aByte125);
    t += char(aByte126);
    t += char(aGenre);
    return t;
}

TEST(MP3ID3Genre, LooksNamesUpByTextAndIndex)
{
    TMP3ID3Genre g;
    EXPECT_EQ(g.GetGenreName(17), "Rock");
    EXPECT_EQ(g.GetGenreName(147), "Synthpop");
    // 147 is the last index with a name, so 148 and -1 lie just outside both ends of the range.
    EXPECT_EQ(g.GetGenreName(148), "");
    EXPECT_EQ(g.GetGenreName(-1), "");
    EXPECT_EQ(g.IndexOfGenre("  rOCk "), 17);
    EXPECT_EQ(g.IndexOfGenre("Drum & Bass"), 127);
    EXPECT_EQ(g.IndexOfGenre("Polka Dots"), -1);
}

TEST(MP3ID3v1, ClearedTagIsEmptyWithoutGenre)
{
    TMP3ID3v1 tag;
    EXPECT_TRUE(tag.IsEmpty());
    EXPECT_FALSE(tag.Modified());
    EXPECT_EQ(tag.Genre(), 255);
    EXPECT_EQ(tag.Track(), 0);
    EXPECT_EQ(std::string(tag.Record().begin(), tag.Record().begin() + 3), "TAG");
    tag.SetTitle("  Song  ");
    EXPECT_TRUE(tag.Modified());
    EXPECT_EQ(tag.Title(), "Song");
    tag.Clear();
    EXPECT_TRUE(tag.Modified());   // it held text
}

TEST(MP3ID3v1, FieldsAreCutPaddedAndKeptIn8BitText)
{
    TMP3ID3v1 tag;
    tag.SetArtist("An artist whose name runs well past thirty characters");
    EXPECT_EQ(tag.Artist(), "An artist whose name runs well");
    tag.SetAlbum("Café Ünïcode ✓");
    EXPECT_EQ(tag.Album(), "Café Ünïcode ?");
    // The album starts at byte 63, behind "TAG" and two fields of 30 bytes, and its fourth
    // character is stored there as one byte.
    EXPECT_EQ(tag.Record()[63 + 3], 0xE9);
    // Only 28 of the 29 characters stay, because bytes 125 and 126 are kept for the zero and the
    // track number.
    tag.SetComment("twenty-nine characters long!!");
    EXPECT_EQ(tag.Comment(), "twenty-nine characters long!");
    tag.SetTrack(7);
    EXPECT_EQ(tag.Record()[125], 0);
    EXPECT_EQ(tag.Track(), 7);
}

TEST(MP3ID3v1, TrackOnlyBehindAZeroByte)
{
    TTempDir dir;
    const std::string file = dir.File("v10.mp3");
    // Version 1.0: the comment runs over bytes 125 and 126.
    std::string comment30 = "TAG";
    // The comment fills bytes 97 to 126, so byte 125 holds its 'r' and not a zero; byte 126 must
    // then be read as text and not as a track.
    comment30.resize(97, ' ');
    comment30 += "A comment of thirty characters";
    comment30 += char(12);
    WriteFileBytes(file, std::string(1000, 'x') + comment30);
    TMP3ID3v1 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    EXPECT_EQ(tag.Track(), 0);
    EXPECT_EQ(tag.Comment(), "A comment of thirty characters");
    EXPECT_EQ(tag.Genre(), 12);

    WriteFileBytes(file, std::string(1000, 'x') + Trailer("Title", 0, 5, 17));
    ASSERT_TRUE(tag.LoadFromFile(file));
    EXPECT_FALSE(tag.Modified());
    EXPECT_EQ(tag.Track(), 5);
    EXPECT_EQ(tag.Title(), "Title");
}

TEST(MP3ID3v1, WritingOverwritesATrailerOrAppendsOne)
{
    TTempDir dir;
    const std::string file = dir.File("a.mp3");
    WriteFileBytes(file, std::string(500, 'a'));
    TMP3ID3v1 tag;
    EXPECT_FALSE(tag.LoadFromFile(file));   // no "TAG": the record stays as it was
    tag.SetTitle("First");
    EXPECT_FALSE(tag.SaveToFile(dir.File("missing.mp3")));
    ASSERT_TRUE(tag.SaveToFile(file));
    EXPECT_FALSE(tag.Modified());
    // 500 bytes of audio plus an appended trailer of 128. The second save finds that trailer and
    // overwrites it, so the size does not grow again.
    EXPECT_EQ(ReadFileBytes(file).size(), 628u);
    tag.SetTitle("Second");
    ASSERT_TRUE(tag.SaveToFile(file));
    const std::string bytes = ReadFileBytes(file);
    EXPECT_EQ(bytes.size(), 628u);
    EXPECT_EQ(bytes.substr(0, 500), std::string(500, 'a'));
    TMP3ID3v1 back;
    ASSERT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(back.Title(), "Second");
}

TEST(MP3ID3v1, AssignCopiesFieldsAndModifiedState)
{
    TMP3ID3v1 a, b;
    a.SetEnabled(true);
    a.SetTitle("T");
    a.SetGenre(3);
    b.Assign(a);
    EXPECT_TRUE(b.Enabled());
    EXPECT_TRUE(b.Modified());
    EXPECT_EQ(b.Title(), "T");
    EXPECT_EQ(b.Genre(), 3);
}

TEST(MP3ID3v1, ReadsAndIsReadByOutsideTools)
{
    ARV_SKIP_UNLESS_TOOLS("id3v2", "ffmpeg");
    TTempDir dir;
    const std::string file = dir.File("t.mp3");
    // ffmpeg is told to write no tag of its own, so the one loaded below comes from id3v2.
    ASSERT_EQ(RunTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=d=0.2", "-c:a",
                                 "libmp3lame", "-write_id3v1", "0", "-id3v2_version", "0", file})
                  .ExitCode,
              0);
    ASSERT_EQ(RunTool("id3v2", {"--id3v1-only", "-t", "Tool title", "-a", "Tool artist", "-T", "9", "-g", "17", file})
                  .ExitCode,
              0);
    TMP3ID3v1 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    EXPECT_EQ(tag.Title(), "Tool title");
    EXPECT_EQ(tag.Artist(), "Tool artist");
    EXPECT_EQ(tag.Track(), 9);
    EXPECT_EQ(tag.Genre(), 17);

    tag.SetTitle("Our title");
    tag.SetTrack(11);
    ASSERT_TRUE(tag.SaveToFile(file));
    const TToolResult listed = RunTool("id3v2", {"-l", file});
    EXPECT_NE(listed.Out.find("Our title"), std::string::npos) << listed.Out;
    EXPECT_NE(listed.Out.find("Track: 11"), std::string::npos) << listed.Out;
}

}   // namespace
