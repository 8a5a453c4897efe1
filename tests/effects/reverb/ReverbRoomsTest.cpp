/*
 * Tests the small, medium and large rooms and the all-pass section below the level of the
 * processor, one sample at a time. A room's times are given in milliseconds and rounded to frames
 * at its rate, and the expected line sizes follow from that. Later tests fill a room with noise,
 * then reset it or change its pre-delay or rate, and look at what its lines still hold.
 * DecayFrames measures how long a room rings, to compare the large one with the small.
 */
#include "effects/reverb/ReverbRooms.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Frames until the energy still to come (integrated backwards) falls 30 dB below the whole.
int64_t DecayFrames(TReverbVirtualRoom& aRoom)
{
    aRoom.Reset();
    std::vector<double> out(44100 * 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = aRoom.ProcessSample(i == 0 ? 1.0 : 0.0);
    // The extra last element stays 0, so the backward sum can read remaining[i + 1] at the final
    // frame too.
    std::vector<double> remaining(out.size() + 1, 0.0);
    for (size_t i = out.size(); i-- > 0;)
        remaining[i] = remaining[i + 1] + out[i] * out[i];
    // The values are energies, so 30 dB is a factor of 10^(-30/10) = 0.001.
    for (size_t i = 0; i < out.size(); ++i)
        if (remaining[i] < remaining[0] * 1e-3)
            return int64_t(i);
    // Reached when the room never falls that far, as with a silent one, where 0 < 0 is false.
    return int64_t(out.size());
}

}   // namespace

TEST(ReverbRooms, LinesAndLowPassesAt44100)
{
    const TReverbSmallRoom small;
    const TReverbMediumRoom medium;
    const TReverbLargeRoom large;
    EXPECT_EQ(small.Line().Size(), 5645);
    EXPECT_EQ(medium.LineA().Size(), 6086);
    EXPECT_EQ(medium.LineB().Size(), 10937);
    EXPECT_EQ(large.Line().Size(), 12568) << "12,568.5 to even";
    // 0.1 ms is 4.41 frames at 44100 and gives 4; at 8000 it is 0.8 and gives 1.
    EXPECT_EQ(small.MsToFrames(0.1), 4);
    EXPECT_EQ(small.LoPass().PassPoints(), 2);
    EXPECT_EQ(medium.LoPass().PassPoints(), 1);
    EXPECT_EQ(large.LoPass().PassPoints(), 1);
    TReverbSmallRoom slow;
    slow.SetSampleRate(8000);
    EXPECT_EQ(slow.MsToFrames(0.1), 1);
    EXPECT_EQ(small.GetDelay(), 5645 - 2646);
}

TEST(ReverbRooms, ALoneAllPassKeepsTheLevelOfEverySine)
{
    for (const double hz : {100.0, 1000.0, 10000.0}) {
        TReverbFifo line;
        // The line must be longer than the section's offset and length together, here 301 frames.
        line.SetSize(400);
        TReverbAllPass section(line);
        section.SetOffset(1);
        section.SetLength(300);
        section.Gain = 0.6;
        const std::vector<float> in = Sine(44100, hz, 44100, 0.5);
        std::vector<float> out;
        // Process works on the line before the new sample enters. Push then makes everything one
        // frame older, so the section's end is read at EndTap() + 1.
        for (const float x : in) {
            section.Process();
            line.Push(x);
            out.push_back(float(line.Tap(section.EndTap() + 1)));
        }
        // Skips the build-up: with a gain of 0.6 every 300 frames, 20000 frames are some 66
        // rounds, and what is left of the start is negligible.
        const std::vector<float> tail(out.begin() + 20000, out.end());
        EXPECT_NEAR(20 * std::log10(FitSine(tail, hz, 44100).Amplitude / 0.5), 0.0, 0.1) << hz << " Hz";
    }
}

TEST(ReverbRooms, SilenceAfterResetAndTheLargeRoomRingsLongest)
{
    std::vector<std::unique_ptr<TReverbVirtualRoom>> rooms;
    rooms.push_back(std::make_unique<TReverbSmallRoom>());
    rooms.push_back(std::make_unique<TReverbMediumRoom>());
    rooms.push_back(std::make_unique<TReverbLargeRoom>());
    for (const auto& room : rooms) {
        // 20000 frames exceed the longest line (12568), so the noise fills every room, and the
        // equally long silence would bring any remainder to a tap.
        for (const float x : SeededNoise(20000, 3))
            room->ProcessSample(x);
        room->Reset();
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(room->ProcessSample(0.0), 0.0);
    }
    EXPECT_GT(DecayFrames(*rooms[2]), DecayFrames(*rooms[0]));
}

TEST(ReverbRooms, APreDelayMovesTheTapsAndLeavesTheSecondLineAlone)
{
    TReverbMediumRoom medium;
    for (const float x : SeededNoise(20000, 4))
        medium.ProcessSample(x);
    // A copy, taken before the change, to compare with afterwards.
    const TReverbFifo before = medium.LineB();
    const int delay = medium.GetDelay();
    medium.SetPreDelay(50);
    // The first line is 138 ms long without a pre-delay (6086 frames), so 50 ms more make 188.
    EXPECT_EQ(medium.LineA().Size(), medium.MsToFrames(188));
    EXPECT_EQ(medium.LineB().Size(), before.Size());
    TReverbFifo after = medium.LineB();
    TReverbFifo kept = before;
    for (int k = 1; k <= kept.Size(); ++k)
        ASSERT_EQ(after.Tap(k), kept.Tap(k)) << "the second line keeps its contents";
    EXPECT_EQ(medium.GetDelay(), delay) << "the medium room's nearest tap lies on the second line";

    TReverbSmallRoom small;
    const int smallDelay = small.GetDelay();
    small.SetPreDelay(50);
    EXPECT_EQ(small.Line().Size(), 5645 + small.MsToFrames(50));
    EXPECT_EQ(small.GetDelay(), smallDelay);
    // The same rate again changes nothing: the line keeps what it holds.
    small.ProcessSample(1.0);
    small.SetSampleRate(44100);
    TReverbFifo line = small.Line();
    // Tap 1 is the newest sample; a line built anew would hold 0 there.
    EXPECT_EQ(line.Tap(1), 1.0);
}

TEST(ReverbRooms, RoomsRunAtTheirRateAndAtOneFrameASecond)
{
    TReverbLargeRoom large;
    large.SetSampleRate(48000);
    EXPECT_EQ(large.Line().Size(), large.MsToFrames(285));
    EXPECT_EQ(large.Line().Size(), 13680);
    // A rate of 0 is held to 1, where 285 ms is just 0.285 of a frame; the alternating input
    // checks that such tiny lengths still give finite output.
    large.SetSampleRate(0);
    EXPECT_EQ(large.SampleRate(), 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(std::isfinite(large.ProcessSample(i % 2 ? 1.0 : -1.0)));
}
