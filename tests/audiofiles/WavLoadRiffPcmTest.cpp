/*
 * Reads integer WAV files written by sox and ffmpeg, 8 to 32 bits wide, and expects the integer
 * loader to give what sox gives. The table supplies the tool, its arguments and the expected
 * properties; one test body runs per row with a fresh loader.
 */
#include "audiofiles/WavLoadRiffPcm.h"

#include "WavTestFiles.h"

#include <gtest/gtest.h>

namespace {

class WavLoadRiffPcmTools : public testing::TestWithParam<TToolFile> {};

TEST_P(WavLoadRiffPcmTools, ReadsWhatSoxReads)
{
    TWavLoadRiffPCM loader;
    ExpectReadsAsSoxDoes(loader, GetParam());
}

// At 24 and 32 bits sox's wavpcm and wav types differ in the flag before the width. Row names
// become part of gtest's test names, so they must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, WavLoadRiffPcmTools,
    testing::Values(
        TToolFile{"Sox8Unsigned", "sox", {"-t", "wavpcm", "-b", "8", "-e", "unsigned-integer"}, false, 8, true},
        TToolFile{"Sox16", "sox", {"-t", "wavpcm", "-b", "16", "-e", "signed-integer"}, false, 16, true},
        TToolFile{"Sox16Mono", "sox", {"-t", "wavpcm", "-b", "16", "-c", "1"}, false, 16, false},
        TToolFile{"Sox24", "sox", {"-t", "wavpcm", "-b", "24"}, false, 24, true},
        TToolFile{"Sox24Extensible", "sox", {"-t", "wav", "-b", "24"}, true, 24, true},
        TToolFile{"Sox32", "sox", {"-t", "wavpcm", "-b", "32", "-e", "signed-integer"}, false, 32, true},
        TToolFile{"Sox32Extensible", "sox", {"-t", "wav", "-b", "32", "-e", "signed-integer"}, true, 32, true},
        TToolFile{"Ffmpeg8", "ffmpeg", {"-c:a", "pcm_u8"}, false, 8, true},
        TToolFile{"Ffmpeg16", "ffmpeg", {"-c:a", "pcm_s16le"}, false, 16, true},
        TToolFile{"Ffmpeg24", "ffmpeg", {"-c:a", "pcm_s24le"}, true, 24, true},
        TToolFile{"Ffmpeg32", "ffmpeg", {"-c:a", "pcm_s32le"}, true, 32, true}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
