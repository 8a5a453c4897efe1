/*
 * Runs the built-in DC offset filter and a test gain plug-in through TTrackProcessorFilterChain
 * and checks frames, windows, log and outcome. A test opens a generated signal as the job
 * document, then calls Run, which hands one chain entry, the job and a counting sink to RunEntry.
 * Actions in the middle of a run (pause, clicks, abort, window changes) are started from the
 * sink's OnReport, because RunEntry does not return until the run ends. The expected frames come
 * from running the filter's own form on a second document with the same signal.
 */
#include "trackprocessor/TrackProcessorFilterChain.h"

#include "controls/VclxButton.h"
#include "filters/catalogue/ArvFilter.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include "FakeTrackProcessorHost.h"
#include "filters/plugin/TestFilterPlugins.h"
#include "support/ScriptedErrors.h"
#include "support/SignalLoader.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// A namespace-scope constant, so the plug-in's installation is asked for during static
// initialisation, ahead of the first test.
const testing::Environment* const ChainPluginsInstalled = InstallTestPluginsFirst({"testgain16"});

// About 6.8 seconds at 44100 Hz. The run has to last for more than two reports, since tests act on
// the first or second one and expect the run to go on after it.
constexpr int64_t ChainFrames = 300000;

// Two tones over a DC offset: every filter of the tests changes it.
TStereoSample ChainFrame(int64_t aIndex)
{
    // Time in seconds: frame 44100 lies at t = 1.
    const double t = double(aIndex) / 44100;
    // The left channel is 440 Hz around +0.1 and peaks near 0.4; the right is 97 Hz around -0.05
    // and peaks near 0.25 in size. The offsets differ in sign and size, so a filter that mixed up
    // the channels would be noticed. Frame 0 is exactly the offsets {0.1, -0.05}.
    return {float(0.3 * std::sin(6.2831853 * 440 * t) + 0.1), float(0.2 * std::sin(6.2831853 * 97 * t) - 0.05)};
}

std::vector<TStereoSample> UnfilteredFrames()
{
    std::vector<TStereoSample> frames(ChainFrames);
    for (int64_t i = 0; i < ChainFrames; ++i)
        frames[size_t(i)] = ChainFrame(i);
    return frames;
}

// The same frames to the bit.
bool SameFrames(const std::vector<TStereoSample>& aA, const std::vector<TStereoSample>& aB)
{
    // The sizes are compared first because this form of std::equal takes no end for aB and would
    // read past it if aB were shorter.
    return aA.size() == aB.size() &&
           std::equal(aA.begin(), aA.end(), aB.begin(), [](TStereoSample aX, TStereoSample aY) {
               // Comparing the raw 64 bits of a frame tells 0.0 from -0.0 and lets equal NaN
               // patterns match, which comparing floats would not. It needs TStereoSample to be
               // exactly eight bytes, or the cast does not compile.
               return std::bit_cast<uint64_t>(aX) == std::bit_cast<uint64_t>(aY);
           });
}

// Looks through the application's top-level widgets, so it also finds the window the chain itself
// shows. During a run its result means a stray window only while ShownFilterWindow is null.
bool AnyFilterWindowShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFilterForm*>(w) && w->isVisible())
            return true;
    return false;
}

// Passes every report on to what the test does with it, and counts them.
class TChainStepSink final : public TProgressSink {
public:
    bool Report(const TTaskProgress& aProgress) override
    {
        // Counted before the callback, so OnReport sees Reports == 1 on the first report.
        ++Reports;
        return !OnReport || OnReport();
    }
    // Returning false asks the run to stop; with no function set the run goes on.
    std::function<bool()> OnReport;
    int Reports = 0;
};

class TrackProcessorFilterChainTest : public testing::Test {
protected:
    void TearDown() override
    {
        // A wav that was not opened has no Store and is skipped, as reference is in the tests that
        // need no comparison. The stores are closed here, while the loaders they read from,
        // members of the fixture, still exist.
        for (TWav* wav : {&job, &reference})
            if (wav->Store) {
                wav->Store->Close();
                FreeWav(*wav);
            }
    }
    // The loader's frames as a document of its own store.
    static void OpenJob(TWav& aWav, TSignalLoader& aLoader)
    {
        InitWav(nullptr, aWav, "", 44100, 16, true, 1, 1, true);
        aWav.NumSamples = aLoader.NumSamples();
        // A failed ASSERT leaves only this function; the calling test carries on.
        ASSERT_TRUE(aWav.Store->Open("", &aLoader, false));
    }
    static std::vector<TStereoSample> Frames(const TWav& aWav)
    {
        std::vector<TStereoSample> frames(size_t(aWav.NumSamples));
        for (int64_t i = 0; i < aWav.NumSamples; ++i)
            frames[size_t(i)] = aWav.Store->GetFrame(i);
        return frames;
    }
    // What the filter Name's own window makes of the reference document, running it itself.
    std::vector<TStereoSample> ThroughItsWindow(const std::string& aName)
    {
        // The window works on its own document and loader, so the job stays unfiltered until the
        // chain gets it.
        OpenJob(reference, referenceLoader);
        std::string why;
        const std::unique_ptr<TFilterForm> form = CreateChainFilterForm(nullptr, aName, "", 44100, true, &why);
        EXPECT_NE(form, nullptr) << why;
        // The function returns a value, which rules out ASSERT; an empty vector tells the caller
        // that no form was made.
        if (!form)
            return {};
        form->Job.Store = reference.Store.get();
        // RangeEnd is the last frame included: 299999 for 300000 frames.
        form->Job.RangeEnd = reference.NumSamples - 1;
        form->Job.DocumentLength = reference.NumSamples;
        form->Job.Unattended = true;
        EXPECT_TRUE(form->Execute());
        return Frames(reference);
    }
    TTaskResult Run(const std::string& aName)
    {
        return chain.RunEntry({aName, "", 1}, job, sink, [this](const std::string& aLine) { Log.push_back(aLine); });
    }

    // Members are built in this order: chain takes its texts from host, so host must stay above
    // it.
    TFakeTrackProcessorHost host;
    TTrackProcessorFilterChain chain{nullptr, host.Texts()};
    TSignalLoader loader{ChainFrames, 44100, ChainFrame};
    TSignalLoader referenceLoader{ChainFrames, 44100, ChainFrame};
    TWav job, reference;
    TChainStepSink sink;
    std::vector<std::string> Log;
};

struct TChainFilterCase {
    const char* Label;
    // Either a filter's id or, for the plug-in, the name it is installed under; the test turns the
    // latter into the name the chain looks up.
    const char* Name;
    bool Shown;
};

class TrackProcessorFilterChainFilters : public TrackProcessorFilterChainTest,
                                         public testing::WithParamInterface<TChainFilterCase> {};

// The chain runs the filter's engine: hidden, no window of a filter exists during the run; shown,
// the window stands beside the run. Either way the result is the window's own, to the bit.
TEST_P(TrackProcessorFilterChainFilters, FilterAsTheirWindowWouldWithTheWindowShownOrNot)
{
    const TChainFilterCase& c = GetParam();
    std::string name = c.Name;
    if (name == "testgain16") {
        const std::string path = InstallTestPlugin(name);
        // The plug-in's parameter is set once, ahead of both runs, so the window's result and the
        // chain's are made with the same setting.
        ResetTestGain(path);
        std::string why;
        TLoadedPlugins::Instance().Load(path, why)->Exports().SetParameter(2, 600);
        name = "Test gain 16";
    }
    // Made before the sink gets its callback and before the chain runs, so the form used here is
    // gone when windows are being looked for.
    const std::vector<TStereoSample> expected = ThroughItsWindow(name);
    ASSERT_FALSE(expected.empty());
    OpenJob(job, loader);
    chain.SetShowWindows(c.Shown);
    bool windowSeen = false, otherWindowSeen = false;
    sink.OnReport = [&] {
        TFilterForm* shown = chain.ShownFilterWindow();
        // Both flags only ever turn on, so a window seen at a single report is remembered to the
        // end of the run.
        windowSeen = windowSeen || shown;
        otherWindowSeen = otherWindowSeen || (!shown && AnyFilterWindowShown());
        return true;
    };
    EXPECT_EQ(Run(name), TTaskOutcome::Done);
    EXPECT_EQ(windowSeen, c.Shown);
    EXPECT_FALSE(otherWindowSeen);
    EXPECT_GT(sink.Reports, 0);
    EXPECT_EQ(chain.ShownFilterWindow(), nullptr);
    EXPECT_FALSE(AnyFilterWindowShown());
    // Exactly one line is logged, the filter's display name. The plug-in has no name under its id,
    // so there the expected line is "Test gain 16".
    EXPECT_EQ(Log, std::vector<std::string>{FilterNameFromId(c.Name).empty() ? name : FilterNameFromId(c.Name)});
    const std::vector<TStereoSample> made = Frames(job);
    EXPECT_TRUE(SameFrames(made, expected));
    // Without this the test would also pass if the window and the chain both left the frames
    // alone.
    EXPECT_FALSE(SameFrames(made, UnfilteredFrames()));
}

INSTANTIATE_TEST_SUITE_P(Table, TrackProcessorFilterChainFilters,
                         testing::Values(TChainFilterCase{"DCOffsetHidden", "fiDCOffs", false},
                                         TChainFilterCase{"DCOffsetShown", "fiDCOffs", true},
                                         TChainFilterCase{"PluginHidden", "testgain16", false},
                                         TChainFilterCase{"PluginShown", "testgain16", true}),
                         [](const testing::TestParamInfo<TChainFilterCase>& aInfo) { return aInfo.param.Label; });

TEST_F(TrackProcessorFilterChainTest, PauseHoldsTheRunUntilReleased)
{
    OpenJob(job, loader);
    // Stays -1 if the timer does not fire, which then fails the check for 1.
    int reportsWhilePaused = -1;
    sink.OnReport = [&] {
        // Pausing on the first report only keeps the run from being held again after its release.
        if (sink.Reports == 1) {
            chain.SetPaused(true);
            // Runs inside the pause: nothing may have reached the step since.
            QTimer::singleShot(0, [&] {
                reportsWhilePaused = sink.Reports;
                chain.SetPaused(false);
            });
        }
        return true;
    };
    EXPECT_EQ(Run("fiDCOffs"), TTaskOutcome::Done);
    EXPECT_EQ(reportsWhilePaused, 1);
    // More reports after the release show that the run resumed and did not merely end.
    EXPECT_GT(sink.Reports, 1);
    EXPECT_FALSE(chain.Paused());
}

// The shown window's Pause holds the run as the page's does, and tells the page both ways.
TEST_F(TrackProcessorFilterChainTest, TheShownWindowsPauseHoldsTheRunAndTellsThePage)
{
    OpenJob(job, loader);
    chain.SetShowWindows(true);
    std::vector<bool> told;
    chain.OnPauseChanged = [&](bool aPaused) { told.push_back(aPaused); };
    int reportsWhilePaused = -1;
    sink.OnReport = [&] {
        if (sink.Reports == 2) {
            TFilterForm* form = chain.ShownFilterWindow();
            // EXPECT with a return, since ASSERT cannot be used in a lambda that returns bool.
            // Returning false ends the run early.
            EXPECT_NE(form, nullptr);
            if (!form)
                return false;
            QTest::mouseClick(form->BtnPause, Qt::LeftButton);
            // The second click has to come from the event loop, as the run is held by then. The
            // window is looked up again so that one closed meanwhile is not clicked.
            QTimer::singleShot(0, [&] {
                reportsWhilePaused = sink.Reports;
                if (TFilterForm* shown = chain.ShownFilterWindow())
                    QTest::mouseClick(shown->BtnPause, Qt::LeftButton);
            });
        }
        return true;
    };
    EXPECT_EQ(Run("fiDCOffs"), TTaskOutcome::Done);
    EXPECT_EQ(reportsWhilePaused, 2);
    // The exact list also rules out a change told twice.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_FALSE(chain.Paused());
}

// The ways a run is stopped, or goes on: the run page's stop during a pause, the shown window's
// Cancel answered Yes or No, the window hidden in the middle of the run, the step's sink saying
// stop.
struct TChainStopCase {
    const char* Label;
    bool Shown;
    // Called on the second report; an empty function leaves the run alone.
    std::function<void(TTrackProcessorFilterChain& aChain)> Act;
    // Matters only where Asked is 1; elsewhere the question does not come up.
    bool Answer;   // to the cancel question
    bool StepSaysStop;
    int Asked;   // cancel questions
    TTaskOutcome Outcome;
};

class TrackProcessorFilterChainStops : public TrackProcessorFilterChainTest,
                                       public testing::WithParamInterface<TChainStopCase> {};

TEST_P(TrackProcessorFilterChainStops, EndAsTheUserChose)
{
    const TChainStopCase& c = GetParam();
    OpenJob(job, loader);
    chain.SetShowWindows(c.Shown);
    int asked = 0;
    chain.OnCancelQuery = [&](bool& aCancel) {
        ++asked;
        aCancel = c.Answer;
    };
    sink.OnReport = [&] {
        // The action comes before the return value, so in the cases with an Act the report itself
        // still says go on.
        if (sink.Reports == 2 && c.Act)
            c.Act(chain);
        return !(c.StepSaysStop && sink.Reports == 2);
    };
    EXPECT_EQ(Run("fiDCOffs"), c.Outcome);
    EXPECT_EQ(asked, c.Asked);
    EXPECT_EQ(chain.ShownFilterWindow(), nullptr);
    EXPECT_FALSE(chain.Paused());
}

void ClickCancel(TTrackProcessorFilterChain& aChain)
{
    // Leaves the function when there is no window, so the click below has a form to go to. The
    // test then fails here as well as on its outcome.
    ASSERT_NE(aChain.ShownFilterWindow(), nullptr);
    QTest::mouseClick(aChain.ShownFilterWindow()->BtnCancel, Qt::LeftButton);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrackProcessorFilterChainStops,
    testing::Values(TChainStopCase{"StoppedWhilePaused", false,
                                   [](TTrackProcessorFilterChain& aChain) {
                                       // Abort is queued and not called directly, so it arrives
                                       // from the event loop once the pause has taken hold.
                                       aChain.SetPaused(true);
                                       QTimer::singleShot(0, [&aChain] { aChain.Abort(); });
                                   },
                                   true, false, 0, TTaskOutcome::Cancelled},
                    TChainStopCase{"WindowCancelYes", true, ClickCancel, true, false, 1, TTaskOutcome::Cancelled},
                    TChainStopCase{"WindowCancelNo", true, ClickCancel, false, false, 1, TTaskOutcome::Done},
                    TChainStopCase{"WindowHiddenGoesOn", true,
                                   [](TTrackProcessorFilterChain& aChain) { aChain.SetShowWindows(false); }, true,
                                   false, 0, TTaskOutcome::Done},
                    TChainStopCase{"StepSaysStop", false, {}, true, true, 0, TTaskOutcome::Cancelled}),
    [](const testing::TestParamInfo<TChainStopCase>& aInfo) { return aInfo.param.Label; });

TEST_F(TrackProcessorFilterChainTest, AStoreThatFailsUnderTheFilterFailsTheRunWithItsReason)
{
    // Frames from 150000 on fail to load, so the filter is well under way when the error comes.
    loader.FailFrom = ChainFrames / 2;
    OpenJob(job, loader);
    // Gives the answer Abort to the fatal error and has to be alive during the run.
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    const TTaskResult result = Run("fiDCOffs");
    EXPECT_EQ(result, TTaskOutcome::Failed);
    EXPECT_FALSE(result.Reason().empty());
}

TEST_F(TrackProcessorFilterChainTest, ANameThatMakesNoFilterIsLoggedAndSkipped)
{
    OpenJob(job, loader);
    // An unknown filter counts as Done, so a chain can carry on with its next entry; the job's
    // frames must be untouched.
    EXPECT_EQ(Run("NoSuchFilter"), TTaskOutcome::Done);
    ASSERT_EQ(Log.size(), 1u);
    // rfind from position 0 tests for a prefix, so more text may follow the name.
    EXPECT_EQ(Log[0].rfind(host.Texts().GetText("FilterNotFound") + " NoSuchFilter", 0), 0u);
    EXPECT_TRUE(SameFrames(Frames(job), UnfilteredFrames()));
}

}   // namespace
