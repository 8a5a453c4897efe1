/*
 * Feeds seeded noise block by block through two kinds of stereo spectral engine and compares the
 * resynthesised output with the input, first in mono, then in stereo. One engine object serves
 * both passes, and its right-hand transform exists only while stereo is on.
 */
#include "dsp/MDCTStereo.h"

#include <gtest/gtest.h>

#include <vector>

#include "dsp/mdctpro.h"
#include "dsp/mdctpro2.h"
#include "support/Signals.h"

namespace {

// Both spectral engines run as a stereo pair the same way.
template <class TPair>
class MDCTStereoPair : public testing::Test {
};
using StereoPairs = testing::Types<TMDCTpro2Stereo, TMDCTproStereo>;
TYPED_TEST_SUITE(MDCTStereoPair, StereoPairs);

TYPED_TEST(MDCTStereoPair, MonoCopiesLeftIntoBothAndStereoKeepsTheChannelsApart)
{
    constexpr int N = 128;
    TypeParam e;
    e.SetSize(N);
    EXPECT_EQ(e.Size(), N);
    EXPECT_EQ(e.Right(), nullptr);
    const std::vector<float> l = SeededNoise(3 * N, 7), r = SeededNoise(3 * N, 8);
    auto run = [&] {
        std::vector<TStereoSample> out;
        for (int b = 0; b < 3; ++b) {
            for (int i = 0; i < N; ++i)
                e.InputBlock()[size_t(i)] = {l[size_t(b * N + i)], r[size_t(b * N + i)]};
            e.Analyze();
            e.Synthesize();
            out.insert(out.end(), e.OutputBlock().begin(), e.OutputBlock().end());
        }
        return out;
    };

    std::vector<TStereoSample> out = run();
    // Output runs one block late: frame 128 answers l[0], so the first N frames are skipped and
    // the third input block never reaches the comparison.
    for (size_t i = N; i < out.size(); ++i) {
        ASSERT_EQ(out[i].Left, out[i].Right);
        ASSERT_NEAR(out[i].Left, l[i - N], 0.02);
    }

    e.SetStereo(true);
    ASSERT_NE(e.Right(), nullptr);
    EXPECT_EQ(e.Right()->Size(), N);
    // Restarts the engine so that the stereo pass does not begin with history from the mono pass.
    e.Reset();
    out = run();
    for (size_t i = N; i < out.size(); ++i) {
        ASSERT_NEAR(out[i].Left, l[i - N], 0.02);
        ASSERT_NEAR(out[i].Right, r[i - N], 0.02);
    }
    e.SetStereo(false);
    EXPECT_EQ(e.Right(), nullptr);
}

}   // namespace
