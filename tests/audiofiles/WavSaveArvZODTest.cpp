/*
 * Encodes documents to ZOD frames in ARV files and takes the files apart again with the frame
 * decoder alone, so the saver is checked without the loader. ReadZodFile walks the frames behind
 * the header, Expected builds the signal the file should hold, and DecodedSnr compares the two
 * after shifting out the codec's delay. One group of tests drives the saver directly: settings,
 * what Open adjusts or refuses, short and long documents, a full disk. The other goes through
 * CreateAudioSaver and SaveAudioFileRun, up to a save that hits a file size limit in a child
 * process.
 */
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "audiofiles/WavSaveArvZOD.h"
#include "audiofiles/zod/ZodFrameDecoder.h"
#include "foundation/ArvCfgRecord.h"

#include "WavTestFiles.h"
#include "support/SignalLoader.h"
#include "support/Signals.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>

namespace {

// In frames, so it counts once per channel in interleaved data.
constexpr int SaveArvZODDelay = TZodTransform::Delay;

// A saved ZOD file taken apart without the loader: the header, the frames and what they decode to.
struct TSaveArvZODZodFile {
    TWavArvHeader Header;
    // In bytes with the frame head included; one entry per decoded frame, as in Flags.
    std::vector<int> FrameSizes;
    std::vector<TZodFrameFlags> Flags;
    std::vector<float> Decoded;   // interleaved when stereo
};

// Faults are noted with EXPECT, not ASSERT, because the function returns a value; so the header
// copy and the frame span are also cut to the bytes that are there. It expects the header at byte
// 0, with no tag in front.
TSaveArvZODZodFile ReadZodFile(const std::string& aFile)
{
    TSaveArvZODZodFile z;
    const std::string bytes = ReadFileBytes(aFile);
    std::array<uint8_t, TWavArvHeader::Size> head{};
    EXPECT_GE(bytes.size(), head.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), head.size()), head.begin());
    EXPECT_TRUE(z.Header.FromBytes(head)) << "no header at the start of " << aFile;
    TZodFrameDecoder decoder;
    std::vector<float> out(TZodFrameDecoder::MaxFrameValues);
    for (size_t at = head.size(); at + ZodFrameHeadBytes <= bytes.size();) {
        const auto* frame = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        // Bytes 4 and 5 hold the length of what follows the head, low byte first: 0x10 and 0x02
        // mean 16 + 2 * 256 = 528 bytes more.
        const size_t size = ZodFrameHeadBytes + size_t(frame[4] | frame[5] << 8);
        EXPECT_LE(at + size, bytes.size());
        const int n = decoder.DecodeFrame({frame, std::min(size, bytes.size() - at)}, out);
        EXPECT_GT(n, 0) << "frame " << z.FrameSizes.size();
        if (n == 0)
            break;
        z.FrameSizes.push_back(int(size));
        z.Flags.push_back(decoder.Flags());
        z.Decoded.insert(z.Decoded.end(), out.begin(), out.begin() + n * (decoder.Stereo() ? 2 : 1));
        at += size;
    }
    return z;
}

std::vector<TStereoSample> Music(int64_t aFrames, int32_t aRate)
{
    const auto frame = MusicLike(aRate);
    std::vector<TStereoSample> x(static_cast<size_t>(aFrames));
    for (int64_t i = 0; i < aFrames; ++i)
        x[size_t(i)] = {0.4f * frame(i).Left, 0.4f * frame(i).Right};
    return x;
}

// The frames as the file should hold them: interleaved, or the mean of the channels.
std::vector<float> Expected(const std::vector<TStereoSample>& aFrames, bool aStereo)
{
    std::vector<float> x;
    for (const TStereoSample& f : aFrames) {
        if (aStereo) {
            x.push_back(f.Left);
            x.push_back(f.Right);
        } else {
            x.push_back((f.Left + f.Right) / 2);
        }
    }
    return x;
}

// Frame i of the document comes out of the decoder at i + delay, so the start of the expected
// values is matched with the decoded ones from lag on. The last lag values are left out, which
// keeps both spans inside their vectors. The document has to be longer than the delay: n is
// unsigned and would wrap.
double DecodedSnr(const std::vector<float>& aExpected, const std::vector<float>& aDecoded, int aChannels)
{
    const size_t lag = size_t(SaveArvZODDelay * aChannels);
    const size_t n = aExpected.size() - lag;
    EXPECT_GE(aDecoded.size(), aExpected.size());
    return SnrDb(std::span(aExpected).first(n), std::span(aDecoded).subspan(lag, n));
}

TEST(WavSaveArvZOD, SettingsAfterConstructionAndTheirLimits)
{
    TWavSaveArvZOD saver;
    EXPECT_EQ(saver.FormatType(), ArvFormatZod);
    EXPECT_EQ(saver.Frequency(), 44100);
    EXPECT_EQ(saver.kBitrate(), 192);
    EXPECT_EQ(saver.NumSubBands(), 26);
    EXPECT_EQ(saver.LowpassFilter(), 18000);
    struct TCase {
        int Asked, Kbps, Bands;
    };
    // The rate is brought to one the codec has and the sub-bands follow it: 200 goes down to 192,
    // 8 up to 16, 600 down to 512, and 31 bands become 32 between 272 and 288 kbps.
    for (const TCase& c : {TCase{200, 192, 26}, {8, 16, 15}, {600, 512, 32}, {288, 288, 32}, {272, 272, 31}}) {
        saver.SetkBitrate(c.Asked);
        EXPECT_EQ(saver.kBitrate(), c.Kbps) << c.Asked;
        EXPECT_EQ(saver.NumSubBands(), c.Bands) << c.Asked;
    }
}

struct TOpenCase {
    const char* Name;
    int32_t Rate;
    bool Stereo;
    int Lowpass, Kbps;
    bool VBR;
    int Bands, KbpsAfterOpen;   // 0: refused
    // A part of the error text, looked at only when Open refuses.
    const char* Why;
};
class ZodSaverOpen : public testing::TestWithParam<TOpenCase> {};

// Open sets the sub-bands from the low-pass, lowers a constant rate that a frame cannot hold, and
// refuses a rate the frames or the header cannot name.
TEST_P(ZodSaverOpen, SetsBandsAndRateOrRefuses)
{
    const TOpenCase& c = GetParam();
    TTempDir dir;
    TWavSaveArvZOD saver;
    saver.SetFrequency(c.Rate);
    saver.SetStereo(c.Stereo);
    saver.SetLowpassFilter(c.Lowpass);
    saver.SetkBitrate(c.Kbps);
    saver.SetVBR(c.VBR);
    const std::string file = dir.File("a.arv");
    if (c.KbpsAfterOpen == 0) {
        EXPECT_FALSE(saver.Open(file));
        EXPECT_TRUE(saver.Failed());
        EXPECT_NE(saver.ErrorText().find(c.Why), std::string::npos) << saver.ErrorText();
        EXPECT_FALSE(std::filesystem::exists(file));
        return;
    }
    ASSERT_TRUE(saver.Open(file)) << saver.ErrorText();
    // Open replaces the number SetkBitrate chose. The table fits 32 equal bands up to half the
    // rate: 18000 Hz at 44100 is 18000 / 689 = 26.1, so 26, and 5000 Hz at 48000 is 5000 / 750 =
    // 6.7, so 7; the result stays within 1 to 32.
    EXPECT_EQ(saver.NumSubBands(), c.Bands);
    // A ZOD frame covers a fixed number of document frames, so a lower sample rate makes it last
    // longer and need more bytes at the same kbps. That is why 512 comes down to 256 at 8000 Hz in
    // stereo.
    EXPECT_EQ(saver.kBitrate(), c.KbpsAfterOpen);
    // A mono ZOD frame holds more frames of the document, so it takes 70000 there against 40000 in
    // stereo to fill two ZOD frames and start a third.
    const std::vector<TStereoSample> frames = Music(c.Stereo ? 40000 : 70000, c.Rate);
    ASSERT_TRUE(saver.WriteSamples(frames.data(), int64_t(frames.size())));
    saver.Close();
    ASSERT_FALSE(saver.Failed()) << saver.ErrorText();
    const TSaveArvZODZodFile z = ReadZodFile(file);
    ASSERT_EQ(z.Flags.size(), 3u);
    for (size_t f = 0; f < z.Flags.size(); ++f) {
        EXPECT_LE(z.FrameSizes[f], ZodMaxEncodedFrameBytes);
        EXPECT_EQ(z.Flags[f].Frequency, c.Rate);
        EXPECT_EQ(z.Flags[f].kbps, c.KbpsAfterOpen);
        EXPECT_EQ(z.Flags[f].Stereo, c.Stereo);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZodSaverOpen,
    testing::Values(TOpenCase{"LowpassOf44100", 44100, true, 18000, 192, false, 26, 192, ""},
                    TOpenCase{"LowpassAboveHalfOf8000", 8000, true, 18000, 192, false, 32, 192, ""},
                    TOpenCase{"LowpassOf48000", 48000, false, 5000, 96, false, 7, 96, ""},
                    TOpenCase{"TinyLowpassKeepsOneBand", 22050, true, 10, 128, false, 1, 128, ""},
                    TOpenCase{"StereoRateCappedAt8000", 8000, true, 18000, 512, false, 32, 256, ""},
                    TOpenCase{"MonoRateCappedAt11025", 11025, false, 18000, 320, false, 32, 176, ""},
                    TOpenCase{"VariableRateNotCapped", 8000, true, 18000, 512, true, 32, 512, ""},
                    TOpenCase{"RateNotInTheTable", 12345, true, 18000, 192, false, 0, 0, "8,000, 11,025"},
                    TOpenCase{"RateTheHeaderCannotHold", 96000, true, 18000, 192, false, 0, 0, "65,535"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A short document makes one frame of 16 steps, completed with silence, and the header counts
// the document's frames and the one ZOD frame.
TEST(WavSaveArvZOD, AShortDocumentIsOneFrame)
{
    TTempDir dir;
    TWavSaveArvZOD saver;
    saver.SetStereo(true);
    const std::vector<TStereoSample> frames = Music(1000, 44100);
    ASSERT_TRUE(saver.Open(dir.File("short.arv")));
    for (const TStereoSample& f : frames)
        ASSERT_TRUE(saver.WriteSample(f));
    // 1000 frames do not fill a ZOD frame, so it is only here that the frame is completed, encoded
    // and written.
    saver.Close();
    ASSERT_FALSE(saver.Failed()) << saver.ErrorText();
    const TSaveArvZODZodFile z = ReadZodFile(dir.File("short.arv"));
    EXPECT_EQ(z.Header.FormatType, ArvFormatZod);
    EXPECT_EQ(z.Header.Channels, 2);
    EXPECT_EQ(z.Header.Frequency, 44100);
    EXPECT_EQ(z.Header.BitsPerSample, 16);
    EXPECT_EQ(z.Header.BlockAlign, 1);
    EXPECT_EQ(z.Header.SamplesPerBlock, 1);
    EXPECT_EQ(z.Header.NumSamples, 1000);
    EXPECT_EQ(z.Header.NumFrames, 1);
    EXPECT_NE(z.Header.Version, 0u);
    ASSERT_EQ(z.Flags.size(), 1u);
    EXPECT_EQ(z.Flags[0].StepsPerFrame, 16);
    EXPECT_EQ(z.Flags[0].kbps, 192);
    EXPECT_EQ(z.Decoded.size(), size_t(2 * TWavSaveArvZOD::StereoFramesPerZodFrame));
    const std::vector<float> expected = Expected(frames, true);
    EXPECT_GT(DecodedSnr(expected, z.Decoded, 2), 10.0);
    // Behind the document, silence (the coding noise of the music's end fades within a block).
    const std::span<const float> tail = std::span(z.Decoded).subspan(2 * 4096);
    EXPECT_LT(*std::max_element(tail.begin(), tail.end()), 1e-3f);
}

// Stereo and mono documents of several frames read back through the frame decoder; a mono file
// holds the mean of the channels, and writing frames one by one makes the same file.
TEST(WavSaveArvZOD, DocumentsReadBackInBothLayouts)
{
    TTempDir dir;
    const std::vector<TStereoSample> frames = Music(3 * 44100 + 17, 44100);
    for (const bool stereo : {true, false}) {
        std::string whole, single;
        for (const bool oneByOne : {false, true}) {
            TWavSaveArvZOD saver;
            saver.SetStereo(stereo);
            saver.SetkBitrate(stereo ? 192 : 96);
            const std::string file = dir.File(oneByOne ? "single.arv" : "whole.arv");
            ASSERT_TRUE(saver.Open(file));
            if (oneByOne)
                for (const TStereoSample& f : frames)
                    ASSERT_TRUE(saver.WriteSample(f));
            else
                ASSERT_TRUE(saver.WriteSamples(frames.data(), int64_t(frames.size())));
            saver.Close();
            ASSERT_FALSE(saver.Failed()) << saver.ErrorText();
            (oneByOne ? single : whole) = ReadFileBytes(file);
        }
        EXPECT_EQ(whole, single) << (stereo ? "stereo" : "mono");
        const TSaveArvZODZodFile z = ReadZodFile(dir.File("whole.arv"));
        const int64_t perFrame =
            stereo ? TWavSaveArvZOD::StereoFramesPerZodFrame : TWavSaveArvZOD::MonoFramesPerZodFrame;
        // Rounds up, so a part frame counts as one: 5 frames at 2 per ZOD frame would give (5 + 2
        // - 1) / 2 = 3.
        const int64_t zodFrames = (int64_t(frames.size()) + perFrame - 1) / perFrame;
        EXPECT_EQ(z.Header.NumSamples, int32_t(frames.size()));
        EXPECT_EQ(z.Header.NumFrames, zodFrames);
        EXPECT_EQ(int64_t(z.Flags.size()), zodFrames);
        EXPECT_GT(DecodedSnr(Expected(frames, stereo), z.Decoded, stereo ? 2 : 1), 12.0)
            << (stereo ? "stereo" : "mono");
    }
}

// A disk that fills up fails the write that reaches it with the system's reason; the frame is not
// counted and the finished file is reported as broken.
TEST(WavSaveArvZOD, AFullDiskFailsTheWrite)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to write to";
    TWavSaveArvZOD saver;
    saver.SetStereo(true);
    saver.SetkBitrate(512);
    ASSERT_TRUE(saver.Open("/dev/full"));   // the header waits in the write buffer
    // One write is exactly one ZOD frame, which ties written to the number of frames tried.
    const std::vector<TStereoSample> frames = Music(TWavSaveArvZOD::StereoFramesPerZodFrame, 44100);
    bool ok = true;
    int64_t written = 0;
    // Early writes may still succeed because they go to the buffer; the bound of 100 frames ends
    // the loop should no write ever fail.
    while (ok && written < 100 * TWavSaveArvZOD::StereoFramesPerZodFrame) {
        ok = saver.WriteSamples(frames.data(), int64_t(frames.size()));
        written += int64_t(frames.size());
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(saver.ErrorText().find(std::strerror(ENOSPC)), std::string::npos) << saver.ErrorText();
    // If the third write fails, written is three frames' worth and ZodFrames is 3 - 1 = 2.
    EXPECT_EQ(saver.ZodFrames(), written / TWavSaveArvZOD::StereoFramesPerZodFrame - 1);
    saver.Close();
    EXPECT_TRUE(saver.Failed());
}

class ZodSaveAudioFile : public testing::Test {
protected:
    void SetUp() override { InitWav(&tags, wav, "", 44100, 16, true, FileTypeRiff, 1, true); }
    TTaskResult Save(TWavLoad& aSource, const std::string& aFile)
    {
        // The document description has to match the source, as the request names its range by
        // first and last frame, the last one included.
        wav.NumSamples = aSource.NumSamples();
        wav.Stereo = aSource.Stereo();
        TQuietSink sink;
        const TSaveRequest request{aFile, &aSource, &wav,    0,      wav.NumSamples - 1, FileTypeArv, ArvFormatZod,
                                   false, &cfg,     nullptr, nullptr};
        return SaveAudioFileRun(request, sink);
    }
    class TQuietSink final : public TProgressSink {
    public:
        bool Report(const TTaskProgress&) override { return true; }
    };

    TTempDir dir;
    // Stands before wav so that it is destroyed after it: SetUp hands its address to InitWav
    // together with wav.
    TMP3ID3TagKeeper tags;
    TWav wav;
    TCfg cfg;
};

// The saver takes the codec's settings; a mono document gets half the rate.
TEST_F(ZodSaveAudioFile, TheSaverTakesTheCodecSettings)
{
    // 256 and 11025 differ from the saver's own 192 and 18000, so a setting that was not passed on
    // shows up.
    cfg.kbps = 256;
    cfg.Lowpass = 11025;
    cfg.VBR = true;
    cfg.FullRate = true;
    for (const bool stereo : {true, false}) {
        wav.Stereo = stereo;
        const std::unique_ptr<TWavSave> saver =
            CreateAudioSaver(FileTypeArv, ArvFormatZod, false, cfg, &wav, nullptr, nullptr);
        const auto* zod = dynamic_cast<const TWavSaveArvZOD*>(saver.get());
        ASSERT_NE(zod, nullptr);
        EXPECT_EQ(zod->kBitrate(), stereo ? 256 : 128);
        EXPECT_EQ(zod->LowpassFilter(), 11025);
        EXPECT_TRUE(zod->VBR());
        EXPECT_TRUE(zod->FullRate());
        EXPECT_EQ(zod->Stereo(), stereo);
    }
}

TEST_F(ZodSaveAudioFile, SavesADocument)
{
    TSignalLoader source(5 * 44100, 44100, MusicLike(44100));
    const std::string file = dir.File("song.arv");
    const TTaskResult result = Save(source, file);
    ASSERT_EQ(result, TTaskOutcome::Done) << result.Reason();
    const TSaveArvZODZodFile z = ReadZodFile(file);
    EXPECT_EQ(z.Header.NumSamples, 5 * 44100);
    // The count in the header, known only once all frames are written, must agree with the frames
    // found in the file.
    EXPECT_EQ(z.Header.NumFrames, int32_t(z.Flags.size()));
    EXPECT_EQ(z.Flags.at(0).kbps, 192);
}

// A write refused below the saver (the file size limit here, as a full disk would) ends the save
// as Failed with the system's reason, and leaves no file. The limit lives in a child process.
void SaveBeyondTheFileSizeLimit(const std::string& aFile, TWav& aWav, const TCfg& aCfg)
{
    std::signal(SIGXFSZ, SIG_IGN);   // the write fails with EFBIG instead of ending the process
    const rlimit limit{100000, 100000};
    // Exit code 2 tells a limit that could not be set from a save that went wrong, which gives 1.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        std::exit(2);
    // 30 seconds at 192 kbps come to about 720000 bytes, far beyond the limit of 100000, so a
    // write is sure to be refused.
    TSignalLoader source(30 * 44100, 44100, MusicLike(44100));
    aWav.NumSamples = source.NumSamples();
    class TSink final : public TProgressSink {
        bool Report(const TTaskProgress&) override { return true; }
    } sink;
    const TSaveRequest request{aFile, &source, &aWav,   0,      aWav.NumSamples - 1, FileTypeArv, ArvFormatZod,
                               false, &aCfg,   nullptr, nullptr};
    const TTaskResult result = SaveAudioFileRun(request, sink);
    const bool failed = result == TTaskOutcome::Failed &&
                        result.Reason().find(std::strerror(EFBIG)) != std::string::npos &&
                        !std::filesystem::exists(aFile);
    std::fprintf(stderr, "%s\n", result.Reason().c_str());
    // The function never returns: the exit code carries the verdict to the parent test.
    std::exit(failed ? 0 : 1);
}

TEST_F(ZodSaveAudioFile, AWriteRefusedBelowFailsTheSaveWithItsReason)
{
    // The threadsafe style starts the test program anew for the child instead of only forking it,
    // so threads from earlier tests cannot disturb it, and the limit and the ignored signal stay
    // out of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SaveBeyondTheFileSizeLimit(dir.File("big.arv"), wav, cfg), testing::ExitedWithCode(0), "");
}

}   // namespace
