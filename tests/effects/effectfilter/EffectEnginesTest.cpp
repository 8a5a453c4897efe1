#include "controls/TxtRscAdapter.h"
#include "effects/deesser/ArvFilterDeEsserEngine.h"
#include "effects/equalizer/ArvEqualizer.h"
#include "effects/equalizer10/Equalizer10Presets.h"
#include "effects/expander/StereoExpander.h"
#include "effects/vibrato/VibratoTremolo.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "support/EngineRunsAtOnce.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t EngineTestFrames = 40000;

struct TEffectEngineCase {
    const char* Id;
    // Prepares the settings the effect is to run with; the profile a chain entry names (empty: the
    // current settings). Each row's settings change the sound.
    std::string (*Profile)();
};

std::string CurrentSettings() { return {}; }
std::string LastEqualizerPreset() { return EqualizerBuiltInNames().back(); }
std::string LastEqualizer10Preset()
{
    return Equalizer10BuiltInNames(TTxtRscAdapter(nullptr, "arvequalizer10.txr")).back();
}
std::string LastVibratoTremoloPreset()
{
    return TTxtRscAdapter(nullptr, "arvfiltervibratotremolo.txr").GetText(VibratoTremoloPresets.back().Key);
}
std::string LastDeEsserPreset()
{
    return TTxtRscAdapter(nullptr, "arvfilterdeesser.txr").GetText(DeEsserPresets.back().Key);
}
// A user profile of the expander's that widens the image.
std::string WideExpanderProfile()
{
    TCacheIniFile ini(ConfigFileName());
    WriteStereoExpanderValue(ini, "StereoExpanderFilter.Wide", 85);
    EXPECT_TRUE(ini.UpdateFile());
    return "Wide";
}

void PrintTo(const TEffectEngineCase& aCase, std::ostream* aOut) { *aOut << aCase.Id; }

// The same music-like stereo signal in a document of its own for every route.
struct TEngineTestSignal {
    std::vector<float> Left, Right;
    TEngineTestSignal()
    {
        const std::vector<float> both = MusicLikeStereo(EngineTestFrames, 44100);
        for (size_t i = 0; i + 1 < both.size(); i += 2) {
            Left.push_back(both[i]);
            Right.push_back(both[i + 1]);
        }
    }
};

// The track processor's route: the effect's window, never shown, set up as a chain entry's and
// run unattended over the whole document.
TTaskResult RunThroughHiddenWindow(const TEffectEngineCase& aCase, TFFTNoiseTestDocument& aDoc)
{
    std::string why;
    const std::unique_ptr<TFilterForm> form =
        CreateChainFilterForm(nullptr, aCase.Id, aCase.Profile(), 44100, true, &why);
    if (!form)
        return TTaskResult::Failed(why);
    form->Job.Store = &aDoc.Store();
    form->Job.RangeStart = 0;
    form->Job.RangeEnd = aDoc.Length() - 1;
    form->Job.DocumentLength = aDoc.Length();
    form->Job.Unattended = true;
    form->Execute();
    return form->RunResult();
}

// The engine over the whole document, reporting to Sink.
TTaskResult RunOverWholeDocument(const TFilterEngine& aEngine, TFFTNoiseTestDocument& aDoc, TProgressSink& aSink)
{
    TFilterRun run(aDoc.Store(), {0, aDoc.Length() - 1}, TChannelChoice{}, aSink);
    return aEngine(run);
}

class EffectEngine : public testing::TestWithParam<TEffectEngineCase> {
protected:
    EffectEngine() { std::filesystem::remove(ConfigFileName()); }
    ~EffectEngine() override { std::filesystem::remove(ConfigFileName()); }

    // Made as a batch makes it: on a thread that is not the window thread.
    TFilterEngine Make()
    {
        std::string why;
        TFilterEngine engine;
        const std::string profile = GetParam().Profile();
        std::thread([&] { engine = CreateFilterEngine(GetParam().Id, profile, 44100, true, &why); }).join();
        EXPECT_TRUE(engine) << why;
        return engine;
    }

    const TEngineTestSignal signal;
};

// Two runs of one engine at the same time on two threads write, bit for bit, what the effect's
// hidden window writes; each starts afresh, and the effect changed the sound.
TEST_P(EffectEngine, RunsOnThreadsAsItsHiddenWindowRuns)
{
    TFFTNoiseTestDocument windowed(signal.Left, signal.Right);
    ASSERT_EQ(RunThroughHiddenWindow(GetParam(), windowed), TTaskOutcome::Done);
    const TFilterEngine engine = Make();
    ASSERT_TRUE(engine);

    TFFTNoiseTestDocument first(signal.Left, signal.Right), second(signal.Left, signal.Right);
    for (const TTaskResult& result : RunEngineAtOnce(engine, {&first.Store(), &second.Store()}, EngineTestFrames))
        EXPECT_EQ(result, TTaskOutcome::Done) << result.Reason();
    const float changed = ExpectFramesOf(windowed.Store(), {&first.Store(), &second.Store()}, EngineTestFrames,
                                         signal.Left, signal.Right);
    EXPECT_GT(changed, 1e-3f) << "the comparison means something only when the effect changed the sound";
}

// A sink that says stop halfway cancels the run there.
TEST_P(EffectEngine, StopsWhenItsSinkSaysSo)
{
    const TFilterEngine engine = Make();
    ASSERT_TRUE(engine);
    TFFTNoiseTestDocument doc(signal.Left, signal.Right);
    TStopAtSink sink(EngineTestFrames / 2);
    std::optional<TTaskResult> result;
    std::thread([&] { result = RunOverWholeDocument(engine, doc, sink); }).join();
    EXPECT_EQ(*result, TTaskOutcome::Cancelled);
    EXPECT_LT(sink.Furthest, EngineTestFrames);
}

INSTANTIATE_TEST_SUITE_P(Table, EffectEngine,
                         testing::Values(TEffectEngineCase{"fiEqu10", LastEqualizer10Preset},
                                         TEffectEngineCase{"fiEqu", LastEqualizerPreset},
                                         TEffectEngineCase{"fiStereoExpander", WideExpanderProfile},
                                         TEffectEngineCase{"fiVibratoTremolo", LastVibratoTremoloPreset},
                                         TEffectEngineCase{"fiDynamic", CurrentSettings},
                                         TEffectEngineCase{"fiMultiBandDynamic", CurrentSettings},
                                         TEffectEngineCase{"fiEcho", CurrentSettings},
                                         TEffectEngineCase{"fiReverb", CurrentSettings},
                                         TEffectEngineCase{"fiDeEsser", LastDeEsserPreset}),
                         [](const auto& info) { return std::string(info.param.Id); });

}   // namespace
