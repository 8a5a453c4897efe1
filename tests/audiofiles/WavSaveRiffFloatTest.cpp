/*
 * Checks that the float saver writes samples as 32-bit floats without clipping or rounding, in
 * both the plain and the extensible header form. One test compares the exact bytes of a tiny file,
 * the other lets sox and ffprobe read longer ones. Format choices are made before Open, and the
 * file is read only after Close.
 */
#include "audiofiles/WavSaveRiffFloat.h"

#include "WavTestFiles.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

namespace {

TEST(WavSaveRiffFloat, KeepsThirtyTwoBitFloatsUnclipped)
{
    TTempDir dir;
    const std::string file = dir.File("f.wav");
    TWavSaveRiffFloat saver;
    saver.SetBitsPerSample(16);   // refused: floats stay floats
    saver.SetStereo(true);
    ASSERT_TRUE(saver.Open(file));
    EXPECT_EQ(saver.BitsPerSample(), 32);
    // Two channels of four bytes each.
    EXPECT_EQ(saver.BlockAlign(), 8);
    // Values beyond 1.0 show that nothing is clipped. All four are exact in binary, so they can be
    // compared for equality.
    const std::vector<TStereoSample> frames{{1.5f, -2.25f}, {0.125f, 0.0f}};
    ASSERT_TRUE(saver.WriteSamples(frames.data(), 2));
    saver.Close();
    const std::string bytes = ReadFileBytes(file);
    // A 44 byte header and two frames of eight bytes, with no further chunk.
    ASSERT_EQ(bytes.size(), 44u + 16u);
    // The low byte of the format tag, where 3 means IEEE float.
    EXPECT_EQ(bytes[20], 3);
    EXPECT_EQ(FloatsOf(bytes.substr(44)), (std::vector<float>{1.5f, -2.25f, 0.125f, 0.0f}));
}

TEST(WavSaveRiffFloat, ToolsReadPlainAndExtensibleFiles)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "ffprobe");
    for (bool extensible : {false, true})
        for (bool stereo : {false, true}) {
            SCOPED_TRACE(std::to_string(extensible) + std::to_string(stereo));
            TTempDir dir;
            const std::string file = dir.File("f.wav");
            TWavSaveRiffFloat saver;
            saver.SetExtensible(extensible);
            saver.SetStereo(stereo);
            saver.SetFrequency(96000);
            const std::vector<TStereoSample> frames = NoiseFrames(10001, 0.7f, 3);
            ASSERT_TRUE(saver.Open(file));
            ASSERT_TRUE(saver.WriteSamples(frames.data(), int64_t(frames.size())));
            saver.Close();
            // The extensible tag is 0xFFFE, stored low byte first. The character literals match
            // the signedness of the string's char, which a plain 0xFE might not.
            EXPECT_EQ(ReadFileBytes(file)[20], extensible ? '\xFE' : '\x03');
            EXPECT_EQ(Soxi("-e", file), "Floating Point PCM");
            EXPECT_EQ(Soxi("-r", file), "96000");
            const TProbe probe = Ffprobe(file);
            EXPECT_EQ(probe.Codec, "pcm_f32le");
            EXPECT_EQ(probe.Frames, 10001);
            const std::vector<float> theirs = SoxReads(file, dir.File("s.f32"));
            const size_t channels = stereo ? 2 : 1;
            ASSERT_EQ(theirs.size(), frames.size() * channels);
            // sox passes samples through 32-bit integers on their way.
            for (size_t i = 0; i < frames.size(); i += 997) {
                EXPECT_NEAR(theirs[i * channels], frames[i].Left, 1e-6);
                if (stereo) {
                    EXPECT_NEAR(theirs[i * channels + 1], frames[i].Right, 1e-6);
                }
            }
        }
}

}   // namespace
