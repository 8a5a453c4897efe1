#include "audiofiles/MP3StreamDecoder.h"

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

}   // namespace
