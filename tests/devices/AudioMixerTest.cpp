#include "devices/AudioMixer.h"

#include "support/MixerTestConfig.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>

namespace {

// One control as amixer scontents shows it.
struct TAmixerControl {
    std::set<std::string> Caps;
    long PlaybackMin = 0, PlaybackMax = 0, CaptureMin = 0, CaptureMax = 0;
    std::vector<long> Playback, Capture;
    std::vector<bool> PlaybackOn, CaptureOn;
    bool Has(const std::string& aCap) const { return Caps.count(aCap) > 0; }
    bool PlaybackSide() const { return Has("pvolume") || Has("pswitch") || Has("volume") || Has("switch"); }
    bool CaptureSide() const { return Has("cvolume") || Has("cswitch") || Has("volume") || Has("switch"); }
};

// amixer's view of the mixer, by control label ("Name" or "Name,index" as the tree names lines).
std::map<std::string, TAmixerControl> AmixerContents(const std::string& aDevice)
{
    const TToolResult r = TMixerTestConfig::Amixer(aDevice, {"scontents"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::map<std::string, TAmixerControl> controls;
    TAmixerControl* current = nullptr;
    std::istringstream text(r.Out);
    const std::regex head(R"(^Simple mixer control '(.*)',(\d+))");
    const std::regex limits(R"((Playback|Capture) (-?\d+) - (-?\d+))");
    // A switch without a level shows no number.
    const std::regex value(
        R"((Playback|Capture)(?: (-?\d+))?(?: \[[^\]]*\])*?(?: \[(on|off)\])?(?= Playback| Capture|$))");
    std::smatch m;
    for (std::string line; std::getline(text, line);) {
        if (std::regex_search(line, m, head)) {
            const std::string label = m[2] == "0" ? m[1].str() : m[1].str() + "," + m[2].str();
            current = &controls[label];
        } else if (!current) {
            continue;
        } else if (line.rfind("  Capabilities:", 0) == 0) {
            std::istringstream caps(line.substr(15));
            for (std::string cap; caps >> cap;)
                current->Caps.insert(cap);
        } else if (line.rfind("  Limits:", 0) == 0) {
            for (auto it = std::sregex_iterator(line.begin(), line.end(), limits); it != std::sregex_iterator(); ++it)
                ((*it)[1] == "Playback" ? current->PlaybackMin : current->CaptureMin) = std::stol((*it)[2]),
                                                                 ((*it)[1] == "Playback" ? current->PlaybackMax
                                                                                         : current->CaptureMax) =
                                                                     std::stol((*it)[3]);
        } else if (line.rfind("  Playback channels", 0) != 0 && line.rfind("  Capture channels", 0) != 0 &&
                   line.find(": ") != std::string::npos && line.rfind("  ", 0) == 0 &&
                   line.find("Items") == std::string::npos) {
            const std::string rest = line.substr(line.find(": ") + 2);
            for (auto it = std::sregex_iterator(rest.begin(), rest.end(), value); it != std::sregex_iterator(); ++it) {
                const bool playback = (*it)[1] == "Playback";
                if ((*it)[2].matched)
                    (playback ? current->Playback : current->Capture).push_back(std::stol((*it)[2]));
                if ((*it)[3].matched)
                    (playback ? current->PlaybackOn : current->CaptureOn).push_back((*it)[3] == "on");
            }
        }
    }
    return controls;
}

struct TMixerOpen {
    std::unique_ptr<TAudioMixer> Mixer;
    std::string Why;
};

TMixerOpen OpenTestMixer(const std::string& aId, const std::string& aConfigFile = {})
{
    TMixerOpen open{std::make_unique<TAudioMixer>(), {}};
    const int number = TMixerTestConfig::DeviceNumber(aId);
    if (number < 0) {
        open.Why = aId + " is not in the mixer list";
        return open;
    }
    open.Mixer->SetConfigFile(aConfigFile);
    open.Mixer->SetDevNr(number);
    if (!open.Mixer->OpenMixer())
        open.Why = aId + " does not open";
    return open;
}

TAudioMixerControl* ControlOf(TAudioMixerLine* aLine, TAudioMixerControlType aType)
{
    return aLine ? aLine->FindControl(aType, -1, -1) : nullptr;
}

// The test mixers of the configuration.
enum class TTreeFixture { Server, Lines, Switches };

void PrintTo(TTreeFixture aFixture, std::ostream* os)
{
    *os << (aFixture == TTreeFixture::Server ? "Server" : aFixture == TTreeFixture::Lines ? "Lines" : "Switches");
}

class MixerTreeAgainstAmixer : public testing::TestWithParam<TTreeFixture> {};

// Every line of both destinations is a control amixer shows on that side, with its range and
// values; the recording source selector has one item per exclusive capture switch.
TEST_P(MixerTreeAgainstAmixer, EqualsAmixersContents)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    const std::string device = GetParam() == TTreeFixture::Lines      ? config.Lines()
                               : GetParam() == TTreeFixture::Switches ? config.Switches()
                                                                      : config.Server();
    const TMixerOpen open = OpenTestMixer(device);
    ASSERT_TRUE(open.Why.empty()) << open.Why;
    const TAudioMixer& mixer = *open.Mixer;
    const std::map<std::string, TAmixerControl> amixer = AmixerContents(device);
    ASSERT_FALSE(amixer.empty());

    for (const bool playback : {true, false}) {
        const int index = playback ? mixer.DestinationPlayIndex() : mixer.DestinationRecordIndex();
        const TAudioMixerDestination* destination = mixer.GetDestination(index);
        ASSERT_NE(destination, nullptr);
        EXPECT_EQ(destination->TargetType, playback ? 1u : 2u);
        std::set<std::string> lines, expected, muxItems, expectedItems;
        for (const auto& [label, c] : amixer) {
            if (playback ? c.PlaybackSide() : c.CaptureSide())
                expected.insert(label);
            if (!playback && c.Has("cswitch-exclusive"))
                expectedItems.insert(label);
        }
        for (const auto& line : destination->Lines) {
            SCOPED_TRACE(line->LongName);
            lines.insert(line->LongName);
            const auto found = amixer.find(line->LongName);
            ASSERT_NE(found, amixer.end());
            const TAmixerControl& c = found->second;
            if (TAudioMixerControl* volume = ControlOf(line.get(), mctVolume)) {
                EXPECT_EQ(volume->Minimum, playback ? c.PlaybackMin : c.CaptureMin);
                EXPECT_EQ(volume->Maximum, playback ? c.PlaybackMax : c.CaptureMax);
                const std::vector<long>& values = playback ? c.Playback : c.Capture;
                ASSERT_EQ(volume->GetValueCount(), int(values.size()));
                for (int i = 0; i < volume->GetValueCount(); ++i)
                    EXPECT_EQ(volume->GetValue(i), values[std::size_t(i)]);
                EXPECT_EQ(volume->Stereo, values.size() > 1);
            } else {
                EXPECT_FALSE(playback ? c.Has("pvolume") : c.Has("cvolume"));
            }
            if (TAudioMixerControl* mute = ControlOf(line.get(), mctMute)) {
                const std::vector<bool>& on = playback ? c.PlaybackOn : c.CaptureOn;
                ASSERT_FALSE(on.empty());
                EXPECT_EQ(mute->GetValueCount(), 1);
                EXPECT_EQ(mute->GetValue(0), on[0] ? 0 : 1);
            }
            if (TAudioMixerControl* mux = ControlOf(line.get(), mctMux)) {
                for (int i = 0; i < mux->GetValueCount(); ++i) {
                    const std::string item = mux->GetListText(i);
                    muxItems.insert(item);
                    const auto source = amixer.find(item);
                    ASSERT_NE(source, amixer.end()) << item;
                    ASSERT_FALSE(source->second.CaptureOn.empty()) << item;
                    EXPECT_EQ(mux->GetValue(i), source->second.CaptureOn[0] ? 1 : 0) << item;
                }
            }
        }
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(muxItems, expectedItems);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MixerTreeAgainstAmixer,
                         testing::Values(TTreeFixture::Server, TTreeFixture::Lines, TTreeFixture::Switches),
                         [](const testing::TestParamInfo<TTreeFixture>& i) { return testing::PrintToString(i.param); });

// The sound server's news reach the controls: a volume and a mute changed together both show.
TEST(AudioMixerNews, ServerChangesReachTheControls)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    const TMixerOpen open = OpenTestMixer(config.Server());
    ASSERT_TRUE(open.Why.empty()) << open.Why;
    TAudioMixer& mixer = *open.Mixer;
    TAudioMixerLine* master = mixer.GetDestination(mixer.DestinationPlayIndex())->GetLine(0);
    TAudioMixerControl* volume = ControlOf(master, mctVolume);
    TAudioMixerControl* mute = ControlOf(master, mctMute);
    ASSERT_TRUE(volume && mute);
    std::set<std::uint32_t> changed;
    mixer.OnControlChanged = [&](TAudioMixerControl& c) { changed.insert(c.ControlID); };

    ASSERT_EQ(RunTool("pactl", {"set-sink-volume", config.Sink().Name(), "40%"}).ExitCode, 0);
    ASSERT_EQ(RunTool("pactl", {"set-sink-mute", config.Sink().Name(), "1"}).ExitCode, 0);
    const int expected = int(std::lround(0.4 * volume->Maximum));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mute->GetValue(0) == 1 && volume->GetValue(0) == expected; }, PatienceMs))
        << volume->GetValue(0) << " " << mute->GetValue(0);
    EXPECT_TRUE(changed.count(volume->ControlID) && changed.count(mute->ControlID));

    // Half left, full right reaches the server as 50 % / 100 %.
    volume->SetStereoValue(volume->Maximum / 2, volume->Maximum);
    EXPECT_EQ(volume->LastResult, 0);
    const TToolResult sink = RunTool("pactl", {"get-sink-volume", config.Sink().Name()});
    EXPECT_NE(sink.Out.find("50%"), std::string::npos) << sink.Out;
    EXPECT_NE(sink.Out.find("100%"), std::string::npos) << sink.Out;
}

// Choosing a recording source in the selector is what amixer sees, and a choice made in another
// process reaches the selector.
TEST(AudioMixerNews, RecordingSourceFollowsBothWays)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    const TMixerOpen open = OpenTestMixer(config.Lines());
    ASSERT_TRUE(open.Why.empty()) << open.Why;
    TAudioMixer& mixer = *open.Mixer;
    TAudioMixerControl* mux = mixer.FindControl(mctMux, -1, -1);
    ASSERT_NE(mux, nullptr);
    ASSERT_EQ(mux->GetValueCount(), 3);
    int mic = -1;
    for (int i = 0; i < 3; ++i)
        if (mux->GetListText(i) == "Mic")
            mic = i;
    ASSERT_GE(mic, 0);
    mux->SetValue(mic, 1);
    EXPECT_EQ(mux->LastResult, 0);
    for (int i = 0; i < 3; ++i) {
        const TToolResult r = TMixerTestConfig::Amixer(config.Lines(), {"sget", mux->GetListText(i)});
        EXPECT_EQ(r.Out.find("[on]") != std::string::npos, i == mic) << r.Out;
    }
    mux->SetValue(mic, 0);   // a chosen source cannot be taken back, only replaced
    EXPECT_EQ(mux->GetValue(mic), 1);

    ASSERT_EQ(TMixerTestConfig::Amixer(config.Lines(), {"sset", "CD", "cap"}).ExitCode, 0);
    const int cd = mux->GetListText(0) == "CD" ? 0 : mux->GetListText(1) == "CD" ? 1 : 2;
    EXPECT_TRUE(QTest::qWaitFor([&] { return mux->GetValue(cd) == 1 && mux->GetValue(mic) == 0; }, PatienceMs));
}

// A sink that went away under the server's control device: the control keeps taking writes and
// reads (the server's control answers them from its own copy) and nothing breaks.
TEST(AudioMixerNews, AGoneSinkLeavesTheControlsWorking)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    const TMixerOpen open = OpenTestMixer(config.Server());
    ASSERT_TRUE(open.Why.empty()) << open.Why;
    TAudioMixerControl* volume = open.Mixer->FindControl(mctVolume, -1, -1);
    ASSERT_NE(volume, nullptr);
    const_cast<TPulseTestSink&>(config.Sink()).Unload();
    QTest::qWait(200);
    volume->SetStereoValue(1000, 2000);
    volume->ReadValues();
    EXPECT_TRUE(open.Mixer->Enabled());
    EXPECT_EQ(volume->GetValueCount(), 2);
}

TEST(AudioMixerControl, NamesAndLocalRules)
{
    EXPECT_EQ(GetMixerControlTypeName(24), "unknown");
    EXPECT_EQ(GetMixerControlTypeName(mctMux | 0x80), "mctMux");
    EXPECT_EQ(GetMixerControlClassName(0x85), "mccList");
    EXPECT_EQ(GetMixerControlClassName(6), "unknown");

    // Without a device every write fails, but the local values follow the rules.
    TAudioMixerControlInfo mux;
    mux.ControlType = MixerControlCode::Mux;
    mux.MultipleItems = 4;
    mux.ItemNames = {"a", "b", "c", "d"};
    mux.Binding.Kind = TAudioMixerBinding::TKind::ItemSwitches;
    TAudioMixerControl select(nullptr, nullptr, mux, 2, true);
    EXPECT_EQ(select.Channels, 1);
    EXPECT_EQ(select.GetValueCount(), 4);
    EXPECT_EQ(select.GetListText(3), "d");
    EXPECT_EQ(select.GetListText(4), "");
    select.SetValue(0, 1);
    select.SetValue(2, 1);
    EXPECT_EQ(select.Values, (std::vector<std::int32_t>{0, 0, 1, 0}));
    select.SetValue(2, 0);
    EXPECT_EQ(select.Values, (std::vector<std::int32_t>{0, 0, 1, 0}));

    TAudioMixerControlInfo volume;
    volume.ControlType = MixerControlCode::Volume;
    volume.Minimum = -32768;
    volume.Maximum = 32767;
    TAudioMixerControl level(nullptr, nullptr, volume, 2, false);
    EXPECT_TRUE(level.Stereo);
    EXPECT_TRUE(level.SignedPow2);
    level.Values = {std::int32_t(0xFFFF8000), 0x00008000};
    EXPECT_EQ(level.GetValue(0), -32768);
    EXPECT_EQ(level.GetValue(1), -32768);
    EXPECT_EQ(level.GetValue(2), 0);
    volume.Minimum = 0;
    TAudioMixerControl plain(nullptr, nullptr, volume, 1, false);
    plain.Values = {0x00008000};
    EXPECT_EQ(plain.GetValue(0), 0x8000);
}

// The per-device choices: a shared destination and one beyond the mixer fall back to what the
// open found; without a file both flag sets show everything.
TEST(AudioMixerConfig, StoredChoicesAreCheckedAtOpen)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    TTempDir dir;
    const std::string ini = dir.File("settings.ini");
    const int number = TMixerTestConfig::DeviceNumber(config.Lines());
    ASSERT_GE(number, 0);
    const std::string section = "[AudioMixer" + std::to_string(number) + "]\n";
    struct TCase {
        std::string Text;
        int Play, Record, PlayFlags;
    };
    for (const TCase& c :
         {TCase{"", 0, 1, -1}, TCase{section + "PlayChannel=1\nRecordChannel=1\nPlayFlags=5\n", 0, 1, 5},
          TCase{section + "RecordChannel=7\n", 0, 1, -1},
          TCase{section + "PlayChannel=-1\nRecordChannel=0\n", -1, 0, -1}}) {
        WriteFileBytes(ini, c.Text);
        const TMixerOpen open = OpenTestMixer(config.Lines(), ini);
        ASSERT_TRUE(open.Why.empty()) << open.Why;
        EXPECT_EQ(open.Mixer->DestinationPlayIndex(), c.Play) << c.Text;
        EXPECT_EQ(open.Mixer->DestinationRecordIndex(), c.Record) << c.Text;
        EXPECT_EQ(open.Mixer->PlayFlags, c.PlayFlags) << c.Text;
    }
    const TMixerOpen plain = OpenTestMixer(config.Lines());
    EXPECT_EQ(plain.Mixer->PlayFlags, -1);
    EXPECT_EQ(plain.Mixer->RecordFlags, -1);

    const TMixerOpen open = OpenTestMixer(config.Lines(), ini);
    open.Mixer->PlayFlags = 5;
    ASSERT_TRUE(open.Mixer->WriteDeviceConfig());
    const std::string written = ReadFileBytes(ini);
    EXPECT_NE(written.find("PlayFlags=5"), std::string::npos) << written;
    EXPECT_NE(written.find("RecordChannel=0"), std::string::npos) << written;

    TAudioMixer closed;
    closed.SetDialogLanguage(5);
    EXPECT_EQ(closed.DialogLanguage(), 1);
    closed.SetDialogLanguage(-3);
    EXPECT_EQ(closed.DialogLanguage(), 0);
    closed.ShowDialog();
    EXPECT_FALSE(closed.DialogVisible());
}

}   // namespace
