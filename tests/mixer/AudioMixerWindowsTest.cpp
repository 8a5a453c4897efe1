/*
 * Tests the mixer's strips, pages and dialog at two levels. The first tests build lines and
 * controls in memory, hand them to a strip or a page and compare the control values with what is
 * shown. The dialog tests open a mixer device from the test configuration, press the dialog's
 * buttons and check the result outside the dialog, through amixer, the ini file or the written
 * log; they are skipped when the configuration reports something missing.
 */
#include "mixer/AudioMixerDialog.h"
#include "mixer/AudioMixerElement.h"
#include "mixer/AudioMixerSub.h"

#include "controls/VclxHTrackBar.h"
#include "support/MixerTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Minimum stays at its default; a test that needs another range sets it on the built control. A
// control without items gets MultipleItems 0.
TAudioMixerControlInfo FakeControl(std::uint32_t aId, std::uint32_t aType, std::string aName, int aMax,
                                   std::vector<std::string> aItems = {})
{
    TAudioMixerControlInfo info;
    info.ControlID = aId;
    info.ControlType = aType;
    info.Maximum = aMax;
    info.LongName = info.ShortName = std::move(aName);
    // Counted before the items are moved away on the next line.
    info.MultipleItems = int(aItems.size());
    info.ItemNames = std::move(aItems);
    return info;
}

// A destination without a device: its controls keep the values they are given.
struct TFakeDestination {
    TAudioMixerDestination Destination{0, nullptr};
    TAudioMixerLine& AddLine(const std::string& aName, std::vector<TAudioMixerControlInfo> aControls, int aChannels = 2)
    {
        TAudioMixerLineInfo info;
        // The ID is the line's index, as the size is read before the line is added. By the same
        // reading the first line alone gets the true flag below.
        info.LineID = std::uint32_t(Destination.Lines.size());
        info.LongName = info.ShortName = aName;
        info.Channels = aChannels;
        info.Controls = std::move(aControls);
        auto line = std::make_unique<TAudioMixerLine>(&Destination, nullptr, info, Destination.Lines.empty());
        line->Init(nullptr, info, Destination.Lines.empty());
        Destination.Lines.push_back(std::move(line));
        // The list holds pointers, so this reference stays valid when further lines are added.
        return *Destination.Lines.back();
    }
};

TEST(AudioMixerElement, ShowsAndWritesLevelAndBalanceOverTheWholeRange)
{
    TFakeDestination fake;
    TAudioMixerLine& line =
        fake.AddLine("Line In", {FakeControl(1, MixerControlCode::Volume, "LINE IN  VOLUME", 65535)});
    TAudioMixerControl& volume = *line.Controls[0];
    TAudioMixerElement strip(nullptr);
    strip.SetVolumeControl(&volume);
    // 52428 of 65535 is 80 percent, the louder channel's level. The right channel has half of
    // that, so the balance stands at -50.
    volume.Values = {52428, 26214};
    strip.Refresh();
    EXPECT_EQ(strip.Caption(), "Line In - VOLUME");
    EXPECT_EQ(strip.Slider()->Position(), 80);
    EXPECT_EQ(strip.PanTrackBar()->Pos(), -50);

    // The balance stays at -50, so the left channel goes to the full 65535 and the right one to
    // half of it.
    strip.Slider()->SetPosition(100);
    strip.Slider()->OnChange();
    EXPECT_EQ(volume.Values, (std::vector<std::int32_t>{65535, 32768}));   // 32767.5 rounds to even

    // A range that does not start at 0 is scaled over its whole width; values beyond it show at
    // its ends and are not written back.
    volume.Minimum = -1000;
    volume.Maximum = 1000;
    // 5000 lies beyond the maximum of 1000, so the slider stands at 100, yet Refresh leaves the
    // value alone.
    volume.Values = {0, 5000};
    strip.Refresh();
    EXPECT_EQ(strip.Slider()->Position(), 100);
    EXPECT_EQ(volume.Values, (std::vector<std::int32_t>{0, 5000}));
    // Reset goes to the middle of the range: -1000 + 2000 / 2 = 0, which is position 50.
    strip.VolumeReset();
    EXPECT_EQ(strip.Slider()->Position(), 50);
    EXPECT_EQ(volume.Values[1], 0);

    // No range, no slider: nothing is divided by it.
    volume.Maximum = volume.Minimum;
    strip.Refresh();
    EXPECT_TRUE(strip.Slider()->isHidden());
    EXPECT_TRUE(strip.PanTrackBar()->isHidden());
}

TEST(AudioMixerElement, SwitchFollowsMuteOrSourceAndASelectorKeepsItsSource)
{
    TFakeDestination fake;
    TAudioMixerLine& line = fake.AddLine("Capture", {FakeControl(1, MixerControlCode::Mute, "Mute", 1),
                                                     FakeControl(2, MixerControlCode::Mux, "Source", 1, {"a", "b"}),
                                                     FakeControl(3, MixerControlCode::Mixer, "Mix", 1, {"a", "b"})});
    TAudioMixerControl& mute = *line.Controls[0];
    TAudioMixerControl& mux = *line.Controls[1];
    TAudioMixerControl& mix = *line.Controls[2];
    TAudioMixerElement strip(nullptr);
    strip.SetMuteControl(&mute);
    strip.Refresh();
    // The switch is the reverse of the mute value: 0 is on, and the click writes 1.
    EXPECT_TRUE(strip.On());
    strip.LowerPaintBoxClick();
    EXPECT_EQ(mute.Values[0], 1);

    TAudioMixerElement source(nullptr);
    source.SetSelectControl(&mux);
    source.SelectItem = 1;
    // A selector has one value per item; here item 1, this strip's own, is chosen.
    mux.Values = {0, 1};
    source.Refresh();
    ASSERT_TRUE(source.On());
    // A Mux needs one source at any time, so clicking the chosen one changes nothing; another
    // source can only be taken by its own strip.
    source.LowerPaintBoxClick();
    EXPECT_TRUE(source.On());
    EXPECT_EQ(mux.Values, (std::vector<std::int32_t>{0, 1}));

    TAudioMixerElement mixed(nullptr);
    mixed.SetSelectControl(&mix);
    mixed.SelectItem = 1;
    mix.Values = {1, 1};
    mixed.Refresh();
    mixed.LowerPaintBoxClick();
    EXPECT_FALSE(mixed.On());
    // A Mixer selector can have several sources on at once, so the click clears this strip's item
    // and leaves item 0 on.
    EXPECT_EQ(mix.Values, (std::vector<std::int32_t>{1, 0}));
}

// The strips of a recording destination: a line gets the selector's item whose name begins its
// own; one without keeps no switch; the shown set places strips 0 and 2 side by side.
TEST(AudioMixerSub, MatchesSourcesByNameAndShowsTheChosenStrips)
{
    TFakeDestination fake;
    const auto volume = [](std::uint32_t aId, const char* aName) {
        return FakeControl(aId, MixerControlCode::Volume, aName, 100);
    };
    fake.AddLine("Recording", {volume(1, "Recording Volume"),
                               FakeControl(2, MixerControlCode::Mux, "Source", 1, {"Line In", "Microphone", "CD"})});
    fake.AddLine("LINE IN VOLUME", {volume(3, "Volume")});
    fake.AddLine("Aux", {volume(4, "Volume"), FakeControl(5, MixerControlCode::Mute, "Mute", 1)});
    fake.AddLine("CD Audio", {volume(6, "Volume")});
    TAudioMixerSub sub(nullptr);
    sub.Build(&fake.Destination, true);
    ASSERT_EQ(sub.Strips().size(), 4u);
    struct TExpected {
        const char* Line;
        int Item;   // -1: no source switch
    };
    // "Line In" begins "LINE IN VOLUME" when case is ignored, and "CD" begins "CD Audio".
    // "Microphone" fits no line, and the line that holds the selector gets no switch from it.
    const TExpected expected[] = {{"Recording", -1}, {"LINE IN VOLUME", 0}, {"Aux", -1}, {"CD Audio", 2}};
    for (std::size_t n = 0; n < 4; ++n) {
        const TAudioMixerElement& strip = *sub.Strips()[n];
        SCOPED_TRACE(expected[n].Line);
        EXPECT_EQ(strip.Line->LongName, expected[n].Line);
        EXPECT_EQ(strip.SelectControl() != nullptr, expected[n].Item >= 0);
        if (expected[n].Item >= 0) {
            EXPECT_EQ(strip.SelectItem, expected[n].Item);
        }
    }
    // Aux has no source to select but keeps its own mute.
    EXPECT_NE(sub.Strips()[2]->MuteControl(), nullptr);

    // One bit for each strip: 5 is 1 + 4, so strips 0 and 2.
    sub.ShownStrips = 5;
    sub.show();
    sub.Arrange();
    const int width = sub.Strips()[0]->width();
    EXPECT_TRUE(sub.Strips()[0]->isVisible());
    EXPECT_FALSE(sub.Strips()[1]->isVisible());
    EXPECT_TRUE(sub.Strips()[2]->isVisible());
    // A margin of one pixel on each side; strip 2 follows strip 0 directly, as the hidden strip
    // takes no room.
    EXPECT_EQ(sub.Strips()[0]->x(), 1);
    EXPECT_EQ(sub.Strips()[2]->x(), 1 + width);
    EXPECT_EQ(sub.NaturalWidth(), 2 * width + 2);

    // A playback destination: a line with only a mute gets a strip with a switch and no slider.
    TFakeDestination play;
    play.AddLine("Master", {volume(1, "Master Volume")});
    play.AddLine("Beep", {FakeControl(2, MixerControlCode::Mute, "Mute", 1)});
    TAudioMixerSub playSub(nullptr);
    playSub.Build(&play.Destination, false);
    ASSERT_EQ(playSub.Strips().size(), 2u);
    EXPECT_EQ(playSub.Strips()[1]->VolumeControl(), nullptr);
    EXPECT_NE(playSub.Strips()[1]->MuteControl(), nullptr);
}

// The mixer is owned here, the dialog is only pointed to. Dialog stays null when the mixer did not
// open, so callers check it first.
struct TDialogOpen {
    std::unique_ptr<TAudioMixer> Mixer;
    TAudioMixerDialog* Dialog = nullptr;
};

// Config file, device number and dialog factory are set before the mixer is opened, and the form
// is asked for only after ShowDialog. An empty aConfigFile is passed by the test that stores
// nothing.
TDialogOpen OpenDialog(const std::string& aId, const std::string& aConfigFile)
{
    TDialogOpen open{std::make_unique<TAudioMixer>()};
    open.Mixer->SetConfigFile(aConfigFile);
    open.Mixer->SetDevNr(TMixerTestConfig::DeviceNumber(aId));
    open.Mixer->SetDialogFactory(&TAudioMixerDialog::Create);
    if (!open.Mixer->OpenMixer())
        return open;
    open.Mixer->ShowDialog();
    open.Dialog = dynamic_cast<TAudioMixerDialog*>(open.Mixer->DialogForm());
    return open;
}

// The playback page of a real mixer with PlayFlags 5 shows strips 0 and 2, and the dialog is as
// wide as they are; a slider moved on the page reaches amixer; each close is reported once.
TEST(AudioMixerDialog, PlayPageShowsTheStoredStripsAndDrivesTheMixer)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    TTempDir dir;
    const std::string ini = dir.File("settings.ini");
    const int number = TMixerTestConfig::DeviceNumber(config.Lines());
    // The section name carries the device number, so the flags apply to this device. They must be
    // on disk before the mixer is opened.
    WriteFileBytes(ini, "[AudioMixer" + std::to_string(number) + "]\nPlayFlags=5\nRecordFlags=5\n");
    TDialogOpen open = OpenDialog(config.Lines(), ini);
    ASSERT_NE(open.Dialog, nullptr);
    int closes = 0;
    open.Mixer->OnDialogClose = [&] { ++closes; };
    auto* record = open.Dialog->findChild<QPushButton*>("BtnRecord");
    ASSERT_TRUE(record && record->isEnabled());
    // The recording page is fetched after this click, and RecordFlags decides which of its strips
    // are visible.
    QTest::mouseClick(record, Qt::LeftButton);
    TAudioMixerSub* sub = open.Dialog->RecordSub();
    ASSERT_NE(sub, nullptr);
    ASSERT_GE(sub->Strips().size(), 3u);   // Capture, Line, Mic, CD
    EXPECT_TRUE(sub->Strips()[0]->isVisible());
    EXPECT_FALSE(sub->Strips()[1]->isVisible());
    EXPECT_TRUE(sub->Strips()[2]->isVisible());
    EXPECT_EQ(sub->NaturalWidth(), 2 * sub->Strips()[0]->width() + 2);

    // The Mic strip's switch chooses Mic as the recording source.
    TAudioMixerElement* mic = nullptr;
    // Found by name, since the order of the strips is the device's. A strip may have no line,
    // hence the null check.
    for (TAudioMixerElement* strip : sub->Strips())
        if (strip->Line && strip->Line->LongName == "Mic")
            mic = strip;
    ASSERT_NE(mic, nullptr);
    ASSERT_NE(mic->SelectControl(), nullptr);
    mic->LowerPaintBoxClick();
    // Asked of amixer, so the change must have reached the device and not just the strip's own
    // values.
    const TToolResult r = TMixerTestConfig::Amixer(config.Lines(), {"sget", "Mic"});
    EXPECT_NE(r.Out.find("[on]"), std::string::npos) << r.Out;

    // Unchecking every playback strip stores an empty set.
    auto* cfg = open.Dialog->findChild<QPushButton*>("BtnCfg");
    QTest::mouseClick(cfg, Qt::LeftButton);
    auto* strips = open.Dialog->findChild<QListWidget*>("clbPlay");
    ASSERT_GT(strips->count(), 0);
    // No other button is pressed afterwards: the unchecking itself must clear PlayFlags and write
    // the ini file.
    for (int n = 0; n < strips->count(); ++n)
        strips->item(n)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(open.Mixer->PlayFlags, 0);
    EXPECT_NE(ReadFileBytes(ini).find("PlayFlags=0"), std::string::npos);

    open.Mixer->CloseDialog();
    // Lets pending events run, so that a second report of the same close would be counted too.
    QTest::qWait(50);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(open.Mixer->DialogVisible());
}

// The log holds every destination, line and control, each closed by its own "end"; a log that
// cannot be written is said in a box with the reason.
TEST(AudioMixerDialog, LogFileHoldsTheTreeAndAFailedWriteIsShown)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    TTempDir dir;
    TDialogOpen open = OpenDialog(config.Server(), {});
    ASSERT_NE(open.Dialog, nullptr);
    const std::vector<std::string> lines = MixerLogLines(*open.Mixer);
    // Guards the first line and the last four read below.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "MIXER");
    // Two spaces for each level: the last control, its line, its destination and the mixer close
    // in that order.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"      end", "    end", "  end", "end"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  MIXERDESTINATIONLINE"), 2);

    const std::string file = dir.File("AudioMixer.log");
    // The answer is prepared before the click, because the file dialog opens during it.
    const auto offered = AnswerFileDialog("SaveInfoDialog", file);
    open.Dialog->BtnInfoProtocolClick();
    EXPECT_TRUE(offered->Offered);
    const std::string written = ReadFileBytes(file);
    // The file's lines end in CR LF, which the lines from MixerLogLines do not carry.
    EXPECT_EQ(written.substr(0, 7), "MIXER\r\n");
    EXPECT_NE(written.find("Type      = mctVolume"), std::string::npos);

    // No file can be created in /proc, not even by root, so the write fails wherever the test
    // runs.
    const auto refused = AnswerFileDialog("SaveInfoDialog", "/proc/arv-mixer.log");
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    open.Dialog->BtnInfoProtocolClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes->isEmpty(); }, PatienceMs));
    // Ends the test here if no box came, as front() needs an entry.
    ASSERT_FALSE(boxes->isEmpty());
    EXPECT_TRUE(boxes->front().contains("arv-mixer.log")) << boxes->front().toStdString();
}

}   // namespace
