#include "platform/MP3Decoder.h"

#include <gtest/gtest.h>

namespace {

// Frame lengths from the standard's formulas worked out by hand: 144 x bit rate / rate bytes for
// MPEG-1 layers II and III, half that for MPEG-2/2.5 layer III, 4 x (12 x bit rate / rate) for
// layer I, plus the padding slot.
struct HeaderCase {
    const char* Name;
    uint32_t Header;
    bool Valid;
    TMP3FrameInfo Expect;   // Version, Layer, Bitrate, Frequency, Channels, Length, Samples
};

void PrintTo(const HeaderCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class MP3DecoderHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(MP3DecoderHeaders, DescribeTheFrame)
{
    const HeaderCase& c = GetParam();
    TMP3FrameInfo info;
    ASSERT_EQ(mp3decInfo(c.Header, info), c.Valid);
    if (!c.Valid)
        return;
    EXPECT_EQ(info.Version, c.Expect.Version);
    EXPECT_EQ(info.Layer, c.Expect.Layer);
    EXPECT_EQ(info.Bitrate, c.Expect.Bitrate);
    EXPECT_EQ(info.Frequency, c.Expect.Frequency);
    EXPECT_EQ(info.Channels, c.Expect.Channels);
    EXPECT_EQ(info.Length, c.Expect.Length);
    EXPECT_EQ(info.Samples, c.Expect.Samples);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MP3DecoderHeaders,
    testing::Values(HeaderCase{"Mpeg1Layer3At128k44kJoint", 0xFFFB9064, true, {10, 3, 128, 44100, 2, 413, 1152}},
                    HeaderCase{"PaddingAddsOneByte", 0xFFFB9264, true, {10, 3, 128, 44100, 2, 414, 1152}},
                    HeaderCase{"Mpeg1Layer3At320k32kMono", 0xFFFBE8C4, true, {10, 3, 320, 32000, 1, 1436, 1152}},
                    HeaderCase{"Mpeg2Layer3At64k22k", 0xFFF38044, true, {20, 3, 64, 22050, 2, 204, 576}},
                    HeaderCase{"Mpeg25Layer3At32k8kMono", 0xFFE348C4, true, {25, 3, 32, 8000, 1, 284, 576}},
                    HeaderCase{"Mpeg25At11k", 0xFFE340C4, true, {25, 3, 32, 11025, 1, 204, 576}},
                    HeaderCase{"Mpeg1Layer2At192k48k", 0xFFFDA444, true, {10, 2, 192, 48000, 2, 572, 1152}},
                    HeaderCase{"Mpeg1Layer1At384k48k", 0xFFFFC444, true, {10, 1, 384, 48000, 2, 380, 384}},
                    HeaderCase{"Mpeg2Layer1At256k16k", 0xFFF7E844, true, {20, 1, 256, 16000, 2, 764, 384}},
                    HeaderCase{"FreeFormat", 0xFFFB0064, false, {}},
                    HeaderCase{"ForbiddenBitrate", 0xFFFBF064, false, {}},
                    HeaderCase{"ReservedRate", 0xFFFB9C64, false, {}},
                    HeaderCase{"ReservedVersion", 0xFFEB9064, false, {}},
                    HeaderCase{"ReservedLayer", 0xFFF99064, false, {}}, HeaderCase{"NoSync", 0xFF7B9064, false, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Restores the system's library whatever the test did to the binding.
struct TRebind {
    ~TRebind() { LoadMP3DecoderDll(); }
};

TEST(MP3DecoderBinding, AMissingLibraryRefusesInstancesWithAReason)
{
    const TRebind rebind;
    std::string why;
    ASSERT_NE(TMP3Decoder::Open(2, why), nullptr) << why;

    EXPECT_FALSE(LoadMP3DecoderDll("libmpg123-absent.so.0"));
    EXPECT_EQ(TMP3Decoder::Open(2, why), nullptr);
    EXPECT_NE(why.find("is not installed"), std::string::npos) << why;

    // Never from a folder, not even the system's own.
    EXPECT_FALSE(LoadMP3DecoderDll("/usr/lib/x86_64-linux-gnu/libmpg123.so.0"));
    EXPECT_EQ(TMP3Decoder::Open(2, why), nullptr);
    EXPECT_NE(why.find("system name only"), std::string::npos) << why;

    UnloadMP3DecoderDll();
    EXPECT_EQ(TMP3Decoder::Open(1, why), nullptr);
    EXPECT_FALSE(why.empty());

    ASSERT_TRUE(LoadMP3DecoderDll());
    EXPECT_NE(TMP3Decoder::Open(1, why), nullptr) << why;
}

TEST(MP3DecoderBinding, AnInstanceOutlivesTheUnload)
{
    const TRebind rebind;
    std::string why;
    const std::unique_ptr<TMP3Decoder> decoder = TMP3Decoder::Open(2, why);
    ASSERT_NE(decoder, nullptr) << why;
    UnloadMP3DecoderDll();
    // A frame too short to decode is refused, from a library that is still loaded.
    const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x64};
    int16_t out[2304];
    EXPECT_EQ(decoder->Process(header, out), -1);
}

}   // namespace
