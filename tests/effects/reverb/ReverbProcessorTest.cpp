/*
 * Feeds seeded noise to the reverb processor and checks it from outside: the two output sides
 * against each other, the stereo block call against the mono one, and the rooms' rate and delay
 * after a change. Two tests subtract the known input from the output to leave the reverberation
 * alone, which works because the default original volume passes the dry sound at its own level.
 * The table at the end takes ini text through reading, limiting, writing and reading again. No
 * processor is shared between tests, so none starts with another's tail.
 */
#include "effects/reverb/ReverbProcessor.h"

#include "effects/reverb/RoomEffectFrames.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/CacheIniFile.h"
#include "support/Signals.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Sums the squared samples of one side from aFrom on; a start at or past the end gives 0. The sum
// is not divided by the length, so two results compare fairly only over equally long stretches.
double ReverbEnergy(const std::vector<TStereoSample>& aFrames, bool aRight, size_t aFrom = 0)
{
    double sum = 0;
    for (size_t i = aFrom; i < aFrames.size(); ++i) {
        const double x = aRight ? aFrames[i].Right : aFrames[i].Left;
        sum += x * x;
    }
    return sum;
}

TReverbSettings ReadReverbText(const std::string& aText)
{
    const TIniContents contents = TIniContents::Parse(aText);
    return ReadReverbSettings(TIniContentsReader(contents, "reverb.ini"), "Reverb");
}

}   // namespace

// Cross-fed stereo: the left input's reverberation sounds on the right, the left keeps its dry
// sound alone; with mono reverb both sides carry the same reverberation of the mid signal.
TEST(ReverbProcessor, LeftOnlyInputReverberatesOnTheRightOnlyUnlessMonoReverb)
{
    const std::vector<float> noise = SeededNoise(30000, 11, 0.5f);
    const std::vector<float> silence(noise.size(), 0.0f);
    TReverbProcessor reverb;
    reverb.SetStereo(true);
    std::vector<TStereoSample> frames = RoomEffectFrames(noise, silence);
    reverb.ProcessBlock(frames);
    // Equality is exact: reverberation leaking into the left, or a dry gain other than one, would
    // break it.
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i].Left, noise[i]) << i;
    // The right had no input, so its energy is reverberation alone; a ratio above 0.01 puts it
    // less than 20 dB below the dry sound.
    EXPECT_GT(ReverbEnergy(frames, true), 0.01 * ReverbEnergy(frames, false));

    // Starting from the settings in use makes the mono switch the one difference from the first
    // pass.
    TReverbSettings mono = reverb.Settings();
    mono.MonoReverb = true;
    reverb.SetSettings(mono);
    std::vector<TStereoSample> both = RoomEffectFrames(noise, silence);
    reverb.ProcessBlock(both);
    // The left holds dry plus wet and the right wet alone, so taking the noise off the left must
    // give the right. The tolerance covers the float rounding of that sum.
    for (size_t i = 0; i < both.size(); ++i)
        ASSERT_NEAR(both[i].Left - noise[i], both[i].Right, 1e-6) << i;
    EXPECT_GT(ReverbEnergy(both, true), 0.0);
}

// A mono document: the two channels of a block and the mono face give the same mix, and the
// reverb level scales only the reverberation (-60 dB is 0.001 of what 0 dB gives).
TEST(ReverbProcessor, MonoMixesAreAlikeAndTheReverbLevelScalesOnlyTheWetPart)
{
    const std::vector<float> noise = SeededNoise(20000, 12, 0.5f);
    // Returns the reverberation alone for one level. Both processors are new on each call, so the
    // second level does not hear the tail of the first.
    const auto wet = [&](int aReverbDb) {
        TReverbProcessor reverb;
        TReverbSettings s;
        s.ReverbVolume = aReverbDb;
        reverb.SetSettings(s);
        std::vector<TStereoSample> frames = RoomEffectFrames(noise, noise);
        reverb.ProcessBlock(frames);
        std::vector<float> samples = noise;
        TReverbProcessor monoFace;
        monoFace.SetSettings(s);
        monoFace.ProcessMonoBlock(samples);
        std::vector<double> out;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].Left, frames[i].Right);
            EXPECT_EQ(frames[i].Left, samples[i]);
            out.push_back(double(frames[i].Left) - noise[i]);
        }
        return out;
    };
    const std::vector<double> loud = wet(0), quiet = wet(-60);
    double peak = 0;
    for (size_t i = 0; i < loud.size(); ++i) {
        // -60 dB is a factor of 10^(-60/20) = 0.001, so a loud sample of 0.2 must come back as
        // 0.0002.
        ASSERT_NEAR(quiet[i], loud[i] * 0.001, 1e-6) << i;
        peak = std::max(peak, std::abs(loud[i]));
    }
    // Without this, two silent outputs would pass the loop above.
    EXPECT_GT(peak, 0.01);
}

// The rooms follow the rate, the room choice and the pre-delay; a new room starts silent.
TEST(ReverbProcessor, RoomChangesRunAtTheDocumentsRateAndMoveTheDelay)
{
    TReverbProcessor reverb;
    // Set before the room changes, so that the new rooms have a rate other than 44100 to take
    // over.
    reverb.SetSampleRate(48000);
    std::vector<float> noise = SeededNoise(5000, 13);
    reverb.ProcessMonoBlock(noise);
    const int largeDelay = reverb.GetDelay();
    TReverbSettings s = reverb.Settings();
    s.Room = TReverbRoomKind::Small;
    reverb.SetSettings(s);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(reverb.Room(i).SampleRate(), 48000);
    EXPECT_NE(reverb.GetDelay(), largeDelay);
    // At 48000 the small room's first tap lies about 3264 frames back (2999 at 44100), so 4000
    // frames give old contents time to be heard.
    std::vector<float> quiet(4000, 0.0f);
    reverb.ProcessMonoBlock(quiet);
    for (const float x : quiet)
        ASSERT_EQ(x, 0.0f) << "the new room holds nothing of the old";
    s.Delay = 50;
    reverb.SetSettings(s);
    EXPECT_EQ(reverb.Room(0).PreDelay(), 50);
    EXPECT_EQ(reverb.Room(1).PreDelay(), 50);
    EXPECT_EQ(reverb.GetDelay(), reverb.Room(0).GetDelay());
}

// Text is appended to a common [Reverb] section, so an empty one means that the Typ key is
// missing.
struct ReverbTypCase {
    const char* Name;
    const char* Text;
    TReverbRoomKind Room;
};

class ReverbTyp : public testing::TestWithParam<ReverbTypCase> {};

// Typ 1 and 2 name the small and medium rooms, anything else the large one, which is written
// back as 3; the other values are held to their controls.
TEST_P(ReverbTyp, ReadsTheRoomAndHoldsTheValuesToTheControls)
{
    // Four values lie outside their ranges: 12 is held to 0, -99 to -60, 300 to 100 and -4 to 0.
    const TReverbSettings s = ReadReverbText(std::string("[Reverb]\nOriginalVolume=12\nReverbVolume=-99\n"
                                                         "Feedback=300\nDelay=-4\nMonoReverb=1\n") +
                                             GetParam().Text);
    EXPECT_EQ(s.Room, GetParam().Room);
    EXPECT_EQ(s.OriginalVolume, 0);
    EXPECT_EQ(s.ReverbVolume, -60);
    EXPECT_EQ(s.Feedback, 100);
    EXPECT_EQ(s.Delay, 0);
    EXPECT_TRUE(s.MonoReverb);

    TTempDir dir;
    TCacheIniFile ini(dir.File("out.ini"));
    WriteReverbSettings(ini, "Reverb", s);
    // The fallback 0 is not the number of a room, so a key that was not written fails here.
    EXPECT_EQ(ini.ReadInteger("Reverb", "Typ", 0), int(s.Room));
    EXPECT_EQ(ReadReverbSettings(ini, "Reverb"), s);
}

INSTANTIATE_TEST_SUITE_P(Table, ReverbTyp,
                         testing::Values(ReverbTypCase{"Small", "Typ=1", TReverbRoomKind::Small},
                                         ReverbTypCase{"Medium", "Typ=2", TReverbRoomKind::Medium},
                                         ReverbTypCase{"Zero", "Typ=0", TReverbRoomKind::Large},
                                         ReverbTypCase{"Seven", "Typ=7", TReverbRoomKind::Large},
                                         ReverbTypCase{"Missing", "", TReverbRoomKind::Large}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });
