/*
 * A batch job's template is turned into a filter chain, and the job is then run into one WAV file
 * per track, with its log, percentage and result checked along the way. Most tests make a tone
 * with sox, build a job and a plan from it, run the plan on the calling thread and read the
 * written samples back. The fixture collects log lines and filter runs and owns the cancel flag
 * that the run looks at. The track order tests can also drive a run step by step: Begin, then
 * RunTrack for the tracks in a chosen order, then End for the result.
 */
#include "trackprocessor/TrackProcessorBatchJob.h"

#include "trackprocessor/batch/ArvTrackProcessorBatchTemplate.h"

#include "filters/catalogue/ArvFilter.h"
#include "foundation/ArvCfg.h"

#include "BatchJobRig.h"
#include "DamagedSource.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <thread>

namespace {

// Template holds the filter names as the user listed them, Expected the chain that must come out
// when the default chain has the counts 2, 1 and 3.
struct TBatchChainCase {
    const char* Name;
    std::vector<std::string> Template;
    std::vector<std::pair<std::string, int>> Expected;   // name and repeat count
};

class BatchJobChainTable : public testing::TestWithParam<TBatchChainCase> {};

// The repeat count comes from the default entry at the same position, whatever filter stands
// there, and is 1 past the end of the defaults. A to E over three defaults thus get 2, 1, 3, 1 and
// 1.
TEST_P(BatchJobChainTable, KeepsTheDefaultRepeatCountsByPosition)
{
    const TTrackProcessorChain defaults{{"Click", "", 2}, {"Rumble", "soft", 1}, {"Noise", "", 3}};
    TTrackProcessorBatchTemplate tmpl;
    for (const std::string& name : GetParam().Template)
        tmpl.AddFilter(name, name == "B" ? "profile B" : "");
    const TTrackProcessorChain chain = BatchJobChain(tmpl, defaults);
    std::vector<std::pair<std::string, int>> got;
    for (const TTrackProcessorChainEntry& e : chain)
        got.emplace_back(e.FilterName, e.RepeatCount);
    EXPECT_EQ(got, GetParam().Expected);
    // Among the cases the one with five names is the one that contains B, at index 1. Its profile
    // must come from the template and not from the default entry.
    if (GetParam().Template.size() == 5) {
        EXPECT_EQ(chain[1].UserProfile, "profile B");
    }
}

// The word for the default chain counts in either case of letters, but just when it stands alone.
// Beside another name it is an ordinary entry and takes its count by position. An empty template
// gives an empty chain and doesn't fall back to the defaults.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchJobChainTable,
    testing::Values(TBatchChainCase{"DefaultInCapitals", {"(DEFAULT)"}, {{"Click", 2}, {"Rumble", 1}, {"Noise", 3}}},
                    TBatchChainCase{
                        "FiveOverThree", {"A", "B", "C", "D", "E"}, {{"A", 2}, {"B", 1}, {"C", 3}, {"D", 1}, {"E", 1}}},
                    TBatchChainCase{"EmptyRunsNothing", {}, {}},
                    TBatchChainCase{"DefaultBesideAnother", {"(default)", "A"}, {{"(default)", 2}, {"A", 1}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Shared ground for running plans on the test's own thread. The engines and the log callback write
// into the fixture's members through this.
class BatchJobPlanRun : public testing::Test {
protected:
    void SetUp() override
    {
        out = dir.Path().string() + "/out/";
        std::filesystem::create_directories(out);
        // The template filters of the tests take the counts 2, 1 and 3 from here by position; the
        // names here don't matter to them.
        settings.Chain = {{"Click", "", 2}, {"Rumble", "", 1}, {"Noise", "", 3}};
    }
    // Every filter halves the level and counts its runs by name.
    TBatchFilterFactory CountingFilters()
    {
        // The name is copied into the engine because the entry is just a reference, and the engine
        // runs later. The map of runs has no lock, so these engines suit plans whose tracks run on
        // one thread.
        return [this](const TTrackProcessorChainEntry& aEntry, int32_t, bool) {
            return TBatchFilterRun{aEntry.FilterName,
                                   [this, name = aEntry.FilterName](TFilterRun& aRun) {
                                       ++runs[name];
                                       return BatchRigHalfGain(aRun);
                                   },
                                   {}};
        };
    }
    TBatchJobPlan Plan(TTrackProcessorBatchCfgProcessParams& aJob)
    {
        return MakeBatchJobPlan(aJob, settings, {{"WAV PCM RIFF", false, 1, 1, ".wav"}}, cfg, texts.Texts(),
                                CountingFilters());
    }
    // Events are taken by value and OnLog is replaced, so a test's own OnLog would not be called
    // through here. Lines are added to those of earlier runs: a test that runs several plans has
    // to clear the log in between.
    TTaskResult Run(TBatchJobPlan& aPlan, TBatchJobEvents aEvents = {})
    {
        aEvents.OnLog = [this](const std::string& aLine) { log.push_back(aLine); };
        return RunBatchJobPlan(aPlan, cancel, aEvents);
    }
    bool Logged(const std::string& aPart) const { return BatchRigLogged(log, aPart); }

    TTempDir dir;
    std::string out;
    TTrackProcessorSettings settings;
    TCfg cfg;
    TBatchRigTexts texts;
    // A test may set this from inside a callback while the run is under way; the same flag goes to
    // runs started on another thread.
    std::atomic<bool> cancel{false};
    std::map<std::string, int> runs;
    std::vector<std::string> log;
};

TEST_F(BatchJobPlanRun, EachTrackIsItsRangeUnderItsOutputName)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string source = dir.File("in.wav");
    ASSERT_EQ(SoxTone(source, 44100, 2, 2.0).ExitCode, 0);
    auto job = BatchRigJob(source, {{0, 44099, "01 One"}, {50000, 88199, "02 Two"}}, out);
    TBatchJobPlan plan = Plan(*job);   // the template is empty: no filter
    ASSERT_EQ(Run(plan), TTaskOutcome::Done);

    const std::vector<int16_t> in = SoxSamples16(source, false);
    const std::vector<int16_t> one = SoxSamples16(out + "01 One.wav", false);
    const std::vector<int16_t> two = SoxSamples16(out + "02 Two.wav", false);
    // Samples are interleaved, two per frame, and a track includes its last frame. Frames 50000 to
    // 88199 are therefore the values from 100,000 up to, but not including, 176,400.
    EXPECT_EQ(one, std::vector<int16_t>(in.begin(), in.begin() + 2 * 44100));
    EXPECT_EQ(two, std::vector<int16_t>(in.begin() + 2 * 50000, in.begin() + 2 * 88200));
    // The settings do hold a chain of three filters, so this shows that an empty template doesn't
    // bring it in.
    EXPECT_TRUE(runs.empty());
}

TEST_F(BatchJobPlanRun, FiveTemplateFiltersOverADefaultChainOfThree)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string source = dir.File("in.wav");
    ASSERT_EQ(SoxTone(source, 44100, 1, 1.0).ExitCode, 0);
    auto job = BatchRigJob(source, {{0, 9999, "a"}, {10000, 19999, "b"}}, out);
    for (const char* name : {"A", "B", "C", "D", "E"})
        job->Template.AddFilter(name, "");
    TBatchJobPlan plan = Plan(*job);
    ASSERT_EQ(Run(plan), TTaskOutcome::Done);
    // Per track A twice, B once, C three times, D and E once.
    EXPECT_EQ(runs, (std::map<std::string, int>{{"A", 4}, {"B", 2}, {"C", 6}, {"D", 2}, {"E", 2}}));
    // Eight halvings: 440 Hz at -6 dB ends near -54 dB.
    const std::vector<int16_t> a = SoxSamples16(out + "a.wav", false);
    const int16_t peak = *std::max_element(a.begin(), a.end());
    // A sine at half of 16-bit full scale peaks at 16384. A, B, C, D and E halve it 2 + 1 + 3 + 1
    // + 1 = 8 times, which divides by 256 and leaves 64. The margin of 2 is for rounding.
    EXPECT_NEAR(peak, 16384 / 256, 2);
}

// A chain entry's engine as the batch made it before: from the filter's window.
TBatchFilterRun WindowFilterRun(const TTrackProcessorChainEntry& aEntry, int32_t aRate, bool aStereo)
{
    // The window is destroyed on return, so the engine has to work without it. If no window could
    // be made, the engine stays empty and the reason goes along in its place.
    std::string why;
    const std::unique_ptr<TFilterForm> form =
        CreateChainFilterForm(nullptr, aEntry.FilterName, aEntry.UserProfile, aRate, aStereo, &why);
    return {aEntry.FilterName, form ? form->MakeEngine() : TFilterEngine(), why};
}

// The catalogue's filters in a plan built and run on a thread that is not the window thread, with
// no window made for them, write what they wrote when each engine came from its window.
TEST_F(BatchJobPlanRun, APlanBuiltOnAnyThreadWritesWhatTheFiltersWindowsWrote)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string source = dir.File("in.wav");
    ASSERT_EQ(SoxTone(source, 44100, 2, 1.0).ExitCode, 0);
    // Written before either plan is made, so both ways read the same settings. The notch from 430
    // to 450 Hz lies around the 440 Hz tone, which makes the filtered result differ clearly from
    // the source.
    WriteFileBytes(ConfigFileName(), "[LimiterFilter.Hard]\nLimit=20\n[NotchFilter]\nLoFrequency=430\n"
                                     "HiFrequency=450\n");
    // Without default entries there is no repeat count to inherit, so each of the four filters
    // runs once.
    settings.Chain = {};
    const std::vector<std::pair<std::string, std::string>> chain = {
        {"fiDCOffs", ""}, {"fiNotch", ""}, {"fiLimiter", "Hard"}, {FilterNameFromId("fiClickPop"), ""}};
    // Makes the same job for another folder, so the two runs differ in nothing but where they
    // write and where their engines come from.
    const auto job = [&](const std::string& aFolder) {
        std::filesystem::create_directories(aFolder);
        auto made = BatchRigJob(source, {{0, 44099, "t"}}, aFolder);
        for (const auto& [name, profile] : chain)
            made->Template.AddFilter(name, profile);
        return made;
    };
    const std::vector<TTrackOutputFormat> formats = {{"WAV PCM RIFF", false, 1, 1, ".wav"}};
    const std::string windowed = dir.Path().string() + "/windowed/", threaded = dir.Path().string() + "/threaded/";
    auto windowJob = job(windowed);
    TBatchJobPlan windowPlan = MakeBatchJobPlan(*windowJob, settings, formats, cfg, texts.Texts(), WindowFilterRun);
    ASSERT_EQ(Run(windowPlan), TTaskOutcome::Done);

    auto threadJob = job(threaded);
    // Starts as a failure, so a thread that never got as far as the run can't pass for a success.
    TTaskResult result = TTaskResult::Failed("not run");
    std::vector<std::string> threadLog;
    // The plan is built, run and destroyed on this thread. The join comes before result and
    // threadLog are read, so they need no lock.
    std::thread([&] {
        TBatchJobPlan plan =
            MakeBatchJobPlan(*threadJob, settings, formats, cfg, texts.Texts(), CatalogueBatchFilterRun);
        TBatchJobEvents events;
        events.OnLog = [&threadLog](const std::string& aLine) { threadLog.push_back(aLine); };
        result = RunBatchJobPlan(plan, cancel, events);
    }).join();
    EXPECT_EQ(result, TTaskOutcome::Done) << result.Reason();
    // A filter that can't be made is skipped and the job still ends as Done. The log has to show
    // that all four took part.
    for (const char* id : {"fiDCOffs", "fiNotch", "fiLimiter", "fiClickPop"})
        EXPECT_TRUE(BatchRigLogged(threadLog, FilterNameFromId(id))) << id;
    EXPECT_FALSE(BatchRigLogged(threadLog, texts.Texts().GetText("FilterNotFound")));
    const std::vector<int16_t> written = SoxSamples16(threaded + "t.wav", false);
    EXPECT_EQ(written, SoxSamples16(windowed + "t.wav", false));
    const std::vector<int16_t> in = SoxSamples16(source, false);
    // Equal outputs would also come from two runs that filtered nothing, so the result is compared
    // with the source too.
    EXPECT_NE(written, std::vector<int16_t>(in.begin(), in.begin() + 2 * 44100)) << "the filters changed nothing";
}

TEST_F(BatchJobPlanRun, ANameThatMakesNoFilterIsLoggedAndSkipped)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string source = dir.File("in.wav");
    ASSERT_EQ(SoxTone(source, 44100, 1, 0.5).ExitCode, 0);
    auto job = BatchRigJob(source, {{0, 9999, "a"}}, out);
    job->Template.AddFilter("NoSuchFilter", "");
    TBatchJobPlan plan = MakeBatchJobPlan(*job, settings, {{"WAV PCM RIFF", false, 1, 1, ".wav"}}, cfg, texts.Texts(),
                                          [](const TTrackProcessorChainEntry&, int32_t, bool) {
                                              // Neither a name nor an engine, just the reason. The
                                              // log line must then name the filter as the template
                                              // does, followed by that reason.
                                              return TBatchFilterRun{{}, {}, "not in the catalogue"};
                                          });
    // A missing filter doesn't fail the job: the track is written without it.
    ASSERT_EQ(Run(plan), TTaskOutcome::Done);
    EXPECT_TRUE(Logged(texts.Texts().GetText("FilterNotFound") + " NoSuchFilter: not in the catalogue"));
    EXPECT_TRUE(std::filesystem::exists(out + "a.wav"));
}

TEST_F(BatchJobPlanRun, SpeedCorrectionLengthensTheFileAndScalesTheBounds)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi");
    const std::string source = dir.File("in.wav");
    ASSERT_EQ(
        RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "2", "sine", "1000", "vol", "0.5"})
            .ExitCode,
        0);
    // The bounds are frames of the source before the correction; the run has to scale them to the
    // lengthened samples.
    auto job = BatchRigJob(source, {{0, 88199, "whole"}, {22050, 44099, "part"}}, out);
    job->SpeedCorrectionRate = 59535;   // "45,00 --> 33,33" at 44.1 kHz
    // Lets the job use temporary files below the test's own folder, which the walk at the end
    // looks through.
    job->TempFiles = 1;
    job->TempPath = dir.Path().string();
    TBatchJobPlan plan = Plan(*job);
    bool told = false;
    std::vector<int> percents;
    TBatchJobEvents events;
    events.OnSpeedCorrection = [&] { told = true; };
    events.OnProgress = [&](int aPercent) { percents.push_back(aPercent); };
    ASSERT_EQ(Run(plan, events), TTaskOutcome::Done);
    EXPECT_TRUE(told);
    // The correction's share comes first and the tracks' follow it: the percentage never falls.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // A single report would count as sorted as well, so a fair number of steps is asked for.
    EXPECT_GT(percents.size(), 10u);
    EXPECT_EQ(percents.back(), 100);

    const auto frames = [](const std::string& f) { return std::stoll(RunTool("soxi", {"-s", f}).Out); };
    // The factor is 59535 / 44100 = 1.35. Each bound is scaled and rounded by itself, a half going
    // to the even number: 22050 gives 29767.5 and so 29768, and 44099 gives 59533.65 and so 59534.
    // The part is then 59534 - 29768 + 1 = 29767 frames long.
    const auto scaled = [](int64_t b) { return int64_t(std::nearbyint(double(b) * 59535.0 / 44100.0)); };
    EXPECT_EQ(frames(out + "whole.wav"), scaled(88199) + 1);
    // The same length from the other side: 88,200 source frames times 1.35 are 119,070, which is
    // also what the scaled last bound plus one gives.
    EXPECT_NEAR(double(frames(out + "whole.wav")), frames(source) * 59535.0 / 44100.0, 1.0);
    EXPECT_EQ(frames(out + "part.wav"), scaled(44099) - scaled(22050) + 1);
    // The file keeps the source's rate. The correction changes the number of samples, not the rate
    // in the header.
    EXPECT_EQ(RunTool("soxi", {"-r", out + "whole.wav"}).Out, "44100\n");
    // Played at the file's rate, 1000 Hz now sounds 44100 / 59535 as high: count its rising zero
    // crossings.
    const std::vector<int16_t> whole = SoxSamples16(out + "whole.wav", false);
    // Steps through one channel of the interleaved stereo, two values at a time, and compares each
    // sample with the one a frame earlier.
    int rising = 0;
    for (size_t i = 2; i < whole.size(); i += 2)
        rising += whole[i - 2] < 0 && whole[i] >= 0;
    // Crossings divided by the duration in seconds give the frequency, which should be near 740.7
    // Hz.
    EXPECT_NEAR(rising / (double(whole.size() / 2) / 44100), 1000.0 * 44100 / 59535, 2);
    // The corrected store's temporary files are gone with it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
        EXPECT_TRUE(entry.is_directory() || entry.path().parent_path() == dir.Path() ||
                    entry.path().parent_path().string() == out.substr(0, out.size() - 1))
            << entry.path();
}

TEST_F(BatchJobPlanRun, ACancelDuringTheSpeedCorrectionSkipsTheProcessing)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string source = dir.File("in.wav");
    ASSERT_EQ(SoxTone(source, 44100, 2, 3.0).ExitCode, 0);
    auto job = BatchRigJob(source, {{0, 9999, "a"}}, out);
    // Below 44100, so this correction would shorten the samples to about 0.74 of their length,
    // unlike the test above.
    job->SpeedCorrectionRate = 32667;
    TBatchJobPlan plan = Plan(*job);
    TBatchJobEvents events;
    // The cancel is set from the event that announces the correction, so it already stands when
    // the processing of the tracks would begin.
    events.OnSpeedCorrection = [&] { cancel = true; };
    EXPECT_EQ(Run(plan, events), TTaskOutcome::Cancelled);
    // No track got as far as a log line or a file.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(FileNamesIn(out).empty());
}

// What a job's run told, with the folder it wrote into written as "<out>/".
struct TBatchRunHeard {
    TTaskResult Result = TTaskResult::Done();
    std::vector<std::string> Log;
    std::vector<int> Tracks;
    std::vector<int> Percents;
    std::vector<std::string> LogFile;
    std::set<std::string> Files;
};

// Source's three tracks (the middle one of two seconds, the others short) run into a folder of
// their own, in Order (empty: one after another by RunBatchJobPlan), with the log file on.
class BatchJobTrackOrder : public BatchJobPlanRun {
protected:
    // Runs the same three tracks on each call and collects all that was told. The events go
    // straight to the run and not through the fixture's Run, so the fixture's own log stays empty
    // here.
    TBatchRunHeard RunInOrder(const std::string& aName, const std::vector<int>& aOrder)
    {
        const std::string folder = dir.Path().string() + "/" + aName + "/";
        std::filesystem::create_directories(folder);
        settings.LogFile = true;
        // The log file goes into the run's own folder, which keeps the files of two runs in one
        // test apart.
        cfg.PathSave = folder;
        // The middle track has 88,200 frames, or 352,800 bytes in 16-bit stereo, and the others
        // 10,000 frames, or 40,000 bytes. Under a limit of 300,000 bytes it is thus the middle one
        // that fails.
        auto job = BatchRigJob(source, {{0, 9999, "a"}, {10000, 98199, "b"}, {98200, 108199, "c"}}, folder);
        job->Template.AddFilter("Click", "");
        TBatchJobPlan plan = Plan(*job);
        TBatchRunHeard heard;
        TBatchJobEvents events;
        events.OnLog = [&](const std::string& aLine) { heard.Log.push_back(BatchRigLogLine(aLine, folder)); };
        events.OnTrack = [&](int aTrack) { heard.Tracks.push_back(aTrack); };
        events.OnProgress = [&](int aPercent) { heard.Percents.push_back(aPercent); };
        if (aOrder.empty()) {
            heard.Result = RunBatchJobPlan(plan, cancel, events);
        } else {
            // Begin has to succeed before any track runs, and End comes after the last one and
            // gives the job's result.
            TBatchJobRun run(plan, cancel, events);
            EXPECT_EQ(run.Begin(), TTaskOutcome::Done);
            for (int track : aOrder)
                run.RunTrack(track);
            heard.Result = run.End();
        }
        heard.LogFile = BatchRigLogFileLines(folder);
        heard.Files = FileNamesIn(folder);
        // The log file has been read above. It is taken out of the set so that the tests can
        // compare track files alone.
        heard.Files.erase("Aurivestra.log");
        return heard;
    }
    void SetUp() override
    {
        // The base makes the output folder and the default chain first.
        BatchJobPlanRun::SetUp();
        source = dir.File("in.wav");
        ASSERT_EQ(SoxTone(source, 44100, 2, 2.5).ExitCode, 0);
    }

    std::string source;
};

TEST_F(BatchJobTrackOrder, TracksRunOutOfOrderAreToldInOrder)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TBatchRunHeard inOrder = RunInOrder("in-order", {});
    // The last track is finished first, so what it tells has to be held back until the two before
    // it have been told.
    const TBatchRunHeard reversed = RunInOrder("reversed", {2, 1, 0});
    EXPECT_EQ(inOrder.Result, TTaskOutcome::Done);
    EXPECT_EQ(reversed.Result, TTaskOutcome::Done);
    EXPECT_EQ(reversed.Tracks, (std::vector<int>{0, 1, 2}));
    // The job's percentage never goes back, however the tracks run.
    for (const TBatchRunHeard* heard : {&inOrder, &reversed}) {
        EXPECT_TRUE(std::is_sorted(heard->Percents.begin(), heard->Percents.end()));
        ASSERT_FALSE(heard->Percents.empty());
        EXPECT_EQ(heard->Percents.back(), 100);
    }
    // Line by line the same as in the plain run, so nobody reading the log can tell in which order
    // the tracks ran.
    EXPECT_EQ(reversed.Log, inOrder.Log);
    EXPECT_EQ(reversed.LogFile, inOrder.LogFile);
    // The log file holds what the status memo does.
    EXPECT_EQ(reversed.LogFile, reversed.Log);
    // Stops here if a file is missing, as the byte comparison below needs all three.
    ASSERT_EQ(reversed.Files, (std::set<std::string>{"a.wav", "b.wav", "c.wav"}));
    for (const std::string& name : reversed.Files)
        EXPECT_EQ(BatchRigBytes(dir.Path().string() + "/reversed/" + name),
                  BatchRigBytes(dir.Path().string() + "/in-order/" + name))
            << name;
}

TEST_F(BatchJobTrackOrder, AFailedTrackStopsTheTracksAfterItAndNoneBefore)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // A write beyond 300,000 bytes fails as on a full disk: the middle track's does.
    TFileSizeLimit limit(300000);
    ASSERT_TRUE(limit.Set());
    const TBatchRunHeard inOrder = RunInOrder("in-order", {});
    // The middle track fails before the others run: the last one never runs, the first does.
    const TBatchRunHeard failedFirst = RunInOrder("failed-first", {1, 2, 0});
    for (const TBatchRunHeard* heard : {&inOrder, &failedFirst}) {
        EXPECT_EQ(heard->Result, TTaskOutcome::Failed);
        EXPECT_FALSE(heard->Result.Reason().empty());
        EXPECT_TRUE(BatchRigLogged(heard->Log, heard->Result.Reason()));
        // The first track is kept, the middle one's partial file is gone and the last one was
        // never written.
        EXPECT_EQ(heard->Files, std::set<std::string>{"a.wav"});
    }
    EXPECT_EQ(failedFirst.Result.Reason(), inOrder.Result.Reason());
    // Track 0 ran last and is still told first, followed by the track that failed.
    EXPECT_EQ(failedFirst.Tracks, (std::vector<int>{0, 1}));
    EXPECT_EQ(failedFirst.Log, inOrder.Log);
    EXPECT_EQ(failedFirst.LogFile, inOrder.LogFile);
}

// A source gone leaves the job without samples; a damaged one opens with the part it holds,
// which must not be written as the file's tracks.
TEST_F(BatchJobPlanRun, AJobWithoutSamplesOrWithADamagedSourceFailsWithItsReason)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame");
    const std::string gone = dir.File("gone.wav"), damaged = dir.File("damaged.mp3");
    ASSERT_TRUE(MakeDamagedMp3(damaged, 2.0));
    struct TCase {
        std::string Source;
        std::string Logged;   // the start of the one log line, which is the reason
        std::string Says;
    };
    for (const TCase& c :
         {TCase{gone, texts.Texts().GetText("LogTxtErrLoadFile") + " " + gone, gone},
          TCase{damaged, texts.Texts().GetText("ErrSourceDamaged") + " \"" + damaged + "\": ", DamagedMp3Reason}}) {
        // Run adds to the fixture's log, and the check below expects the one line of this case.
        log.clear();
        auto job = BatchRigJob(c.Source, {{0, 9999, "a"}}, out);
        // The missing source gives no samples at all, while the damaged one does give some. A
        // check for samples alone would let the damaged file through.
        EXPECT_EQ(bool(job->Samples), c.Source == damaged);
        TBatchJobPlan plan = Plan(*job);
        const TTaskResult result = Run(plan);
        EXPECT_EQ(result, TTaskOutcome::Failed) << c.Source;
        ASSERT_EQ(log.size(), 1u) << c.Source;
        // Searching backwards from position 0 can match at the very start alone, so this asks
        // whether the line begins with the expected text.
        EXPECT_EQ(log[0].rfind(c.Logged, 0), 0u) << log[0];
        EXPECT_NE(log[0].find(c.Says), std::string::npos) << log[0];
        // The reason handed to the caller and the logged line are the same text.
        EXPECT_EQ(result.Reason(), log[0]);
        EXPECT_TRUE(std::filesystem::is_empty(out)) << c.Source;
    }
}

}   // namespace
