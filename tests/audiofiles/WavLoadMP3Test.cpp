#include "audiofiles/WavLoadMP3.h"

#include "MP3TestFiles.h"
#include "WavTestFiles.h"
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Largest difference, in 16-bit steps, between the loader's frames from First on and mpg123's
// samples; mpg123's mono samples stand for both sides.
int MaxStepsOff(const std::vector<TStereoSample>& aOurs, int64_t aFirst, const std::vector<int16_t>& aTheirs,
                int aChannels)
{
    double worst = 0;
    for (size_t i = 0; i < aOurs.size(); ++i) {
        const size_t at = size_t(aFirst + int64_t(i)) * size_t(aChannels);
        const double left = aTheirs[at], right = aTheirs[at + size_t(aChannels - 1)];
        worst = std::max({worst, std::abs(aOurs[i].Left * 32768.0 - left), std::abs(aOurs[i].Right * 32768.0 - right)});
    }
    return int(std::lrint(worst));
}

std::vector<TStereoSample> ReadAt(TWavLoad& aLoader, int64_t aFrame, int64_t aCount)
{
    std::vector<TStereoSample> frames(static_cast<size_t>(aCount));
    aLoader.SetPosition(aFrame);
    frames.resize(size_t(std::max<int64_t>(aLoader.ReadSamples(frames.data(), aCount), 0)));
    return frames;
}

// ---- files made by lame, read beside mpg123

struct LameCase {
    const char* Name;
    TMP3Source Source;
    int Kbps;   // the first frame's; 0 where the encoder chooses it
    bool Vbr;
};

void PrintTo(const LameCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class WavLoadMP3Lame : public testing::TestWithParam<LameCase> {};

// mpg123 is told to keep the information frame and the encoder's delay and padding, as the frame
// index does, so its samples line up with ours from the first one.
TEST_P(WavLoadMP3Lame, ReadsWhatMpg123DecodesAndSeeksToTheSameSamples)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    const LameCase& c = GetParam();
    const TTempDir dir;
    std::string why;
    const std::string file = MakeMP3(dir, "in.mp3", c.Source, why);
    ASSERT_FALSE(file.empty()) << why;
    const std::vector<int16_t> theirs = Mpg123Samples(file, why);
    ASSERT_FALSE(theirs.empty()) << why;

    TMP3ID3TagKeeper tags;
    TWav wav;
    InitWav(&tags, wav, "", 44100, 16, true, FileTypeRiff, 1, true);
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(file, wav, loader, &why), OpenOk) << why;
    EXPECT_EQ(wav.FileType, FileTypeMP3);
    EXPECT_EQ(wav.FileFormat, 85);
    EXPECT_TRUE(wav.HasTags);
    EXPECT_EQ(wav.Frequency, c.Source.Rate);
    EXPECT_EQ(wav.Stereo, c.Source.Channels == 2);
    EXPECT_EQ(wav.BitsPerSample, 16);
    if (c.Kbps > 0) {
        EXPECT_EQ(wav.Bitrate, c.Kbps);
    }
    EXPECT_EQ(wav.VbrMode, c.Vbr ? 4 : 0);
    EXPECT_EQ(wav.NumSamples, int64_t(theirs.size()) / c.Source.Channels);

    const std::vector<TStereoSample> straight = ReadAll(*loader);
    ASSERT_EQ(int64_t(straight.size()), wav.NumSamples);
    EXPECT_LE(MaxStepsOff(straight, 0, theirs, c.Source.Channels), 1);

    // Jumps anywhere give what the straight decode gave there.
    std::mt19937 random(11);
    for (int i = 0; i < 12; ++i) {
        const int64_t at = std::uniform_int_distribution<int64_t>(0, wav.NumSamples - 1)(random);
        const int64_t count = std::min<int64_t>(3000, wav.NumSamples - at);
        const std::vector<TStereoSample> part = ReadAt(*loader, at, count);
        ASSERT_EQ(int64_t(part.size()), count) << "at " << at;
        EXPECT_LE(MaxStepsOff(part, at, theirs, c.Source.Channels), 1) << "at " << at;
    }

    // A second reader reads the same.
    const std::unique_ptr<TWavLoad> second = loader->Clone();
    ASSERT_NE(second, nullptr);
    EXPECT_LE(MaxStepsOff(ReadAt(*second, 5000, 2000), 5000, theirs, c.Source.Channels), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WavLoadMP3Lame,
    testing::Values(LameCase{"Cbr128JointStereo44k", {44100, 2, 2.0, {"-b", "128", "-m", "j"}}, 128, false},
                    LameCase{"CbrWithoutInfoFrame", {44100, 2, 2.0, {"-b", "128", "-t"}}, 128, false},
                    LameCase{"Vbr48k", {48000, 2, 2.0, {"-V", "4"}}, 0, true},
                    LameCase{"Abr32k", {32000, 2, 2.0, {"--abr", "96"}}, 0, true},
                    LameCase{"Mono44k", {44100, 1, 2.0, {"-b", "64"}}, 64, false},
                    LameCase{"Mpeg2Stereo22k", {22050, 2, 2.0, {"-b", "64"}}, 64, false},
                    LameCase{"Mpeg25Mono8k", {8000, 1, 3.0, {"-b", "16"}}, 16, false}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
