#include "mainwindow/AudioCDImport.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "platform/SaveBeside.h"
#include "cdtools/WavLoadAspiCD.h"
#include "filedialogs/WavSaveDialogPCM.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "support/FileSizeLimit.h"
#include "support/Signals.h"
#include "support/SimulatedCDDrive.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(CDGenre, TheNumberAfterID3GInRange)
{
    const struct {
        const char* Text;
        std::optional<int> Genre;
    } cases[] = {
        {"YEAR: 1999 ID3G: 17", 17},
        {"ID3G: 255", std::nullopt},
        {"id3g:0", 0},
        {"ID3G: 254 more", 254},
        {"YEAR: 2001\nID3G: 9\nmore", 9},
        {"ID3G: x17", 17},   // what stands before the digits is skipped
        {"ID3G: 17a", std::nullopt},
        {"ID3G:", std::nullopt},
        {"ID3G: 0017", std::nullopt},
        {"YEAR: 1999", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDGenreFromExtendedData(c.Text), c.Genre) << c.Text;
}

TCDImportChoice CdImpChoiceOf(const std::vector<std::string>& aNames)
{
    TCDImportChoice choice;
    int n = 0;
    for (const std::string& name : aNames)
        choice.Tracks.push_back({++n, 0, 0, name, name});
    return choice;
}

TEST(CDTrackTargets, EveryTrackItsOwnFileInsideTheFolder)
{
    const struct {
        std::vector<std::string> Names;
        std::vector<std::string> Targets;
        std::vector<std::string> Twins;
    } cases[] = {
        {{"01 A", "02 B"}, {"/m/01 A.mp3", "/m/02 B.mp3"}, {}},
        {{"Song", "Other", "Song"}, {"/m/Song.mp3", "/m/Other.mp3", "/m/Song.mp3"}, {"1: Song.mp3", "3: Song.mp3"}},
        // Disc text is no path: these stay inside the folder under the track's number.
        {{"..", "", "a/b", "."}, {"/m/Track01.mp3", "/m/Track02.mp3", "/m/Track03.mp3", "/m/Track04.mp3"}, {}},
    };
    for (const auto& c : cases) {
        const TCDImportChoice choice = CdImpChoiceOf(c.Names);
        const std::vector<std::string> targets = CDTrackTargets("/m/", ".mp3", choice);
        EXPECT_EQ(targets, c.Targets);
        EXPECT_EQ(DuplicateCDTrackTargets(targets, choice), c.Twins);
    }
}

// The disc of these tests: sox-made sound cut into three tracks.
const std::vector<int32_t> CdImpStarts{0, 180, 420};
constexpr int32_t CdImpLeadOut = 600;

const std::vector<uint8_t>& CdImpImage()
{
    static const std::vector<uint8_t> image = SoxDiscImage(CdImpLeadOut);
    return image;
}

class CdImpDisc : public testing::Test {
protected:
    void SetUp() override
    {
        ARV_SKIP_UNLESS_TOOLS("sox");
        ASSERT_FALSE(CdImpImage().empty());
        std::vector<TSimulatedCDDrive::TTrack> tracks;
        for (const int32_t s : CdImpStarts)
            tracks.push_back({s});
        drive = &machine.Add({});
        drive->SetDisc(CdImpImage(), tracks);
        ASSERT_TRUE(loader.Open("CD1"));
        choice.Loader = &loader;
        choice.AlbumTitle = "Album";
        choice.AlbumArtist = "Artist";
        choice.Year = 1999;
        choice.ExtendedData = "YEAR: 1999 ID3G: 17";
        for (int i = 0; i < loader.GetTrackCount(); ++i) {
            const TAspiCDTrackInfo info = loader.GetTrackInfo(i);
            choice.Tracks.push_back({i + 1, info.StartFrame, info.FrameCount, "Track0" + std::to_string(i + 1),
                                     "Title " + std::to_string(i + 1)});
        }
    }

    // Saves one track into Target with the type, tags and options given.
    TTaskResult Save(const TCDImportTrack& aTrack, const std::string& aTarget, int32_t aType, TWavSaveOptions* aOptions,
                     TProgressSink& aSink, int64_t& aUnreadable, TFinishBeside* aFinisher = nullptr)
    {
        TWav wav;
        InitWav(&tagKeeper, wav, aTarget, 44100, 16, true, aType, 1, true);
        SetCDTrackTags(wav, choice, aTrack, CDGenreFromExtendedData(choice.ExtendedData));
        TCDTrackSave save;
        save.Loader = &loader;
        save.Track = &aTrack;
        save.Target = aTarget;
        save.FileType = aType;
        save.Wav = &wav;
        save.Cfg = &cfg;
        save.Options = aOptions;
        save.Finisher = aFinisher;
        const TTaskResult result = SaveCDTrackToFile(save, aSink, aUnreadable);
        FreeWav(wav);
        return result;
    }

    std::vector<uint8_t> Slice(const TCDImportTrack& aTrack) const
    {
        const auto from = CdImpImage().begin() + std::ptrdiff_t(aTrack.StartFrame * 4);
        return {from, from + std::ptrdiff_t(aTrack.FrameCount * 4)};
    }

    TSimulatedCDMachine machine;
    TSimulatedCDDrive* drive = nullptr;
    TWavLoadAspiCD loader;
    TCDImportChoice choice;
    TMP3ID3TagKeeper tagKeeper;
    TCfg cfg;
    TTempDir dir;
};

struct CdImpSink final : TProgressSink {
    int StopAt = -1;   // percent at which to cancel
    bool Report(const TTaskProgress& aProgress) override { return StopAt < 0 || aProgress.Percent < StopAt; }
};

std::vector<uint8_t> CdImpFileBytes(const std::string& aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The 16-bit data of a WAV file, as sox writes it out raw.
std::vector<uint8_t> CdImpWavData(const std::string& aWav, const std::string& aRaw)
{
    EXPECT_EQ(RunTool("sox", {aWav, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", aRaw}).ExitCode, 0);
    return CdImpFileBytes(aRaw);
}

TEST_F(CdImpDisc, TrackFilesHoldTheDiscRangesAsTheOutsideRipperReadsThem)
{
    ARV_SKIP_UNLESS_TOOLS("cd-paranoia");
    WriteCueBin(dir.File("disc.cue"), CdImpImage(), CdImpStarts);
    CdImpSink sink;
    for (const TCDImportTrack& track : choice.Tracks) {
        const std::string target = dir.File(track.FileName + ".wav");
        int64_t unreadable = -1;
        ASSERT_EQ(Save(track, target, FileTypeRiff, nullptr, sink, unreadable), TTaskOutcome::Done) << track.Number;
        EXPECT_EQ(unreadable, 0);
        // The ripper's own file of the track, in its byte order.
        const std::string theirs = dir.File("theirs.raw");
        const TToolResult rip =
            RunTool("cd-paranoia", {"-Z", "-r", "-d", dir.File("disc.cue"), std::to_string(track.Number), theirs});
        ASSERT_EQ(rip.ExitCode, 0) << rip.Err;
        const std::vector<uint8_t> ours = CdImpWavData(target, dir.File("ours.raw"));
        EXPECT_EQ(ours, CdImpFileBytes(theirs)) << track.Number;
        EXPECT_EQ(ours, Slice(track)) << track.Number;
    }
}

TEST_F(CdImpDisc, At48kHzTheTrackIsResampledAsSoxDoes)
{
    TWavSaveDialogPCMData pcm;
    pcm.BuildFormat(48000, 16, false, false, true);
    TWavSaveOptions options{};
    options.PCMFormat = pcm.Format;
    options.PCMSet = true;
    const TCDImportTrack& track = choice.Tracks[1];
    CdImpSink sink;
    int64_t unreadable = 0;
    ASSERT_EQ(Save(track, dir.File("t.wav"), FileTypeRiff, &options, sink, unreadable), TTaskOutcome::Done);
    EXPECT_EQ(RunTool("soxi", {"-r", dir.File("t.wav")}).Out, "48000\n");
    // sox's own rate change of the same range.
    const std::vector<uint8_t> slice = Slice(track);
    {
        std::ofstream raw(dir.File("slice.raw"), std::ios::binary);
        raw.write(reinterpret_cast<const char*>(slice.data()), std::streamsize(slice.size()));
    }
    ASSERT_EQ(RunTool("sox", {"-t", "raw", "-r", "44100", "-c", "2", "-e", "signed-integer", "-b", "16", "-L",
                              dir.File("slice.raw"), "-r", "48000", dir.File("sox.wav"), "rate", "-v"})
                  .ExitCode,
              0);
    const std::vector<int16_t> ours = SoxSamples16(dir.File("t.wav"), false);
    const std::vector<int16_t> theirs = SoxSamples16(dir.File("sox.wav"), false);
    const size_t n = std::min(ours.size(), theirs.size());
    ASSERT_GT(n, size_t(track.FrameCount));   // more frames than the 44.1 kHz range
    // Away from the edges, where each resampler starts and ends its own way, and once the delay of
    // our anti-alias filter is taken out (in frames, two samples each).
    std::vector<float> a(theirs.begin(), theirs.end()), b(ours.begin(), ours.end());
    const size_t edge = 4800, span = n - 3 * edge;
    double snr = -1e9;
    for (size_t lag = 0; lag < 36; lag += 2)
        snr = std::max(snr, SnrDb(std::span(a).subspan(edge, span), std::span(b).subspan(edge + lag, span)));
    EXPECT_GT(snr, 15.0);
}

TEST_F(CdImpDisc, AnMP3ThroughTheEncoderIsTaggedAndLeavesNoTemporaryFile)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mid3v2");
    const TCDImportTrack& track = choice.Tracks[0];
    CdImpSink sink;
    int64_t unreadable = 0;
    const std::string target = dir.File("01 Title.mp3");
    const TTaskResult result = Save(track, target, FileTypeMP3Extern, nullptr, sink, unreadable);
    ASSERT_EQ(result, TTaskOutcome::Done) << result.Reason();
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"01 Title.mp3"});
    const std::string tags = RunTool("mid3v2", {"-l", target}).Out;
    for (const char* expected : {"TALB=Album", "TPE1=Artist", "TIT2=Title 1", "1999", "Rock"})
        EXPECT_NE(tags.find(expected), std::string::npos) << expected << " in\n" << tags;
}

TEST_F(CdImpDisc, ACancelledOrUnreadableTrackIsSaidAndLeavesNoPartialFile)
{
    // Sectors of the second track that the drive never reads.
    drive->InjectRead(CdImpStarts[1] + 10, CdImpStarts[1] + 12, TSimulatedCDDrive::TFault::MediumError);
    CdImpSink sink;
    int64_t first = -1, second = -1;
    ASSERT_EQ(Save(choice.Tracks[0], dir.File("a.wav"), FileTypeRiff, nullptr, sink, first), TTaskOutcome::Done);
    ASSERT_EQ(Save(choice.Tracks[1], dir.File("b.wav"), FileTypeRiff, nullptr, sink, second), TTaskOutcome::Done);
    EXPECT_EQ(first, 0);
    EXPECT_GE(second, 3);

    CdImpSink cancel;
    cancel.StopAt = 50;
    int64_t unreadable = 0;
    EXPECT_EQ(Save(choice.Tracks[2], dir.File("c.wav"), FileTypeRiff, nullptr, cancel, unreadable),
              TTaskOutcome::Cancelled);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.wav", "b.wav"}));
}

// The import syncs and renames each finished track while it reads the next: a track cancelled
// meanwhile leaves nothing, the one before is whole under its name, and one that cannot take its
// name is said, with the reason, and leaves no file either.
TEST_F(CdImpDisc, TracksFinishedWhileTheNextIsReadAreWholeOrGone)
{
    CdImpSink sink;
    CdImpSink cancel;
    cancel.StopAt = 50;
    int64_t unreadable = 0;
    fs::create_directories(dir.Path() / "taken.wav" / "inside");   // no file can take this name
    TFinishBeside finisher;
    ASSERT_EQ(Save(choice.Tracks[0], dir.File("a.wav"), FileTypeRiff, nullptr, sink, unreadable, &finisher),
              TTaskOutcome::Done);
    ASSERT_EQ(Save(choice.Tracks[1], dir.File("taken.wav"), FileTypeRiff, nullptr, sink, unreadable, &finisher),
              TTaskOutcome::Done);
    EXPECT_EQ(Save(choice.Tracks[2], dir.File("c.wav"), FileTypeRiff, nullptr, cancel, unreadable, &finisher),
              TTaskOutcome::Cancelled);
    const std::vector<TFinishBeside::TFailure> failures = finisher.Wait();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Target, dir.File("taken.wav"));
    EXPECT_NE(failures[0].Why.find("cannot replace"), std::string::npos) << failures[0].Why;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.wav", "taken.wav"}));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "taken.wav" / "inside"));
    EXPECT_EQ(CdImpWavData(dir.File("a.wav"), dir.File("a.raw")), Slice(choice.Tracks[0]));
}

// A write that fails on the saver's own thread (the file may not grow, as on a full disk) fails
// the track with the reason and leaves no file.
TEST_F(CdImpDisc, ATrackWhoseWriteFailsInTheBackgroundFailsAndLeavesNothing)
{
    CdImpSink sink;
    int64_t unreadable = 0;
    TFinishBeside finisher;
    TTaskResult result = TTaskResult::Done();
    {
        const TFileSizeLimit limit(100000);
        ASSERT_TRUE(limit.Set());
        result = Save(choice.Tracks[0], dir.File("a.wav"), FileTypeRiff, nullptr, sink, unreadable, &finisher);
    }
    EXPECT_EQ(result, TTaskOutcome::Failed);
    EXPECT_NE(result.Reason().find(std::strerror(EFBIG)), std::string::npos) << result.Reason();
    EXPECT_TRUE(finisher.Wait().empty());
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// The CD loader behind a loader that hands on its float frames and, when allowed, its 16-bit
// samples, counting the 16-bit reads: it puts a save on either path.
class CdImpPathLoader final : public TWavLoad {
public:
    CdImpPathLoader(TWavLoadAspiCD& aCd, bool aPcm16) : cd(aCd), pcm16(aPcm16) {}
    bool Open(const std::string&) override { return true; }
    std::unique_ptr<TWavLoad> Clone() override { return nullptr; }
    int64_t GetFileSize() override { return cd.GetFileSize(); }
    int64_t GetPosition() override { return cd.GetPosition(); }
    void SetPosition(int64_t aFrame) override { cd.SetPosition(aFrame); }
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override { return cd.ReadSamples(aBuffer, aCount); }
    void ReadSample(TStereoSample& aFrame) override { cd.ReadSample(aFrame); }
    bool HasPcm16() const override { return pcm16 && cd.HasPcm16(); }
    std::span<const int16_t> ReadPcm16(int64_t aCount) override
    {
        ++Pcm16Reads;
        return cd.ReadPcm16(aCount);
    }
    int Pcm16Reads = 0;

private:
    TWavLoadAspiCD& cd;
    const bool pcm16;
};

// A 16-bit stereo WAV file is written from the drive's samples as they are, or through floats
// when a volume is applied; either way it holds what the float path gives: the extremes exact,
// over odd ranges, sectors the drive cannot read and the disc's last, partial block.
TEST(CdImpPcm16, TheDrivesSamplesAsTheyAreEqualTheFloatPath)
{
    constexpr int32_t LeadOut = 200;   // not whole blocks of 27 sectors
    std::vector<int16_t> samples(size_t(LeadOut) * 588 * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 5 == 0 ? int16_t(-32768) : i % 5 == 1 ? int16_t(32767) : int16_t(uint16_t(i * 40503u));
    std::vector<uint8_t> image(samples.size() * 2);
    std::memcpy(image.data(), samples.data(), image.size());   // little-endian, as the host
    TSimulatedCDMachine machine;
    TSimulatedCDDrive& drive = machine.Add({});
    drive.SetDisc(image, {{0}, {75}, {140}});
    drive.InjectRead(100, 102, TSimulatedCDDrive::TFault::MediumError);
    std::fill(samples.begin() + 100 * 1176, samples.begin() + 103 * 1176, int16_t(0));   // read as silence

    const struct {
        int64_t Start, Count;
        float Volume;
    } cases[] = {
        {75 * 588, 65 * 588, 1.0f},            // a track with the unreadable sectors
        {5 * 588 + 13, 65536 + 12345, 1.0f},   // odd start and length, over a progress block
        {140 * 588, 60 * 588, 1.0f},           // the last track, up to the lead-out
        {199 * 588 + 1, 587, 1.0f},            // the disc's last frames
        {75 * 588 + 13, 65 * 588, 0.5f},       // scaled: through floats
    };
    TTempDir dir;
    TCfg cfg;
    TMP3ID3TagKeeper tagKeeper;
    CdImpSink sink;
    for (const auto& c : cases) {
        const std::string where =
            std::to_string(c.Start) + "+" + std::to_string(c.Count) + " at " + std::to_string(c.Volume);
        std::vector<uint8_t> files[2];
        int pcm16Reads[2] = {};
        for (const bool pcm16 : {false, true}) {
            TWavLoadAspiCD cd;
            ASSERT_TRUE(cd.Open("CD1"));
            cd.SetVolume(c.Volume);
            CdImpPathLoader loader(cd, pcm16);
            const std::string target = dir.File(pcm16 ? "pcm16.wav" : "float.wav");
            TWav wav;
            InitWav(&tagKeeper, wav, target, 44100, 16, true, FileTypeRiff, 1, true);
            TSaveRequest request;
            request.FileName = target;
            request.Loader = &loader;
            request.Wav = &wav;
            request.Start = c.Start;
            request.Stop = c.Start + c.Count - 1;
            request.Cfg = &cfg;
            const TTaskResult result = SaveAudioFileRun(request, sink);
            FreeWav(wav);
            ASSERT_EQ(result, TTaskOutcome::Done) << where << ": " << result.Reason();
            files[pcm16] = CdImpFileBytes(target);
            pcm16Reads[pcm16] = loader.Pcm16Reads;
        }
        EXPECT_EQ(pcm16Reads[0], 0) << where;
        EXPECT_EQ(pcm16Reads[1] > 0, c.Volume == 1.0f) << where;
        EXPECT_TRUE(files[0] == files[1]) << where;
        // The float path scales exactly and rounds half to even.
        std::vector<uint8_t> data(size_t(c.Count) * 4);
        for (size_t i = 0; i < data.size() / 2; ++i) {
            const auto v = uint16_t(int16_t(std::nearbyint(samples[size_t(c.Start) * 2 + i] * double(c.Volume))));
            data[2 * i] = uint8_t(v);
            data[2 * i + 1] = uint8_t(v >> 8);
        }
        ASSERT_EQ(files[1].size(), 44 + data.size()) << where;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), files[1].begin() + 44)) << where;
    }
}

TEST_F(CdImpDisc, TheStatusTextNamesTheTrackUnderThePosition)
{
    std::array<std::string, 100> titles;
    titles[0] = "One";
    titles[1] = "Two";
    titles[2] = "Three";
    const int64_t second = choice.Tracks[1].StartFrame;
    EXPECT_EQ(CDTrackText(loader, titles, 0, "tracks"), "One - 3 tracks");
    EXPECT_EQ(CDTrackText(loader, titles, second, "tracks"), "One - 3 tracks");   // not yet past its start
    EXPECT_EQ(CDTrackText(loader, titles, second + 1, "tracks"), "Two - 3 tracks");
    EXPECT_EQ(CDTrackText(loader, titles, loader.NumSamples(), "tracks"), "Three - 3 tracks");
}

}   // namespace
