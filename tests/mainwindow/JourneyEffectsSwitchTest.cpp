// A user switches the master effects while a tone plays on a sound server of the test's own: a
// click on a row's tick in the effects rack switches the 10-band equalizer on, a second one off
// again. What the sink plays, read from its monitor, is the whole tone without a gap: as long as
// the file, and never silent for more than a moment. Tools > Effects > Configure opens the window
// of an effect that is on and leaves it on; Switch effects off leaves the active document as it
// was.
#include "mainwindow/MainForm.h"

#include "mainwindow/JourneyRecordFixture.h"
#include "mainwindow/MenuJourney.h"
#include "mainwindow/RackJourney.h"

#include "controls/VclxToolBarButton.h"
#include "devices/PlayEngine.h"
#include "effects/rack/ArvMainEffects.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/SinkMonitor.h"
#include "support/Tools.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int SwitchedEqualizer10Row = 0;
constexpr int SwitchedLimiterRow = 8;
constexpr int64_t SwitchedToneFrames = 4 * 44100;
constexpr int64_t SwitchedMarkFrame = 44100 / 2;   // where the tone's pitch changes

// Where the left channel of interleaved stereo frames rises through zero, between frames.
std::vector<double> RisingCrossings(const std::vector<int16_t>& aFrames)
{
    std::vector<double> crossings;
    for (size_t i = 1; i < aFrames.size() / 2; ++i)
        if (const int before = aFrames[2 * i - 2], now = aFrames[2 * i]; before < 0 && now >= 0)
            crossings.push_back(double(i - 1) + double(-before) / double(now - before));
    return crossings;
}

// Tools > Effects > Item, or with Configure the entry of Item's effect under Configure.
void ChooseEffectEntry(TMainForm& aForm, const char* aItem, bool aConfigure)
{
    QMenu* tools = OpenMainMenu(aForm, "MnuTools");
    ASSERT_NE(tools, nullptr);
    QMenu* effects = OpenSubmenu(aForm, *tools, "MnuToolsEffects");
    ASSERT_NE(effects, nullptr);
    QAction* item = aForm.findChild<QAction*>(aItem);
    ASSERT_NE(item, nullptr) << aItem;
    if (!aConfigure) {
        Click(*effects, effects->actionGeometry(item).center());
        return;
    }
    QMenu* configure = OpenSubmenu(aForm, *effects, "MnuToolsEffectsConfigure");
    ASSERT_NE(configure, nullptr);
    const QList<QAction*> entries = configure->actions();
    const auto copy = std::ranges::find(entries, item->text(), &QAction::text);
    ASSERT_NE(copy, entries.end()) << aItem << " under Configure";
    Click(*configure, configure->actionGeometry(*copy).center());
}

// The recording journeys' sink of the test's own is the playback device.
class EffectsSwitchJourney : public JourneyRecord {};

TEST_F(EffectsSwitchJourney, TickingARackRowWhilePlayingKeepsTheSoundWhole)
{
    // Half a second at 440 Hz, then 3.5 s at 660 Hz, each a whole number of cycles: where the
    // pitch changes marks a frame of the file in what the sink played.
    const std::string low = dir.File("low.wav"), high = dir.File("high.wav"), tone = dir.File("tone.wav");
    for (const auto& [file, seconds, hz] : {std::tuple{low, "0.5", "440"}, std::tuple{high, "3.5", "660"}})
        ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", file, "synth", seconds, "sine", hz,
                                  "gain", "-6"})
                      .ExitCode,
                  0);
    ASSERT_EQ(RunTool("sox", {low, high, tone}).ExitCode, 0);
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWindow(form));
    const auto opened = AnswerFileDialog("WavOpenDialog", tone);
    Key(form, Qt::Key_F3);
    ASSERT_TRUE(opened->Offered);
    Click(*form.findChild<TVclxToolBarButton*>("BtnEffects"));
    TEffectsForm* rack = form.EffectsRack();
    ASSERT_NE(rack, nullptr);
    const auto* engine = form.Playback().findChild<TPlayEngine*>();
    ASSERT_NE(engine, nullptr);

    // The ticks come while the device plays the first and the second second; the blocks they
    // change are those made next, which the device plays a buffer later.
    TSinkMonitor monitor(*sink);
    ASSERT_TRUE(monitor.Why().empty()) << monitor.Why();
    Click(*form.findChild<TVclxToolBarButton*>("BtnPlay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->DeviceTimeMs() > 700; }, PatienceMs));
    ClickRackTick(form, *rack, SwitchedEqualizer10Row);
    ASSERT_NE(rack->Rack().Effect(SwitchedEqualizer10Row), nullptr) << "the tick switched the equalizer on";
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->DeviceTimeMs() > 1700; }, PatienceMs));
    ASSERT_TRUE(form.Playback().Playing()) << "it plays on";
    ClickRackTick(form, *rack, SwitchedEqualizer10Row);
    ASSERT_EQ(rack->Rack().Effect(SwitchedEqualizer10Row), nullptr) << "the second tick switched it off";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Playback().Playing(); }, PatienceMs)) << "the tone ends";
    // A tenth of a second of the silence after it, so that its last frames have come.
    const auto frames = [&] { return int64_t(monitor.Samples().size() / 2); };
    const int64_t ended = frames();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames() > ended + 4410; }, PatienceMs));

    const std::vector<int16_t>& heard = monitor.Samples();
    // A sink that starts a stream may miss its first moments in the monitor: the frames are
    // counted from the change of pitch (a cycle of 100 frames followed by one of 67) to the last
    // frame that sounds.
    const std::vector<double> rising = RisingCrossings(heard);
    int64_t mark = -1;
    for (size_t i = 2; i < rising.size() && mark < 0; ++i)
        if (rising[i] - rising[i - 1] < 84 && rising[i - 1] - rising[i - 2] > 99)
            mark = std::lround(rising[i - 1]);
    ASSERT_GE(mark, 0) << "the change of pitch was not heard";
    std::vector<int> level(heard.size() / 2);
    for (size_t i = 0; i < level.size(); ++i)
        level[i] = std::max(std::abs(int(heard[2 * i])), std::abs(int(heard[2 * i + 1])));
    const auto last = std::ranges::find_if(level.rbegin(), level.rend(), [](int aLevel) { return aLevel > 2; });
    const int64_t end = (level.rend() - last) - 1;
    EXPECT_NEAR(double(end - mark), double(SwitchedToneFrames - 1 - SwitchedMarkFrame), TPlayEngine::BlockFrames)
        << "from the change of pitch on, what sounded is as long as the file: nothing lost, nothing added";
    // A 660 Hz tone at -6 dB is near silence only for a frame at each zero crossing; a dropout is
    // a run of near silence.
    int64_t run = 0, longest = 0;
    for (int64_t i = mark; i < end; ++i) {
        run = level[size_t(i)] < 256 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, 44100 * 3 / 1000) << "frames of near silence in a row (3 ms at most)";
}

// The Tools entry switches the limiter on with no window of it made; its entry under Configure
// then makes and opens the window and leaves it on; the Tools entry switches it off again.
TEST_F(EditorJourney, ConfigureOpensTheWindowOfAnEffectThatIsOn)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string tone = dir.File("tone.wav");
    ASSERT_EQ(SoxTone(tone, 44100, 2, 1.0).ExitCode, 0);
    TMainForm form;
    ASSERT_NE(OpenWithF3(form, tone), nullptr);
    const auto* item = form.findChild<QAction*>("MnuToolsLimiter");
    ASSERT_NE(item, nullptr);

    ASSERT_NO_FATAL_FAILURE(ChooseEffectEntry(form, "MnuToolsLimiter", false));
    TEffectsForm* rack = form.EffectsRack();
    ASSERT_NE(rack, nullptr) << "the entry opens the rack";
    const TLiveEngine* limiter = rack->Rack().Effect(SwitchedLimiterRow);
    ASSERT_NE(limiter, nullptr) << "the entry switches the limiter on";
    EXPECT_EQ(rack->EffectWindow(SwitchedLimiterRow), nullptr);

    ASSERT_NO_FATAL_FAILURE(ChooseEffectEntry(form, "MnuToolsLimiter", true));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rack->EffectWindow(SwitchedLimiterRow) && rack->EffectWindow(SwitchedLimiterRow)->isVisible(); },
        PatienceMs))
        << "its window opens";
    EXPECT_EQ(rack->Rack().Effect(SwitchedLimiterRow), limiter) << "the limiter stays on as it was";
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->isChecked(); }, PatienceMs));

    ASSERT_NO_FATAL_FAILURE(ChooseEffectEntry(form, "MnuToolsLimiter", false));
    EXPECT_EQ(rack->Rack().Effect(SwitchedLimiterRow), nullptr) << "the Tools entry switches it off";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item->isChecked(); }, PatienceMs));
}

// The rack opened before two documents, the second of them the active one; a click on a row's
// tick switches the limiter on, and a click on another row's name gives the keys to the rack.
// Switch effects off closes the rack, and the second document stays the active one (the keys do
// not pass on to the next control, in the first document's window).
TEST_F(EditorJourney, SwitchingEffectsOffKeepsTheActiveDocument)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string first = dir.File("first.wav"), second = dir.File("second.wav");
    ASSERT_EQ(SoxTone(first, 44100, 2, 1.0).ExitCode, 0);
    ASSERT_EQ(SoxTone(second, 44100, 2, 1.0).ExitCode, 0);
    TMainForm form;
    Start(form);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, PatienceMs));
    Click(*form.findChild<TVclxToolBarButton*>("BtnEffects"));
    const QPointer<TEffectsForm> rack = form.EffectsRack();
    ASSERT_TRUE(rack);
    ASSERT_NE(OpenAnotherWithF3(form, first), nullptr);
    TWavEditor* editor = OpenAnotherWithF3(form, second);
    ASSERT_NE(editor, nullptr);
    const int slot = form.Documents().Slots().Current;
    ChooseMenuItem(form, "MnuWindow", "MnuWindowVTile");
    ClickRackTick(form, *rack, SwitchedLimiterRow);
    ASSERT_NE(rack->Rack().Effect(SwitchedLimiterRow), nullptr);
    QListWidget& rows = *rack->CheckListBox;
    Click(*rows.viewport(), rows.visualItemRect(rows.item(SwitchedEqualizer10Row)).center());
    ASSERT_EQ(QApplication::focusWidget(), &rows);
    ASSERT_EQ(form.Documents().Slots().Current, slot);

    ASSERT_NO_FATAL_FAILURE(ChooseEffectEntry(form, "MnuToolsEffectsOff", false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rack; }, PatienceMs)) << "the rack goes";
    EXPECT_EQ(form.Documents().Slots().Current, slot) << "the second document is still the current one";
    EXPECT_EQ(form.MDIClient()->activeSubWindow(), editor);
}

}   // namespace
