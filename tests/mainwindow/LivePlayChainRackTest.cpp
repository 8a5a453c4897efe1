// The rack's place at the end of the play chain: what is no number reaches its effects as
// silence, a mono document reaches them as one channel, and its effects join and leave the chain
// while it runs.
#include "mainwindow/LivePlayChain.h"

#include "effects/rack/ArvMainEffects.h"
#include "foundation/ArvCfg.h"
#include "support/StandInEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ChainLimiterRow = 8;
constexpr int ChainNoiseRow = 10;

struct LivePlayChainRack : testing::Test {
    LivePlayChainRack()
    {
        std::filesystem::remove(ConfigFileName());
        rack->Rack().SetFrequency(44100);
        rack->SetEffectState(ChainLimiterRow, 1, 0);
        rack->SetEffectState(ChainNoiseRow, 1, 0);
    }
    ~LivePlayChainRack() override { std::filesystem::remove(ConfigFileName()); }
    static std::vector<TStereoSample> Tone(size_t aFrames, float aRight)
    {
        std::vector<TStereoSample> frames(aFrames);
        for (size_t i = 0; i < frames.size(); ++i) {
            const float x = float(0.9 * std::sin(0.03 * double(i)));
            frames[i] = {x, aRight * x};
        }
        return frames;
    }
    std::unique_ptr<TEffectsForm> rack = std::make_unique<TEffectsForm>(nullptr);
    TLivePlayChain chain;
};

// A block with what is no number leaves the effects, their memory included, with numbers only.
TEST_F(LivePlayChainRack, WhatIsNoNumberReachesTheEffectsAsSilence)
{
    chain.BeginEffects(*rack, 4096);
    EXPECT_EQ(chain.Latency(), rack->Rack().GetSampleDelay());
    std::vector<TStereoSample> frames = Tone(4096, -1.0f);
    frames[100] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    frames[2000].Right = -std::numeric_limits<float>::infinity();
    std::string why;
    for (int block = 0; block < 8; ++block) {
        ASSERT_TRUE(chain.Process(frames, why)) << why;
        for (const TStereoSample& frame : frames)
            ASSERT_TRUE(std::isfinite(frame.Left) && std::isfinite(frame.Right)) << "block " << block;
        frames = Tone(4096, -1.0f);
    }
}

// A mono document reaches the effects as one channel and leaves them the same on both sides,
// as the effects make it of that channel alone.
TEST_F(LivePlayChainRack, AMonoDocumentReachesTheEffectsAsOneChannel)
{
    rack->Rack().SetStereo(false);
    chain.SetStereo(false);
    chain.BeginEffects(*rack, 4096);
    std::vector<TStereoSample> frames = Tone(4096, 0.25f);   // a right side that is not heard
    std::vector<float> mono(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        mono[i] = frames[i].Left;
    std::string why;
    ASSERT_TRUE(chain.Process(frames, why)) << why;
    rack->Rack().ResetEffects();
    rack->Rack().ProcessMonoBlock(mono);
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].Left, mono[i]) << "frame " << i;
        ASSERT_EQ(frames[i].Right, mono[i]) << "frame " << i;
    }
}

// A rack with nothing on passes the blocks as they are and delays nothing. An effect switched on
// while the chain runs joins it at the next block, reset once before it, with its delay; a rack
// that closes is passed over, and its delay leaves the chain's.
TEST_F(LivePlayChainRack, EffectsJoinAndLeaveARunningChain)
{
    const TStandInRegistration echo("fiEcho");
    rack->SetEffectState(ChainLimiterRow, 0, 0);
    rack->SetEffectState(ChainNoiseRow, 0, 0);
    chain.BeginEffects(*rack, 4096);
    EXPECT_EQ(chain.Latency(), 0);
    const std::vector<TStereoSample> tone = Tone(256, 1.0f);
    const auto passes = [&](float aGain) {
        std::vector<TStereoSample> frames = tone;
        std::string why;
        EXPECT_TRUE(chain.Process(frames, why)) << why;
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].Left != tone[i].Left * aGain || frames[i].Right != tone[i].Right * aGain)
                return false;
        return true;
    };
    EXPECT_TRUE(passes(1.0f));

    ASSERT_TRUE(rack->SetEffectState(TEffectsRack::EchoRow, 1, 0));
    ASSERT_TRUE(echo.Seen);
    EXPECT_EQ(chain.Latency(), echo.Seen->Delay);
    echo.Seen->Calls.clear();
    EXPECT_TRUE(passes(echo.Seen->Gain));
    EXPECT_TRUE(passes(echo.Seen->Gain));
    EXPECT_EQ(echo.Seen->Calls, std::vector<std::string>{"ResetRealTime"}) << "reset before its first block only";

    rack->Rack().SetClosing(true);
    EXPECT_EQ(chain.Latency(), 0);
    EXPECT_TRUE(passes(1.0f));
}

}   // namespace
