#include "filters/catalogue/ArvFilterProcessBlock.h"

#include "filters/catalogue/ArvFilter.h"
#include "filters/limiter/ArvFilterLimiter.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "filters/plugin/TestFilterPlugins.h"
#include "support/ModalAnswers.h"
#include "support/Signals.h"
#include "support/StandInEffect.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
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

// Filter ids in any case make the built-in live filters this version has, in their stored
// settings and set to the slot's rate, with no window; the window made for one edits it. Other
// ids that are no live filter, and names of nothing, make none.
TEST(RealTimeFilters, IdsAreMatchedWhateverTheirCase)
{
    const std::unique_ptr<TLiveEngine> limiter = CreateRealTimeFilter("FILIMITER", 48000, true);
    ASSERT_NE(limiter, nullptr);
    int32_t latency = -1;
    EXPECT_TRUE(BeginRealTimeFilter(limiter.get(), latency));
    EXPECT_EQ(latency, 0);
    EXPECT_TRUE(BeginRealTimeFilter(limiter.get(), latency)) << "a second start resets it again";
    const std::unique_ptr<TLiveEditor> editor = CreateRealTimeFilterEditor(nullptr, "filimiter", *limiter, 48000, true);
    const auto* form = dynamic_cast<TLimiterFilterForm*>(editor.get());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isVisible());
    for (const char* name : {"fiEqu10", "no such filter"}) {
        std::string why;
        EXPECT_EQ(CreateRealTimeFilter(name, 44100, true, &why), nullptr) << name;
        EXPECT_NE(why.find(name), std::string::npos) << why;
    }
    EXPECT_EQ(CreateRealTimeFilterEditor(nullptr, "fiEcho", *limiter, 44100, true), nullptr)
        << "a window is made only for an engine of its own effect";
    EXPECT_FALSE(ShowRealTimeFilterSetup(nullptr));
}

// An effect registered under a slot's id is made through the engine catalogue, whatever the case
// of the id, and set up as a slot sets up every effect; it runs with no window of it made, reports
// its latency, and runs on when a window made for it later closes and is freed.
TEST(RealTimeFilters, ARegisteredEffectRunsInASlotWithNoWindow)
{
    const TStandInRegistration reverb("fiReverb");
    std::string why;
    const std::shared_ptr<TLiveEngine> live = CreateRealTimeFilter("FIREVERB", 48000, false, &why);
    ASSERT_NE(live, nullptr) << why;
    EXPECT_FALSE(reverb.Last) << "no window is made with the engine";
    EXPECT_TRUE(CanMakeLiveEffect("fireverb"));
    EXPECT_FALSE(CanMakeLiveEffect("fiEcho"));
    EXPECT_TRUE(CanMakeLiveEffect("FILIMITER"));
    EXPECT_FALSE(CanMakeLiveEffect("fiClickPop")) << "a filter with a window but no live engine";

    TRealTimeFilterRun run;
    ASSERT_TRUE(run.Add(live, why)) << why;
    EXPECT_EQ(run.Latency(), 37);
    EXPECT_EQ(reverb.Seen->Calls, (std::vector<std::string>{"SetSampleRate 48000", "SetStereo 0", "ResetRealTime"}));
    std::vector<TStereoSample> frames = Frames(512);
    ASSERT_TRUE(run.Process(frames, why)) << why;
    EXPECT_FLOAT_EQ(frames[10].Left, Frames(512)[10].Left * 0.5f);

    std::unique_ptr<TLiveEditor> editor = CreateRealTimeFilterEditor(nullptr, "fiReverb", *live, 48000, false);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(&editor->Window(), reverb.Last.data());
    EXPECT_EQ(reverb.EnginesMade, 1) << "making the window made no engine";
    editor->Window().close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(reverb.Last) << "its owner frees it, not its close";
    editor.reset();
    frames = Frames(512);
    ASSERT_TRUE(run.Process(frames, why)) << why;
    EXPECT_FLOAT_EQ(frames[10].Left, Frames(512)[10].Left * 0.5f) << "the effect runs on without its window";
}

// The settings of an effect that is no filter window: the window itself, modal and centred on
// the screen, until its OK hides it.
TEST(RealTimeFilters, TheSettingsOfALiveWindowShowItModallyOnTheScreensCentre)
{
    const TStandInRegistration echo("fiEcho");
    const std::unique_ptr<TLiveEngine> live = CreateRealTimeFilter("fiEcho", 44100, true);
    ASSERT_NE(live, nullptr);
    const std::unique_ptr<TLiveEditor> editor = CreateRealTimeFilterEditor(nullptr, "fiEcho", *live, 44100, true);
    ASSERT_NE(editor, nullptr);
    struct TSeen {
        bool Modal = false;
        QRect Frame, Inside;
    };
    auto seen = std::make_shared<TSeen>();
    AnswerNextModal([seen](QWidget* aWindow) {
        *seen = {aWindow->isModal(), aWindow->frameGeometry(), aWindow->geometry()};
        QTest::mouseClick(aWindow->findChild<QPushButton*>("BtnOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(ShowRealTimeFilterSetup(editor.get()));
    EXPECT_TRUE(seen->Modal) << "it was shown modally";
    // Centred as far as a window can be before its frame is known: the frame may shift it.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QSize frame = seen->Frame.size() - seen->Inside.size();
    EXPECT_LE((seen->Frame.center() - centre).manhattanLength(), frame.width() + frame.height() + 2);
    EXPECT_FALSE(echo.Last->isVisible());
    EXPECT_FALSE(echo.Last->isModal()) << "afterwards it is a plain window again";
}

// A run passes over an engine its owner freed meanwhile; a mono run reaches each engine through
// its mono path.
TEST(RealTimeFilters, ARunPassesOverAnEngineThatWentAndRunsMonoBlocksThroughTheMonoPath)
{
    const auto goneRecord = std::make_shared<TStandInRecord>(), keptRecord = std::make_shared<TStandInRecord>();
    auto goneEngine = std::make_shared<TStandInEngine>(goneRecord);
    const auto keptEngine = std::make_shared<TStandInEngine>(keptRecord);
    TRealTimeFilterRun run;
    std::string why;
    ASSERT_TRUE(run.Add(goneEngine, why));
    ASSERT_TRUE(run.Add(keptEngine, why));
    goneEngine.reset();

    std::vector<TStereoSample> frames = Frames(256);
    ASSERT_TRUE(run.Process(frames, why)) << why;
    EXPECT_FLOAT_EQ(frames[3].Right, Frames(256)[3].Right * 0.5f) << "only the engine left processed";
    std::vector<float> mono(300, 0.5f);
    ASSERT_TRUE(run.ProcessMono(mono, why)) << why;
    EXPECT_FLOAT_EQ(mono[299], 0.25f);
    EXPECT_EQ(keptRecord->MonoFrames, 300);
    EXPECT_EQ(keptRecord->StereoFrames, 256);
    EXPECT_EQ(goneRecord->StereoFrames, 0);
    run.End();
}

// A live plug-in, found by its short name, begins and ends processing around its blocks and
// reports its delay; one that cannot run live refuses all three and leaves the frames alone.
TEST(RealTimeFilters, PluginsRunLiveOnlyWhenTheyCan)
{
    const std::unique_ptr<TLiveEngine> riaa = CreateRealTimeFilter("RIAA", 44100, true);
    ASSERT_NE(riaa, nullptr);
    EXPECT_NE(dynamic_cast<TPluginFilterForm*>(CreateRealTimeFilterEditor(nullptr, "RIAA", *riaa, 44100, true).get()),
              nullptr);
    int32_t latency = -1;
    EXPECT_TRUE(BeginRealTimeFilter(riaa.get(), latency));
    EXPECT_EQ(latency, 0);
    std::vector<TStereoSample> frames = Frames(512);
    EXPECT_TRUE(ProcessRealTimeFilterBlock(riaa.get(), frames));
    EXPECT_FALSE(Same(frames, Frames(512)));
    EXPECT_TRUE(EndRealTimeFilter(riaa.get()));

    const std::string delayPath = InstallTestPlugin("testdelay");
    const std::unique_ptr<TLiveEngine> delayEngine = PluginLiveEngineAt(delayPath, 44100, true);
    EXPECT_TRUE(BeginRealTimeFilter(delayEngine.get(), latency));
    EXPECT_EQ(latency, 100);

    const std::string normalisePath = InstallTestPlugin("testnormalise");
    const std::unique_ptr<TLiveEngine> engine = PluginLiveEngineAt(normalisePath, 44100, true);
    TLiveEngine* offline = engine.get();
    ASSERT_NE(offline, nullptr);
    EXPECT_FALSE(BeginRealTimeFilter(offline, latency));
    EXPECT_EQ(latency, 0);
    frames = Frames(512);
    EXPECT_FALSE(ProcessRealTimeFilterBlock(offline, frames));
    EXPECT_TRUE(Same(frames, Frames(512)));
    EXPECT_FALSE(EndRealTimeFilter(offline));
}

// One of the program's own plug-ins runs live in an engine made with no window; a window made
// later edits it, and the blocks go on, scaled as set there, after the window is gone.
TEST(RealTimeFilters, AnOwnPluginRunsLiveWithoutItsWindow)
{
    const std::string path = InstallTestPlugin("testgain32");
    ResetTestGain(path);
    const std::unique_ptr<TLiveEngine> engine = PluginLiveEngineAt(path, 44100, true);
    ASSERT_NE(engine, nullptr);
    std::unique_ptr<TFilterForm> window = CreatePluginFilterForm(nullptr, path);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->EditRunning(*engine));
    static_cast<TPluginFilterForm&>(*window).SetParameter(2, 500);
    window.reset();
    engine->SetSampleRate(44100);
    engine->SetStereo(true);
    int32_t latency = -1;
    ASSERT_TRUE(BeginRealTimeFilter(engine.get(), latency));
    std::vector<TStereoSample> frames = Frames(512);
    EXPECT_TRUE(ProcessRealTimeFilterBlock(engine.get(), frames));
    EXPECT_TRUE(EndRealTimeFilter(engine.get()));
    const std::vector<TStereoSample> before = Frames(512);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].Left, before[i].Left * 0.5f, 1e-6f) << i;
        EXPECT_NEAR(frames[i].Right, before[i].Right * 0.5f, 1e-6f) << i;
    }
    ResetTestGain(path);
}

}   // namespace
