#include "filters/catalogue/ArvFilter.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWizard.h"

#include "BatchJobRig.h"
#include "WizardRig.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

namespace {

struct TBatchFormEar {
    QObject Element;
    std::vector<std::string> Log;
    bool Done = false;
    TTaskResult Result = TTaskResult::Done();
};

void HearBatchJob(TTrackProcessorBatchCfgProcessParams& aJob, TBatchFormEar& aEar)
{
    aJob.OnLog = [&aEar](const std::string& aText) { aEar.Log.push_back(aText); };
    aJob.OnDone = [&aEar](const TTaskResult& aResult) {
        aEar.Done = true;
        aEar.Result = aResult;
    };
}

// The processor's own default chain, its filters made windowless, on a worker of the batch
// wizard; a second job aborted at once ends Cancelled and writes nothing.
TEST(TrackProcessorFormBatchJobs, TheDefaultTemplateRunsTheDefaultChainAndAnAbortStopsAJob)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    const std::string source = dir.File("in.wav");
    ASSERT_EQ(SoxTone(source, 44100, 2, 1.0).ExitCode, 0);
    const std::string out = dir.Path().string() + "/out/";
    std::filesystem::create_directories(out);
    TWizardRig rig;
    rig.Form->Settings().Chain = BuiltInChain();

    TBatchFormEar kept, aborted;
    auto job = BatchRigJob(source, {{0, 22049, "kept"}}, out);
    job->Template.AddFilter("(DEFAULT)", "");
    HearBatchJob(*job, kept);
    auto second = BatchRigJob(source, {{0, 44099, "aborted"}}, out);
    HearBatchJob(*second, aborted);
    // The jobs go where the batch wizard's elements hand theirs: to the wizard's workers, which
    // the processor's plans feed.
    rig.Form->OpenBatchWizard(false);
    ASSERT_NE(rig.Form->BatchWizard(), nullptr);
    TTrackProcessorBatchCfg& cfg = rig.Form->BatchWizard()->Cfg();
    cfg.OnProcessFile(&kept.Element, std::move(job));
    cfg.OnProcessFile(&aborted.Element, std::move(second));
    cfg.OnAbort(&aborted.Element);
    ASSERT_TRUE(BatchRigWaitFor([&] { return kept.Done && aborted.Done; }));

    EXPECT_EQ(kept.Result, TTaskOutcome::Done) << kept.Result.Reason();
    for (const char* id : {"fiClickPop", "fiRumpel", "fiFFTNoise"}) {
        const std::string name = FilterNameFromId(id);
        EXPECT_TRUE(BatchRigLogged(kept.Log, name)) << name;
    }
    EXPECT_EQ(aborted.Result, TTaskOutcome::Cancelled);
    EXPECT_EQ(FileNamesIn(out), std::set<std::string>{"kept.wav"});
}

}   // namespace
