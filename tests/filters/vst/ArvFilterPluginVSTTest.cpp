#include "filters/vst/ArvFilterPluginVST.h"

#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/ArvFilterProcessBlock.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "filterengines/vst/ArvFilterPluginVSTState.h"
#include "filters/vst/ArvVSTParamsEditor.h"
#include "foundation/ArvCfgKeys.h"
#include "platform/Lv2Host.h"
#include "support/EngineRunsAtOnce.h"
#include "support/Lv2TestPlugins.h"
#include "support/Patience.h"
#include "support/ScopedEnv.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <thread>

namespace fs = std::filesystem;

namespace {

const bool filterPluginVSTKeys = RegisterTxrKeys(
    "arvfilterpluginvst.txr", {"Default", "HintBtnDefault", "Save", "HintBtnSave", "Params", "HintBtnParams"});
const bool filterPluginVSTWindow =
    RegisterTxrWindow("TVstPluginFilterForm", [] { return std::make_unique<TVstPluginFilterForm>(nullptr); });

// Debian's plug-ins that scripts/setup installs.
constexpr const char* Amp = "http://plugin.org.uk/swh-plugins/amp";
constexpr const char* Hilbert = "http://plugin.org.uk/swh-plugins/hilbert";   // 1 in, 2 out, 99 frames late
constexpr const char* ThruZero = "http://drobilla.net/plugins/mda/ThruZero";
constexpr const char* Scope = "http://lv2plug.in/plugins/eg-scope#Stereo";
constexpr const char* Balance = "http://gareus.org/oss/lv2/balance";   // with an X11 window of its own
// Set for the run of this program under an X server that a test starts.
constexpr char X11RunFlag[] = "ARV_TEST_EFFECT_WINDOW_ON_X11";

std::unique_ptr<TVstPluginFilterForm> OpenForm(const std::string& aUri, bool aStereo = true)
{
    std::string why;
    std::unique_ptr<TFilterForm> made = CreateVstFilterForm(nullptr, aUri, &why);
    auto* form = dynamic_cast<TVstPluginFilterForm*>(made.get());
    EXPECT_TRUE(form) << aUri << ": " << why;
    if (!form)
        return nullptr;
    made.release();
    form->SetSampleRate(44100);
    form->SetStereo(aStereo);
    return std::unique_ptr<TVstPluginFilterForm>(form);
}

// The live engine of the window's effect as playback makes it, with no window, in the state
// stored for the effect; the window edits it from now on.
std::unique_ptr<TLiveEngine> EditedLiveEngine(TVstPluginFilterForm& aWindow, std::string& aWhy)
{
    std::unique_ptr<TLiveEngine> live =
        StoredVstLiveEngine(aWindow.VstEngine().Uri(), aWindow.SampleRate(), aWindow.Stereo(), aWhy);
    if (live && !aWindow.EditRunning(*live)) {
        aWhy = "the window does not edit the engine";
        live.reset();
    }
    return live;
}

std::vector<float> Sweep(int64_t aFrames, double aFrom, double aTo, double aGain)
{
    std::vector<float> x(size_t(aFrames), 0.0f);
    double phase = 0;
    for (int64_t i = 0; i < aFrames; ++i) {
        phase += 2 * M_PI * (aFrom + (aTo - aFrom) * double(i) / double(aFrames)) / 44100;
        x[size_t(i)] = float(aGain * std::sin(phase));
    }
    return x;
}

struct TApplyCase {
    const char* Name;
    const char* Uri;
    bool Stereo;
    std::vector<TLv2Control> Controls;
    int64_t Latency;
};

void PrintTo(const TApplyCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class VstFilterLv2Apply : public testing::TestWithParam<TApplyCase> {};

// The effect from the catalogue, run over a range of a document, gives what lv2apply gives on the
// range's frames, its latency compensated; the frames outside the range stay as they were.
TEST_P(VstFilterLv2Apply, RangeEqualsLv2applyShiftedByTheLatency)
{
    const TApplyCase& c = GetParam();
    ARV_SKIP_UNLESS_TOOLS("sox", "lv2apply");
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), c.Uri);
    constexpr int64_t frames = 30000, start = 5000, end = 24999, length = end - start + 1;
    const std::vector<float> left = Sweep(frames, 100, 8000, 0.5), right = Sweep(frames, 3000, 50, 0.3);
    TFFTNoiseTestDocument doc(left, c.Stereo ? right : left);
    auto form = OpenForm(c.Uri, c.Stereo);
    ASSERT_TRUE(form);
    TLv2Effect& effect = *form->VstEngine().Effect();

    const TTempDir dir;
    const int inputs = effect.NumInputs(), outputs = effect.NumOutputs();
    std::string raw;
    for (int64_t i = start; i <= end; ++i)
        for (int ch = 0; ch < inputs; ++ch)
            raw.append(reinterpret_cast<const char*>(ch == 0 ? &left[size_t(i)] : &right[size_t(i)]), sizeof(float));
    WriteFileBytes(dir.File("in.raw"), raw);
    const std::string in = dir.File("in.wav"), out = dir.File("out.wav");
    ASSERT_EQ(
        RunTool("sox", {"-t", "f32", "-r", "44100", "-c", std::to_string(inputs), dir.File("in.raw"), in}).ExitCode, 0);
    const TToolResult applied = ApplyLv2Controls(effect, c.Uri, c.Controls, in, out);
    ASSERT_EQ(applied.ExitCode, 0) << applied.Err;
    ASSERT_EQ(RunTool("sox", {out, "-t", "f32", dir.File("out.raw")}).ExitCode, 0);
    const std::vector<float> theirs = ReadRawFloats(dir.File("out.raw"));
    ASSERT_EQ(theirs.size(), size_t(length * outputs));

    form->Job.Store = &doc.Store();
    form->Job.RangeStart = start;
    form->Job.RangeEnd = end;
    form->Job.DocumentLength = frames;
    form->Job.Unattended = true;
    ASSERT_TRUE(form->Execute()) << form->RunResult().Reason();
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->GetSampleDelay(), c.Latency);

    const int channels = c.Stereo ? 2 : 1;
    float changed = 0;   // the comparison means something only when the effect changed the sound
    for (int ch = 0; ch < channels; ++ch) {
        SCOPED_TRACE(ch);
        const std::vector<float> ours = doc.Channel(ch);
        const std::vector<float>& before = ch == 0 ? left : right;
        EXPECT_EQ(ours[size_t(start - 1)], before[size_t(start - 1)]);
        EXPECT_EQ(ours[size_t(end + 1)], before[size_t(end + 1)]);
        // An effect with fewer outputs than the document has channels repeats its first.
        const int from = std::min(ch, outputs - 1);
        float worst = 0;
        for (int64_t k = 0; k + c.Latency < length; ++k) {
            const float o = ours[size_t(start + k)];
            worst = std::max(worst, std::fabs(o - theirs[size_t((k + c.Latency) * outputs + from)]));
            changed = std::max(changed, std::fabs(o - before[size_t(start + k)]));
        }
        EXPECT_LE(worst, 1e-6f);
    }
    EXPECT_GT(changed, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VstFilterLv2Apply,
    testing::Values(
        TApplyCase{"MonoGain", Amp, false, {{"Amps gain (dB)", "gain", 0.45f, "-7"}}, 0},
        TApplyCase{"MonoGainInAStereoDocumentOnBothChannels", Amp, true, {{"Amps gain (dB)", "gain", 0.45f, "-7"}}, 0},
        TApplyCase{"StereoHilbertWithLatency", Hilbert, true, {}, 99}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TLiveCase {
    const char* Name;
    bool Stereo;
    int Block;
};

void PrintTo(const TLiveCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class VstFilterLive : public testing::TestWithParam<TLiveCase> {};

// Playback blocks of any size give the offline run's output, as late as the effect's latency.
TEST_P(VstFilterLive, BlocksEqualTheOfflineRun)
{
    const TLiveCase& c = GetParam();
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), Hilbert);
    constexpr int64_t frames = 20000;
    const std::vector<float> x = Sweep(frames, 200, 6000, 0.5);
    auto window = OpenForm(Hilbert, c.Stereo);
    ASSERT_TRUE(window);
    std::string why;
    const std::unique_ptr<TLiveEngine> live = EditedLiveEngine(*window, why);
    ASSERT_NE(live, nullptr) << why;
    std::vector<TStereoSample> played(static_cast<size_t>(frames));
    std::vector<float> mono(x);
    for (int64_t i = 0; i < frames; ++i)
        played[size_t(i)] = {x[size_t(i)], 0.25f};
    live->ResetRealTime();
    const int64_t delay = live->GetSampleDelay();
    EXPECT_EQ(delay, 99);
    for (int64_t p = 0; p < frames; p += c.Block) {
        const size_t n = size_t(std::min<int64_t>(c.Block, frames - p));
        if (c.Stereo)
            live->ProcessBlock(std::span(played).subspan(size_t(p), n));
        else
            live->ProcessMonoBlock(std::span(mono).subspan(size_t(p), n));
    }
    live->EndRealTime();

    auto offline = OpenForm(Hilbert, c.Stereo);
    ASSERT_TRUE(offline);
    TFFTNoiseTestDocument doc(x, std::vector<float>(size_t(frames), 0.25f));
    offline->Job.Store = &doc.Store();
    offline->Job.RangeEnd = frames - 1;
    offline->Job.DocumentLength = frames;
    offline->Job.Unattended = true;
    ASSERT_TRUE(offline->Execute()) << offline->RunResult().Reason();
    const std::vector<float> left = doc.Channel(0), right = doc.Channel(1);
    float worst = 0;
    for (int64_t k = 0; k + delay < frames; ++k) {
        const size_t at = size_t(k + delay);
        worst = std::max(worst, std::fabs(left[size_t(k)] - (c.Stereo ? played[at].Left : mono[at])));
        if (c.Stereo)
            worst = std::max(worst, std::fabs(right[size_t(k)] - played[at].Right));
    }
    EXPECT_LE(worst, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Table, VstFilterLive,
                         testing::Values(TLiveCase{"StereoBlocksOf300", true, 300},
                                         TLiveCase{"StereoBlocksLongerThanARunOfTheEffect", true, 10000},
                                         TLiveCase{"MonoBlocksOf441", false, 441}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Forgets the program and state stored for the effect Uri, so that its window opens on the
// effect's own defaults.
void ForgetStoredState(const char* aUri)
{
    const TVstStateFiles files = TVstStateFiles::ForUser(aUri);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(files.Folder(), error))
        if (entry.path().filename().string().starts_with(files.BaseName()))
            fs::remove(entry.path());
}

// Saves Amp's state with its gain parameter set to Value, as Save in its window does.
void SaveAmpGain(float aValue)
{
    auto form = OpenForm(Amp);
    ASSERT_TRUE(form);
    TLv2Effect& effect = *form->VstEngine().Effect();
    effect.SetParam(Lv2ParamIndex(effect, "Amps gain (dB)"), aValue);
    form->SaveVstState(false);
    ASSERT_TRUE(form->StateFailure().empty()) << form->StateFailure();
}

// The user moves the parameter Name in the window's parameter list; the reference takes the
// value the list sent.
void MoveInTheParameterList(TVstPluginFilterForm& aWindow, TLv2Effect& aReference, const char* aName)
{
    QTest::mouseClick(aWindow.BtnEditParams, Qt::LeftButton);
    ASSERT_NE(aWindow.ParamsEditor(), nullptr);
    const int index = Lv2ParamIndex(*aWindow.VstEngine().Effect(), aName);
    TVclxHTrackBar* bar = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (bar = aWindow.ParamsEditor()->findChild<TVclxHTrackBar*>(QStringLiteral("parameter%1").arg(index)));
        },
        PatienceMs));
    QTest::keyClick(bar, Qt::Key_PageUp);
    aWindow.ParamsEditor()->ChangeDelayTimerTimer();
    aReference.SetParam(index, float(bar->Pos()) / 100.0f);
}

struct TVstLiveCase {
    const char* Name;
    const char* Uri;
    // The user's change in the window, made on the reference as well.
    void (*Edit)(TVstPluginFilterForm& aWindow, TLv2Effect& aReference);
};

void PrintTo(const TVstLiveCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class VstLiveEngine : public testing::TestWithParam<TVstLiveCase> {};

// The live engine made apart from a window, which the window then edits, runs as the window's own effect ran live: bit
// for bit what an instance of the effect given the same settings and blocks makes. A change in the window is heard from
// the next block; the engine runs on after its window closed and went.
TEST_P(VstLiveEngine, RunsAsTheWindowDidAndTakesItsEditsAtTheNextBlock)
{
    const TVstLiveCase& c = GetParam();
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), c.Uri);
    ForgetStoredState(c.Uri);
    auto window = OpenForm(c.Uri);
    ASSERT_TRUE(window);
    std::string why;
    const std::unique_ptr<TLiveEngine> live = EditedLiveEngine(*window, why);
    ASSERT_NE(live, nullptr) << why;
    EXPECT_EQ(live->LiveName(), window->GetName());
    live->SetSampleRate(44100);
    live->SetStereo(true);
    live->ResetRealTime();
    TVstPluginEngine reference, unedited;
    for (TVstPluginEngine* engine : {&reference, &unedited}) {
        ASSERT_TRUE(engine->Open(ProgramLv2Host(), c.Uri, 44100, why)) << why;
        engine->BeginProcess();
    }
    window->ShowVstEditor(false);

    const std::vector<float> l = SeededNoise(44100, 5, 0.5f), r = SeededNoise(44100, 6, 0.5f);
    std::vector<TStereoSample> in(l.size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = {l[i], r[i]};
    std::vector<TStereoSample> heard = in, unchanged = in, expected = in;
    constexpr size_t Block = 441, EditedBlock = 40;
    for (size_t at = 0, block = 0; at < in.size(); at += Block, ++block) {
        if (block == EditedBlock)
            c.Edit(*window, *reference.Effect());
        if (block == EditedBlock + 10)
            window->close();
        if (block == EditedBlock + 20)
            window.reset();
        const size_t n = std::min(Block, in.size() - at);
        live->ProcessBlock(std::span(heard).subspan(at, n));
        reference.ProcessBlock(std::span(expected).subspan(at, n), true);
        unedited.ProcessBlock(std::span(unchanged).subspan(at, n), true);
    }
    EXPECT_EQ(live->LiveFailure(), "");
    const auto same = [](TStereoSample a, TStereoSample b) { return a.Left == b.Left && a.Right == b.Right; };
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin(), same));
    EXPECT_TRUE(std::equal(unchanged.begin(), unchanged.begin() + EditedBlock * Block, expected.begin(), same));
    EXPECT_FALSE(std::equal(unchanged.begin(), unchanged.end(), expected.begin(), same)) << "the edit was heard";
}

INSTANTIATE_TEST_SUITE_P(Table, VstLiveEngine,
                         testing::Values(TVstLiveCase{"GainFromTheParameterList", Amp,
                                                      [](TVstPluginFilterForm& aWindow, TLv2Effect& aReference) {
                                                          MoveInTheParameterList(aWindow, aReference, "Amps gain (dB)");
                                                      }},
                                         TVstLiveCase{"EffectWithAStateOfItsOwn", Balance,
                                                      [](TVstPluginFilterForm& aWindow, TLv2Effect& aReference) {
                                                          MoveInTheParameterList(aWindow, aReference, "Trim/Gain [dB]");
                                                      }},
                                         TVstLiveCase{"ProgramFromTheToolWindow", ThruZero,
                                                      [](TVstPluginFilterForm& aWindow, TLv2Effect& aReference) {
                                                          aWindow.ProgramCombo->setCurrentIndex(3);
                                                          std::string why;
                                                          ASSERT_TRUE(aReference.SetProgram(3, why)) << why;
                                                      }}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Playback makes a registered effect's live engine with no window, in the state the user saved;
// a window made for it later takes that running state into its own controls.
TEST(VstLiveEngine, MadeWithNoWindowRunsTheStoredStateThatAWindowMadeLaterShows)
{
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), Amp);
    ForgetStoredState(Amp);
    ASSERT_NO_FATAL_FAILURE(SaveAmpGain(0.8f));
    std::string why;
    const std::unique_ptr<TLiveEngine> live = PluginLiveEngineAt(Amp, 44100, true, &why);
    ASSERT_NE(live, nullptr) << why;
    TVstPluginEngine reference;
    ASSERT_TRUE(reference.Open(ProgramLv2Host(), Amp, 44100, why)) << why;
    const int gain = Lv2ParamIndex(*reference.Effect(), "Amps gain (dB)");
    reference.Effect()->SetParam(gain, 0.8f);
    live->ResetRealTime();
    reference.BeginProcess();
    std::vector<TStereoSample> heard(4096, TStereoSample{0.25f, -0.125f}), expected = heard;
    live->ProcessBlock(heard);
    reference.ProcessBlock(expected, true);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin(),
                           [](TStereoSample a, TStereoSample b) { return a.Left == b.Left && a.Right == b.Right; }));
    EXPECT_NE(heard[100].Left, 0.25f) << "the stored gain is heard";

    ForgetStoredState(Amp);   // a window made now opens on the effect's defaults
    auto window = OpenForm(Amp);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->EditRunning(*live));
    EXPECT_EQ(window->VstEngine().Effect()->ParamValues(), reference.Effect()->ParamValues());
    const std::unique_ptr<TLiveEngine> limiter = MakeLiveEngine("fiLimiter");
    ASSERT_NE(limiter, nullptr);
    EXPECT_FALSE(window->EditRunning(*limiter)) << "it edits no engine of another kind";
}

// A state the effect refuses: the engine made in it does not open, and one handed over while
// the effect runs fails the run with the effect's name and the reason.
TEST(VstLiveEngine, RefusesAStateThatIsNotTheEffects)
{
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), Amp);
    const auto garbage = std::make_shared<const std::string>("no state at all");
    std::string why;
    TVstLiveEngine refused({{}, garbage});
    EXPECT_FALSE(refused.Open(Amp, 44100, why));
    EXPECT_EQ(why, "the state cannot be read");

    TVstLiveEngine live({});
    ASSERT_TRUE(live.Open(Amp, 44100, why)) << why;
    int32_t latency = 0;
    ASSERT_TRUE(BeginRealTimeFilter(&live, latency));
    live.HandOver()->Post({live.HandOver()->Posted().Controls, garbage});
    std::vector<TStereoSample> frames(64, TStereoSample{0.5f, 0.5f});
    EXPECT_FALSE(ProcessRealTimeFilterBlock(&live, frames));
    EXPECT_EQ(RealTimeFilterFailure(&live), live.LiveName() + ": the state cannot be read");
}

struct TVstEngineCase {
    const char* Name;
    const char* Uri;
    const char* Param;   // set away from its default, so that the effect's state must travel; none when empty
};

void PrintTo(const TVstEngineCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class VstFilterEngine : public testing::TestWithParam<TVstEngineCase> {};

// The effect without its window: two runs at the same time on two threads, each on an instance of
// its own made in the window's state, write bit for bit what the window's own run writes.
TEST_P(VstFilterEngine, TwoRunsOnThreadsAtOnceEqualTheWindowsRun)
{
    const TVstEngineCase& c = GetParam();
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), c.Uri);
    constexpr int64_t frames = 30000;
    const std::vector<float> left = Sweep(frames, 100, 8000, 0.5), right = Sweep(frames, 3000, 50, 0.3);
    auto form = OpenForm(c.Uri);
    ASSERT_TRUE(form);
    if (*c.Param) {
        TLv2Effect& effect = *form->VstEngine().Effect();
        effect.SetParam(Lv2ParamIndex(effect, c.Param), 0.8f);
    }
    const TFilterEngine engine = form->MakeEngine();
    ASSERT_TRUE(engine);

    TFFTNoiseTestDocument windowed(left, right);
    form->Job.Store = &windowed.Store();
    form->Job.RangeEnd = frames - 1;
    form->Job.DocumentLength = frames;
    form->Job.Unattended = true;
    ASSERT_TRUE(form->Execute()) << form->RunResult().Reason();
    form.reset();   // the engine needs nothing of the window

    TFFTNoiseTestDocument first(left, right), second(left, right);
    for (const TTaskResult& result : RunEngineAtOnce(engine, {&first.Store(), &second.Store()}, frames))
        EXPECT_EQ(result, TTaskOutcome::Done) << result.Reason();
    const float changed = ExpectFramesOf(windowed.Store(), {&first.Store(), &second.Store()}, frames, left, right);
    EXPECT_GT(changed, 0.01f) << "the comparison means something only when the effect changed the sound";
}

INSTANTIATE_TEST_SUITE_P(Table, VstFilterEngine,
                         testing::Values(TVstEngineCase{"GainSetAwayFromItsDefault", Amp, "Amps gain (dB)"},
                                         TVstEngineCase{"ModulatedDelayKeepsNoStateBetweenRuns", ThruZero, "Depth"},
                                         TVstEngineCase{"LatencyCompensated", Hilbert, ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A registered effect's engine from the catalogue, made on a thread of its own with no window,
// runs the program and state stored for the user: what a window opened on that state writes.
TEST(VstFilterEngine, FromTheCatalogueRunsTheStoredStateAsItsWindowDoes)
{
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), Amp);
    ASSERT_TRUE(WriteVSTPluginList({"", {"Amp"}, {Amp}}));
    ReloadRegisteredEffects();
    constexpr int64_t frames = 30000;
    const std::vector<float> left = Sweep(frames, 100, 8000, 0.5), right = Sweep(frames, 3000, 50, 0.3);
    ASSERT_NO_FATAL_FAILURE(SaveAmpGain(0.8f));
    std::string why;
    TFilterEngine engine;
    std::thread([&] { engine = CreateFilterEngine(std::string(VstNamePrefix) + "Amp", "", 44100, true, &why); }).join();
    ASSERT_TRUE(engine) << why;

    auto form = OpenForm(Amp);
    ASSERT_TRUE(form);
    TFFTNoiseTestDocument windowed(left, right), threaded(left, right);
    form->Job.Store = &windowed.Store();
    form->Job.RangeEnd = frames - 1;
    form->Job.DocumentLength = frames;
    form->Job.Unattended = true;
    ASSERT_TRUE(form->Execute()) << form->RunResult().Reason();
    for (const TTaskResult& result : RunEngineAtOnce(engine, {&threaded.Store()}, frames))
        EXPECT_EQ(result, TTaskOutcome::Done) << result.Reason();
    EXPECT_GT(ExpectFramesOf(windowed.Store(), {&threaded.Store()}, frames, left, right), 0.01f)
        << "the stored gain changes the sound";
    ASSERT_TRUE(WriteVSTPluginList({}));
    ReloadRegisteredEffects();
}

// The effect's own defaults and its presets are the programs of the tool window; a new effect
// opens on its defaults. The chosen program and its state are saved, restored by the next window
// of the same effect, and Default brings back the state the program had when it was first
// restored; the effect's own defaults stay a program after that.
TEST(VstPluginFilterForm, ProgramsStateAndDefaultSurviveAReopen)
{
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), ThruZero);
    int depth = 0;
    {
        auto form = OpenForm(ThruZero);
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->StateFailure().empty()) << form->StateFailure();
        EXPECT_FALSE(form->ShowVstEditor(false));
        ASSERT_NE(form->ProgramCombo, nullptr);
        ASSERT_EQ(form->ProgramCombo->count(), 5);
        EXPECT_EQ(form->ProgramCombo->itemText(0).toStdString(), "000 Default");
        EXPECT_EQ(form->ProgramCombo->itemText(3).toStdString(), "003 Phase Canceller");
        EXPECT_EQ(form->ProgramCombo->currentIndex(), 0);
        TLv2Effect& effect = *form->VstEngine().Effect();
        depth = Lv2ParamIndex(effect, "Depth");
        EXPECT_FLOAT_EQ(*effect.GetParam(depth), 0.43f);   // the effect's own default
        form->ProgramCombo->setCurrentIndex(3);
        EXPECT_EQ(effect.GetProgram(), 3);
        EXPECT_FLOAT_EQ(*effect.GetParam(depth), 0.2f);   // the preset's value
        effect.SetParam(depth, 0.75f);
        QTest::mouseClick(form->BtnSave, Qt::LeftButton);
        EXPECT_TRUE(form->StateFailure().empty()) << form->StateFailure();
    }
    auto form = OpenForm(ThruZero);
    ASSERT_TRUE(form);
    TLv2Effect& effect = *form->VstEngine().Effect();
    EXPECT_EQ(effect.GetProgram(), 3);
    EXPECT_NEAR(*effect.GetParam(depth), 0.75f, 1e-6);
    form->ShowVstEditor(false);
    EXPECT_EQ(form->ProgramCombo->currentIndex(), 3);
    QTest::mouseClick(form->BtnDefault, Qt::LeftButton);
    EXPECT_FLOAT_EQ(*effect.GetParam(depth), 0.2f);
    form->ProgramCombo->setCurrentIndex(0);
    EXPECT_FLOAT_EQ(*effect.GetParam(depth), 0.43f);
    form->close();
}

// Without a window of its own the effect shows its parameter list: the form says so and its
// button opens the list with the form's caption; Params closes it again.
TEST(VstPluginFilterForm, EffectWithoutAWindowOffersItsParameterList)
{
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), Amp);
    auto form = OpenForm(Amp);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle().toStdString(), form->GetName());
    EXPECT_EQ(form->GetShortName(), "VST:Simple amplifier");
    form->ShowVstEditor(false);
    EXPECT_TRUE(form->NoEditorLabel->isVisible());
    EXPECT_FALSE(form->ProgressBarPanel->isVisible());
    ASSERT_TRUE(form->BtnEditParams->isVisible());
    QTest::mouseClick(form->BtnEditParams, Qt::LeftButton);
    ASSERT_NE(form->ParamsEditor(), nullptr);
    EXPECT_EQ(form->ParamsEditor()->windowTitle(), form->windowTitle());
    QTest::mouseClick(form->BtnParams, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ParamsEditor() == nullptr; }, PatienceMs));
    form->hide();
    EXPECT_FALSE(form->ToolWindow->isVisible());
}

// On X11 an effect with a window of its own shows it inside the form, which then says nothing of
// a missing window; closing the form closes the effect's window. The offscreen tests cannot show
// it, so the test runs itself again on Xvfb.
TEST(VstPluginFilterForm, EffectsOwnWindowEmbedsOnX11)
{
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), Balance);
    if (std::getenv(X11RunFlag)) {
        auto form = OpenForm(Balance);
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->ShowVstEditor(false));
        ASSERT_NE(form->EffectWindow(), nullptr) << form->StateFailure();
        EXPECT_NE(form->EffectWindow()->Window(), 0u);
        EXPECT_TRUE(form->EditorPanel->isVisible());
        EXPECT_FALSE(form->NoEditorLabel->isVisible());
        EXPECT_FALSE(form->BtnEditParams->isVisible());
        // The window is given its time and told of a value the program changes.
        form->VstEngine().Effect()->SetParam(0, 0.75f);
        ASSERT_TRUE(form->EffectWindow()->Idle());
        // What the effect's window writes to its ports reaches a live engine at its next tick.
        std::string why;
        const std::unique_ptr<TLiveEngine> live = EditedLiveEngine(*form, why);
        ASSERT_NE(live, nullptr) << why;
        TVstPluginEngine reference;
        ASSERT_TRUE(reference.Open(ProgramLv2Host(), Balance, 44100, why)) << why;
        reference.Effect()->SetParam(0, 0.25f);
        form->VstEngine().Effect()->SetParam(0, 0.25f);   // as the window writes a port
        form->VstEditorIdleTimerTimer();
        std::vector<TStereoSample> heard(4096, TStereoSample{0.5f, 0.25f}), expected = heard;
        live->ResetRealTime();
        reference.BeginProcess();
        live->ProcessBlock(heard);
        reference.ProcessBlock(expected, true);
        EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin(), [](TStereoSample a, TStereoSample b) {
            return a.Left == b.Left && a.Right == b.Right;
        }));
        form->close();
        EXPECT_EQ(form->EffectWindow(), nullptr);
        EXPECT_FALSE(form->EditorPanel->isVisible());
        return;
    }
    ARV_SKIP_UNLESS_TOOLS("Xvfb");
    QProcess server;
    // Xvfb picks a free display and writes its number once it accepts clients.
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                  QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
    ASSERT_TRUE(server.waitForStarted(PatienceMs)) << server.errorString().toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.canReadLine() || server.state() != QProcess::Running; }, PatienceMs));
    const std::string display = ":" + server.readLine().trimmed().toStdString();
    ASSERT_NE(display, ":") << "Xvfb did not start: " << server.readAllStandardError().toStdString();
    TToolResult run;
    {
        const TScopedEnv flag(X11RunFlag, "1"), x("DISPLAY", display.c_str()), qpa("QT_QPA_PLATFORM", "xcb");
        run = RunTool("/proc/self/exe", {"--gtest_filter=VstPluginFilterForm.EffectsOwnWindowEmbedsOnX11"});
    }
    server.terminate();
    server.waitForFinished(PatienceMs);
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("[  PASSED  ] 1 test"), std::string::npos) << run.Out << run.Err;
}

// The state files: one set per effect URI, named by its last segment and the digest of the URI,
// every digit of the program kept.
TEST(VstStateFiles, AreNamedPerEffectAndProgram)
{
    const TVstStateFiles a("/data/VST/", "http://example.org/plugins/eq"), b("/data/VST/", "urn:other:eq");
    EXPECT_EQ(a.BaseName(), "eq 5a9cbe735ffd23c69665f345fd598763");   // md5sum of the URI
    EXPECT_NE(a.BaseName(), b.BaseName());
    EXPECT_EQ(a.IndexFile(), "/data/VST/" + a.BaseName() + " index");
    EXPECT_EQ(a.ChunkFile(7, true), "/data/VST/" + a.BaseName() + " chunk def 007");
    EXPECT_EQ(a.IniFile(1000, false), "/data/VST/" + a.BaseName() + " ini 1000");
    EXPECT_EQ(SanitizeFileName("  a\"b%c'd*e/f:g;h<i>j?k\\l|m\x7f\x01 "), "a_b_c_d_e_f_g_h_i_j_k_l_m__");
}

// An effect without a state of its own keeps its parameters in an ini file, read back as they
// were written.
TEST(VstStateFiles, ParametersRoundTripThroughTheIniFile)
{
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), Amp);
    const TTempDir dir;
    const TVstStateFiles files(dir.File("VST/"), Amp);
    TLv2Host::TError err{};
    std::string why;
    auto amp = ProgramLv2Host().Open(Amp, 44100, err, why);
    ASSERT_TRUE(amp) << why;
    amp->SetParam(0, 0.3f);
    ASSERT_TRUE(files.Save(*amp, false, why)) << why;
    EXPECT_NE(ReadFileBytes(files.IniFile(0, false)).find("000=0.3"), std::string::npos);
    amp->SetParam(0, 0.9f);
    ASSERT_TRUE(files.Load(*amp, true, false, why)) << why;
    EXPECT_FLOAT_EQ(*amp->GetParam(0), 0.3f);
    EXPECT_TRUE(fs::exists(files.IniFile(0, true))) << "the first restore keeps the default";
}

struct TRefusedCase {
    const char* Name;
    void (*Plant)(const TVstStateFiles& aFiles, const std::string& aOutside);
    const char* Reason;
};

void PrintTo(const TRefusedCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class VstStateRefused : public testing::TestWithParam<TRefusedCase> {};

// A state file is handed to the effect only when it is a plain file of the state folder within the
// size cap and belongs to the effect; otherwise the effect keeps its state and the reason is told.
TEST_P(VstStateRefused, KeepsTheStateAndTellsWhy)
{
    const TRefusedCase& c = GetParam();
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), Scope);
    const TTempDir dir;
    const TVstStateFiles files(dir.File("VST/"), Scope);
    TLv2Host::TError err{};
    std::string why;
    auto scope = ProgramLv2Host().Open(Scope, 44100, err, why);
    ASSERT_TRUE(scope) << why;
    ASSERT_TRUE(files.Save(*scope, true, why)) << why;
    const std::string before = scope->GetChunk();
    c.Plant(files, dir.File("outside"));
    EXPECT_FALSE(files.Load(*scope, false, false, why));
    EXPECT_NE(why.find(c.Reason), std::string::npos) << why;
    EXPECT_EQ(scope->GetChunk(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VstStateRefused,
    testing::Values(TRefusedCase{"Oversized",
                                 [](const TVstStateFiles& f, const std::string&) {
                                     WriteFileBytes(f.ChunkFile(0, false),
                                                    std::string(TVstStateFiles::MaxStateBytes + 1, ' '));
                                 },
                                 "is larger than"},
                    TRefusedCase{"AnotherEffectsState",
                                 [](const TVstStateFiles& f, const std::string&) {
                                     WriteFileBytes(
                                         f.ChunkFile(0, false),
                                         "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                         "<urn:aurivestra:lv2-state> a <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
                                         "  lv2:appliesTo <http://plugin.org.uk/swh-plugins/amp> .\n");
                                 },
                                 "belongs to"},
                    TRefusedCase{"LinkOutOfTheFolder",
                                 [](const TVstStateFiles& f, const std::string& aOutside) {
                                     WriteFileBytes(aOutside, ReadFileBytes(f.ChunkFile(0, true)));
                                     fs::create_symlink(aOutside, f.ChunkFile(0, false));
                                 },
                                 "is no plain file"}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
