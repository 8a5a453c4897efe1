/*
 * Builds WAV files byte by byte and checks how the RIFF loaders parse them. Malformed files go to
 * both the integer and the float loader, and each must refuse them with a reason. Well-formed but
 * unusual files are written by a fixture, opened, and compared with lengths and samples worked out
 * by hand or by the sample conversion functions. The expected numbers follow from the chunk
 * layout, so a change to the helpers' layout changes them too.
 */
#include "audiofiles/WavLoadRiffFloat.h"
#include "audiofiles/WavLoadRiffPcm.h"

#include "WavTestFiles.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The cast keeps the two's complement bits, so -100 is stored as 0xFF9C, low byte first.
std::string Samples16(std::initializer_list<int16_t> aValues)
{
    std::string s;
    for (int16_t v : aValues)
        s += Le16(uint16_t(v));
    return s;
}

// Two channels of two bytes make the block align of 4 that the frame counts below rely on.
const std::string Stereo16 = PlainFormat(1, 2, 44100, 4, 16);

struct BadCase {
    const char* Name;
    std::string Bytes;
};

class WavLoadRiffRefuses : public testing::TestWithParam<BadCase> {};

// A refused file must leave the loader closed, with an error text, and reading from it must give 0
// frames even if the caller ignored the result of Open.
TEST_P(WavLoadRiffRefuses, WithAReasonAndWithoutCrashing)
{
    TTempDir dir;
    const std::string file = dir.File("bad.wav");
    WriteFileBytes(file, GetParam().Bytes);
    for (bool floatLoader : {false, true}) {
        std::unique_ptr<TWavLoadRiff> loader;
        if (floatLoader)
            loader = std::make_unique<TWavLoadRiffFloat>();
        else
            loader = std::make_unique<TWavLoadRiffPCM>();
        EXPECT_FALSE(loader->Open(file));
        EXPECT_FALSE(loader->IsOpen());
        EXPECT_FALSE(loader->ErrorText().empty());
        TStereoSample f{1, 1};
        EXPECT_EQ(loader->ReadSamples(&f, 1), 0);
    }
}

// 100 frames of Stereo16, so the rows that use it whole fail for their format or chunk layout and
// not for want of data.
const std::string Data400(400, '\x01');

// Most rows break one thing. LessThanOneFrame has 3 bytes where a frame takes 4;
// BlockAlignTooSmall gives 2 bytes to a frame that needs 4. FortyBits has a matching block align,
// 2 * 5 = 10, so only the width is at fault. FormatCutByFileEnd announces 16 bytes and holds 8.
// The LIST size 0xFFFFFFF0 reaches far past the file end, so the data chunk behind it does not
// count.
INSTANTIATE_TEST_SUITE_P(
    Malformed, WavLoadRiffRefuses,
    testing::Values(
        BadCase{"Empty", ""}, BadCase{"NotRiff", "RIFX" + Le32(100) + "WAVE" + std::string(100, '\0')},
        BadCase{"NotWave", "RIFF" + Le32(4) + "AVI "}, BadCase{"HeaderOnly", "RIFF" + Le32(4) + "WAVE"},
        BadCase{"CutInsideChunkHeader", "RIFF" + Le32(10) + "WAVEfmt "},
        BadCase{"NoFormat", "RIFF" + Le32(412) + "WAVE" + Chunk("data", Data400)},
        BadCase{"NoData", "RIFF" + Le32(28) + "WAVE" + Chunk("fmt ", Stereo16)},
        BadCase{"ShortFormat", RiffFile({PlainFormat(1, 2, 44100, 4, 16).substr(0, 10), "", Data400, ""})},
        BadCase{"FormatCutByFileEnd", "RIFF" + Le32(40) + "WAVEfmt " + Le32(16) + Stereo16.substr(0, 8)},
        BadCase{"NoChannels", RiffFile({PlainFormat(1, 0, 44100, 4, 16), "", Data400, ""})},
        BadCase{"ZeroBlockAlign", RiffFile({PlainFormat(1, 2, 44100, 0, 16), "", Data400, ""})},
        BadCase{"ZeroRate", RiffFile({PlainFormat(1, 2, 0, 4, 16), "", Data400, ""})},
        BadCase{"BlockAlignTooSmall", RiffFile({PlainFormat(1, 2, 44100, 2, 16), "", Data400, ""})},
        BadCase{"ZeroBits", RiffFile({PlainFormat(1, 2, 44100, 4, 0), "", Data400, ""})},
        BadCase{"FortyBits", RiffFile({PlainFormat(1, 2, 44100, 10, 40), "", Data400, ""})},
        BadCase{"HugeExtraSize", RiffFile({PlainFormat(2, 2, 44100, 512, 4) + Le16(600) + std::string(600, '\0'),
                                           Chunk("fact", Le32(100)), Data400, ""})},
        BadCase{"ExtraPastTheRecord",
                RiffFile({PlainFormat(2, 2, 44100, 512, 4) + Le16(32), Chunk("fact", Le32(100)), Data400, ""})},
        BadCase{"EmptyData", RiffFile({Stereo16, "", "", ""})},
        BadCase{"LessThanOneFrame", RiffFile({Stereo16, "", "abc", ""})},
        BadCase{"HugeChunkBeforeData", "RIFF" + Le32(100) + "WAVE" + Chunk("fmt ", Stereo16) + "LIST" +
                                           Le32(0xFFFFFFF0) + Chunk("data", Data400)},
        BadCase{"DataBeforeFormatRunsPastEnd", "RIFF" + Le32(100) + "WAVEdata" + Le32(0xFFFFFF00) + Data400},
        BadCase{"ExtensibleOfUnknownSubFormat", RiffFile({ExtensibleFormat(0x55, 2, 44100, 16, 16), "", Data400, ""})},
        BadCase{"Float64", RiffFile({PlainFormat(3, 2, 44100, 16, 64), "", Data400, ""})}),
    [](const auto& info) { return std::string(info.param.Name); });

class WavLoadRiffReads : public testing::Test {
protected:
    // Each call overwrites the same path, so a test must finish reading one file before it writes
    // the next.
    std::string Write(const std::string& aBytes)
    {
        WriteFileBytes(file, aBytes);
        return file;
    }
    // Must stay declared before file, whose initializer calls dir.File.
    TTempDir dir;
    std::string file = dir.File("t.wav");
};

TEST_F(WavLoadRiffReads, LengthFromTheDataAndReadsEndThere)
{
    TWavLoadRiffPCM loader;
    ASSERT_TRUE(loader.Open(Write(RiffFile({Stereo16, "", Data400, ""}))));
    // 12 bytes of RIFF header, 8 + 16 for the format chunk and 8 for the data chunk's header.
    EXPECT_EQ(loader.DataOffset(), 44);
    EXPECT_EQ(loader.NumSamples(), 100);
    std::vector<TStereoSample> frames(150);
    EXPECT_EQ(loader.ReadSamples(frames.data(), 150), 100);
    EXPECT_EQ(loader.ReadSamples(frames.data(), 150), 0);
    // Starts at 1 so that the silence expected past the end must really be written.
    TStereoSample past{1, 1};
    loader.ReadSample(past);
    EXPECT_EQ(past.Left, 0.0f);
}

TEST_F(WavLoadRiffReads, ChunksAroundTheData)
{
    // An odd-sized chunk before the data is skipped with its pad byte; a chunk behind the data
    // is never read as audio.
    const std::string data = Samples16({100, -100, 200, -200});
    TWavLoadRiffPCM loader;
    // "odd" has 3 bytes; without skipping the pad byte the loader would look for the next chunk
    // header one byte too early. Counting the last LIST as audio would add 64 / 4 = 16 frames.
    ASSERT_TRUE(
        loader.Open(Write(RiffFile({Stereo16, Chunk("LIST", "odd"), data, Chunk("LIST", std::string(64, '\x7F'))}))));
    EXPECT_EQ(loader.NumSamples(), 2);
    EXPECT_FLOAT_EQ(ReadAll(loader)[1].Right, -200 / 32768.0f);
}

TEST_F(WavLoadRiffReads, TheDataChunkDecidesTheLengthOfUncompressedSamples)
{
    // A "fact" count, larger, smaller or 0, neither lengthens, shortens nor refuses integer or
    // float samples.
    const std::string pcm = Samples16({100, -100, 200, -200, 300, -300});
    // Three stereo frames: 0.5 and -0.5, 0.25 and -0.25, then silence.
    const std::string floats =
        Le32(0x3F000000) + Le32(0xBF000000) + Le32(0x3E800000) + Le32(0xBE800000) + Le32(0) + Le32(0);
    for (uint32_t fact : {50u, 1u, 0u}) {
        SCOPED_TRACE(fact);
        TWavLoadRiffPCM integer;
        ASSERT_TRUE(integer.Open(Write(RiffFile({Stereo16, Chunk("fact", Le32(fact)), pcm, ""}))))
            << integer.ErrorText();
        EXPECT_EQ(integer.NumSamples(), 3);
        EXPECT_EQ(ReadAll(integer).size(), 3u);
        TWavLoadRiffFloat real;
        ASSERT_TRUE(
            real.Open(Write(RiffFile({ExtensibleFormat(3, 2, 44100, 32, 32), Chunk("fact", Le32(fact)), floats, ""}))))
            << real.ErrorText();
        EXPECT_EQ(real.NumSamples(), 3);
        EXPECT_EQ(ReadAll(real)[1].Right, -0.25f);
    }
}
TEST_F(WavLoadRiffReads, ACutOffFileKeepsWhatItHolds)
{
    std::string bytes = RiffFile({Stereo16, "", Data400, ""});
    // 44 + 400 - 41 leaves 359 bytes of data: 89 whole frames of 4 bytes, and 3 bytes that are
    // dropped.
    bytes.resize(bytes.size() - 41);   // the header still says 400 bytes
    TWavLoadRiffPCM loader;
    ASSERT_TRUE(loader.Open(Write(bytes)));
    EXPECT_EQ(loader.NumSamples(), 89);
}

// The frame size is unknown until the format record is found, so the place of the data has to be
// remembered while the search goes on.
TEST_F(WavLoadRiffReads, DataBeforeTheFormatRecord)
{
    const std::string body = "WAVE" + Chunk("data", Samples16({1000, 2000})) + Chunk("fmt ", Stereo16);
    TWavLoadRiffPCM loader;
    ASSERT_TRUE(loader.Open(Write("RIFF" + Le32(uint32_t(body.size())) + body)));
    EXPECT_FLOAT_EQ(ReadAll(loader)[0].Right, 2000 / 32768.0f);
}

TEST_F(WavLoadRiffReads, EightBitMonoFillsBothSides)
{
    TWavLoadRiffPCM loader;
    // The explicit length 2 is needed because the text starts with a zero byte. Eight-bit samples
    // are unsigned around 128: 0x00 gives -128 / 128 and 0xFF gives 127 / 128.
    ASSERT_TRUE(loader.Open(Write(RiffFile({PlainFormat(1, 1, 8000, 1, 8), "", std::string("\x00\xFF", 2), ""}))));
    const auto frames = ReadAll(loader);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Left, -1.0f);
    EXPECT_EQ(frames[0].Right, -1.0f);
    EXPECT_EQ(frames[1].Left, 0.9921875f);
    EXPECT_EQ(frames[1].Right, 0.9921875f);
    EXPECT_FALSE(loader.Stereo());
}

// Covers every 16-bit value and evenly spaced 24-bit and 32-bit ones, from the most negative up.
// Frame i therefore holds the lowest value plus i steps, which is how the loops find the expected
// sample.
TEST_F(WavLoadRiffReads, ReadsWhatTheStoreConversionsGive)
{
    std::string data16, data24, data32;
    for (int v = -32768; v < 32768; ++v)
        data16 += Le16(uint16_t(v));
    for (int v = -8388608; v < 8388608; v += 997)
        data24 += std::string{char(v), char(v >> 8), char(v >> 16)};
    // The counter is 64 bits wide because the upper bound does not fit in int32_t.
    for (int64_t v = -2147483648LL; v < 2147483648LL; v += 65537 * 7)
        data32 += Le32(uint32_t(v));
    TWavLoadRiffPCM loader;
    ASSERT_TRUE(loader.Open(Write(RiffFile({PlainFormat(1, 1, 8000, 2, 16), "", data16, ""}))));
    auto frames = ReadAll(loader);
    for (int v = -32768; v < 32768; ++v)
        ASSERT_EQ(frames[size_t(v + 32768)].Left, SmallIntToSample(int16_t(v)));
    // The same loader is opened again without a Close, so nothing of the former format may remain:
    // the frame size goes from 2 to 3 and then to 4 bytes.
    ASSERT_TRUE(loader.Open(Write(RiffFile({PlainFormat(1, 1, 8000, 3, 24), "", data24, ""}))));
    frames = ReadAll(loader);
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i].Left, Int24ToSample(-8388608 + int32_t(i) * 997));
    ASSERT_TRUE(loader.Open(Write(RiffFile({PlainFormat(1, 1, 8000, 4, 32), "", data32, ""}))));
    frames = ReadAll(loader);
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i].Left, IntToSample(int32_t(-2147483648LL + int64_t(i) * 65537 * 7)));
}

TEST_F(WavLoadRiffReads, ValidBitsClearTheBitsBelowThemInEveryContainer)
{
    struct Row {
        const char* Name;
        uint16_t Container, Valid;
        std::string Sample;
        float Expected;
        int Bits;
    };
    // Bits below the valid ones are set in the input and must read as 0. For 20 in 24 the bytes FF
    // 45 23 are 0x2345FF; clearing the low 4 bits gives 0x2345F0, which moves up 8 bits to
    // 0x2345F000 for IntToSample. A valid count of 0 means the whole container.
    const Row rows[] = {
        {"20 in 32", 32, 20, Le32(0x12345FFF), IntToSample(0x12345000), 20},
        {"20 in 24", 24, 20, std::string("\xFF\x45\x23", 3), IntToSample(0x2345F000), 20},
        {"12 in 16", 16, 12, Le16(0x123F), SmallIntToSample(0x1230), 12},
        {"12 in 16, negative", 16, 12, Le16(0x800F), SmallIntToSample(-32768), 12},
        {"16 in 16", 16, 16, Le16(0x123F), SmallIntToSample(0x123F), 16},
        {"no valid bits given", 16, 0, Le16(0x123F), SmallIntToSample(0x123F), 16},
        {"6 in 8", 8, 6, std::string("\x83", 1), ByteToSample(0x80), 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TWavLoadRiffPCM loader;
        ASSERT_TRUE(
            loader.Open(Write(RiffFile({ExtensibleFormat(1, 1, 48000, r.Container, r.Valid), "", r.Sample, ""}))));
        EXPECT_EQ(ReadAll(loader)[0].Left, r.Expected);
        EXPECT_EQ(loader.BitsPerSample(), r.Bits);   // the sample's own width
        // Masking narrows the sample, not the frame: 20 valid bits in 32 still advance 4 bytes.
        EXPECT_EQ(loader.BlockAlign(), r.Container / 8);
    }
}

TEST_F(WavLoadRiffReads, SaysThatRf64IsNotSupported)
{
    // The format and data chunks are usable as they stand, so the refusal has to come from the
    // RF64 mark.
    const std::string body =
        "WAVE" + Chunk("ds64", std::string(28, '\0')) + Chunk("fmt ", Stereo16) + Chunk("data", Data400);
    const std::string file = Write("RF64" + Le32(0xFFFFFFFF) + body);
    TWavLoadRiffPCM loader;
    EXPECT_FALSE(loader.Open(file));
    EXPECT_NE(loader.ErrorText().find("RF64 files are not supported"), std::string::npos) << loader.ErrorText();
}

TEST_F(WavLoadRiffReads, FramesFollowTheBlockAlign)
{
    struct Row {
        const char* Name;
        std::string Format;
        int Stride;
    };
    const Row rows[] = {
        {"12-bit in 16", PlainFormat(1, 2, 44100, 4, 12), 4},
        {"20-bit in 24", PlainFormat(1, 2, 44100, 6, 20), 6},
        {"six channels", PlainFormat(1, 6, 44100, 12, 16), 12},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        std::string data;
        for (int frame = 0; frame < 1000; ++frame)
            for (int channel = 0; channel < r.Stride / (r.Stride == 6 ? 3 : 2); ++channel) {
                // Eight numbers per frame give each of up to six channels its own value, and the
                // shift keeps the low 4 bits zero, which the 12-bit and 20-bit rows do not use.
                const int32_t v = (frame * 8 + channel) << 4;
                data += r.Stride == 6 ? std::string{char(v), char(v >> 8), char(v >> 16)} : Le16(uint16_t(v));
            }
        TWavLoadRiffPCM loader;
        ASSERT_TRUE(loader.Open(Write(RiffFile({r.Format, "", data, ""}))));
        EXPECT_EQ(loader.NumSamples(), 1000);
        loader.SetPosition(777);
        TStereoSample f{};
        loader.ReadSample(f);
        // Frame 777 holds 6216 << 4 = 99456 on the left. In 16 bits that wraps to -31616, hence
        // the cast; in 24 bits it fits and is moved up 8 bits for IntToSample.
        const float scale =
            r.Stride == 6 ? IntToSample(((777 * 8) << 4) << 8) : SmallIntToSample(int16_t((777 * 8) << 4));
        EXPECT_EQ(f.Left, scale);
        // The clone must give all 1000 frames although the original has been moved to frame 777
        // and read there.
        auto clone = loader.Clone();
        ASSERT_TRUE(clone);
        EXPECT_EQ(ReadAll(*clone).size(), 1000u);
    }
}

}   // namespace
