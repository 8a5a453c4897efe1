#include "devices/ArvSetupMP3TestStream.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// MPEG-1 layer III, 128 kbit/s, 44100 Hz, no padding: 417 bytes with its header. The body holds
// no sync pattern, so the window recognises exactly the headers put there.
std::vector<uint8_t> Frame(uint8_t aFill)
{
    std::vector<uint8_t> f(417, aFill);
    f[0] = 0xFF;
    f[1] = 0xFB;
    f[2] = 0x90;
    f[3] = 0x00;
    return f;
}

// A frame whose body holds a 32 kHz header pattern.
std::vector<uint8_t> Synced(std::vector<uint8_t> aFrame)
{
    const uint8_t pattern[] = {0xFF, 0xFB, 0x98, 0x00};
    std::copy(std::begin(pattern), std::end(pattern), aFrame.begin() + 100);
    return aFrame;
}

std::vector<uint8_t> Head(std::vector<uint8_t> aBytes, size_t aCount)
{
    aBytes.resize(aCount);
    return aBytes;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> aParts)
{
    std::vector<uint8_t> all;
    for (const auto& p : aParts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct TakeCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    int Headers;         // recognised while appending
    int Rejected;        // bytes passed over before the frames
    int FramesTaken;     // whole frames taken
    uint8_t FirstFill;   // body byte of the first frame taken
};
void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.Name; }

class MP3TestStreamTake : public testing::TestWithParam<TakeCase> {};

TEST_P(MP3TestStreamTake, FindsEveryFrameAndKeepsItWhole)
{
    const TakeCase& c = GetParam();
    TMP3TestStream s;
    const TMP3TestStream::TAppended got = s.Append(c.Bytes);
    EXPECT_EQ(got.Headers, c.Headers);
    if (c.Headers > 0) {
        EXPECT_EQ(got.First.Bitrate, 128);
        EXPECT_EQ(got.Last.Frequency, 44100);
    }
    int rejected = 0, taken = 0;
    std::vector<uint8_t> f;
    for (;;) {
        const TMP3TestStream::TTake t = s.Take(f);
        if (t == TMP3TestStream::TTake::Short)
            break;
        if (t == TMP3TestStream::TTake::Rejected) {
            EXPECT_EQ(taken, 0) << "a frame was lost after the first";
            ++rejected;
            continue;
        }
        ASSERT_EQ(f.size(), 417u);
        if (taken == 0) {
            EXPECT_EQ(f[4], c.FirstFill);
        }
        ++taken;
    }
    EXPECT_EQ(rejected, c.Rejected);
    EXPECT_EQ(taken, c.FramesTaken);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MP3TestStreamTake,
    testing::Values(TakeCase{"ContiguousFrames", Join({Frame(1), Frame(2), Frame(3)}), 3, 0, 3, 1},
                    // A header one to three bytes late is found only when a rejected header moves
                    // on by a single byte.
                    TakeCase{"OneByteBeforeTheFirstFrame", Join({{0x55}, Frame(1), Frame(2)}), 2, 1, 2, 1},
                    TakeCase{"TwoBytesBefore", Join({{0x55, 0x55}, Frame(1), Frame(2)}), 2, 2, 2, 1},
                    TakeCase{"ThreeBytesBefore", Join({{0x55, 0x55, 0x55}, Frame(1)}), 1, 3, 1, 1},
                    TakeCase{"FiveBytesBefore", Join({{1, 2, 3, 4, 5}, Frame(7)}), 1, 5, 1, 7},
                    // Frame data that looks like a header is no frame of its own.
                    TakeCase{"SyncPatternInsideAFrame", Join({Synced(Frame(1)), Frame(2)}), 2, 0, 2, 1},
                    TakeCase{"HalfAFrame", Head(Frame(1), 200), 1, 0, 0, 0},
                    TakeCase{"FewerThanFourBytes", {0xFF, 0xFB}, 0, 0, 0, 0}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(MP3TestStream, FrameArrivingInPiecesAndAcrossTheRingsEnd)
{
    TMP3TestStream s;
    std::vector<uint8_t> f;
    // 78 frames of 417 bytes run past the 32768 bytes of the ring; each is taken once whole.
    for (int i = 0; i < 100; ++i) {
        const std::vector<uint8_t> frame = Frame(uint8_t(i + 1));
        ASSERT_EQ(s.Append(std::span(frame).first(100)).Headers, 1);
        EXPECT_EQ(s.Take(f), TMP3TestStream::TTake::Short);
        ASSERT_EQ(s.Append(std::span(frame).subspan(100)).Headers, 0);
        ASSERT_EQ(s.Take(f), TMP3TestStream::TTake::Frame);
        EXPECT_EQ(f, frame) << "frame " << i;
        EXPECT_EQ(s.Waiting(), 0);
    }
}

TEST(MP3TestStream, RefusesMoreThanTheRingHoldsAndClears)
{
    TMP3TestStream s;
    const std::vector<uint8_t> full(TMP3TestStream::RingSize, 0);
    EXPECT_EQ(s.Append(full).Headers, 0);
    EXPECT_EQ(s.Append(std::vector<uint8_t>{0}).Headers, -1);
    EXPECT_EQ(s.Waiting(), TMP3TestStream::RingSize);
    s.Clear();
    EXPECT_EQ(s.Waiting(), 0);
    // A header split by Clear is not recognised: the window starts empty.
    const std::vector<uint8_t> frame = Frame(1);
    EXPECT_EQ(s.Append(std::span(frame).first(2)).Headers, 0);
    s.Clear();
    EXPECT_EQ(s.Append(std::span(frame).subspan(2)).Headers, 0);
    EXPECT_EQ(s.Append(frame).Headers, 1);
}

}   // namespace
