#include "dsp/LoopFeedback.h"

#include <gtest/gtest.h>

// Up to 90 % a setting is the loop's gain; above, the gain keeps rising with the setting and
// reaches the top the loop allows, below one, at 100 %.
TEST(LoopFeedback, KeepsTheSettingToNinetyAndRisesToTheTopBelowOne)
{
    for (const double top : {0.99 / 1.0676, 0.99, 0.995}) {
        double last = -1;
        for (int percent = 0; percent <= 100; ++percent) {
            const double gain = EasedFeedback(percent / 100.0, top);
            if (percent <= 90) {
                ASSERT_EQ(gain, percent / 100.0) << percent;
            }
            ASSERT_GT(gain, last) << percent << " at top " << top;
            ASSERT_LT(gain, 1.0) << percent;
            last = gain;
        }
        EXPECT_DOUBLE_EQ(last, top);
    }
    // A loop that never reaches unity keeps every setting; one that would at 90 % tops out there.
    EXPECT_EQ(EasedFeedback(0.97, 1.2), 0.97);
    EXPECT_EQ(EasedFeedback(1.0, 0.8), 0.8);
    EXPECT_EQ(EasedFeedback(0.5, 0.8), 0.5);
}
