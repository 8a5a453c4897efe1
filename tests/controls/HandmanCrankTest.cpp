/*
 * Steps a crank by hand and checks what follows from its position and direction: the tape frame,
 * the drops and the crank's lines, with frame times passed in as plain numbers instead of read
 * from a clock.
 */
#include "controls/HandmanCrank.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
TEST(HandManCrank, SwingsBetweenZeroAndFifteen)
{
    THandManCrank crank;
    EXPECT_EQ(crank.Position(), 12);
    std::vector<int> seen;
    for (int i = 0; i < 20; ++i) {
        crank.Advance();
        seen.push_back(crank.Position());
    }
    // From 12 the crank climbs to 15 and turns; 15 and 0 are each seen once at a turn, not twice.
    const std::vector<int> expect = {13, 14, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
    EXPECT_EQ(seen, expect);
    EXPECT_EQ(crank.Direction(), 1);
}

TEST(HandManCrank, TheTapeTurnsOnOddPositionsOnly)
{
    THandManCrank crank;
    int frame = crank.TapeFrame();
    // A full swing takes 30 steps, so 40 pass both turning points.
    for (int i = 0; i < 40; ++i) {
        crank.Advance();
        if (crank.Position() % 2 != 0)
            frame = (frame + 1) % 4;
        EXPECT_EQ(crank.TapeFrame(), frame) << "step " << i;
    }
    crank.Reset();
    EXPECT_EQ(crank.Position(), 12);
    EXPECT_EQ(crank.Direction(), 1);
    EXPECT_EQ(crank.TapeFrame(), 0);
}

TEST(HandManCrank, DropsFlyOnlyWhileWindingUpBelowTwelve)
{
    THandManCrank crank;
    EXPECT_TRUE(crank.Drops().empty());   // 12 at rest
    // Stops at 1 on the way down, after 3 steps up and 14 down.
    while (crank.Position() != 1)
        crank.Advance();
    EXPECT_EQ(crank.Direction(), -1);
    EXPECT_TRUE(crank.Drops().empty());   // still going down
    crank.Advance();                      // 0: turns round
    crank.Advance();                      // 1, going up
    const auto drops = crank.Drops();
    ASSERT_EQ(drops.size(), 6u);
    // The divisions are integer: 1 / 6 is 0, so y is 0 - 1 + 3 = 2, and for the last drop 0 - 1 +
    // 5 = 4.
    EXPECT_EQ(drops[0], THandManCrank::TPoint(50, 1 / 6 - 1 + 3));
    EXPECT_EQ(drops[5], THandManCrank::TPoint(60, 1 / 4 - 1 + 5));
    EXPECT_EQ(crank.CrankLine()[2], THandManCrank::TPoint(39, 11));
    EXPECT_EQ(crank.CrankLine()[5], THandManCrank::TPoint(51, 15));
}

TEST(HandManCrank, FramesComeMoreThan30MsApart)
{
    THandManCrank crank;
    crank.NoteFrame(1000);
    EXPECT_FALSE(crank.FrameDue(1030));
    EXPECT_TRUE(crank.FrameDue(1031));
}
}   // namespace
