#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/WavLoadArvAdPcm.h"
#include "audiofiles/WavSaveArvAdPcm.h"

#include "WavTestFiles.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

void Put16(std::string& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void Put32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Good files of both payloads, written by our savers, as the damage starts from them.
std::string GoodFile(const TTempDir& aDir, bool aAdpcm, bool aTags)
{
    const std::string file = aDir.File(aAdpcm ? "good-adpcm.arv" : "good-pcm.arv");
    std::unique_ptr<TWavSaveArv> saver;
    if (aAdpcm)
        saver = std::make_unique<TWavSaveArvAdPcm>();
    else
        saver = std::make_unique<TWavSaveArvPcm>();
    saver->SetStereo(true);
    saver->SetBitsPerSample(16);
    saver->ID3v1().SetEnabled(aTags);
    saver->ID3v1().SetTitle("tail");
    const std::vector<TStereoSample> frames = NoiseFrames(3000, 0.5f, 3);   // ADPCM: 3 blocks
    EXPECT_TRUE(saver->Open(file));
    EXPECT_TRUE(saver->WriteSamples(frames.data(), int64_t(frames.size())));
    saver->Close();
    EXPECT_FALSE(saver->Failed());
    return ReadFileBytes(file);
}

struct DamageCase {
    const char* Name;
    bool Adpcm;
    std::function<void(std::string&)> Damage;
    int64_t Frames;    // what opens; 0: refused
    const char* Why;   // a piece of the reason (also of an open in part); "" for none
};

class ArvDamagedFile : public testing::TestWithParam<DamageCase> {};

TEST_P(ArvDamagedFile, IsRefusedOrReadSafely)
{
    const DamageCase& c = GetParam();
    TTempDir dir;
    std::string bytes = GoodFile(dir, c.Adpcm, false);
    c.Damage(bytes);
    const std::string file = dir.File("damaged.arv");
    WriteFileBytes(file, bytes);
    TOpenedDocument doc;
    const int8_t result = doc.Open(file);
    EXPECT_NE(doc.Why.find(c.Why), std::string::npos) << doc.Why;
    if (c.Frames == 0) {
        EXPECT_EQ(result, OpenNoLoader);
        EXPECT_EQ(doc.Loader, nullptr);
        EXPECT_FALSE(doc.Why.empty());
        return;
    }
    ASSERT_EQ(result, OpenOk) << doc.Why;
    EXPECT_EQ(doc.Wav.FileType, FileTypeArv);
    EXPECT_EQ(doc.Wav.FileFormat, c.Adpcm ? 2 : 1);
    TWavLoad& loader = *doc.Loader;
    EXPECT_EQ(loader.NumSamples(), c.Frames);
    EXPECT_EQ(int64_t(ReadAll(loader).size()), c.Frames);
    loader.SetPosition(c.Frames - 1);
    TStereoSample f;
    EXPECT_EQ(loader.ReadSamples(&f, 1), 1);
}

const auto Cut = [](size_t n) { return [n](std::string& b) { b.resize(n); }; };

INSTANTIATE_TEST_SUITE_P(
    Table, ArvDamagedFile,
    testing::Values(
        DamageCase{"Intact", false, [](std::string&) {}, 3000, ""},
        DamageCase{"IntactAdpcm", true, [](std::string&) {}, 3000, ""},
        DamageCase{"EmptyFile", false, Cut(0), 0, "not an Aurivestra"},
        DamageCase{"HeaderCutShort", false, Cut(100), 0, "not an Aurivestra"},
        DamageCase{"MagicWithTextBehind", false, [](std::string& b) { b.replace(10, 3, "XYZ"); }, 0,
                   "not an Aurivestra"},
        DamageCase{"OtherMagic", false, [](std::string& b) { b[0] = 'B'; }, 0, "not an Aurivestra"},
        DamageCase{"UnfinishedSave", false, [](std::string& b) { Put32(b, 28, 0); }, 0, "no audio"},
        DamageCase{"NegativeFrameCount", false, [](std::string& b) { Put32(b, 28, 0x80000000u); }, 0, "no audio"},
        DamageCase{"NoChannels", false, [](std::string& b) { Put16(b, 18, 0); }, 0, "0 channels"},
        DamageCase{"SixChannels", false, [](std::string& b) { Put16(b, 18, 6); }, 0, "6 channels"},
        DamageCase{"RateZero", false, [](std::string& b) { Put16(b, 20, 0); }, 0, "0 Hz"},
        DamageCase{"TwelveBits", false, [](std::string& b) { Put16(b, 22, 12); }, 0, "12 bits"},
        DamageCase{"FrameSizeWrong", false, [](std::string& b) { Put16(b, 24, 3); }, 0, "frame size"},
        DamageCase{"FrameSizeZero", false, [](std::string& b) { Put16(b, 24, 0); }, 0, "frame size"},
        DamageCase{"UnknownFormat", false, [](std::string& b) { Put16(b, 16, 9); }, 0, "format 9"},
        DamageCase{"PcmHeaderSaysZod", false, [](std::string& b) { Put16(b, 16, 3); }, 0, "ZOD fields"},
        DamageCase{"PcmCutMidway", false, Cut(128 + 4 * 1000 + 3), 1000, "cut off"},
        DamageCase{"PcmCutBeforeItsFirstFrame", false, Cut(128 + 3), 0, "cut off"},
        DamageCase{"PcmCountsMoreThanItHolds", false, [](std::string& b) { Put32(b, 28, 2'000'000'000); }, 3000,
                   "cut off"},
        // A killed recording's header counts the frames up to its last update, and has no version:
        // every whole block in the file opens, and the file is said to be cut off.
        DamageCase{"RecordingNotFinished", false, [](std::string& b) { Put32(b, 28, 1000), Put32(b, 124, 0); }, 3000,
                   "did not finish"},
        DamageCase{"RecordingNotFinishedCutMidway", false,
                   [](std::string& b) { Put32(b, 28, 1000), Put32(b, 124, 0), b.resize(128 + 4 * 1500 + 2); }, 1500,
                   "did not finish"},
        DamageCase{"RecordingNotFinishedAdpcm", true, [](std::string& b) { Put32(b, 28, 1019), Put32(b, 124, 0); },
                   3 * 1019, "did not finish"},
        DamageCase{"AdpcmWrongBlockAlign", true, [](std::string& b) { Put16(b, 24, 512); }, 0, "ADPCM fields"},
        DamageCase{"AdpcmWrongBlockFrames", true, [](std::string& b) { Put16(b, 26, 2042); }, 0, "ADPCM fields"},
        DamageCase{"AdpcmWrongBits", true, [](std::string& b) { Put16(b, 22, 16); }, 0, "ADPCM fields"},
        DamageCase{"AdpcmCutInTheSecondBlock", true, Cut(128 + 1024 + 500), 1019, "cut off"},
        DamageCase{"AdpcmCutInTheFirstBlock", true, Cut(128 + 1000), 0, "cut off"},
        DamageCase{"AdpcmStepIndexOutOfRange", true, [](std::string& b) { b[128 + 1024 + 1] = char(200); }, 3000, ""},
        DamageCase{"ID3v2ClaimsTheWholeFile", false,
                   [](std::string& b) { b.insert(0, std::string("ID3\3\0\0\x7f\x7f\x7f\x7f", 10)); }, 0,
                   "not an Aurivestra"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WavLoadArv, ADamagedBlockReadsAsSilenceBetweenGoodOnes)
{
    TTempDir dir;
    std::string bytes = GoodFile(dir, true, false);
    bytes[128 + 1024] = char(128);
    WriteFileBytes(dir.File("d.arv"), bytes);
    TWavLoadArvAdPcm loader;
    ASSERT_TRUE(loader.Open(dir.File("d.arv")));
    const std::vector<TStereoSample> all = ReadAll(loader);
    ASSERT_EQ(all.size(), 3000u);
    EXPECT_NE(all[1018].Left, 0.0f);
    for (size_t i = 1019; i < 2038; ++i)
        ASSERT_EQ(all[i].Left, 0.0f) << i;
    EXPECT_NE(all[2038].Left, 0.0f);
    EXPECT_NE(loader.ErrorText().find("block 1"), std::string::npos) << loader.ErrorText();
}

// Audio whose last 128 bytes begin with "TAG" is audio when the header's count says so.
TEST(WavLoadArv, TrailingBytesThatLookLikeATagStayAudio)
{
    TTempDir dir;
    std::string bytes = GoodFile(dir, false, false);
    bytes.replace(bytes.size() - 128, 3, "TAG");
    WriteFileBytes(dir.File("t.arv"), bytes);
    TWavLoadArvPcm loader;
    ASSERT_TRUE(loader.Open(dir.File("t.arv")));
    EXPECT_EQ(loader.NumSamples(), 3000);
    EXPECT_FALSE(loader.ID3v1().Enabled());
    EXPECT_TRUE(loader.ErrorText().empty()) << loader.ErrorText();

    const std::string tagged = GoodFile(dir, false, true);
    WriteFileBytes(dir.File("v1.arv"), tagged);
    ASSERT_TRUE(loader.Open(dir.File("v1.arv")));
    EXPECT_EQ(loader.NumSamples(), 3000);
    EXPECT_TRUE(loader.ID3v1().Enabled());
    EXPECT_EQ(loader.ID3v1().Title(), "tail");
}

}   // namespace
