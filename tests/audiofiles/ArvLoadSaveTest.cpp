/*
 * Exercises opening, saving and resampling of audio documents end to end, through real files in a
 * temporary folder. The fixture fills a document's store with a computed signal, saves a range of
 * it through SaveAudioFileRun, and reads the result back for comparison with the same formula. A
 * recording progress sink watches the save and can cancel it. Later tests swap the store's source
 * for a loader on the target file itself, for one that breaks half-way, or kill the saving
 * process, and then check that the old file survives whole. A store may own its loader or borrow
 * it, and a borrowed one must outlive the store's use of it.
 */
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "audiofiles/WavLoadRiffPcm.h"
#include "audiofiles/WavSaveRiffACM.h"
#include "audiofiles/WavSaveRiffFloat.h"
#include "audiofiles/WavSaveRiffPcm.h"
#include "filedialogs/ArvLoadSaveWindow.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmp.h"

#include "WavTestFiles.h"
#include "support/ScriptedErrors.h"
#include "support/SignalLoader.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>

namespace {

// The variable exists for its initializer: the registration runs during static initialization,
// before main starts the tests.
static const bool loadSaveKeys =
    RegisterTxrKeys("arvgeneral.txr", {"saving", "ErrorWhileSaving", "AbortSavingFile", "DoYouWantToAbortSavingFile"});

// Two saw teeth of different period and sign, so swapped or shifted channels show up. Left climbs
// from 0 to just under 0.5 over 2,000 frames, right falls to just above -0.5 over 3,000. Frame
// 123,456 gives 1456 / 4000 = 0.364 and -456 / 6000 = -0.076. Staying within half of full scale
// keeps the samples clear of clipping.
TStereoSample FrameAt(int64_t i) { return {float(i % 2000) / 4000.0f, -float(i % 3000) / 6000.0f}; }

// A sink that records the percentages and asks to stop once a percentage is reached.
class TTestSink final : public TProgressSink {
public:
    // The default of 101 lies above 100 percent, so such a sink lets a save run to its end. With
    // 50, a report of 49 returns true and one of 50 or more returns false, which asks the save to
    // cancel.
    explicit TTestSink(int aStopAt = 101) : stopAt(aStopAt) {}
    bool Report(const TTaskProgress& aProgress) override
    {
        percents.push_back(aProgress.Percent);
        return aProgress.Percent < stopAt;
    }
    std::vector<int> percents;

private:
    int stopAt;
};

class ArvLoadSaveTest : public testing::Test {
protected:
    // Runs before each test on a fresh fixture, so a test may change the document, its store or
    // the settings without affecting the next one.
    void SetUp() override
    {
        InitWav(&tags, wav, "", 44100, 16, true, FileTypeRiff, 1, true);
        // No loader is given, so the store has no source behind it and the frames must be put in
        // one by one.
        wav.Store->Open("", nullptr, false);
        for (int64_t i = 0; i < 200000; ++i)
            wav.Store->PutFrame(i, FrameAt(i));
        // The document's length is set by hand to match the frames just put into the store; the
        // tests derive their last frame, 199,999, from it.
        wav.NumSamples = 200000;
    }
    std::vector<TStereoSample> Saved(const std::string& aFile)
    {
        TWavLoadRiffPCM loader;
        // EXPECT rather than ASSERT, because the fatal kind returns without a value and does not
        // compile in a function that returns one. After a failed open the frames returned mean
        // nothing, but the test has already been marked as failed.
        EXPECT_TRUE(loader.Open(aFile)) << loader.ErrorText();
        return ReadAll(loader);
    }
    // The outcome; Why receives the reason.
    TTaskOutcome Save(const std::string& aFile, int64_t aStart, int64_t aStop, TProgressSink& aSink, std::string& aWhy,
                      TWavLoad* aLoader = nullptr, TWavSaveOptions* aOptions = nullptr)
    {
        // Both ends of the range are included, so 100 to 199 saves 100 frames. With a null aLoader
        // the frames come from the document's store; otherwise the save reads that loader
        // directly. The container is RIFF and the format 1, PCM.
        TSaveRequest request{aFile, aLoader, &wav, aStart, aStop, FileTypeRiff, 1, false, &cfg, aOptions, nullptr};
        const TTaskResult result = SaveAudioFileRun(request, aSink);
        aWhy = result.Reason();
        return result.Outcome();
    }
    // Members are destroyed in reverse order, and this order relies on it: the document goes
    // before the tag keeper whose address it was given, and the folder goes last, after the store
    // and a loader it may own have let go of files in it.
    TTempDir dir;
    TMP3ID3TagKeeper tags;
    TWav wav;
    TCfg cfg;
};

// An 8-bit mono WAVE file at 8,000 Hz of Frames frames, sparse: its data takes no room.
void WriteLongSparseWave(const std::string& aFile, int64_t aFrames)
{
    // Appends the value with its low byte first, as RIFF wants it: 8000 is 0x1F40 and becomes the
    // bytes 40 1F 00 00.
    const auto u32 = [](std::string& aOut, uint32_t aValue) {
        for (int i = 0; i < 4; ++i)
            aOut += char((aValue >> (8 * i)) & 0xFF);
    };
    std::string head = "RIFF";
    // The RIFF size counts what follows its own field: 4 bytes for WAVE, 24 for the fmt chunk with
    // its header and 8 for the data header make 36, plus one byte a frame.
    u32(head, uint32_t(36 + aFrames));
    head += "WAVEfmt ";
    u32(head, 16);
    // The length is passed because the bytes contain zeros; built from the bare literal, the
    // string would end after its first byte.
    head += std::string("\x01\x00\x01\x00", 4);   // PCM, one channel
    u32(head, 8000);
    u32(head, 8000);
    head += std::string("\x01\x00\x08\x00", 4);   // one byte a frame, 8 bits
    head += "data";
    u32(head, uint32_t(aFrames));
    WriteFileBytes(aFile, head);
    // Extending the file leaves a hole that reads as zeros, so a file of more than two gigabytes
    // is made without writing its data.
    std::filesystem::resize_file(aFile, head.size() + uint64_t(aFrames));
}

// Frames past the store's last block would read as silence, and a save would write it.
TEST_F(ArvLoadSaveTest, AFileLongerThanAStoreHoldsIsRefusedWithTheLimitInHours)
{
    std::unique_ptr<TWavLoad> loader;
    std::string why;
    // Exactly the limit must still open; one frame more, below, must not. The pair pins the
    // comparison to the right side of the boundary.
    WriteLongSparseWave(dir.File("longest.wav"), WavTmpMaxFrames);
    ASSERT_EQ(OpenAudioFile(dir.File("longest.wav"), wav, loader, &why), OpenOk) << why;
    EXPECT_EQ(wav.NumSamples, WavTmpMaxFrames);

    WriteLongSparseWave(dir.File("longer.wav"), WavTmpMaxFrames + 1);
    EXPECT_EQ(OpenAudioFile(dir.File("longer.wav"), wav, loader, &why), OpenNoLoader);
    // The loader still held the first file before this call, so a refused open must also clear
    // what the caller passed in.
    EXPECT_EQ(loader, nullptr);
    EXPECT_NE(why.find("longer.wav"), std::string::npos) << why;
    // The hours follow from the frames: 2,147,483,648 / 8,000 is 268,435.456 seconds, or 74.57
    // hours, shown as 74.6.
    EXPECT_NE(why.find("2147483648 frames, 74.6 hours at 8000 Hz"), std::string::npos) << why;
}

TEST_F(ArvLoadSaveTest, OpenReportsWhatItFound)
{
    std::unique_ptr<TWavLoad> loader;
    // A marker value: a file that is not found must leave the document's name as it was.
    wav.FileName = "kept";
    EXPECT_EQ(OpenAudioFile(dir.File("missing.wav"), wav, loader), OpenFileNotFound);
    EXPECT_EQ(wav.FileName, "kept");

    std::string why;
    WriteFileBytes(dir.File("text.wav"), "just some text, no audio");
    EXPECT_EQ(OpenAudioFile(dir.File("text.wav"), wav, loader, &why), OpenNoLoader);
    EXPECT_EQ(loader, nullptr);
    EXPECT_NE(why.find("RIFF"), std::string::npos) << why;
    WriteFileBytes(dir.File("song.xyz"), "x");
    EXPECT_EQ(OpenAudioFile(dir.File("song.xyz"), wav, loader), OpenNoLoader);

    struct Row {
        const char* Name;
        std::string Format;
        // Wide enough for the tag 0xFFFE as a positive number, 65,534; a signed 16-bit field would
        // turn it into -2.
        int32_t FileFormat;
        bool Float;
    };
    // An extensible header around PCM is reported as plain format 1, while one around float keeps
    // 0xFFFE. The capital extension in the second row also checks that case does not matter when a
    // loader is chosen.
    const Row rows[] = {
        {"pcm.wav", PlainFormat(1, 2, 48000, 4, 16), 1, false},
        {"extensible-pcm.WAV", ExtensibleFormat(1, 2, 48000, 24, 24), 1, false},
        {"float.wav", PlainFormat(3, 2, 48000, 8, 32), 3, true},
        {"extensible-float.wav", ExtensibleFormat(3, 2, 48000, 32, 32), 0xFFFE, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const std::string file = dir.File(r.Name);
        // 4,800 bytes divide evenly into frames of both plain formats: 1,200 frames of 16-bit
        // stereo at 4 bytes, or 600 of 32-bit float stereo at 8.
        WriteFileBytes(file, RiffFile({r.Format, "", std::string(4800, '\0'), ""}));
        // The old title and the modified flag are left over on purpose: opening another file has
        // to clear both, or the new document would start with the previous one's state.
        wav.ID3v2->SetTitle("old");
        wav.Modified = true;
        ASSERT_EQ(OpenAudioFile(file, wav, loader), OpenOk);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(wav.FileType, FileTypeRiff);
        EXPECT_EQ(wav.FileFormat, r.FileFormat);
        EXPECT_EQ(wav.Float, r.Float);
        EXPECT_EQ(wav.FileName, file);
        EXPECT_EQ(wav.Frequency, 48000);
        EXPECT_TRUE(wav.Stereo);
        EXPECT_EQ(wav.NumSamples, loader->NumSamples());
        EXPECT_EQ(wav.FileSize, int64_t(std::filesystem::file_size(file)));
        EXPECT_FALSE(wav.Modified);
        EXPECT_TRUE(wav.ID3v2->IsEmpty());
    }
}

TEST_F(ArvLoadSaveTest, OpensCompressedFiles)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    const std::string file = dir.File("gsm.wav");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=d=0.5:r=8000", "-c:a", "libgsm_ms", file}));
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(file, wav, loader), OpenOk);
    EXPECT_EQ(wav.FileFormat, 0x31);
    // The bit depth describes the decoded samples; GSM itself has no fixed number of bits per
    // sample.
    EXPECT_EQ(wav.BitsPerSample, 16);
    EXPECT_FALSE(wav.Stereo);
}

TEST_F(ArvLoadSaveTest, CreateAudioSaverChoosesBySettingsAndOptions)
{
    cfg.ExtensibleFormat = false;
    // A container and format pair without a saver is answered with null, so callers must test the
    // result before using it.
    EXPECT_EQ(CreateAudioSaver(FileTypeArv, 4, false, cfg, &wav, nullptr, nullptr), nullptr);

    auto pcm = CreateAudioSaver(FileTypeRiff, 1, false, cfg, &wav, nullptr, nullptr);
    ASSERT_TRUE(dynamic_cast<TWavSaveRiffPcm*>(pcm.get()));
    EXPECT_EQ(pcm->BitsPerSample(), 16);
    EXPECT_EQ(pcm->Frequency(), 44100);
    EXPECT_FALSE(pcm->Extensible());

    // The same 8-bit document gives a 16-bit saver when the third argument is true and an 8-bit
    // one when it is false.
    wav.BitsPerSample = 8;
    EXPECT_EQ(CreateAudioSaver(FileTypeRiff, 1, true, cfg, &wav, nullptr, nullptr)->BitsPerSample(), 16);
    EXPECT_EQ(CreateAudioSaver(FileTypeRiff, 1, false, cfg, &wav, nullptr, nullptr)->BitsPerSample(), 8);
    EXPECT_TRUE(
        dynamic_cast<TWavSaveRiffFloat*>(CreateAudioSaver(FileTypeRiff, 3, false, cfg, &wav, nullptr, nullptr).get()));
    wav.Float = true;
    auto extensibleFloat = CreateAudioSaver(FileTypeRiff, 0xFFFE, false, cfg, &wav, nullptr, nullptr);
    EXPECT_TRUE(dynamic_cast<TWavSaveRiffFloat*>(extensibleFloat.get()));
    EXPECT_TRUE(extensibleFloat->Extensible());

    TWavSaveOptions options;
    options.PCMSet = true;
    // Explicit PCM options win over the document: 48,000 Hz mono instead of 44,100 Hz stereo. A
    // frame takes 3 bytes, hence 144,000 bytes a second, yet the saver must report the 20 valid
    // bits and not the 24-bit container.
    options.PCMFormat = {WaveFormatExtensible, 1, 48000, 144000, 3, 24, {20, 0}};
    auto chosen = CreateAudioSaver(FileTypeRiff, 1, false, cfg, &wav, &options, nullptr);
    EXPECT_TRUE(dynamic_cast<TWavSaveRiffPcm*>(chosen.get()));
    EXPECT_EQ(chosen->Frequency(), 48000);
    EXPECT_FALSE(chosen->Stereo());
    EXPECT_EQ(chosen->BitsPerSample(), 20);
    // The factory also writes to the options it is given: since 44,100 and 48,000 differ, it
    // switches resampling on and fills in both rates. Passing the same options object on therefore
    // carries these values along.
    EXPECT_TRUE(options.Resample);
    EXPECT_EQ(options.SourceRate, 44100);
    EXPECT_EQ(options.TargetRate, 48000);

    TWavSaveOptions acm;
    acm.UseACM = true;
    acm.ACMSourceFormat.SamplesPerSec = 44100;
    acm.ACMFormat = {WaveFormatMuLaw, 1, 8000, 8000, 1, 8, {}};
    TWavSaveDialogDitherOptions dither{true, true, TWavQuantizerNoiseType::ntWhiteNoise};
    // With UseACM set, the coded format decides rate and channels, and the dither choices must
    // reach the saver unchanged.
    auto coded = CreateAudioSaver(FileTypeRiff, 7, false, cfg, &wav, &acm, &dither);
    ASSERT_TRUE(dynamic_cast<TWavSaveRiffACM*>(coded.get()));
    EXPECT_EQ(coded->Frequency(), 8000);
    EXPECT_FALSE(coded->Stereo());
    EXPECT_TRUE(coded->Dither());
    EXPECT_TRUE(coded->DitherNoiseShaping());
    EXPECT_EQ(coded->DitherNoiseType(), TWavQuantizerNoiseType::ntWhiteNoise);
}

TEST_F(ArvLoadSaveTest, SavesARangeOfTheStore)
{
    struct Row {
        int64_t Start, Stop;
    };
    // A short range, a single frame, a range that crosses both 65,536 and 131,072, and the whole
    // document.
    for (const Row& r : {Row{100, 199}, Row{5, 5}, Row{65530, 131080}, Row{0, 199999}}) {
        SCOPED_TRACE(std::to_string(r.Start) + ".." + std::to_string(r.Stop));
        const std::string file = dir.File("range.wav");
        TTestSink sink;
        std::string why;
        // Both flags are raised first, because a successful save has to clear them; left clear,
        // the checks below would pass without any work done.
        wav.Modified = wav.TagsModified = true;
        ASSERT_EQ(Save(file, r.Start, r.Stop, sink, why), TTaskOutcome::Done) << why;
        EXPECT_FALSE(wav.Modified);
        EXPECT_FALSE(wav.TagsModified);
        const auto frames = Saved(file);
        ASSERT_EQ(int64_t(frames.size()), r.Stop - r.Start + 1);
        for (int64_t i : {int64_t(0), r.Stop - r.Start}) {
            // The source value takes the same trip to 16 bits and back as the saved one, so the
            // comparison can be exact despite the rounding.
            EXPECT_EQ(frames[size_t(i)].Left, SmallIntToSample(SampleToSmallInt(FrameAt(r.Start + i).Left)));
            EXPECT_EQ(frames[size_t(i)].Right, SmallIntToSample(SampleToSmallInt(FrameAt(r.Start + i).Right)));
        }
        // Only the last row is long enough, at a difference of 199,999; the third has 65,550.
        // Shorter saves are not held to any progress report, and back() on an empty list would be
        // undefined.
        if (r.Stop - r.Start > 70000) {
            EXPECT_EQ(sink.percents.back(), 100);
            EXPECT_TRUE(std::is_sorted(sink.percents.begin(), sink.percents.end()));
        }
    }
    TTestSink sink;
    std::string why;
    EXPECT_EQ(Save(dir.File("none.wav"), 6, 5, sink, why), TTaskOutcome::Failed);
    EXPECT_TRUE(why.empty());   // nothing to save is no error to show
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.wav")));
}

TEST_F(ArvLoadSaveTest, SavesAndOpensTheOwnContainer)
{
    wav.ID3v2->SetEnabled(true);
    wav.ID3v2->SetTitle("Take 3");
    wav.ID3v1->SetEnabled(true);
    wav.ID3v1->SetArtist("Band");
    // Format 1 stores PCM and format 2 ADPCM. Both rounds use one file name, so the second save
    // also replaces an existing file.
    for (int32_t format : {1, 2}) {
        SCOPED_TRACE(format == 1 ? "PCM" : "ADPCM");
        const std::string file = dir.File("song.arv");
        TTestSink sink;
        TSaveRequest request{file, nullptr, &wav, 0, 99999, FileTypeArv, format, false, &cfg, nullptr, nullptr};
        const TTaskResult result = SaveAudioFileRun(request, sink);
        ASSERT_EQ(result.Outcome(), TTaskOutcome::Done) << result.Reason();

        // The receiving document starts with other values throughout, 8,000 Hz, 8 bits and mono,
        // so the checked ones can come from nowhere but the file. Its tag keeper is declared first
        // and so outlives it.
        TMP3ID3TagKeeper otherTags;
        TWav opened;
        InitWav(&otherTags, opened, "", 8000, 8, false, FileTypeRiff, 1, true);
        std::unique_ptr<TWavLoad> loader;
        std::string why;
        ASSERT_EQ(OpenAudioFile(file, opened, loader, &why), OpenOk) << why;
        EXPECT_EQ(opened.FileType, FileTypeArv);
        EXPECT_EQ(opened.FileFormat, format);
        EXPECT_EQ(opened.Frequency, 44100);
        EXPECT_TRUE(opened.Stereo);
        EXPECT_EQ(opened.NumSamples, 100000);
        EXPECT_TRUE(opened.HasTags);
        EXPECT_EQ(opened.ID3v2->Title(), "Take 3");
        EXPECT_EQ(opened.ID3v2->EncodedBy(), "Aurivestra");
        EXPECT_EQ(opened.ID3v1->Artist(), "Band");
        const std::vector<TStereoSample> frames = ReadAll(*loader);
        ASSERT_EQ(frames.size(), 100000u);
        std::vector<float> source(100000), read(100000);
        for (size_t i = 0; i < source.size(); ++i) {
            source[i] = FrameAt(int64_t(i)).Left;
            read[i] = frames[i].Left;
        }
        // PCM must come back exactly after 16-bit rounding. ADPCM is lossy, so the whole left
        // channel is judged by its signal-to-noise ratio: 15 dB means noise at about a thirtieth
        // of the signal's power.
        if (format == 1)
            EXPECT_EQ(read[77777], SmallIntToSample(SampleToSmallInt(source[77777])));
        else
            EXPECT_GT(SnrDb(source, read), 15.0);   // a saw tooth: its jumps cost the most
    }
    EXPECT_TRUE(wav.ID3v2->EncodedBy().empty());   // the document's own tag stays as it was

    // A format without a saver gives none; a rate above what the header holds is refused with its reason.
    TTestSink sink;
    EXPECT_EQ(CreateAudioSaver(FileTypeArv, 4, false, cfg, &wav, nullptr, nullptr), nullptr);
    // 96,000 does not fit into an unsigned 16-bit field, whose largest value is 65,535. The
    // refusal must come before a file appears under the target name.
    wav.Frequency = 96000;
    TSaveRequest request{dir.File("fast.arv"), nullptr, &wav, 0, 999, FileTypeArv, 1, false, &cfg, nullptr, nullptr};
    const TTaskResult refused = SaveAudioFileRun(request, sink);
    EXPECT_EQ(refused.Outcome(), TTaskOutcome::Failed);
    EXPECT_NE(refused.Reason().find("65,535"), std::string::npos) << refused.Reason();
    EXPECT_FALSE(std::filesystem::exists(dir.File("fast.arv")));
}

TEST_F(ArvLoadSaveTest, OwnContainerPcmTakesWholeBytes)
{
    // Depths between whole bytes go up to the next multiple of 8: 12 becomes 16 and 20 becomes 24,
    // while 8 and 32 stay as they are.
    for (const auto& [bits, expected] : {std::pair{12, 16}, std::pair{20, 24}, std::pair{8, 8}, std::pair{32, 32}}) {
        wav.BitsPerSample = bits;
        const auto saver = CreateAudioSaver(FileTypeArv, 1, false, cfg, &wav, nullptr, nullptr);
        ASSERT_NE(saver, nullptr);
        EXPECT_EQ(saver->BitsPerSample(), expected) << bits;
    }
}

TEST_F(ArvLoadSaveTest, AMonoDocumentSavesItsLeftSide)
{
    wav.Stereo = false;
    TTestSink sink;
    std::string why;
    ASSERT_EQ(Save(dir.File("mono.wav"), 10, 70000, sink, why), TTaskOutcome::Done);
    TWavLoadRiffPCM loader;
    ASSERT_TRUE(loader.Open(dir.File("mono.wav")));
    EXPECT_FALSE(loader.Stereo());
    const auto frames = ReadAll(loader);
    // The range starts at frame 10, so document frame 70,000 is at index 69,990, the last one
    // saved.
    EXPECT_EQ(frames[70000 - 10].Left, SmallIntToSample(SampleToSmallInt(FrameAt(70000).Left)));
}

TEST_F(ArvLoadSaveTest, ResamplingFillsTheTargetLength)
{
    TWavSaveOptions options;
    options.PCMSet = true;
    options.PCMFormat = {WaveFormatPcm, 2, 48000, 192000, 4, 16, {}};
    TTestSink sink;
    std::string why;
    ASSERT_EQ(Save(dir.File("48k.wav"), 0, 44099, sink, why, nullptr, &options), TTaskOutcome::Done) << why;
    TWavLoadRiffPCM loader;
    ASSERT_TRUE(loader.Open(dir.File("48k.wav")));
    EXPECT_EQ(loader.Frequency(), 48000);
    // One second of sound, 44,100 frames, must become at least 48,000 at the new rate, so its end
    // is not cut off. Up to 10 extra frames are tolerated.
    EXPECT_GE(loader.NumSamples(), 48000);
    EXPECT_LE(loader.NumSamples(), 48010);
}

// Arithmetic with a NaN gives a NaN again, so one such sample inside a converter's running state
// could spoil everything after it. Comparing a damaged save with a clean one shows how far the
// harm reaches.
TEST_F(ArvLoadSaveTest, ANonFiniteSampleDoesNotSilenceAResampledSave)
{
    // A float tone saved at another rate, once clean and once with a NaN and an infinite sample:
    // away from those two places both saves are the same.
    const std::vector<float> tone = Sine(44100, 1000, 44100, 0.5);
    auto saveAt48k = [&](const std::string& aName, bool aDamaged) {
        std::string data;
        for (size_t i = 0; i < tone.size(); ++i) {
            // The two bad values are written as bit patterns, a quiet NaN at frame 1,000 and
            // positive infinity at 20,000, so that exactly these bits reach the file.
            const uint32_t bits = !aDamaged    ? std::bit_cast<uint32_t>(tone[i])
                                  : i == 1000  ? 0x7FC00000u
                                  : i == 20000 ? 0x7F800000u
                                               : std::bit_cast<uint32_t>(tone[i]);
            data += Le32(bits) + Le32(bits);
        }
        const std::string source = dir.File(aName + "-source.wav");
        WriteFileBytes(source, RiffFile({PlainFormat(3, 2, 44100, 8, 32), "", data, ""}));
        std::unique_ptr<TWavLoad> loader;
        EXPECT_EQ(OpenAudioFile(source, wav, loader), OpenOk);
        // The store takes ownership of the loader, which is what lets it go on reading the source
        // after this local pointer is gone.
        wav.Store->Open("", std::move(loader), false);
        TWavSaveOptions options;
        options.PCMSet = true;
        options.PCMFormat = {WaveFormatPcm, 2, 48000, 192000, 4, 16, {}};
        TTestSink sink;
        std::string why;
        EXPECT_EQ(Save(dir.File(aName + ".wav"), 0, wav.NumSamples - 1, sink, why, nullptr, &options),
                  TTaskOutcome::Done)
            << why;
        return Saved(dir.File(aName + ".wav"));
    };
    const std::vector<TStereoSample> clean = saveAt48k("clean", false);
    const std::vector<TStereoSample> damaged = saveAt48k("damaged", true);
    // Fatal checks, because the loop below indexes both vectors by the length of the clean one.
    ASSERT_GE(clean.size(), 48000u);
    ASSERT_EQ(damaged.size(), clean.size());
    // The converter's response to the one silent sample in place of each bad one fades to a
    // rounding difference within 2,000 frames.
    double worst = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
        // Source frames move by 48,000 / 44,100: 1,000 lands near 1,088 and 20,000 near 21,769.
        // Each window opens a little before that and spans 2,000 frames.
        const bool nearBadSample = (i >= 1000 && i < 3000) || (i >= 21700 && i < 23700);   // 1,000 and 20,000 at 48 kHz
        if (!nearBadSample)
            worst = std::max({worst, double(std::abs(clean[i].Left - damaged[i].Left)),
                              double(std::abs(clean[i].Right - damaged[i].Right))});
    }
    // The tolerance is one step of a 16-bit sample.
    EXPECT_LE(worst, 1.0 / 32768);
    const std::vector<float> right = Side(damaged, true);
    // Two silent saves would also agree with each other, so the tone itself is checked in the
    // damaged one. Frames 30,000 to 45,999 lie past both bad places, and an amplitude of 0.5 was
    // put in.
    EXPECT_GT(FitSine(std::span(right).subspan(30000, 16000), 1000, 48000).Amplitude, 0.4);
}

TEST_F(ArvLoadSaveTest, SavingOverTheFileTheDocumentReadsFrom)
{
    const std::string file = dir.File("song.wav");
    TTestSink sink;
    std::string why;
    ASSERT_EQ(Save(file, 0, 199999, sink, why), TTaskOutcome::Done);
    const std::vector<TStereoSample> before = Saved(file);
    // An unusual set of rights, with nothing for others, so that a replaced file with merely
    // default rights would be noticed at the end.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);

    // The document now reads lazily from that file, and is saved over it.
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(file, wav, loader), OpenOk);
    // Taken before the move empties the unique_ptr. The store owns the loader from then on, so
    // this pointer is good as long as the store keeps it; the second save below relies on the
    // first one leaving that loader in place and readable.
    TWavLoad* source = loader.get();
    wav.Store->Open("", std::move(loader), false);
    ASSERT_EQ(Save(file, 0, wav.NumSamples - 1, sink, why), TTaskOutcome::Done) << why;
    EXPECT_EQ(Saved(file).size(), before.size());
    EXPECT_EQ(Saved(file)[123456].Left, before[123456].Left);
    // And once more straight from the loader, from a frame inside the file.
    ASSERT_EQ(Save(file, 1000, 150000, sink, why, source), TTaskOutcome::Done) << why;
    // The second save began at frame 1,000, so that frame is now the first in the file.
    EXPECT_EQ(Saved(file)[0].Left, before[1000].Left);
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    // One entry in the folder: a working file left behind by either save would be counted too. The
    // empty braces stand for the end iterator.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// The process saving a changed document over the file it reads from dies at any moment: the
// file is then the old one or the new one, whole, never a mixture or a cut-off file.
TEST_F(ArvLoadSaveTest, ASaveOverItsOwnFileKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole)
{
    // At 4 bytes a frame this is about 12 MB, which makes the save long enough for a kill to land
    // in the middle of it.
    constexpr int64_t Frames = 3000000;
    for (int64_t i = wav.NumSamples; i < Frames; ++i)
        wav.Store->PutFrame(i, FrameAt(i));
    wav.NumSamples = Frames;
    const std::string file = dir.File("long.wav");
    TTestSink sink;
    std::string why;
    ASSERT_EQ(Save(file, 0, Frames - 1, sink, why), TTaskOutcome::Done) << why;
    const std::string original = ReadFileBytes(file);

    // The child opens the file as an editor does, changes a stretch and saves over the file.
    const auto saveOver = [&] {
        const pid_t child = fork();
        if (child == 0) {
            std::unique_ptr<TWavLoad> loader;
            bool done = OpenAudioFile(file, wav, loader) == OpenOk && wav.Store->Open("", std::move(loader), false);
            // The changed stretch makes the new file differ from the old one in content, though
            // not in length.
            for (int64_t i = 1000; done && i < 2000; ++i)
                wav.Store->PutFrame(i, {0.25f, -0.25f});
            TTestSink quiet;
            std::string reason;
            done = done && Save(file, 0, Frames - 1, quiet, reason) == TTaskOutcome::Done;
            // Leaves without running destructors or the rest of the test. A child that returned
            // normally would go on as a second test run and remove the parent's temporary folder.
            _exit(done ? 0 : 1);
        }
        return child;
    };
    const auto started = std::chrono::steady_clock::now();
    const pid_t whole = saveOver();
    int status = 0;
    ASSERT_EQ(waitpid(whole, &status, 0), whole);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Spans the child's whole life, with opening and editing included, because the delays below
    // also count from its start.
    const auto saveTime = std::chrono::steady_clock::now() - started;
    const std::string changed = ReadFileBytes(file);
    // If both files were equal, the final check could not tell old from new and would prove
    // nothing.
    ASSERT_NE(changed, original);

    for (unsigned seed = 1; seed <= 6; ++seed) {
        // Each round starts from the old file again, since the previous child may have finished
        // its save.
        WriteFileBytes(file, original);
        std::mt19937 random(seed);
        // The seed fixes the fraction of the measured time, from 0 up to 1.2. Values above 1 allow
        // for a kill after the save is complete, where the new file is expected.
        const auto delay = saveTime * std::uniform_real_distribution<double>(0.0, 1.2)(random);
        const pid_t child = saveOver();
        std::this_thread::sleep_for(delay);
        // SIGKILL cannot be caught, so the child gets no chance to clean up. If it has already
        // ended, its process id stays reserved until waitpid collects it, so the signal cannot hit
        // another process.
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string after = ReadFileBytes(file);
        EXPECT_TRUE(after == original || after == changed) << "seed " << seed << ": " << after.size() << " bytes";
    }
}

TEST_F(ArvLoadSaveTest, AFailedOrCancelledSaveLeavesTheOldFile)
{
    const std::string file = dir.File("keep.wav");
    WriteFileBytes(file, "the old file");
    // Cancels at the first report of 50 percent or more, with part of the new data already
    // processed.
    TTestSink cancelling(50);
    std::string why;
    EXPECT_EQ(Save(file, 0, 199999, cancelling, why), TTaskOutcome::Cancelled);
    EXPECT_EQ(ReadFileBytes(file), "the old file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    TTestSink sink;
    EXPECT_EQ(Save(dir.File("no-such-folder/x.wav"), 0, 10, sink, why), TTaskOutcome::Failed);
    EXPECT_NE(why.find("no-such-folder"), std::string::npos) << why;
}

// The source becomes unreadable half-way through a save: read through the store, where the
// user answers the storage error with Abort, or straight from the loader. The save fails with
// the reason, the old file stays as it was byte for byte, and the document stays modified.
struct TBrokenSourceCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* Name;
    bool Resample;
    bool FromLoader;      // the save reads the loader itself instead of the store
    const char* Reason;   // the start of the reason
};

// Joins the prepared document of the fixture with a table row per test, so each case starts from
// its own fresh store and folder.
class ArvLoadSaveBrokenSource : public ArvLoadSaveTest, public testing::WithParamInterface<TBrokenSourceCase> {};

TEST_P(ArvLoadSaveBrokenSource, FailsWithTheReasonAndKeepsTheOldFile)
{
    const TBrokenSourceCase& c = GetParam();
    const std::string file = dir.File("keep.wav");
    TTestSink sink;
    std::string why;
    ASSERT_EQ(Save(file, 0, 199999, sink, why), TTaskOutcome::Done) << why;
    const std::string before = ReadFileBytes(file);

    TSignalLoader loader(200000, 44100, [](int64_t i) { return FrameAt(i); });
    // Frames 0 to 99,999 read normally and the failure starts at 100,000, after half the save is
    // done. The signal equals the one saved before, so only the failure separates the two saves.
    loader.FailFrom = 100000;
    // A raw pointer is merely borrowed, unlike the unique_ptr passed elsewhere, so the loader
    // stays the test's to keep alive.
    wav.Store->Open("", &loader, false);
    // Set after the first save, which cleared it; a failed save must leave it standing.
    wav.Modified = true;
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    TWavSaveOptions options;
    if (c.Resample) {
        options.PCMSet = true;
        options.PCMFormat = {WaveFormatPcm, 2, 48000, 192000, 4, 16, {}};
    }
    EXPECT_EQ(Save(file, 0, 199999, sink, why, c.FromLoader ? &loader : nullptr, &options), TTaskOutcome::Failed);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // reason begins with the expected text.
    EXPECT_EQ(why.rfind(c.Reason, 0), 0u) << why;
    // The question to the user belongs to the store: one is asked when reading through it and none
    // when the loader is read directly.
    EXPECT_EQ(errors.Asked.size(), c.FromLoader ? 0u : 1u);
    EXPECT_EQ(ReadFileBytes(file), before);
    EXPECT_TRUE(wav.Modified);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    wav.Store->Close();   // before the loader it borrows goes
}

// The two flags in each row are Resample and FromLoader, in that order; the four rows cover their
// four combinations.
INSTANTIATE_TEST_SUITE_P(
    Table, ArvLoadSaveBrokenSource,
    testing::Values(TBrokenSourceCase{"StoreAborted", false, false, WavTmpAbortedReason},
                    TBrokenSourceCase{"StoreAbortedWhileResampling", true, false, WavTmpAbortedReason},
                    TBrokenSourceCase{"LoaderFails", false, true, "the source cannot be read"},
                    TBrokenSourceCase{"LoaderFailsWhileResampling", true, true, "the source cannot be read"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ArvLoadSaveTest, SaveAudioFileUnderTheProgressWindow)
{
    const std::string file = dir.File("window.wav");
    std::vector<int> seen;
    // The callback writes to a local vector by reference, so it must not be called after
    // SaveAudioFile has returned.
    ASSERT_TRUE(SaveAudioFile(nullptr, file, nullptr, wav, 0, 199999, FileTypeRiff, 1, false, cfg, "Window", true,
                              [&](QWidget*, int percent) { seen.push_back(percent); }));
    EXPECT_EQ(Saved(file).size(), 200000u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    // No saver for the container: false without a box.
    EXPECT_FALSE(SaveAudioFile(nullptr, file, nullptr, wav, 0, 10, FileTypeArv, 4, false, cfg));
}

}   // namespace
