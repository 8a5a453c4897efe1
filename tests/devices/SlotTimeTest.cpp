/*
 * Checks that converting between milliseconds and frames clamps times to the document and answers
 * 0 for a zero rate.
 */
#include "devices/SlotTime.h"

#include <gtest/gtest.h>

TEST(SlotTime, TimesStayInsideTheDocument)
{
    EXPECT_EQ(MsToSamples(1000, 44100, 88200), 44100);
    EXPECT_EQ(MsToSamples(5000, 44100, 88200), 88199) << "beyond the end: the last frame";
    EXPECT_EQ(MsToSamples(-20, 44100, 88200), 0);
    EXPECT_EQ(SamplesToMs(44100, 44100), 1000);
    EXPECT_EQ(SamplesToMs(-5, 44100), 0);
    EXPECT_EQ(SamplesToMs(100, 0), 0);
}
