/*
 * Batch jobs run through the pool on one, two or four threads, and the tests compare what each job
 * reported with the files it left. Start builds a job, ties its callbacks to an ear, makes the
 * plan and hands both to the pool. The test then waits until the ears it watches have heard
 * OnDone, and looks at results, logs and folders. The callbacks keep references to the ears, so
 * the ears are declared before the pool and outlive it.
 */
#include "trackprocessor/TrackProcessorBatchJobPool.h"

#include "BatchJobRig.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedErrors.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>

namespace {

// What one element heard of its job.
struct TPoolElementEar {
    // Its address is what Start gives the pool with the job and what Abort is given later, so it
    // must not move while the job is pending.
    QObject Element;
    std::vector<std::string> Log;
    std::vector<int> Tracks;
    // Stays at -1 until the first progress event, so a job that never ran still counts as below
    // 100.
    int LastPercent = -1;
    bool Done = false;
    TTaskResult Result = TTaskResult::Done();
    bool DoneAfterEverythingElse = true;
};

class BatchJobPool : public testing::Test {
protected:
    // Sources of Seconds, each with a tone of its own, cut into two tracks.
    void MakeSources(int aCount, double aSeconds)
    {
        // Source i sounds at 300 + 100 * i Hz, so source 0 has 300 Hz and source 5 has 800 Hz.
        // Tracks cut from the wrong source would therefore differ in their bytes.
        for (int i = 0; i < aCount; ++i) {
            sources.push_back(dir.File("in" + std::to_string(i) + ".wav"));
            ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", sources.back(), "synth",
                                      std::to_string(aSeconds), "sine", std::to_string(300 + 100 * i), "vol", "0.5"})
                          .ExitCode,
                      0);
        }
    }
    std::string Folder(const std::string& aName)
    {
        // The slash at the end is needed because file names are appended to the folder as they
        // are.
        const std::string folder = dir.Path().string() + "/" + aName + "/";
        std::filesystem::create_directories(folder);
        return folder;
    }
    // Source i's job into Folder, its two tracks named after it, filtered by Engine.
    void Start(TTrackProcessorBatchJobPool& aPool, TPoolElementEar& aEar, int aSource, const std::string& aFolder,
               TFilterEngine aEngine, int64_t aSplit = 30000)
    {
        // The ranges count frames and include both ends: a split of 30000 gives 0 to 29999 and
        // 30000 to 59999. The source number in the track names keeps jobs that share a folder from
        // writing the same file.
        const std::string n = std::to_string(aSource);
        auto job = BatchRigJob(sources[size_t(aSource)],
                               {{0, aSplit - 1, n + "-a"}, {aSplit, 2 * aSplit - 1, n + "-b"}}, aFolder);
        job->Template.AddFilter("F", "");
        job->OnLog = [&aEar](const std::string& aText) { aEar.Log.push_back(aText); };
        job->OnTrack = [&aEar](int aTrack) { aEar.Tracks.push_back(aTrack); };
        job->OnProgress = [&aEar](int aPercent) { aEar.LastPercent = aPercent; };
        job->OnDone = [&aEar](const TTaskResult& aResult) {
            // True on the first OnDone and false on a second one, because Done is then already
            // set. The tests that check it thus find out whether a job was reported finished
            // twice.
            aEar.DoneAfterEverythingElse = !aEar.Done;
            aEar.Done = true;
            aEar.Result = aResult;
        };
        // The plan is made from the job, so this has to come before the job is moved into the
        // pool.
        TBatchJobPlan plan =
            MakeBatchJobPlan(*job, settings, {{"WAV PCM RIFF", false, 1, 1, ".wav"}}, cfg, texts.Texts(),
                             [&aEngine](const TTrackProcessorChainEntry&, int32_t, bool) {
                                 return TBatchFilterRun{"Filter F", aEngine, {}};
                             });
        aPool.Start(&aEar.Element, std::move(job), std::move(plan));
    }
    static bool AllDone(const std::vector<std::unique_ptr<TPoolElementEar>>& aEars)
    {
        return std::all_of(aEars.begin(), aEars.end(), [](const auto& e) { return e->Done; });
    }
    static std::vector<std::unique_ptr<TPoolElementEar>> Ears(int aCount)
    {
        // Held by pointer, since a QObject can be neither copied nor moved and the callbacks need
        // addresses that stay the same when the vector grows or is returned.
        std::vector<std::unique_ptr<TPoolElementEar>> ears;
        for (int i = 0; i < aCount; ++i)
            ears.push_back(std::make_unique<TPoolElementEar>());
        return ears;
    }
    TTempDir dir;
    std::vector<std::string> sources;
    TTrackProcessorSettings settings;
    TCfg cfg;
    TBatchRigTexts texts;
};

TEST_F(BatchJobPool, FourThreadsWriteWhatOneThreadWrites)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    MakeSources(6, 1.5);
    settings.LogFile = true;
    // Each run gets new ears and a pool of its own, so the thread count and the folder are what
    // differs between the two runs. The ears are returned for comparison after the pool is gone.
    const auto run = [&](int aThreads, const std::string& aFolder) {
        cfg.PathSave = aFolder;
        auto ears = Ears(6);
        TTrackProcessorBatchJobPool pool(aThreads);
        EXPECT_EQ(pool.Threads(), aThreads);
        for (int i = 0; i < 6; ++i)
            Start(pool, *ears[size_t(i)], i, aFolder, BatchRigHalfGain);
        EXPECT_TRUE(BatchRigWaitFor([&] { return AllDone(ears); }));
        EXPECT_EQ(pool.Pending(), 0);
        // Between runs no memory is kept.
        EXPECT_EQ(TWavTmpBlockReuse::SpareBlocks(), 0);
        return ears;
    };
    const std::string one = Folder("one"), four = Folder("four");
    const auto sequential = run(1, one);
    const auto parallel = run(4, four);
    for (int i = 0; i < 6; ++i) {
        const TPoolElementEar& s = *sequential[size_t(i)];
        const TPoolElementEar& p = *parallel[size_t(i)];
        EXPECT_EQ(s.Result, TTaskOutcome::Done);
        EXPECT_EQ(p.Result, TTaskOutcome::Done);
        EXPECT_TRUE(p.DoneAfterEverythingElse);
        // The two tracks of a job may run at the same time on four threads, yet they have to be
        // told in track order.
        EXPECT_EQ(p.Tracks, (std::vector<int>{0, 1}));
        EXPECT_EQ(p.LastPercent, 100);
        // The logs name different folders, so BatchRigLogLine is given each run's folder to make
        // the lines comparable.
        ASSERT_EQ(s.Log.size(), p.Log.size()) << "job " << i;
        for (size_t l = 0; l < s.Log.size(); ++l)
            EXPECT_EQ(BatchRigLogLine(s.Log[l], one), BatchRigLogLine(p.Log[l], four));
        for (const char* track : {"-a.wav", "-b.wav"}) {
            const std::string name = std::to_string(i) + track;
            const std::string written = BatchRigBytes(one + name);
            // 30,000 frames of 16-bit stereo are 120,000 bytes. The size check keeps two missing
            // or empty files from passing as equal.
            EXPECT_GT(written.size(), 100000u);
            EXPECT_EQ(written, BatchRigBytes(four + name)) << name;
        }
    }
    // The log file holds the jobs one after another, as they came.
    const std::vector<std::string> logFile = BatchRigLogFileLines(one);
    // Each job logs as many lines as the first, so the file must hold six times that number and
    // nothing besides.
    EXPECT_EQ(logFile.size(), 6 * sequential[0]->Log.size());
    EXPECT_EQ(BatchRigLogFileLines(four), logFile);
}

TEST_F(BatchJobPool, CancelStopsEveryJobAndLeavesNoFile)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    MakeSources(3, 1.0);
    const std::string out = Folder("out");
    auto ears = Ears(3);
    // Atomic because the pool's threads count it up while the test's thread reads it.
    std::atomic<int> holding{0};
    const TFilterEngine hold = [&holding](TFilterRun& aRun) {
        ++holding;
        return BatchRigHoldUntilStopped(aRun);
    };
    TTrackProcessorBatchJobPool pool(2);
    for (int i = 0; i < 3; ++i)
        Start(pool, *ears[size_t(i)], i, out, hold);
    // Two tracks hold in their filter, every other task waits for a thread: the third job's
    // first among them.
    ASSERT_TRUE(BatchRigWaitFor([&] { return holding == 2; }));
    EXPECT_TRUE(ears[2]->Log.empty());
    for (const auto& e : ears)
        pool.Abort(&e->Element);
    ASSERT_TRUE(BatchRigWaitFor([&] { return AllDone(ears); }));
    for (const auto& e : ears) {
        EXPECT_EQ(e->Result, TTaskOutcome::Cancelled);
        EXPECT_TRUE(e->DoneAfterEverythingElse);
        EXPECT_LT(e->LastPercent, 100);
    }
    // Still two after the cancel: none of the four waiting tracks entered its filter on the
    // threads that became free.
    EXPECT_EQ(holding, 2);
    EXPECT_TRUE(ears[2]->Log.empty());
    EXPECT_TRUE(FileNamesIn(out).empty());
}

TEST_F(BatchJobPool, AFailedJobIsReportedAndTheNextRuns)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // Four seconds are 176,400 frames, just what two tracks of 2 * 44100 frames need.
    MakeSources(2, 4.0);
    // With one thread the failed jobs must give back the sole worker before the last job can run.
    // With four the jobs can overlap, and a failure must not spill over to a neighbour.
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const std::string out = Folder("out" + std::to_string(threads));
        auto ears = Ears(3);
        TScriptedErrors errors;
        {
            // A write beyond 300,000 bytes fails as on a full disk: job 1's tracks of 2 s do, job
            // 2's of 0.25 s fit.
            TFileSizeLimit limit(300000);
            ASSERT_TRUE(limit.Set());
            TTrackProcessorBatchJobPool pool(threads);
            // The element's loader found no file any more.
            auto gone = BatchRigJob(dir.File("gone.wav"), {{0, 999, "gone"}}, out);
            gone->OnLog = [&](const std::string& aText) { ears[0]->Log.push_back(aText); };
            gone->OnDone = [&](const TTaskResult& aResult) {
                ears[0]->Done = true;
                ears[0]->Result = aResult;
            };
            // This job's template has no filter, so an empty factory will do.
            TBatchJobPlan plan =
                MakeBatchJobPlan(*gone, settings, {{"WAV PCM RIFF", false, 1, 1, ".wav"}}, cfg, texts.Texts(), {});
            pool.Start(&ears[0]->Element, std::move(gone), std::move(plan));
            // A track of 88,200 frames in 16-bit stereo takes 352,800 bytes and breaks the limit.
            // The next job's 11,025 frames take 44,100 bytes and stay below it.
            Start(pool, *ears[1], 0, out, BatchRigHalfGain, 2 * 44100);
            Start(pool, *ears[2], 1, out, BatchRigHalfGain, 44100 / 4);
            ASSERT_TRUE(BatchRigWaitFor([&] { return AllDone(ears); }));
        }
        EXPECT_EQ(ears[0]->Result, TTaskOutcome::Failed);
        EXPECT_EQ(ears[0]->Log,
                  std::vector<std::string>{texts.Texts().GetText("LogTxtErrLoadFile") + " " + dir.File("gone.wav")});
        EXPECT_EQ(ears[1]->Result, TTaskOutcome::Failed);
        EXPECT_FALSE(ears[1]->Result.Reason().empty());
        EXPECT_TRUE(BatchRigLogged(ears[1]->Log, ears[1]->Result.Reason()));
        EXPECT_EQ(ears[2]->Result, TTaskOutcome::Done);
        // The failed job leaves neither of its tracks behind, not even a partial one.
        EXPECT_EQ(FileNamesIn(out), (std::set<std::string>{"1-a.wav", "1-b.wav"}));
    }
}

TEST_F(BatchJobPool, AStorageErrorFailsItsJobWithoutABox)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    MakeSources(2, 1.0);
    const std::string out = Folder("out"), temp = Folder("temp");
    auto ears = Ears(2);
    // Every box would be answered Retry: a worker that raised one would not end for long.
    TScriptedErrors errors(std::deque<TFatalErrorAnswer>(100000, TFatalErrorAnswer::Retry));
    {
        // A write beyond 300,000 bytes fails as on a full disk: the first block of a job store
        // on temporary files does, the short tracks' files fit.
        TFileSizeLimit limit(300000);
        ASSERT_TRUE(limit.Set());
        TTrackProcessorBatchJobPool pool(2);
        // Start makes the plan from cfg as it stands at that moment, so the setting is changed
        // between the two calls and the first job alone is planned with temporary files.
        cfg.TempFiles = 1;
        cfg.PathTemp = temp;
        Start(pool, *ears[0], 0, out, BatchRigHalfGain, 44100 / 4);
        cfg.TempFiles = 0;
        Start(pool, *ears[1], 1, out, BatchRigHalfGain, 44100 / 4);
        ASSERT_TRUE(BatchRigWaitFor([&] { return AllDone(ears); }));
    }
    // The scripted answers were never used, so the error went into the job's result and not into a
    // question to the user.
    EXPECT_TRUE(errors.Asked.empty());
    EXPECT_EQ(ears[0]->Result, TTaskOutcome::Failed);
    // The reason names the temporary file's folder, and the log says it.
    EXPECT_NE(ears[0]->Result.Reason().find(temp), std::string::npos) << ears[0]->Result.Reason();
    EXPECT_TRUE(BatchRigLogged(ears[0]->Log, ears[0]->Result.Reason()));
    EXPECT_EQ(ears[1]->Result, TTaskOutcome::Done);
    EXPECT_EQ(FileNamesIn(out), (std::set<std::string>{"1-a.wav", "1-b.wav"}));
}

TEST_F(BatchJobPool, AnElementGoneMidRunHearsNothingMore)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    MakeSources(1, 1.0);
    const std::string out = Folder("out");
    auto ears = Ears(1);
    // Declared outside the pool's block, since the callbacks below write to it through a
    // reference.
    bool heard = false;
    {
        TTrackProcessorBatchJobPool pool(1);
        // Takes the pool's one thread first, so the second job has to queue behind it.
        Start(pool, *ears[0], 0, out, BatchRigHalfGain);
        // The element goes before any event of its job has come back.
        auto* element = new QObject;
        auto job = BatchRigJob(sources[0], {{0, 999, "x"}}, out);
        job->OnLog = [&](const std::string&) { heard = true; };
        job->OnDone = [&](const TTaskResult&) { heard = true; };
        pool.Start(element, std::move(job), TBatchJobPlan());
        delete element;
        // The second job can't report its end to anyone, so its completion shows in Pending alone.
        // Waiting just for the first ear could end the test too early to notice a late callback.
        EXPECT_TRUE(BatchRigWaitFor([&] { return ears[0]->Done && pool.Pending() == 0; }));
    }
    EXPECT_FALSE(heard);
}

}   // namespace
