#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxSpinEdit.h"
#include "effects/deesser/ArvFilterDeEsser.h"
#include "effects/deesser/ArvFilterDeEsserEngine.h"
#include "effects/dynamics/ArvDynamicProcessor.h"
#include "effects/dynamics/ArvFilterDynamicRun.h"
#include "effects/echo/ArvEchoProcessor.h"
#include "effects/equalizer/ArvEqualizer.h"
#include "effects/equalizer/EqualizerFilterRun.h"
#include "effects/equalizer10/ArvEqualizer10.h"
#include "effects/equalizer10/Equalizer10Presets.h"
#include "effects/expander/ArvFilterStereoExpander.h"
#include "effects/expander/StereoExpander.h"
#include "effects/multiband/MultiBandDynamicCompressor.h"
#include "effects/multiband/MultiBandDynamicCompressorDialog.h"
#include "effects/reverb/ArvReverbProcessor.h"
#include "effects/vibrato/ArvFilterVibratoTremolo.h"
#include "effects/vibrato/VibratoTremolo.h"
#include "filterengines/catalogue/FilterEngineRegistry.h"
#include "filterengines/fftdnr/ArvFilterFFTDNREngine.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/ArvFilterProcessBlock.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftdnr/ArvFilterFFTDNR.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "support/EditedLive.h"
#include "support/EngineRunsAtOnce.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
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

// The effect as its window ran it before the chain held an engine of its own.
struct LiveReference {
    // Stereo blocks at 44.1 kHz from a fresh start.
    std::function<void(std::span<TStereoSample> aFrames)> Process;
    // The user changes a control in the window; the reference takes what the window shows.
    std::function<void(QWidget& aWindow)> Edit;
};

// The live engine the registry makes runs exactly as the effect's window used to run it: the
// same frames out, bit for bit, as the effect's own engine given the same settings, rate and
// blocks. An edit in its window while it runs is taken at the next block, as the window's own
// engine took it; closing the window leaves the effect running.
struct EditedLiveCase {
    const char* Name;
    const char* Id;
    const char* Settings;   // the settings file's text
    LiveReference (*MakeReference)();
};

void PrintTo(const EditedLiveCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class EditedLiveEngine : public testing::TestWithParam<EditedLiveCase> {
protected:
    EditedLiveEngine() { WriteFileBytes(ConfigFileName(), GetParam().Settings); }
    ~EditedLiveEngine() override { std::filesystem::remove(ConfigFileName()); }
};

TEST_P(EditedLiveEngine, RunsAsTheWindowDidAndTakesItsEditsAtTheNextBlock)
{
    const EditedLiveCase& c = GetParam();
    const TEditedLive edited = EditedLive(c.Id);
    ASSERT_NE(edited.Engine, nullptr);
    const TFilterEngineEntry* entry = RegisteredFilterEngine(c.Id);
    ASSERT_TRUE(entry && entry->MakeLive);
    const std::unique_ptr<TLiveEngine> bare = entry->MakeLive("");
    for (TLiveEngine* engine : {edited.Engine.get(), bare.get()}) {
        engine->SetSampleRate(44100);
        engine->SetStereo(true);
        engine->ResetRealTime();
    }
    const LiveReference reference = c.MakeReference();
    edited.Editor->Window().show();

    const std::vector<float> l = SeededNoise(44100, 5, 0.5f), r = SeededNoise(44100, 6, 0.5f);
    std::vector<TStereoSample> in(l.size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = {l[i], r[i]};
    std::vector<TStereoSample> heard = in, unedited = in, expected = in;
    constexpr size_t Block = 441, EditedBlock = 40;
    for (size_t at = 0, block = 0; at < in.size(); at += Block, ++block) {
        if (block == EditedBlock)
            reference.Edit(edited.Editor->Window());
        if (block == EditedBlock + 10)
            edited.Editor->Window().close();
        const size_t n = std::min(Block, in.size() - at);
        edited.Engine->ProcessBlock(std::span(heard).subspan(at, n));
        bare->ProcessBlock(std::span(unedited).subspan(at, n));
        reference.Process(std::span(expected).subspan(at, n));
    }
    const auto same = [](TStereoSample a, TStereoSample b) { return a.Left == b.Left && a.Right == b.Right; };
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin(), same));
    EXPECT_TRUE(std::equal(unedited.begin(), unedited.begin() + EditedBlock * Block, expected.begin(), same));
    EXPECT_FALSE(std::equal(unedited.begin(), unedited.end(), expected.begin(), same)) << "the edit was heard";
}

// An effect engine that reads its settings from Section, with the edit its window's bar makes.
template <class TProcessor>
LiveReference EffectReference(const char* aSection, void (*aEdit)(QWidget& aWindow, TProcessor& aReference))
{
    const auto processor = std::make_shared<TProcessor>();
    processor->ReadSettings(TIniFile(ConfigFileName()), aSection);
    processor->SetSampleRate(44100);
    processor->SetStereo(true);
    processor->Reset();
    return {[processor](std::span<TStereoSample> aFrames) { processor->ProcessBlock(aFrames); },
            [processor, aEdit](QWidget& aWindow) { aEdit(aWindow, *processor); }};
}

LiveReference ReverbReference()
{
    return EffectReference<TReverbProcessor>("Reverb", [](QWidget& aWindow, TReverbProcessor& aReference) {
        auto& window = dynamic_cast<TReverbProcessorForm&>(aWindow);
        QTest::keyClick(window.FeedBackTrackBar, Qt::Key_PageUp);
        aReference.SetSettings(window.SettingsFromControls());
    });
}

LiveReference EchoReference()
{
    return EffectReference<TEchoProcessor>("EchoProcessor", [](QWidget& aWindow, TEchoProcessor& aReference) {
        auto& window = dynamic_cast<TEchoProcessorForm&>(aWindow);
        QTest::keyClick(window.FeedbackTrackBar[0], Qt::Key_PageUp);
        aReference.SetSettings(window.Processor().Settings());
    });
}

LiveReference DynamicReference()
{
    const auto compressor = std::make_shared<TDynamicCompressor>();
    compressor->SetSettings(ReadDynamicProfile(""));
    compressor->SetSampleRate(44100);
    compressor->Stereo = true;
    compressor->ResetRealTime();
    return {[compressor](std::span<TStereoSample> aFrames) { compressor->ProcessBlock(aFrames); },
            [compressor](QWidget& aWindow) {
                auto& window = dynamic_cast<TDynamicProcessorForm&>(aWindow);
                QTest::keyClick(window.coBoxMode, Qt::Key_Down);
                compressor->SetSettings(window.SettingsFromControls());
            }};
}

LiveReference StereoExpanderReference()
{
    const auto expander = std::make_shared<TStereoExpander>();
    expander->SetPosition(ReadStereoExpanderValue(TIniFile(ConfigFileName()), "StereoExpanderFilter"));
    return {[expander](std::span<TStereoSample> aFrames) { expander->ProcessBlock(aFrames); },
            [expander](QWidget& aWindow) {
                auto& window = dynamic_cast<TStereoExpanderFilter&>(aWindow);
                QTest::keyClick(window.TrackBar, Qt::Key_PageUp);
                expander->SetPosition(window.TrackBar->value(), window.TrackBar->maximum());
            }};
}

// Each change of a control set the effect up anew.
LiveReference VibratoTremoloReference()
{
    const auto effect = std::make_shared<TVibratoTremolo>();
    effect->SetSettings(ReadVibratoTremoloSettings(TIniFile(ConfigFileName()), "VibratoTremoloFilter"));
    effect->SetSampleRate(44100);
    effect->Setup();
    return {[effect](std::span<TStereoSample> aFrames) { effect->ProcessBlock(aFrames); },
            [effect](QWidget& aWindow) {
                auto& window = dynamic_cast<TVibratoTremoloFilterForm&>(aWindow);
                QTest::keyClick(window.sedTremoloDepth, Qt::Key_Up);
                effect->SetSettings(window.SettingsFromControls());
                effect->Setup();
            }};
}

LiveReference DeEsserReference()
{
    const auto deEsser = std::make_shared<TDeEsserFilterEngine>();
    deEsser->Apply(ReadDeEsserSettings(TIniFile(ConfigFileName()), "DeHissFilter"));
    deEsser->SetStereo(true);
    deEsser->SetSampleRate(44100);
    deEsser->Reset();
    return {[deEsser](std::span<TStereoSample> aFrames) { deEsser->ProcessBlock(aFrames); },
            [deEsser](QWidget& aWindow) {
                auto& window = dynamic_cast<TDeEsserFilterForm&>(aWindow);
                QTest::keyClick(window.DepthTrackBar, Qt::Key_PageUp);
                deEsser->Apply(window.SettingsFromControls());
            }};
}

// An equalizer engine that SetUp gives its settings, at 44.1 kHz in stereo. The equalizers load
// their settings again once their window first shows; Edit does what the window did to its own
// engine then, and when its button raised every point.
template <class TEngine>
LiveReference EqualizerReference(void (*aSetUp)(TEngine& aEngine), void (*aEdit)(QWidget& aWindow, TEngine& aReference))
{
    const auto engine = std::make_shared<TEngine>();
    aSetUp(*engine);
    engine->SetSampleRate(44100);
    engine->SetStereo(true);
    engine->ResetRealTime();
    return {[engine](std::span<TStereoSample> aFrames) { engine->ProcessBlock(aFrames); },
            [engine, aEdit](QWidget& aWindow) { aEdit(aWindow, *engine); }};
}

LiveReference GraphicEqualizerReference()
{
    return EqualizerReference<TEqualizerEngine>(
        [](TEqualizerEngine& aEngine) { aEngine.SetCfg(EqualizerPresetCfg("", 44100)); },
        [](QWidget& aWindow, TEqualizerEngine& aReference) {
            auto& window = dynamic_cast<TEqualizerForm&>(aWindow);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.cboxPreset->count() > 0; }));
            aReference.SetCfg(window.Cfg());
            QTest::mouseClick(window.BtnMax, Qt::LeftButton);
            aReference.SetPoints(window.Cfg());
        });
}

LiveReference Equalizer10Reference()
{
    return EqualizerReference<TEqualizer10Engine>(
        [](TEqualizer10Engine& aEngine) {
            aEngine.SetSettings(ReadEqualizer10Settings(TIniFile(ConfigFileName()), "Equalizer10"));
        },
        [](QWidget& aWindow, TEqualizer10Engine& aReference) {
            auto& window = dynamic_cast<TEqualizer10Form&>(aWindow);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.Active(); }));
            aReference.SetSettings(window.SettingsFromSliders());
            aReference.ResetRealTime();
            QTest::mouseClick(window.BtnMax, Qt::LeftButton);
            aReference.SetSettings(window.SettingsFromSliders());
        });
}

// The bands read as the dialog read them; the edit adds a band, the dialog's cache giving it its
// settings, which rebuilds every band.
LiveReference MultiBandReference()
{
    const auto compressor = std::make_shared<TMultiBandDynamicCompressor>();
    compressor->ReadSettings(TIniFile(ConfigFileName()), MultiBandSection);
    compressor->SetSampleRate(44100);
    compressor->SetStereo(true);
    compressor->ResetRealTime();
    return {[compressor](std::span<TStereoSample> aFrames) { compressor->ProcessBlock(aFrames); },
            [compressor](QWidget& aWindow) {
                auto& window = dynamic_cast<TMultiBandDynamicCompressorForm&>(aWindow);
                // Shown, the dialog loads its profile again a moment later.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !window.PostShowTimer->isActive(); }, PatienceMs));
                QTest::mouseClick(window.sedBands->UpButton(), Qt::LeftButton);
                compressor->StoreBandsToCache();
                compressor->SetBandCount(window.sedBands->Value());
            }};
}

// The edit switches one setting only, so a hold under way goes on.
LiveReference FFTDNRReference()
{
    const auto filter = std::make_shared<TFFTDNRFilter>();
    filter->SetFrequency(44100);
    filter->SetStereo(true);
    ApplyFFTDNRSettings(*filter, FFTDNRSettingsAsShown(ReadFFTDNRSettings(TIniFile(ConfigFileName()), "FFTDNRFilter")));
    filter->Reset();
    return {[filter](std::span<TStereoSample> aFrames) {
                for (TStereoSample& f : aFrames)
                    f = filter->ProcessFrame(f);
            },
            [filter](QWidget& aWindow) {
                auto& window = dynamic_cast<TFFTDNRFilterForm&>(aWindow);
                QTest::mouseClick(window.cbExtractNoise, Qt::LeftButton);
                filter->ExtractNoise = window.cbExtractNoise->isChecked();
            }};
}

// Settings that differ from the defaults, with echoes short enough to sound within a few
// thousand frames.
INSTANTIATE_TEST_SUITE_P(
    Table, EditedLiveEngine,
    testing::Values(
        EditedLiveCase{"Reverb", "fiReverb", "[Reverb]\nTyp=1\nDelay=20\nReverbVolume=0\nOriginalVolume=-5\n",
                       ReverbReference},
        EditedLiveCase{"Echo", "fiEcho", "[EchoProcessor]\nMode=1\nDelay1=20\nDelay2=10\nRVolume1=0\n", EchoReference},
        EditedLiveCase{"Dynamics", "fiDynamic", "[DynamicCompressor]\nIndex=6\nAttack=3\nDecay=200\n",
                       DynamicReference},
        EditedLiveCase{"StereoExpander", "fiStereoExpander", "[StereoExpanderFilter]\nValue=70\n",
                       StereoExpanderReference},
        EditedLiveCase{"VibratoTremolo", "fiVibratoTremolo",
                       "[VibratoTremoloFilter]\nVibratoDepth=50\nVibratoPeriod=100\nTremolo=1\n"
                       "TremoloDepth=40\nTremoloPeriod=250\n",
                       VibratoTremoloReference},
        EditedLiveCase{"DeEsser", "fiDeEsser", "[DeHissFilter]\nCutFrequency=3000\nDepth=20\nAutoGain=0\nGain=20\n",
                       DeEsserReference},
        EditedLiveCase{"Equalizer", "fiEqu",
                       "[Equalizer]\nMode=1\nBits=11\nNumSlider=4\nSlider1=0 -6\nSlider2=2000 8\n"
                       "Slider3=9000 -4\nSlider4=22050 3\n",
                       GraphicEqualizerReference},
        EditedLiveCase{"Equalizer10", "fiEqu10", "[Equalizer10]\nSlider0=60\nSlider5=-40\nVolume=-20\n",
                       Equalizer10Reference},
        EditedLiveCase{"MultiBand", "fiMultiBandDynamic",
                       "[MultiBandDynamicCompressor]\nNumBands=2\nGain=700000\nFilterOrder=4\n"
                       "[0.MultiBandDynamicCompressor]\nIndex=6\nAttack=3\nBandFrequency=400\n"
                       "[1.MultiBandDynamicCompressor]\nIndex=6\nAttack=3\nGain=800000\n"
                       "[2.MultiBandDynamicCompressor]\nIndex=8\nAttack=3\nGain=1500000\n",
                       MultiBandReference},
        EditedLiveCase{"FFTDNR", "fiFFTDNR",
                       "[FFTDNRFilter]\nLowpass=1\nLowpassFrequency=9000\nBandPassHoldTimeX10=2000\n",
                       FFTDNRReference}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}   // namespace
