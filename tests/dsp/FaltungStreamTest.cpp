/*
 * Feeds the same noise through a direct filter and through a stream built from its coefficients,
 * and bounds the largest difference between them.
 */
#include "dsp/FaltungStream.h"

#include "dsp/Faltung.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Blocks of every length give what the filter gives sample by sample, also after a reset.
TEST(TFaltungStream, EqualsTheSampleBySampleFilterForAnyBlockLengths)
{
    for (const int count : {4, 256, 2048}) {
        SCOPED_TRACE(count);
        const std::vector<float> response = SeededNoise(count, 9, 1.0f);
        std::vector<float> magnitudes;
        for (const float r : response)
            magnitudes.push_back(std::fabs(r));
        TFaltung direct(magnitudes, count, false);
        TFaltungStream stream(direct.Coefficients());
        const std::vector<float> x = SeededNoise(5 * 2 * count + 777, 10, 0.5f);
        std::vector<float> want;
        for (const float v : x)
            want.push_back(direct.Process(v));
        for (int pass = 0; pass < 2; ++pass) {
            // The stream works in place, so each pass starts from a fresh copy of the input.
            std::vector<float> got = x;
            size_t at = 0;
            // Block lengths run 1, 4, 13, 40, 121, 364 and so on, up to 5000 at most; the last
            // block is cut to what is left.
            for (size_t step = 1; at < got.size(); step = step * 3 % 5000 + 1) {
                const size_t n = std::min(step, got.size() - at);
                stream.Process(std::span(got).subspan(at, n));
                at += n;
            }
            double worst = 0;
            for (size_t i = 0; i < got.size(); ++i)
                worst = std::max(worst, std::fabs(double(got[i] - want[i])));
            EXPECT_LT(worst, 2e-5) << "pass " << pass;
            // The expected values start from silence, so any past kept over Reset would show in
            // the second pass.
            stream.Reset();
        }
    }
}
