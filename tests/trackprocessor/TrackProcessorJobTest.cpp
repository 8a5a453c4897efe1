/*
 * Runs TTrackProcessorRunner on a fake host and checks the files it writes, mostly against sox and
 * other command-line tools or against the same steps done frame by frame. A test fills the
 * fixture's host first, with the document, the tracks and the session settings, then makes a
 * runner and calls Run. Log lines and progress come back through the events into Log and sink, and
 * filters go to a real TTrackProcessorFilterChain. Output lands in a temporary target folder,
 * whose list of files shows what a stopped or failed run left behind.
 */
#include "trackprocessor/TrackProcessorJob.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "dsp/WavResample.h"
#include "effects/loudness/ArvLoudness.h"
#include "platform/MP3Encoder.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpTempFiles.h"
#include "trackprocessor/TrackProcessorFilterChain.h"

#include "DamagedSource.h"
#include "FakeTrackProcessorHost.h"
#include "support/FileSizeLimit.h"
#include "support/FloatWav.h"
#include "support/ScriptedErrors.h"
#include "support/SignalLoader.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

namespace {

// The last field is the extension of the written file, as in track0001.wav.
const TTrackOutputFormat JobWavFormat{"WAV PCM RIFF", false, 1, 1, ".wav"};
const TTrackOutputFormat JobMp3Format{"MP3 Encoder intern", true, 3, 85, ".mp3"};

// Stops the run when told to; counts what it was told.
class TJobRunSink final : public TProgressSink {
public:
    bool Report(const TTaskProgress& aProgress) override
    {
        // Stop is looked at only here, so setting it ends a run at its next report and not at
        // once.
        Last = aProgress.Percent;
        return !Stop;
    }
    bool Stop = false;
    // Stays -1 until something is reported.
    int Last = -1;
};

// A value of sox's "stats" for the whole file (the first column).
double SoxStat(const std::string& aFile, const std::string& aName)
{
    // "-n" means no output file, so sox only measures. It prints the statistics to its error
    // stream, which is why Err is searched below.
    const TToolResult r = RunTool("sox", {aFile, "-n", "stats"});
    std::smatch m;
    // aName becomes part of the pattern unescaped, so it must hold no regex characters. For "Pk
    // lev dB" followed by blanks and -0.45, the group captures -0.45.
    const std::regex line(aName + R"(\s+(-?[0-9.]+))");
    // NAN for a missing line makes a later EXPECT_NEAR fail, where 0 could pass for a measured
    // value.
    return std::regex_search(r.Err, m, line) ? std::stod(m[1]) : NAN;
}

// Maps -32768 to -1.0 and 16384 to 0.5; the interleaving of the channels is kept.
std::vector<float> AsFloats(const std::vector<int16_t>& aSamples)
{
    std::vector<float> f(aSamples.size());
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = aSamples[i] / 32768.0f;
    return f;
}

class TrackProcessorJobRun : public testing::Test {
protected:
    void SetUp() override
    {
        TTrackProcessorSettings& s = host.Session;
        // The slash at the end is needed, since Out appends file names directly.
        s.TargetFolder = dir.Path().string() + "/out/";
        std::filesystem::create_directories(s.TargetFolder);
        s.LogFile = true;
        host.FakeEditor.Cfg.PathSave = dir.Path().string() + "/";
    }
    void TearDown() override
    {
        // Tests that work on files or only on names open no document and have no store to free.
        if (host.FakeEditor.Doc.Store)
            FreeWav(host.FakeEditor.Doc);
    }

    // The sox-made File becomes the document, read through its store.
    void OpenDocument(const std::string& aFile)
    {
        // InitWav has to come first: OpenAudioFile fills in this wav, and the loader is then
        // opened on its store.
        TWav& doc = host.FakeEditor.Doc;
        InitWav(nullptr, doc, "", 44100, 16, true, 1, 1, true);
        std::unique_ptr<TWavLoad> loader;
        ASSERT_EQ(OpenAudioFile(aFile, doc, loader), OpenOk);
        // The loader is moved into the store, so unlike with OpenSignalDocument the test has
        // nothing to keep alive.
        ASSERT_TRUE(OpenSampleBuffer(*doc.Store, std::move(loader), {}));
    }
    // The loader's frames become the document, read through its store; the test closes the
    // store before the loader goes.
    TWav& OpenSignalDocument(TSignalLoader& aLoader)
    {
        TWav& doc = host.FakeEditor.Doc;
        InitWav(nullptr, doc, "", 44100, 16, true, 1, 1, true);
        doc.NumSamples = aLoader.NumSamples();
        doc.Store->Open("", &aLoader, false);
        return doc;
    }
    // Tracks of the given ranges, with neither filters nor scaling.
    void MakeRangeTracks(const std::vector<std::pair<int64_t, int64_t>>& aRanges)
    {
        host.MakeTracks(int(aRanges.size()));
        // The track list counts from 1 and the vector from 0, hence the i - 1.
        for (int i = 1; i <= int(aRanges.size()); ++i) {
            TTrackProcessorTrack& t = *host.TrackList.Track(i);
            t.Start = aRanges[size_t(i - 1)].first;
            // Stop is the last frame included: {0, 44099} is 44100 frames, one second.
            t.Stop = aRanges[size_t(i - 1)].second;
            t.Filters.clear();
        }
        host.Session.FromTrack = 1;
        host.Session.ToTrack = int(aRanges.size());
    }
    // The events hold this fixture's this pointer and the address of its sink, so a runner must
    // not be used after the test. Settings made on the host before this call are those the tests
    // rely on.
    TTrackProcessorRunner MakeRunner(const TTrackOutputFormat& aFormat = JobWavFormat)
    {
        TTrackProcessorRunner::TEvents events;
        events.OnLog = [this](const std::string& aLine) { Log.push_back(aLine); };
        events.Progress = &sink;
        // Hands a track's filters to the real chain, with the runner's own sink and log passed
        // through.
        events.Filter = [this](const TTrackProcessorChainEntry& aEntry, TWav& aJob, TProgressSink& aSink,
                               const TTrackProcessorRunner::TTextEvent& aLog) {
            return chain.RunEntry(aEntry, aJob, aSink, aLog);
        };
        return TTrackProcessorRunner(host.Session, host.TrackList, aFormat, host.FakeEditor.Cfg, host.Texts(),
                                     &host.FakeEditor.Doc, std::move(events));
    }
    std::string Out(const std::string& aName) const { return host.Session.TargetFolder + aName; }
    // Finds aPart anywhere inside any one line; it says nothing about order.
    bool Logged(const std::string& aPart) const
    {
        return std::any_of(Log.begin(), Log.end(), [&](const std::string& l) { return l.find(aPart) != l.npos; });
    }

    // Declared first and so destroyed last, after the host and the chain that work in it.
    TTempDir dir;
    TFakeTrackProcessorHost host;
    TTrackProcessorFilterChain chain{nullptr, host.Texts()};
    TJobRunSink sink;
    std::vector<std::string> Log;
};

TEST_F(TrackProcessorJobRun, WithoutProcessingEachTrackEqualsSoxTrim)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string side = dir.File("side.wav");
    // Three seconds of stereo noise, 132300 frames. Noise differs from frame to frame, so a track
    // cut one frame off would not match.
    ASSERT_EQ(
        RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", side, "synth", "3", "pinknoise", "gain", "-8"})
            .ExitCode,
        0);
    OpenDocument(side);
    // The first two ranges leave a gap from 44100 to 49999, the last two touch, and the third ends
    // on the document's last frame.
    const std::vector<std::pair<int64_t, int64_t>> ranges{{0, 44099}, {50000, 99999}, {100000, 132299}};
    MakeRangeTracks(ranges);
    TTrackProcessorRunner runner = MakeRunner();
    ASSERT_EQ(runner.Run(), TTaskOutcome::Done);
    EXPECT_EQ(runner.StepsDone(), runner.StepsTotal());
    EXPECT_EQ(sink.Last, 100);
    for (int i = 1; i <= 3; ++i) {
        const auto [first, last] = ranges[size_t(i - 1)];
        const std::string trimmed = dir.File("trim" + std::to_string(i) + ".wav");
        // sox takes a start and a length, with "s" for samples: 50000 to 99999 becomes "50000s"
        // and "50000s".
        ASSERT_EQ(
            RunTool("sox", {side, trimmed, "trim", std::to_string(first) + "s", std::to_string(last - first + 1) + "s"})
                .ExitCode,
            0);
        const std::vector<int16_t> ours = SoxSamples16(Out("track000" + std::to_string(i) + ".wav"), false);
        // Two files that both failed to read would compare equal, so an empty result is ruled out
        // first.
        ASSERT_FALSE(ours.empty());
        // EXPECT_TRUE on the comparison keeps a failure from printing whole vectors of samples.
        EXPECT_TRUE(ours == SoxSamples16(trimmed, false)) << "track " << i;
    }
    // The log file begins with its header and ends with the run's end.
    const std::string logFile = ReadFileBytes(runner.LogFileName());
    // A prefix test: the header must stand at the very start.
    EXPECT_EQ(logFile.rfind("Aurivestra Track Processor LOGFILE\n\n", 0), 0u);
    EXPECT_NE(logFile.find("track0003 : " + host.Texts().GetText("saveas")), std::string::npos) << logFile;
    EXPECT_NE(Log.back().find(host.Texts().GetText("done")), std::string::npos);
}

TEST_F(TrackProcessorJobRun, FinalScaleOf95PercentPeaksAtMinus045Db)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string side = dir.File("tone.wav");
    ASSERT_EQ(SoxTone(side, 44100, 2, 2, -12).ExitCode, 0);
    OpenDocument(side);
    MakeRangeTracks({{0, 88199}});
    TTrackProcessorTrack& track = *host.TrackList.Track(1);
    track.Options.FinalScale = true;
    // 95 percent of full scale is 20 * log10(0.95) = -0.446 dB, whatever level the source had.
    track.Options.FinalVolume = 95;
    TTrackProcessorRunner runner = MakeRunner();
    ASSERT_EQ(runner.Run(), TTaskOutcome::Done);
    EXPECT_TRUE(runner.SamplesChanged());
    EXPECT_NEAR(SoxStat(Out("track0001.wav"), "Pk lev dB"), -0.45, 0.02);
}

// The run's resampling against sox's: the difference stays well below the signal, however far
// the rate goes up (8 kHz to 192 kHz is 24 output frames for each input frame). The shared
// resampler's anti-alias filter has a passband ripple of up to 1 dB, which alone allows a
// difference 18 dB below the tone.
struct TJobResampleCase {
    const char* Name;
    int From, To;
    // The least ratio, in dB, of sox's signal to its difference from ours.
    double MinSnrDb;
};

class TrackProcessorJobResample : public TrackProcessorJobRun, public testing::WithParamInterface<TJobResampleCase> {};

TEST_P(TrackProcessorJobResample, FollowsSoxRate)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TJobResampleCase& c = GetParam();
    const std::string side = dir.File("tone.wav");
    ASSERT_EQ(SoxTone(side, c.From, 2, 0.5, -6).ExitCode, 0);
    OpenDocument(side);
    // The tone lasts half a second, so at 8000 Hz the range is 0 to 3999.
    MakeRangeTracks({{0, c.From / 2 - 1}});
    host.Session.Resample = true;
    host.Session.ResampleFrequency = c.To;
    host.Session.ResampleBits = 16;
    TTrackProcessorRunner runner = MakeRunner();
    ASSERT_EQ(runner.Run(), TTaskOutcome::Done);
    const std::string ours = Out("track0001.wav");
    // soxi prints the rate with a line end, hence the "\n".
    EXPECT_EQ(RunTool("soxi", {"-r", ours}).Out, std::to_string(c.To) + "\n");
    const std::string theirs = dir.File("sox.wav");
    ASSERT_EQ(RunTool("sox", {side, "-b", "16", theirs, "rate", std::to_string(c.To)}).ExitCode, 0);
    const std::vector<float> a = AsFloats(SoxSamples16(ours, false));
    const std::vector<float> b = AsFloats(SoxSamples16(theirs, false));
    // Sizes count samples, two to a frame. The allowance grows with the ratio: from 8000 to 192000
    // Hz it is 2 * 24 + 4 = 52 samples, or 26 frames.
    EXPECT_NEAR(double(a.size()), double(b.size()), 2.0 * c.To / c.From + 4);
    // Away from both ends, where the two converters start and stop differently, and once the
    // delay of our anti-alias filter is taken out (in frames, two samples each).
    const size_t edge = size_t(c.To / 20) * 2;
    // One edge is left out at the start and two at the end, so the window can still move by the
    // lag inside our samples. At 192000 Hz an edge is 19200 samples, while the largest lag stays
    // below 768.
    const size_t n = std::min(a.size(), b.size()) - 3 * edge;
    double snr = -1e9;
    // The best match over the delays tried counts, up to 16 input frames' worth of output. Steps
    // of two samples keep left against left; an odd lag would compare left with right.
    for (size_t lag = 0; lag < size_t(16 * c.To / c.From) * 2; lag += 2)
        snr = std::max(snr, SnrDb(std::span(b).subspan(edge, n), std::span(a).subspan(edge + lag, n)));
    std::printf("SNR of the run's resampling against sox rate: %.1f dB\n", snr);
    EXPECT_GT(snr, c.MinSnrDb);
}

// The lower limit for 44100 to 48000 Hz leaves room for the ripple described above.
INSTANTIATE_TEST_SUITE_P(Table, TrackProcessorJobResample,
                         testing::Values(TJobResampleCase{"CdTo48k", 44100, 48000, 15},
                                         TJobResampleCase{"Phone8kTo192k", 8000, 192000, 25}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The run's stores are read and written a block at a time, the final scale applied while the
// track is resampled where it can; its files are the same, byte for byte, as those of the same
// steps taken one frame at a time. The tracks straddle blocks of the store and end inside one.
struct TJobPinCase {
    const char* Name;
    bool Stereo;
    bool MeanHuman;   // the weighted, windowed measurement rather than the plain peak
    bool Resample;
    bool StartScale;   // the final scale then measures what the start scale made
};

class TrackProcessorJobPinned : public TrackProcessorJobRun, public testing::WithParamInterface<TJobPinCase> {
protected:
    // Frames First..Last of the document through scale and resampling, frame by frame, saved
    // as the run saves a track.
    void SaveFrameByFrame(TWav& aDoc, int64_t aFirst, int64_t aLast, const TTrackProcessorTrackOptions& aOptions,
                          const std::string& aFile)
    {
        // The whole track is held in memory, so a step here sees the full output of the one before
        // it, with no blocks involved.
        std::vector<TStereoSample> frames;
        for (int64_t i = aFirst; i <= aLast; ++i)
            frames.push_back(aDoc.Store->GetFrame(i));
        // Two passes are needed, as the factors depend on the entire track: first analyse the
        // frames, then link the channels and compute the factors, and only then scale. A fresh
        // TArvLoudness for each call keeps the start scale's measurement out of the final one.
        const auto scale = [&](int aVolume) {
            TArvLoudness loudness;
            loudness.SetFrequency(aDoc.Frequency);
            loudness.SetStereo(aDoc.Stereo);
            // Volumes are percentages: 95 becomes 0.95.
            loudness.SetVolume(float(aVolume) / 100.0f);
            loudness.SetPeakMode(aOptions.MeanScale ? TArvLoudnessPeakMode::pmAvg : TArvLoudnessPeakMode::pmMax);
            loudness.SetHumanMode(aOptions.HumanScale);
            loudness.ResetTrack();
            for (const TStereoSample& f : frames)
                loudness.AnalyzeFrame(f);
            loudness.LinkStereoPeaks();
            loudness.ComputeScaleFactors();
            for (TStereoSample& f : frames)
                f = loudness.ScaleFrame(f);
        };
        if (aOptions.StartScale)
            scale(aOptions.StartVolume);
        // Applied without looking at FinalScale, so the helper matches the run only for tracks
        // that have it on, as the test sets it.
        scale(aOptions.FinalVolume);
        TWav out;
        const bool resample = host.Session.Resample;
        // The output takes the session's rate and channels when resampling and the document's
        // otherwise.
        InitWav(nullptr, out, "", resample ? host.Session.ResampleFrequency : aDoc.Frequency, 16,
                resample ? host.Session.ResampleStereo : aDoc.Stereo, 1, 1, true);
        ASSERT_TRUE(out.Store->Open("", nullptr, false));
        if (resample) {
            TWavResample resampler;
            resampler.SetFromFrequency(aDoc.Frequency);
            resampler.SetToFrequency(host.Session.ResampleFrequency);
            resampler.SetStereo(host.Session.ResampleStereo);
            resampler.Init();
            // Room for twice the input is enough for 44100 to 48000 Hz: 139001 frames become about
            // 151300, with 278066 places. A ratio above two would need a larger buffer.
            std::vector<TStereoSample> made(frames.size() * 2 + 64);
            int64_t used = 0;
            // Process runs first and fills the buffer; the resize then cuts it to the number of
            // frames made.
            made.resize(size_t(resampler.Process(frames, made, &used)));
            // Input left over would mean the pinned file lacks the end of the track.
            ASSERT_EQ(used, int64_t(frames.size()));
            frames = made;
        }
        for (size_t i = 0; i < frames.size(); ++i)
            out.Store->PutFrame(int64_t(i), frames[i]);
        out.NumSamples = int64_t(frames.size());
        TSaveRequest request;
        request.FileName = aFile;
        request.Wav = &out;
        // The last frame included, so it relies on NumSamples being set above.
        request.Stop = out.NumSamples - 1;
        request.Force16 = !resample;
        request.Cfg = &host.FakeEditor.Cfg;
        // A sink of its own keeps this save out of the fixture's progress.
        TJobRunSink quiet;
        // EXPECT and not ASSERT, so that FreeWav below is reached after a failed save too.
        EXPECT_EQ(SaveAudioFileRun(request, quiet), TTaskOutcome::Done);
        FreeWav(out);
    }
};

TEST_P(TrackProcessorJobPinned, WritesWhatTheFrameByFrameStepsWrite)
{
    const TJobPinCase& c = GetParam();
    // Two different channels, the left with two tones, so that swapped, dropped or wrongly linked
    // channels change the files. The left peaks at no more than 0.5, below full scale.
    TSignalLoader loader(200000, 44100, [](int64_t i) {
        const double t = double(i) / 44100;
        return TStereoSample{float(0.4 * std::sin(6.2831853 * 440 * t) + 0.1 * std::sin(6.2831853 * 2900 * t)),
                             float(0.2 * std::sin(6.2831853 * 97 * t + 1))};
    });
    TWav& doc = OpenSignalDocument(loader);
    // Only the document's flag changes for mono; the loader still delivers both channels.
    doc.Stereo = c.Stereo;
    // Tracks of 139001 and 59999 frames. The second starts right after the first, so state carried
    // over from one track to the next would show.
    const std::vector<std::pair<int64_t, int64_t>> ranges{{1000, 140000}, {140001, 199999}};
    MakeRangeTracks(ranges);
    for (int i = 1; i <= 2; ++i) {
        TTrackProcessorTrackOptions& o = host.TrackList.Track(i)->Options;
        o.FinalScale = true;
        o.FinalVolume = 95;
        o.MeanScale = o.HumanScale = c.MeanHuman;
        o.StartScale = c.StartScale;
        o.StartVolume = 50;
    }
    host.Session.Resample = c.Resample;
    host.Session.ResampleFrequency = 48000;
    host.Session.ResampleStereo = c.Stereo;
    TTrackProcessorRunner runner = MakeRunner();
    ASSERT_EQ(runner.Run(), TTaskOutcome::Done);
    for (int i = 1; i <= 2; ++i) {
        const std::string pinned = dir.File("pinned" + std::to_string(i) + ".wav");
        // Reads the same document again after the run, so this also depends on the run leaving the
        // document's frames as they were.
        SaveFrameByFrame(doc, ranges[size_t(i - 1)].first, ranges[size_t(i - 1)].second,
                         host.TrackList.Track(i)->Options, pinned);
        const std::string ours = ReadFileBytes(Out("track000" + std::to_string(i) + ".wav"));
        // Keeps two nearly empty files from passing as equal.
        EXPECT_GT(ours.size(), 100000u);
        EXPECT_TRUE(ours == ReadFileBytes(pinned)) << "track " << i;
    }
    // The loader is local to the test and gone before TearDown, so the store has to be closed
    // here.
    doc.Store->Close();
}

// The mean and human measurement appears only without resampling and the plain peak only with it;
// the start scale is tried with both.
INSTANTIATE_TEST_SUITE_P(Table, TrackProcessorJobPinned,
                         testing::Values(TJobPinCase{"StereoPeakTo48k", true, false, true, false},
                                         TJobPinCase{"StereoMeanHuman", true, true, false, false},
                                         TJobPinCase{"MonoPeakTo48k", false, false, true, false},
                                         TJobPinCase{"StartAndFinalTo48k", true, false, true, true},
                                         TJobPinCase{"StartAndFinal", true, true, false, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TrackProcessorJobRun, Mp3TagsReadBackWithMid3v2)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "mid3v2");
    const std::string side = dir.File("tone.wav");
    ASSERT_EQ(SoxTone(side, 44100, 2, 1).ExitCode, 0);
    OpenDocument(side);
    MakeRangeTracks({{0, 44099}});
    TTrackProcessorTrack& track = *host.TrackList.Track(1);
    // Set before the run, which writes the tags along with the track.
    track.ID3v2->SetEnabled(true);
    track.ID3v2->SetTitle("Morning Song");
    track.ID3v2->SetArtist("The Testers");
    TTrackProcessorRunner runner = MakeRunner(JobMp3Format);
    if (!LoadMP3EncoderDll(1))
        GTEST_SKIP() << "the MP3 encoder library cannot be loaded";
    const TTaskResult result = runner.Run();
    // Only a failure that left no file is taken for an encoder that does not work here. A failure
    // with a file present goes on to the ASSERT below and fails the test.
    if (result == TTaskOutcome::Failed && !std::filesystem::exists(Out("track0001.mp3")))
        GTEST_SKIP() << "the MP3 encoder library cannot be used here: " << result.Reason();
    ASSERT_EQ(result, TTaskOutcome::Done) << result.Reason();
    const TToolResult tags = RunTool("mid3v2", {"-l", Out("track0001.mp3")});
    // TIT2 and TPE1 are the ID3v2 frames for the title and the lead performer.
    EXPECT_NE(tags.Out.find("TIT2=Morning Song"), std::string::npos) << tags.Out;
    EXPECT_NE(tags.Out.find("TPE1=The Testers"), std::string::npos) << tags.Out;
}

TEST_F(TrackProcessorJobRun, FileModeWithBackupOnlyRewritesTheTags)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame", "ffmpeg", "mid3v2", "cmp");
    const std::string wav = dir.File("tone.wav");
    const std::string mp3 = dir.File("song.mp3");
    ASSERT_EQ(SoxTone(wav, 44100, 2, 2).ExitCode, 0);
    ASSERT_EQ(RunTool("lame", {"--quiet", "--tt", "Old Title", wav, mp3}).ExitCode, 0);
    // Read before the run, as the run replaces the file under the same name.
    const std::string original = ReadFileBytes(mp3);
    // Copies the audio packets without decoding and hashes them alone, so changed tags leave the
    // hash as it was while re-encoded audio would alter it.
    const auto audioMd5 = [&] {
        return RunTool("ffmpeg", {"-v", "error", "-i", mp3, "-map", "0:a", "-c", "copy", "-f", "md5", "-"}).Out;
    };
    const std::string md5 = audioMd5();

    host.Session.FileMode = true;
    // In this mode the run writes back to song.mp3 itself and keeps the old file as song.mp3.bak,
    // as the checks below show.
    host.Session.TrackFileMode = 1;
    host.MakeTracks(1);
    TTrackProcessorTrack& track = *host.TrackList.Track(1);
    track.FileName = mp3;
    track.Filters.clear();
    track.ID3v2->SetEnabled(true);
    track.ID3v2->SetTitle("New Title");
    host.Session.FromTrack = host.Session.ToTrack = 1;
    TTrackProcessorRunner runner = MakeRunner();
    ASSERT_EQ(runner.Run(), TTaskOutcome::Done);

    WriteFileBytes(dir.File("original.mp3"), original);
    // The backup has to be the old file byte for byte, old title included.
    EXPECT_EQ(RunTool("cmp", {mp3 + ".bak", dir.File("original.mp3")}).ExitCode, 0);
    EXPECT_EQ(audioMd5(), md5);
    EXPECT_NE(RunTool("mid3v2", {"-l", mp3}).Out.find("TIT2=New Title"), std::string::npos);
    EXPECT_TRUE(Logged(host.Texts().GetText("backup") + " " + mp3 + ".bak"));
}

TEST_F(TrackProcessorJobRun, StoppingInTheSecondFilterKeepsOnlyTheTracksBefore)
{
    // The lambda is called on the spot: it writes the file and returns its name. The noise gets an
    // offset of 0.1 on both channels, which gives the filter something to remove.
    OpenDocument([&] {
        const std::string file = dir.File("noise.wav");
        std::vector<TStereoSample> frames(88200);
        const std::vector<float> noise = SeededNoise(int64_t(frames.size()) * 2, 7, 0.3f);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = {noise[2 * i] + 0.1f, noise[2 * i + 1] + 0.1f};
        WriteStereoFloatWav(file, 44100, frames);
        return file;
    }());
    MakeRangeTracks({{0, 44099}, {44100, 88199}});
    for (int i = 1; i <= 2; ++i)
        host.TrackList.Track(i)->Filters = {{"fiDCOffs", "", 1}, {"fiDCOffs", "", 1}};
    // Counts over both tracks: 1 and 2 belong to track 1, 3 and 4 to track 2, so the stop falls in
    // the second filter of track 2.
    int filtersStarted = 0;
    // The user stops once the second filter of track 2 has begun.
    TTrackProcessorRunner::TEvents stopping;
    stopping.OnLog = [this](const std::string& aLine) { Log.push_back(aLine); };
    stopping.Progress = &sink;
    stopping.Filter = [&](const TTrackProcessorChainEntry& aEntry, TWav& aJob, TProgressSink& aSink,
                          const TTrackProcessorRunner::TTextEvent& aLog) {
        // Set before the chain runs, so the fourth filter is started and then told to stop at its
        // first report; for the others the assignment gives false.
        sink.Stop = ++filtersStarted == 4;
        return chain.RunEntry(aEntry, aJob, aSink, aLog);
    };
    // Built by hand because MakeRunner's filter event does not count.
    TTrackProcessorRunner stopped(host.Session, host.TrackList, JobWavFormat, host.FakeEditor.Cfg, host.Texts(),
                                  &host.FakeEditor.Doc, std::move(stopping));
    EXPECT_EQ(stopped.Run(), TTaskOutcome::Cancelled);
    EXPECT_EQ(filtersStarted, 4);
    EXPECT_TRUE(std::filesystem::exists(Out("track0001.wav")));
    EXPECT_FALSE(std::filesystem::exists(Out("track0002.wav")));
    // The whole folder is compared, so a partly written or temporary file left there would be
    // noticed too.
    EXPECT_EQ(FileNamesIn(host.Session.TargetFolder), std::set<std::string>{"track0001.wav"});
    EXPECT_NE(Log.back().find(host.Texts().GetText("aborted")), std::string::npos);
    EXPECT_EQ(chain.ShownFilterWindow(), nullptr);
    // The filter did its work on the first track: the offset is gone.
    EXPECT_NEAR(SoxStat(Out("track0001.wav"), "DC offset"), 0.0, 0.01);
}

// A file gone by the run or damaged stops it after the tracks before; the damaged file's readable
// part never passes for the whole of it.
TEST_F(TrackProcessorJobRun, AFileGoneOrDamagedStopsTheRunAfterTheTracksBefore)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame");
    struct TCase {
        const char* Second;   // the second track's file
        bool Damaged;
        const char* Key;   // of the log line's text
        std::string Says;
    };
    // The first case's file is not created; the second's is made below as a damaged MP3.
    for (const TCase& c : {TCase{"song2.wav", false, "File", host.Texts().GetText("notfound")},
                           TCase{"song2.mp3", true, "ErrSourceDamaged", DamagedMp3Reason}}) {
        Log.clear();
        // Log and target folder start empty for each case, or the first case's track0001.wav would
        // satisfy the second.
        std::filesystem::remove_all(host.Session.TargetFolder);
        std::filesystem::create_directories(host.Session.TargetFolder);
        host.Session.FileMode = true;
        host.MakeTracks(3);
        for (int i = 1; i <= 3; ++i) {
            TTrackProcessorTrack& t = *host.TrackList.Track(i);
            t.FileName = dir.File(i == 2 ? c.Second : "song" + std::to_string(i) + ".wav");
            t.Filters.clear();
            // Tracks 1 and 3 get good files. Track 3 is there to show that the run ends at the bad
            // file and does not skip it.
            if (i != 2) {
                ASSERT_EQ(SoxTone(t.FileName, 44100, 2, 0.2).ExitCode, 0);
            }
        }
        if (c.Damaged) {
            ASSERT_TRUE(MakeDamagedMp3(dir.File(c.Second), 1.0));
        }
        host.Session.ToTrack = 3;
        TTrackProcessorRunner runner = MakeRunner();
        const TTaskResult result = runner.Run();
        EXPECT_EQ(result, TTaskOutcome::Failed) << c.Second;
        EXPECT_NE(result.Reason().find(c.Says), std::string::npos) << result.Reason();
        // The log line names the file first and then the text for what went wrong with it.
        EXPECT_TRUE(Logged(dir.File(c.Second) + " : " + host.Texts().GetText(c.Key))) << c.Second;
        // Neither track 2, whose readable part might have been saved, nor track 3 may appear.
        EXPECT_EQ(FileNamesIn(host.Session.TargetFolder), std::set<std::string>{"track0001.wav"}) << c.Second;
        // With no filters set, the track written before the failure carries the samples of its
        // source.
        EXPECT_EQ(SoxSamples16(Out("track0001.wav"), false), SoxSamples16(dir.File("song1.wav"), false));
        EXPECT_NE(Log.back().find(host.Texts().GetText("aborted")), std::string::npos);
    }
}

TEST_F(TrackProcessorJobRun, PreProcessingRunsItsStepsInOrderAndStopsOnAFailure)
{
    TSignalLoader loader(2000, 44100, [](int64_t) { return TStereoSample{0.1f, 0.1f}; });
    TWav& doc = OpenSignalDocument(loader);
    MakeRangeTracks({{0, 999}, {1000, 1999}});
    // Numbered from 5: the run goes over 5..6, the list's tracks 1 and 2.
    host.Session.TrackStartNr = 5;
    // From and To count in the shown numbers, not in list positions: 5 is the list's track 1, and
    // the files and log lines use 5 and 6 as well.
    host.Session.FromTrack = 5;
    host.Session.ToTrack = 6;
    TPreProcessSettings& pre = host.Session.PreProcess;
    pre.iRIAA = true;
    pre.Resample = true;   // at 100 % without a preset: nothing to correct
    pre.Equalization = true;
    std::vector<TPreProcessStep> steps;
    TTrackProcessorRunner::TEvents events;
    events.OnLog = [this](const std::string& aLine) { Log.push_back(aLine); };
    events.PreProcess = [&](TPreProcessStep aStep, TWav& aJob, TProgressSink&) {
        // Counted over both tracks: calls 1 and 2 are track 5's inverse RIAA and equalisation, 3
        // and 4 those of track 6, so the fourth call is the one to fail.
        steps.push_back(aStep);
        // The job is one track's range, 1000 of the document's 2000 frames.
        EXPECT_EQ(aJob.NumSamples, 1000);
        // The second track's equalisation fails.
        return steps.size() == 4 ? TTaskResult::Failed("the curve plug-in is gone") : TTaskResult::Done();
    };
    TTrackProcessorRunner runner(host.Session, host.TrackList, JobWavFormat, host.FakeEditor.Cfg, host.Texts(), &doc,
                                 std::move(events));
    // Asked before the run: Resample is on, yet it leads to no speed correction and adds no step
    // to the list below.
    EXPECT_FALSE(runner.DoSpeedCorrection);
    const TTaskResult result = runner.Run();
    EXPECT_EQ(result, TTaskOutcome::Failed);
    EXPECT_NE(result.Reason().find("the curve plug-in is gone"), std::string::npos);
    using enum TPreProcessStep;
    EXPECT_EQ(steps, (std::vector<TPreProcessStep>{InverseRiaa, Equalization, InverseRiaa, Equalization}));
    EXPECT_TRUE(Logged("track0006 : " + host.Texts().GetText("PreprocessingEqualization")));
    // Track 5 was finished before the failure and stays; track 6 had not been saved.
    EXPECT_EQ(FileNamesIn(host.Session.TargetFolder), std::set<std::string>{"track0005.wav"});
    doc.Store->Close();
}

// A failure below the run comes out as Failed with its reason, logged as a write error, and
// leaves no file behind.
struct TJobFailureCase {
    const char* Name;
    bool FullDisk;   // else the document's store fails to read and is aborted
};

class TrackProcessorJobFailure : public TrackProcessorJobRun, public testing::WithParamInterface<TJobFailureCase> {};

TEST_P(TrackProcessorJobFailure, IsLoggedAndLeavesNoFile)
{
    TSignalLoader loader(200000, 44100, [](int64_t i) { return TStereoSample{float(i % 100) / 200, 0.1f}; });
    // In the store case reading breaks off at half of the 200000 frames, when part of the track
    // has already been read.
    if (!GetParam().FullDisk)
        loader.FailFrom = 100000;
    TWav& doc = OpenSignalDocument(loader);
    MakeRangeTracks({{0, 199999}});
    // Answers the fatal error with Abort; without an answer the failing store would have nothing
    // to go on.
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    // Declared outside the block because it is checked after the size limit has ended.
    TTaskResult result = TTaskResult::Done();
    {
        // 200000 stereo frames of 16 bits need 800000 bytes, so a limit of 100000 stops the saver
        // partway. The block ends the limit, and the runner with it, before the folder and the log
        // are checked.
        TFileSizeLimit limit(GetParam().FullDisk ? 100000 : RLIM_INFINITY);
        TTrackProcessorRunner runner = MakeRunner();
        result = runner.Run();
    }
    doc.Store->Close();
    EXPECT_EQ(result, TTaskOutcome::Failed);
    EXPECT_FALSE(result.Reason().empty());
    // The reason returned to the caller must be the one in the log.
    EXPECT_TRUE(Logged(result.Reason()));
    EXPECT_TRUE(FileNamesIn(host.Session.TargetFolder).empty());
    EXPECT_NE(Log.back().find(host.Texts().GetText("aborted")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, TrackProcessorJobFailure,
                         testing::Values(TJobFailureCase{"SaverOnFullDisk", true},
                                         TJobFailureCase{"StoreAborted", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TrackProcessorJobRun, TargetsCheckedBeforeTheRun)
{
    TSignalLoader loader(1000, 44100, [](int64_t) { return TStereoSample{0.1f, 0.1f}; });
    TWav& doc = OpenSignalDocument(loader);
    MakeRangeTracks({{0, 99}, {100, 199}, {200, 299}});
    host.Session.UseOutputFileNames = true;
    // Only tracks 2 and 3 get a name of their own; track 1 keeps track0001.wav, which the check on
    // the source below relies on.
    for (int i = 2; i <= 3; ++i) {
        TTrackProcessorTrack& t = *host.TrackList.Track(i);
        // %A and %T are filled from the tag, giving "Band - Reprise" for both tracks, so two
        // tracks aim at one file.
        t.OutputFileName = "%A - %T";
        t.ID3v2->SetEnabled(true);
        t.ID3v2->SetArtist("Band");
        t.ID3v2->SetTitle("Reprise");
    }
    {
        TTrackProcessorRunner runner = MakeRunner();
        const TTaskResult check = runner.CheckTargets();
        ASSERT_EQ(check, TTaskOutcome::Failed);
        // The reason lists the tracks that share a target, followed by the path.
        EXPECT_NE(check.Reason().find("2, 3: " + Out("Band - Reprise.wav")), std::string::npos) << check.Reason();
        // Run refuses as well, even for a caller that ignores the check, and does so before it
        // writes track 1.
        EXPECT_EQ(runner.Run(), TTaskOutcome::Failed);
        EXPECT_TRUE(FileNamesIn(host.Session.TargetFolder).empty());
    }
    // A range's target may not be the document's source, which the store still reads.
    host.TrackList.Track(3)->OutputFileName = "Other";
    // This is now track 1's target. The clash of tracks 2 and 3 was removed above, so the source
    // is the only thing left to object to.
    doc.FileName = Out("track0001.wav");
    EXPECT_EQ(MakeRunner().CheckTargets(), TTaskOutcome::Failed);
    // Another name in the same folder is accepted: the file counts, not the folder.
    doc.FileName = Out("elsewhere.wav");
    EXPECT_EQ(MakeRunner().CheckTargets(), TTaskOutcome::Done);
    doc.Store->Close();
}

TEST_F(TrackProcessorJobRun, ExistingTargetsListedAsRanges)
{
    // Only names matter here, so no document is opened and the ten tracks share one small range.
    MakeRangeTracks(std::vector<std::pair<int64_t, int64_t>>(10, {0, 9}));
    // One byte is enough, as the files only have to exist.
    for (const int n : {3, 5, 6, 7, 9})
        WriteFileBytes(Out("track000" + std::to_string(n) + ".wav"), "x");
    WriteFileBytes(Out("track0011.wav"), "x");   // outside the run
    // Neighbours are joined: 5, 6 and 7 become "5-7", while 3 and 9 stand alone.
    EXPECT_EQ(MakeRunner().ExistingTargets(), "3, 5-7, 9");
    host.Session.FromTrack = 6;
    // Starting at 6 drops 3 and cuts the range 5-7 down to "6-7", so a pair is written as a range
    // as well.
    EXPECT_EQ(MakeRunner().ExistingTargets(), "6-7, 9");
}

}   // namespace
