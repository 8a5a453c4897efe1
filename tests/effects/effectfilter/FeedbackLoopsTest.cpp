#include "effects/echo/EchoProcessor.h"
#include "effects/reverb/ReverbProcessor.h"

#include "effects/reverb/Ringing.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

// The reverberation at its loudest, over the dry sound.
template <TReverbRoomKind Room, int Feedback>
std::unique_ptr<TEffectEngine> LoopReverb()
{
    auto reverb = std::make_unique<TReverbProcessor>();
    TReverbSettings s;
    s.Room = Room;
    s.Feedback = Feedback;
    s.ReverbVolume = 0;
    reverb->SetSettings(s);
    return reverb;
}

// Both lines fed back in full and heard at full level in both outputs.
template <TEchoMode Mode, int Delay1, int Delay2>
std::unique_ptr<TEffectEngine> LoopEcho()
{
    auto echo = std::make_unique<TEchoProcessor>();
    TEchoSettings s;
    s.Mode = Mode;
    s.Lines = {{{Delay1, 100, 0, 0}, {Delay2, 100, 0, 0}}};
    echo->SetSettings(s);
    return echo;
}

struct FeedbackLoopCase {
    const char* Name;
    std::unique_ptr<TEffectEngine> (*Make)();
    int Rate;
    int Seconds;
    // The peak the ringing stays below after its first second; the echoes pile up beyond full
    // scale long before the top of their feedback bars, as they always have.
    double Ceiling;
};

void PrintTo(const FeedbackLoopCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class FeedbackLoop : public testing::TestWithParam<FeedbackLoopCase> {};

// Every loop at the ends of its bars: the click's ringing stays bounded and has fallen to half
// its loudest by the end (a minute for a room; five for the echoes, whose chained lines swell for
// well over a minute before they fall).
TEST_P(FeedbackLoop, AClicksRingingStaysBoundedAndFalls)
{
    const FeedbackLoopCase& c = GetParam();
    const std::unique_ptr<TEffectEngine> engine = c.Make();
    engine->SetSampleRate(c.Rate);
    engine->SetStereo(true);
    engine->Reset();
    const TRinging r =
        RingOut([&](std::span<TStereoSample> aFrames) { engine->ProcessBlock(aFrames); }, c.Rate, c.Seconds);
    ASSERT_TRUE(r.Finite);
    EXPECT_LT(r.TailPeak, c.Ceiling);
    EXPECT_LT(r.LastSecondRms, r.LoudestSecondRms / 2) << "loudest " << r.LoudestSecondRms;
}

constexpr double FullScale = 1.0;
constexpr double Unbounded = 1e30;

INSTANTIATE_TEST_SUITE_P(
    Table, FeedbackLoop,
    testing::Values(
        FeedbackLoopCase{"Small0", LoopReverb<TReverbRoomKind::Small, 0>, 44100, 60, FullScale},
        FeedbackLoopCase{"Small50", LoopReverb<TReverbRoomKind::Small, 50>, 44100, 60, FullScale},
        FeedbackLoopCase{"Small90", LoopReverb<TReverbRoomKind::Small, 90>, 44100, 60, FullScale},
        FeedbackLoopCase{"Small95", LoopReverb<TReverbRoomKind::Small, 95>, 44100, 60, FullScale},
        FeedbackLoopCase{"Small100", LoopReverb<TReverbRoomKind::Small, 100>, 44100, 60, FullScale},
        FeedbackLoopCase{"Small100At22050", LoopReverb<TReverbRoomKind::Small, 100>, 22050, 60, FullScale},
        FeedbackLoopCase{"Medium0", LoopReverb<TReverbRoomKind::Medium, 0>, 44100, 60, FullScale},
        FeedbackLoopCase{"Medium50", LoopReverb<TReverbRoomKind::Medium, 50>, 44100, 60, FullScale},
        FeedbackLoopCase{"Medium90", LoopReverb<TReverbRoomKind::Medium, 90>, 44100, 60, FullScale},
        FeedbackLoopCase{"Medium95", LoopReverb<TReverbRoomKind::Medium, 95>, 44100, 60, FullScale},
        FeedbackLoopCase{"Medium100", LoopReverb<TReverbRoomKind::Medium, 100>, 44100, 60, FullScale},
        FeedbackLoopCase{"Large0", LoopReverb<TReverbRoomKind::Large, 0>, 44100, 60, FullScale},
        FeedbackLoopCase{"Large50", LoopReverb<TReverbRoomKind::Large, 50>, 44100, 60, FullScale},
        FeedbackLoopCase{"Large90", LoopReverb<TReverbRoomKind::Large, 90>, 44100, 60, FullScale},
        FeedbackLoopCase{"Large95", LoopReverb<TReverbRoomKind::Large, 95>, 44100, 60, FullScale},
        FeedbackLoopCase{"Large100", LoopReverb<TReverbRoomKind::Large, 100>, 44100, 60, FullScale},
        FeedbackLoopCase{"EchoNormalLongest", LoopEcho<TEchoMode::Normal, 1000, 1000>, 8000, 300, Unbounded},
        FeedbackLoopCase{"EchoLinkLongest", LoopEcho<TEchoMode::Link, 1000, 1000>, 8000, 300, Unbounded},
        FeedbackLoopCase{"EchoLinkShortest", LoopEcho<TEchoMode::Link, 0, 0>, 8000, 300, Unbounded},
        FeedbackLoopCase{"EchoStereoShortAndLong", LoopEcho<TEchoMode::Stereo, 0, 1000>, 8000, 300, Unbounded}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}   // namespace
