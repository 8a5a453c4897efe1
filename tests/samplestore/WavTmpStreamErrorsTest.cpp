#include "samplestore/WavTmpStreamErrors.h"

#include "samplestore/WavTmp.h"
#include "support/ScriptedErrors.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A batch worker's storage error: its store gives up at once and the worker keeps the text as
// its reason. Nobody is asked, so a window thread that waits for the worker is never needed.
TEST(UnattendedStoreErrors, AWorkersWriteErrorAbortsItsStoreWithoutAsking)
{
    TTempDir dir;
    // Were the worker to ask, this answer would keep it writing to a folder that is not there.
    TScriptedErrors errors({TFatalErrorAnswer::Retry, TFatalErrorAnswer::Retry, TFatalErrorAnswer::Retry});
    bool opened = true, aborted = false;
    std::string reason;
    std::thread worker([&] {
        TUnattendedStoreErrors unattended;
        TWavTmp store;
        if (!store.Open(dir.File("gone/~arv1~.tmp"), nullptr, true))
            return;
        for (int32_t b = 0; b < 4; ++b)   // the fourth block evicts the first: its write fails
            store.PutFrame(int64_t(b) << 16, {1, 1});
        opened = store.Opened();
        aborted = store.Aborted();
        reason = unattended.FirstError();
    });
    worker.join();
    EXPECT_TRUE(errors.Asked.empty());
    EXPECT_FALSE(opened);
    EXPECT_TRUE(aborted);
    EXPECT_NE(reason.find("Error while writing temporary file stream"), std::string::npos) << reason;
}

// Only the thread that holds one goes unattended, only while it lives, and it keeps the first
// text: the one that tells what went wrong, not what followed from it.
TEST(UnattendedStoreErrors, OtherThreadsAndLaterErrorsStillAsk)
{
    TScriptedErrors errors;
    {
        TUnattendedStoreErrors unattended;
        EXPECT_EQ(ShowTempWriteError("first"), TFatalErrorAnswer::Abort);
        ShowFatalError("second");
        std::thread other([] { ShowTempReadError("other"); });
        other.join();
        EXPECT_NE(unattended.FirstError().find("first"), std::string::npos);
        EXPECT_TRUE(errors.Shown.empty());
    }
    ShowSourceReadError("later");
    ASSERT_EQ(errors.Asked.size(), 2u);
    EXPECT_NE(errors.Asked[0].find("other"), std::string::npos);
    EXPECT_NE(errors.Asked[1].find("later"), std::string::npos);
}

}   // namespace
