#include "audiofiles/WavLoadAVI.h"

#include "WavTestFiles.h"
#include "audiofiles/ArvLoadSave.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

struct AviCase {
    const char* Name;
    std::vector<std::string> OutputArgs;   // ffmpeg's, for the sound of seeded stereo noise
    int Tag;
    int Rate;
    bool Stereo;
    int Bits, BlockAlign;
    float Tolerance;   // against ffmpeg's 16-bit reading: 0 where ours is 16-bit too
};

class WavLoadAVIFiles : public testing::TestWithParam<AviCase> {};

// Frames From .. From + Count - 1 as the loader gives them after a seek there.
std::vector<TStereoSample> ReadAt(TWavLoad& aLoader, int64_t aFrom, int64_t aCount)
{
    std::vector<TStereoSample> got(static_cast<size_t>(aCount));
    aLoader.SetPosition(aFrom);
    got.resize(size_t(std::max<int64_t>(aLoader.ReadSamples(got.data(), aCount), 0)));
    return got;
}

TEST_P(WavLoadAVIFiles, ReadsAndSeeksLikeFfmpeg)
{
    const AviCase& c = GetParam();
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    TTempDir dir;
    const std::string avi = dir.File("sound.avi");
    std::string err;
    ASSERT_TRUE(MakeWithTool("ffmpeg", c.OutputArgs, 100000, 0.5f, avi, err)) << err;

    TWavLoadAVI loader;
    ASSERT_TRUE(loader.Open(avi)) << loader.ErrorText();
    EXPECT_EQ(loader.FormatType(), c.Tag);
    EXPECT_EQ(loader.Frequency(), c.Rate);
    EXPECT_EQ(loader.Stereo(), c.Stereo);
    EXPECT_EQ(loader.BitsPerSample(), c.Bits);
    EXPECT_EQ(loader.BlockAlign(), c.BlockAlign);

    // ffmpeg's own decode: the same length and the same samples.
    const std::vector<float> theirs = FfmpegReads16(avi, dir.File("ref.s16"));
    const size_t channels = c.Stereo ? 2 : 1;
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(loader.NumSamples(), int64_t(theirs.size() / channels));
    const std::vector<TStereoSample> ours = ReadAll(loader);
    ASSERT_EQ(int64_t(ours.size()), loader.NumSamples());
    const size_t n = std::min(ours.size(), theirs.size() / channels);
    size_t differ = 0;
    for (size_t i = 0; i < n; ++i)
        differ += std::fabs(ours[i].Left - theirs[i * channels]) > c.Tolerance ||
                  std::fabs(ours[i].Right - theirs[i * channels + channels - 1]) > c.Tolerance;
    EXPECT_EQ(differ, 0u);

    // Seeks forward, back to the start, backwards and to the last frame give the frames of the
    // reading in order; a read over the end gives only the frames there are, then none.
    const auto total = int64_t(ours.size());
    for (int64_t at : {total * 3 / 4, int64_t(0), total / 3, total / 3 + 5000, int64_t(777), total - 1}) {
        SCOPED_TRACE(at);
        const std::vector<TStereoSample> got = ReadAt(loader, at, 3000);
        ASSERT_EQ(int64_t(got.size()), std::min<int64_t>(3000, total - at));
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(got[i].Left == ours[size_t(at) + i].Left && got[i].Right == ours[size_t(at) + i].Right) << i;
    }
    TStereoSample past[16];
    EXPECT_EQ(loader.ReadSamples(past, 16), 0);
    loader.SetPosition(total + 100);
    EXPECT_EQ(loader.ReadSamples(past, 16), 0);

    auto clone = loader.Clone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(ReadAll(*clone).size(), ours.size());
}

INSTANTIATE_TEST_SUITE_P(
    Files, WavLoadAVIFiles,
    testing::Values(AviCase{"Pcm16Stereo", {"-c:a", "pcm_s16le"}, 1, 44100, true, 16, 4, 0},
                    AviCase{"Pcm8Mono22k", {"-c:a", "pcm_u8", "-ac", "1", "-ar", "22050"}, 1, 22050, false, 8, 1, 0},
                    AviCase{"Pcm24Stereo", {"-c:a", "pcm_s24le"}, 1, 44100, true, 24, 6, 1.0f / 32768},
                    AviCase{"Mp3Stereo", {"-c:a", "libmp3lame", "-b:a", "128k"}, 85, 44100, true, 16, 4, 0},
                    AviCase{"Mp3Mono22kVbr",
                            {"-c:a", "libmp3lame", "-q:a", "5", "-ac", "1", "-ar", "22050"},
                            85,
                            22050,
                            false,
                            16,
                            2,
                            0},
                    AviCase{"BlockAdpcm", {"-c:a", "adpcm_ms"}, 2, 44100, true, 16, 4, 0},
                    AviCase{"ImaAdpcmMono", {"-c:a", "adpcm_ima_wav", "-ac", "1"}, 0x11, 44100, false, 16, 2, 0},
                    AviCase{"MuLaw8k", {"-c:a", "pcm_mulaw", "-ar", "8000"}, 7, 8000, true, 16, 4, 0},
                    AviCase{"Float", {"-c:a", "pcm_f32le"}, 3, 44100, true, 16, 4, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WavLoadAVI, ReadsTheFirstSoundBesidePictures)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    TTempDir dir;
    const std::string avi = dir.File("film.avi");
    // A picture stream first, then two sound streams: 440 Hz mono at 8 kHz, then 1 kHz stereo.
    ASSERT_TRUE(Ffmpeg({"-f",      "lavfi",     "-i",     "testsrc=size=64x48:rate=10:duration=1",
                        "-f",      "lavfi",     "-i",     "sine=frequency=440:sample_rate=8000:duration=1",
                        "-f",      "lavfi",     "-i",     "sine=frequency=1000:sample_rate=44100:duration=1",
                        "-map",    "0",         "-map",   "1",
                        "-map",    "2",         "-c:v",   "mjpeg",
                        "-c:a:0",  "pcm_s16le", "-c:a:1", "libmp3lame",
                        "-ac:a:1", "2",         avi}));
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    std::string why;
    ASSERT_EQ(OpenAudioFile(avi, wav, loader, &why), OpenOk) << why;
    EXPECT_EQ(wav.FileType, FileTypeAvi);
    EXPECT_EQ(wav.FileFormat, 1);
    EXPECT_EQ(wav.Frequency, 8000);
    EXPECT_FALSE(wav.Stereo);
    EXPECT_EQ(wav.NumSamples, 8000);
    const std::vector<TStereoSample> frames = ReadAll(*loader);
    ASSERT_EQ(frames.size(), 8000u);
    // The 440 Hz tone of the first sound: a peak every 8000 / 440 frames.
    double sum = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        sum += frames[i].Left * std::sin(2 * M_PI * 440 * double(i) / 8000);
    EXPECT_GT(sum / double(frames.size()), 0.05);
}

TEST(WavLoadAVI, NamesTheCodecOfCompressedSound)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    TTempDir dir;
    TWavLoadAVI loader;
    TAudioCodecInfo driver;
    TAudioCodecFormat format;
    EXPECT_FALSE(loader.GetDriverDetails(driver));   // no file
    EXPECT_FALSE(loader.GetFormatDetails(format));

    std::string err;
    const std::string mp3 = dir.File("mp3.avi");
    ASSERT_TRUE(MakeWithTool("ffmpeg", {"-c:a", "libmp3lame"}, 20000, 0.5f, mp3, err)) << err;
    ASSERT_TRUE(loader.Open(mp3)) << loader.ErrorText();
    ASSERT_TRUE(loader.GetDriverDetails(driver));
    EXPECT_EQ(driver.FormatTag, 85);
    EXPECT_TRUE(driver.CanDecode);
    EXPECT_NE(driver.Name.find("MP3"), std::string::npos) << driver.Name;
    ASSERT_TRUE(loader.GetFormatDetails(format));
    EXPECT_EQ(format.Format.FormatTag, 85);
    EXPECT_NE(format.Name.find("44,100 Hz"), std::string::npos) << format.Name;

    const std::string pcm = dir.File("pcm.avi");
    ASSERT_TRUE(MakeWithTool("ffmpeg", {"-c:a", "pcm_s16le"}, 20000, 0.5f, pcm, err)) << err;
    ASSERT_TRUE(loader.Open(pcm)) << loader.ErrorText();
    ASSERT_TRUE(loader.GetDriverDetails(driver));
    EXPECT_TRUE(driver.Name.empty());
    ASSERT_TRUE(loader.GetFormatDetails(format));
    EXPECT_EQ(format.Format.FormatTag, 0);
}

// Raw AAC frames (one per chunk, set up by the format's extra bytes) and AC-3 (whose frame finder
// holds the last frame until the data ends) read as ffmpeg reads them, to the last frame, and so
// do reads after a seek. Both codecs fill parts of the spectrum with noise from a random sequence
// that runs on from the first frame (most of it, for the noise these files hold), so a decode
// that settles on a few frames before the target gives other samples there.
TEST(WavLoadAVI, AacAndAc3ReadAsFfmpegReadsThem)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    const struct {
        const char* Name;
        std::vector<std::string> OutputArgs;
    } cases[] = {{"aac", {"-c:a", "aac", "-b:a", "128k"}}, {"ac3", {"-c:a", "ac3", "-b:a", "192k"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string avi = dir.File("sound.avi");
        std::string err;
        ASSERT_TRUE(MakeWithTool("ffmpeg", c.OutputArgs, 100000, 0.5f, avi, err)) << err;
        TWavLoadAVI loader;
        ASSERT_TRUE(loader.Open(avi)) << loader.ErrorText();
        EXPECT_EQ(loader.ErrorText(), "");
        const std::vector<float> theirs = FfmpegReads16(avi, dir.File("ref.s16"));
        ASSERT_EQ(loader.NumSamples(), int64_t(theirs.size() / 2));
        const std::vector<TStereoSample> ours = ReadAll(loader);
        ASSERT_EQ(ours.size(), theirs.size() / 2);
        size_t differ = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            differ += std::fabs(ours[i].Left - theirs[2 * i]) > 1.01f / 32768 ||
                      std::fabs(ours[i].Right - theirs[2 * i + 1]) > 1.01f / 32768;
        EXPECT_EQ(differ, 0u);
        // The last frame of 1,536 (AC-3) or 1,024 (AAC) samples is sound, not silence.
        EXPECT_TRUE(std::any_of(ours.end() - 1000, ours.end(), [](const TStereoSample& f) { return f.Left != 0; }));
        // After a seek forward, back to the start, forward, backwards and near the end.
        const auto total = int64_t(ours.size());
        for (int64_t at : {total * 3 / 4, int64_t(0), total / 3 + 77, int64_t(5000), total - 2000}) {
            SCOPED_TRACE(at);
            const std::vector<TStereoSample> got = ReadAt(loader, at, 2000);
            ASSERT_EQ(got.size(), 2000u);
            size_t wrong = 0;
            float most = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                const float d = std::max(std::fabs(got[i].Left - theirs[2 * (size_t(at) + i)]),
                                         std::fabs(got[i].Right - theirs[2 * (size_t(at) + i) + 1]));
                wrong += d > 1.01f / 32768;
                most = std::max(most, d);
            }
            EXPECT_EQ(wrong, 0u) << "largest difference " << most;
        }
    }
}

// A stream header that claims 2^31 - 1 blocks of compressed sound opens at what the chunks hold,
// and the reason says so.
TEST(WavLoadAVI, AStreamHeaderThatClaimsTooMuchIsCutToTheChunks)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    TTempDir dir;
    std::string err;
    const std::string mp3 = dir.File("mp3.avi");
    ASSERT_TRUE(MakeWithTool("ffmpeg", {"-c:a", "libmp3lame"}, 50000, 0.5f, mp3, err)) << err;
    TWavLoadAVI intact;
    ASSERT_TRUE(intact.Open(mp3)) << intact.ErrorText();
    EXPECT_EQ(intact.ErrorText(), "");
    std::string bytes = ReadFileBytes(mp3);
    // The stream header's fields from its type on: dwLength is the ninth.
    const size_t auds = bytes.find("auds");
    ASSERT_NE(auds, std::string::npos);
    const uint32_t claimed = 0x7FFFFFFF;
    std::memcpy(bytes.data() + auds + 32, &claimed, 4);
    const std::string file = dir.File("claims.avi");
    WriteFileBytes(file, bytes);
    TWavLoadAVI loader;
    ASSERT_TRUE(loader.Open(file)) << loader.ErrorText();
    EXPECT_EQ(loader.NumSamples(), intact.NumSamples());
    EXPECT_NE(loader.ErrorText().find("in its stream header, but holds"), std::string::npos) << loader.ErrorText();
    EXPECT_EQ(ReadAll(loader).size(), ReadAll(intact).size());
}

// A stream header whose scale or rate is 0 gives its stream samples no time: the length comes
// from the chunks and what they decode to, the frames are those of the intact file, before and
// after a seek, and the reason says what the header lacked.
TEST(WavLoadAVI, AStreamHeaderWithoutScaleOrRateTakesItsLengthFromTheData)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    TTempDir dir;
    for (const char* codec : {"pcm_s16le", "libmp3lame"}) {
        const std::string made = dir.File(std::string(codec) + ".avi");
        std::string err;
        ASSERT_TRUE(MakeWithTool("ffmpeg", {"-c:a", codec}, 50000, 0.5f, made, err)) << err;
        TWavLoadAVI intact;
        ASSERT_TRUE(intact.Open(made)) << intact.ErrorText();
        const std::vector<TStereoSample> whole = ReadAll(intact);
        const std::string bytes = ReadFileBytes(made);
        // The stream header's fields from its type on: scale is the sixth, rate the seventh.
        const size_t auds = bytes.find("auds");
        ASSERT_NE(auds, std::string::npos);
        for (const auto& [field, name] : {std::pair{size_t(20), "scale"}, std::pair{size_t(24), "rate"}}) {
            SCOPED_TRACE(std::string(codec) + " with " + name + " 0");
            std::string patched = bytes;
            std::memset(patched.data() + auds + field, 0, 4);
            const std::string file = dir.File("untimed.avi");
            WriteFileBytes(file, patched);
            TWavLoadAVI loader;
            ASSERT_TRUE(loader.Open(file)) << loader.ErrorText();
            EXPECT_NE(loader.ErrorText().find("untimed.avi: has no timing in its stream header"), std::string::npos)
                << loader.ErrorText();
            ASSERT_EQ(loader.NumSamples(), intact.NumSamples());
            const std::vector<TStereoSample> got = ReadAll(loader);
            ASSERT_EQ(got.size(), whole.size());
            EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin(), [](const auto& a, const auto& b) {
                return a.Left == b.Left && a.Right == b.Right;
            }));
            const int64_t mid = loader.NumSamples() / 2 + 77;
            const std::vector<TStereoSample> after = ReadAt(loader, mid, 2000);
            ASSERT_EQ(after.size(), 2000u);
            EXPECT_TRUE(std::equal(after.begin(), after.end(), whole.begin() + mid, [](const auto& a, const auto& b) {
                return a.Left == b.Left && a.Right == b.Right;
            }));
        }
    }
}

// A damaged file is refused with its reason, or opens and delivers every frame it counts.
TEST(WavLoadAVI, DamagedFilesAreRefusedOrReadSafely)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    TTempDir dir;
    std::string err;
    const std::string pcm = dir.File("pcm.avi"), mp3 = dir.File("mp3.avi"), video = dir.File("video.avi");
    ASSERT_TRUE(MakeWithTool("ffmpeg", {"-c:a", "pcm_s16le"}, 50000, 0.5f, pcm, err)) << err;
    ASSERT_TRUE(MakeWithTool("ffmpeg", {"-c:a", "libmp3lame"}, 50000, 0.5f, mp3, err)) << err;
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=5:duration=1", "-c:v", "mjpeg", video}));
    const std::string pcmBytes = ReadFileBytes(pcm), mp3Bytes = ReadFileBytes(mp3);
    const auto withoutIndex = [](std::string b) {
        const size_t at = b.rfind("idx1");
        if (at != std::string::npos)
            b.replace(at, 4, "JUNK");
        return b;
    };
    const auto garbled = [](std::string b, size_t aFrom) {
        for (size_t i = aFrom; i < b.size(); i += 7)
            b[i] = char(b[i] ^ 0x5A);
        return b;
    };
    struct Row {
        const char* Name;
        std::string Bytes;
        bool Opens;
    };
    const Row rows[] = {
        {"pcm cut in half", pcmBytes.substr(0, pcmBytes.size() / 2), true},
        {"mp3 cut in half", mp3Bytes.substr(0, mp3Bytes.size() / 2), true},
        {"pcm without its index", withoutIndex(pcmBytes), true},
        {"mp3 without its index", withoutIndex(mp3Bytes), true},
        {"mp3 with garbled sound", garbled(mp3Bytes, 6000), true},
        {"header only", pcmBytes.substr(0, 300), false},
        {"no sound", ReadFileBytes(video), false},
        {"a WAVE file", "RIFF\x24\x00\x00\x00WAVEfmt ", false},
        {"empty", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const std::string file = dir.File("damaged.avi");
        WriteFileBytes(file, r.Bytes);
        TWavLoadAVI loader;
        const bool opened = loader.Open(file);
        EXPECT_EQ(opened, r.Opens) << loader.ErrorText();
        if (!opened) {
            EXPECT_NE(loader.ErrorText().find("damaged.avi: "), std::string::npos) << loader.ErrorText();
            EXPECT_GT(loader.ErrorText().size(), file.size() + 2);
            continue;
        }
        // What opened in part says so.
        const bool cut = std::string(r.Name).find("cut") != std::string::npos;
        EXPECT_EQ(loader.ErrorText().find("damaged.avi: is cut off") != std::string::npos, cut) << loader.ErrorText();
        const std::vector<TStereoSample> all = ReadAll(loader);
        EXPECT_EQ(int64_t(all.size()), loader.NumSamples());
        for (const TStereoSample& f : all)
            ASSERT_TRUE(std::isfinite(f.Left) && std::isfinite(f.Right));
        const int64_t mid = loader.NumSamples() / 2;
        EXPECT_EQ(ReadAt(loader, mid, 4096).size(), size_t(std::min<int64_t>(4096, loader.NumSamples() - mid)));
    }
}

// The stream header's length, the index and the format record may lie; the chunks hold the
// sound, which reads as it is (as ffmpeg reads it where it does), or the file is refused, and the
// reason says what is wrong.
TEST(WavLoadAVI, TheChunksDecideWhateverTheHeadersSay)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    TTempDir dir;
    std::string err;
    const std::string pcm = dir.File("pcm.avi"), aac = dir.File("aac.avi");
    ASSERT_TRUE(MakeWithTool("ffmpeg", {"-c:a", "pcm_s16le"}, 50000, 0.5f, pcm, err)) << err;
    ASSERT_TRUE(MakeWithTool("ffmpeg", {"-c:a", "aac"}, 50000, 0.5f, aac, err)) << err;
    TWavLoadAVI intact;
    ASSERT_TRUE(intact.Open(pcm)) << intact.ErrorText();
    const std::vector<TStereoSample> whole = ReadAll(intact);
    ASSERT_EQ(whole.size(), 50000u);
    const std::string pcmBytes = ReadFileBytes(pcm);

    const auto withLength = [&](uint32_t aLength) {
        std::string b = pcmBytes;
        std::memcpy(b.data() + b.find("auds") + 32, &aLength, 4);   // dwLength
        return b;
    };
    // The sound's entries of the index, changed by Change(number, offset).
    const auto withIndex = [&](auto aChange) {
        std::string b = pcmBytes;
        const size_t at = b.rfind("idx1");
        const uint32_t size = U32(b, at + 4);
        std::vector<size_t> sound;
        for (size_t e = at + 8; e + 16 <= at + 8 + size; e += 16)
            if (b.compare(e + 2, 2, "wb") == 0)
                sound.push_back(e);
        for (size_t i = 0; i < sound.size(); ++i) {
            const uint32_t offset = aChange(i, sound.size(), U32(pcmBytes, sound[(i * 7 + 3) % sound.size()] + 8),
                                            U32(pcmBytes, sound[i] + 8));
            std::memcpy(b.data() + sound[i] + 8, &offset, 4);
        }
        return b;
    };
    std::string aacBytes = ReadFileBytes(aac);
    const size_t strf = aacBytes.find("strf");
    aacBytes[strf + 8 + 16] = aacBytes[strf + 8 + 17] = 0;   // cbSize: no codec data

    struct Row {
        const char* Name;
        std::string Bytes;
        const char* Reason;   // part of it
        bool Opens;
    };
    const Row rows[] = {
        {"length says 1,000", withLength(1000), "counts 1000 sample frames in its stream header, but holds 50000",
         true},
        {"length says 58,800", withLength(58800), "counts 58800 sample frames in its stream header, but holds 50000",
         true},
        {"index outside the file", withIndex([](size_t, size_t, uint32_t, uint32_t aOwn) { return aOwn + 50000000u; }),
         "its index (idx1) does not point at the sound's first chunk", true},
        {"last index entry outside the file",
         withIndex([](size_t i, size_t n, uint32_t, uint32_t aOwn) { return i + 1 == n ? aOwn + 50000000u : aOwn; }),
         "its index (idx1) points outside the file", true},
        {"index scrambled", withIndex([](size_t, size_t, uint32_t aOther, uint32_t) { return aOther; }),
         "its index (idx1) lists the sound's chunks out of their order", true},
        {"aac without codec data", aacBytes, "lacks the decoder setup", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const std::string file = dir.File("lies.avi");
        WriteFileBytes(file, r.Bytes);
        TWavLoadAVI loader;
        ASSERT_EQ(loader.Open(file), r.Opens) << loader.ErrorText();
        EXPECT_NE(loader.ErrorText().find(r.Reason), std::string::npos) << loader.ErrorText();
        if (!r.Opens)
            continue;
        const std::vector<TStereoSample> got = ReadAll(loader);
        ASSERT_EQ(got.size(), whole.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin(),
                               [](const auto& a, const auto& b) { return a.Left == b.Left && a.Right == b.Right; }));
        const std::vector<TStereoSample> after = ReadAt(loader, 30011, 1000);
        ASSERT_EQ(after.size(), 1000u);
        EXPECT_TRUE(std::equal(after.begin(), after.end(), whole.begin() + 30011,
                               [](const auto& a, const auto& b) { return a.Left == b.Left && a.Right == b.Right; }));
    }

    // Cut inside its sound: what ffmpeg reads of it, and not a frame of silence more.
    const std::string cut = dir.File("cut.avi");
    WriteFileBytes(cut, pcmBytes.substr(0, pcmBytes.size() * 3 / 5));
    TWavLoadAVI loader;
    ASSERT_TRUE(loader.Open(cut)) << loader.ErrorText();
    EXPECT_NE(loader.ErrorText().find("is cut off"), std::string::npos) << loader.ErrorText();
    const std::vector<float> theirs = FfmpegReads16(cut, dir.File("cut.s16"));
    EXPECT_EQ(loader.NumSamples(), int64_t(theirs.size() / 2));
    EXPECT_EQ(ReadAll(loader).size(), theirs.size() / 2);
}

}   // namespace
