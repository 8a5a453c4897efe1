/*
 * Tests the float, clock and format layer of the sound devices on a device that exists only in
 * memory. WriteFloat turns frames into bytes and hands them to the scripted WriteBytes, which logs
 * the block and takes or refuses it from a queue of answers; the tests compare that log with bytes
 * computed separately. The other tests put a format on a fresh device and read back its settings,
 * its time and position, or its wave format records. A format has to be set before the device
 * opens, because the setters change nothing while it is open.
 */
#include "devices/WavIO.h"
#include "devices/WavOut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// A device whose byte level answers from a script, to show what the shared float layer does.
class TScriptedDevice final : public TWavOut {
public:
    // One entry is used up per WriteBytes call, not per WriteFloat call, so a block sent in pieces
    // consumes several.
    std::deque<bool> Answers;                      // next WriteBytes results; empty: accept
    std::vector<std::vector<std::byte>> Offered;   // every block WriteBytes was given
    std::vector<std::byte> Taken;                  // the bytes it accepted, in order
    // Set by the test and independent of Taken, so the clock can be checked at ten hours without
    // writing any data.
    int64_t ByteCount = 0;
    int64_t Largest = INT64_MAX;

    // Has to happen here: once this destructor has ended, virtual calls no longer reach the
    // overrides of this class.
    ~TScriptedDevice() override { StopAndClose(); }
    void SetOpen(bool aValue) override { SetOpenState(aValue); }
    void SetBufferSize(int64_t aValue) override { SetBufferSizeValue(aValue); }
    int64_t GetByteCount() override { return ByteCount; }
    int64_t GetBufferByteCount() override { return int64_t(Taken.size()); }
    void SetPreProcessLimit(int64_t) override {}
    int64_t GetPreProcessLimit() const override { return 0; }
    int64_t GetPreProcess() override { return 0; }
    bool GetEmpty() override { return true; }
    void SetEmpty(bool) override {}
    int64_t GetUnderruns() override { return 0; }
    bool WriteBytes(std::span<const std::byte> aBuffer) override
    {
        // Logged before the answer is looked up, so refused offers show as well and a retry can be
        // told from a new block.
        Offered.emplace_back(aBuffer.begin(), aBuffer.end());
        const bool take = Answers.empty() || Answers.front();
        if (!Answers.empty())
            Answers.pop_front();
        if (take)
            Taken.insert(Taken.end(), aBuffer.begin(), aBuffer.end());
        return take;
    }

protected:
    // A start while closed leaves the device stopped, so SetOpen(true) must come before
    // SetStart(true).
    void DoStart(bool aValue) override { SetStartState(aValue && Open()); }
    int64_t LargestWrite() const override { return Largest; }
};

// Frames whose 16-bit stereo form is known: left = k, right = -k, as sample values.
std::vector<TStereoSample> Frames(int aFirst, int aCount)
{
    std::vector<TStereoSample> frames;
    // Dividing a small integer by 32768 is exact in float, so no rounding can blur the comparison
    // with Pcm16.
    for (int k = aFirst; k < aFirst + aCount; ++k)
        frames.push_back({float(k) / 32768.0f, float(-k) / 32768.0f});
    return frames;
}

// The bytes that Frames with the same arguments must turn into: left before right, low byte first.
// For k = 1 that is 01 00 FF FF.
std::vector<std::byte> Pcm16(int aFirst, int aCount)
{
    std::vector<std::byte> bytes;
    for (int k = aFirst; k < aFirst + aCount; ++k)
        for (const int16_t v : {int16_t(k), int16_t(-k)})
            for (const int shift : {0, 8})
                bytes.push_back(std::byte(uint16_t(v) >> shift & 0xFF));
    return bytes;
}

void SetFormat(TWavIO& aDevice, int aRate, int aBits, int aChannels)
{
    aDevice.SetFrequency(aRate);
    aDevice.SetBitsPerSample(aBits);
    aDevice.SetChannels(aChannels);
}

// Each test starts with an open, running device in the default format, 16-bit stereo, so a frame
// is 4 bytes.
class HoldBack : public testing::Test {
protected:
    void SetUp() override
    {
        device.SetOpen(true);
        device.SetStart(true);
    }
    TScriptedDevice device;
};

}   // namespace

// One table through the steps of the contract: each row is one WriteFloat call.
TEST_F(HoldBack, RefusedBlockIsKeptAndRetriedBeforeNewFrames)
{
    struct Step {
        const char* What;
        bool DeviceTakes;
        int First;          // frames offered: first sample value and count
        bool Expect;        // WriteFloat's answer
        int OfferedFirst;   // which frames the device was offered in this call
    };
    // An answer of true means the frames are now the device's concern, even if they are only held
    // back; after false the caller must offer the same frames again. That is why 201 appears in
    // three rows: the first two calls only deal with the held block 101.
    const Step steps[] = {
        {"taken at once", true, 1, true, 1},
        {"refused: held back, still answers true", false, 101, true, 101},
        {"retry refused: answers false, offers the held block", false, 201, false, 101},
        {"retry taken: answers false, this call's frames not taken", true, 201, false, 101},
        {"next call converts new frames", true, 201, true, 201},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        // Exactly one answer is queued. A second WriteBytes in the same call would be accepted by
        // the empty queue, and the count of offered blocks below would show it.
        device.Answers = {s.DeviceTakes};
        device.Offered.clear();
        EXPECT_EQ(device.WriteFloat(Frames(s.First, 10)), s.Expect);
        ASSERT_EQ(device.Offered.size(), 1u);
        EXPECT_EQ(device.Offered[0], Pcm16(s.OfferedFirst, 10));
    }
    // Over all steps each block arrives once and in order, 1, 101, 201, although 101 was offered
    // three times.
    std::vector<std::byte> expected = Pcm16(1, 10);
    for (const int first : {101, 201})
        for (const std::byte b : Pcm16(first, 10))
            expected.push_back(b);
    EXPECT_EQ(device.Taken, expected);
}

// If the held block outlived the stop, the second WriteFloat would offer frames 1 to 10 again and
// answer false.
TEST_F(HoldBack, StoppingDropsTheHeldBlock)
{
    device.Answers = {false};
    EXPECT_TRUE(device.WriteFloat(Frames(1, 10)));
    device.SetStart(false);
    device.SetStart(true);
    device.Offered.clear();
    EXPECT_TRUE(device.WriteFloat(Frames(50, 10)));
    ASSERT_EQ(device.Offered.size(), 1u);
    EXPECT_EQ(device.Offered[0], Pcm16(50, 10));
    EXPECT_EQ(device.Taken, Pcm16(50, 10));
}

// A block larger than the device can ever take must not stay held back for good: it goes in
// pieces the device can take, as the device makes room.
TEST_F(HoldBack, BlockLargerThanTheDeviceTakesDrainsInPieces)
{
    // 31 bytes are no multiple of the 4-byte frame, so a piece must be rounded down to 28 bytes or
    // it would cut a frame in two.
    device.Largest = 4 * 7 + 3;   // seven whole frames fit in one piece
    // 30 frames are 120 bytes: four pieces of 28 and a last one of 8. The five answers reach only
    // to the retry that takes piece 3; pieces 4 and 5 meet the empty queue and are accepted.
    device.Answers = {true, true, false, false, true};
    EXPECT_TRUE(device.WriteFloat(Frames(1, 30)));     // pieces 1, 2 taken; 3 refused
    EXPECT_FALSE(device.WriteFloat(Frames(500, 1)));   // piece 3 refused again
    EXPECT_FALSE(device.WriteFloat(Frames(500, 1)));   // pieces 3, 4, 5 taken
    for (const auto& block : device.Offered)
        EXPECT_LE(block.size(), 28u);
    EXPECT_EQ(device.Taken, Pcm16(1, 30));
    // With nothing held any more the new frame goes straight through, which makes 31 frames. The
    // two earlier offers of it left no trace.
    EXPECT_TRUE(device.WriteFloat(Frames(500, 1)));
    EXPECT_EQ(device.Taken.size(), 31u * 4);
}

TEST(WavIOSetters, ClampWhileClosedAndKeepTheirValueWhileOpen)
{
    struct Row {
        const char* Name;
        void (TWavIO::*Set)(int);
        int (TWavIO::*Get)() const;
        int Value, ExpectClosed;
    };
    // Every Value differs from the default of its setting, so a setter that wrongly worked on an
    // open device would be noticed.
    const Row rows[] = {
        {"frequency below 4000", &TWavIO::SetFrequency, &TWavIO::Frequency, 2000, 4000},
        {"frequency", &TWavIO::SetFrequency, &TWavIO::Frequency, 48000, 48000},
        {"bits below 8", &TWavIO::SetBitsPerSample, &TWavIO::BitsPerSample, 4, 8},
        {"bits above 32", &TWavIO::SetBitsPerSample, &TWavIO::BitsPerSample, 40, 32},
        {"bits", &TWavIO::SetBitsPerSample, &TWavIO::BitsPerSample, 24, 24},
        {"no channels", &TWavIO::SetChannels, &TWavIO::Channels, 0, 1},
        {"mono", &TWavIO::SetChannels, &TWavIO::Channels, 1, 1},
        {"device number", &TWavIO::SetDevNr, &TWavIO::DevNr, 3, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TScriptedDevice closed;
        (closed.*r.Set)(r.Value);
        EXPECT_EQ((closed.*r.Get)(), r.ExpectClosed);

        TScriptedDevice open;
        const int before = (open.*r.Get)();
        open.SetOpen(true);
        (open.*r.Set)(r.Value);
        EXPECT_EQ((open.*r.Get)(), before);
    }
}

TEST(WavIODefaults, AreThoseOfAFreshDevice)
{
    const TScriptedDevice d;
    EXPECT_EQ(d.DevNr(), -1);
    EXPECT_EQ(d.Frequency(), 44100);
    EXPECT_EQ(d.BitsPerSample(), 16);
    EXPECT_EQ(d.Channels(), 2);
    EXPECT_EQ(d.ChannelMask(), 3u);
    EXPECT_EQ(d.BufferSize(), 600000);
    EXPECT_EQ(d.Window(), nullptr);
    EXPECT_FALSE(d.Open());
    EXPECT_FALSE(d.Start());
}

TEST(WavIOClock, TimeAndPositionFollowTheByteCount)
{
    struct Row {
        const char* Name;
        int Rate, Bits, Channels;
        int64_t Bytes, ExpectMs, ExpectFrames;
    };
    // Position is bytes divided by the frame size, rounded down: 176403 / 4 gives 44100. Time is
    // rounded to the nearest millisecond, ties to even: at 4 bytes per millisecond, 2 bytes are
    // 0.5 and give 0, while 6 bytes are 1.5 and give 2.
    const Row rows[] = {
        {"one second of CD audio", 44100, 16, 2, 176400, 1000, 44100},
        {"part frame is truncated", 44100, 16, 2, 176403, 1000, 44100},
        {"24-bit mono", 48000, 24, 1, 144000, 1000, 48000},
        {"half a millisecond rounds to even (down)", 4000, 8, 1, 2, 0, 2},
        {"one and a half rounds to even (up)", 4000, 8, 1, 6, 2, 6},
        {"2.75 ms rounds up", 4000, 8, 1, 11, 3, 11},
        // Ten hours of 192 kHz 32-bit stereo: far beyond 32-bit byte counts.
        {"ten hours", 192000, 32, 2, int64_t(192000) * 8 * 36000, 36000000, int64_t(192000) * 36000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TScriptedDevice d;
        SetFormat(d, r.Rate, r.Bits, r.Channels);
        d.ByteCount = r.Bytes;
        EXPECT_EQ(d.GetTime(), r.ExpectMs);
        EXPECT_EQ(d.GetPosition(), r.ExpectFrames);
    }
}

namespace {

// Reads a field by its byte offset, so the tests pin the layout in memory and not the member
// names. Copying avoids any demand on alignment.
template <typename T>
T At(const void* aRecord, size_t aOffset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(aRecord) + aOffset, sizeof value);
    return value;
}

}   // namespace

// More than 16 bits or more than two channels is enough for the extensible form; either one alone
// triggers it.
TEST(WavIOFormat, PlainUpToTwoChannelsAnd16BitsExtensibleBeyond)
{
    struct Row {
        const char* Name;
        int Rate, Bits, Channels;
        uint32_t Mask;
        bool Extensible;
    };
    const Row rows[] = {
        {"16-bit stereo", 44100, 16, 2, 3, false},          {"8-bit mono", 8000, 8, 1, 3, false},
        {"24-bit stereo", 96000, 24, 2, 3, true},           {"32-bit mono", 48000, 32, 1, 4, true},
        {"16-bit four channels", 44100, 16, 4, 0x33, true},
    };
    static const uint8_t pcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TScriptedDevice d;
        SetFormat(d, r.Rate, r.Bits, r.Channels);
        d.SetChannelMask(r.Mask);

        TWaveFormatEx plain;
        d.GetWaveFormat(plain);
        TWaveFormatExtensible ext;
        d.GetWaveFormatExtensible(ext);
        // Bytes per frame: 24-bit stereo gives 3 * 2 = 6, and at 96000 Hz a byte rate of 576000.
        const uint16_t align = uint16_t(r.Bits / 8 * r.Channels);
        for (const void* record : {static_cast<const void*>(&plain), static_cast<const void*>(&ext)}) {
            EXPECT_EQ(At<uint16_t>(record, 2), r.Channels);
            EXPECT_EQ(At<uint32_t>(record, 4), uint32_t(r.Rate));
            EXPECT_EQ(At<uint32_t>(record, 8), uint32_t(align) * uint32_t(r.Rate));
            EXPECT_EQ(At<uint16_t>(record, 12), align);
            EXPECT_EQ(At<uint16_t>(record, 14), r.Bits);
        }
        EXPECT_EQ(At<uint16_t>(&plain, 0), 1);
        EXPECT_EQ(At<uint16_t>(&plain, 16), 0);
        // For a plain format the extensible record still carries tag 1, and its extra fields stay
        // zero, even the mask that was set on the device. Otherwise the size field is 22: 2 bytes
        // of valid bits, 4 of mask and 16 of sub-format.
        EXPECT_EQ(At<uint16_t>(&ext, 0), r.Extensible ? 0xFFFE : 1);
        EXPECT_EQ(At<uint16_t>(&ext, 16), r.Extensible ? 22 : 0);
        EXPECT_EQ(At<uint16_t>(&ext, 18), r.Extensible ? r.Bits : 0);
        EXPECT_EQ(At<uint32_t>(&ext, 20), r.Extensible ? r.Mask : 0u);
        const uint8_t zero[16] = {};
        EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&ext) + 24, r.Extensible ? pcmGuid : zero, 16), 0);
    }
}
