#include "audiofiles/MP3StreamDecoder.h"
#include "audiofiles/WavLoadMP3.h"

#include "MP3TestFiles.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

namespace {

// MP3 files made by lame, fed to the stream decoder in pieces of an odd size, decode as mpg123
// decodes the file: at the file's rate, whatever a leading tag holds.
struct TStreamCase {
    const char* Name;
    TMP3Source Source;
};

class MP3StreamDecoderFile : public testing::TestWithParam<TStreamCase> {};

TEST_P(MP3StreamDecoderFile, DecodesAsMpg123AtTheFilesRate)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    const TStreamCase& c = GetParam();
    const TTempDir dir;
    std::string why;
    const std::string file = MakeMP3(dir, "in.mp3", c.Source, why);
    ASSERT_FALSE(file.empty()) << why;
    const std::vector<int16_t> expected = Mpg123Samples(file, why);
    ASSERT_FALSE(expected.empty()) << why;
    const std::string bytes = FileBytes(file);

    TMP3StreamDecoder decoder;
    if (!decoder.Open(why))
        GTEST_SKIP() << why;
    std::vector<int16_t> values;
    constexpr size_t Piece = 777;
    for (size_t at = 0; at < bytes.size(); at += Piece) {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
        decoder.Feed({data, std::min(Piece, bytes.size() - at)});
        const std::vector<int16_t> piece = decoder.TakeValues();
        values.insert(values.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(decoder.Frequency(), c.Source.Rate);
    EXPECT_EQ(decoder.Stereo(), c.Source.Channels == 2);
    ASSERT_EQ(values.size(), expected.size());
    EXPECT_TRUE(values == expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MP3StreamDecoderFile,
                         testing::Values(
                             // The tag's UTF-16 text begins with bytes that pass for a 48 kHz frame header.
                             TStreamCase{"Utf16TagBefore44kHz",
                                         {44100,
                                          2,
                                          1.0,
                                          {"-b", "128", "--id3v2-only", "--id3v2-utf16", "--tt",
                                           "\xC3\x9C"
                                           "ber alles",
                                           "--ta", "\xE2\x80\x9CQuoted\xE2\x80\x9D"}}},
                             // MPEG-2.5 headers carry eleven sync bits.
                             TStreamCase{"Mpeg25At8kHz", {8000, 1, 1.0, {"-b", "16"}}},
                             TStreamCase{"Mpeg25At11kHz", {11025, 2, 1.0, {"-b", "32"}}},
                             TStreamCase{"Mpeg25At12kHz", {12000, 1, 1.0, {"-b", "24"}}},
                             TStreamCase{"Mpeg2At22kHz", {22050, 1, 1.0, {"-b", "32"}}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Garbage that holds a lone header-like pattern before the stream is skipped, not decoded.
TEST(MP3StreamDecoder, AHeaderWithoutAFollowerStartsNoFrame)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    const TTempDir dir;
    std::string why;
    const std::string file = MakeMP3(dir, "in.mp3", {48000, 2, 0.5, {"-b", "64"}}, why);
    ASSERT_FALSE(file.empty()) << why;
    const std::vector<int16_t> expected = Mpg123Samples(file, why);
    // A 44.1 kHz MPEG-1 layer III header of 128 kbit/s, with nothing where its frame ends.
    std::string bytes = "\xFF\xFB\x90\x00" + std::string(600, '\x55') + FileBytes(file);
    TMP3StreamDecoder decoder;
    if (!decoder.Open(why))
        GTEST_SKIP() << why;
    decoder.Feed({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_EQ(decoder.Frequency(), 48000);
    EXPECT_TRUE(decoder.TakeValues() == expected);
}

// ---- damaged streams

// Where a damage note puts the place: from "at byte" on.
std::string PlaceIn(const std::string& aNote)
{
    const size_t at = aNote.find("at byte ");
    return at == std::string::npos ? "no place in \"" + aNote + "\"" : aNote.substr(at);
}

std::string Garbage(size_t aBytes)
{
    std::string g(aBytes, '\0');
    for (size_t i = 0; i < aBytes; ++i)
        g[i] = char((i * 7919 + 13) % 251);
    return g;
}

struct THoleCase {
    const char* Name;
    std::vector<std::string> LameArgs;
    // The damaged file made of the clean one.
    std::string (*Damage)(const std::string& aClean);
};

// The header of the first frame that begins at or behind From.
size_t FrameAt(const std::string& aBytes, size_t aFrom) { return aBytes.find("\xFF\xFB", aFrom); }

class MP3StreamDecoderHole : public testing::TestWithParam<THoleCase> {};

// A damaged stream, fed in the pieces the stream loader reads, keeps the frames the file's loader
// keeps, and names the place of the first damage as the file's loader names it.
TEST_P(MP3StreamDecoderHole, KeepsWhatTheFileKeepsAndNamesThePlace)
{
    ARV_SKIP_UNLESS_TOOLS("lame");
    const THoleCase& c = GetParam();
    const TTempDir dir;
    std::string why;
    const std::string clean = MakeMP3(dir, "in.mp3", {44100, 2, 3.0, c.LameArgs}, why);
    ASSERT_FALSE(clean.empty()) << why;
    const std::string bytes = c.Damage(FileBytes(clean));
    const std::string file = dir.File("damaged.mp3");
    WriteFileBytes(file, bytes);
    TWavLoadMP3 loader;
    ASSERT_TRUE(loader.Open(file)) << loader.ErrorText();

    TMP3StreamDecoder decoder;
    if (!decoder.Open(why))
        GTEST_SKIP() << why;
    int64_t values = 0;
    constexpr size_t Piece = 1024;
    for (size_t at = 0; at < bytes.size(); at += Piece) {
        decoder.Feed({reinterpret_cast<const uint8_t*>(bytes.data()) + at, std::min(Piece, bytes.size() - at)});
        values += int64_t(decoder.TakeValues().size());
    }
    EXPECT_EQ(values / 2, loader.NumSamples());
    if (loader.ErrorText().empty()) {
        EXPECT_EQ(decoder.Damage(), "");
    } else {
        EXPECT_NE(decoder.Damage().find("no MPEG audio"), std::string::npos) << decoder.Damage();
        EXPECT_EQ(PlaceIn(decoder.Damage()), PlaceIn(loader.ErrorText()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MP3StreamDecoderHole,
    testing::Values(
        THoleCase{"GarbageAtAReadBoundary",
                  {"-b", "128", "-t"},
                  [](const std::string& c) { return c.substr(0, 40960) + Garbage(3000) + c.substr(40960); }},
        THoleCase{"GarbageSplittingAHeader",
                  {"-b", "128", "-t"},
                  [](const std::string& c) {
                      // What follows the split sync word could be no header's third byte.
                      const size_t frame = FrameAt(c, 30000) + 2;
                      return c.substr(0, frame) + "\xF0" + Garbage(700) + c.substr(frame);
                  }},
        THoleCase{"FramesCutOut",
                  {"-b", "128", "-t"},
                  [](const std::string& c) { return c.substr(0, 40960) + c.substr(40960 + 3000); }},
        THoleCase{"ZerosOverFrames",
                  {"-V", "2"},
                  [](const std::string& c) { return c.substr(0, 40960) + std::string(3000, '\0') + c.substr(43960); }},
        // A byte or two between frames is no hole, behind the first frame too.
        THoleCase{"StrayBytesBehindTheFirstFrame",
                  {"-b", "128", "-t"},
                  [](const std::string& c) {
                      const size_t second = FrameAt(c, 1);
                      return c.substr(0, second) + "\x01\x02" + c.substr(second);
                  }},
        THoleCase{"StrayByteBetweenFrames",
                  {"-b", "128", "-t"},
                  [](const std::string& c) {
                      const size_t frame = FrameAt(c, 20000);
                      return c.substr(0, frame) + "\x01" + c.substr(frame);
                  }}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
