#include "filters/catalogue/ArvFilterProcessBlock.h"

#include "filters/catalogue/ArvFilter.h"
#include "filters/limiter/ArvFilterLimiter.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "filters/plugin/TestFilterPlugins.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<TStereoSample> Frames(int aCount)
{
    const std::vector<float> x = SeededNoise(aCount, 7, 0.5f);
    std::vector<TStereoSample> f;
    for (const float v : x)
        f.push_back({v, -v});
    return f;
}

bool Same(const std::vector<TStereoSample>& aA, const std::vector<TStereoSample>& aB)
{
    return std::equal(aA.begin(), aA.end(), aB.begin(), aB.end(),
                      [](TStereoSample a, TStereoSample b) { return a.Left == b.Left && a.Right == b.Right; });
}

// Filter ids in any case make the built-in live filters this version has; other ids that are no
// live filter, and names of nothing, make none.
TEST(RealTimeFilters, IdsAreMatchedWhateverTheirCase)
{
    const std::unique_ptr<TFilterForm> limiter = CreateRealTimeFilter(nullptr, "FILIMITER", 48000, true);
    ASSERT_NE(dynamic_cast<TLimiterFilterForm*>(limiter.get()), nullptr);
    EXPECT_EQ(limiter->SampleRate(), 48000);
    int32_t latency = -1;
    EXPECT_TRUE(BeginRealTimeFilter(limiter.get(), latency));
    EXPECT_EQ(latency, 0);
    EXPECT_TRUE(BeginRealTimeFilter(limiter.get(), latency)) << "a second start resets it again";
    for (const char* name : {"fiEqu10", "fiEcho", "no such filter"})
        EXPECT_EQ(CreateRealTimeFilter(nullptr, name, 44100, true), nullptr) << name;
    EXPECT_FALSE(ShowRealTimeFilterSetup(nullptr));
}

// A live plug-in, found by its short name, begins and ends processing around its blocks and
// reports its delay; one that cannot run live refuses all three and leaves the frames alone.
TEST(RealTimeFilters, PluginsRunLiveOnlyWhenTheyCan)
{
    const std::unique_ptr<TFilterForm> riaa = CreateRealTimeFilter(nullptr, "RIAA", 44100, true);
    ASSERT_NE(dynamic_cast<TPluginFilterForm*>(riaa.get()), nullptr);
    int32_t latency = -1;
    EXPECT_TRUE(BeginRealTimeFilter(riaa.get(), latency));
    EXPECT_EQ(latency, 0);
    std::vector<TStereoSample> frames = Frames(512);
    EXPECT_TRUE(ProcessRealTimeFilterBlock(riaa.get(), frames));
    EXPECT_FALSE(Same(frames, Frames(512)));
    EXPECT_TRUE(EndRealTimeFilter(riaa.get()));

    const std::unique_ptr<TFilterForm> delay = CreatePluginFilterForm(nullptr, InstallTestPlugin("testdelay"));
    ASSERT_NE(delay, nullptr);
    EXPECT_TRUE(BeginRealTimeFilter(delay.get(), latency));
    EXPECT_EQ(latency, 100);

    const std::unique_ptr<TFilterForm> offline = CreatePluginFilterForm(nullptr, InstallTestPlugin("testnormalise"));
    ASSERT_NE(offline, nullptr);
    EXPECT_FALSE(BeginRealTimeFilter(offline.get(), latency));
    EXPECT_EQ(latency, 0);
    frames = Frames(512);
    EXPECT_FALSE(ProcessRealTimeFilterBlock(offline.get(), frames));
    EXPECT_TRUE(Same(frames, Frames(512)));
    EXPECT_FALSE(EndRealTimeFilter(offline.get()));
}

}   // namespace
