// The recording-level wizard on the tests' control plug-in (Line, Mic and CD behind an enumerated
// recording source): the scan and the adjustment step on a clock of the test's own, and the
// measuring input hears what the plug-in's state lets through: the chosen source's level times
// its capture volume.
#include "mixer/AudioMixerWizard.h"

#include "mixer/AudioMixerDialog.h"

#include "support/MixerTestConfig.h"
#include "support/Patience.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// What a mixer's state lets through from sources of known levels (dB by line name): a square
// wave at the Amplitude the derived class reads off the mixer.
class TMixerStateInput : public TMixerWizardInput {
public:
    TMixerStateInput(TAudioMixer& aMixer, const std::map<std::string, double>& aSourcesDb)
        : mixer(aMixer), sourcesDb(aSourcesDb)
    {
    }
    bool Open() override { return true; }
    void Pump(const std::function<void(std::span<const TStereoSample>)>& aFrames) override
    {
        const double amplitude = Amplitude();
        std::vector<TStereoSample> frames(220);
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto v = float(i % 2 ? amplitude : -amplitude);
            frames[i] = {v, v};
        }
        aFrames(frames);
    }

protected:
    virtual double Amplitude() const = 0;
    double SourceAmplitude(const std::string& aName) const { return std::pow(10.0, sourcesDb.at(aName) / 20); }

    TAudioMixer& mixer;

private:
    std::map<std::string, double> sourcesDb;
};

// The source chosen in the mixer, at its level, scaled by its line's capture volume.
class TWizardTestInput : public TMixerStateInput {
public:
    using TMixerStateInput::TMixerStateInput;

protected:
    double Amplitude() const override
    {
        const TAudioMixerControl* mux = mixer.FindControl(mctMux, -1, -1);
        double amplitude = 0;
        for (int i = 0; mux && i < mux->GetValueCount(); ++i) {
            if (mux->GetValue(i) <= 0)
                continue;
            const std::string name = mux->GetListText(i);
            const TAudioMixerDestination* destination = mixer.GetDestination(mixer.DestinationRecordIndex());
            for (const auto& line : destination->Lines)
                if (line->LongName == name)
                    if (const TAudioMixerControl* volume = line->FindControl(mctVolume, -1, -1))
                        amplitude = SourceAmplitude(name) * volume->GetValue(0) / volume->Maximum;
        }
        return amplitude;
    }
};

struct TWizardMixer {
    std::unique_ptr<TAudioMixer> Mixer;
    std::string Why;
};

// The named mixer of the configuration; its Lines() mixer unless told otherwise.
TWizardMixer OpenWizardMixer(const TMixerTestConfig& aConfig, const std::string& aId = {})
{
    const std::string id = aId.empty() ? aConfig.Lines() : aId;
    TWizardMixer open{std::make_unique<TAudioMixer>(), {}};
    open.Mixer->SetDevNr(TMixerTestConfig::DeviceNumber(id));
    if (!open.Mixer->OpenMixer())
        open.Why = id + " does not open";
    return open;
}

std::vector<std::string> WizardTexts(const TAudioMixerWizardEngine& aEngine, const std::vector<int>& aIndexes)
{
    std::vector<std::string> texts;
    for (const int i : aIndexes)
        texts.push_back(aEngine.Lines()[size_t(i)].Text);
    return texts;
}

// Runs the scan to its end on a clock that moves 10 ms a tick.
void RunWizardScan(TAudioMixerWizardEngine& aEngine, int64_t& aNow)
{
    aEngine.StartScan();
    for (int tick = 0; tick < 2000; ++tick, aNow += 10)
        if (aEngine.ScanStep(false) == TAudioMixerWizardEngine::TScanEvent::Ended)
            return;
    ADD_FAILURE() << "the scan did not end";
}

TEST(AudioMixerWizardScan, FindsTheLinesThatCarryASignalAndTheLoudest)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    struct TCase {
        std::map<std::string, double> SourcesDb;
        int RecordFlags;
        std::vector<std::string> Listed, Active;
        std::string Loudest;
    };
    const std::vector<std::string> all = {"Capture - Capture Volume", "Line - Line Volume", "CD - CD Volume",
                                          "Mic - Mic Volume"};
    const TCase cases[] = {
        {{{"Line", -10}, {"Mic", -30}, {"CD", -5}}, -1, all, {all[1], all[2]}, all[2]},
        // At the detection level exactly a line counts; of two equal lines the first stays the loudest.
        {{{"Line", -25}, {"Mic", -25}, {"CD", -90}}, -1, all, {all[1], all[3]}, all[1]},
        // Bit 1 cleared: Line is not listed, the lines after it keep their numbers.
        {{{"Line", -3}, {"Mic", -12}, {"CD", -90}}, ~2, {all[0], all[2], all[3]}, {all[3]}, all[3]},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.RecordFlags);
        TWizardMixer open = OpenWizardMixer(config);
        ASSERT_TRUE(open.Why.empty()) << open.Why;
        TAudioMixer& mixer = *open.Mixer;
        mixer.RecordFlags = c.RecordFlags;
        int64_t now = 1000;
        {
            TAudioMixerWizardEngine engine(mixer);
            engine.Clock = [&now] { return now; };
            engine.OpenInput = [&] { return std::make_unique<TWizardTestInput>(mixer, c.SourcesDb); };
            engine.BuildLineList(mixer.DestinationRecordIndex());
            ASSERT_NE(engine.SelectControl(), nullptr) << "the recording source is the select control";
            std::vector<std::string> listed;
            for (const TMixerWizardEntry& e : engine.Lines())
                listed.push_back(e.Text);
            EXPECT_EQ(listed, c.Listed);
            RunWizardScan(engine, now);
            std::vector<int> active = engine.Active();
            EXPECT_EQ(WizardTexts(engine, active), c.Active);
            ASSERT_GE(engine.Loudest(), 0);
            EXPECT_EQ(engine.Lines()[size_t(active[size_t(engine.Loudest())])].Text, c.Loudest);
        }
        // Gone without Apply: the plug-in's state is as it was.
        const TToolResult line = TMixerTestConfig::Amixer(config.Lines(), {"sget", "Line"});
        EXPECT_NE(line.Out.find("50 [50%]"), std::string::npos) << line.Out;
        const TToolResult cd = TMixerTestConfig::Amixer(config.Lines(), {"sget", "CD"});
        EXPECT_NE(cd.Out.find("30 [30%]"), std::string::npos) << cd.Out;
    }
}

TEST(AudioMixerWizardAdjust, BringsTheHeldPeaksJustBelowTheTarget)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    struct TCase {
        double SourceDb;
        int Target, StartL;
        int Value;   // where the level settles: the highest value at most 0.1 dB below... the target
    };
    // A full-scale source at volume v peaks at 20 log10(v / 100) dB.
    const TCase cases[] = {{0, -2, -1, 79}, {0, -6, -1, 50}, {-1, -2, 40, 89}, {-3, -2, -1, 100}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.SourceDb << " dB to " << c.Target);
        TWizardMixer open = OpenWizardMixer(config);
        ASSERT_TRUE(open.Why.empty()) << open.Why;
        TAudioMixer& mixer = *open.Mixer;
        mixer.RecordFlags = -1;
        int64_t now = 1000;
        TAudioMixerWizardEngine engine(mixer);
        engine.Clock = [&now] { return now; };
        engine.OpenInput = [&] {
            return std::make_unique<TWizardTestInput>(mixer, std::map<std::string, double>{{"Line", c.SourceDb}});
        };
        engine.BuildLineList(mixer.DestinationRecordIndex());
        const auto& lines = engine.Lines();
        const auto line =
            std::find_if(lines.begin(), lines.end(), [](const auto& e) { return e.Text.starts_with("Line"); });
        ASSERT_NE(line, lines.end());
        engine.StartAdjust(int(line - lines.begin()));
        TAudioMixerWizardEngine::TAdjustSettings settings;
        settings.Target = c.Target;
        settings.StartL = settings.StartR = c.StartL;
        for (int tick = 0; tick < 6000; ++tick, now += 10)
            engine.AdjustStep(settings, false);
        ASSERT_NE(engine.AdjustControl(), nullptr);
        EXPECT_EQ(engine.Value(0), c.Value);
        EXPECT_EQ(engine.Value(1), c.Value) << "both sides carry the same value";
        if (c.Value < 100) {
            EXPECT_LE(engine.HeldPeak(0), c.Target);
        }
        EXPECT_EQ(engine.AdjustStep(settings, true), TAudioMixerWizardEngine::TAdjustEvent::Ended);
        engine.SetApplied(true);
    }
    const TToolResult line = TMixerTestConfig::Amixer(config.Lines(), {"sget", "Line"});
    EXPECT_NE(line.Out.find("100 [100%]"), std::string::npos) << "applied levels stay: " << line.Out;
}

// What the playback side of the switches mixer lets through: the lines switched on, at their
// levels, under the master's level and switch.
class TMuteModeTestInput : public TMixerStateInput {
public:
    using TMixerStateInput::TMixerStateInput;

protected:
    double Amplitude() const override
    {
        const TAudioMixerDestination* playback = mixer.GetDestination(mixer.DestinationPlayIndex());
        const TAudioMixerLine* master = playback->GetLine(0);
        const TAudioMixerControl* volume = master->FindControl(mctVolume, -1, -1);
        const TAudioMixerControl* masterMute = master->FindControl(mctMute, -1, -1);
        double amplitude = 0;
        for (const auto& line : playback->Lines)
            if (const TAudioMixerControl* mute = line->FindControl(mctMute, -1, -1);
                line.get() != master && mute->GetValue(0) == 0)
                amplitude += SourceAmplitude(line->LongName);
        return masterMute->GetValue(0) == 0 ? amplitude * volume->GetValue(0) / volume->Maximum : 0.0;
    }
};

// Lines with a switch and no level under a master with both: the scan goes into mute mode, hears
// each line alone (the others switched off) through the master's level, and finds the lines
// above the detection level; the master alone is silent. Without Apply every switch and level
// is as it was.
TEST(AudioMixerWizardScan, InMuteModeHearsEachSwitchedLineAlone)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    const TToolResult before = TMixerTestConfig::Amixer(config.Switches(), {"scontents"});
    ASSERT_EQ(before.ExitCode, 0) << before.Err;
    struct TCase {
        std::map<std::string, double> LinesDb;
        std::vector<std::string> Active;
    };
    const TCase cases[] = {
        {{{"Line", -10}, {"CD", -40}}, {"Line"}},
        {{{"Line", -30}, {"CD", -3}}, {"CD"}},
        {{{"Line", -20}, {"CD", -6}}, {"Line", "CD"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Active.back());
        TWizardMixer open = OpenWizardMixer(config, config.Switches());
        ASSERT_TRUE(open.Why.empty()) << open.Why;
        TAudioMixer& mixer = *open.Mixer;
        mixer.RecordFlags = -1;
        int64_t now = 1000;
        {
            TAudioMixerWizardEngine engine(mixer);
            engine.Clock = [&now] { return now; };
            engine.OpenInput = [&] { return std::make_unique<TMuteModeTestInput>(mixer, c.LinesDb); };
            engine.BuildLineList(mixer.DestinationPlayIndex());
            EXPECT_EQ(engine.SelectControl(), nullptr);
            ASSERT_TRUE(engine.MuteMode());
            std::vector<std::string> listed;
            for (const TMixerWizardEntry& e : engine.Lines())
                listed.push_back(e.Text.substr(0, e.Text.find(' ')));
            EXPECT_EQ(listed, (std::vector<std::string>{"Master", "Line", "CD"}));
            RunWizardScan(engine, now);
            std::vector<std::string> active;
            for (const std::string& text : WizardTexts(engine, engine.Active()))
                active.push_back(text.substr(0, text.find(' ')));
            EXPECT_EQ(active, c.Active);
            ASSERT_GE(engine.Loudest(), 0);
            const std::string loudest = engine.Lines()[size_t(engine.Active()[size_t(engine.Loudest())])].Text;
            const auto louder = std::max_element(c.LinesDb.begin(), c.LinesDb.end(),
                                                 [](const auto& a, const auto& b) { return a.second < b.second; });
            EXPECT_EQ(loudest.rfind(louder->first, 0), 0u) << loudest;
        }
        EXPECT_EQ(TMixerTestConfig::Amixer(config.Switches(), {"scontents"}).Out, before.Out);
    }
}

// The mixer going away under a running wizard (the master panel hidden, the device changed) ends
// the wizard first, and every level it had turned down is back.
TEST(AudioMixerWizardForm, AMixerClosedUnderTheWizardGetsItsLevelsBack)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    TWizardMixer open = OpenWizardMixer(config);
    ASSERT_TRUE(open.Why.empty()) << open.Why;
    TAudioMixer& mixer = *open.Mixer;
    mixer.SetDialogFactory(&TAudioMixerDialog::Create);
    mixer.ShowDialog();
    auto* dialog = dynamic_cast<TAudioMixerDialog*>(mixer.DialogForm());
    ASSERT_NE(dialog, nullptr);
    auto* wizardButton = dialog->findChild<QPushButton*>("BtnWizard");
    ASSERT_TRUE(wizardButton && wizardButton->isEnabled());
    QTest::mouseClick(wizardButton, Qt::LeftButton);
    ASSERT_NE(dialog->Wizard(), nullptr);
    dialog->Wizard()->InputFactory = [&](TWavIOFactoryType, int) {
        return std::make_unique<TWizardTestInput>(mixer, std::map<std::string, double>{{"Line", -6}});
    };
    QTest::mouseClick(dialog->Wizard()->findChild<QPushButton*>("BtnNext1"), Qt::LeftButton);
    auto* lines = dialog->Wizard()->findChild<QListWidget*>("lbxMixerLines");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines->count() > 0; }, PatienceMs));
    const TToolResult down = TMixerTestConfig::Amixer(config.Lines(), {"sget", "Line"});
    EXPECT_NE(down.Out.find("0 [0%]"), std::string::npos) << "listed lines start at their minimum: " << down.Out;

    mixer.CloseMixer();
    const TToolResult back = TMixerTestConfig::Amixer(config.Lines(), {"sget", "Line"});
    EXPECT_NE(back.Out.find("50 [50%]"), std::string::npos) << back.Out;
}

}   // namespace
