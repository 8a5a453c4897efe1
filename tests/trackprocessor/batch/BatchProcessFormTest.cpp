// The run window with real batch elements on sox-made files: pass 1 and pass 2 with several files
// at once, their jobs done by a stand-in receiver in another order than they started; the log
// still reads file after file, each element gets its events back, the gauges follow, and cancel
// reaches every running file.
#include "trackprocessor/batch/ArvTrackProcessorBatchProcess.h"

#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"
#include "trackprocessor/batch/BatchTestTexts.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <algorithm>
#include <filesystem>

namespace {

const bool processFormTexts = RegisterTxrKeys("arvtrackprocessorbatchwizard.txr", {"Status",
                                                                                   "Progress",
                                                                                   "ProgressTotal",
                                                                                   "Action",
                                                                                   "TrackScan",
                                                                                   "TrackProcessing",
                                                                                   "Finished",
                                                                                   "LogTxtStartTrackScan",
                                                                                   "LogTxtStartTrackAlreadyDefined",
                                                                                   "LogTxtStartTrackProcess",
                                                                                   "LogTxtNumTracksCorrected",
                                                                                   "Tracks",
                                                                                   "LogTxtResampleInput",
                                                                                   "LogTxtProcessTrack",
                                                                                   "LogTxtDone",
                                                                                   "LogTxtFailed",
                                                                                   "LogTxtCancelled",
                                                                                   "LogTxtFilesFailed",
                                                                                   "LogTxtScanFoundNoTrack",
                                                                                   "ScanUncoveredTail",
                                                                                   "LogTxtErrNoTracks"});
const bool processForm = RegisterTxrWindow("TTrackProcessorBatchProcessForm", [] {
    static TTrackProcessorBatchCfg cfg(GetProgramFolder() + "no-such-settings.ini", "Trackprocessor.BatchWizard");
    auto form = std::make_unique<TTrackProcessorBatchProcessForm>(nullptr);
    form->Initialise(BatchTestTexts(), cfg);
    return form;
});

std::string PrText(const char* aKey) { return BatchTestTexts().GetText(aKey); }

// What an element's own events did while the run window did not hold them.
struct TPrOwnEvents {
    int Calls = 0;
};

// The stand-in receiver of the jobs: it keeps them until the test ends them.
struct TPrJob {
    TTrackProcessorBatchElement* Element = nullptr;
    std::unique_ptr<TTrackProcessorBatchCfgProcessParams> Job;
};

class BatchProcessForm : public testing::Test {
protected:
    void SetUp() override
    {
        ARV_SKIP_UNLESS_TOOLS("sox");
        cfg.ParallelJobs = 3;
        cfg.OnProcessFile = [this](QObject* aElement, std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob) {
            jobs.push_back({static_cast<TTrackProcessorBatchElement*>(aElement), std::move(aJob)});
        };
        cfg.OnAbort = [this](QObject* aElement) { aborted.push_back(aElement); };
        for (size_t i = 0; i < elements.size(); ++i) {
            const std::string file = dir.File("tape" + std::to_string(i + 1) + ".wav");
            ASSERT_EQ(SoxTone(file, 44100, 2, 1.0 + double(i)).ExitCode, 0);
            elements[i] = std::make_unique<TTrackProcessorBatchElement>(nullptr);
            elements[i]->Initialise(BatchTestTexts(), file, 10001 + int(i), cfg);
            ASSERT_TRUE(elements[i]->FileLoadOk()) << file;
            elements[i]->SetSingleTrack();
            HookOwnEvents(*elements[i], own[i]);
        }
        form.Initialise(BatchTestTexts(), cfg);
        form.OnElementDone = [this](TTrackProcessorBatchProcessForm* aSender, TTrackProcessorBatchElement* aElement) {
            EXPECT_EQ(aSender, &form);
            ended.push_back(aElement);
            // The element has its own events again when the wizard hears of it.
            const int before = OwnOf(aElement).Calls;
            aElement->OnProgress(aElement, 1);
            aElement->OnProcessDone(aElement);
            aElement->OnScanDone(aElement);
            aElement->OnLog(aElement, "own");
            EXPECT_EQ(OwnOf(aElement).Calls, before + 4);
        };
        form.resize(500, 400);
        form.show();
    }
    static void HookOwnEvents(TTrackProcessorBatchElement& aElement, TPrOwnEvents& aOwn)
    {
        aElement.OnProgress = [&aOwn](TTrackProcessorBatchElement*, int) { ++aOwn.Calls; };
        aElement.OnScanDone = [&aOwn](TTrackProcessorBatchElement*) { ++aOwn.Calls; };
        aElement.OnProcessDone = [&aOwn](TTrackProcessorBatchElement*) { ++aOwn.Calls; };
        aElement.OnNumTracksCorrected = [&aOwn](TTrackProcessorBatchElement*) { ++aOwn.Calls; };
        aElement.OnAction = [&aOwn](TTrackProcessorBatchElement*, int, int) { ++aOwn.Calls; };
        aElement.OnLog = [&aOwn](TTrackProcessorBatchElement*, const std::string&) { ++aOwn.Calls; };
    }
    TPrOwnEvents& OwnOf(const TTrackProcessorBatchElement* aElement)
    {
        for (size_t i = 0; i < elements.size(); ++i)
            if (elements[i].get() == aElement)
                return own[i];
        ADD_FAILURE() << "not one of the test's elements";
        return own[0];
    }
    TPrJob& JobOf(size_t aElement)
    {
        for (TPrJob& j : jobs)
            if (j.Element == elements[aElement].get())
                return j;
        ADD_FAILURE() << "no job for element " << aElement;
        return jobs.front();
    }
    // The log with "@" in place of each time stamp.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        for (const QString& line : form.Memo->toPlainText().split(u'\n')) {
            std::string text = line.toStdString();
            for (const char* key :
                 {"LogTxtStartTrackAlreadyDefined", "LogTxtStartTrackScan", "LogTxtStartTrackProcess", "LogTxtDone"}) {
                const std::string suffix = " " + PrText(key);
                if (text.size() > suffix.size() && text.ends_with(suffix) && text[0] != ' ')
                    text = "@" + suffix;
            }
            lines.push_back(text);
        }
        return lines;
    }
    // The lines of element I's block in pass 1 for a file whose tracks are set.
    std::vector<std::string> DefinedBlock(size_t aElement) const
    {
        return {"", "@ " + PrText("LogTxtStartTrackAlreadyDefined"), "    " + elements[aElement]->FileName(),
                "    1 " + PrText("Tracks")};
    }
    void WaitForEnded(size_t aCount)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended.size() >= aCount; }, PatienceMs)) << ended.size() << " ended";
    }

    const TTempDir dir;
    TTrackProcessorBatchCfg cfg{dir.File("settings.ini"), "Trackprocessor.BatchWizard"};
    std::array<std::unique_ptr<TTrackProcessorBatchElement>, 3> elements;
    std::array<TPrOwnEvents, 3> own;
    std::vector<TPrJob> jobs;
    std::vector<QObject*> aborted;
    std::vector<TTrackProcessorBatchElement*> ended;
    TTrackProcessorBatchProcessForm form{nullptr};
};

// Pass 1 over three files whose tracks are set, then pass 2 with all three at once; the jobs end
// in the order 3, 1, 2.
TEST_F(BatchProcessForm, BothPassesLogFileAfterFileWhateverOrderTheyEnd)
{
    form.ClearLog();
    for (size_t i = 0; i < 3; ++i)
        form.StartElement(elements[i].get(), 1, 6, 0);
    WaitForEnded(3);
    EXPECT_EQ(form.RunningCount(), 0);
    EXPECT_EQ(form.TotalGauge->value(), 50);
    std::vector<std::string> expected;
    for (size_t i = 0; i < 3; ++i)
        for (const std::string& line : DefinedBlock(i))
            expected.push_back(line);
    EXPECT_EQ(LogLines(), expected);

    ended.clear();
    for (size_t i = 0; i < 3; ++i)
        form.StartElement(elements[i].get(), 2, 6, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.size() == 3; }, PatienceMs)) << jobs.size() << " jobs";
    EXPECT_EQ(form.ActionLabel->text().toStdString(), PrText("Action") + " : " + PrText("TrackProcessing"));
    EXPECT_TRUE(form.ParallelPanel->isVisible()) << "a line for each further file";
    EXPECT_EQ(form.ParallelPanel->findChildren<QProgressBar*>().size(), 2);

    JobOf(0).Job->OnProgress(50);
    EXPECT_EQ(form.Gauge->value(), 50);
    EXPECT_EQ(form.TotalGauge->value(), 58) << "rint((0.5 + 3) / 6 x 100)";

    // The third ends first: its block waits for the first two.
    TPrJob& third = JobOf(2);
    third.Job->OnTrack(0);
    third.Job->OnLog("third's line");
    third.Job->OnDone(TTaskResult::Done());
    WaitForEnded(1);
    EXPECT_EQ(ended.front(), elements[2].get());
    EXPECT_EQ(LogLines(), expected) << "no block of pass 2 yet";

    TPrJob& first = JobOf(0);
    first.Job->OnTrack(0);
    first.Job->OnLog("first's line");
    first.Job->OnDone(TTaskResult::Done());
    WaitForEnded(2);
    // The second fails: its block says so, and the end counts it.
    JobOf(1).Job->OnLog("the disk is full");
    JobOf(1).Job->OnDone(TTaskResult::Failed("the disk is full"));
    WaitForEnded(3);
    EXPECT_EQ(ended,
              (std::vector<TTrackProcessorBatchElement*>{elements[2].get(), elements[0].get(), elements[1].get()}));
    EXPECT_EQ(form.TotalGauge->value(), 100);

    const std::string track1 = "    " + PrText("LogTxtProcessTrack") + " 1";
    const auto processBlock = [&](size_t aElement, std::vector<std::string> aInner, const std::string& aLast) {
        expected.insert(expected.end(),
                        {"", "@ " + PrText("LogTxtStartTrackProcess"), "    " + elements[aElement]->FileName()});
        expected.insert(expected.end(), aInner.begin(), aInner.end());
        expected.push_back("    " + aLast);
    };
    processBlock(0, {track1, "        first's line"}, "Ok");
    processBlock(1, {"        the disk is full"}, PrText("LogTxtFailed"));
    processBlock(2, {track1, "        third's line"}, "Ok");
    form.LogEnd();
    expected.insert(expected.end(), {"", "@ " + PrText("LogTxtDone"), "    " + PrText("LogTxtFilesFailed") + " 1"});
    EXPECT_EQ(LogLines(), expected);
    EXPECT_EQ(form.ActionLabel->text().toStdString(), PrText("Action") + " : " + PrText("Finished"));
}

// Half the first of six steps shows 8 %.
TEST_F(BatchProcessForm, TotalGaugeCountsSteps)
{
    form.StartElement(elements[0].get(), 2, 6, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.size() == 1; }, PatienceMs));
    EXPECT_EQ(form.FileNameLabel->text().toStdString(), elements[0]->FileName());
    EXPECT_FALSE(form.ParallelPanel->isVisible());
    jobs.front().Job->OnProgress(50);
    EXPECT_EQ(form.TotalGauge->value(), 8);
    EXPECT_EQ(form.Gauge->value(), 50);
    jobs.front().Job->OnDone(TTaskResult::Done());
    WaitForEnded(1);
}

// Cancel reaches every running file; the run is over once each has reported.
TEST_F(BatchProcessForm, CancelAbortsEveryRunningFile)
{
    for (size_t i = 0; i < 3; ++i)
        form.StartElement(elements[i].get(), 2, 3, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.size() == 3; }, PatienceMs));
    form.AbortElement();
    EXPECT_EQ(aborted.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(std::find(aborted.begin(), aborted.end(), elements[i].get()), aborted.end()) << i;
    for (TPrJob& j : jobs)
        j.Job->OnDone(TTaskResult::Cancelled());
    WaitForEnded(3);
    EXPECT_EQ(form.RunningCount(), 0);
    const QString log = form.Memo->toPlainText();
    EXPECT_EQ(log.count(QString::fromStdString("    " + PrText("LogTxtCancelled"))), 3) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("    Ok"))) << "a cancelled file is not done";

    // A file cancelled before its step began never begins it.
    form.StartElement(elements[0].get(), 2, 3, 0);
    form.AbortElement();
    WaitForEnded(4);
    QTest::qWait(150);
    EXPECT_EQ(jobs.size(), 3u);
}

// Closing the window mid-run gives every element its events back.
TEST_F(BatchProcessForm, ClosingGivesTheEventsBack)
{
    form.StartElement(elements[0].get(), 2, 2, 0);
    form.StartElement(elements[1].get(), 2, 2, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.size() == 2; }, PatienceMs));
    form.close();
    EXPECT_EQ(form.RunningCount(), 0);
    for (size_t i = 0; i < 2; ++i) {
        elements[i]->OnScanDone(elements[i].get());
        EXPECT_EQ(own[i].Calls, 1) << i;
    }
    EXPECT_TRUE(ended.empty());
}

// A file without tracks is scanned in pass 1 (its two seconds hold no track of the scan's 90 s),
// while a file gone since it was added ends its scan at once; both blocks close with their
// number of tracks.
TEST_F(BatchProcessForm, PassOneScansAFileWithoutTracks)
{
    TTrackProcessorBatchElement fresh(nullptr);
    fresh.Initialise(BatchTestTexts(), elements[1]->FileName(), 10010, cfg);
    ASSERT_FALSE(fresh.ScanOk());
    const std::string goneFile = dir.File("gone.wav");
    ASSERT_EQ(SoxTone(goneFile, 44100, 2, 1.0).ExitCode, 0);
    TTrackProcessorBatchElement gone(nullptr);
    gone.Initialise(BatchTestTexts(), goneFile, 10011, cfg);
    ASSERT_TRUE(gone.FileLoadOk());
    std::filesystem::remove(goneFile);
    form.OnElementDone = [this](TTrackProcessorBatchProcessForm*, TTrackProcessorBatchElement* aElement) {
        ended.push_back(aElement);
    };

    form.StartElement(&fresh, 1, 2, 0);
    form.StartElement(&gone, 1, 2, 0);
    WaitForEnded(2);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 9u) << form.Memo->toPlainText().toStdString();
    EXPECT_EQ(lines[1], "@ " + PrText("LogTxtStartTrackScan"));
    EXPECT_EQ(lines[2], "    " + fresh.FileName());
    EXPECT_EQ(lines[3], "    " + PrText("LogTxtScanFoundNoTrack"));
    EXPECT_EQ(lines[4], "    0 " + PrText("Tracks"));
    EXPECT_EQ(lines[7], "    " + goneFile);
    EXPECT_EQ(lines[8], "    0 " + PrText("Tracks"));
    // Nothing found is no scan done: the next run asks again how the tracks are found.
    EXPECT_FALSE(fresh.ScanOk());
    EXPECT_EQ(form.TotalGauge->value(), 100);
}

// A side of short songs (23 tones of 4 s, each followed by 3 s of silence, 161 s) in pass 1: the
// scan's shortest track of 90 s leaves the last minute in no track, and the block says so before
// its number of tracks.
TEST_F(BatchProcessForm, PassOneLogsTheEndOfAFileInNoTrack)
{
    const std::string side = dir.File("short-songs.wav");
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", side, "synth", "4", "sine", "440", "vol",
                              "0.5", "pad", "0", "3", "repeat", "22"})
                  .ExitCode,
              0);
    TTrackProcessorBatchElement songs(nullptr);
    songs.Initialise(BatchTestTexts(), side, 10012, cfg);
    form.OnElementDone = [this](TTrackProcessorBatchProcessForm*, TTrackProcessorBatchElement* aElement) {
        ended.push_back(aElement);
    };
    form.StartElement(&songs, 1, 1, 0);
    WaitForEnded(1);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 5u) << form.Memo->toPlainText().toStdString();
    // The note with the end of the file, 161.0 s, in place of "<stop>"; its start lies between.
    std::string note = PrText("ScanUncoveredTail");
    note.replace(note.find("<stop>"), 6, "161.0");
    const size_t start = note.find("<start>");
    EXPECT_TRUE(lines[3].starts_with("    " + note.substr(0, start))) << lines[3];
    EXPECT_TRUE(lines[3].ends_with(note.substr(start + 7))) << lines[3];
    EXPECT_EQ(lines[4], "    1 " + PrText("Tracks"));
}

// Pass 2 of a file that has no tracks writes nothing: its block says so and fails, and the end
// counts it.
TEST_F(BatchProcessForm, PassTwoOfAFileWithoutTracksFails)
{
    elements[0]->DeleteTrack(0);
    form.ClearLog();
    form.StartElement(elements[0].get(), 2, 1, 0);
    WaitForEnded(1);
    form.LogEnd();
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(elements[0]->ProcessResult().Outcome(), TTaskOutcome::Failed);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"", "@ " + PrText("LogTxtStartTrackProcess"), "    " + elements[0]->FileName(),
                                        PrText("LogTxtErrNoTracks"), "    " + PrText("LogTxtFailed"), "",
                                        "@ " + PrText("LogTxtDone"), "    " + PrText("LogTxtFilesFailed") + " 1"}));
}

}   // namespace
