#include "effects/echo/ArvEchoProcessor.h"
#include "effects/echo/ArvFilterEcho.h"
#include "effects/rack/ArvMainEffects.h"
#include "effects/reverb/ArvFilterReverb.h"
#include "effects/reverb/ArvReverbProcessor.h"
#include "effects/reverb/RoomEffectFrames.h"
#include "effects/reverb/Ringing.h"

#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "support/EditedLive.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

const bool roomFilterKeys =
    RegisterTxrKeys("arvfilterreverb.txr", {"Processing"}) && RegisterTxrKeys("arvfilterecho.txr", {"Processing"});
const bool roomWindows =
    RegisterTxrWindow("TReverbProcessorForm", [] { return std::make_unique<TReverbProcessorForm>(nullptr); }) &&
    RegisterTxrWindow("TEchoProcessorForm", [] { return std::make_unique<TEchoProcessorForm>(nullptr); }) &&
    RegisterTxrWindow("TArvReverbFilterForm",
                      [] { return std::make_unique<TArvEffectFilterForm>(nullptr, ReverbFilterKind()); }) &&
    RegisterTxrWindow("TArvEchoFilterForm",
                      [] { return std::make_unique<TArvEffectFilterForm>(nullptr, EchoFilterKind()); });

// Settings that differ from the defaults, with echoes short enough to sound within a few
// thousand frames.
void WriteRoomEffectSettings()
{
    std::filesystem::remove(ConfigFileName());
    TCacheIniFile ini(ConfigFileName());
    ini.WriteInteger("Reverb", "Typ", 1);
    ini.WriteInteger("Reverb", "Delay", 20);
    ini.WriteInteger("Reverb", "ReverbVolume", 0);
    // The reverberation begins thousands of frames in: the dry level shows the effect before.
    ini.WriteInteger("Reverb", "OriginalVolume", -5);
    ini.WriteInteger("EchoProcessor", "Mode", 1);
    ini.WriteInteger("EchoProcessor", "Delay1", 20);
    ini.WriteInteger("EchoProcessor", "Delay2", 10);
    ini.WriteInteger("EchoProcessor", "RVolume1", 0);
    ASSERT_TRUE(ini.UpdateFile());
}

// What a recorder slot does with a live window it never shows: made, current settings, rate,
// stereo, reset, then blocks of a device's size.
std::vector<TStereoSample> LiveOutput(const std::string& aId, std::vector<TStereoSample> aFrames)
{
    const TEffectMakers* makers = RegisteredEffect(aId);
    EXPECT_TRUE(makers && makers->MakeLiveEditor);
    const TEditedLive parts = EditedLive(aId);
    TLiveEngine* live = parts.Engine.get();
    parts.Editor->LoadProfile("");
    live->SetSampleRate(44100);
    live->SetStereo(true);
    live->ResetRealTime();
    EXPECT_EQ(live->GetSampleDelay(),
              aId == "fiEcho" ? 0 : dynamic_cast<TReverbProcessorForm&>(parts.Editor->Window()).Processor().GetDelay());
    for (size_t at = 0; at < aFrames.size(); at += 441)
        live->ProcessBlock(std::span(aFrames).subspan(at, std::min<size_t>(441, aFrames.size() - at)));
    EXPECT_FALSE(parts.Editor->Window().isVisible());
    return aFrames;
}

// A check or radio button takes clicks on its box and label, which begin at its left edge.
void ClickRoomButton(QWidget* aButton)
{
    QTest::mouseClick(aButton, Qt::LeftButton, {}, QPoint(6, aButton->height() / 2));
}

std::unique_ptr<TFilterForm> MakeRoomFilter(const std::string& aId, TWavTmp& aStore, int64_t aStart, int64_t aEnd)
{
    std::unique_ptr<TFilterForm> filter = RegisteredEffect(aId)->MakeFilter(nullptr);
    filter->SetSampleRate(44100);
    filter->SetStereo(true);
    filter->Job.Store = &aStore;
    filter->Job.RangeStart = aStart;
    filter->Job.RangeEnd = aEnd;
    filter->Job.DocumentLength = aEnd + 1;
    return filter;
}

struct RoomRangeCase {
    const char* Name;
    const char* Id;
    int64_t Start, Length;
};

class RoomEffectFilter : public testing::TestWithParam<RoomRangeCase> {
protected:
    RoomEffectFilter() { WriteRoomEffectSettings(); }
    ~RoomEffectFilter() override { std::filesystem::remove(ConfigFileName()); }
};

// The filter runs blocks of 1,024 up to the range's last frame, and what it writes is what the
// live window makes of the same frames in a device's blocks; frames outside stay as they were.
TEST_P(RoomEffectFilter, ProcessesTheRangeToItsLastFrameAsTheLiveWindowDoes)
{
    const RoomRangeCase& c = GetParam();
    const int64_t total = c.Start + c.Length + 500;
    const std::vector<float> left = SeededNoise(total, 31, 0.5f), right = SeededNoise(total, 32, 0.5f);
    TFFTNoiseTestDocument doc(left, right);
    const std::unique_ptr<TFilterForm> filter = MakeRoomFilter(c.Id, doc.Store(), c.Start, c.Start + c.Length - 1);
    ASSERT_TRUE(filter->Execute());
    EXPECT_TRUE(filter->Modified());

    const auto from = [&](const std::vector<float>& aChannel) {
        return std::vector<float>(aChannel.begin() + c.Start, aChannel.begin() + c.Start + c.Length);
    };
    const std::vector<TStereoSample> live = LiveOutput(c.Id, RoomEffectFrames(from(left), from(right)));
    const std::vector<float> outLeft = doc.Channel(0), outRight = doc.Channel(1);
    for (int64_t i = 0; i < total; ++i) {
        const bool inside = i >= c.Start && i < c.Start + c.Length;
        const TStereoSample want =
            inside ? live[size_t(i - c.Start)] : TStereoSample{left[size_t(i)], right[size_t(i)]};
        ASSERT_EQ(outLeft[size_t(i)], want.Left) << i;
        ASSERT_EQ(outRight[size_t(i)], want.Right) << i;
    }
    const TStereoSample last = live.back();
    EXPECT_NE(last.Right, right[size_t(c.Start + c.Length - 1)]) << "the last frame carries the effect";
}

INSTANTIATE_TEST_SUITE_P(Table, RoomEffectFilter,
                         testing::Values(RoomRangeCase{"Reverb1025", "fiReverb", 300, 1025},
                                         RoomRangeCase{"Reverb2049", "fiReverb", 0, 2049},
                                         RoomRangeCase{"Echo1025", "fiEcho", 300, 1025},
                                         RoomRangeCase{"Echo2049", "fiEcho", 7, 2049},
                                         RoomRangeCase{"EchoLong", "fiEcho", 0, 30000}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

class RoomEffectRefusal : public testing::TestWithParam<const char*> {
protected:
    RoomEffectRefusal() { WriteRoomEffectSettings(); }
    ~RoomEffectRefusal() override { std::filesystem::remove(ConfigFileName()); }
};

// A stereo selection of one channel: the effect needs both, says so in the channel box and
// leaves the document alone.
TEST_P(RoomEffectRefusal, ALeftOnlySelectionIsRefusedWithTheChannelBox)
{
    const std::vector<float> noise = SeededNoise(5000, 33, 0.5f);
    TFFTNoiseTestDocument doc(noise, noise);
    const std::unique_ptr<TFilterForm> filter = MakeRoomFilter(GetParam(), doc.Store(), 0, 4999);
    filter->SetChannelEnabled(1, false);
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    EXPECT_FALSE(filter->Execute());
    EXPECT_EQ(boxes->size(), 1);
    EXPECT_EQ(filter->RunResult(), TTaskOutcome::Failed);
    EXPECT_EQ(doc.Channel(0), noise);
    EXPECT_EQ(doc.Channel(1), noise);
}

// A cancel ends the run where it is: what was written stays processed, the rest untouched, and
// the result is false.
TEST_P(RoomEffectRefusal, ACancelKeepsTheWrittenFramesAndReturnsFalse)
{
    const int64_t frames = 200000;
    const std::vector<float> left = SeededNoise(frames, 34, 0.5f), right = SeededNoise(frames, 35, 0.5f);
    TFFTNoiseTestDocument doc(left, right);
    const std::unique_ptr<TFilterForm> filter = MakeRoomFilter(GetParam(), doc.Store(), 0, frames - 1);
    uint32_t now = 0;
    filter->SetClock([&now] { return now += 600; });
    filter->Job.OnProgress = [](TFilterForm& aForm, int aPercent) {
        if (aPercent >= 30)
            aForm.AbortProcessing();
    };
    EXPECT_FALSE(filter->Execute());
    EXPECT_EQ(filter->RunResult(), TTaskOutcome::Cancelled);
    const std::vector<TStereoSample> live = LiveOutput(GetParam(), RoomEffectFrames(left, right));
    const std::vector<float> outLeft = doc.Channel(0);
    int64_t written = 0;
    while (written < frames && outLeft[size_t(written)] == live[size_t(written)].Left)
        ++written;
    EXPECT_GE(written, frames / 4);
    EXPECT_LT(written, frames);
    EXPECT_EQ(written % 1024, 0) << "whole blocks are written";
    for (int64_t i = written; i < frames; ++i)
        ASSERT_EQ(outLeft[size_t(i)], left[size_t(i)]) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, RoomEffectRefusal, testing::Values("fiReverb", "fiEcho"),
                         [](const auto& aInfo) { return std::string(aInfo.param).substr(2); });

struct RoomWindows : testing::Test {
    RoomWindows() { std::filesystem::remove(ConfigFileName()); }
    ~RoomWindows() override { std::filesystem::remove(ConfigFileName()); }
};

// Configure shows the reverb's window with the filter's profile; OK hands its profile back, and
// the next run reads that profile's settings.
TEST_F(RoomWindows, ConfigureShowsTheEffectWindowAndTakesItsProfile)
{
    {
        TCacheIniFile ini(ConfigFileName());
        ini.WriteInteger("Reverb.Hall", "Typ", 2);
        ini.WriteInteger("Reverb.Hall", "Delay", 40);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TArvEffectFilterForm filter(nullptr, ReverbFilterKind());
    filter.SetProfileName("Hall");
    bool shown = false;
    AnswerNextModal([&](QWidget* aWindow) {
        auto* window = dynamic_cast<TReverbProcessorForm*>(aWindow);
        ASSERT_TRUE(window);
        shown = true;
        EXPECT_TRUE(window->rb2->isChecked());
        EXPECT_EQ(window->DelayTimeTrackBar->Pos(), 40);
        EXPECT_EQ(window->GetProfileName(), "Hall");
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        QTest::mouseClick(window->BtnCfgOk, Qt::LeftButton);
    });
    EXPECT_TRUE(filter.Configure());
    EXPECT_TRUE(shown);
    EXPECT_EQ(filter.GetProfileName(), "Hall");
    EXPECT_EQ(filter.EffectProfile(), "Hall");
    EXPECT_TRUE(filter.isEnabled());
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadString("Reverb", "User", ""), "Hall");
}

// A stored room type the window does not know shows the large room and is written back as 3;
// the bars and buttons a user moves reach the engine and forget the profile in use.
TEST_F(RoomWindows, TheReverbWindowHoldsItsControlsAndTheEngineTogether)
{
    {
        TCacheIniFile ini(ConfigFileName());
        ini.WriteInteger("Reverb", "Typ", 7);
        ini.WriteInteger("Reverb", "Feedback", 70);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TReverbProcessorForm window;
    EXPECT_TRUE(window.rb3->isChecked());
    EXPECT_EQ(window.FeedbackLabel->text().toStdString(), "0.70");
    window.show();
    QTest::keyClick(window.FeedBackTrackBar, Qt::Key_PageUp);
    EXPECT_EQ(window.FeedBackTrackBar->Pos(), 75);
    EXPECT_EQ(window.FeedbackLabel->text().toStdString(), "0.75");
    EXPECT_DOUBLE_EQ(window.Processor().Room(0).Feedback(), 0.75);
    ClickRoomButton(window.rb1);
    EXPECT_EQ(window.Processor().Settings().Room, TReverbRoomKind::Small);
    ClickRoomButton(window.rb3);
    QTest::mouseClick(window.BtnCfgOk, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible()) << "OK without a rack closes the window";
    const TIniFile stored(ConfigFileName());
    EXPECT_EQ(stored.ReadInteger("Reverb", "Typ", 0), 3);
    EXPECT_EQ(stored.ReadInteger("Reverb", "Feedback", 0), 75);
}

// The echo's bars share three handlers that find their line and channel by the bar's name.
TEST_F(RoomWindows, TheEchoBarsFindTheirLineAndChannelByName)
{
    TEchoProcessorForm window;
    window.show();
    struct Bar {
        TVclxHTrackBar* Bar;
        const char* Panel;
        int Key;
        std::function<int(const TEchoSettings&)> Value;
        const char* Shown;
    };
    const std::vector<Bar> bars = {
        {window.DelayTrackBar[1], "DelayPanel2", Qt::Key_PageUp, [](auto& s) { return s.Lines[1].Delay; }, "300 ms "},
        {window.FeedbackTrackBar[0], "FeedbackPanel1", Qt::Key_PageDown, [](auto& s) { return s.Lines[0].Feedback; },
         "40 % "},
        {window.LVolumeTrackBar[1], "LVolumePanel2", Qt::Key_PageUp, [](auto& s) { return s.Lines[1].LVolume; },
         "-80 dB "},
        {window.RVolumeTrackBar[0], "RVolumePanel1", Qt::Key_PageUp, [](auto& s) { return s.Lines[0].RVolume; },
         "-80 dB "},
    };
    for (const Bar& b : bars) {
        QTest::keyClick(b.Bar, Qt::Key(b.Key));
        EXPECT_EQ(b.Value(window.Processor().Settings()), b.Bar->Pos()) << b.Panel;
        EXPECT_EQ(window.findChild<QLabel*>(b.Panel)->text().toStdString(), b.Shown);
    }
    ClickRoomButton(window.cbVolume);
    EXPECT_EQ(window.Processor().Settings().MasterVolume, -6);
    ClickRoomButton(window.rbLink);
    EXPECT_EQ(window.Processor().Settings().Mode, TEchoMode::Link);
}

// In the rack the reverb and echo rows make their windows beside it; OK puts a window aside and
// keeps the effect on, Cancel closes it and switches the row off.
TEST_F(RoomWindows, TheRackRowsShowTheWindowsAndFollowOkAndCancel)
{
    TEffectsForm rack(nullptr);
    rack.Rack().SetFrequency(44100);
    rack.show();
    for (const int row : {2, 3}) {
        ASSERT_TRUE(TEffectsForm::Unavailable(row).isEmpty()) << row;
        ASSERT_TRUE(rack.SetEffectState(row, 1, 1)) << row;
        auto* window = dynamic_cast<TEffectProcessorForm*>(rack.EffectWindow(row));
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->BtnMinimize->isVisible());
        QTest::mouseClick(window->BtnCfgOk, Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(rack.SetEffectState(row, -2, 0)) << "still on";
        rack.SetEffectState(row, 1, 1);
        QTest::mouseClick(window->BtnCfgCancel, Qt::LeftButton);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return rack.CheckListBox->item(row)->checkState() == Qt::Unchecked; }, PatienceMs));
    }
}

// The small room at the top of its feedback bar, live in the rack as playback runs it: a
// full-scale click rings on for a minute, stays below full scale and dies away.
TEST_F(RoomWindows, TheSmallRoomAtFullFeedbackDiesAwayLiveInTheRack)
{
    TEffectsForm rack(nullptr);
    rack.Rack().SetFrequency(44100);
    rack.show();
    ASSERT_TRUE(rack.SetEffectState(TEffectsRack::ReverbRow, 1, 1));
    auto* window = dynamic_cast<TReverbProcessorForm*>(rack.EffectWindow(TEffectsRack::ReverbRow));
    ASSERT_TRUE(window);
    ClickRoomButton(window->rb1);
    for (int i = 0; i < 20 && window->FeedBackTrackBar->Pos() < 100; ++i)
        QTest::keyClick(window->FeedBackTrackBar, Qt::Key_PageUp);
    for (int i = 0; i < 20 && window->ReverbLevelTrackBar->Pos() < 0; ++i)
        QTest::keyClick(window->ReverbLevelTrackBar, Qt::Key_PageUp);
    ASSERT_EQ(window->Processor().Settings().Room, TReverbRoomKind::Small);
    ASSERT_EQ(window->Processor().Settings().Feedback, 100);
    ASSERT_EQ(window->Processor().Settings().ReverbVolume, 0);
    rack.Rack().ResetEffects();
    const TRinging r = RingOut([&](std::span<TStereoSample> aFrames) { rack.Rack().ProcessBlock(aFrames); }, 44100, 60);
    ASSERT_TRUE(r.Finite);
    EXPECT_LT(r.TailPeak, 1.0);
    EXPECT_LT(r.LastSecondRms, r.LoudestSecondRms / 2) << "loudest " << r.LoudestSecondRms;
}

}   // namespace
