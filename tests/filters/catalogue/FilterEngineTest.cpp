#include "filters/catalogue/ArvFilter.h"

#include "filterengines/catalogue/BuiltInFilterEngines.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftnoise/ArvFilterFFTNoise.h"
#include "foundation/ArvCfg.h"
#include "samplestore/WavTmp.h"
#include "support/Clicks.h"
#include "support/CountingSink.h"
#include "support/Signals.h"
#include "support/TaskResultPrinter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int32_t EngineRate = 44100;
constexpr int64_t EngineFrames = EngineRate;

// A stereo recording with what each filter works on: music, a DC offset, clicks, a drop-out of
// digital silence, a stuck value and a loud stretch.
std::vector<TStereoSample> EngineDocument()
{
    const std::vector<float> music = MusicLikeStereo(EngineFrames, EngineRate);
    std::vector<float> left(static_cast<size_t>(EngineFrames)), right(left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = music[2 * i] + 0.05f;
        right[i] = music[2 * i + 1] * (i > left.size() / 2 ? 3.0f : 1.0f);
    }
    for (const TDisturbance& click : SpreadDisturbances(EngineFrames, 4, 1, EngineRate, 7)) {
        Inject(left, click, EngineRate, 11);
        Inject(right, click, EngineRate, 13);
    }
    std::fill_n(left.begin() + EngineFrames / 3, 300, 0.0f);
    // Too short for the gap filter's default window.
    std::fill_n(right.begin() + 2 * EngineFrames / 3, 100, 0.25f);
    std::vector<TStereoSample> frames(static_cast<size_t>(EngineFrames));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = {left[i], right[i]};
    return frames;
}

class TEngineStore {
public:
    explicit TEngineStore(const std::vector<TStereoSample>& aFrames)
    {
        EXPECT_TRUE(store.Open("", nullptr, false));
        for (size_t i = 0; i < aFrames.size(); ++i)
            store.PutFrame(int64_t(i), aFrames[i]);
    }
    TWavTmp& Store() { return store; }
    std::vector<TStereoSample> Frames()
    {
        std::vector<TStereoSample> frames(static_cast<size_t>(EngineFrames));
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = store.GetFrame(int64_t(i));
        return frames;
    }

private:
    TWavTmp store;
};

bool SameBits(const std::vector<TStereoSample>& aA, const std::vector<TStereoSample>& aB)
{
    return aA.size() == aB.size() && std::memcmp(aA.data(), aB.data(), aA.size() * sizeof(TStereoSample)) == 0;
}

// The filter window run unattended over the whole store, hidden, as a track's chain runs it.
TTaskResult RunHiddenWindow(TFilterForm& aForm, TWavTmp& aStore)
{
    TFilterForm::TJob& job = aForm.Job;
    job.Store = &aStore;
    job.RangeStart = 0;
    job.RangeEnd = EngineFrames - 1;
    job.DocumentLength = EngineFrames;
    job.Unattended = true;
    if (aForm.Execute())
        return TTaskResult::Done();
    return aForm.Cancelled() ? TTaskResult::Cancelled() : aForm.RunResult();
}

// The engine run on a thread of its own over the whole store.
std::thread RunEngineOnThread(const TFilterEngine& aEngine, TWavTmp& aStore, TCountingSink& aSink, TTaskResult& aResult)
{
    return std::thread([&aEngine, &aStore, &aSink, &aResult] {
        TFilterRun run(aStore, {0, EngineFrames - 1}, {true, {true, true}}, aSink);
        aResult = aEngine(run);
    });
}

// The batch's way: the engine made on a thread that is not the window thread.
TFilterEngine MakeEngineOnThread(const std::string& aId, const std::string& aProfile, std::string& aWhy)
{
    TFilterEngine engine;
    std::thread([&] { engine = CreateFilterEngine(aId, aProfile, EngineRate, true, &aWhy); }).join();
    return engine;
}

// The noise-profile filter's engine from the registry on such a thread, drawing its blocks from the
// generator that Form's next run draws from.
TFilterEngine FFTNoiseEngineOnThread(const TFilterForm& aForm, const std::string& aProfile)
{
    const std::mt19937 generator = dynamic_cast<const TFFTNoiseFilterForm&>(aForm).Engine().Profiler().Generator();
    TFilterEngine engine;
    std::thread([&] { engine = FFTNoiseRegistryEngine(aProfile, EngineRate, generator); }).join();
    return engine;
}

struct TEngineCase {
    const char* Id;
    const char* Section;
    const char* Strong;   // the keys of a user profile that changes the result
    // The filter samples at random: its engine draws what the window beside it draws.
    bool Random = false;
};

void PrintTo(const TEngineCase& aCase, std::ostream* aOut) { *aOut << aCase.Id; }

const TEngineCase EngineCases[] = {
    {"fiClickPop", "ClickFilter", "ExtractClicks=1"},
    {"fiGap", "GapFilter", "MinGapWidth=10"},
    {"fiDCOffs", "DCOffsetFilter", "Frequency=100"},
    // Frequencies between two that the window's fields of tenths of a kHz show.
    {"fiFFTNoise", "FFTNoiseFilter",
     "ExtractNoise=1\nProfileLoFrequency=5050\nProfileHiFrequency=5080\nNoChangeLoFrequency=1234\n"
     "InterpolationFrequency=4321",
     true},
    {"fiFFTDNR", "FFTDNRFilter", "ExtractNoise=1"},
    {"fiDNR", "DNRFilter", "Filtergrad=20\nTriggerLevel=400"},
    {"fiLoPass", "LowPassFilter", "FrequencyHi=1000"},
    {"fiHiPass", "HighPassFilter", "FrequencyLo=2000"},
    {"fiBandPass", "BandPassFilter", "FrequencyLo=500\nFrequencyHi=2000"},
    {"fiBandStop", "BandStopFilter", "FrequencyLo=500\nFrequencyHi=2000"},
    {"fiRumpel", "RumblingFilter", "Frequency=300"},
    {"fiNotch", "NotchFilter", "LoFrequency=100\nHiFrequency=150\nHarmonics=5"},
    {"fiLimiter", "LimiterFilter", "Limit=20"},
};

class FilterEngines : public testing::TestWithParam<TEngineCase> {
protected:
    void SetUp() override
    {
        // Only the profile: every filter's own settings are its defaults.
        WriteFileBytes(ConfigFileName(),
                       std::string("[") + GetParam().Section + ".Strong]\n" + GetParam().Strong + "\n");
    }

    const std::vector<TStereoSample> original = EngineDocument();
};

// Each profile through the hidden window and through the engine on a worker thread: the same
// frames to the bit. The two profiles' engines run at once.
TEST_P(FilterEngines, RunWithoutTheirWindowAsTheWindowRunsUnattended)
{
    const TEngineCase& c = GetParam();
    struct TRoute {
        TRoute(std::string aProfile, const std::vector<TStereoSample>& aFrames)
            : Profile(std::move(aProfile)), Windowed(aFrames), Threaded(aFrames)
        {
        }
        std::string Profile;
        std::unique_ptr<TFilterForm> Form;
        TFilterEngine Engine;
        TEngineStore Windowed, Threaded;
        TCountingSink Sink;
        TTaskResult Result = TTaskResult::Failed("not run");
    };
    std::vector<std::unique_ptr<TRoute>> routes;
    for (const char* profile : {"", "Strong"}) {
        auto route = std::make_unique<TRoute>(profile, original);
        std::string why;
        route->Form = CreateChainFilterForm(nullptr, c.Id, profile, EngineRate, true, &why);
        ASSERT_TRUE(route->Form) << why;
        route->Engine =
            c.Random ? FFTNoiseEngineOnThread(*route->Form, profile) : MakeEngineOnThread(c.Id, profile, why);
        ASSERT_TRUE(route->Engine) << why;
        routes.push_back(std::move(route));
    }
    std::vector<std::thread> threads;
    for (const auto& route : routes)
        threads.push_back(RunEngineOnThread(route->Engine, route->Threaded.Store(), route->Sink, route->Result));
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& route : routes) {
        SCOPED_TRACE(c.Id + std::string(" profile \"") + route->Profile + "\"");
        EXPECT_EQ(RunHiddenWindow(*route->Form, route->Windowed.Store()), TTaskOutcome::Done);
        EXPECT_EQ(route->Result, TTaskOutcome::Done) << testing::PrintToString(route->Result);
        EXPECT_GT(route->Sink.Reports, 0);
        const std::vector<TStereoSample> windowed = route->Windowed.Frames();
        EXPECT_TRUE(SameBits(windowed, route->Threaded.Frames()));
        EXPECT_FALSE(SameBits(windowed, original)) << "the filter changed nothing";
    }
    EXPECT_FALSE(SameBits(routes[0]->Threaded.Frames(), routes[1]->Threaded.Frames())) << "the profile was ignored";
}

// A run is no longer than its first report when the sink says stop; the engine can run again.
TEST_P(FilterEngines, StopWhenTheSinkSaysSo)
{
    const TFilterEngine engine = CreateFilterEngine(GetParam().Id, "", EngineRate, true);
    ASSERT_TRUE(engine);
    TEngineStore store(original);
    TCountingSink stop(1);
    TTaskResult result = TTaskResult::Done();
    RunEngineOnThread(engine, store.Store(), stop, result).join();
    EXPECT_EQ(result, TTaskOutcome::Cancelled) << testing::PrintToString(result);
    EXPECT_EQ(stop.Reports, 1);
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, FilterEngines, testing::ValuesIn(EngineCases),
                         [](const testing::TestParamInfo<TEngineCase>& aInfo) { return std::string(aInfo.param.Id); });

// A filter window of the tests' own that has no engine.
class TWindowOnlyFilter final : public TFilterForm {
public:
    explicit TWindowOnlyFilter(QWidget* aOwner) : TFilterForm(aOwner) {}
    void LoadSettings(const TCustomIniReader&, const std::string&) override {}
    void SaveSettings(TCustomIniFile&, const std::string&) override {}
    std::string GetSectionName() const override { return "WindowOnlyFilter"; }
};

TEST(FilterEngineCatalogue, NoEngineForAnUnknownNameOrAFilterThatNeedsItsWindow)
{
    std::string why;
    EXPECT_FALSE(CreateFilterEngine("fiNothing", "", EngineRate, true, &why));
    EXPECT_NE(why.find("fiNothing"), std::string::npos) << why;

    const TEffectMakers* before = RegisteredEffect("fiEcho");
    const TEffectMakers previous = before ? *before : TEffectMakers{};
    RegisterEffect("fiEcho", {[](QWidget* aOwner) { return std::make_unique<TWindowOnlyFilter>(aOwner); }, {}});
    why.clear();
    EXPECT_FALSE(CreateFilterEngine("fiEcho", "", EngineRate, true, &why));
    RegisterEffect("fiEcho", previous);
    EXPECT_NE(why.find("without its window"), std::string::npos) << why;
}

}   // namespace
