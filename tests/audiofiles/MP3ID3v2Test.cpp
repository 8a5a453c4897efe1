/*
 * Tests reading, changing and writing the tag at the front of an MP3 file. Small builders put tags
 * together byte by byte, so a test can state the exact version, flags and sizes that a reader
 * meets; the bytes go through a temporary file into a tag object, whose properties and frames are
 * then compared. Saving is checked by loading the file again and by comparing the audio behind the
 * tag, whose start is the stream position that reading leaves. The later tests exchange files with
 * outside programs and are skipped where the required ones are missing.
 */
#include "audiofiles/MP3ID3v2.h"

#include "MP3TestFiles.h"
#include "support/SyscallTrace.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

namespace {

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// Spreads 28 bits over four bytes of seven bits each, so no byte has its top bit set: 200 becomes
// 00 00 01 48, which is 1 * 128 + 72. Bits above the 28th are lost.
std::string Syncsafe(uint32_t v)
{
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// The size counts the data alone, without the frame's header. Version 2 has a size of three bytes
// and no flags, so aFlags is ignored there; version 4 writes the size in syncsafe form and other
// versions as a plain number. The id is copied as given, so the caller must pass three letters for
// version 2 and four for the others.
std::string Frame(int aVersion, const std::string& id, const std::string& aData, uint16_t aFlags = 0)
{
    if (aVersion == 2) {
        const auto n = uint32_t(aData.size());
        return id + std::string{char(n >> 16), char(n >> 8), char(n)} + aData;
    }
    return id + (aVersion == 4 ? Syncsafe(uint32_t(aData.size())) : Be32(uint32_t(aData.size()))) +
           std::string{char(aFlags >> 8), char(aFlags)} + aData;
}

// The size in the header leaves out the header's own ten bytes, and padding counts as part of
// aArea. It is syncsafe whatever the version, unlike the sizes of the frames.
std::string Tag(int aVersion, uint8_t aFlags, const std::string& aArea)
{
    return std::string("ID3") + char(aVersion) + '\0' + char(aFlags) + Syncsafe(uint32_t(aArea.size())) + aArea;
}

std::string Bytes(std::span<const uint8_t> s) { return std::string(s.begin(), s.end()); }

// Loads bytes followed by some audio from a file, as a reader of a file would.
bool LoadBytes(TMP3ID3v2& aTag, const std::string& aBytes)
{
    TTempDir dir;
    WriteFileBytes(dir.File("t.mp3"), aBytes + "AUDIO");
    return aTag.LoadFromFile(dir.File("t.mp3"));
}

struct VersionCase {
    const char* Name;
    std::string Bytes;
    std::string Title;
    // Frames the tag must hold after reading, which is fewer than were written where one is
    // dropped.
    int Frames;
};

class MP3ID3v2Versions : public testing::TestWithParam<VersionCase> {};

TEST_P(MP3ID3v2Versions, ReadFollowingTheTagsOwnVersion)
{
    const VersionCase& c = GetParam();
    TMP3ID3v2 tag;
    ASSERT_TRUE(LoadBytes(tag, c.Bytes));
    EXPECT_EQ(tag.Title(), c.Title);
    EXPECT_EQ(tag.FrameCount(), c.Frames);
    EXPECT_FALSE(tag.Modified());
}

// Long enough to tell the two size forms apart. With the encoding byte the data has 201 bytes: 00
// 00 00 C9 as a plain number, 00 00 01 49 in syncsafe form. Below 128 both look the same.
const std::string Long200(200, 'x');

// The two extended headers count differently: in 2.3 the size of 6 leaves out its own four bytes,
// so ten are skipped, while in 2.4 it includes them, so six are skipped. With the wrong count the
// first frame would be missed. The careless writer's size ends in C9, whose top bit is set, which
// cannot happen in a syncsafe number. In the case with three-letter names three frames go in and
// two are expected.
INSTANTIATE_TEST_SUITE_P(
    Table, MP3ID3v2Versions,
    testing::Values(
        VersionCase{"V23PlainFrameSizes",
                    Tag(3, 0, Frame(3, "TIT2", '\0' + Long200) + Frame(3, "TPE1", std::string("\0A", 2))), Long200, 2},
        VersionCase{"V24SyncsafeFrameSizes",
                    Tag(4, 0, Frame(4, "TIT2", '\0' + Long200) + Frame(4, "TPE1", std::string("\0A", 2))), Long200, 2},
        VersionCase{"V24PlainSizesOfCarelessWriters", Tag(4, 0, Frame(3, "TIT2", '\0' + Long200)), Long200, 1},
        VersionCase{"V23ExtendedHeaderSkipped",
                    Tag(3, 0x40, Be32(6) + std::string(6, '\0') + Frame(3, "TIT2", std::string("\0T", 2))), "T", 1},
        VersionCase{"V24ExtendedHeaderSkipped",
                    Tag(4, 0x40, Syncsafe(6) + std::string("\x01\x00", 2) + Frame(4, "TIT2", std::string("\0T", 2))),
                    "T", 1},
        VersionCase{"V24Utf8",
                    Tag(4, 0,
                        Frame(4, "TIT2",
                              "\x03"
                              "T\xC3\xAFtle \xE2\x9C\x93")),
                    "T\xC3\xAFtle \xE2\x9C\x93", 1},
        VersionCase{"V24SeveralValuesJoined", Tag(4, 0, Frame(4, "TIT2", std::string("\x03One\0Two\0", 9))), "One/Two",
                    1},
        VersionCase{"V23Utf16", Tag(3, 0, Frame(3, "TIT2", std::string("\x01\xFF\xFEH\0i\0", 7))), "Hi", 1},
        VersionCase{"V22ThreeLetterFrames",
                    Tag(2, 0,
                        Frame(2, "TT2", std::string("\0Old", 4)) + Frame(2, "XYZ", "q") +
                            Frame(2, "COM", std::string("\0eng\0c", 6))),
                    "Old", 2},
        VersionCase{"PaddingEndsTheList", Tag(3, 0, Frame(3, "TIT2", std::string("\0T", 2)) + std::string(100, '\0')),
                    "T", 1},
        VersionCase{"LastFrameFillsTheArea",
                    Tag(3, 0, Frame(3, "TPE1", std::string("\0A", 2)) + Frame(3, "TIT2", std::string("\0End", 4))),
                    "End", 2},
        VersionCase{"FramePastTheAreaDropped",
                    Tag(3, 0, Frame(3, "TIT2", std::string("\0T", 2)) + "TPE1" + Be32(500) + "\0\0\0A"), "T", 1},
        VersionCase{"GarbageIsNoFrame",
                    Tag(3, 0, Frame(3, "TIT2", std::string("\0T", 2)) + "\xFF\xFB\x90\x00 junk junk"), "T", 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MP3ID3v2, UnsynchronisationIsUndone)
{
    // Six stored bytes stand for four. In the 2.3 tag the frame's size says 4, so the zeros must
    // be taken out before the frames are cut apart; four bytes taken as stored would be FF 00 E0
    // FF. In the 2.4 tag the frame's size counts what is stored, 4 for the length and 6 for the
    // payload.
    const std::string payload("\xFF\x00\xE0\xFF\x00\x00", 6);   // as stored: 0xFF 0xE0 0xFF 0x00
    TMP3ID3v2 tag;
    // Version 2.3 unsynchronises the whole tag behind the frame sizes of the original data.
    ASSERT_TRUE(LoadBytes(tag, Tag(3, 0x80, "PRIV" + Be32(4) + std::string(2, '\0') + payload)));
    ASSERT_EQ(tag.FrameCount(), 1);
    EXPECT_EQ(Bytes(tag.GetFrame(0)->GetData()), std::string("\xFF\xE0\xFF\x00", 4));

    // Version 2.4 marks it per frame, here with the length of the original data in front.
    ASSERT_TRUE(LoadBytes(tag, Tag(4, 0, Frame(4, "PRIV", Syncsafe(4) + payload, 0x0003))));
    // The count is one again because a load replaces the frames of the load before.
    ASSERT_EQ(tag.FrameCount(), 1);
    EXPECT_EQ(Bytes(tag.GetFrame(0)->GetData()), std::string("\xFF\xE0\xFF\x00", 4));
    // The stored flags 0x0003 described unsynchronised data with a length in front. The data is
    // plain now, so neither flag may remain.
    EXPECT_EQ(tag.GetFrame(0)->GetFlags(), 0);
}

struct ShownCase {
    const char* Name;
    std::string Bytes;
    const char* ID;
    const char* Text;
};

// The text of a frame as the tag editor shows it.
class MP3ID3v2Shown : public testing::TestWithParam<ShownCase> {};

TEST_P(MP3ID3v2Shown, FramesShowTheirText)
{
    const ShownCase& c = GetParam();
    TMP3ID3v2 tag;
    ASSERT_TRUE(LoadBytes(tag, c.Bytes));
    const TMP3ID3v2Frame* frame = tag.FindFrame(c.ID);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetText(), c.Text);
    // What is shown survives a save unchanged.
    TTempDir dir;
    ASSERT_TRUE(tag.SaveToFile(dir.File("saved.mp3")));
    TMP3ID3v2 back;
    ASSERT_TRUE(back.LoadFromFile(dir.File("saved.mp3")));
    ASSERT_NE(back.FindFrame(c.ID), nullptr);
    EXPECT_EQ(back.FindFrame(c.ID)->GetText(), c.Text);
}

// zlib's packing of "\0Packed title", a plain text frame's data of 13 bytes.
const std::string PackedTitle("\x78\x9C\x63\x08\x48\x4C\xCE\x4E\x4D\x51\x28\xC9\x2C\xC9\x49\x05\x00\x1C\xBE\x04\x8B",
                              21);

// In UTF-16 a description ends at a pair of zeros that starts on a whole character. "D" is stored
// as 44 00, so 44 00 00 00 also holds a pair one byte too early, and a search byte by byte would
// start the text at the wrong place. The second string has a byte order mark of its own. The
// packed frames carry the unpacked length, 13, in front: plain in 2.3 and syncsafe in 2.4. The
// compression flag also differs, 0x0080 in 2.3 and 0x0008 in 2.4, where 0x0001 announces the
// length.
INSTANTIATE_TEST_SUITE_P(
    Table, MP3ID3v2Shown,
    testing::Values(ShownCase{"Utf16Lyrics",
                              Tag(3, 0,
                                  Frame(3, "USLT",
                                        std::string("\x01"
                                                    "eng"
                                                    "\xFF\xFE\0\0"
                                                    "\xFF\xFE"
                                                    "\xFC\0b\0e\0r\0",
                                                    18))),
                              "USLT",
                              "\xC3\xBC"
                              "ber"},
                    ShownCase{"UserTextBehindItsDescription",
                              Tag(3, 0, Frame(3, "TXXX", std::string("\0REPLAYGAIN\0-6.5 dB", 19))), "TXXX", "-6.5 dB"},
                    ShownCase{"Utf16UserText",
                              Tag(3, 0,
                                  Frame(3, "TXXX",
                                        std::string("\x01\xFF\xFE"
                                                    "D\0\0\0"
                                                    "\xFF\xFE"
                                                    "V\0",
                                                    11))),
                              "TXXX", "V"},
                    ShownCase{"V24FrameUnsynchronised",
                              Tag(4, 0,
                                  Frame(4, "TIT2",
                                        std::string("\0a\xFF\0\xE0"
                                                    "b",
                                                    6),
                                        0x0002)),
                              "TIT2",
                              "a\xC3\xBF\xC3\xA0"
                              "b"},
                    ShownCase{"V24TagUnsynchronised",
                              Tag(4, 0x80,
                                  Frame(4, "TIT2",
                                        std::string("\0a\xFF\0\xE0"
                                                    "b",
                                                    6))),
                              "TIT2",
                              "a\xC3\xBF\xC3\xA0"
                              "b"},
                    ShownCase{"V23Packed", Tag(3, 0, Frame(3, "TIT2", Be32(13) + PackedTitle, 0x0080)), "TIT2",
                              "Packed title"},
                    ShownCase{"V24Packed", Tag(4, 0, Frame(4, "TIT2", Syncsafe(13) + PackedTitle, 0x0009)), "TIT2",
                              "Packed title"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Unsynchronisation as a writer of version 2.4 does it: a zero behind every 0xFF.
std::string Unsynchronised(const std::string& aData)
{
    // For example, 00 61 FF E0 62 FF becomes 00 61 FF 00 E0 62 FF 00, eight bytes for six. The
    // byte that follows plays no part, so a 0xFF at the very end gets its zero too.
    std::string out;
    for (const char c : aData) {
        out += c;
        if (c == '\xFF')
            out += '\0';
    }
    return out;
}

struct UnsyncCase {
    const char* Name;
    std::string Bytes;
};

// Version 2.4 tags unsynchronised frame by frame, in the forms the format allows, read as
// ffprobe reads them. The title's last byte is 0xFF, so the zero behind it ends the frame.
class MP3ID3v2Unsynchronised : public testing::TestWithParam<UnsyncCase> {};

// The length has to be given, since the data opens with a zero, the encoding byte for 8-bit text,
// and a plain literal would end there.
const std::string UnsyncTitle("\0a\xFF\xE0"
                              "b\xFF",
                              6);
// The title in UTF-8, where each 8-bit character above 0x7F takes two bytes: FF turns into C3 BF
// and E0 into C3 A0.
const char* const UnsyncTitleShown = "a\xC3\xBF\xC3\xA0"
                                     "b\xC3\xBF";

TEST_P(MP3ID3v2Unsynchronised, ReadsAsFfprobeReadsIt)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "ffprobe");
    const TTempDir dir;
    std::string why;
    const std::string audio = MakeMP3(dir, "audio.mp3", {44100, 1, 0.2, {"-b", "64"}}, why);
    ASSERT_FALSE(audio.empty()) << why;
    const std::string file = dir.File("tagged.mp3");
    WriteFileBytes(file, GetParam().Bytes + FileBytes(audio));
    const TToolResult probe =
        RunTool("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of", "default=nw=1:nk=1", file});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
    // The expected title is held against ffprobe first, so a mistake in the hand-made bytes shows
    // here and is not taken for one of the tag class.
    EXPECT_EQ(probe.Out, std::string(UnsyncTitleShown) + "\n");
    TMP3ID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    EXPECT_EQ(tag.Title(), UnsyncTitleShown);
}

// zlib's packing of the title, whose packed bytes hold a 0xFF too.
const std::string PackedUnsyncTitle("\x78\x9C\x63\x48\xFC\xFF\x20\xE9\x3F\x00\x0A\x4A\x03\xA2", 14);

// The size of 6 includes its own four bytes; the other two are the number of flag bytes, 1, and
// that flag byte, 0.
const std::string V24ExtendedHeader = Syncsafe(6) + std::string("\x01\x00", 2);

// The length in front is that of the final data, 6, also in the packed case, where 14 packed bytes
// grow to 15 by their one 0xFF. There the zeros must go before unpacking, as they are not part of
// the zlib stream. In the case with two frames the first holds 5 stored bytes for 3 real ones; a
// reader that moved on by 3 would look for the title two bytes too early.
INSTANTIATE_TEST_SUITE_P(
    Table, MP3ID3v2Unsynchronised,
    testing::Values(
        UnsyncCase{"DataLengthInFront", Tag(4, 0, Frame(4, "TIT2", Syncsafe(6) + Unsynchronised(UnsyncTitle), 0x0003))},
        UnsyncCase{"ZeroBehindTheLastByte", Tag(4, 0, Frame(4, "TIT2", Unsynchronised(UnsyncTitle), 0x0002))},
        UnsyncCase{"TagAndFrameFlagged", Tag(4, 0x80, Frame(4, "TIT2", Unsynchronised(UnsyncTitle), 0x0002))},
        UnsyncCase{"ExtendedHeader",
                   Tag(4, 0x40, V24ExtendedHeader + Frame(4, "TIT2", Unsynchronised(UnsyncTitle), 0x0002))},
        UnsyncCase{"ExtendedHeaderTagFlagged",
                   Tag(4, 0xC0, V24ExtendedHeader + Frame(4, "TIT2", Unsynchronised(UnsyncTitle)))},
        UnsyncCase{"BehindAnotherUnsynchronisedFrame",
                   Tag(4, 0,
                       Frame(4, "TPE1", Unsynchronised(std::string("\0\xFF\xFF", 3)), 0x0002) +
                           Frame(4, "TIT2", Unsynchronised(UnsyncTitle), 0x0002))},
        UnsyncCase{"PackedToo", Tag(4, 0, Frame(4, "TIT2", Syncsafe(6) + Unsynchronised(PackedUnsyncTitle), 0x000B))}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MP3ID3v2, AUserTextKeepsItsDescriptionWhenChanged)
{
    TMP3ID3v2 tag;
    ASSERT_TRUE(LoadBytes(tag, Tag(3, 0, Frame(3, "TXXX", std::string("\0REPLAYGAIN\0-6.5 dB", 19)))));
    tag.FindFrame("TXXX")->SetText("\xE2\x9C\x93");   // beyond 8-bit text: both strings in UTF-16
    // 29 bytes: the encoding, a byte order mark of 2, the description of 20, its end of 2, another
    // mark of 2 and the one character of 2.
    EXPECT_EQ(Bytes(tag.FindFrame("TXXX")->GetData()), std::string("\x01\xFF\xFE"
                                                                   "R\0E\0P\0L\0A\0Y\0G\0A\0I\0N\0\0\0"
                                                                   "\xFF\xFE\x13\x27",
                                                                   29));
    EXPECT_EQ(tag.FindFrame("TXXX")->GetText(), "\xE2\x9C\x93");
    tag.FindFrame("TXXX")->SetText("-7 dB");
    // The new text fits 8 bits, so the description goes back to one byte a character as well: 1 +
    // 10 + 1 + 5 = 17.
    EXPECT_EQ(Bytes(tag.FindFrame("TXXX")->GetData()), std::string("\0REPLAYGAIN\0-7 dB", 17));
}

TEST(MP3ID3v2, RecordingTimeBecomesTheYear)
{
    TMP3ID3v2 tag;
    ASSERT_TRUE(LoadBytes(tag, Tag(4, 0,
                                   Frame(4, "TDRC",
                                         "\x03"
                                         "2021-03-04"))));
    // Only the four digits of the year are taken from the full date.
    EXPECT_EQ(tag.Year(), "2021");
}

TEST(MP3ID3v2, RefusesBrokenHeaders)
{
    TMP3ID3v2 tag;
    EXPECT_FALSE(LoadBytes(tag, "ID3\xFF\0\0\0\0\0\0"));                                // version 255
    EXPECT_FALSE(LoadBytes(tag, std::string("ID3\3\0\0\0\0\x80\0", 10)));               // not syncsafe
    // 7F 7F stands for 127 * 128 + 127 = 16383 bytes, while only ten follow the header in the
    // file.
    EXPECT_FALSE(LoadBytes(tag, std::string("ID3\3\0\0\0\0\x7F\x7F", 10) + "short"));   // past the end
    EXPECT_FALSE(LoadBytes(tag, "TAG not an ID3v2 tag"));
    EXPECT_EQ(tag.FrameCount(), 0);
}

TEST(MP3ID3v2, FramesShorterThanTheirFixedFieldsAreDropped)
{
    // UTF-8 comments and lyrics need the encoding byte and a language in front of their text;
    // shorter ones hold nothing, and no byte behind them may end up in the tag.
    for (const char* id : {"COMM", "USLT"}) {
        TTempDir dir;
        const std::string file = dir.File("t.mp3");
        // The short frame holds three bytes, an encoding and two letters, where four are needed
        // before any text. The next frame follows at once, so a reader that took a fourth byte
        // would pick up the 'T' of "TIT2".
        WriteFileBytes(file, Tag(4, 0,
                                 Frame(4, id,
                                       "\x03"
                                       "en") +
                                     Frame(4, "TIT2", std::string("\0Kept", 5))) +
                                 "AUDIO");
        TMP3ID3v2 tag;
        ASSERT_TRUE(tag.LoadFromFile(file)) << id;
        EXPECT_EQ(tag.FindFrame(id), nullptr) << id;
        EXPECT_EQ(tag.Title(), "Kept") << id;
        tag.SetArtist("Artist");
        ASSERT_TRUE(tag.SaveToFile(file)) << id;
        TMP3ID3v2 back;
        ASSERT_TRUE(back.LoadFromFile(file)) << id;
        // The title and the new artist; the dropped frame must not come back through the save.
        EXPECT_EQ(back.FrameCount(), 2) << id;
        EXPECT_EQ(back.FindFrame(id), nullptr) << id;
    }
}

TEST(MP3ID3v2, GenreNumbersInBrackets)
{
    struct Row {
        const char* Stored;
        const char* Read;
    };
    // A number in brackets is looked up in the genre list, and one outside the list, such as 200,
    // gives an empty genre. Text behind the number does not appear twice. Brackets that hold no
    // number are part of the name and stay. SetFrameText puts the text into the frame directly,
    // without the conversion that SetGenre does.
    for (const Row& r : {Row{"(200)", ""}, Row{"(17)", "Rock"}, Row{"(17)Rock", "Rock"},
                         Row{"Rock (live)", "Rock (live)"}, Row{"(RX)Rock", "(RX)Rock"}, Row{"Synth", "Synth"}}) {
        TMP3ID3v2 tag;
        tag.SetFrameText("TCON", r.Stored);
        EXPECT_EQ(tag.Genre(), r.Read) << r.Stored;
    }
    TMP3ID3v2 tag;
    tag.SetGenre("rock");
    // A known genre is stored with its number in front, found without regard to case, while the
    // text keeps the caller's spelling. An unknown one, as below, is stored as text alone.
    EXPECT_EQ(tag.GetFrameText("TCON"), "(17)rock");
    tag.SetGenre("Wobble");
    EXPECT_EQ(tag.GetFrameText("TCON"), "Wobble");
}

TEST(MP3ID3v2, PropertiesSetReplaceAndRemoveFrames)
{
    TMP3ID3v2 tag;
    tag.SetTitle("Title");
    tag.SetComment("A comment");
    tag.SetURL("http://example.invalid/");
    tag.SetArtist("Ärtist ✓");   // beyond 8-bit text: stored as UTF-16
    EXPECT_EQ(tag.FrameCount(), 4);
    EXPECT_EQ(tag.Comment(), "A comment");
    EXPECT_EQ(tag.URL(), "http://example.invalid/");
    EXPECT_EQ(tag.Artist(), "Ärtist ✓");
    EXPECT_EQ(tag.FindFrame("TPE1")->GetData()[0], 1);
    // Five zeros come before the text: the encoding, three bytes of language and the end of an
    // empty description. With the nine characters that makes 14.
    EXPECT_EQ(Bytes(tag.FindFrame("COMM")->GetData()), std::string("\0\0\0\0\0A comment", 14));

    tag.SetModified(false);
    // The text is trimmed before it is compared with the stored one, so setting the same title
    // again does not count as a change.
    tag.SetTitle("  Title  ");
    EXPECT_FALSE(tag.Modified());
    // Nothing is left after trimming, and an empty text removes the frame instead of storing an
    // empty one.
    tag.SetTitle("   ");
    EXPECT_TRUE(tag.Modified());
    EXPECT_EQ(tag.FindFrame("TIT2"), nullptr);

    // A frame without data is refused, and -1 is returned in place of an index.
    EXPECT_EQ(tag.AddFrame("TPE1", 0, false, 0, nullptr), -1);
    const int added = tag.AddFrame("TPE1", 0, true, 3, reinterpret_cast<const uint8_t*>("\0Bo"));
    EXPECT_EQ(tag.Artist(), "Ärtist ✓");   // the first of two
    tag.ExchangeFrames(added, tag.FrameCount() - 2);
}

TEST(MP3ID3v2, NewTagFillsWholeBlocks)
{
    TTempDir dir;
    const std::string file = dir.File("new.mp3");
    TMP3ID3v2 tag;
    // The frame takes 10 + 20 bytes and the tag's header 10 more, so 40 bytes are filled up to one
    // block of 512. The file does not exist yet; the save has to create it.
    tag.AddFrame("PRIV", 0, true, 20, reinterpret_cast<const uint8_t*>("01234567890123456789"));
    ASSERT_TRUE(tag.SaveToFile(file));
    const std::string bytes = ReadFileBytes(file);
    ASSERT_EQ(bytes.size(), 512u);
    EXPECT_EQ(bytes.substr(0, 10), std::string("ID3\3\0\0\0\0\3\x76", 10));   // 502 in syncsafe form
    EXPECT_FALSE(tag.Modified());
}

class MP3ID3v2Rewrite : public testing::Test {
protected:
    void SetUp() override
    {
        TMP3ID3v2 tag;
        tag.SetTitle("Short");
        audio = std::string(3000, '\0');
        // A fixed seed gives the same bytes on each run with the same library. As they are random,
        // audio that is moved by even one byte is noticed, which a run of equal bytes would not
        // show.
        std::mt19937 gen(5);
        for (char& c : audio)
            c = char(gen());
        WriteFileBytes(file, Bytes(tag.TagBytes(990)) + audio);   // 1000 bytes of tag
    }
    // Reading leaves the stream at the first byte behind the tag, padding included, and that
    // position is where the audio is cut off. The caller gets the tag filled as well, so one call
    // serves to check both.
    std::string AudioBehindTag(TMP3ID3v2& aTag)
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
        EXPECT_TRUE(aTag.ReadFromStream(f.get()));
        const int64_t at = ::ftello(f.get());
        return ReadFileBytes(file).substr(size_t(at));
    }
    // Must stay in front of file, whose initialiser asks this directory for a path; members are
    // initialised in the order of their declaration.
    TTempDir dir;
    std::string file = dir.File("song.mp3");
    std::string audio;
};

TEST_F(MP3ID3v2Rewrite, InPlaceKeepsTheTagSize)
{
    TMP3ID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    // The frame needs 10 + 1 + 900 = 911 bytes and the old area has 990, so the audio can stay
    // where it is and the file keeps its 4000 bytes.
    tag.SetTitle(std::string(900, 't'));
    ASSERT_TRUE(tag.SaveToFile(file));
    EXPECT_EQ(ReadFileBytes(file).size(), 4000u);
    TMP3ID3v2 back;
    EXPECT_EQ(AudioBehindTag(back), audio);
    EXPECT_EQ(back.Title(), std::string(900, 't'));
}

TEST_F(MP3ID3v2Rewrite, AGrownTagMovesTheAudioBehindARoundedTag)
{
    const auto before = std::filesystem::status(file).permissions();
    std::filesystem::create_symlink(file, dir.File("link.mp3"));
    TMP3ID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    // Now the frame needs 10 + 1 + 1200 = 1211 bytes, more than the 990 at hand. With the header
    // that makes 1221, and the tag is rounded up to three blocks of 512, which is 1536.
    tag.SetTitle(std::string(1200, 't'));
    ASSERT_TRUE(tag.SaveToFile(dir.File("link.mp3")));
    // The save goes through the link, so it is the link's target that must be replaced; the link
    // itself has to stay a link.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.mp3")));
    EXPECT_EQ(std::filesystem::status(file).permissions(), before);
    EXPECT_EQ(ReadFileBytes(file).size(), 1536u + 3000u);
    TMP3ID3v2 back;
    EXPECT_EQ(AudioBehindTag(back), audio);
    EXPECT_EQ(back.Title(), std::string(1200, 't'));
    // The two entries are the song and the link, so a temporary file used for the rewrite must be
    // gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);   // no leftovers
}

TEST_F(MP3ID3v2Rewrite, WritingIntoAStreamKeepsWhatFollows)
{
    TMP3ID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    tag.SetTitle(std::string(1200, 'u'));
    {
        // The inner block closes the stream, which flushes it, before the file is opened again for
        // the check.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "r+b"), &std::fclose);
        ASSERT_TRUE(tag.WriteToStream(f.get()));
    }
    TMP3ID3v2 back;
    EXPECT_EQ(AudioBehindTag(back), audio);
    EXPECT_EQ(back.Title(), std::string(1200, 'u'));
}

// A grown tag takes the file's place as a save does: the folder goes to the disk after the rename,
// and a folder that the disk does not take (the system's answer, injected by strace) makes the
// write fail with the reason, though the new file is in place.
TEST_F(MP3ID3v2Rewrite, AGrownTagReplacesTheFileAsASaveDoesAndSaysWhyTheFolderSyncFailed)
{
    ARV_SKIP_UNLESS_TOOLS("strace");
    TMP3ID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    tag.SetTitle(std::string(1200, 's'));
    bool saved = false;
    std::vector<std::string> lines;
    {
        // The first sync is the new file's own, the second the folder's.
        TSyscallTrace trace(dir.File("trace.log"), "rename,renameat,renameat2,fsync,fdatasync",
                            "fsync:error=EIO:when=2");
        // Asked while the trace object lives, because only then can it be known whether strace got
        // hold of the process.
        if (!TSyscallTrace::Traced())
            GTEST_SKIP() << "strace cannot follow this process here";
        saved = tag.SaveToFile(file);
        lines = trace.Lines();
    }
    std::string all;
    // Starts past the last line, which means that no rename was seen. The loop therefore counts a
    // failed folder sync only if it comes behind the rename; one before it is passed over.
    size_t renamed = lines.size(), folderFailed = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        all += lines[i] + "\n";
        if (lines[i].find("rename") != std::string::npos && lines[i].find(file) != std::string::npos)
            renamed = i;
        else if (i > renamed && lines[i].rfind("fsync(", 0) == 0 &&
                 lines[i].find("<" + dir.Path().string() + ">") != std::string::npos &&
                 lines[i].find("INJECTED") != std::string::npos)
            ++folderFailed;
    }
    EXPECT_LT(renamed, lines.size()) << all;
    EXPECT_EQ(folderFailed, 1u) << all;
    EXPECT_FALSE(saved);
    // The message has to name both the folder and the system's reason, so a user can tell this
    // failure from one that concerns the file itself.
    EXPECT_NE(tag.SaveError().find("cannot write the folder " + dir.Path().string()), std::string::npos)
        << tag.SaveError();
    EXPECT_NE(tag.SaveError().find(std::strerror(EIO)), std::string::npos) << tag.SaveError();
    // The rename was done before the sync failed, so the file already holds the new tag although
    // the save returned false.
    TMP3ID3v2 back;
    EXPECT_EQ(AudioBehindTag(back), audio);
    EXPECT_EQ(back.Title(), std::string(1200, 's'));
}

// A 2.4 tag whose flag announces a footer that is missing or cut: the tag ends where its bytes
// end, so a save replaces it whole and the audio stays as it was.
TEST_F(MP3ID3v2Rewrite, ATagWithoutItsFooterIsReplacedWhole)
{
    // The area has 60 bytes: a header of 10, the encoding byte, nine characters and 40 zeros. A
    // title of 5 needs 16 bytes and fits in, one of 500 needs 511 and makes the tag grow, so both
    // ways of saving are run against each footer.
    const std::string area = Frame(4, "TIT2", std::string("\3") + "Old title") + std::string(40, '\0');
    const std::string head = Tag(4, 0x10, area);
    // A footer repeats the version, flags and size of the header, seven bytes, behind its own
    // mark. The flag 0x10 in the header announces it.
    const std::string footer = "3DI" + head.substr(3, 7);
    struct TCase {
        const char* Name;
        std::string Footer, Audio;
    };
    // Without the footer, ten bytes skipped on the strength of the flag would be audio. In the cut
    // case the four bytes that are there belong to the tag, so no audio may be reported.
    for (const TCase& c : {TCase{"footer there", footer, audio}, TCase{"footer missing", "", audio},
                           TCase{"footer cut by the end of the file", footer.substr(0, 4), ""}})
        for (const size_t title : {size_t(5), size_t(500)}) {
            SCOPED_TRACE(std::string(c.Name) + ", title of " + std::to_string(title));
            WriteFileBytes(file, head + c.Footer + c.Audio);
            TMP3ID3v2 read;
            EXPECT_EQ(AudioBehindTag(read), c.Audio);
            EXPECT_EQ(read.Title(), "Old title");
            read.SetTitle(std::string(title, 'n'));
            ASSERT_TRUE(read.SaveToFile(file));
            const std::string bytes = ReadFileBytes(file);
            EXPECT_EQ(bytes.find("Old title"), std::string::npos);
            // The new tag has no footer, and the old one must not be left between tag and audio.
            EXPECT_EQ(bytes.find("3DI"), std::string::npos);
            TMP3ID3v2 back;
            EXPECT_EQ(AudioBehindTag(back), c.Audio);
            EXPECT_EQ(back.Title(), std::string(title, 'n'));
        }
}

TEST(MP3ID3v2, AssignCopiesFramesAndState)
{
    TMP3ID3v2 a, b;
    a.SetEnabled(true);
    a.SetPadding(0);
    a.SetTitle("T");
    a.AddFrame("APIC", 0, true, 4, reinterpret_cast<const uint8_t*>("\0x\0y"));
    b.Assign(a);
    EXPECT_TRUE(b.Enabled());
    EXPECT_TRUE(b.Modified());
    // Zero is set on the source on purpose and has to arrive as it is, like the enabled and
    // modified states.
    EXPECT_EQ(b.Padding(), 0);
    EXPECT_EQ(b.Title(), "T");
    ASSERT_EQ(b.FrameCount(), 2);
    // The second frame has zeros inside its data, so comparing the raw bytes shows a copy that
    // stopped at the first of them.
    EXPECT_EQ(b.GetFrame(1)->Raw(), a.GetFrame(1)->Raw());
}

// ---- against outside tools

// The system's Python, for which the Debian package installs the tag library.
const std::string Python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";

// Prints one "name=value" line for each field, with nothing behind the sign for a missing one. A
// picture is given as its MD5 in 32 hex digits, followed by its description, so binary data need
// not pass through the output.
const char* MutagenReader = R"(
import sys, hashlib
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
print("version=%d.%d" % t.version[:2])
for k in ("TIT2", "TPE1", "TCON", "TRCK", "TCOP"):
    print(k + "=" + (str(t[k].text[0]) if k in t else ""))
c = t.getall("COMM")
print("COMM=" + (c[0].text[0] if c else ""))
p = t.getall("APIC")
print("APIC=" + (hashlib.md5(p[0].data).hexdigest() + " " + p[0].desc if p else ""))
)";

const char* MutagenWriter = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, COMM, APIC
version, enc, path, cover, comment = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
t = ID3()
t.add(TIT2(encoding=enc, text="Tool title \u00e9\u2713"))
t.add(TPE1(encoding=enc, text="Tool artist"))
t.add(COMM(encoding=enc, lang="eng", desc="", text=comment))
t.add(APIC(encoding=enc, mime="image/jpeg", type=3, desc="Cover \u2713", data=open(cover, "rb").read()))
t.save(path, v2_version=version)
)";

std::map<std::string, std::string> ReadWithMutagen(const std::string& aFile)
{
    const TToolResult r = RunTool(Python, {"-c", MutagenReader, aFile});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at < r.Out.size()) {
        // For a last line without a line break, end is npos; substr then takes the rest and the
        // loop stops below.
        const size_t end = r.Out.find('\n', at);
        const std::string line = r.Out.substr(at, end - at);
        // Split at the first equals sign only, so a value may hold more of them.
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        at = end == std::string::npos ? r.Out.size() : end + 1;
    }
    return fields;
}

bool HaveMutagen() { return RunTool(Python, {"-c", "import mutagen"}).ExitCode == 0; }

class MP3ID3v2Tools : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the tests can rely on both
        // programs.
        if (!HaveTool("ffmpeg") || !HaveMutagen())
            GTEST_SKIP() << "ffmpeg or python3-mutagen is not installed";
        ASSERT_EQ(RunTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=d=0.3", "-c:a",
                                     "libmp3lame", "-write_id3v1", "0", "-id3v2_version", "0", file})
                      .ExitCode,
                  0);
        // Kept from the file as ffmpeg wrote it, without any tag, both to compare with later and
        // to start afresh for each writer.
        audio = ReadFileBytes(file);
        std::string picture("\xFF\xD8\xFF\xE0", 4);
        std::mt19937 gen(11);
        for (int i = 0; i < 3000; ++i)
            picture += char(gen());
        WriteFileBytes(cover, picture);
        pictureMd5 = ReadWithMutagenMd5(picture);
    }
    // Hashes with Python's hashlib, as the reader script does, and cuts off the line break behind
    // the 32 digits.
    std::string ReadWithMutagenMd5(const std::string& aBytes)
    {
        WriteFileBytes(dir.File("md5.bin"), aBytes);
        return RunTool(Python,
                       {"-c", "import hashlib,sys;print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest())",
                        dir.File("md5.bin")})
            .Out.substr(0, 32);
    }
    // Finds the audio by the position where reading the tag ends, so a wrong tag size shows up as
    // a difference in the audio.
    std::string AudioOf(const std::string& aPath)
    {
        TMP3ID3v2 tag;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(aPath.c_str(), "rb"), &std::fclose);
        EXPECT_TRUE(tag.ReadFromStream(f.get()));
        return ReadFileBytes(aPath).substr(size_t(::ftello(f.get())));
    }
    // Declared before the two paths, which are built from it during construction.
    TTempDir dir;
    std::string file = dir.File("song.mp3");
    std::string cover = dir.File("cover.jpg");
    std::string audio, pictureMd5;
    // At 1504 characters its frame is long enough for plain and syncsafe sizes to differ, and the
    // different ending would reveal a text that was cut.
    const std::string comment = std::string(1500, 'c') + " end";
};

TEST_F(MP3ID3v2Tools, TagsOfOtherWritersReadAndSurviveOurSave)
{
    struct Writer {
        const char* Name;
        // The program comes first and its arguments follow; the loop splits them for RunTool.
        std::vector<std::string> Program;
        bool Picture;
        std::string Title;
    };
    const std::string title = "Tool title \xC3\xA9\xE2\x9C\x93";
    std::vector<Writer> writers = {
        {"mutagen 2.4 UTF-8", {Python, "-c", MutagenWriter, "4", "3", file, cover, comment}, true, title},
        {"mutagen 2.3 UTF-16", {Python, "-c", MutagenWriter, "3", "1", file, cover, comment}, true, title},
    };
    // eyeD3 and id3v2 only add rows when they are installed, so the test still runs with the two
    // mutagen writers alone.
    if (HaveTool("eyeD3")) {
        writers.push_back(
            {"eyeD3 2.4",
             {"eyeD3", "-Q", "-t", "Tool title", "-c", comment, "--add-image", cover + ":FRONT_COVER:Cover", file},
             true,
             "Tool title"});
        writers.push_back({"eyeD3 2.3",
                           {"eyeD3", "-Q", "--to-v2.3", "-t", "Tool title", "-c", comment, "--add-image",
                            cover + ":FRONT_COVER:Cover", file},
                           true,
                           "Tool title"});
    }
    if (HaveTool("id3v2"))
        writers.push_back(
            {"id3v2 2.3", {"id3v2", "--id3v2-only", "-t", "Tool title", "-c", comment, file}, false, "Tool title"});

    for (const Writer& w : writers) {
        SCOPED_TRACE(w.Name);
        // Puts the untagged audio back, so that nothing from the writer before can be taken for
        // the work of this one.
        WriteFileBytes(file, audio);
        const TToolResult wrote =
            RunTool(w.Program[0], std::vector<std::string>(w.Program.begin() + 1, w.Program.end()));
        ASSERT_EQ(wrote.ExitCode, 0) << wrote.Err;

        TMP3ID3v2 tag;
        ASSERT_TRUE(tag.LoadFromFile(file));
        EXPECT_EQ(tag.Title(), w.Title);
        EXPECT_EQ(tag.Comment(), comment);
        EXPECT_EQ(tag.FindFrame("APIC") != nullptr, w.Picture);

        // Once in place, once grown past the old tag.
        for (const std::string& copyright : {std::string("Ours"), std::string(6000, 'k')}) {
            // The same tag object is saved twice without loading in between, so it must still be
            // right about the tag in the file after the first save.
            tag.SetCopyright(copyright);
            tag.SetArtist("Our artist");
            ASSERT_TRUE(tag.SaveToFile(file));
            EXPECT_EQ(AudioOf(file), audio);
            auto fields = ReadWithMutagen(file);
            // Also holds for the writers of 2.4 tags: a save writes version 2.3 whatever was read.
            EXPECT_EQ(fields["version"], "2.3");
            EXPECT_EQ(fields["TIT2"], w.Title);
            EXPECT_EQ(fields["TPE1"], "Our artist");
            EXPECT_EQ(fields["TCOP"], copyright);
            EXPECT_EQ(fields["COMM"], comment);
            if (w.Picture) {
                // Only the digest is compared, since the description behind it differs between the
                // writers.
                EXPECT_EQ(fields["APIC"].substr(0, 32), pictureMd5);
            }
            if (HaveTool("eyeD3")) {
                const TToolResult shown = RunTool("eyeD3", {"--no-color", file});
                EXPECT_EQ(shown.ExitCode, 0) << shown.Err;
                EXPECT_NE(shown.Out.find("title: " + w.Title), std::string::npos) << shown.Out;
            }
        }
    }
}

TEST_F(MP3ID3v2Tools, OurTagsReadInOtherTools)
{
    TMP3ID3v2 tag;
    tag.SetTitle("Our title \xE2\x9C\x93");   // needs UTF-16
    tag.SetArtist("Caf\xC3\xA9");             // fits 8-bit text
    tag.SetComment(comment);
    tag.SetGenre("Rock");
    tag.SetTrack("3/12");
    // The file has no tag yet, so the save has to put one in front of the audio, which is compared
    // next.
    ASSERT_TRUE(tag.SaveToFile(file));
    EXPECT_EQ(AudioOf(file), audio);

    auto fields = ReadWithMutagen(file);
    EXPECT_EQ(fields["version"], "2.3");
    EXPECT_EQ(fields["TIT2"], "Our title \xE2\x9C\x93");
    EXPECT_EQ(fields["TPE1"], "Caf\xC3\xA9");
    EXPECT_EQ(fields["COMM"], comment);
    EXPECT_EQ(fields["TCON"], "Rock");   // the tool resolves the number
    EXPECT_EQ(fields["TRCK"], "3/12");
    if (HaveTool("eyeD3")) {
        const TToolResult shown = RunTool("eyeD3", {"--no-color", file});
        EXPECT_NE(shown.Out.find("title: Our title \xE2\x9C\x93"), std::string::npos) << shown.Out;
        EXPECT_NE(shown.Out.find(comment), std::string::npos);
    }
    if (HaveTool("id3v2")) {
        const TToolResult listed = RunTool("id3v2", {"-l", file});
        EXPECT_NE(listed.Out.find("Caf\xC3\xA9"), std::string::npos) << listed.Out;
    }
}

}   // namespace
