#include "platform/PcmInput.h"

#include "support/AlsaTestConfig.h"
#include "support/SoundTestServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::vector<std::byte> Pattern(size_t aCount)
{
    std::vector<std::byte> bytes(aCount);
    for (size_t i = 0; i < aCount; ++i)
        bytes[i] = std::byte(i * 37 + i / 251);
    return bytes;
}

// Reads one block, giving the device a little time to capture it.
bool ReadSoon(TPcmInput& aPcm, std::span<std::byte> aDest)
{
    for (int tries = 0; tries < 400; ++tries) {
        if (aPcm.Read(aDest))
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

}   // namespace

TEST(PcmInput, CapturesTheDevicesBytesInOrderAcrossTheRing)
{
    // A device that keeps real time: one that captures at once would overwrite what was not read.
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    TAlsaTestConfig config;
    const std::string file = config.File("in.raw");
    const std::vector<std::byte> signal = Pattern(2 * 44100 * 4);   // two seconds at 44.1 kHz, 16-bit stereo
    WriteFileBytes(file, std::string(reinterpret_cast<const char*>(signal.data()), signal.size()));
    config.Use(TAlsaTestConfig::DefaultReadsFile(file));

    TPcmInput::TError err = TPcmInput::TError::None;
    std::string why;
    // Half a second of ring: a reader that a busy machine holds up longer than that loses sound,
    // which is an overrun, not what this test looks at.
    constexpr int64_t Ring = 22050;
    const auto pcm = TPcmInput::Open("default", {44100, 2, 16}, 441, Ring, err, why);
    ASSERT_TRUE(pcm) << why;
    EXPECT_EQ(pcm->RingFrames(), Ring);
    std::vector<std::byte> block(1000 * 4);
    EXPECT_FALSE(pcm->Read(block)) << "nothing is captured before the start";
    ASSERT_TRUE(pcm->Begin());

    // Blocks that do not divide the ring, past its end several times.
    for (size_t at = 0; at + block.size() <= signal.size(); at += block.size()) {
        ASSERT_TRUE(ReadSoon(*pcm, block)) << "at byte " << at;
        ASSERT_TRUE(std::equal(block.begin(), block.end(), signal.begin() + std::ptrdiff_t(at)))
            << "at byte " << at << " (" << pcm->Overruns() << " overruns)";
    }
    EXPECT_EQ(pcm->ReadFrames(), 88000);
    EXPECT_GE(pcm->CapturedFrames(), pcm->ReadFrames());

    // The newest frames sit just before the device's capture position.
    std::vector<std::byte> newest(100 * 4);
    ASSERT_TRUE(pcm->Newest(newest));
    std::vector<std::byte> overRing((Ring + 1) * 4);
    EXPECT_FALSE(pcm->Newest(overRing)) << "more than the ring holds";
    std::vector<std::byte> odd(7);
    EXPECT_FALSE(pcm->Read(odd)) << "only whole frames";
    EXPECT_EQ(pcm->LastError(), TPcmInput::TError::None) << pcm->LastErrorText();
}

TEST(PcmInput, UnknownDeviceIsRefusedWithTheLibrarysReason)
{
    TAlsaTestConfig config;
    config.Use(TAlsaTestConfig::DefaultDiscards());
    TPcmInput::TError err = TPcmInput::TError::None;
    std::string why;
    EXPECT_EQ(TPcmInput::Open("arv_no_such_device", {44100, 2, 16}, 441, 4410, err, why), nullptr);
    EXPECT_EQ(err, TPcmInput::TError::NoDevice);
    EXPECT_FALSE(why.empty());
}

// A device that captures faster than the owner reads fills the ring and then runs over: the newest
// sound goes over the oldest unread, which is counted once, however long it lasts, and the
// capture count goes on.
TEST(PcmInput, OverrunsAreCountedAndCapturingGoesOn)
{
    TAlsaTestConfig config;
    config.Use(TAlsaTestConfig::DefaultDiscards());   // captures endless silence at once
    TPcmInput::TError err = TPcmInput::TError::None;
    std::string why;
    const auto pcm = TPcmInput::Open("default", {44100, 2, 16}, 441, 4410, err, why);
    ASSERT_TRUE(pcm) << why;
    ASSERT_TRUE(pcm->Begin());
    EXPECT_EQ(pcm->Overruns(), 0);
    EXPECT_EQ(pcm->CapturedFrames(), 4410) << "a ring at a time";
    EXPECT_EQ(pcm->Overruns(), 0) << "full, but nothing lost yet";
    EXPECT_EQ(pcm->CapturedFrames(), 2 * 4410);
    EXPECT_EQ(pcm->Overruns(), 1);
    EXPECT_EQ(pcm->CapturedFrames(), 3 * 4410);
    EXPECT_EQ(pcm->Overruns(), 1) << "one overrun while it lasts";

    std::vector<std::byte> block(441 * 4);
    EXPECT_TRUE(pcm->Read(block));
    EXPECT_EQ(pcm->ReadFrames(), 3 * 4410 + 441) << "the oldest frames still there come first";
    EXPECT_EQ(pcm->Overruns(), 1);
    EXPECT_EQ(pcm->CapturedFrames(), 5 * 4410);
    EXPECT_EQ(pcm->Overruns(), 2) << "the next one once the ring was full again";

    ASSERT_TRUE(pcm->Begin());
    EXPECT_EQ(pcm->Overruns(), 0) << "a new start counts afresh";
}
