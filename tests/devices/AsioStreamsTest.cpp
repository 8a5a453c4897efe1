#include "devices/AsioStreams.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr int64_t Period = 256;

// One period of two port buffers, frame i of it holding Base + i on the left and its negative on
// the right.
struct TPeriod {
    explicit TPeriod(float aBase)
    {
        for (int64_t i = 0; i < Period; ++i) {
            left[size_t(i)] = aBase + float(i);
            right[size_t(i)] = -(aBase + float(i));
        }
    }
    std::vector<float> left = std::vector<float>(Period), right = std::vector<float>(Period);
    std::array<float*, 2> ports{left.data(), right.data()};
};

// Periods the server ran without calling the client (a busy machine) are kept on its clock: the
// capture holds silence in their place, so that what follows is captured where the server's
// time has it, and playback passes over the frames they would have played, so that what follows
// plays when it is due. Either way the count of frames goes on with the server's.
TEST(AsioStreams, PeriodsTheServerPassedOverKeepTheStreamOnTheServersClock)
{
    TAsioCapture capture(8 * Period, 0, 48000, 48000, 2);
    TPeriod first(1000), second(2000);
    capture.Process(first.ports, Period, 0);
    capture.Process(second.ports, Period, 2 * Period);
    ASSERT_EQ(capture.Ring.Written(), 4 * Period);
    std::vector<TStereoSample> got(size_t(4 * Period));
    ASSERT_EQ(capture.Ring.Read(got), 4 * Period);
    for (int64_t i = 0; i < 4 * Period; ++i) {
        const float want = i < Period ? 1000.0f + float(i) : i < 3 * Period ? 0.0f : 2000.0f + float(i - 3 * Period);
        ASSERT_EQ(got[size_t(i)].Left, want) << i;
        ASSERT_EQ(got[size_t(i)].Right, -want) << i;
    }
    EXPECT_EQ(capture.Xruns.load(), 0) << "nothing the owner had not read was lost";

    TAsioPlayback playback(8 * Period, 0, 48000, 48000, 2);
    std::vector<TStereoSample> queued(size_t(6 * Period));
    for (size_t i = 0; i < queued.size(); ++i)
        queued[i] = {float(i), -float(i)};
    ASSERT_EQ(playback.Ring.Write(queued), 6 * Period);
    playback.Process(first.ports, Period, Period);   // missed before it began: nothing is passed over
    EXPECT_EQ(first.left[0], 0.0f);
    EXPECT_EQ(playback.Ring.Taken(), 0);
    playback.Begun = true;
    playback.Process(first.ports, Period, 0);
    playback.Process(second.ports, Period, 2 * Period);
    for (int64_t i = 0; i < Period; ++i) {
        ASSERT_EQ(first.left[size_t(i)], float(i)) << i;
        ASSERT_EQ(second.left[size_t(i)], float(3 * Period + i)) << i;
        ASSERT_EQ(second.right[size_t(i)], -float(3 * Period + i)) << i;
    }
    EXPECT_EQ(playback.Ring.Taken(), 4 * Period);
    EXPECT_EQ(playback.Xruns.load(), 0);
}

}   // namespace
