/*
 * Writes ARV files with the PCM and the ADPCM saver, then checks them in two ways: byte by byte
 * against the 128-byte header and the block layout, and by reading them back through the loaders.
 * The Save helper takes a saver through Open, writing and Close, so a test makes its settings
 * before calling it. Other tests cover ID3 tags around the audio, rates the 16-bit header field
 * cannot hold, a device that refuses writes, and seeking inside and across blocks.
 */
#include "audiofiles/AdpcmCodec.h"
#include "audiofiles/WavLoadArvAdPcm.h"
#include "audiofiles/WavLoadRiffPcm.h"
#include "audiofiles/WavSaveArvAdPcm.h"
#include "audiofiles/WavSaveRiffPcm.h"

#include "WavTestFiles.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// Close comes before the check of Failed because data still buffered is written out there, and
// that can fail too. An ASSERT in here ends only this helper, not the test that called it.
template <class TSaver>
void Save(TSaver& aSaver, const std::string& aFile, const std::vector<TStereoSample>& aFrames, bool aOneByOne = false)
{
    ASSERT_TRUE(aSaver.Open(aFile)) << aSaver.ErrorText();
    if (aOneByOne) {
        for (const TStereoSample& f : aFrames)
            ASSERT_TRUE(aSaver.WriteSample(f));
    } else {
        ASSERT_TRUE(aSaver.WriteSamples(aFrames.data(), int64_t(aFrames.size())));
    }
    aSaver.Close();
    ASSERT_FALSE(aSaver.Failed()) << aSaver.ErrorText();
}

struct PcmCase {
    const char* Name;
    int Bits;
    bool Stereo;
    bool OneByOne;
};
class ArvPcmRoundTrip : public testing::TestWithParam<PcmCase> {};

// The payload is a RIFF data chunk's PCM: the same bytes our WAVE saver writes, read back as the
// WAVE loader reads them.
TEST_P(ArvPcmRoundTrip, PayloadIsTheWaveDataAndReadsBack)
{
    const PcmCase& c = GetParam();
    TTempDir dir;
    const std::vector<TStereoSample> frames = NoiseFrames(40000, 0.9f, 11);
    TWavSaveArvPcm arv;
    arv.SetBitsPerSample(c.Bits);
    arv.SetStereo(c.Stereo);
    arv.SetFrequency(48000);
    Save(arv, dir.File("a.arv"), frames, c.OneByOne);
    TWavSaveRiffPcm riff;
    riff.SetBitsPerSample(c.Bits);
    riff.SetStereo(c.Stereo);
    Save(riff, dir.File("a.wav"), frames);

    // Stereo24, for example, has 24 / 8 * 2 = 6 bytes per frame, so its file is 128 + 40000 * 6 =
    // 240128 bytes long.
    const int frameBytes = c.Bits / 8 * (c.Stereo ? 2 : 1);
    const std::string a = ReadFileBytes(dir.File("a.arv"));
    const std::string w = ReadFileBytes(dir.File("a.wav"));
    ASSERT_EQ(a.size(), 128 + frames.size() * size_t(frameBytes));
    // The WAVE data is taken from the end of its file, so the length of its header does not
    // matter. That needs data with an even byte count, which 40000 frames always give: RIFF puts a
    // pad byte behind an odd chunk.
    EXPECT_EQ(a.substr(128), w.substr(w.size() - frames.size() * size_t(frameBytes)));
    // From byte 16 on: format, channels, rate, bits, bytes per block, frames per block, then the
    // frame count in 32 bits. For PCM a block is one frame.
    EXPECT_EQ(U16(a, 16), 1);
    EXPECT_EQ(U16(a, 18), c.Stereo ? 2 : 1);
    EXPECT_EQ(U16(a, 20), 48000);
    EXPECT_EQ(U16(a, 22), c.Bits);
    EXPECT_EQ(U16(a, 24), frameBytes);
    EXPECT_EQ(U16(a, 26), 1);
    EXPECT_EQ(U32(a, 28), frames.size());

    TWavLoadArvPcm loader;
    ASSERT_TRUE(loader.Open(dir.File("a.arv"))) << loader.ErrorText();
    EXPECT_EQ(loader.Frequency(), 48000);
    EXPECT_EQ(loader.BitsPerSample(), c.Bits);
    TWavLoadRiffPCM wave;
    ASSERT_TRUE(wave.Open(dir.File("a.wav")));
    const std::vector<TStereoSample> mine = ReadAll(loader), theirs = ReadAll(wave);
    ASSERT_EQ(mine.size(), frames.size());
    for (size_t i = 0; i < mine.size(); ++i)
        ASSERT_TRUE(mine[i].Left == theirs[i].Left && mine[i].Right == theirs[i].Right) << "frame " << i;
}

// Each width gets both ways of writing, and so does each layout, without running all sixteen
// combinations.
INSTANTIATE_TEST_SUITE_P(Widths, ArvPcmRoundTrip,
                         testing::Values(PcmCase{"Mono8", 8, false, false}, PcmCase{"Stereo8", 8, true, true},
                                         PcmCase{"Mono16", 16, false, true}, PcmCase{"Stereo16", 16, true, false},
                                         PcmCase{"Mono24", 24, false, false}, PcmCase{"Stereo24", 24, true, true},
                                         PcmCase{"Mono32", 32, false, true}, PcmCase{"Stereo32", 32, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(WavSaveArv, ThreeMonoFramesWithoutTags)
{
    TTempDir dir;
    TWavSaveArvPcm saver;
    saver.SetBitsPerSample(16);
    Save(saver, dir.File("a.arv"), {{0.5f, 0}, {-0.5f, 0}, {0.25f, 0}});
    const std::string b = ReadFileBytes(dir.File("a.arv"));
    ASSERT_EQ(b.size(), 128u + 6);
    EXPECT_EQ(b.substr(0, 16), std::string("AURIVESTRA\0\0\0\0\0\0", 16));
    EXPECT_EQ(U32(b, 28), 3u);
    EXPECT_EQ(U16(b, 24), 2);
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(b.substr(32, 92), std::string(92, '\0'));
    EXPECT_EQ(b.substr(124, 4), std::string("\0\0\0\1", 4));
    // Mono PCM stores the left side alone: 0.5 * 32768 = 0x4000, where the mean with the silent
    // right side would be 0x2000.
    EXPECT_EQ(U16(b, 128), 0x4000);
}

TEST(WavSaveArv, TagsInFrontAndBehindAreReadBack)
{
    TTempDir dir;
    const std::string file = dir.File("tagged.arv");
    TWavSaveArvPcm saver;
    saver.SetBitsPerSample(16);
    saver.SetStereo(true);
    saver.ID3v2().SetEnabled(true);
    saver.ID3v2().SetTitle("Morning");
    saver.ID3v2().SetArtist("Quartet");
    saver.ID3v1().SetEnabled(true);
    saver.ID3v1().SetTitle("Morning v1");
    saver.ID3v1().SetYear("1999");
    const std::vector<TStereoSample> frames = NoiseFrames(3000, 0.5f, 2);
    Save(saver, file, frames);
    const std::string b = ReadFileBytes(file);
    // An ID3v2 block of 512 bytes, the header, 3000 frames of 4 bytes and an ID3v1 tag of 128
    // bytes: 12768 in all.
    ASSERT_EQ(b.size(), 512u + 128 + 3000 * 4 + 128);
    EXPECT_EQ(b.substr(0, 3), "ID3");
    EXPECT_EQ(b.substr(512, 10), "AURIVESTRA");
    EXPECT_EQ(b.substr(b.size() - 128, 3), "TAG");

    TWavLoadArvPcm loader;
    ASSERT_TRUE(loader.Open(file)) << loader.ErrorText();
    EXPECT_EQ(loader.DataOffset(), 640);
    EXPECT_EQ(loader.Version(), 0x01000000u);
    EXPECT_TRUE(loader.ID3v2().Enabled());
    EXPECT_EQ(loader.ID3v2().Title(), "Morning");
    EXPECT_EQ(loader.ID3v2().Artist(), "Quartet");
    EXPECT_TRUE(loader.ID3v1().Enabled());
    EXPECT_EQ(loader.ID3v1().Title(), "Morning v1");
    // The ID3v1 tag must not be taken for audio, or its 128 bytes would add 32 frames.
    EXPECT_EQ(ReadAll(loader).size(), frames.size());

    if (!HaveTool("id3v2"))
        GTEST_SKIP() << "id3v2 not installed";
    const TToolResult listed = RunTool("id3v2", {"-l", file});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err;
    EXPECT_NE(listed.Out.find("Morning v1"), std::string::npos) << listed.Out;
    EXPECT_NE(listed.Out.find("1999"), std::string::npos) << listed.Out;
    EXPECT_NE(listed.Out.find("TIT2"), std::string::npos) << listed.Out;
    EXPECT_NE(listed.Out.find("Quartet"), std::string::npos) << listed.Out;
}

TEST(WavSaveArv, AnEmptyEnabledID3v2StillFillsABlock)
{
    TTempDir dir;
    TWavSaveArvAdPcm saver;
    saver.ID3v2().SetEnabled(true);
    Save(saver, dir.File("a.arv"), {{0.1f, 0.1f}});
    EXPECT_EQ(saver.TagOffset(), 0);   // back to 0 once closed
    const std::string b = ReadFileBytes(dir.File("a.arv"));
    ASSERT_EQ(b.size(), 512u + 128 + 1024);
    EXPECT_EQ(b.substr(512, 10), "AURIVESTRA");
}

TEST(WavSaveArv, RatesTheHeaderCannotHoldAreRefused)
{
    TTempDir dir;
    // 65536 is the first rate that does not fit the 16-bit field; 65535 below is the last that
    // does.
    for (int32_t rate : {65536, 96000, 192000}) {
        TWavSaveArvPcm saver;
        saver.SetBitsPerSample(16);
        saver.SetFrequency(rate);
        EXPECT_FALSE(saver.Open(dir.File("hi.arv")));
        EXPECT_TRUE(saver.Failed());
        EXPECT_NE(saver.ErrorText().find("65,535"), std::string::npos) << saver.ErrorText();
        EXPECT_FALSE(std::filesystem::exists(dir.File("hi.arv")));
    }
    TWavSaveArvAdPcm saver;
    saver.SetFrequency(65535);
    Save(saver, dir.File("edge.arv"), {{0.1f, 0.1f}});
    TWavLoadArvAdPcm loader;
    ASSERT_TRUE(loader.Open(dir.File("edge.arv")));
    EXPECT_EQ(loader.Frequency(), 65535);
}

TEST(WavSaveArv, AFailedFinishIsReported)
{
    // /dev/full is a Linux device on which every write fails for lack of space; systems without it
    // skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to write to";
    for (bool adpcm : {false, true}) {
        std::unique_ptr<TWavSaveArv> saver;
        if (adpcm)
            saver = std::make_unique<TWavSaveArvAdPcm>();
        else
            saver = std::make_unique<TWavSaveArvPcm>();
        saver->SetBitsPerSample(16);
        ASSERT_TRUE(saver->Open("/dev/full"));   // the header waits in the buffer
        // 100 mono frames are so few that they stay in the buffer, or in an unfinished ADPCM
        // block, so WriteSamples succeeds and the error comes up only in Close.
        const std::vector<TStereoSample> frames = NoiseFrames(100, 0.5f, 1);
        EXPECT_TRUE(saver->WriteSamples(frames.data(), 100));
        saver->Close();
        EXPECT_TRUE(saver->Failed()) << (adpcm ? "ADPCM" : "PCM");
        EXPECT_FALSE(saver->ErrorText().empty());
    }
}

TEST(WavSaveArv, AdpcmFileLayout)
{
    TTempDir dir;
    TWavSaveArvAdPcm saver;
    saver.SetStereo(true);
    saver.SetFrequency(22050);
    saver.SetBitsPerSample(24);   // ADPCM is always 4 bits
    // A stereo block holds 1019 frames, so 1020 need a second block for the last one alone: 2 *
    // 1024 bytes.
    const std::vector<TStereoSample> frames = NoiseFrames(1020, 0.5f, 4);
    Save(saver, dir.File("a.arv"), frames);
    const std::string b = ReadFileBytes(dir.File("a.arv"));
    ASSERT_EQ(b.size(), 128u + 2048);
    EXPECT_EQ(U16(b, 16), 2);
    EXPECT_EQ(U16(b, 22), 4);
    EXPECT_EQ(U16(b, 24), 1024);
    EXPECT_EQ(U16(b, 26), 1019);
    EXPECT_EQ(U32(b, 28), 1020u);
    EXPECT_EQ(b[128], 0);   // the first block starts from index 0
    EXPECT_EQ(b[129], 0);
    // The second block holds one frame and silence behind it.
    std::array<uint8_t, AdpcmBlockBytes> block;
    std::memcpy(block.data(), b.data() + 128 + 1024, 1024);
    std::array<int16_t, 2 * AdpcmStereoFrames> pcm{};
    ASSERT_TRUE(AdpcmDecodeStereoBlock(block, pcm));
    // The first frame of a block is stored as plain 16-bit values, so it comes back exactly,
    // unlike the nibble-coded frames after it.
    EXPECT_EQ(pcm[0], SampleToSmallInt(frames[1019].Left));
    EXPECT_EQ(pcm[1], SampleToSmallInt(frames[1019].Right));
}

// Each block starts from the step indices the decoder holds at the end of the block before it.
TEST(WavSaveArv, AdpcmCarriesIndicesAcrossBlocks)
{
    TTempDir dir;
    for (bool stereo : {false, true}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        TWavSaveArvAdPcm saver;
        saver.SetStereo(stereo);
        Save(saver, dir.File("a.arv"), NoiseFrames(9000, 0.7f, 8), true);
        const std::string b = ReadFileBytes(dir.File("a.arv"));
        const size_t blocks = (b.size() - 128) / 1024;
        ASSERT_EQ(size_t(AdpcmDataSize(9000, stereo)), blocks * 1024);
        // Both states outlive the loop body: at the top of block k they hold what decoding block k
        // - 1 ended with.
        TAdpcmState l{}, r{};
        for (size_t k = 0; k < blocks; ++k) {
            const auto* p = reinterpret_cast<const uint8_t*>(b.data() + 128 + k * 1024);
            if (k == 0) {
                EXPECT_EQ(p[0], 0);
            } else {
                EXPECT_EQ(p[0], l.Index) << "block " << k;
                if (stereo) {
                    EXPECT_EQ(p[1], r.Index) << "block " << k;
                }
            }
            // Decoding restarts from the index the block itself names. The other value may be 0,
            // as only Index is compared and the nibbles alone move it.
            l = {p[0], 0};
            r = {stereo ? p[1] : 0, 0};
            if (stereo) {
                // Six head bytes come first, then one byte per frame with left in the low nibble
                // and right in the high one; frame 1 is byte 6.
                for (int f = 1; f < AdpcmStereoFrames; ++f) {
                    AdpcmDecodeNibble(p[5 + f] & 15, l);
                    AdpcmDecodeNibble(p[5 + f] >> 4, r);
                }
            } else {
                // Three head bytes come first, then two frames per byte, low nibble first: i = 1
                // and 2 are the halves of byte 3, i = 3 opens byte 4.
                for (int i = 1; i < AdpcmMonoFrames; ++i)
                    AdpcmDecodeNibble((i - 1) % 2 == 0 ? p[3 + (i - 1) / 2] & 15 : p[3 + (i - 1) / 2] >> 4, l);
            }
        }
    }
}

TEST(WavLoadArvAdPcm, ReadsCloseToTheSourceAndSeeksInsideBlocks)
{
    TTempDir dir;
    for (bool stereo : {false, true}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        std::vector<TStereoSample> frames(10000);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = {0.6f * std::sin(float(i) * 0.031f), 0.4f * std::sin(float(i) * 0.017f + 1.0f)};
        TWavSaveArvAdPcm saver;
        saver.SetStereo(stereo);
        saver.SetFrequency(32000);
        Save(saver, dir.File("a.arv"), frames);
        TWavLoadArvAdPcm loader;
        ASSERT_TRUE(loader.Open(dir.File("a.arv"))) << loader.ErrorText();
        EXPECT_EQ(loader.NumSamples(), 10000);
        EXPECT_EQ(loader.Frequency(), 32000);
        const std::vector<TStereoSample> all = ReadAll(loader);
        ASSERT_EQ(all.size(), frames.size());
        EXPECT_GT(SnrDb(Side(frames, false), Side(all, false)), 25.0);
        if (stereo)
            EXPECT_GT(SnrDb(Side(frames, true), Side(all, true)), 25.0);
        else
            EXPECT_EQ(Side(all, false), Side(all, true));

        const int64_t perBlock = stereo ? 1019 : 2042;
        // The middle of a block, a point in the fourth block, a jump back near the start, the last
        // frame of a block and the last frame of the file. Reading 1500 frames from the middle of
        // the first block crosses its end in both layouts.
        for (const int64_t at : {perBlock / 2, 3 * perBlock + 7, int64_t(5), perBlock - 1, int64_t(9999)}) {
            loader.SetPosition(at);
            std::vector<TStereoSample> piece(size_t(std::min<int64_t>(1500, 10000 - at)));
            ASSERT_EQ(loader.ReadSamples(piece.data(), int64_t(piece.size())), int64_t(piece.size()));
            // An ADPCM frame depends on the ones before it in its block, so a seek that skipped
            // them would give other values than the run from the start.
            for (size_t i = 0; i < piece.size(); ++i)
                ASSERT_TRUE(piece[i].Left == all[size_t(at) + i].Left && piece[i].Right == all[size_t(at) + i].Right)
                    << "from " << at << ", frame " << i;
        }
        // At the end ReadSample overwrites the frame with silence, while ReadSamples reports that
        // it read nothing.
        loader.SetPosition(10000);
        TStereoSample f{1, 1};
        loader.ReadSample(f);
        EXPECT_EQ(f.Left, 0.0f);
        EXPECT_EQ(loader.ReadSamples(&f, 1), 0);
    }
}

TEST(WavLoadArvPcm, TwentyFourBitStereoAcrossACacheBlock)
{
    TTempDir dir;
    const std::vector<TStereoSample> frames = NoiseFrames(6000, 0.8f, 6);
    TWavSaveArvPcm saver;
    saver.SetBitsPerSample(24);
    saver.SetStereo(true);
    Save(saver, dir.File("a.arv"), frames);
    TWavLoadArvPcm loader;
    ASSERT_TRUE(loader.Open(dir.File("a.arv")));
    const std::vector<TStereoSample> all = ReadAll(loader);
    // One frame at a time over the seam: 2,730 frames fill a block of 16,380 bytes.
    loader.SetPosition(2728);
    for (size_t i = 2728; i < 2733; ++i) {
        TStereoSample f;
        loader.ReadSample(f);
        EXPECT_TRUE(f.Left == all[i].Left && f.Right == all[i].Right) << "frame " << i;
        EXPECT_NEAR(f.Left, frames[i].Left, 1e-6);
    }
    // 7000 lies past the 6000 frames; the position is accepted and reads behave as at the end.
    loader.SetPosition(7000);
    TStereoSample f{1, 1};
    EXPECT_EQ(loader.ReadSamples(&f, 1), 0);
    loader.ReadSample(f);
    EXPECT_TRUE(f.Left == 0.0f && f.Right == 0.0f);
    const std::unique_ptr<TWavLoad> second = loader.Clone();
    ASSERT_NE(second, nullptr);
    // The clone starts at frame 0 whatever the position of the loader it came from, and reads the
    // whole file by itself.
    EXPECT_EQ(second->GetPosition(), 0);
    EXPECT_EQ(ReadAll(*second).size(), frames.size());
}

}   // namespace
