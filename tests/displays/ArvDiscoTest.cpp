// The disco display's bands: their edges at low, common and high rates, the band a tone lights,
// and letters at rest in silence.
#include "displays/ArvDisco.h"

#include "DisplaySignals.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Feeds sample blocks straight into a disco engine, with no window, and reads back what each band
// holds. SetupBands turns the sample rate into bin edges, so it comes before the first Feed; Feed
// then updates the levels, and Brightness is read once levels have built up or died away. This
// constant exists for its initialiser, which registers a maker for the window when the program
// starts.
const bool discoTexts = RegisterTxrWindow("TDiscoForm", [] { return std::make_unique<TDiscoForm>(nullptr); });

TEST(DiscoBands, EdgesFollowTheRate)
{
    struct TCase {
        int Rate;
        std::array<int, TDiscoEngine::Bands + 1> Edges;
    };
    // An edge is a frequency times the transform length over the rate, rounded: 1000 Hz x 2048 /
    // 44100 = 46.4 gives 46. The 16000 row fits a length of 1024, where 1000 Hz gives 64.
    const TCase cases[] = {
        {44100, {0, 9, 14, 23, 33, 46, 93, 139, 232, 325, 464}},
        {16000, {0, 13, 19, 32, 45, 64, 128, 192, 320, 448, 640}},
        {192000, {0, 2, 3, 5, 7, 11, 21, 32, 53, 75, 107}},
    };
    for (const TCase& c : cases) {
        TDiscoEngine engine;
        engine.SetupBands(c.Rate);
        EXPECT_EQ(engine.Edges(), c.Edges) << c.Rate;
    }
}

TEST(DiscoBands, AKiloHertzLightsBandFiveAndSilenceRestsAt35)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::vector<TStereoSample> tone = SoxSynth(44100, 1, 2048, {"sine", "1000", "vol", "0.5"});
    ASSERT_FALSE(tone.empty());
    TDiscoEngine engine;
    engine.SetupBands(44100);
    for (int i = 0; i < 4; ++i)
        engine.Feed(tone.data(), int64_t(tone.size()));
    int loudest = 0;
    // The strict comparison leaves a tie with the lower band.
    for (int b = 1; b < TDiscoEngine::Bands; ++b)
        if (engine.Level(b) > engine.Level(loudest))
            loudest = b;
    EXPECT_EQ(loudest, 5) << "1 kHz lies in the band from 1 to 2 kHz";
    EXPECT_EQ(engine.Brightness(5), 255);
    const std::vector<TStereoSample> silence(2048, TStereoSample{0, 0});
    for (int second = 0; second < 20; ++second) {
        for (int i = 0; i < 20; ++i)
            engine.Feed(silence.data(), int64_t(silence.size()));
        engine.Tick();
    }
    for (int b = 0; b < TDiscoEngine::Bands; ++b)
        EXPECT_EQ(engine.Brightness(b), 35) << b;
}

TEST(DiscoBands, TheHighestRatesGiveEveryBandABin)
{
    // At 176.4 kHz and above neighbouring edges lie one bin apart; no band may be empty.
    const std::vector<TStereoSample> noise = SoxSynth(192000, 1, 2048, {"whitenoise"});
    if (noise.empty())
        GTEST_SKIP() << "sox not installed";
    TDiscoEngine engine;
    engine.SetupBands(192000);
    engine.Feed(noise.data(), int64_t(noise.size()));
    for (int b = 0; b < TDiscoEngine::Bands; ++b) {
        // A mean over no bins would be 0/0, which this check catches.
        EXPECT_TRUE(std::isfinite(engine.Level(b))) << b;
        EXPECT_GT(engine.Level(b), 0) << b;
    }
}

}   // namespace
