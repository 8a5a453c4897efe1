/*
 * Checks loading, tag reading and saving through codec plug-ins, with the flac and metaflac
 * programs as the independent judge. Loading tests write seeded samples as a WAVE file, let flac
 * encode it, sometimes alter the bytes, and open the result through TOpened as a document. Saving
 * tests go the other way: they hand noise frames to the plug-in's saver and let the tools test,
 * decode or describe the file. Tests that need a tool are skipped where it is missing, and each
 * works in its own temporary folder.
 */
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/ArvLoadSaveTags.h"
#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "audiofiles/WavLoadArvPlugin.h"
#include "audiofiles/WavLoadRiffPcm.h"
#include "audiofiles/WavSaveArvPlugin.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmp.h"

#include "CodecPluginTestFiles.h"
#include "WavTestFiles.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A missing plug-in is recorded as a failure and index 0 is used instead, because a function that
// returns a value cannot use the ASSERT macros to leave early. The reference points into the
// manager's own list.
const TArvPluginManagerInfo& Flac()
{
    TArvPluginManager& manager = CodecPluginManager();
    const int index = FlacPluginIndex(manager);
    EXPECT_GE(index, 0) << "the build puts the FLAC plug-in into " << FlacPluginFolder();
    return manager.GetInfo(std::max(index, 0));
}

// Brings a float sample back to the integer it was read from, so that comparisons are exact; every
// width but 24 is taken as 16 bits.
int32_t ToInt(float aSample, int aBits) { return aBits == 24 ? SampleToInt24(aSample) : SampleToSmallInt(aSample); }

// A file opened as the program opens it, into a new document.
struct TOpened {
    // The document starts as 8000 Hz, 8 bits, mono, values that no FLAC file here has, so a
    // property the loader forgets to set shows up in the checks.
    explicit TOpened(const std::string& aFile)
    {
        InitWav(&Tags, Wav, "", 8000, 8, false, FileTypeRiff, 1, true);
        Result = OpenAudioFile(aFile, Wav, Loader, &Why);
    }
    // Declared ahead of Wav, which is set up with its address, and therefore destroyed after it.
    TMP3ID3TagKeeper Tags;
    TWav Wav;
    std::unique_ptr<TWavLoad> Loader;
    int8_t Result = OpenNoLoader;
    std::string Why;
};

class TArvPluginNullSink final : public TProgressSink {
public:
    bool Report(const TTaskProgress&) override { return true; }
};

// FLAC files that the flac program made, opened through the plug-in, read sample for sample as
// the WAVE file they were made of.
struct TFlacCase {
    const char* Name;
    int Rate, Channels, Bits;
    int64_t Frames;
};

class WavLoadArvPluginFlac : public testing::TestWithParam<TFlacCase> {};

TEST_P(WavLoadArvPluginFlac, OpensWhatFlacMadeBitExactly)
{
    ARV_SKIP_UNLESS_TOOLS("flac");
    const TFlacCase& c = GetParam();
    const TTempDir dir;
    const std::vector<int32_t> samples = SeededSamples(c.Frames, c.Channels, c.Bits, 7);
    WritePcmWave(dir.File("in.wav"), samples, c.Rate, c.Channels, c.Bits);
    const TToolResult made = RunTool("flac", {"-s", "-f", "-T", "TITLE=Made by flac", "-T", "TRACKNUMBER=4", "-o",
                                              dir.File("in.flac"), dir.File("in.wav")});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;

    TOpened opened(dir.File("in.flac"));
    ASSERT_EQ(opened.Result, OpenOk) << opened.Why;
    const TWav& wav = opened.Wav;
    std::unique_ptr<TWavLoad>& loader = opened.Loader;
    EXPECT_EQ(wav.FileType, Flac().FileType);
    EXPECT_EQ(wav.FileFormat, 1);
    EXPECT_EQ(wav.Frequency, c.Rate);
    EXPECT_EQ(wav.BitsPerSample, c.Bits);
    EXPECT_EQ(wav.Stereo, c.Channels == 2);
    EXPECT_EQ(wav.NumSamples, c.Frames);
    EXPECT_TRUE(wav.HasTags);
    EXPECT_EQ(wav.ID3v2->Title(), "Made by flac");
    EXPECT_EQ(wav.ID3v2->Track(), "4");

    // The samples are interleaved: stereo frame 100 is held against values 200 and 201, mono frame
    // 100 against value 100 twice. A failed ASSERT leaves only this lambda, not the test.
    auto expectFrames = [&](int64_t aFirst, const std::vector<TStereoSample>& aFrames) {
        for (size_t i = 0; i < aFrames.size(); ++i) {
            const size_t at = size_t(aFirst + int64_t(i)) * size_t(c.Channels);
            ASSERT_EQ(ToInt(aFrames[i].Left, c.Bits), samples[at]) << "frame " << aFirst + int64_t(i);
            // A mono file reads the same value on both sides.
            ASSERT_EQ(ToInt(aFrames[i].Right, c.Bits), samples[at + size_t(c.Channels) - 1])
                << "frame " << aFirst + int64_t(i);
        }
    };
    const std::vector<TStereoSample> all = ReadAll(*loader);
    ASSERT_EQ(int64_t(all.size()), c.Frames);
    expectFrames(0, all);

    // Jumps back and forth, inside and outside the blocks kept decoded; a clone reads on its own.
    std::unique_ptr<TWavLoad> clone = loader->Clone();
    ASSERT_NE(clone, nullptr);
    for (TWavLoad* reader : {loader.get(), clone.get()})
        for (const int64_t at : {c.Frames - 5, int64_t(0), c.Frames / 2, int64_t(4095), int64_t(2047), c.Frames / 3}) {
            // The request is cut to what the file still holds: 5 frames at the first position,
            // 3000 at the others. From 4095 the read runs over the end of a 4096-frame block with
            // its second frame.
            std::vector<TStereoSample> frames(size_t(std::min<int64_t>(3000, c.Frames - at)));
            reader->SetPosition(at);
            ASSERT_EQ(reader->ReadSamples(frames.data(), int64_t(frames.size())), int64_t(frames.size()));
            expectFrames(at, frames);
        }
    // Reading at the very end gives 0 frames.
    std::vector<TStereoSample> past(10);
    loader->SetPosition(c.Frames);
    EXPECT_EQ(loader->ReadSamples(past.data(), 10), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, WavLoadArvPluginFlac,
                         testing::Values(TFlacCase{"Stereo16", 44100, 2, 16, 100000},
                                         TFlacCase{"Stereo24", 96000, 2, 24, 50000},
                                         TFlacCase{"Mono16", 22050, 1, 16, 30001}),
                         [](const auto& info) { return std::string(info.param.Name); });

// FLAC files whose stream header the frames do not match: made by flac, then the header's
// channel count or length changed in place (the rate, channels, width and length share bytes
// 18 to 25 of the file).
class WavLoadArvPluginFlacHeader : public testing::Test {
protected:
    // Returns the bytes of a fresh FLAC file and leaves its source in samples, so a test can alter
    // the bytes and still compare with what was encoded. A later call replaces both in.flac and
    // samples.
    std::string Made(int aChannels, int64_t aFrames)
    {
        samples = SeededSamples(aFrames, aChannels, 16, 5);
        WritePcmWave(dir.File("in.wav"), samples, 44100, aChannels, 16);
        const TToolResult made = RunTool("flac", {"-s", "-f", "-o", dir.File("in.flac"), dir.File("in.wav")});
        EXPECT_EQ(made.ExitCode, 0) << made.Err;
        std::string bytes = ReadFileBytes(dir.File("in.flac"));
        EXPECT_EQ(bytes.substr(0, 4), "fLaC");
        return bytes;
    }
    TTempDir dir;
    std::vector<int32_t> samples;
};

TEST_F(WavLoadArvPluginFlacHeader, MonoFramesUnderAStereoHeaderAreRefusedWithAReason)
{
    ARV_SKIP_UNLESS_TOOLS("flac");
    std::string bytes = Made(1, 20000);
    // Byte 20 holds the last four bits of the rate, three bits of channels - 1 and the top bit of
    // the width - 1. For 44100 Hz, mono, 16 bits it is 0x40, and setting 0x02 makes it 0x42, two
    // channels, with the rate and width unchanged.
    bytes[20] = char(bytes[20] | 0x02);   // channels - 1 = 1
    WriteFileBytes(dir.File("odd.flac"), bytes);
    const TOpened opened(dir.File("odd.flac"));
    EXPECT_NE(opened.Result, OpenOk);
    EXPECT_EQ(opened.Loader, nullptr);
    EXPECT_NE(opened.Why.find("cannot open"), std::string::npos) << opened.Why;
    EXPECT_NE(opened.Why.find("says 2 channels of 16 bits, but a frame holds 1 channels"), std::string::npos)
        << opened.Why;
}

// Frames damaged behind a valid header read as silence in their place; the frames after them
// keep theirs, the length stays, and the reason says where. A stream with no frame left to
// decode is refused.
TEST_F(WavLoadArvPluginFlacHeader, DamagedFramesReadAsSilenceInTheirPlace)
{
    ARV_SKIP_UNLESS_TOOLS("flac");
    constexpr int64_t Frames = 40000;
    const std::string intact = Made(2, Frames);
    // Each frame begins with its sync code 0xFFF8, then the same block size and rate byte, and
    // its number (below 128, one byte) as the fifth.
    std::vector<size_t> starts;
    // The sync bytes can also turn up inside compressed data, so a hit counts only if its number
    // equals the starts found so far: with three found, the next must carry 3. The 40000 sample
    // frames make ten FLAC frames at 4096 each, so the numbers stay in one byte.
    for (size_t at = intact.find("\xFF\xF8"); at != std::string::npos; at = intact.find("\xFF\xF8", at + 2))
        if (at + 4 < intact.size() && (starts.empty() || intact[at + 2] == intact[starts[0] + 2]) &&
            uint8_t(intact[at + 4]) == starts.size())
            starts.push_back(at);
    ASSERT_GE(starts.size(), 6u);
    // Overwrites the frames from aFirst to aLast, both included, up to the next frame's start or
    // the end of the file. The file keeps its size, and 0x55 can form no sync code that a decoder
    // might take for a frame.
    const auto damaged = [&](size_t aFirst, size_t aLast, bool aKeepLength) {
        std::string b = intact;
        for (size_t i = starts[aFirst]; i < (aLast + 1 < starts.size() ? starts[aLast + 1] : b.size()); ++i)
            b[i] = char(0x55);
        if (!aKeepLength) {
            // Only the low half of byte 21 belongs to the length; the high half is part of the
            // sample width and must survive.
            b[21] = char(b[21] & 0xF0);
            std::fill(b.begin() + 22, b.begin() + 26, '\0');
        }
        return b;
    };
    struct Row {
        const char* Name;
        std::string Bytes;
        bool Opens;
        const char* Reason;
    };
    // Frames 1 and 2 hold the sample frames 4096 to 12287, hence the 4096 in the reason. Without
    // the length in the header, the loader has to find the end of the stream from the frames
    // themselves.
    const Row rows[] = {
        {"two frames, with the length", damaged(1, 2, true), true, "holds damaged frames at sample frame 4096;"},
        {"two frames, without the length", damaged(1, 2, false), true, "holds damaged frames at sample frame 4096;"},
        {"every frame, without the length", damaged(0, starts.size() - 1, false), false,
         "no frame the decoder can read"},
        {"every frame, with the length", damaged(0, starts.size() - 1, true), false, "no frame the decoder can read"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const std::string file = dir.File("damaged.flac");
        WriteFileBytes(file, r.Bytes);
        const TOpened opened(file);
        // A file that opens in spite of damage carries a reason too, so the text is checked for
        // every row before the result is.
        EXPECT_NE(opened.Why.find(r.Reason), std::string::npos) << opened.Why;
        ASSERT_EQ(opened.Result == OpenOk, r.Opens) << opened.Why;
        if (!r.Opens)
            continue;
        EXPECT_EQ(opened.Wav.NumSamples, Frames);
        const std::vector<TStereoSample> all = ReadAll(*opened.Loader);
        ASSERT_EQ(int64_t(all.size()), Frames);
        // The decoder finds its way back within a frame of the damage.
        for (const int64_t at : {int64_t(0), int64_t(4095), int64_t(16384), Frames / 2, Frames - 1}) {
            // 0 and 4095 are the ends of the intact first frame. The next position, 16384, is the
            // start of frame 4: frame 3, directly behind the damage, is left out because the
            // decoder may still be finding its way there.
            EXPECT_EQ(SampleToSmallInt(all[size_t(at)].Left), samples[size_t(2 * at)]) << at;
            EXPECT_EQ(SampleToSmallInt(all[size_t(at)].Right), samples[size_t(2 * at + 1)]) << at;
        }
        // The range ends before 12288, so it is exactly the two overwritten frames.
        EXPECT_TRUE(std::all_of(all.begin() + 4096, all.begin() + 12288,
                                [](const TStereoSample& f) { return f.Left == 0 && f.Right == 0; }));
        // A seek into the frames after the damage lands where a whole reading has them.
        std::vector<TStereoSample> frames(100);
        // 20011 is 3627 sample frames into frame 4, which begins at 16384, so the seek must land
        // inside a block and not just at its start.
        opened.Loader->SetPosition(20011);
        ASSERT_EQ(opened.Loader->ReadSamples(frames.data(), 100), 100);
        EXPECT_EQ(SampleToSmallInt(frames[0].Left), samples[size_t(2 * 20011)]);
    }
}

TEST_F(WavLoadArvPluginFlacHeader, AStreamWithoutItsLengthReadsToItsEnd)
{
    ARV_SKIP_UNLESS_TOOLS("flac");
    constexpr int64_t Frames = 30011;
    std::string bytes = Made(2, Frames);
    // The mask keeps the four bits of the sample width in the high half; clearing the whole byte
    // would change the format as well as the length.
    bytes[21] = char(bytes[21] & 0xF0);   // the length's 36 bits: 0, unknown
    std::fill(bytes.begin() + 22, bytes.begin() + 26, '\0');
    WriteFileBytes(dir.File("open.flac"), bytes);
    const TOpened opened(dir.File("open.flac"));
    ASSERT_EQ(opened.Result, OpenOk) << opened.Why;
    EXPECT_EQ(opened.Wav.NumSamples, Frames);
    const std::vector<TStereoSample> all = ReadAll(*opened.Loader);
    ASSERT_EQ(int64_t(all.size()), Frames);
    for (const int64_t at : {int64_t(0), Frames / 2, Frames - 1}) {
        EXPECT_EQ(SampleToSmallInt(all[size_t(at)].Left), samples[size_t(2 * at)]) << at;
        EXPECT_EQ(SampleToSmallInt(all[size_t(at)].Right), samples[size_t(2 * at + 1)]) << at;
    }
    // A jump back needs a seek in a stream that does not say how long it is.
    std::vector<TStereoSample> frames(100);
    // By now the loader stands at the end of the stream, so position 10003 lies behind it.
    opened.Loader->SetPosition(Frames / 3);
    ASSERT_EQ(opened.Loader->ReadSamples(frames.data(), 100), 100);
    EXPECT_EQ(SampleToSmallInt(frames[0].Left), samples[size_t(2 * (Frames / 3))]);
}

// The tag-only reads ask the plug-in that claims the file, before and after metaflac changes it.
TEST(WavArvPluginTest, TagReadsAskTheCodecPlugin)
{
    ARV_SKIP_UNLESS_TOOLS("flac", "metaflac");
    const TTempDir dir;
    WritePcmWave(dir.File("in.wav"), SeededSamples(5000, 2, 16, 9), 44100, 2, 16);
    ASSERT_EQ(RunTool("flac", {"-s", "-f", "-T", "TITLE=First", "-T", "ARTIST=Someone", "-o", dir.File("song.flac"),
                               dir.File("in.wav")})
                  .ExitCode,
              0);
    // Both tag objects are used again for every read below, so each read must also clear what the
    // one before left in them.
    TMP3ID3v1 v1;
    TMP3ID3v2 v2;
    ASSERT_TRUE(ReadFileTags(dir.File("song.flac"), v1, v2));
    EXPECT_FALSE(v1.Enabled());
    EXPECT_TRUE(v2.Enabled());
    EXPECT_EQ(v2.Title(), "First");
    EXPECT_EQ(v2.Artist(), "Someone");

    ASSERT_EQ(RunTool("metaflac", {"--remove-tag=TITLE", "--set-tag=TITLE=Second", dir.File("song.flac")}).ExitCode, 0);
    ASSERT_TRUE(ReadFileTags(dir.File("song.flac"), v1, v2));
    EXPECT_EQ(v2.Title(), "Second");

    ASSERT_EQ(RunTool("metaflac", {"--remove-all-tags", dir.File("song.flac")}).ExitCode, 0);
    // With no tags left the read answers false, and the title "Second" from the previous read must
    // be gone.
    EXPECT_FALSE(ReadFileTags(dir.File("song.flac"), v1, v2));
    EXPECT_EQ(v2.Title(), "");
}

// Gives each saving test a 16-bit stereo document at 48000 Hz with 70000 frames of seeded noise,
// kept in frames as well for comparison with what comes back.
class WavSaveArvPluginTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitWav(&tags, wav, "", 48000, 16, true, FileTypeRiff, 1, true);
        wav.Store->Open("", nullptr, false);
        frames = NoiseFrames(Frames, 0.5f, 11);
        for (int64_t i = 0; i < Frames; ++i)
            wav.Store->PutFrame(i, frames[size_t(i)]);
        // The document's length is set by hand once the frames are in the store; saves take their
        // range from 0 to Frames - 1.
        wav.NumSamples = Frames;
    }
    // The frames flac decodes from a file, through a WAVE file.
    std::vector<TStereoSample> FlacDecodes(const std::string& aFile)
    {
        // The -f option lets a second call in the same test replace the decoded.wav of the first.
        const TToolResult decoded = RunTool("flac", {"-s", "-d", "-f", "-o", dir.File("decoded.wav"), aFile});
        EXPECT_EQ(decoded.ExitCode, 0) << decoded.Err;
        TWavLoadRiffPCM loader;
        EXPECT_TRUE(loader.Open(dir.File("decoded.wav"))) << loader.ErrorText();
        return ReadAll(loader);
    }

    static constexpr int64_t Frames = 70000;
    TTempDir dir;
    TMP3ID3TagKeeper tags;
    TWav wav;
    TCfg cfg;
    std::vector<TStereoSample> frames;
};

// Frame and byte counts that 32 bits cannot hold are refused before anything is written.
TEST_F(WavSaveArvPluginTest, SavesBeyondThirtyTwoBitCountsAreRefusedBeforeTheyStart)
{
    const std::string file = dir.File("long.flac");
    TArvPluginNullSink sink;
    // 2^31 frames; then 16-bit stereo frames whose PCM passes 2 GB while their count fits.
    for (const int64_t stop : {int64_t(INT32_MAX), int64_t(600000000)}) {
        SCOPED_TRACE(stop);
        // The document holds only 70000 frames, so the refusal has to come from the requested
        // range alone. The last frame is included: a stop of 600000000 asks for 600000001 frames
        // of 4 bytes, about 2.4 GB.
        TSaveRequest request{file, nullptr, &wav, 0, stop, Flac().FileType, 1, false, &cfg, nullptr, nullptr};
        const TTaskResult result = SaveAudioFileRun(request, sink);
        EXPECT_EQ(result.Outcome(), TTaskOutcome::Failed);
        EXPECT_NE(result.Reason().find("at most 2,147,483,647 sample frames and 2 GB"), std::string::npos)
            << result.Reason();
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 0) << "nothing begun beside the target";
    }
    // The largest stereo count that still fits: 536870911 frames of 4 bytes are 2147483644 bytes,
    // just under the limit, and give no reason to refuse.
    EXPECT_EQ(TWavSaveArvPlugin::SizeLimitReason(INT32_MAX / 4, true, 16), "");
}

TEST_F(WavSaveArvPluginTest, FlacAcceptsWhatItWritesWithTheTags)
{
    ARV_SKIP_UNLESS_TOOLS("flac", "metaflac");
    // Both tags are on but hold different things. The title in both must come from ID3v2, while
    // genre 17 (Rock) and track 0, set only in ID3v1, must fill the gaps; the 0 must not be
    // dropped as if it were empty.
    wav.ID3v1->SetEnabled(true);
    wav.ID3v1->SetGenre(17);
    wav.ID3v1->SetTrack(0);
    wav.ID3v1->SetTitle("v1 title");
    wav.ID3v2->SetEnabled(true);
    // The literal is split because a hex escape takes every hex digit that follows: the "a" of
    // "aise" would otherwise become part of \xa7.
    wav.ID3v2->SetTitle("Zweiter Satz: Andante \xc3\xa0 la fran\xc3\xa7"
                        "aise");
    wav.ID3v2->SetArtist("Quartet");
    wav.ID3v2->SetComposer("Composer");
    const std::string file = dir.File("song.flac");
    TArvPluginNullSink sink;
    // The stop is the last frame to save, not one past it, so this range is all 70000 frames.
    TSaveRequest request{file, nullptr, &wav, 0, Frames - 1, Flac().FileType, 1, false, &cfg, nullptr, nullptr};
    const TTaskResult result = SaveAudioFileRun(request, sink);
    ASSERT_EQ(result.Outcome(), TTaskOutcome::Done) << result.Reason();

    const TToolResult tested = RunTool("flac", {"-t", "-s", file});
    EXPECT_EQ(tested.ExitCode, 0) << tested.Err;
    EXPECT_EQ(MetaflacTags(file), "TITLE=Zweiter Satz: Andante \xc3\xa0 la fran\xc3\xa7"
                                  "aise\nARTIST=Quartet\n"
                                  "GENRE=Rock\nTRACKNUMBER=0\nCOMPOSER=Composer\nENCODER=Aurivestra\n");
    const std::vector<TStereoSample> decoded = FlacDecodes(file);
    ASSERT_EQ(int64_t(decoded.size()), Frames);
    for (int64_t i = 0; i < Frames; ++i) {
        // The noise is float and the file has 16 bits, so both sides are rounded to 16 bits before
        // they are compared.
        ASSERT_EQ(SampleToSmallInt(decoded[size_t(i)].Left), SampleToSmallInt(frames[size_t(i)].Left)) << i;
        ASSERT_EQ(SampleToSmallInt(decoded[size_t(i)].Right), SampleToSmallInt(frames[size_t(i)].Right)) << i;
    }
}

TEST_F(WavSaveArvPluginTest, SendsOnlyTheTagsThatHoldSomething)
{
    ARV_SKIP_UNLESS_TOOLS("flac", "metaflac");
    // Drives the saver directly, without SaveAudioFileRun: tags first, then Open, WriteSamples and
    // Close.
    const std::unique_ptr<TWavSaveArvPlugin> saver = Flac().CreateSaver();
    saver->ID3v2().SetEnabled(true);
    saver->ID3v2().SetTitle("Only a title");
    const std::string file = dir.File("title.flac");
    ASSERT_TRUE(saver->Open(file)) << saver->ErrorText();
    // Writing no frames answers false but does not mark the save as failed: the next write
    // succeeds and Failed() stays false to the end.
    EXPECT_FALSE(saver->WriteSamples(frames.data(), 0));
    ASSERT_TRUE(saver->WriteSamples(frames.data(), 1000));
    saver->Close();
    saver->Close();   // the encoder finishes the file once
    EXPECT_FALSE(saver->Failed()) << saver->ErrorText();
    EXPECT_EQ(MetaflacTags(file), "TITLE=Only a title\nENCODER=Aurivestra\n");
    EXPECT_EQ(RunTool("flac", {"-t", "-s", file}).ExitCode, 0);
}

// The encoder takes 8, 16 and 24 bits: a width it refuses is offered again narrower.
TEST_F(WavSaveArvPluginTest, OffersNarrowerWidthsUntilOneIsTaken)
{
    ARV_SKIP_UNLESS_TOOLS("flac", "metaflac");
    // Each pair is the width asked for and the one metaflac must report: 32 ends at 24, 20 at 16
    // and 12 at 8, while 24 and 16 are taken as they are.
    for (const auto& [bits, written] : {std::pair{32, "24"}, {24, "24"}, {20, "16"}, {16, "16"}, {12, "8"}}) {
        SCOPED_TRACE(bits);
        const std::unique_ptr<TWavSaveArvPlugin> saver = Flac().CreateSaver();
        EXPECT_TRUE(saver->BitsPerSampleSupported());
        saver->SetBitsPerSample(bits);
        saver->SetStereo(false);
        const std::string file = dir.File("bits.flac");
        ASSERT_TRUE(saver->Open(file)) << saver->ErrorText();
        ASSERT_TRUE(saver->WriteSamples(frames.data(), 5000));
        // Of the 5000 frames one block of 4096 has gone to the encoder; the other 904 wait until
        // Close, after which the file counts all 5000.
        EXPECT_EQ(saver->NumSamples(), 4096);   // the frames handed over so far
        saver->Close();
        EXPECT_EQ(RunTool("metaflac", {"--show-bps", file}).Out, std::string(written) + "\n");
        EXPECT_EQ(RunTool("metaflac", {"--show-channels", file}).Out, "1\n");
        EXPECT_EQ(RunTool("metaflac", {"--show-total-samples", file}).Out, "5000\n");
    }
}

TEST_F(WavSaveArvPluginTest, AnEncoderThatCannotWriteFailsTheSave)
{
    const std::unique_ptr<TWavSaveArvPlugin> saver = Flac().CreateSaver();
    EXPECT_FALSE(saver->Open(dir.File("missing/folder.flac")));
    EXPECT_NE(saver->ErrorText().find("cannot start"), std::string::npos) << saver->ErrorText();

    // A full disk: whichever step notices, the save does not come out as a success.
    const std::unique_ptr<TWavSaveArvPlugin> full = Flac().CreateSaver();
    // Writes to /dev/full fail for lack of space, but buffering can let Open and the first writes
    // succeed. Up to 20 rounds of 60000 frames follow, ending at the first refusal.
    bool ok = full->Open("/dev/full");
    for (int i = 0; ok && i < 20; ++i)
        ok = full->WriteSamples(frames.data(), 60000);
    full->Close();
    // Passes if a step answered false or if Failed() is set after Close, so an error that only
    // appears when the last data is flushed counts as well.
    EXPECT_FALSE(ok && !full->Failed());
    EXPECT_FALSE(full->ErrorText().empty());
}

TEST(WavArvPluginTest, AnMp2FileGoesToThePluginThatClaimsIt)
{
    ARV_SKIP_UNLESS_TOOLS("flac");
    // The plug-in has to be in place before the first CodecPluginManager() call of the process,
    // because the list is read once. Its description names the FLAC decoder for the extension mp2.
    TUserPluginFolder folder("mp2");
    folder.CopyFlacLibrary("arvflacdecoder.so");
    folder.Write("mp2.plu", "[Info]\nFileExtension=mp2\n[DLL]\nDecoder=arvflacdecoder.so\n");
    const int claimed = CodecPluginManager().IndexOfExtension("mp2");
    if (claimed < 0)
        GTEST_SKIP() << "the program's plug-in list was read before this test made its plug-in; ctest runs the "
                        "test in a process of its own";
    const TTempDir dir;
    WritePcmWave(dir.File("in.wav"), SeededSamples(1000, 2, 16, 3), 44100, 2, 16);
    // The file holds FLAC data under an upper-case .MP2 name, so it opens only if the extension is
    // matched without regard to case and the plug-in, not an MPEG loader, gets it.
    ASSERT_EQ(RunTool("flac", {"-s", "-f", "-o", dir.File("song.MP2"), dir.File("in.wav")}).ExitCode, 0);
    const TOpened opened(dir.File("song.MP2"));
    ASSERT_EQ(opened.Result, OpenOk) << opened.Why;
    EXPECT_EQ(opened.Wav.FileType, CodecPluginManager().GetInfo(claimed).FileType);
    EXPECT_FALSE(opened.Wav.HasTags);   // the description does not say its files carry tags
    EXPECT_EQ(opened.Wav.NumSamples, 1000);
}

}   // namespace
