#include "audiofiles/WavLoadRiffFloat.h"

#include "WavTestFiles.h"

#include <gtest/gtest.h>

namespace {

class WavLoadRiffFloatTools : public testing::TestWithParam<TToolFile> {};

TEST_P(WavLoadRiffFloatTools, ReadsWhatSoxReads)
{
    TWavLoadRiffFloat loader;
    ExpectReadsAsSoxDoes(loader, GetParam());
    EXPECT_TRUE(loader.Float());
}

INSTANTIATE_TEST_SUITE_P(Files, WavLoadRiffFloatTools, testing::Values(
    TToolFile{"SoxPlain", "sox", {"-t", "wavpcm", "-e", "floating-point", "-b", "32"}, false, 32, true},
    TToolFile{"SoxMono", "sox", {"-t", "wavpcm", "-e", "floating-point", "-b", "32", "-c", "1"}, false, 32, false},
    TToolFile{"FfmpegExtensible", "ffmpeg", {"-c:a", "pcm_f32le"}, true, 32, true}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
