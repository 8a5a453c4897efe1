/*
 * Sends sound and format records through the audio codecs and checks what comes back. The round
 * trip codes a tone block by block, passes the encoder's own format through its byte form, opens a
 * decoder on the result and measures how much of the tone survived, so the format record is tested
 * along with the samples. The other tests look codecs up by tag and feed in formats that cannot
 * work, expecting a null result and a reason in the caller's string.
 */
#include "platform/AudioCodecs.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Name becomes the suffix of the generated test's name, so it has to be unique and made of
// characters googletest accepts there.
struct CodecCase {
    const char* Name;
    uint16_t Tag;
    uint32_t Rate;
    uint16_t Channels;
    double MinSnrDb;   // what the codec keeps of a 440 Hz tone at half scale
};

class AudioCodecRoundTrip : public testing::TestWithParam<CodecCase> {};

TEST_P(AudioCodecRoundTrip, EncodesAndDecodesATone)
{
    const CodecCase& c = GetParam();
    // Only the tag, rate and channels are asked for. The block size and the rest are read back
    // from the encoder's Format().
    TWaveFormat wanted;
    wanted.FormatTag = c.Tag;
    wanted.SamplesPerSec = c.Rate;
    wanted.Channels = c.Channels;
    std::string why;
    auto encoder = TAudioEncoder::Open(wanted, why);
    ASSERT_TRUE(encoder) << why;
    const TWaveFormat& format = encoder->Format();
    EXPECT_EQ(format.FormatTag, c.Tag);
    // G.711 codes each sample by itself, so its format has blocks of one frame, while the encoder
    // may still take more frames per call. For the other codecs the two numbers must agree.
    EXPECT_EQ(format.FramesPerBlock(),
              c.Tag == WaveFormatALaw || c.Tag == WaveFormatMuLaw ? 1 : encoder->FramesPerBlock());

    const int blocks = 20;
    // A whole number of blocks leaves no partial block at the end, so the sizes below can be
    // compared exactly.
    const int64_t frames = int64_t(encoder->FramesPerBlock()) * blocks;
    const std::vector<float> tone = Sine(frames, 440, c.Rate, 0.5);
    std::vector<int16_t> pcm;
    for (float x : tone)
        for (int ch = 0; ch < c.Channels; ++ch)
            pcm.push_back(int16_t(std::lrint(x * 32767)));
    std::vector<uint8_t> coded;
    for (int b = 0; b < blocks; ++b) {
        // Counts samples over all channels, not frames, because pcm is interleaved and the offset
        // b * n is in samples too.
        const size_t n = size_t(encoder->FramesPerBlock()) * c.Channels;
        ASSERT_TRUE(encoder->EncodeBlock(std::span(pcm).subspan(b * n, n), coded));
    }
    // G.711 is left out because its BlockAlign covers one frame, not the encoder's block, so the
    // product would be too small whenever the encoder takes more than one.
    if (format.FramesPerBlock() > 1) {
        EXPECT_EQ(coded.size(), size_t(blocks) * format.BlockAlign);
    }

    // The file's record opens a decoder as a reader would get it.
    TWaveFormat stored;
    ASSERT_TRUE(TWaveFormat::FromBytes(format.Bytes(), stored));
    ASSERT_EQ(stored, format);
    auto decoder = TAudioDecoder::Open(stored, why);
    ASSERT_TRUE(decoder) << why;
    std::vector<int16_t> decoded;
    ASSERT_TRUE(decoder->Decode(coded, decoded));
    ASSERT_EQ(decoded.size(), pcm.size());
    std::vector<float> left;
    // Stepping by the channel count picks the first channel only, which leaves one value per
    // frame. That is why the skip below can be given in frames.
    for (size_t i = 0; i < decoded.size(); i += c.Channels)
        left.push_back(decoded[i] / 32768.0f);
    // Skip the first block, where adaptive codecs settle.
    const size_t skip = size_t(encoder->FramesPerBlock());
    EXPECT_GT(SineSnrDb(std::span(left).subspan(skip), 440, c.Rate), c.MinSnrDb);
}

// The required ratio follows the codec: GSM 06.10 is a speech codec and keeps far less of a
// waveform than G.711, hence 10 dB against 30.
INSTANTIATE_TEST_SUITE_P(Codecs, AudioCodecRoundTrip,
                         testing::Values(CodecCase{"ImaAdpcmMono8k", WaveFormatImaAdpcm, 8000, 1, 20},
                                         CodecCase{"ImaAdpcmStereo44k", WaveFormatImaAdpcm, 44100, 2, 25},
                                         CodecCase{"BlockAdpcmStereo44k", WaveFormatAdpcm, 44100, 2, 25},
                                         CodecCase{"ALawMono8k", WaveFormatALaw, 8000, 1, 30},
                                         CodecCase{"MuLawStereo22k", WaveFormatMuLaw, 22050, 2, 30},
                                         CodecCase{"Gsm610Mono8k", WaveFormatGsm610, 8000, 1, 10}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AudioCodecs, ListsEveryCodecWithItsFormats)
{
    const std::vector<TAudioCodecInfo> list = ListAudioCodecs();
    for (uint16_t tag : {WaveFormatAdpcm, WaveFormatALaw, WaveFormatMuLaw, WaveFormatImaAdpcm, WaveFormatGsm610}) {
        TAudioCodecInfo info;
        ASSERT_TRUE(FindAudioCodec(tag, info)) << tag;
        EXPECT_TRUE(info.CanDecode);
        EXPECT_FALSE(info.Name.empty());
        ASSERT_FALSE(info.Formats.empty()) << tag;
        for (const TAudioCodecFormat& f : info.Formats) {
            EXPECT_EQ(f.Format.FormatTag, tag);
            EXPECT_GT(f.Format.BlockAlign, 0);
            EXPECT_FALSE(f.Name.empty());
        }
    }
    TAudioCodecInfo gsm;
    ASSERT_TRUE(FindAudioCodec(WaveFormatGsm610, gsm));
    // The loop above has already asserted that GSM lists formats, so front() has an element. At
    // 320 samples per 65-byte block, 8000 Hz gives 8000 / 320 * 65 = 1625 bytes a second, which
    // the name rounds to 2 kB/s.
    EXPECT_EQ(gsm.Formats.front().Format.BlockAlign, 65);
    EXPECT_EQ(gsm.Formats.front().Name, "8,000 Hz, 0 Bit, Mono, 2 kB/s");
}

TEST(AudioCodecs, TheCodecLibraryPrintsNothingAndItsReasonReachesTheCaller)
{
    // Capturing lasts until GetCapturedStderr, so the results in between are only stored and are
    // checked afterwards. A fatal assertion here would return with stderr still captured.
    testing::internal::CaptureStderr();
    const std::vector<TAudioCodecInfo> list = ListAudioCodecs();   // tries every codec at every rate
    std::string why;
    const bool gsmAt11k = TAudioEncoder::Open({WaveFormatGsm610, 1, 11025, 0, 0, 0, {}}, why) != nullptr;
    // Garbage for a codec with state.
    auto decoder = TAudioDecoder::Open({WaveFormatAdpcm, 1, 8000, 4096, 256, 4, {}}, why);
    // The 256 bytes make exactly one block of the format above. Neither opening nor decoding has
    // to succeed; what counts is that nothing is printed.
    std::vector<int16_t> pcm;
    if (decoder)
        decoder->Decode(std::vector<uint8_t>(256, 0xFF), pcm);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(list.empty());
    EXPECT_FALSE(gsmAt11k);
    // A fresh string, because the decoder above was opened with the same why as the first GSM
    // attempt.
    std::string refused;
    TAudioEncoder::Open({WaveFormatGsm610, 1, 11025, 0, 0, 0, {}}, refused);
    EXPECT_NE(refused.find("8000"), std::string::npos) << refused;   // the library's own words
}

TEST(AudioCodecs, RefusesImpossibleFormats)
{
    struct Bad {
        const char* Name;
        TWaveFormat Format;
    };
    // Block sizes are judged against the frame: stereo mu-law takes 2 bytes a frame, so 3 bytes
    // are one and a half frames. A stereo Microsoft ADPCM block starts with 14 bytes of header,
    // which 4 bytes cannot hold.
    const Bad cases[] = {
        {"unknown tag", {0x1234, 1, 8000, 4000, 1, 8, {}}},
        {"no channels", {WaveFormatImaAdpcm, 0, 8000, 4000, 256, 4, {}}},
        {"zero block", {WaveFormatImaAdpcm, 1, 8000, 4000, 0, 4, {}}},
        {"zero rate", {WaveFormatALaw, 1, 0, 0, 1, 8, {}}},
        {"block too small for its header", {WaveFormatAdpcm, 2, 8000, 4000, 4, 4, {}}},
        {"G.711 block not a whole frame", {WaveFormatMuLaw, 2, 8000, 16000, 3, 8, {}}},
        {"G.711 block larger than a frame", {WaveFormatALaw, 1, 8000, 8000, 27759, 8, {}}},
        {"GSM declared stereo: the codec decodes mono", {WaveFormatGsm610, 2, 8000, 1625, 65, 0, {0x40, 0x01}}},
    };
    for (const Bad& b : cases) {
        // Declared anew for each row, so a reason left by an earlier row cannot satisfy the check.
        std::string why;
        EXPECT_FALSE(TAudioDecoder::Open(b.Format, why)) << b.Name;
        EXPECT_FALSE(why.empty()) << b.Name;
    }
    TWaveFormat f;
    std::vector<uint8_t> bytes = TWaveFormat{WaveFormatImaAdpcm, 1, 8000, 4055, 256, 4, {0xF9, 0x01}}.Bytes();
    bytes.pop_back();   // the extra bytes are cut short
    EXPECT_FALSE(TWaveFormat::FromBytes(bytes, f));
}

TEST(AudioCodecs, TheSoundOfContainersOpensEveryCodecTheLibraryReads)
{
    // Open and OpenAnyCodec get the same MP3 format, which shows the difference between them: the
    // first keeps to the codecs of WAVE files, the second also takes what containers carry.
    const TWaveFormat mp3{0x55, 2, 44100, 16000, 1, 0, {}};
    std::string why;
    EXPECT_FALSE(TAudioDecoder::Open(mp3, why));   // not a codec of WAVE files here
    EXPECT_TRUE(TAudioDecoder::OpenAnyCodec(mp3, why)) << why;
    TAudioCodecInfo info;
    ASSERT_TRUE(FindAudioCodec(0x55, info));
    EXPECT_TRUE(info.CanDecode);
    EXPECT_FALSE(info.CanEncode);
    // With no encoder there is nothing to offer for writing, so the format list stays empty
    // although the codec is found.
    EXPECT_TRUE(info.Formats.empty());

    // Float samples become 16-bit ones, clipped.
    auto floats = TAudioDecoder::OpenAnyCodec({WaveFormatIeeeFloat, 2, 44100, 352800, 8, 32, {}}, why);
    ASSERT_TRUE(floats) << why;
    // Two stereo frames, scaled by 32768: 0.5 gives 16384 and -0.25 gives -8192, while 1.5 would
    // give 49152 and is held at 32767.
    const float values[] = {0.5f, -0.25f, 1.5f, 0.0f};
    std::vector<uint8_t> bytes(sizeof values);
    std::memcpy(bytes.data(), values, sizeof values);
    std::vector<int16_t> pcm;
    ASSERT_TRUE(floats->Decode(bytes, pcm));
    EXPECT_EQ(pcm, (std::vector<int16_t>{16384, -8192, 32767, 0}));

    struct Bad {
        const char* Name;
        TWaveFormat Format;
    };
    // A stereo float frame takes 2 * 4 = 8 bytes, so a block of 6 cuts one in two.
    const Bad cases[] = {
        {"unknown tag", {0x1234, 1, 8000, 4000, 1, 8, {}}},
        {"float block not a whole frame", {WaveFormatIeeeFloat, 2, 44100, 352800, 6, 32, {}}},
        {"MPEG audio without channels", {0x55, 0, 44100, 16000, 1, 0, {}}},
    };
    for (const Bad& b : cases) {
        EXPECT_FALSE(TAudioDecoder::OpenAnyCodec(b.Format, why)) << b.Name;
        EXPECT_FALSE(why.empty()) << b.Name;
    }
}

}   // namespace
