/*
 * Checks the bit stream that the Zod frames are read and written through: bits fill a byte from
 * its low end, and a field goes out low bit first. The tests put a stream on a byte vector, write
 * fields and compare the raw bytes with literals or with BitAt, which shares no code with the
 * stream; then Reset or Seek goes back to read them. Reading and writing share one position, and
 * running past the end is reported through Overrun, not by an exception.
 */
#include "audiofiles/zod/ZodBitstream.h"

#include "ZodTestStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Independent model of the layout: stream bit n is bit (n mod 8) of byte n div 8.
bool BitAt(const std::vector<uint8_t>& aBytes, size_t aBit) { return (aBytes[aBit / 8] >> (aBit % 8)) & 1; }

TEST(ZodBitStream, FirstBitIsTheLowBitOfTheFirstByte)
{
    std::vector<uint8_t> buffer(4, 0xFF);
    TZodBitStream s = ZodStreamOn(buffer);
    // 5 is 101 in bits 0 to 2 and the single 1 lands on bit 3, so the byte is 5 + 8 = 13.
    // ByteAlign has to clear bits 4 to 7, which the 0xFF fill had set.
    s.WriteBits(5, 3);
    s.WriteBits(1, 1);
    s.ByteAlign();
    EXPECT_EQ(buffer[0], 0x0D);
    EXPECT_EQ(s.Position(), 8u);
    s.ByteAlign();
    EXPECT_EQ(s.Position(), 8u) << "on a byte boundary nothing is written";
    EXPECT_EQ(buffer[1], 0xFF);
}

TEST(ZodBitStream, ReadsTheFrameMagicAsFourBytes)
{
    std::vector<uint8_t> frame{85, 65, 67, 49, 0x34, 0x12};
    TZodBitStream s = ZodStreamOn(frame);
    EXPECT_EQ(s.ReadBits(8), 85u);
    EXPECT_EQ(s.ReadBits(8), 65u);
    EXPECT_EQ(s.ReadBits(8), 67u);
    EXPECT_EQ(s.ReadBits(8), 49u);
    EXPECT_EQ(s.ReadBits(16), 0x1234u);
    EXPECT_FALSE(s.Overrun());
}

// Fields of every width 0 .. 32 at every bit offset, in a seeded random mix of WriteBit and
// WriteBits: the bytes match the model, and reading gives back each field.
TEST(ZodBitStream, FieldsOfEveryWidthAtEveryOffsetMatchTheLayout)
{
    std::mt19937 rng(7);
    struct TField {
        uint32_t Value;
        int Count;
    };
    std::vector<TField> fields;
    for (int round = 0; round < 20; ++round)
        for (int count = 0; count <= 32; ++count)
            fields.push_back({uint32_t(rng()), count});
    std::shuffle(fields.begin(), fields.end(), rng);
    size_t bits = 0;
    for (const TField& f : fields)
        bits += size_t(f.Count);

    std::vector<uint8_t> buffer((bits + 7) / 8, 0xA5);   // stale contents must be overwritten
    TZodBitStream s = ZodStreamOn(buffer);
    for (const TField& f : fields) {
        // Bit 1 of Value lies outside a one-bit field, so it serves as a coin toss between the two
        // calls. The read loop below makes the same choice from it.
        if (f.Count == 1 && (f.Value & 2))
            s.WriteBit(f.Value & 1);
        else
            s.WriteBits(f.Value, f.Count);
    }
    s.ByteAlign();
    ASSERT_FALSE(s.Overrun());
    ASSERT_EQ(s.Position(), buffer.size() * 8);

    size_t at = 0;
    for (const TField& f : fields)
        for (int b = 0; b < f.Count; ++b, ++at)
            ASSERT_EQ(BitAt(buffer, at), bool((f.Value >> b) & 1))
                << "bit " << b << " of a " << f.Count << "-bit field";
    for (; at < buffer.size() * 8; ++at)
        EXPECT_FALSE(BitAt(buffer, at)) << "alignment bits are zero";

    s.Reset();
    for (const TField& f : fields) {
        // WriteBits was given the value with its upper bits still set, so just the low Count bits
        // may come back. Width 32 has its own branch because shifting a 32-bit 1 by 32 is
        // undefined; width 0 gives the mask 0.
        const uint32_t expected = f.Count == 32 ? f.Value : f.Value & ((1u << f.Count) - 1u);
        if (f.Count == 1 && (f.Value & 2))
            ASSERT_EQ(s.ReadBit(), bool(expected));
        else
            ASSERT_EQ(s.ReadBits(f.Count), expected) << f.Count << " bits";
    }
    EXPECT_FALSE(s.Overrun());
}

TEST(ZodBitStream, SeekBackFillsInAFieldAndKeepsTheBitsAround)
{
    std::vector<uint8_t> buffer(12, 0);
    TZodBitStream s = ZodStreamOn(buffer);
    s.WriteBits(0xFFFFFFFF, 32);
    s.WriteBits(0, 16);
    s.WriteBits(0x3FF, 10);
    const size_t end = s.Position();
    // The 16 zeros at bit 32 were a placeholder, now replaced by EF BE. Without the second Seek,
    // back to 58, the last bit would land on bit 48 inside the ten-bit field; with it bits 48 to
    // 58 are ones, which gives FF 07.
    s.Seek(32);
    s.WriteBits(0xBEEF, 16);
    s.Seek(end);
    s.WriteBits(1, 1);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 8),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0xFF, 0x07}));
    s.Seek(32);
    EXPECT_EQ(s.ReadBits(16), 0xBEEFu);
    EXPECT_FALSE(s.Overrun());
}

// Reading runs off the end of the frame's bytes: zeros come back and the overrun is reported;
// writing there leaves the memory behind the buffer alone.
TEST(ZodBitStream, TheEndOfTheBufferIsBoundedAndReported)
{
    // The stream sees three bytes; the 0xEE behind them shows whether a write strays.
    std::vector<uint8_t> memory{0xFF, 0xFF, 0xFF, 0xEE};
    const std::span<uint8_t> frame(memory.data(), 3);
    TZodBitStream s = ZodStreamOn(frame);
    EXPECT_EQ(s.ReadBits(20), 0xFFFFFu);
    EXPECT_EQ(s.ReadBits(4), 0xFu);
    EXPECT_FALSE(s.Overrun()) << "the last bit of the buffer is still inside";
    EXPECT_EQ(s.ReadBits(32), 0u);
    EXPECT_TRUE(s.Overrun());
    EXPECT_FALSE(s.ReadBit());

    s.Reset();
    EXPECT_FALSE(s.Overrun());
    s.Seek(20);
    EXPECT_EQ(s.ReadBits(8), 0xFu) << "the bits inside the buffer, zeros behind";
    EXPECT_TRUE(s.Overrun());

    s.Reset();
    s.Seek(16);
    // Just 8 of the 32 bits fit, and those are still written: byte 2 becomes 0 although the call
    // overruns.
    s.WriteBits(0, 32);
    EXPECT_TRUE(s.Overrun());
    EXPECT_EQ(memory, (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0xEE}));

    s.SetBuffer(frame);
    s.Seek(24);
    EXPECT_FALSE(s.Overrun()) << "the end itself is a valid position";
    s.Seek(25);
    EXPECT_TRUE(s.Overrun());

    TZodBitStream none;
    EXPECT_EQ(none.ReadBits(8), 0u);
    EXPECT_TRUE(none.Overrun()) << "a stream without a buffer";
}

TEST(ZodBitStream, FieldsWiderThan32BitsAreRefused)
{
    std::vector<uint8_t> buffer(8);
    TZodBitStream s = ZodStreamOn(buffer);
    // A refused width leaves the position untouched, so the stream can go on from where it was.
    EXPECT_THROW(s.WriteBits(0, 33), std::invalid_argument);
    EXPECT_THROW(s.ReadBits(-1), std::invalid_argument);
    EXPECT_EQ(s.Position(), 0u);
}

}   // namespace
