// The ten-band equalizer's window: live through the registry's maker in a recorder slot's order
// of calls and in the effects rack, its presets in the settings file, its paint boxes and its
// level alarm.
#include "effects/equalizer10/ArvEqualizer10.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxVTrackBar.h"
#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/EffectRegistry.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "support/EditedLive.h"
#include "support/FloatWav.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <regex>

namespace {

const bool equalizer10Keys =
    RegisterTxrKeys("arvequalizer10.txr",
                    {"Processing", "EnterPresetName", "Name", "SaveEqualizerPreset", "DeleteEqualizerPreset",
                     "ErrIsADefPresetCantSave", "ErrIsADefPresetCantDelete", "AlreadyExistOverwrite", "Delete",
                     "ErrPresetNotWritten", "ErrPresetMissing", "PresetDefault", "PresetHumanPhysiologicalCurve",
                     "PresetDampLowFrequencies", "PresetForceLowFrequencies", "PresetDampHighFrequencies",
                     "PresetForceHighFrequencies", "PresetDampMediumFrequencies", "PresetForceMediumFrequencies"});
const bool equalizer10Window =
    RegisterTxrWindow("TEqualizer10Form", [] { return std::make_unique<TEqualizer10Form>(nullptr); });

constexpr int Eq10Delay = 8192;

struct Equalizer10Window : testing::Test {
    Equalizer10Window() { std::filesystem::remove(ConfigFileName()); }
    ~Equalizer10Window() override { std::filesystem::remove(ConfigFileName()); }

    // The live window as a recorder slot makes and starts it: the current settings, then the
    // rate and the channels, then a reset before the run.
    static TEditedLive StartLive()
    {
        TEditedLive live = EditedLive("fiEqu10");
        if (live.Engine) {
            live.Editor->LoadProfile("");
            live.Engine->SetSampleRate(44100);
            live.Engine->SetStereo(true);
            live.Engine->ResetRealTime();
        }
        return live;
    }

    static void WriteCurrent(const TEqualizer10Settings& aSettings, const std::string& aPreset = {})
    {
        TCacheIniFile ini(ConfigFileName());
        WriteEqualizer10Settings(ini, "Equalizer10", aSettings);
        ini.WriteString("Equalizer10", "Preset", aPreset);
        ASSERT_TRUE(ini.UpdateFile());
    }
};

std::vector<TStereoSample> Eq10Frames(const std::vector<float>& aLeft, const std::vector<float>& aRight)
{
    std::vector<TStereoSample> frames;
    for (size_t i = 0; i < aLeft.size(); ++i)
        frames.push_back({aLeft[i], aRight[i]});
    return frames;
}

void ProcessInBlocks(TLiveEngine& aEffect, std::span<TStereoSample> aFrames, size_t aBlock)
{
    for (size_t at = 0; at < aFrames.size(); at += aBlock)
        aEffect.ProcessBlock(aFrames.subspan(at, std::min(aBlock, aFrames.size() - at)));
}

// The gain in dB of a 1 kHz sine through the effect, measured after the delay and one block.
double OneKilohertzGainDb(TLiveEngine& aEffect, int aRate)
{
    const std::vector<float> in = Sine(Eq10Delay + 5 * 4096, 1000, aRate, 0.25);
    std::vector<TStereoSample> frames = Eq10Frames(in, in);
    ProcessInBlocks(aEffect, frames, 512);
    std::vector<float> out;
    for (size_t i = Eq10Delay + 4096; i < frames.size(); ++i)
        out.push_back(frames[i].Left);
    return 20 * std::log10(FitSine(out, 1000, aRate).Amplitude / 0.25);
}

// The "Pk lev dB" figure of sox's stats over the two files mixed, the second inverted.
std::optional<double> Eq10NullPeakDb(const std::string& aA, const std::string& aB)
{
    const TToolResult stats = RunTool("sox", {"-m", "-v", "1", aA, "-v", "-1", aB, "-n", "stats"});
    std::smatch found;
    if (stats.ExitCode != 0 || !std::regex_search(stats.Err, found, std::regex(R"(Pk lev dB\s+(-?[0-9.]+|-inf))")))
        return std::nullopt;
    return found[1].str() == "-inf" ? -1000.0 : std::stod(found[1].str());
}

// A recorder slot makes the window, loads the current settings, gives rate and channels, and
// runs it without ever showing it.
TEST_F(Equalizer10Window, RunsInTheRecorderSlotsOrderOfCalls)
{
    TEqualizer10Settings raised;
    raised.Sliders[5] = 120;
    WriteCurrent(raised);
    const TEditedLive parts = StartLive();
    ASSERT_NE(parts.Engine, nullptr);
    TLiveEngine* live = parts.Engine.get();
    EXPECT_EQ(live->GetSampleDelay(), Eq10Delay);
    EXPECT_NEAR(OneKilohertzGainDb(*live, 44100), 12.0, 0.2);

    // The bins follow another rate at once: 1 kHz is still raised by 12 dB.
    live->SetSampleRate(48000);
    live->ResetRealTime();
    EXPECT_NEAR(OneKilohertzGainDb(*live, 48000), 12.0, 0.2);

    // A mono stream: the left result on both sides, and the mono path gives the same samples.
    live->SetStereo(false);
    live->ResetRealTime();
    const std::vector<float> l = SeededNoise(Eq10Delay + 4096, 11, 0.3f), r = SeededNoise(Eq10Delay + 4096, 12, 0.3f);
    std::vector<TStereoSample> frames = Eq10Frames(l, r);
    ProcessInBlocks(*live, frames, 1000);
    live->ResetRealTime();
    std::vector<float> mono = l;
    live->ProcessMonoBlock(mono);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i < 4096) {
            ASSERT_EQ(frames[i].Left, 0.0f) << i << ": a reset forgets the last run's output";
        }
        ASSERT_EQ(frames[i].Left, frames[i].Right) << i;
        ASSERT_EQ(mono[i], frames[i].Left) << i;
    }
    EXPECT_FALSE(parts.Editor->Window().isVisible());
}

// Flat settings give the input 8192 frames later. The transform's window is not a perfect power
// sum, so the null is about -80 dB below the signal rather than exact; sox checks it on files.
TEST_F(Equalizer10Window, FlatSettingsGiveTheInputDelayed)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TEditedLive parts = StartLive();
    ASSERT_NE(parts.Engine, nullptr);
    TLiveEngine* live = parts.Engine.get();
    const int n = Eq10Delay + 44100;
    const std::vector<float> l = SeededNoise(n, 21, 0.5f), r = SeededNoise(n, 22, 0.5f);
    std::vector<TStereoSample> frames = Eq10Frames(l, r);
    ProcessInBlocks(*live, frames, 1024);
    const std::vector<TStereoSample> in = Eq10Frames(l, r);
    double worst = 0;
    for (size_t i = Eq10Delay; i < frames.size(); ++i)
        worst = std::max({worst, std::fabs(double(frames[i].Left - in[i - Eq10Delay].Left)),
                          std::fabs(double(frames[i].Right - in[i - Eq10Delay].Right))});
    EXPECT_LT(20 * std::log10(worst), -78.0);

    TTempDir dir;
    ASSERT_TRUE(WriteStereoFloatWav(dir.File("in.wav"), 44100, std::span(in).first(in.size() - Eq10Delay)));
    ASSERT_TRUE(WriteStereoFloatWav(dir.File("out.wav"), 44100, std::span(frames).subspan(Eq10Delay)));
    const std::optional<double> null = Eq10NullPeakDb(dir.File("in.wav"), dir.File("out.wav"));
    ASSERT_TRUE(null.has_value());
    EXPECT_LT(*null, -78.0) << "sox: the output less the delayed input";
}

// The rack's row 0 makes the window through the registry; OK puts it aside with the effect still
// on, Cancel closes it and switches the effect off.
TEST_F(Equalizer10Window, TheRacksFirstRowRunsTheWindow)
{
    auto* rack = new TEffectsForm(nullptr);
    const std::unique_ptr<TEffectsForm> owner(rack);
    ASSERT_TRUE(TEffectsForm::Unavailable(0).isEmpty());
    ASSERT_TRUE(rack->SetEffectState(0, 1, 1));
    auto* window = dynamic_cast<TEqualizer10FormRealTime*>(rack->EffectWindow(0));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(rack->Rack().GetSampleDelay(), Eq10Delay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Initialised() && window->Active(); }, PatienceMs));
    EXPECT_TRUE(window->BtnMinimize->isVisible());
    QTest::mouseClick(window->BtnOk, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(rack->EffectWindow(0), window) << "put aside";
    EXPECT_NE(rack->Rack().Effect(0), nullptr) << "still on";

    ASSERT_TRUE(rack->SetEffectState(0, 1, 1));
    QTest::mouseClick(window->BtnCancel, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rack->Rack().Effect(0) == nullptr; }, PatienceMs));
    EXPECT_EQ(rack->CheckListBox->item(0)->checkState(), Qt::Unchecked);
}

struct Equalizer10Shown : Equalizer10Window {
    Equalizer10Shown()
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Active() && form.cbxPreset->count() > 0; }, PatienceMs));
    }
    void ChoosePreset(const QString& aText)
    {
        const int index = form.cbxPreset->findText(aText);
        ASSERT_GE(index, 0) << aText.toStdString();
        form.cbxPreset->setCurrentIndex(index);
        emit form.cbxPreset->activated(index);
    }
    // Save with the name typed into the name dialog.
    void SaveAs(const QString& aName)
    {
        AnswerNextModal([aName](QWidget* aDialog) {
            auto* edit = aDialog->findChild<QLineEdit*>("edName");
            ASSERT_NE(edit, nullptr);
            edit->setText(aName);
            aDialog->findChild<TVclxButton*>("BtnOk")->click();
        });
        QTest::mouseClick(form.BtnSave, Qt::LeftButton);
    }
    std::string Stored(const std::string& aSection, const std::string& aKey)
    {
        return TIniFile(ConfigFileName()).ReadString(aSection, aKey, "<none>");
    }
    TEqualizer10Form form;
};

TEST_F(Equalizer10Shown, PresetsAreSavedLoadedAndDeleted)
{
    form.s[5]->SetPos(90);
    form.volume->SetPos(-30);
    EXPECT_EQ(form.Preset(), "");
    SaveAs("Warm");
    EXPECT_EQ(Stored("Equalizer10.Warm", "Slider5"), "90");
    EXPECT_EQ(Stored("Equalizer10.Warm", "Volume"), "-30");
    EXPECT_EQ(form.cbxPreset->currentText(), "Warm");
    EXPECT_TRUE(form.BtnDelete->isEnabled());

    ChoosePreset("# " + QString::fromStdString(form.Presets().BuiltInNames()[1]) + " #");
    EXPECT_EQ(form.SettingsFromSliders(), Equalizer10BuiltInPresets()[1].Settings);
    EXPECT_FALSE(form.BtnDelete->isEnabled());
    ChoosePreset("Warm");
    EXPECT_EQ(form.s[5]->Pos(), 90);
    EXPECT_EQ(form.volume->Pos(), -30);
    EXPECT_EQ(form.Preset(), "Warm");

    // OK keeps the current settings following the preset; a new window follows it again.
    QTest::mouseClick(form.BtnOk, Qt::LeftButton);
    EXPECT_EQ(Stored("Equalizer10", "Preset"), "Warm");
    {
        TEqualizer10Form again;
        again.Initialise(false);
        EXPECT_EQ(again.cbxPreset->currentText(), "Warm");
        EXPECT_EQ(again.SettingsFromSliders().Sliders[5], 90);
    }

    form.show();
    ChoosePreset("Warm");
    AnswerMessageBoxes({QMessageBox::Yes});
    QTest::mouseClick(form.BtnDelete, Qt::LeftButton);
    EXPECT_EQ(Stored("Equalizer10.Warm", "Slider5"), "<none>");
    EXPECT_EQ(form.cbxPreset->findText("Warm"), -1);
    EXPECT_EQ(form.GetPresetName(), form.Presets().BuiltInNames()[0]);
    EXPECT_EQ(form.SettingsFromSliders(), TEqualizer10Settings{});
}

// Built-in names cannot be saved over or deleted; names that would break the settings file get
// the profiles' refusal. Nothing is written.
TEST_F(Equalizer10Shown, RefusedNamesWriteNothing)
{
    const std::string flat = form.Presets().BuiltInNames()[0];
    const TTxtRscAdapter texts(nullptr, "arvequalizer10.txr");
    const QString builtIn = texts.Text("ErrIsADefPresetCantSave");
    const QString unusable = TTxtRscAdapter(nullptr, "arvfiltercfgmanager.txr").Text("ErrInvalidProfileName");
    struct TRefusal {
        QString Name;
        QString Told;
    };
    const std::vector<TRefusal> refusals = {
        {"# " + QString::fromStdString(flat) + " #", "\"" + QString::fromStdString(flat) + "\" " + builtIn},
        {QString::fromStdString(flat).toUpper(), builtIn},
        {"bass=more", QString(unusable).replace("%s", "bass=more")},
        {"[x", QString(unusable).replace("%s", "[x")},
    };
    form.s[2]->SetPos(50);
    for (const TRefusal& r : refusals) {
        auto told = std::make_shared<QString>();
        AnswerNextModal([r, told](QWidget* aDialog) {
            aDialog->findChild<QLineEdit*>("edName")->setText(r.Name);
            AnswerNextMessageBox([told](QMessageBox* aBox) {
                *told = aBox->text();
                ClickMessageBox(aBox, QMessageBox::Ok);
            });
            aDialog->findChild<TVclxButton*>("BtnOk")->click();
        });
        QTest::mouseClick(form.BtnSave, Qt::LeftButton);
        EXPECT_TRUE(told->contains(r.Told)) << r.Name.toStdString() << ": " << told->toStdString();
    }
    EXPECT_TRUE(form.Presets().UserNames().empty());

    ChoosePreset("# " + QString::fromStdString(flat) + " #");
    auto told = std::make_shared<QString>();
    AnswerNextMessageBox([told](QMessageBox* aBox) {
        *told = aBox->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    QTest::mouseClick(form.BtnDelete, Qt::LeftButton);   // disabled for a built-in: nothing happens
    form.BtnDelete->setEnabled(true);
    QTest::mouseClick(form.BtnDelete, Qt::LeftButton);
    EXPECT_TRUE(told->contains(texts.Text("ErrIsADefPresetCantDelete"))) << told->toStdString();
}

// Each paint box paints its own ground; moving a slider redraws the curve.
TEST_F(Equalizer10Shown, SlidersMoveTheCurveAndTheBoxesPaint)
{
    const auto grey = [](QWidget* aBox, QPoint aAt) { return qGray(aBox->grab().toImage().pixel(aAt)); };
    EXPECT_NEAR(grey(form.TopPaintBox, {2, 2}), 230, 2);
    EXPECT_NEAR(grey(form.SliderPaintBox, {2, 2}), 220, 2);
    EXPECT_NEAR(grey(form.BottomPaintBox, {2, 2}), 215, 2);

    const QImage flat = form.GraphPaintBox->grab().toImage();
    form.s[5]->SetPos(120);
    EXPECT_DOUBLE_EQ(form.Engine().BandGain(5), 12.0);
    const QImage raised = form.GraphPaintBox->grab().toImage();
    EXPECT_NE(flat, raised);
    // The band's circle sits 12 dB up (y 16) in the band's column.
    const int x = int(std::lround(5 / 9.0 * (form.GraphPaintBox->width() - 26))) + 13;
    const auto yellowAt = [&](const QImage& aImage, int aY) {
        const QColor c = aImage.pixelColor(x, aY);
        return c.red() > 200 && c.green() > 200 && c.blue() < 180;
    };
    EXPECT_TRUE(yellowAt(raised, 16));
    EXPECT_FALSE(yellowAt(flat, 16));
    EXPECT_TRUE(yellowAt(flat, 56));
}

// Overs of the live engine start the window's alarm only while it shows; it blinks and goes out
// after three seconds.
TEST_F(Equalizer10Window, TheLevelAlarmRunsOnlyWhileTheWindowShows)
{
    const TEditedLive parts = StartLive();
    ASSERT_NE(parts.Engine, nullptr);
    auto& form = dynamic_cast<TEqualizer10Form&>(parts.Editor->Window());
    const std::vector<float> loud = Sine(Eq10Delay + 2 * 4096, 1000, 44100, 1.5);
    std::vector<TStereoSample> frames = Eq10Frames(loud, loud);
    parts.Engine->ProcessBlock(frames);
    form.FollowReport();
    form.show();
    form.FollowReport();
    EXPECT_FALSE(form.LevelAlarmRunning());
    frames = Eq10Frames(loud, loud);
    parts.Engine->ProcessBlock(frames);
    form.FollowReport();
    EXPECT_TRUE(form.LevelAlarmRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.LevelAlarmPanel->isVisible(); }, PatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.LevelAlarmRunning(); }, PatienceMs));
    EXPECT_FALSE(form.LevelAlarmPanel->isVisible());
}

}   // namespace
