#include "dsp/SlidingMaximum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The largest of the last Width values of Stream up to and including At, and 0.
float WindowMaximum(const std::vector<float>& aStream, size_t aAt, int32_t aWidth)
{
    float largest = 0;
    for (size_t i = aAt + 1 - std::min(aAt + 1, size_t(aWidth)); i <= aAt; ++i)
        largest = std::max(largest, aStream[i]);
    return largest;
}

// Against the window searched afresh at every push: widths from none to wider than the stream,
// rising and falling runs (every entry kept, or each new value sweeping all before it), repeated
// values, and a stream that starts again after Clear.
TEST(SlidingMaximum, IsTheLargestOfTheLastWidthValues)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(0.0f, 1.0f);
    std::vector<float> noise(500), rising(200), falling(200), steps(300);
    std::ranges::generate(noise, [&] { return level(random); });
    for (size_t i = 0; i < rising.size(); ++i) {
        rising[i] = float(i);
        falling[i] = float(rising.size() - i);
    }
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = float((i / 7) % 4);
    for (const int32_t width : {0, 1, 2, 3, 110, 600})
        for (const std::vector<float>* stream : {&noise, &rising, &falling, &steps}) {
            TSlidingMaximum maximum;
            maximum.SetWidth(width);
            for (int round = 0; round < 2; ++round) {
                for (size_t i = 0; i < stream->size(); ++i) {
                    maximum.Push((*stream)[i]);
                    ASSERT_EQ(maximum.Maximum(), WindowMaximum(*stream, i, width))
                        << "width " << width << " at " << i << " round " << round;
                }
                maximum.Clear();
                EXPECT_EQ(maximum.Maximum(), 0.0f);
            }
        }
}

// Nothing below 0 counts: a window of negative values reads 0, as one full of zeros does.
TEST(SlidingMaximum, NeverBelowZero)
{
    TSlidingMaximum maximum;
    maximum.SetWidth(3);
    EXPECT_EQ(maximum.Maximum(), 0.0f);
    for (const float v : {-3.0f, -1.0f, -2.0f})
        maximum.Push(v);
    EXPECT_EQ(maximum.Maximum(), 0.0f);
    maximum.Push(0.5f);
    EXPECT_EQ(maximum.Maximum(), 0.5f);
}

}   // namespace
