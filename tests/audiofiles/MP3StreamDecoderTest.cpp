#include "audiofiles/MP3StreamDecoder.h"
#include "audiofiles/WavLoadMP3.h"

#include "MP3TestFiles.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
    decoder.Finish();
    const std::vector<int16_t> last = decoder.TakeValues();
    values.insert(values.end(), last.begin(), last.end());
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
    decoder.Finish();
    EXPECT_EQ(decoder.Frequency(), 48000);
    EXPECT_TRUE(decoder.TakeValues() == expected);
}

// ---- damaged streams

// Damaged frames at the start of a decoder instance make the decoder library read parts of its
// buffers that nothing wrote: the same bytes decode to the same values all the same, whatever
// the memory it is given held before.
TEST(MP3StreamDecoder, DamagedFramesDecodeAlikeWhateverTheMemoryHeld)
{
    const std::string bytes = FileBytes(ARV_FUZZ_CORPUS "/httpstream/damaged-mpeg25-unwritten-buffers.mp3");
    ASSERT_FALSE(bytes.empty());
    std::string why;
    const auto decode = [&] {
        TMP3StreamDecoder decoder;
        if (!decoder.Open(why))
            return std::vector<int16_t>{};
        decoder.Feed({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        decoder.Finish();
        return decoder.TakeValues();
    };
    const std::vector<int16_t> first = decode();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ASSERT_FALSE(first.empty());
    for (const uint8_t litter : {0x00, 0x55, 0xC3, 0xFF}) {
        SCOPED_TRACE(int(litter));
        {
            // Memory given back full of other work's values.
            std::vector<std::vector<uint8_t>> blocks;
            for (size_t size = 1000; size < 120000; size = size * 3 / 2)
                blocks.emplace_back(size, litter);
        }
        EXPECT_TRUE(decode() == first);
    }
}

// Where a damage note puts the first place: from "at byte" to the sample frame.
std::string PlaceIn(const std::string& aNote)
{
    const size_t at = aNote.find("at byte ");
    return at == std::string::npos ? "no place in \"" + aNote + "\"" : aNote.substr(at, aNote.find(')', at) + 1 - at);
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
    // What both reasons say ("" for none; null for any, as long as both name the same place).
    const char* Note;
    // Nothing but bytes inside one frame is gone: every frame is there, the good ones in their
    // places.
    bool KeepsEveryFrame = false;
    // The damage is at one place: the stream's reason is the file's, word for word.
    bool OnePlace = false;
};

// The header of the first frame that begins at or behind From.
size_t FrameAt(const std::string& aBytes, size_t aFrom) { return aBytes.find("\xFF\xFB", aFrom); }

// The file with Count bytes cut out at At.
std::string CutOut(const std::string& aBytes, size_t aAt, size_t aCount)
{
    return aBytes.substr(0, aAt) + aBytes.substr(aAt + aCount);
}

class MP3StreamDecoderHole : public testing::TestWithParam<THoleCase> {};

// A damaged stream, fed in the pieces the stream loader reads, keeps the frames the file's loader
// keeps, and names the place of the first damage as the file's loader names it.
TEST_P(MP3StreamDecoderHole, KeepsWhatTheFileKeepsAndNamesThePlace)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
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
    std::vector<int16_t> values;
    constexpr size_t Piece = 1024;
    const auto take = [&] {
        const std::vector<int16_t> piece = decoder.TakeValues();
        values.insert(values.end(), piece.begin(), piece.end());
    };
    for (size_t at = 0; at < bytes.size(); at += Piece) {
        decoder.Feed({reinterpret_cast<const uint8_t*>(bytes.data()) + at, std::min(Piece, bytes.size() - at)});
        take();
    }
    decoder.Finish();
    take();
    const auto frames = int64_t(values.size() / 2);
    EXPECT_EQ(frames, loader.NumSamples());
    if (c.Note && *c.Note == 0) {
        EXPECT_EQ(decoder.Damage(), "");
        EXPECT_EQ(loader.ErrorText(), "");
    } else {
        EXPECT_NE(decoder.Damage().find(c.Note ? c.Note : ""), std::string::npos) << decoder.Damage();
        EXPECT_NE(loader.ErrorText().find(c.Note ? c.Note : " "), std::string::npos) << loader.ErrorText();
        EXPECT_EQ(PlaceIn(decoder.Damage()), PlaceIn(loader.ErrorText()));
        if (c.OnePlace) {
            EXPECT_EQ(file + ": " + decoder.Damage(), loader.ErrorText());
        }
    }
    if (!c.KeepsEveryFrame)
        return;
    // The end, a few frames behind the damage (a decoder needs them to settle), is the clean
    // file's end in both paths.
    const std::vector<int16_t> theirs = Mpg123Samples(clean, why);
    ASSERT_EQ(values.size(), theirs.size()) << why;
    constexpr int64_t Tail = 10000;
    EXPECT_TRUE(std::equal(values.end() - 2 * Tail, values.end(), theirs.end() - 2 * Tail));
    std::vector<TStereoSample> read(static_cast<size_t>(Tail));
    loader.SetPosition(frames - Tail);
    ASSERT_EQ(loader.ReadSamples(read.data(), Tail), Tail) << loader.ErrorText();
    double worst = 0;
    for (int64_t i = 0; i < Tail; ++i) {
        const int16_t* v = &theirs[size_t(2 * (frames - Tail + i))];
        worst = std::max(
            {worst, std::abs(read[size_t(i)].Left * 32768.0 - v[0]), std::abs(read[size_t(i)].Right * 32768.0 - v[1])});
    }
    EXPECT_LE(worst, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MP3StreamDecoderHole,
    testing::Values(THoleCase{"GarbageAtAReadBoundary",
                              {"-b", "128", "-t"},
                              [](const std::string& c) { return c.substr(0, 40960) + Garbage(3000) + c.substr(40960); },
                              "no MPEG audio"},
                    THoleCase{"GarbageSplittingAHeader",
                              {"-b", "128", "-t"},
                              [](const std::string& c) {
                                  // What follows the split sync word could be no header's third byte.
                                  const size_t frame = FrameAt(c, 30000) + 2;
                                  return c.substr(0, frame) + "\xF0" + Garbage(700) + c.substr(frame);
                              },
                              "no MPEG audio"},
                    THoleCase{"FramesCutOut",
                              {"-b", "128", "-t"},
                              [](const std::string& c) { return c.substr(0, 40960) + c.substr(40960 + 3000); },
                              "no MPEG audio"},
                    THoleCase{"ZerosOverFrames",
                              {"-V", "2"},
                              [](const std::string& c) {
                                  return c.substr(0, 40960) + std::string(3000, '\0') + c.substr(43960);
                              },
                              "no MPEG audio"},
                    // A byte or two between frames is no hole, behind the first frame too.
                    THoleCase{"StrayBytesBehindTheFirstFrame",
                              {"-b", "128", "-t"},
                              [](const std::string& c) {
                                  const size_t second = FrameAt(c, 1);
                                  return c.substr(0, second) + "\x01\x02" + c.substr(second);
                              },
                              ""},
                    THoleCase{"StrayByteBetweenFrames",
                              {"-b", "128", "-t"},
                              [](const std::string& c) {
                                  const size_t frame = FrameAt(c, 20000);
                                  return c.substr(0, frame) + "\x01" + c.substr(frame);
                              },
                              ""},
                    // Bytes cut out of a frame's body: that frame is silence, the next one stays in its place.
                    THoleCase{"OneByteCutInsideAFrame",
                              {"-b", "128", "-t"},
                              [](const std::string& c) { return CutOut(c, 40950, 1); },
                              "lacks 1 byte of the MPEG frame at byte ",
                              true,
                              true},
                    THoleCase{"TwoBytesCutUpToAReadBoundary",
                              {"-b", "128", "-t"},
                              [](const std::string& c) { return CutOut(c, 40958, 2); },
                              "lacks 2 bytes of the MPEG frame at byte ",
                              true,
                              true},
                    THoleCase{"ThreeBytesCutBehindAReadBoundary",
                              {"-b", "128", "-t"},
                              [](const std::string& c) { return CutOut(c, 41000, 3); },
                              "lacks 3 bytes of the MPEG frame at byte ",
                              true,
                              true},
                    THoleCase{"LastByteOfAFrameCut",
                              {"-b", "128", "-t"},
                              [](const std::string& c) { return CutOut(c, FrameAt(c, 20000) - 1, 1); },
                              "lacks 1 byte of the MPEG frame at byte ",
                              true,
                              true},
                    THoleCase{"BytesCutInAVariableRateFrame",
                              {"-V", "2"},
                              [](const std::string& c) { return CutOut(c, 40960, 3); },
                              "lacks 3 bytes of the MPEG frame at byte ",
                              true,
                              true},
                    // A frame named once, however much is wrong with it.
                    THoleCase{"FreeFormatFrameThatLacksBytes",
                              {"-b", "128", "-t"},
                              [](const std::string& c) {
                                  const size_t frame = FrameAt(c, 40950);
                                  std::string d = c;
                                  d[frame + 2] = char(uint8_t(d[frame + 2]) & 0x0F);
                                  return CutOut(d, frame + 100, 2);
                              },
                              "holds a frame whose header gives no bit rate (free format) or a reserved value at byte ",
                              true,
                              true},
                    // Bytes cut out of a header leave a header of another rate or length, or none: that
                    // frame is lost, and the damaged header must not take good frames with it.
                    THoleCase{"ByteCutFromAHeader",
                              {"-b", "128", "-t"},
                              [](const std::string& c) { return CutOut(c, FrameAt(c, 40950) + 1, 1); },
                              nullptr},
                    THoleCase{"TwoBytesCutFromAHeader",
                              {"-b", "128", "-t"},
                              [](const std::string& c) { return CutOut(c, FrameAt(c, 40950) + 2, 2); },
                              nullptr},
                    THoleCase{"ThreeBytesCutFromAHeader",
                              {"-b", "128", "-t"},
                              [](const std::string& c) { return CutOut(c, FrameAt(c, 40950) + 1, 3); },
                              nullptr},
                    THoleCase{"HeaderCutInTwo",
                              {"-b", "128", "-t"},
                              [](const std::string& c) { return CutOut(c, FrameAt(c, 40950) + 2, 1); },
                              nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
