/*
 * Checks that WAV files written through a codec are laid out correctly and decode to the sound
 * that went in. Each test sets a format, opens the saver, writes stereo float frames and closes
 * it, and only then reads the file, since the header counts are final only after closing. The
 * results are judged by the raw header bytes, by ffprobe and sox, and by the loader for the same
 * kind of file. The saver may have to resample or mix down to mono on the way, so expected lengths
 * and levels are those of the output format.
 */
#include "audiofiles/WavLoadRiffACM.h"
#include "audiofiles/WavSaveRiffACM.h"

#include "WavTestFiles.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// MinSnrDb is the least signal-to-noise ratio the decoded tone must reach. It depends on the
// codec: 30 dB for the logarithmic ones, 25 for ADPCM, but only 10 for GSM, which is built for
// speech.
struct AcmCase {
    const char* Name;
    uint16_t Tag;
    uint32_t Rate;
    uint16_t Channels;
    const char* FfmpegCodec;
    double MinSnrDb;
};

// Takes the format from the codec's own list, because block sizes and extra bytes are the codec's
// business. It returns a value, so it reports with EXPECT and ADD_FAILURE, and a miss gives an
// empty format.
TWaveFormat FormatOf(const AcmCase& c)
{
    TAudioCodecInfo info;
    EXPECT_TRUE(FindAudioCodec(c.Tag, info));
    for (const TAudioCodecFormat& f : info.Formats)
        if (f.Format.SamplesPerSec == c.Rate && f.Format.Channels == c.Channels)
            return f.Format;
    ADD_FAILURE() << "no listed format";
    return {};
}

class WavSaveRiffACMTools : public testing::TestWithParam<AcmCase> {};

TEST_P(WavSaveRiffACMTools, ToolsDecodeWhatWeEncode)
{
    const AcmCase& c = GetParam();
    ARV_SKIP_UNLESS_TOOLS("ffprobe", "sox");
    TTempDir dir;
    const std::string file = dir.File("coded.wav");
    const TWaveFormat format = FormatOf(c);
    TWavSaveRiffACM saver;
    saver.SetFormat(44100, &format);   // fed at 44,100 Hz: resampled unless the codec runs at it
    ASSERT_TRUE(saver.Open(file)) << saver.ErrorText();
    const std::vector<float> tone = Sine(44100, 440, 44100, 0.5);
    std::vector<TStereoSample> frames;
    for (float x : tone)
        frames.push_back({x, x});
    ASSERT_TRUE(saver.WriteSamples(frames.data(), int64_t(frames.size()))) << saver.ErrorText();
    saver.Close();
    ASSERT_FALSE(saver.Failed()) << saver.ErrorText();
    // The saver counts frames at the output rate: one second fed as 44,100 frames comes to about
    // 8,000 at 8 kHz. The resampler may be off by two.
    EXPECT_NEAR(double(saver.NumSamples()), double(c.Rate), 2);

    // The header: the codec's record, then "fact" with the frame count, then whole blocks.
    const std::string bytes = ReadFileBytes(file);
    const std::vector<uint8_t> record = format.Bytes();
    const size_t f = record.size();
    // Twelve bytes of RIFF header and eight of "fmt " put the record at 20. After its f bytes come
    // "fact" at 20 + f with its count at 28 + f, then "data" at 32 + f with its size at 36 + f.
    EXPECT_EQ(U32(bytes, 16), f);
    EXPECT_EQ(bytes.substr(20, f), std::string(record.begin(), record.end()));
    EXPECT_EQ(bytes.substr(20 + f, 4), "fact");
    EXPECT_EQ(int64_t(U32(bytes, 28 + f)), saver.NumSamples());
    EXPECT_EQ(bytes.substr(32 + f, 4), "data");
    const uint32_t data = U32(bytes, 36 + f);
    EXPECT_EQ(data % format.BlockAlign, 0u);
    // The RIFF size leaves out its own eight bytes of name and length.
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);

    const TProbe probe = Ffprobe(file);
    EXPECT_EQ(probe.Codec, c.FfmpegCodec);
    EXPECT_EQ(probe.Rate, int(c.Rate));
    EXPECT_EQ(probe.Channels, c.Channels);
    const std::vector<float> decoded = FfmpegReads16(file, dir.File("d.s16"));
    std::vector<float> left;
    // The decoded samples are interleaved, so stepping by the channel count picks the left side.
    // Both sides carried the same tone.
    for (size_t i = 0; i < decoded.size(); i += c.Channels)
        left.push_back(decoded[i]);
    ASSERT_GT(left.size(), c.Rate / 2);
    // Past the converter's and codec's start, the tone comes back.
    const std::span<const float> middle = std::span(left).subspan(c.Rate / 10, c.Rate / 2);
    EXPECT_GT(SineSnrDb(middle, 440, c.Rate), c.MinSnrDb);
    // The ratio alone would not notice a wrong level, so the amplitude is checked too.
    EXPECT_NEAR(FitSine(middle, 440, c.Rate).Amplitude, 0.5, 0.05);
    EXPECT_FALSE(Soxi("-e", file).empty());   // sox opens it too

    // And our own loader reads it back.
    TWavLoadRiffACM loader;
    ASSERT_TRUE(loader.Open(file)) << loader.ErrorText();
    EXPECT_EQ(loader.NumSamples(), saver.NumSamples());
}

INSTANTIATE_TEST_SUITE_P(Codecs, WavSaveRiffACMTools,
                         testing::Values(AcmCase{"ImaAdpcmStereo44k", 0x11, 44100, 2, "adpcm_ima_wav", 25},
                                         AcmCase{"BlockAdpcmMono22k", 0x02, 22050, 1, "adpcm_ms", 25},
                                         AcmCase{"ALawMono8k", 0x06, 8000, 1, "pcm_alaw", 30},
                                         AcmCase{"MuLawStereo8k", 0x07, 8000, 2, "pcm_mulaw", 30},
                                         AcmCase{"Gsm610Mono8k", 0x31, 8000, 1, "gsm_ms", 10}),
                         [](const auto& info) { return std::string(info.param.Name); });

// These codecs turn each sample into one byte, so unlike block codecs they have no reason to round
// the length up.
TEST(WavSaveRiffACM, SampleWiseCodecsWriteExactlyTheFramesGiven)
{
    ARV_SKIP_UNLESS_TOOLS("soxi", "ffprobe");
    struct Row {
        const char* Name;
        TWaveFormat Format;
        int64_t Frames;
    };
    // The lengths lie around multiples of 1,024 frames: a last piece of one frame must be neither
    // dropped nor filled up to a block.
    const Row rows[] = {
        {"A-law, one frame", {WaveFormatALaw, 1, 8000, 8000, 1, 8, {}}, 1},
        {"A-law, 1,000 frames", {WaveFormatALaw, 1, 8000, 8000, 1, 8, {}}, 1000},
        {"mu-law stereo, one frame past a block", {WaveFormatMuLaw, 2, 8000, 16000, 2, 8, {}}, 1025},
        {"mu-law stereo, two whole blocks", {WaveFormatMuLaw, 2, 8000, 16000, 2, 8, {}}, 2048},
    };
    TTempDir dir;
    const std::string file = dir.File("g711.wav");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TWavSaveRiffACM saver;
        saver.SetFormat(8000, &r.Format);
        ASSERT_TRUE(saver.Open(file)) << saver.ErrorText();
        const std::vector<TStereoSample> frames = NoiseFrames(r.Frames, 0.5f, 3);
        // Writes in two parts to cross a call boundary. For one frame the first part is empty, and
        // writing nothing must succeed; 1,025 splits into 512 and 513.
        const int64_t half = r.Frames / 2;
        ASSERT_TRUE(saver.WriteSamples(frames.data(), half));
        ASSERT_TRUE(saver.WriteSamples(frames.data() + half, r.Frames - half));
        saver.Close();
        ASSERT_FALSE(saver.Failed()) << saver.ErrorText();

        const std::string bytes = ReadFileBytes(file);
        // The record takes 18 bytes here: 16 fixed ones and the two of the extra size, which is 0.
        EXPECT_EQ(U32(bytes, 28 + 18), uint32_t(r.Frames));                         // "fact"
        EXPECT_EQ(U32(bytes, 36 + 18), uint32_t(r.Frames * r.Format.BlockAlign));   // "data"
        // A chunk of odd length gets a pad byte that its size field does not count. One A-law
        // frame gives 40 + 18 + 1 + 1 = 60 bytes.
        EXPECT_EQ(bytes.size(),
                  40 + 18 + size_t(r.Frames * r.Format.BlockAlign) + size_t(r.Frames * r.Format.BlockAlign % 2));
        EXPECT_EQ(Soxi("-s", file), std::to_string(r.Frames));
        EXPECT_EQ(Ffprobe(file).Frames, r.Frames);
        TWavLoadRiffACM loader;
        ASSERT_TRUE(loader.Open(file)) << loader.ErrorText();
        EXPECT_EQ(ReadAll(loader).size(), size_t(r.Frames));
    }
}

// Only the left side has sound, so the average of 0.8 and 0 must come back as 0.4. Taking the left
// side alone would give 0.8, and a plain sum would too.
TEST(WavSaveRiffACM, MonoTakesTheMixOfBothSides)
{
    TTempDir dir;
    const std::string file = dir.File("m.wav");
    TWaveFormat format{WaveFormatALaw, 1, 8000, 8000, 1, 8, {}};
    TWavSaveRiffACM saver;
    saver.SetFormat(8000, &format);
    ASSERT_TRUE(saver.Open(file));
    const std::vector<float> tone = Sine(8000, 300, 8000, 0.8);
    std::vector<TStereoSample> frames;
    for (float x : tone)
        frames.push_back({x, 0.0f});
    ASSERT_TRUE(saver.WriteSamples(frames.data(), int64_t(frames.size()))) << saver.ErrorText();
    saver.Close();
    TWavLoadRiffACM loader;
    ASSERT_TRUE(loader.Open(file));
    EXPECT_NEAR(FitSine(Side(ReadAll(loader), false), 300, 8000).Amplitude, 0.4, 0.01);
}

// Open has to fail both when no format was set and when the tag belongs to no codec. The same
// saver is used again after the first refusal.
TEST(WavSaveRiffACM, RefusesWithoutAFormat)
{
    TTempDir dir;
    TWavSaveRiffACM saver;
    EXPECT_FALSE(saver.Open(dir.File("x.wav")));
    EXPECT_FALSE(saver.ErrorText().empty());
    TWaveFormat unknown{0x1234, 1, 8000, 8000, 1, 8, {}};
    saver.SetFormat(8000, &unknown);
    EXPECT_FALSE(saver.Open(dir.File("x.wav")));
}

}   // namespace
