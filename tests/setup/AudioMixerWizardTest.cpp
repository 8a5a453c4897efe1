// The recording-level wizard on the tests' control plug-in (Line, Mic and CD behind an enumerated
// recording source): the scan and the adjustment step on a clock of the test's own, and the
// measuring input hears what the plug-in's state lets through: the chosen source's level times
// its capture volume.
#include "setup/AudioMixerWizard.h"

#include "setup/AudioMixerDialog.h"

#include "support/MixerTestConfig.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// The source chosen in the mixer, at its level, scaled by its line's capture volume.
class TWizardTestInput : public TMixerWizardInput {
public:
    TWizardTestInput(TAudioMixer& aMixer, const std::map<std::string, double>& aSourcesDb)
        : mixer(aMixer), sourcesDb(aSourcesDb)
    {
    }
    bool Open() override { return true; }
    void Pump(const std::function<void(std::span<const TStereoSample>)>& aFrames) override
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
                        amplitude = std::pow(10.0, sourcesDb.at(name) / 20) * volume->GetValue(0) / volume->Maximum;
        }
        std::vector<TStereoSample> frames(220);
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto v = float(i % 2 ? amplitude : -amplitude);
            frames[i] = {v, v};
        }
        aFrames(frames);
    }

private:
    TAudioMixer& mixer;
    std::map<std::string, double> sourcesDb;
};

struct TWizardMixer {
    std::unique_ptr<TAudioMixer> Mixer;
    std::string Why;
};

TWizardMixer OpenWizardMixer(const TMixerTestConfig& aConfig)
{
    TWizardMixer open{std::make_unique<TAudioMixer>(), {}};
    open.Mixer->SetDevNr(TMixerTestConfig::DeviceNumber(aConfig.Lines()));
    if (!open.Mixer->OpenMixer())
        open.Why = aConfig.Lines() + " does not open";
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
        const auto line = std::find_if(lines.begin(), lines.end(), [](const auto& e) { return e.Text.starts_with("Line"); });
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
        if (c.Value < 100)
            EXPECT_LE(engine.HeldPeak(0), c.Target);
        EXPECT_EQ(engine.AdjustStep(settings, true), TAudioMixerWizardEngine::TAdjustEvent::Ended);
        engine.SetApplied(true);
    }
    const TToolResult line = TMixerTestConfig::Amixer(config.Lines(), {"sget", "Line"});
    EXPECT_NE(line.Out.find("100 [100%]"), std::string::npos) << "applied levels stay: " << line.Out;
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines->count() > 0; }, 3000));
    const TToolResult down = TMixerTestConfig::Amixer(config.Lines(), {"sget", "Line"});
    EXPECT_NE(down.Out.find("0 [0%]"), std::string::npos) << "listed lines start at their minimum: " << down.Out;

    mixer.CloseMixer();
    const TToolResult back = TMixerTestConfig::Amixer(config.Lines(), {"sget", "Line"});
    EXPECT_NE(back.Out.find("50 [50%]"), std::string::npos) << back.Out;
}

}   // namespace
