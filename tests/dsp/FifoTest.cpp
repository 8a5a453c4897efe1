/*
 * Pins down the ring's indexing by age, where 0 is the oldest item, and what a change of size,
 * Clear and odd arguments do to it. Most tests run for both the float and the integer ring. The
 * block call Delay is checked against single pushes, in its outputs and in the contents it leaves
 * behind.
 */
#include "dsp/Fifo.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace {

template <typename T>
class FifoTest : public testing::Test {
};
using FifoTypes = testing::Types<TSingleFifo, TIntegerFifo>;
TYPED_TEST_SUITE(FifoTest, FifoTypes);

TYPED_TEST(FifoTest, ReadsByAge)
{
    TypeParam fifo;
    fifo.SetSize(4);
    // Five pushes into four places drop the 1, so age 0 reads 2 and age 3 reads 5. An age past the
    // end, such as 10, reads the newest.
    for (int v = 1; v <= 5; ++v)
        fifo.Push(v);
    EXPECT_EQ(fifo.GetItem(0), 2);
    EXPECT_EQ(fifo.GetItem(1), 3);
    EXPECT_EQ(fifo.GetItem(3), 5);
    EXPECT_EQ(fifo.GetItem(10), 5);
}

TYPED_TEST(FifoTest, OnlyANewSizeClears)
{
    TypeParam fifo;
    fifo.SetSize(3);
    fifo.Push(7);
    // Setting the size it already has must keep the 7; a different size starts again from zeros.
    fifo.SetSize(3);
    EXPECT_EQ(fifo.GetItem(2), 7);
    fifo.SetSize(2);
    EXPECT_EQ(fifo.GetItem(0), 0);
    EXPECT_EQ(fifo.GetItem(1), 0);
    fifo.Push(9);
    fifo.Clear();
    EXPECT_EQ(fifo.GetItem(1), 0);
}

TYPED_TEST(FifoTest, EmptyRingIsHarmless)
{
    TypeParam fifo;
    // With no size set yet there is no place for the value, and the push is dropped.
    fifo.Push(3);
    EXPECT_EQ(fifo.GetItem(0), 0);
    fifo.SetSize(2);
    fifo.Push(4);
    EXPECT_EQ(fifo.GetItem(-5), 0);   // a negative age reads the oldest
    // A negative size counts as zero.
    fifo.SetSize(-1);
    EXPECT_EQ(fifo.Size(), 0);
    EXPECT_EQ(fifo.GetItem(0), 0);
}

// Delay over a block is Push then GetItem(0) for each value, and carries on from single pushes;
// blocks longer and shorter than the ring, around its wrap.
TYPED_TEST(FifoTest, DelayIsPushThenOldest)
{
    // The oldest item is read after the push, so a ring of size 5 delays by four values, size 1 by
    // none, and size 0 gives zeros.
    for (const int size : {0, 1, 2, 5, 64, 300}) {
        TypeParam bySample, byBlock;
        bySample.SetSize(size);
        byBlock.SetSize(size);
        bySample.Push(11);
        byBlock.Push(11);
        std::vector<decltype(bySample.GetItem(0))> values, expected;
        for (int v = 1; v <= 700; ++v) {
            values.push_back(decltype(bySample.GetItem(0))(v));
            bySample.Push(values.back());
            expected.push_back(bySample.GetItem(0));
        }
        // The cut at 333 is a multiple of none of the sizes above 1, so the second call starts in
        // the middle of the ring.
        byBlock.Delay(std::span(values).first(333));
        byBlock.Delay(std::span(values).subspan(333));
        EXPECT_EQ(values, expected) << size;
        for (int age = 0; age < size; ++age)
            ASSERT_EQ(byBlock.GetItem(age), bySample.GetItem(age)) << size << " at age " << age;
    }
}

TEST(Fifo, SetItemIsPushedOut)
{
    TSingleFifo fifo;
    fifo.SetSize(4);
    for (float v : {1.f, 2.f, 3.f, 4.f})
        fifo.Push(v);
    fifo.SetItem(0, 99.f);
    EXPECT_EQ(fifo.GetItem(0), 99.f);
    fifo.SetItem(2, 42.f);
    EXPECT_EQ(fifo.GetItem(2), 42.f);
    // Four pushes replace every item, the two set ones included; reading 5 to 8 in order shows
    // that SetItem did not move the place of the next push.
    for (float v : {5.f, 6.f, 7.f, 8.f})
        fifo.Push(v);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fifo.GetItem(i), 5.f + float(i));
}

}   // namespace
