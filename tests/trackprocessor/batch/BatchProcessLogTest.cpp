// The run log's blocks join the log in the order their files started, whatever order the files
// end in; the total progress counts steps.
#include "trackprocessor/batch/ArvTrackProcessorBatchProcessLog.h"

#include <gtest/gtest.h>

namespace {

using TPlLines = std::vector<std::string>;

TEST(BatchProcessLog, BlocksFollowTheStartOrder)
{
    TBatchProcessLog log;
    const int64_t a = log.Open(), b = log.Open(), c = log.Open();
    log.Add(b, "b1");
    log.Add(a, "a1");
    log.Add(c, "c1");
    log.Add(b, "b2");
    EXPECT_EQ(log.Close(b), TPlLines{}) << "a still runs";
    EXPECT_EQ(log.Close(a), (TPlLines{"a1", "b1", "b2"}));
    log.Add(c, "c2");
    const int64_t d = log.Open();
    log.Add(d, "d1");
    EXPECT_EQ(log.Close(c), (TPlLines{"c1", "c2"}));
    EXPECT_EQ(log.Close(c), TPlLines{}) << "a block ends once";
    log.Add(a, "late");   // a closed block takes nothing more
    EXPECT_EQ(log.TakeAll(), TPlLines{"d1"});
    EXPECT_EQ(log.TakeAll(), TPlLines{});
}

TEST(BatchProcessLog, TotalPercentCountsSteps)
{
    struct TPlCase {
        int PercentSum, Done, Total, Expected;
    };
    const std::vector<TPlCase> cases{
        {50, 0, 6, 8},                                    // half the first of six steps: rint(0.5 / 6 x 100)
        {0, 0, 6, 0},  {0, 6, 6, 100}, {150, 2, 6, 58},   // two files at once, at 100 % and 50 %, after two steps
        {30, 0, 0, 0},                                    // no steps: nothing to show
    };
    for (const TPlCase& c : cases)
        EXPECT_EQ(BatchTotalPercent(c.PercentSum, c.Done, c.Total), c.Expected)
            << c.PercentSum << " " << c.Done << " " << c.Total;
}

}   // namespace
