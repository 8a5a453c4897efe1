#include "dsp/DelayHistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs of any length, many times the array's room, read at every delay up to the reach give the
// values that came that long before, silence before the first; Clear starts from silence again.
TEST(TDelayHistory, RunsReadAtEveryDelayGiveThePast)
{
    constexpr int32_t Reach = 37;
    constexpr size_t Run = 16;
    TDelayHistory history;
    history.SetSize(Reach, Run);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<float> all;
        for (size_t step = 0; all.size() < 3000; ++step) {
            const size_t n = 1 + step * 7 % Run;
            std::vector<float> run(n);
            for (float& v : run) {
                v = float(all.size() + 1);
                all.push_back(v);
            }
            history.Append(run);
            for (int32_t delay = 0; delay <= Reach; ++delay) {
                const std::span<const float> got = history.Delayed(delay, n);
                for (size_t j = 0; j < n; ++j) {
                    const auto index = int64_t(all.size() - n + j) - delay;
                    ASSERT_EQ(got[j], index >= 0 ? all[size_t(index)] : 0.0f) << "delay " << delay << " pass " << pass;
                }
            }
        }
        history.Clear();
    }
}

}   // namespace
