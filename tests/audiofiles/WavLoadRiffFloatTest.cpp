/*
 * Checks the loader for 32-bit float WAV data in two ways: with a hand-built file of unusual bit
 * patterns, and with files that sox and ffmpeg write, which it must read as sox reads them. Each
 * test creates its own loader, so no loader state passes between them.
 */
#include "audiofiles/WavLoadRiffFloat.h"

#include "WavTestFiles.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace {

TEST(WavLoadRiffFloat, NonFiniteSamplesReadAsSilence)
{
    struct Row {
        const char* Name;
        uint32_t Bits;
        float Expected;
    };
    // NaNs and infinities have every exponent bit set, as in 0x7F800001, and are expected as 0.
    // Finite values stay as they are: 0x40000000 gives 2.0 and is not clipped to 1.0.
    const Row rows[] = {
        {"quiet NaN", 0x7FC00000, 0.0f},
        {"signalling NaN", 0x7F800001, 0.0f},
        {"negative NaN", 0xFFC00001, 0.0f},
        {"plus infinity", 0x7F800000, 0.0f},
        {"minus infinity", 0xFF800000, 0.0f},
        {"largest float", 0x7F7FFFFF, std::numeric_limits<float>::max()},
        {"smallest denormal", 0x00000001, std::numeric_limits<float>::denorm_min()},
        {"minus zero", 0x80000000, -0.0f},
        {"beyond full scale", 0x40000000, 2.0f},
    };
    std::string data;
    for (const Row& r : rows)
        data += Le32(r.Bits) + Le32(0x3F000000);   // the right side stays 0.5
    TTempDir dir;
    const std::string file = dir.File("f.wav");
    WriteFileBytes(file, RiffFile({PlainFormat(3, 2, 44100, 8, 32), "", data, ""}));
    TWavLoadRiffFloat loader;
    ASSERT_TRUE(loader.Open(file));
    const std::vector<TStereoSample> frames = ReadAll(loader);
    ASSERT_EQ(frames.size(), std::size(rows));
    for (size_t i = 0; i < frames.size(); ++i) {
        // Bits are compared because -0.0f == 0.0f holds, so a sign lost from 0x80000000 would go
        // unnoticed.
        EXPECT_EQ(std::bit_cast<uint32_t>(frames[i].Left), std::bit_cast<uint32_t>(rows[i].Expected)) << rows[i].Name;
        EXPECT_EQ(frames[i].Right, 0.5f) << rows[i].Name;
    }
}

class WavLoadRiffFloatTools : public testing::TestWithParam<TToolFile> {};

TEST_P(WavLoadRiffFloatTools, ReadsWhatSoxReads)
{
    TWavLoadRiffFloat loader;
    ExpectReadsAsSoxDoes(loader, GetParam());
    EXPECT_TRUE(loader.Float());
}

// Only the row that passes -c 1 has false as its last value.
INSTANTIATE_TEST_SUITE_P(
    Files, WavLoadRiffFloatTools,
    testing::Values(
        TToolFile{"SoxPlain", "sox", {"-t", "wavpcm", "-e", "floating-point", "-b", "32"}, false, 32, true},
        TToolFile{"SoxMono", "sox", {"-t", "wavpcm", "-e", "floating-point", "-b", "32", "-c", "1"}, false, 32, false},
        TToolFile{"FfmpegExtensible", "ffmpeg", {"-c:a", "pcm_f32le"}, true, 32, true}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
