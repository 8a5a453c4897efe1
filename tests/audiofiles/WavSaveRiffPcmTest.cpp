/*
 * Saves known frames as RIFF PCM files and checks the result in three ways: byte by byte at fixed
 * header offsets, against the shared sample conversions, and through outside tools and the loader.
 * Complete files go through one helper that opens, writes, closes and reads the bytes back. The
 * tests of growing, full and nearly full files drive the saver step by step instead, because they
 * look at it between those steps. The format is set before Open in each case, and the files go
 * into a temporary folder that belongs to the test.
 */
#include "audiofiles/WavLoadRiffPcm.h"
#include "audiofiles/WavSaveRiffPcm.h"

#include "WavTestFiles.h"
#include "support/FileSizeLimit.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The fixed seed makes equal calls return equal frames, so a test can write them and compare with
// the same values later.
std::vector<TStereoSample> Noise(int64_t aFrames, float aAmplitude = 0.9f)
{
    return NoiseFrames(aFrames, aAmplitude, 99);
}

// Closes before asking Failed, so an error met while the file is being finished counts too, and
// reads the bytes only after that. The checks are EXPECT because gtest's ASSERT macros need a
// function that returns void; after a failure this still returns what the file holds.
std::string SaveRiffPcmSave(TWavSaveRiffPcm& aSaver, const std::string& aFile,
                            const std::vector<TStereoSample>& aFrames)
{
    EXPECT_TRUE(aSaver.Open(aFile)) << aSaver.ErrorText();
    EXPECT_TRUE(aSaver.WriteSamples(aFrames.data(), int64_t(aFrames.size())));
    aSaver.Close();
    EXPECT_FALSE(aSaver.Failed()) << aSaver.ErrorText();
    return ReadFileBytes(aFile);
}

TEST(WavSaveRiffPcm, SixteenBitStereoHeader)
{
    TTempDir dir;
    TWavSaveRiffPcm saver;
    saver.SetBitsPerSample(16);
    saver.SetStereo(true);
    saver.SetExtensible(true);   // not above 16 bits: stays plain
    const std::string bytes = SaveRiffPcmSave(saver, dir.File("a.wav"), Noise(100));
    // 100 frames of 4 bytes make 400 bytes after a 44-byte header. The test stops here on another
    // size, because U16 and U32 below need their bytes to be present.
    ASSERT_EQ(bytes.size(), 444u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 444 - 8 = 436.
    EXPECT_EQ(U32(bytes, 4), 436u);
    EXPECT_EQ(U32(bytes, 16), 16u);
    EXPECT_EQ(U16(bytes, 20), 1);
    // Bytes per second. The frequency is not set in this test, so this also pins the default of
    // 44,100 Hz.
    EXPECT_EQ(U32(bytes, 28), 44100u * 4);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(U32(bytes, 40), 400u);
    EXPECT_EQ(saver.NumSamples(), 100);
}

TEST(WavSaveRiffPcm, ExtensibleAboveSixteenBits)
{
    TTempDir dir;
    TWavSaveRiffPcm saver;
    saver.SetBitsPerSample(24);
    saver.SetStereo(true);
    saver.SetExtensible(true);
    const std::string bytes = SaveRiffPcmSave(saver, dir.File("a.wav"), {{1.0f, -1.0f}});
    // The longer header is 12 bytes of RIFF start, 8 + 40 of format chunk and 8 of data chunk
    // start, so the samples begin at byte 68. One 24-bit stereo frame adds 6.
    ASSERT_EQ(bytes.size(), 68u + 6u);
    EXPECT_EQ(U32(bytes, 16), 40u);
    EXPECT_EQ(U16(bytes, 20), 0xFFFE);
    EXPECT_EQ(U16(bytes, 34), 24);
    EXPECT_EQ(U16(bytes, 38), 24);   // valid bits
    EXPECT_EQ(U32(bytes, 40), 3u);   // front left and right
    // The length is passed because the text holds zero bytes; without it the string would end at
    // the first of them.
    EXPECT_EQ(bytes.substr(44, 16),
              std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16));
    // 1.0 lies one step above the largest 24-bit value and is clipped to 0x7FFFFF, while -1.0 is
    // exactly 0x800000. Both are stored low byte first.
    EXPECT_EQ(bytes.substr(68), std::string("\xFF\xFF\x7F\x00\x00\x80", 6));
}

// A mono extensible record names the front centre speaker, as other players expect of mono;
// files that name front left (as older saves did) read as mono all the same.
TEST(WavSaveRiffPcm, MonoExtensibleIsFrontCentre)
{
    TTempDir dir;
    TWavSaveRiffPcm saver;
    saver.SetBitsPerSample(24);
    saver.SetStereo(false);
    saver.SetExtensible(true);
    std::string bytes = SaveRiffPcmSave(saver, dir.File("mono.wav"), Noise(100));
    EXPECT_EQ(U16(bytes, 20), 0xFFFE);
    EXPECT_EQ(U32(bytes, 40), 4u);
    // ffprobe only adds a check here; without it the rest of the test still runs.
    if (MissingTools({"ffprobe"}).empty()) {
        EXPECT_EQ(RunTool("ffprobe", {"-v", "error", "-show_entries", "stream=channel_layout", "-of", "csv=p=0",
                                      dir.File("mono.wav")})
                      .Out,
                  "mono\n");
    }
    // Patches the low byte of the speaker mask in the saved bytes, first with the 4 already there
    // and then with 1, so the two files differ in nothing else.
    for (const uint8_t mask : {uint8_t(4), uint8_t(1)}) {
        bytes[40] = char(mask);
        WriteFileBytes(dir.File("read.wav"), bytes);
        TWavLoadRiffPCM loader;
        ASSERT_TRUE(loader.Open(dir.File("read.wav"))) << loader.ErrorText();
        EXPECT_FALSE(loader.Stereo());
        EXPECT_EQ(loader.NumSamples(), 100);
    }
}

TEST(WavSaveRiffPcm, WidthsBetweenBytesKeepTheirValidBits)
{
    // Rounded at their own width (halves to even), clipped there, and moved to the top of the
    // container; the record says how many bits are valid, whatever Extensible says.
    struct Row {
        const char* Name;
        int Bits;
        // Bits of storage per sample: the width rounded up to whole bytes.
        uint16_t Container;
        std::string Samples;
    };
    // At 12 bits full scale is 2048: 1.0 is clipped to 2047 (0x7FF) and moved up 4 bits to 0x7FF0,
    // and -1.0 becomes 0x8000. One and a half steps round to 2, stored as 0x0020, and half a step
    // rounds to 0. The last frame, at twice full scale, clips to the same values as the first.
    const Row rows[] = {
        {"12 in 16", 12, 16, Le16(0x7FF0) + Le16(0x8000) + Le16(0x0020) + Le16(0x0000) + Le16(0x7FF0) + Le16(0x8000)},
        {"20 in 24", 20, 24,
         std::string("\xF0\xFF\x7F\x00\x00\x80\x20\x00\x00\x00\x00\x00\xF0\xFF\x7F\x00\x00\x80", 18)},
    };
    TTempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // One step at the sample's own width, 1/2048 for 12 bits. A power of two is exact in a
        // float, so the 0.5 and 1.5 steps below are true halves and really test the rounding to
        // even.
        const float step = std::ldexp(1.0f, 1 - r.Bits);
        const std::vector<TStereoSample> frames{{1.0f, -1.0f}, {1.5f * step, 0.5f * step}, {2.0f, -2.0f}};
        TWavSaveRiffPcm saver;
        saver.SetBitsPerSample(r.Bits);
        saver.SetStereo(true);
        saver.SetExtensible(false);
        const std::string bytes = SaveRiffPcmSave(saver, dir.File("v.wav"), frames);
        EXPECT_EQ(saver.BitsPerSample(), r.Bits);
        EXPECT_EQ(U32(bytes, 16), 40u);
        EXPECT_EQ(U16(bytes, 20), 0xFFFE);
        // The frame size follows the container, not the valid bits: 12-bit stereo takes 16 / 8 * 2
        // = 4 bytes.
        EXPECT_EQ(U16(bytes, 32), r.Container / 8 * 2);
        EXPECT_EQ(U16(bytes, 34), r.Container);
        EXPECT_EQ(U16(bytes, 38), r.Bits);   // valid bits
        EXPECT_EQ(bytes.substr(44, 16),
                  std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16));
        EXPECT_EQ(bytes.substr(68), r.Samples);
    }
}

TEST(WavSaveRiffPcm, MonoWritesTheLeftSideAndPadsAnOddChunk)
{
    TTempDir dir;
    TWavSaveRiffPcm saver;
    saver.SetBitsPerSample(8);
    saver.SetStereo(false);
    // Left and right differ in each frame, so writing the right side or a mix would show. In
    // unsigned 8-bit values around 128, 0.5 becomes 192 (0xC0), 0.0 becomes 0x80 and -1.0 becomes
    // 0.
    const std::string bytes = SaveRiffPcmSave(saver, dir.File("a.wav"), {{0.5f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}});
    ASSERT_EQ(bytes.size(), 44u + 3u + 1u);
    // The data size counts the 3 sample bytes without the pad; the RIFF size below is the whole
    // 48-byte file less 8.
    EXPECT_EQ(U32(bytes, 40), 3u);
    EXPECT_EQ(U32(bytes, 4), 40u);   // the pad byte counts
    EXPECT_EQ(bytes.substr(44), std::string("\xC0\x80\x00\x00", 4));
}

TEST(WavSaveRiffPcm, DitherIsReproducibleWithASeed)
{
    TTempDir dir;
    std::string first;
    for (int run = 0; run < 2; ++run) {
        // Built anew from the same seed on each pass, so both runs start from the same random
        // state. Being declared before the saver, it also outlives it.
        TArvRandom random(77);
        TWavSaveRiffPcm saver;
        saver.SetRandom(random);
        saver.SetBitsPerSample(16);
        saver.SetStereo(true);
        saver.SetDither(true);
        saver.SetDitherNoiseShaping(true);
        const std::string bytes = SaveRiffPcmSave(saver, dir.File("d.wav"), Noise(5000, 0.001f));
        if (run == 0)
            first = bytes;
        else
            EXPECT_EQ(bytes, first);
    }
}

TEST(WavSaveRiffPcm, WritesWhatTheStoreConversionsGive)
{
    std::vector<TStereoSample> frames;
    // Edge values of the conversions: full scale and beyond, exact halves of a step at 16, 8 and
    // 24 bits, values just inside full scale, a NaN and a number below the normal float range.
    // Each is stored negated on the right side.
    const float tricky[] = {1.0f,
                            -1.0f,
                            0.0f,
                            2.0f,
                            -3.0f,
                            0.5f / 32768,
                            1.5f / 32768,
                            -2.5f / 32768,
                            0.5f / 128,
                            1.5f / 8388608,
                            0.999999f,
                            -0.9999999f,
                            std::numeric_limits<float>::quiet_NaN(),
                            1e-40f};
    for (float x : tricky)
        frames.push_back({x, -x});
    for (const TStereoSample& f : NoiseFrames(5000, 1.2f, 8))
        frames.push_back(f);
    TTempDir dir;
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        TWavSaveRiffPcm saver;
        saver.SetBitsPerSample(bits);
        saver.SetStereo(true);
        // Extensible is not asked for, so the samples start right after a 44-byte header at 24 and
        // 32 bits as well.
        const std::string data = SaveRiffPcmSave(saver, dir.File("c.wav"), frames).substr(44);
        std::string expected;
        for (const TStereoSample& f : frames)
            for (float x : {f.Left, f.Right}) {
                // The 8-bit conversion gives an unsigned value around 128, the others signed ones.
                // The loop below takes the lowest bits / 8 bytes, low byte first, so 0x0123 at 16
                // bits becomes 23 01.
                const int32_t v = bits == 8    ? SampleToByte(x)
                                  : bits == 16 ? SampleToSmallInt(x)
                                  : bits == 24 ? SampleToInt24(x)
                                               : SampleToInt(x);
                for (int b = 0; b < bits / 8; ++b)
                    expected += char(v >> (8 * b));
            }
        EXPECT_EQ(data.substr(0, expected.size()), expected);
    }
}

class TNearlyFull : public TWavSaveRiffPcm {
public:
    // Sets the count of data bytes without writing them, so the size limit comes within reach of a
    // small file.
    void Fill(int64_t aBytes) { dataBytes = aBytes; }
};

TEST(WavSaveRiffPcm, RefusesToPassFourGigabytes)
{
    TTempDir dir;
    TNearlyFull saver;
    saver.SetBitsPerSample(16);
    saver.SetStereo(true);
    ASSERT_TRUE(saver.Open(dir.File("big.wav")));
    // The 36 is what the RIFF size counts besides the data under a 44-byte header. The resulting
    // count is odd, so a pad byte is due as well: nine frames (36 bytes) fit together with it,
    // while ten would use up the limit before the pad.
    saver.Fill(0xFFFFFFFFLL - 36 - 4 * 10);   // room for ten more frames, less the pad byte
    std::vector<TStereoSample> frames(20000, TStereoSample{0.1f, 0.1f});
    EXPECT_TRUE(saver.WriteSamples(frames.data(), 9));
    // These frames need 80,000 bytes where only 4 are left. The refusal must still be reported
    // after Close.
    EXPECT_FALSE(saver.WriteSamples(frames.data(), 20000));
    saver.Close();
    EXPECT_TRUE(saver.Failed());
    EXPECT_NE(saver.ErrorText().find("4 GB"), std::string::npos) << saver.ErrorText();
}

TEST(WavSaveRiffPcm, FailsWhenTheFileCannotBeCreated)
{
    TWavSaveRiffPcm saver;
    // The folder does not exist, so there is no file to create. After that the saver refuses even
    // a write of zero frames.
    EXPECT_FALSE(saver.Open("/nonexistent-folder/x.wav"));
    EXPECT_TRUE(saver.Failed());
    EXPECT_FALSE(saver.ErrorText().empty());
    EXPECT_FALSE(saver.WriteSamples(nullptr, 0));
}

// A recording rewrites its header as it goes: the file as it stands then (what a killed program
// leaves) is a whole file of the frames written so far, and writing goes on after it.
TEST(WavSaveRiffPcm, UpdatedHeaderDescribesTheFramesWrittenSoFar)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "ffprobe");
    TTempDir dir;
    TWavSaveRiffPcm saver;
    saver.SetBitsPerSample(16);
    saver.SetStereo(true);
    const std::vector<TStereoSample> frames = Noise(1500, 0.5f);
    ASSERT_TRUE(saver.Open(dir.File("growing.wav")));
    ASSERT_TRUE(saver.WriteSamples(frames.data(), 1000));
    // The samples written so far must be in the file after this call, not just counted in its
    // header, since the copy below is taken while the saver is still open.
    ASSERT_TRUE(saver.UpdateHeader()) << saver.ErrorText();
    WriteFileBytes(dir.File("left.wav"), ReadFileBytes(dir.File("growing.wav")));
    EXPECT_EQ(Ffprobe(dir.File("left.wav")).Frames, 1000);
    const std::vector<float> left = SoxReads(dir.File("left.wav"), dir.File("left.f32"));
    ASSERT_EQ(left.size(), 2000u);
    for (size_t i = 0; i < 1000; ++i)
        EXPECT_NEAR(left[2 * i], frames[i].Left, 1.0 / 32768) << i;

    // Goes on with frames 1000 to 1499. If the header update left the file position near the
    // start, these would overwrite earlier data and the size would not reach 44 + 1500 * 4 bytes.
    ASSERT_TRUE(saver.WriteSamples(frames.data() + 1000, 500));
    saver.Close();
    EXPECT_FALSE(saver.Failed()) << saver.ErrorText();
    const std::string bytes = ReadFileBytes(dir.File("growing.wav"));
    EXPECT_EQ(bytes.size(), 44u + 6000u);
    EXPECT_EQ(U32(bytes, 40), 6000u);
    EXPECT_EQ(SoxReads(dir.File("growing.wav"), dir.File("all.f32")).size(), 3000u);
}

// A write that fails half-way (the file may not grow: EFBIG, as on a full disk) leaves a
// finished file of the whole frames that reached it, and the saver says why.
TEST(WavSaveRiffPcm, AFailedWriteLeavesAFileOfTheWholeFramesThatReachedIt)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    TWavSaveRiffPcm saver;
    saver.SetBitsPerSample(16);
    saver.SetStereo(true);
    const std::vector<TStereoSample> frames = Noise(200000, 0.5f);
    ASSERT_TRUE(saver.Open(dir.File("full.wav")));
    bool wrote = true;
    {
        // The block keeps the limit in force during Close, so the saver has to finish the file
        // while it still cannot grow. The limit object is gone before sox writes its floats, which
        // take 599,912 bytes, more than the limit.
        const TFileSizeLimit limit(300001);   // no whole frame ends there
        ASSERT_TRUE(limit.Set());
        // Stops at the first refused write. All the frames together would take 800,000 bytes, so
        // the limit is met on the way.
        for (size_t i = 0; i < frames.size() && wrote; i += 1000)
            wrote = saver.WriteSamples(frames.data() + i, 1000);
        saver.Close();
    }
    EXPECT_FALSE(wrote);
    EXPECT_TRUE(saver.Failed());
    EXPECT_NE(saver.ErrorText().find(std::strerror(EFBIG)), std::string::npos) << saver.ErrorText();
    const std::string bytes = ReadFileBytes(dir.File("full.wav"));
    // The 299,956 data bytes are exactly 74,989 frames, so the file ends at byte 300,000 and the
    // one further byte under the limit is not kept.
    EXPECT_EQ(bytes.size(), 300000u - (300000u - 44u) % 4u);
    EXPECT_EQ(U32(bytes, 40), bytes.size() - 44u);
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8u);
    const std::vector<float> read = SoxReads(dir.File("full.wav"), dir.File("full.f32"));
    ASSERT_EQ(read.size(), (bytes.size() - 44u) / 2);
    for (size_t i = 0; i < read.size() / 2; i += 97)
        EXPECT_NEAR(read[2 * i + 1], frames[i].Right, 1.0 / 32768) << i;
}

struct WidthCase {
    const char* Name;
    int Bits;
    bool Extensible;
    bool Stereo;
    // Bits that each sample takes up in the file. The outside tools report this number, while our
    // loader reports Bits.
    int Container;
    const char* SoxEncoding;   // soxi -e; none where sox does not read valid bits below the container
};

class WavSaveRiffPcmTools : public testing::TestWithParam<WidthCase> {};

// Compares two readings of one file: the tool's samples with conversions computed here, then the
// loader's with the tool's. A null SoxEncoding sends the reading to ffmpeg and leaves out the soxi
// checks.
TEST_P(WavSaveRiffPcmTools, ToolsReadTheFormatAndTheSamples)
{
    const WidthCase& c = GetParam();
    ARV_SKIP_UNLESS_TOOLS("sox", "ffprobe", "ffmpeg");
    TTempDir dir;
    const std::string file = dir.File("ours.wav");
    TWavSaveRiffPcm saver;
    saver.SetBitsPerSample(c.Bits);
    saver.SetStereo(c.Stereo);
    saver.SetExtensible(c.Extensible);
    saver.SetFrequency(48000);
    const std::vector<TStereoSample> frames = Noise(20001);
    SaveRiffPcmSave(saver, file, frames);
    EXPECT_EQ(saver.BlockAlign(), c.Container / 8 * (c.Stereo ? 2 : 1));

    const TProbe probe = Ffprobe(file);
    EXPECT_EQ(probe.Rate, 48000);
    EXPECT_EQ(probe.Channels, c.Stereo ? 2 : 1);
    EXPECT_EQ(probe.Frames, 20001);
    EXPECT_EQ(probe.Bits, c.Container);
    std::vector<float> theirs;
    if (c.SoxEncoding) {
        EXPECT_EQ(Soxi("-b", file), std::to_string(c.Container));
        EXPECT_EQ(Soxi("-r", file), "48000");
        EXPECT_EQ(Soxi("-c", file), c.Stereo ? "2" : "1");
        EXPECT_EQ(Soxi("-s", file), "20001");
        EXPECT_EQ(Soxi("-e", file), c.SoxEncoding);
        theirs = SoxReads(file, dir.File("s.f32"));
    } else {
        theirs = FfmpegReadsFloat(file, dir.File("f.f32"));
    }

    // The samples are the plain conversion at the sample's width.
    const size_t channels = c.Stereo ? 2 : 1;
    ASSERT_EQ(theirs.size(), frames.size() * channels);
    // Widths that are not whole bytes are rounded here, halves to even, clipped one step below
    // full scale at the top and scaled back: at 12 bits 0.9 gives 1843.2, so 1843 / 2048. For the
    // other widths Bits equals Container, and the shared conversions give the value.
    auto expected = [&](float x) -> double {
        if (c.Bits % 8 != 0) {
            const double full = std::ldexp(1.0, c.Bits - 1);
            return std::clamp(std::nearbyint(double(x) * full), -full, full - 1) / full;
        }
        switch (c.Container) {
        case 8:
            return (SampleToByte(x) - 128) / 128.0;
        case 16:
            return SampleToSmallInt(x) / 32768.0;
        case 24:
            return SampleToInt24(x) / 8388608.0;
        default:
            return SampleToInt(x) / 2147483648.0;
        }
    };
    // Keeps only the largest difference, so a wrong file gives one failure and not one per frame.
    double worst = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        worst = std::max(worst, std::abs(theirs[i * channels] - expected(frames[i].Left)));
        if (c.Stereo)
            worst = std::max(worst, std::abs(theirs[i * channels + 1] - expected(frames[i].Right)));
    }
    EXPECT_LT(worst, 1e-6);

    // Our loader reads the width back, and the same samples.
    TWavLoadRiffPCM loader;
    ASSERT_TRUE(loader.Open(file));
    EXPECT_EQ(loader.BitsPerSample(), c.Bits);
    const std::vector<TStereoSample> ours = ReadAll(loader);
    ASSERT_EQ(ours.size(), frames.size());
    EXPECT_NEAR(ours[777].Left, theirs[777 * channels], 1e-6);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Widths, WavSaveRiffPcmTools,
                         testing::Values(WidthCase{"Unsigned8", 8, false, true, 8, "Unsigned Integer PCM"},
                                         WidthCase{"Bits12", 12, false, true, 16, nullptr},
                                         WidthCase{"Bits16Mono", 16, false, false, 16, "Signed Integer PCM"},
                                         WidthCase{"Bits20Extensible", 20, true, true, 24, nullptr},
                                         WidthCase{"Bits24", 24, false, true, 24, "Signed Integer PCM"},
                                         WidthCase{"Bits24Extensible", 24, true, true, 24, "Signed Integer PCM"},
                                         WidthCase{"Bits32", 32, false, true, 32, "Signed Integer PCM"},
                                         WidthCase{"Bits32Extensible", 32, true, false, 32, "Signed Integer PCM"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
