#include "effects/echo/EchoProcessor.h"

#include "effects/reverb/RoomEffectFrames.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "support/FloatWav.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

double EchoDb(double aDb) { return std::pow(10.0, aDb / 20.0); }

// An impulse on the left at frame 0 through an echo of these settings at Rate.
std::vector<TStereoSample> EchoImpulse(const TEchoSettings& aSettings, int64_t aFrames, int aRate = 44100)
{
    TEchoProcessor echo;
    echo.SetSampleRate(aRate);
    echo.SetSettings(aSettings);
    std::vector<TStereoSample> frames(size_t(aFrames), TStereoSample{0, 0});
    frames[0].Left = 1.0f;
    echo.ProcessBlock(frames);
    return frames;
}

}   // namespace

// The defaults: line 1 (500 ms) sounds on the left and line 2 (250 ms) on the right, each
// -10 dB of the mid signal (half the impulse), repeating at half level; -90 dB is no silence.
TEST(EchoProcessor, DefaultsEchoTheMidSignalOnBothLinesAndRepeatAtHalfLevel)
{
    const std::vector<TStereoSample> out = EchoImpulse({}, 50000);
    const double g = EchoDb(-10), faint = EchoDb(-90);
    EXPECT_EQ(out[0].Left, 1.0f);
    EXPECT_EQ(out[0].Right, 0.0f);
    EXPECT_NEAR(out[11025].Right, 0.5 * g, 1e-6);
    EXPECT_NEAR(out[11025].Left, 0.5 * faint, 1e-9);
    EXPECT_NEAR(out[22050].Left, 0.5 * g + 0.25 * faint, 1e-6);
    EXPECT_NEAR(out[22050].Right, 0.25 * g + 0.5 * faint, 1e-6);
    EXPECT_NEAR(out[33075].Right, 0.125 * g, 1e-6);
    EXPECT_NEAR(out[44100].Left, 0.25 * g + 0.0625 * faint, 1e-6);
    for (const size_t i : {size_t(1), size_t(11024), size_t(11026), size_t(22049), size_t(30000)})
        EXPECT_EQ(out[i].Left + out[i].Right, 0.0f) << i;
}

// Link: the first line's echoes run on into the second, a further Delay2 later. Stereo: each
// line hears only its own channel, so a left-only input leaves line 2 silent.
TEST(EchoProcessor, LinkChainsTheLinesAndStereoKeepsTheChannelsApart)
{
    TEchoSettings link;
    link.Mode = TEchoMode::Link;
    const std::vector<TStereoSample> linked = EchoImpulse(link, 40000);
    EXPECT_EQ(linked[11025].Right, 0.0f) << "line 2 hears only line 1";
    EXPECT_NEAR(linked[22050 + 11025].Right, 0.5 * EchoDb(-10), 1e-6);

    TEchoSettings stereo;
    stereo.Mode = TEchoMode::Stereo;
    stereo.Lines[0].RVolume = -10;
    stereo.Lines[1].LVolume = -10;
    const std::vector<TStereoSample> apart = EchoImpulse(stereo, 40000);
    EXPECT_NEAR(apart[22050].Left, EchoDb(-10), 1e-6) << "line 1 takes the whole left input";
    EXPECT_NEAR(apart[22050].Right, EchoDb(-10), 1e-6);
    for (size_t i = 1; i < apart.size(); ++i) {
        if (i % 22050 != 0) {
            ASSERT_EQ(apart[i].Left + apart[i].Right, 0.0f) << "line 2 sounds at " << i;
        }
    }
}

// A mono block is the left of the frames (x, x) and leaves the stereo setting as it was; the
// -6 dB master scales everything, dry sound included.
TEST(EchoProcessor, MonoBlocksKeepTheStereoSettingAndTheMasterScalesAll)
{
    const std::vector<float> noise = SeededNoise(30000, 21, 0.5f);
    for (const bool stereo : {true, false}) {
        TEchoProcessor echo, reference;
        echo.SetStereo(stereo);
        reference.SetStereo(true);
        std::vector<float> mono = noise;
        echo.ProcessMonoBlock(mono);
        EXPECT_EQ(echo.Stereo(), stereo);
        std::vector<TStereoSample> frames = RoomEffectFrames(noise, noise);
        reference.ProcessBlock(frames);
        for (size_t i = 0; i < noise.size(); ++i)
            ASSERT_EQ(mono[i], frames[i].Left) << i;
    }
    TEchoSettings quiet;
    quiet.MasterVolume = -6;
    TEchoProcessor full, halved;
    halved.SetSettings(quiet);
    std::vector<float> a = noise, b = noise;
    full.ProcessMonoBlock(a);
    halved.ProcessMonoBlock(b);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(b[i], a[i] * EchoDb(-6), 1e-6) << i;
}

struct EchoRingCase {
    const char* Name;
    int Rate, DelayMs;
    int64_t Frames;   // where the echo sounds
};

class EchoRing : public testing::TestWithParam<EchoRingCase> {};

// The ring holds a second at any rate, and a delay of 0 ms repeats one frame later.
TEST_P(EchoRing, TheEchoSoundsAfterTheDelayAtEveryRate)
{
    const EchoRingCase& c = GetParam();
    TEchoSettings s;
    s.Mode = TEchoMode::Stereo;
    s.Lines[0] = {c.DelayMs, 0, 0, -90};
    const std::vector<TStereoSample> out = EchoImpulse(s, c.Frames + 10, c.Rate);
    for (int64_t i = 1; i < c.Frames; ++i)
        ASSERT_EQ(out[size_t(i)].Left, 0.0f) << i;
    EXPECT_EQ(out[size_t(c.Frames)].Left, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, EchoRing,
                         testing::Values(EchoRingCase{"Second96k", 96000, 1000, 96000},
                                         EchoRingCase{"Second44k", 44100, 1000, 44100},
                                         EchoRingCase{"Zero", 44100, 0, 1},
                                         EchoRingCase{"OneFrameASecond", 0, 1000, 1}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Read settings are held to the controls: delays 0..1000, feedback 0..100, levels -90..0, a
// master of -6 or 0 and a mode of 0, 1 or 2.
TEST(EchoProcessor, SettingsAreHeldToTheControls)
{
    const TIniContents contents = TIniContents::Parse("[EchoProcessor]\nMode=5\nDelay1=3000\nDelay2=-1\n"
                                                      "Feedback1=101\nFeedback2=-5\nLVolume1=4\nRVolume1=-200\n"
                                                      "LVolume2=-45\nMasterVolume=-12\n");
    const TEchoSettings s = ReadEchoSettings(TIniContentsReader(contents, "echo.ini"), "EchoProcessor");
    EXPECT_EQ(s.Mode, TEchoMode::Stereo);
    EXPECT_EQ(s.Lines[0], (TEchoLineSettings{1000, 100, 0, -90}));
    EXPECT_EQ(s.Lines[1], (TEchoLineSettings{0, 0, -45, -10}));
    EXPECT_EQ(s.MasterVolume, 0);
}

// The first repeat against ffmpeg's echo with the same delay and level: one line per channel,
// no feedback, the other line's crossing level at -90 dB.
TEST(EchoProcessor, TheFirstTapMatchesFfmpegAecho)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    TTempDir dir;
    const int64_t frames = 44100;
    const std::vector<float> left = SeededNoise(frames, 22, 0.4f), right = SeededNoise(frames, 23, 0.4f);
    std::vector<TStereoSample> input = RoomEffectFrames(left, right);
    ASSERT_TRUE(WriteStereoFloatWav(dir.File("in.wav"), 44100, input));
    const TToolResult r = RunTool("ffmpeg", {"-v", "error", "-y", "-i", dir.File("in.wav"), "-af",
                                             "aecho=1:1:250:0.316227766", "-f", "f32le", dir.File("out.raw")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string raw = ReadFileBytes(dir.File("out.raw"));
    ASSERT_GE(raw.size(), input.size() * sizeof(TStereoSample));
    std::vector<TStereoSample> theirs(input.size());
    std::memcpy(theirs.data(), raw.data(), theirs.size() * sizeof(TStereoSample));

    TEchoSettings s;
    s.Mode = TEchoMode::Stereo;
    s.Lines[0] = {250, 0, -10, -90};
    s.Lines[1] = {250, 0, -90, -10};
    TEchoProcessor echo;
    echo.SetSettings(s);
    echo.ProcessBlock(input);
    double worst = 0;
    for (size_t i = 0; i < input.size(); ++i)
        worst = std::max({worst, std::abs(double(input[i].Left) - theirs[i].Left),
                          std::abs(double(input[i].Right) - theirs[i].Right)});
    EXPECT_LT(worst, 2e-5) << "the crossing line adds at most 0.4 x 10^(-90/20)";
    EXPECT_NEAR(input[20000].Left, theirs[20000].Left, 2e-5);
}
