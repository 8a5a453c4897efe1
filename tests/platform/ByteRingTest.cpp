#include "platform/ByteRing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

std::vector<std::byte> Counting(int aFrom, int aCount)
{
    std::vector<std::byte> bytes(static_cast<size_t>(aCount));
    for (int i = 0; i < aCount; ++i)
        bytes[size_t(i)] = std::byte(aFrom + i);
    return bytes;
}

}   // namespace

// Stream offsets keep counting across the wrap, and a read either takes all it asks for or nothing.
TEST(ByteRing, ReadsAcrossTheWrapAllOrNothing)
{
    TByteRing ring(10);
    ring.Push(Counting(0, 7));
    std::vector<std::byte> got(5);
    ASSERT_TRUE(ring.Read(got));
    EXPECT_EQ(got, Counting(0, 5));
    EXPECT_EQ(ring.Free(), 8);
    ring.Push(Counting(7, 8));   // wraps: offsets 7..14 at ring places 7..9, 0..4

    std::vector<std::byte> tooMuch(11);
    EXPECT_FALSE(ring.Read(tooMuch));
    EXPECT_EQ(ring.Delivered(), 5) << "a refused read takes nothing";
    got.resize(10);
    ASSERT_TRUE(ring.Read(got));
    EXPECT_EQ(got, Counting(5, 10));
    EXPECT_EQ(ring.Filled(), 15);
    EXPECT_EQ(ring.Unread(), 0);
}

// Only the last Size bytes are held: older offsets and offsets not yet pushed are refused, and
// bytes overwritten before they were read are gone for the reader too.
TEST(ByteRing, HoldsOnlyTheLastSizeBytes)
{
    TByteRing ring(8);
    ring.Push(Counting(0, 20));   // larger than the ring: only 12..19 stay
    std::vector<std::byte> got(4);
    EXPECT_FALSE(ring.CopyAt(11, got));
    EXPECT_FALSE(ring.CopyAt(17, got));
    ASSERT_TRUE(ring.CopyAt(16, got));
    EXPECT_EQ(got, Counting(16, 4));
    EXPECT_EQ(ring.Delivered(), 12);
    ASSERT_TRUE(ring.Read(got));
    EXPECT_EQ(got, Counting(12, 4));

    ring.Clear();
    EXPECT_FALSE(ring.CopyAt(0, got));
    EXPECT_EQ(ring.Free(), 8);
}
