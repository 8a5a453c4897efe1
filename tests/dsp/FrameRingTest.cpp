#include "dsp/FrameRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TStereoSample Frame(int64_t n) { return {float(n), -float(n)}; }

std::vector<TStereoSample> Frames(int64_t aFrom, int64_t aCount)
{
    std::vector<TStereoSample> v;
    for (int64_t n = aFrom; n < aFrom + aCount; ++n)
        v.push_back(Frame(n));
    return v;
}

// The frames hold their stream position, so any lost, doubled or reordered frame shows.
void ExpectStream(std::span<const TStereoSample> aFrames, int64_t aFrom)
{
    for (size_t i = 0; i < aFrames.size(); ++i) {
        ASSERT_EQ(aFrames[i].Left, float(aFrom + int64_t(i))) << "frame " << i;
        ASSERT_EQ(aFrames[i].Right, -float(aFrom + int64_t(i))) << "frame " << i;
    }
}

TEST(FrameRing, NeverOverwritesWhatTheConsumerHasNotTaken)
{
    TFrameRing ring(5);
    EXPECT_EQ(ring.Write(Frames(0, 4)), 4);
    EXPECT_EQ(ring.Write(Frames(4, 4)), 1);   // only one frame of room left
    EXPECT_EQ(ring.Free(), 0);
    std::vector<TStereoSample> out(3);
    EXPECT_EQ(ring.Read(out), 3);
    ExpectStream(out, 0);
    EXPECT_EQ(ring.Write(Frames(5, 4)), 3);   // wraps around the end of the storage
    std::vector<TStereoSample> all(10);
    EXPECT_EQ(ring.Read(all), 5);
    ExpectStream(std::span(all).first(5), 3);
    EXPECT_EQ(ring.Read(all), 0);   // empty: nothing taken, totals stay
    EXPECT_EQ(ring.Written(), 8);
    EXPECT_EQ(ring.Taken(), 8);
}

TEST(FrameRing, PeeksLeaveTheFramesAndRefuseWhatIsNotThere)
{
    TFrameRing ring(4, 3);
    std::vector<TStereoSample> two(2), four(4);
    EXPECT_FALSE(ring.PeekOldest(two));
    EXPECT_FALSE(ring.PeekNewest(two));
    ring.Write(Frames(0, 3));
    ASSERT_TRUE(ring.PeekOldest(two));
    ExpectStream(two, 0);
    EXPECT_FALSE(ring.PeekOldest(four));
    ASSERT_TRUE(ring.PeekNewest(two));
    ExpectStream(two, 1);
    std::vector<TStereoSample> sink(3);
    ring.Read(sink);
    ring.Write(Frames(3, 4));   // the ring is full again and has wrapped
    ASSERT_TRUE(ring.PeekNewest(four));
    ExpectStream(four, 3);
    // Taken frames stay visible to the consumer's look-back only within the reserve.
    std::vector<TStereoSample> seven(7), eight(8);
    ASSERT_TRUE(ring.PeekNewest(seven));
    ExpectStream(seven, 0);
    EXPECT_FALSE(ring.PeekNewest(eight));
    EXPECT_EQ(ring.Queued(), 4);
}

// One producer and one consumer on their own threads, with chunk sizes that keep the wrap point
// moving; the consumer also looks at the newest frames as it goes. Run under a race detector
// this is also the check that the two sides share nothing but the totals.
TEST(FrameRing, ProducerAndConsumerThreadsPassEveryFrameInOrder)
{
    constexpr int64_t Total = 2'000'000;
    TFrameRing ring(1000, 64);
    std::thread producer([&ring] {
        int64_t next = 0;
        int chunk = 1;
        while (next < Total) {
            const std::vector<TStereoSample> block = Frames(next, std::min<int64_t>(chunk, Total - next));
            next += ring.Write(block);
            chunk = chunk % 397 + 13;
        }
    });
    int64_t next = 0;
    int chunk = 7;
    std::vector<TStereoSample> block(512), look(64);
    while (next < Total) {
        const int64_t n = ring.Read(std::span(block).first(size_t(chunk)));
        ExpectStream(std::span(block).first(size_t(n)), next);
        next += n;
        chunk = chunk % 509 + 3;
        if (ring.PeekNewest(look)) {
            ASSERT_EQ(look[63].Left - look[0].Left, 63.0f);   // a contiguous stretch, never torn
        }
    }
    producer.join();
    EXPECT_EQ(ring.Taken(), Total);
}

// A capture ring keeps its newest frames: a consumer that fell behind skips the overwritten ones
// and goes on at the oldest still there, and looks at the newest as usual.
TEST(FrameRing, OverwriteKeepsTheNewestFramesAndTheConsumerSkipsTheLost)
{
    TFrameRing ring(4, 2);
    EXPECT_FALSE(ring.Overwrite(Frames(0, 4)));
    EXPECT_TRUE(ring.Overwrite(Frames(4, 3))) << "three unread frames lost";
    EXPECT_EQ(ring.Written(), 7);
    EXPECT_EQ(ring.Queued(), 7);
    EXPECT_EQ(ring.Unread(), 4);
    std::vector<TStereoSample> two(2), four(4), five(5), seven(7);
    EXPECT_EQ(ring.Read(two), 2);
    ExpectStream(two, 3);
    ASSERT_TRUE(ring.PeekNewest(four));
    ExpectStream(four, 3);
    EXPECT_FALSE(ring.PeekNewest(five)) << "more than the unread and the reserve";
    // More than the whole storage at once: only its end stays.
    EXPECT_TRUE(ring.Overwrite(Frames(7, 20)));
    EXPECT_EQ(ring.Read(seven), 4);
    ExpectStream(std::span(seven).first(4), 23);
    EXPECT_EQ(ring.Taken(), 27);
}

// A producer that never waits for a slow consumer: every read and every look is still one
// unbroken stretch, and reads go forward only.
TEST(FrameRing, OverwritingProducerNeverHandsOutTornFrames)
{
    constexpr int64_t Total = 2'000'000;
    TFrameRing ring(300, 64);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        int chunk = 1;
        for (int64_t next = 0; next < Total; next += chunk, chunk = chunk % 397 + 13)
            ring.Overwrite(Frames(next, chunk));
        done.store(true);
    });
    int64_t last = -1;
    int chunk = 7;
    std::vector<TStereoSample> block(512), look(200);
    // On a machine with few cores the producer may be through before the consumer first looks;
    // what it left in the ring is read then.
    while (!done.load() || last < 0) {
        const int64_t n = ring.Read(std::span(block).first(size_t(chunk)));
        if (n > 0) {
            ASSERT_GT(block[0].Left, float(last));
            ExpectStream(std::span(block).first(size_t(n)), int64_t(block[0].Left));
            last = int64_t(block[size_t(n) - 1].Left);
        }
        chunk = chunk % 509 + 3;
        if (ring.PeekNewest(look)) {
            ExpectStream(look, int64_t(look[0].Left));
        }
    }
    producer.join();
    EXPECT_GT(last, 0);
}

}   // namespace
