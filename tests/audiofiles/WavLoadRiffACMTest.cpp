/*
 * Tests the loader for WAV files whose data needs a codec: ADPCM, A-law, mu-law and GSM 6.10. The
 * parameterised test has ffmpeg or sox write a file, then compares the loader's frames exactly
 * with ffmpeg's reading and by signal-to-noise ratio with sox's, before it seeks and clones. The
 * other tests mostly build headers and data by hand, or alter bytes of a coded file, to check
 * lengths, refusals and the wording of ErrorText. The last one opens plain PCM through
 * TOpenedDocument.
 */
#include "audiofiles/WavLoadRiffACM.h"

#include "WavTestFiles.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

struct CodecFile {
    const char* Name;
    const char* Tool;
    std::vector<std::string> OutputArgs;
    uint16_t Tag;
    int Rate;
    bool Stereo;
    double MinSnrDb;   // against sox's reading, whose decoders differ from the codec library's
    // When false, ffmpeg's samples take the place of sox's in the ratio check, which then adds
    // nothing to the exact comparison before it.
    bool SoxReadsIt = true;
};

class WavLoadRiffACMTools : public testing::TestWithParam<CodecFile> {};

TEST_P(WavLoadRiffACMTools, DecodesAndSeeksLikeTheTools)
{
    const CodecFile& c = GetParam();
    ARV_SKIP_UNLESS_TOOLS("sox", "ffmpeg");
    TTempDir dir;
    const std::string wav = dir.File("coded.wav");
    std::string err;
    // The source is 44,100 frames at 44,100 Hz, one second, so a file resampled to any rate should
    // hold about c.Rate frames. The length check below relies on that.
    ASSERT_TRUE(MakeWithTool(c.Tool, c.OutputArgs, 44100, 0.3f, wav, err)) << err;

    TWavLoadRiffACM loader;
    ASSERT_TRUE(loader.Open(wav)) << loader.ErrorText();
    EXPECT_EQ(loader.FormatType(), c.Tag);
    EXPECT_EQ(loader.Frequency(), c.Rate);
    EXPECT_EQ(loader.Stereo(), c.Stereo);
    EXPECT_EQ(loader.BitsPerSample(), 16);
    EXPECT_NEAR(double(loader.NumSamples()), double(c.Rate), 2048);   // the last block may be counted whole
    const std::vector<TStereoSample> ours = ReadAll(loader);
    ASSERT_EQ(int64_t(ours.size()), loader.NumSamples());

    // The codec library's reading of the file is the same sample for sample.
    const std::vector<float> theirs = FfmpegReads16(wav, dir.File("ref.s16"));
    const size_t channels = c.Stereo ? 2 : 1;
    ASSERT_GE(theirs.size() / channels + 2048, ours.size());
    const size_t n = std::min(ours.size(), theirs.size() / channels);
    size_t differ = 0;
    // Exact equality is meant, with no rounding allowance. For mono, channels - 1 is 0, so both
    // sides are compared with the same value.
    for (size_t i = 0; i < n; ++i)
        differ += ours[i].Left != theirs[i * channels] || ours[i].Right != theirs[i * channels + channels - 1];
    EXPECT_EQ(differ, 0u);
    // And sox's own decoder agrees within the codec's precision, where sox reads the file.
    const std::vector<float> soxReads = c.SoxReadsIt ? SoxReads(wav, dir.File("ref.f32")) : theirs;
    std::vector<float> soxLeft, ourLeft;
    for (size_t i = 0; i < std::min(n, soxReads.size() / channels); ++i) {
        soxLeft.push_back(soxReads[i * channels]);
        ourLeft.push_back(ours[i].Left);
    }
    EXPECT_GT(SnrDb(soxLeft, ourLeft), c.MinSnrDb);

    // Seeking forward, back to the start and into the middle gives the frames read in order.
    for (int64_t at : {int64_t(n * 3 / 4), int64_t(0), int64_t(n / 3), int64_t(n - 1)}) {
        // With n = 8000 the positions are 6000, 0, 2666 and 7999. Most fall inside a block: with
        // GSM's 320 frames per block, 2666 is frame 106 of block 8, so the loader has to decode
        // that block and skip into it.
        loader.SetPosition(at);
        TStereoSample f{};
        loader.ReadSample(f);
        EXPECT_EQ(f.Left, ours[size_t(at)].Left) << at;
        EXPECT_EQ(f.Right, ours[size_t(at)].Right) << at;
    }
    auto clone = loader.Clone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(ReadAll(*clone).size(), ours.size());
}

// A case without a rate or channel option keeps the source's 44,100 Hz or two channels, which is
// why FfmpegMuLaw is stereo and SoxMuLaw is not. The required ratio drops with the codec's
// precision: 60 dB for A-law and mu-law, 40 for ADPCM, 30 for GSM.
INSTANTIATE_TEST_SUITE_P(
    Files, WavLoadRiffACMTools,
    testing::Values(
        CodecFile{"FfmpegImaAdpcm", "ffmpeg", {"-c:a", "adpcm_ima_wav"}, 0x11, 44100, true, 40},
        CodecFile{"FfmpegBlockAdpcm", "ffmpeg", {"-c:a", "adpcm_ms"}, 0x02, 44100, true, 40},
        CodecFile{"FfmpegALaw", "ffmpeg", {"-c:a", "pcm_alaw", "-ar", "8000", "-ac", "1"}, 0x06, 8000, false, 60},
        CodecFile{"FfmpegMuLaw", "ffmpeg", {"-c:a", "pcm_mulaw", "-ar", "8000"}, 0x07, 8000, true, 60},
        CodecFile{"FfmpegGsm610", "ffmpeg", {"-c:a", "libgsm_ms", "-ar", "8000", "-ac", "1"}, 0x31, 8000, false, 30},
        // Above 48 kHz the codec's tag goes into the sub-format of an extensible record.
        CodecFile{"FfmpegALawExtensible",
                  "ffmpeg",
                  {"-c:a", "pcm_alaw", "-ar", "96000", "-ac", "1"},
                  0xFFFE,
                  96000,
                  false,
                  60},
        CodecFile{"FfmpegImaAdpcmExtensible",
                  "ffmpeg",
                  {"-c:a", "adpcm_ima_wav", "-ar", "96000"},
                  0xFFFE,
                  96000,
                  true,
                  40,
                  false},
        CodecFile{"SoxImaAdpcm", "sox", {"-e", "ima-adpcm"}, 0x11, 44100, true, 40},
        CodecFile{"SoxBlockAdpcm", "sox", {"-e", "ms-adpcm"}, 0x02, 44100, true, 40},
        CodecFile{"SoxALaw", "sox", {"-e", "a-law", "-r", "8000", "-c", "1"}, 0x06, 8000, false, 60},
        CodecFile{"SoxMuLaw", "sox", {"-e", "u-law", "-r", "8000", "-c", "1"}, 0x07, 8000, false, 60},
        CodecFile{"SoxGsm610", "sox", {"-e", "gsm-full-rate", "-r", "8000", "-c", "1"}, 0x31, 8000, false, 30}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WavLoadRiffACM, TheFactCountDecidesTheLengthOfCompressedData)
{
    // Four silent IMA ADPCM blocks of 505 frames.
    TTempDir dir;
    const std::string file = dir.File("ima.wav");
    // A mono block of 256 bytes has a 4-byte header that carries the first sample, then 252 bytes
    // with two samples each: 1 + 504 = 505 frames.
    const std::string format = PlainFormat(0x11, 1, 8000, 256, 4) + Le16(2) + Le16(505);
    const std::string data(1024, '\0');
    struct Row {
        const char* Name;
        std::string Fact;
        int64_t Frames;
    };
    // The smaller of the fact count and the data's capacity wins. The data holds 4 * 505 = 2020
    // frames, so 1000 stays 1000 and 5000 is cut to 2020. A count of zero and a missing chunk both
    // refuse the file.
    const Row rows[] = {
        {"shorter than the data", Chunk("fact", Le32(1000)), 1000},
        {"longer than the data", Chunk("fact", Le32(5000)), 2020},
        {"zero", Chunk("fact", Le32(0)), 0},
        {"none", "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        WriteFileBytes(file, RiffFile({format, r.Fact, data, ""}));
        TWavLoadRiffACM loader;
        // After a refused open the loader must still answer: NumSamples is 0 and ReadAll gives no
        // frames.
        EXPECT_EQ(loader.Open(file), r.Frames > 0) << loader.ErrorText();
        EXPECT_EQ(loader.NumSamples(), r.Frames);
        EXPECT_EQ(int64_t(ReadAll(loader).size()), r.Frames);
        if (r.Frames == 0) {
            EXPECT_NE(loader.ErrorText().find("fact"), std::string::npos) << loader.ErrorText();
        }
    }
}

TEST(WavLoadRiffACM, RefusesFormatsNoCodecReads)
{
    TTempDir dir;
    const std::string file = dir.File("unknown.wav");
    struct Row {
        const char* Name;
        std::string Format;
    };
    const Row rows[] = {
        {"unknown tag", PlainFormat(0x55, 1, 8000, 1, 0) + Le16(0)},
        {"extensible of an unknown codec", ExtensibleFormat(0x55, 1, 8000, 8, 8)},
        {"extensible without a known sub-format",
         PlainFormat(0xFFFE, 1, 8000, 1, 8) + Le16(22) + std::string(22, '\x11')},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // A usable fact count is included so that the refusal comes from the format and not from a
        // missing length.
        WriteFileBytes(file, RiffFile({r.Format, Chunk("fact", Le32(100)), std::string(1024, '\0'), ""}));
        TWavLoadRiffACM loader;
        EXPECT_FALSE(loader.Open(file));
        EXPECT_FALSE(loader.ErrorText().empty());
    }
}

TEST(WavLoadRiffACM, RefusesMoreChannelsThanTheCodecDecodes)
{
    // GSM 6.10 decodes one channel whatever the header says; a second one would be read from
    // past the decoded samples.
    TTempDir dir;
    const std::string file = dir.File("gsm-stereo.wav");
    // Everything but the channel count fits together: 650 bytes are ten blocks of 65, and ten
    // times 320 frames is the 3200 in the fact chunk. The refusal therefore has to come from the
    // second channel.
    WriteFileBytes(file, RiffFile({PlainFormat(0x31, 2, 8000, 65, 0) + Le16(2) + Le16(320), Chunk("fact", Le32(3200)),
                                   std::string(650, '\0'), ""}));
    TWavLoadRiffACM loader;
    EXPECT_FALSE(loader.Open(file));
    EXPECT_NE(loader.ErrorText().find("declares 2 channels, but the codec decodes 1"), std::string::npos)
        << loader.ErrorText();
}

TEST(WavLoadRiffACM, DamagedBlocksReadAsSilenceInTheirPlaceAndAreNamed)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    // Invalid block headers: an IMA step index past 88, a block predictor past the 7 standard ones.
    struct Row {
        const char* Codec;
        size_t HeaderByte;   // in the block, of the first channel
        uint8_t Value;
    };
    // In an IMA block the step index follows a two-byte sample, hence byte 2; in the other format
    // the predictor is the very first byte.
    const Row rows[] = {{"adpcm_ima_wav", 2, 200}, {"adpcm_ms", 0, 77}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Codec);
        TTempDir dir;
        const std::string clean = dir.File("clean.wav");
        std::string err;
        ASSERT_TRUE(MakeWithTool("ffmpeg", {"-c:a", r.Codec}, 3 * 44100, 0.3f, clean, err)) << err;
        TWavLoadRiffACM reference;
        ASSERT_TRUE(reference.Open(clean)) << reference.ErrorText();
        EXPECT_EQ(reference.ErrorText(), "");
        const std::vector<TStereoSample> good = ReadAll(reference);
        const int perBlock = reference.CodecFormat().FramesPerBlock();
        const size_t blockBytes = reference.WaveFormat().BlockAlign;
        const std::string bytes = ReadFileBytes(clean);
        const size_t data = bytes.find("data") + 8;
        // Rounds up so that a short last block counts too: 2500 bytes in blocks of 1024 give 3.
        // The assertion after it makes sure that blocks 10, 11, 50 and 51 exist.
        const int64_t blocks = (reference.DataSize() + int64_t(blockBytes) - 1) / int64_t(blockBytes);
        ASSERT_GT(blocks, 60);

        // Starts from the clean bytes on each call, so damage does not add up, but writes to the
        // same file name each time. Block numbers count from 0, as they do in the loader's
        // message.
        auto damage = [&](const std::vector<int64_t>& aBlocks) {
            std::string out = bytes;
            for (const int64_t b : aBlocks)
                out[data + size_t(b) * blockBytes + r.HeaderByte] = char(r.Value);
            const std::string file = dir.File("damaged.wav");
            WriteFileBytes(file, out);
            return file;
        };
        TWavLoadRiffACM loader;
        ASSERT_TRUE(loader.Open(damage({10, 11, 50}))) << loader.ErrorText();
        EXPECT_NE(loader.ErrorText().find("blocks 10, 11 and 50 are damaged"), std::string::npos) << loader.ErrorText();
        ASSERT_EQ(loader.NumSamples(), reference.NumSamples());
        const std::vector<TStereoSample> ours = ReadAll(loader);
        ASSERT_EQ(ours.size(), good.size());
        // A damaged block has to be silent on both sides although only the first channel's header
        // was changed, and its neighbours have to equal the clean reading, so the damage neither
        // spreads nor shifts later frames.
        for (int64_t b = 0; b * perBlock < int64_t(ours.size()); ++b) {
            const bool bad = b == 10 || b == 11 || b == 50;
            size_t differ = 0;
            for (int64_t i = b * perBlock; i < std::min<int64_t>((b + 1) * perBlock, int64_t(ours.size())); ++i)
                differ += bad ? ours[size_t(i)].Left != 0 || ours[size_t(i)].Right != 0
                              : ours[size_t(i)].Left != good[size_t(i)].Left ||
                                    ours[size_t(i)].Right != good[size_t(i)].Right;
            EXPECT_EQ(differ, 0u) << "block " << b;
        }
        // A seek behind a damaged block lands where a whole reading has the frame.
        loader.SetPosition(51 * perBlock + 7);
        TStereoSample f{};
        loader.ReadSample(f);
        EXPECT_EQ(f.Left, good[size_t(51 * perBlock + 7)].Left);

        // With no intact block left the open itself has to fail. The list must include a short
        // last block, which is why blocks was rounded up.
        std::vector<int64_t> all(static_cast<size_t>(blocks));
        std::iota(all.begin(), all.end(), 0);
        EXPECT_FALSE(loader.Open(damage(all)));
        EXPECT_NE(loader.ErrorText().find("all " + std::to_string(blocks) + " are damaged"), std::string::npos)
            << loader.ErrorText();
    }
}

TEST(WavLoadRiffACM, DataRunningPastTheEndOpensWithWhatIsThereAndSaysSo)
{
    TTempDir dir;
    const std::string file = dir.File("cut.wav");
    // The data chunk counts 4,000 bytes of 16-bit stereo; the file holds 1,000.
    std::string bytes = RiffFile({PlainFormat(1, 2, 8000, 4, 16), "", std::string(4000, '\x01'), ""});
    // The data chunk comes last, so cutting 3000 bytes from the end leaves exactly 1000 of its
    // 4000. At 4 bytes per stereo frame that makes the 250 frames expected below.
    bytes.resize(bytes.size() - 3000);
    WriteFileBytes(file, bytes);
    TOpenedDocument doc;
    ASSERT_EQ(doc.Open(file), 0) << doc.Why;
    EXPECT_EQ(doc.Wav.NumSamples, 250);
    EXPECT_NE(doc.Why.find("counts 4000 bytes, but the file ends after 1000"), std::string::npos) << doc.Why;
}

}   // namespace
