/*
 * Checks the graphic equalizer from its sound through to its window. The first tests send probe
 * tones through the live engine and hold the measured gains against the computed curve and against
 * FFmpeg, then switch the mode inside the rack. The rest drive a live window by mouse and keys:
 * size and latency, saved presets, dragging and clicking in the mixer, and the level alarm. What
 * they share is the settings file on disk, so the base fixture removes it around each test, and
 * tests that need stored settings write them before the window or engine loads them.
 */
#include "effects/equalizer/ArvEqualizer.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "effects/equalizer/ArvEqualizerMixer.h"
#include "effects/equalizer/EqualizerPresets.h"
#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/EffectRegistry.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "support/EditedLive.h"
#include "support/FloatWav.h"
#include "support/ModalAnswers.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The registration is the initialiser's side effect: it runs during static initialisation, so the
// keys are known by the time gtest starts a test.
const bool equalizerKeys = RegisterTxrKeys("arvequalizer.txr", {"Caption",
                                                                "Processing",
                                                                "EnterPresetName",
                                                                "Name",
                                                                "SaveEqualizerPreset",
                                                                "ErrIsADefPresetCantSave",
                                                                "AlreadyExistOverwrite",
                                                                "DeleteEqualizerPreset",
                                                                "ErrIsADefPresetCantDelete",
                                                                "Delete",
                                                                "ErrCannotWriteSettings",
                                                                "WarnEqualizerBigFFT",
                                                                "PresetDefault",
                                                                "PresetTelephone",
                                                                "Preset15kHzLowPassCut",
                                                                "PresetHumanPhysiologicalCurve",
                                                                "PresetDampLowFrequencies",
                                                                "PresetForceLowFrequencies",
                                                                "PresetDampHighFrequencies",
                                                                "PresetForceHighFrequencies",
                                                                "PresetDampMediumFrequencies",
                                                                "PresetForceMediumFrequencies",
                                                                "PresetDeemphasisCCITTJ17"});
// What is registered is a way to make the window, not a window: no widget may exist before the
// application object, and static initialisation runs earlier than that. Each call hands a
// parentless window to its caller, who owns it.
const bool equalizerWindow =
    RegisterTxrWindow("TEqualizerForm", [] { return std::make_unique<TEqualizerForm>(nullptr); });
const bool equalizerLiveWindow =
    RegisterTxrWindow("TEqualizerFormRealTime", [] { return std::make_unique<TEqualizerFormRealTime>(nullptr); });

// One rate for the engine, the computed curve, the probe tones and the WAV handed to FFmpeg. The
// curve's last point in GentleCurve, 22050 Hz, is half of it and has to change with it.
constexpr int EqRate = 44100;
// A gentle curve within +-12 dB, from 0 Hz to half the rate.

TEqualizerCfg GentleCurve(int aMode, int aBits)
{
    TEqualizerCfg cfg;
    cfg.Mode = aMode;
    cfg.Bits = aBits;
    cfg.Range = 20;
    cfg.NumSlider = 6;
    // Pairs of frequency in Hz and gain in dB, in rising frequency. NumSlider must equal the
    // number of pairs, because the list of points for FFmpeg is built by counting up to it.
    cfg.Sliders = {{{0, 0}, {1000, 8}, {4000, -6}, {9000, 12}, {15000, -4}, {22050, 0}}};
    return cfg;
}

void StoreCurrent(const TEqualizerCfg& aCfg)
{
    TCacheIniFile ini(ConfigFileName());
    // The empty name stands for the current settings rather than a named preset; LoadProfile("")
    // reads them back in the live test.
    WriteEqualizerSettings(ini, {}, {aCfg, 1, 0});
    // ASSERT_TRUE leaves the function it stands in, which is why this helper returns void. It does
    // not end the calling test by itself.
    ASSERT_TRUE(ini.UpdateFile());
}

// The curve's gain in dB at Hz, interpolated between its bins.
double CurveDbAt(const TEqualizerCfg& aCfg, double aHz)
{
    std::vector<float> curve(EqualizerCurveLength);
    ComputeEqualizerCurve(aCfg, EqRate, curve);
    // The bins spread evenly from 0 Hz to half the rate. With 1024 of them, 1000 Hz falls at 1024
    // * 1000 / 22050 = 46.44, so bin 46 counts for 0.56 and bin 47 for 0.44.
    const double at = EqualizerCurveSize(aCfg) * aHz / (EqRate / 2.0);
    const size_t low = size_t(at);
    const double t = at - double(low);
    // The curve holds linear factors, so the blend is made first and turned into dB afterwards.
    // Bin low + 1 is read too, so aHz has to stay below half the rate; the highest probe is 19000
    // Hz.
    return 20 * std::log10(curve[low] * (1 - t) + curve[low + 1] * t);
}

// Clears the file before and after, so neither an earlier run nor a failed test leaves presets
// behind. A base class is constructed first, so windows made by derived fixtures start without a
// settings file.
struct EqualizerSettingsFile : testing::Test {
    EqualizerSettingsFile() { std::filesystem::remove(ConfigFileName()); }
    ~EqualizerSettingsFile() override { std::filesystem::remove(ConfigFileName()); }
};

// Probe tones away from the curve's corners, each on a whole number of cycles in the window.
const std::vector<double> ProbeTones = {150,  400,  700,  1500,  2000,  2600,  3200,  4700,  5500,  6400,
                                        7300, 8200, 9800, 10600, 11400, 12300, 13200, 14000, 16500, 19000};
// 32768 frames, about 0.74 s at 44.1 kHz, measured after the settling time has been cut off.
constexpr int64_t ProbeWindow = 1 << 15;

std::vector<TStereoSample> ProbeSignal(int64_t aFrames)
{
    // Starts from silence and adds all twenty tones, so one pass through the engine measures the
    // whole curve. At 0.02 each the sum cannot exceed 0.4, which leaves room for the curve's
    // boosts.
    std::vector<TStereoSample> frames(static_cast<size_t>(aFrames));
    for (const double hz : ProbeTones) {
        const std::vector<float> tone = Sine(aFrames, hz, EqRate, 0.02);
        for (size_t i = 0; i < frames.size(); ++i) {
            frames[i].Left += tone[i];
            frames[i].Right += tone[i];
        }
    }
    return frames;
}

double ToneDb(std::span<const float> aOut, double aHz)
{
    // The 0.02 is the amplitude ProbeSignal gives each tone, and the two must change together. An
    // untouched tone reads 0 dB, and one that comes out at 0.04 reads about 6 dB.
    return 20 * std::log10(FitSine(aOut, aHz, EqRate).Amplitude / 0.02);
}

struct LiveCase {
    const char* Name;
    // Bits is the size as a power of two, 11 for 2048; Delay is the latency in frames the engine
    // has to report for that mode and size.
    int Mode, Bits, Delay;
};
// gtest finds this through the argument's namespace and prints the case's name in failures instead
// of its raw bytes.
void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.Name; }

// The base fixture is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EqualizerLiveSlot : public EqualizerSettingsFile, public testing::WithParamInterface<LiveCase> {};

// The recorder slot's sequence on the registered live window, never shown: the steady gains of
// the probe tones follow the curve, and FFmpeg's firequalizer given the same points agrees.
TEST_P(EqualizerLiveSlot, FollowsTheCurveAndAgreesWithFirequalizer)
{
    const LiveCase& c = GetParam();
    const TEqualizerCfg cfg = GentleCurve(c.Mode, c.Bits);
    // Has to come before the engine and window are made and the profile is loaded, since the file
    // is how the curve reaches them.
    StoreCurrent(cfg);
    const TEffectMakers* makers = RegisteredEffect("fiEqu");
    ASSERT_TRUE(makers && makers->MakeLiveEditor);
    const TEditedLive parts = EditedLive("fiEqu");
    TLiveEngine* live = parts.Engine.get();
    parts.Editor->LoadProfile("");
    live->SetSampleRate(EqRate);
    live->SetStereo(true);
    live->ResetRealTime();
    ASSERT_EQ(live->GetSampleDelay(), c.Delay);

    // Skips the latency and a further 16384 frames, so that only the steady state is measured.
    // With a delay of 4095 that is 20479 frames skipped and 53247 processed in all.
    const int64_t settle = c.Delay + 16384;
    const std::vector<TStereoSample> in = ProbeSignal(settle + ProbeWindow);
    std::vector<TStereoSample> out = in;
    // Blocks of 10 ms, as in playback. The length is seldom a multiple of 441, so the last block
    // is cut short: 53247 frames make 120 full blocks and one of 327.
    for (size_t at = 0; at < out.size(); at += 441)
        live->ProcessBlock(std::span(out).subspan(at, std::min<size_t>(441, out.size() - at)));
    std::vector<float> tail;
    // One channel is enough, because ProbeSignal puts the same tones in both.
    for (size_t i = size_t(settle); i < out.size(); ++i)
        tail.push_back(out[i].Left);
    EXPECT_FALSE((&parts.Editor->Window())->isVisible());
    for (const double hz : ProbeTones)
        EXPECT_NEAR(ToneDb(tail, hz), CurveDbAt(cfg, hz), 0.5) << hz << " Hz";

    // Stands after the comparison with the curve, so that part is checked even on a machine
    // without ffmpeg.
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    const TTempDir dir;
    ASSERT_TRUE(WriteStereoFloatWav(dir.File("probe.wav"), EqRate, in));
    std::string entries;
    // Builds entry(0,0);entry(1000,8) and so on, with a semicolon before each entry but the first.
    for (int i = 0; i < cfg.NumSlider; ++i)
        entries += (i ? ";" : "") + std::string("entry(") + std::to_string(cfg.Sliders[size_t(i)].Frequency) + "," +
                   std::to_string(cfg.Sliders[size_t(i)].Gain) + ")";
    // The single quotes keep the commas and semicolons inside the option; bare, FFmpeg would take
    // them as separators between filters and chains. The output is headerless 32-bit floats, left
    // and right in turn.
    const TToolResult r =
        RunTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-i", dir.File("probe.wav"), "-af",
                           "firequalizer=gain_entry='" + entries + "'", "-f", "f32le", dir.File("peer.raw")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::ifstream raw(dir.File("peer.raw"), std::ios::binary);
    std::vector<TStereoSample> peerFrames(in.size());
    raw.read(reinterpret_cast<char*>(peerFrames.data()), std::streamsize(peerFrames.size() * sizeof(TStereoSample)));
    // The samples are read straight into TStereoSample, which relies on its being two packed
    // floats. A shorter output would leave zeros at the end of the measured window, so the full
    // byte count is required.
    ASSERT_EQ(size_t(raw.gcount()), peerFrames.size() * sizeof(TStereoSample));
    std::vector<float> peer;
    for (const TStereoSample& f : peerFrames)
        peer.push_back(f.Left);
    const std::span<const float> peerTail = std::span(peer).subspan(size_t(settle), size_t(ProbeWindow));
    for (const double hz : ProbeTones) {
        // Leaves out 16500 and 19000 Hz, which are held against the computed curve only. The
        // tolerance is wider than above, as two separate implementations are compared.
        if (hz >= 100 && hz <= 15000) {
            EXPECT_NEAR(ToneDb(tail, hz), ToneDb(peerTail, hz), 1.0) << hz << " Hz";
        }
    }
}

// The delays fit 2 * size - 1 for Mode 1 (2 * 2048 - 1 = 4095) and size / 2 - 1 for Mode 0 (2048 /
// 2 - 1 = 1023).
INSTANTIATE_TEST_SUITE_P(Modes, EqualizerLiveSlot,
                         testing::Values(LiveCase{"Transform2048", 1, 11, 4095},
                                         LiveCase{"Convolution2048", 0, 11, 1023}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The rack's graphic equalizer row: switching the mode in its window is a change of the rack,
// which restarts playback for the new latency.
TEST_F(EqualizerSettingsFile, TheRackAnswersAModeSwitchWithItsChange)
{
    TEffectsForm rack(nullptr);
    int changes = 0;
    rack.OnChange = [&] { ++changes; };
    ASSERT_TRUE(rack.SetEffectState(1, 1, 1));
    auto* equalizer = dynamic_cast<TEqualizerForm*>(rack.EffectWindow(1));
    ASSERT_NE(equalizer, nullptr);
    ASSERT_TRUE(equalizer->isVisible());
    // Lets the start-up that the window queues on its first show run, so that it cannot fall in
    // after the click and disturb the count or the latency.
    QTest::qWait(30);
    const int32_t before = rack.Rack().GetSampleDelay();
    QTest::mouseClick(equalizer->BtnModeFaltung, Qt::LeftButton);
    EXPECT_EQ(changes, 1);
    // Three entries down from 2048 are 1024, 512 and 256, and 256 / 2 - 1 is 127.
    EXPECT_EQ(rack.Rack().GetSampleDelay(), 127) << "2048 points become 256 taps; before: " << before;
}

// The live equalizer as the registry makes it, with its window shown and its start-up (queued
// after the first show) run.
struct EqualizerWindowShown : EqualizerSettingsFile {
    EqualizerWindowShown()
        : parts(EditedLive("fiEqu")), form(dynamic_cast<TEqualizerFormRealTime*>(&parts.Editor->Window()))
    {
        // The fixture plays the rack's part here: it hides the window when asked and counts the
        // mode changes reported to it.
        form->OnLiveHide = [this] { form->hide(); };
        form->OnLiveChange = [this] { ++modeChanges; };
        // A fixed size keeps the mixer's pixel distances the same from run to run for the drag and
        // click tests.
        form->resize(720, 420);
        form->ShowRealTimeAt(20, 20);
        QTest::qWait(30);
    }
    void ChooseSize(int aSize)
    {
        // The size has to be in the list: findText gives -1 for any other, an index the arrow keys
        // cannot reach, and the loop below would not end.
        const int index = form->coboxFFTSize->findText(QString::number(aSize));
        while (form->coboxFFTSize->currentIndex() != index)
            QTest::keyClick(form->coboxFFTSize, form->coboxFFTSize->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    }
    // Has to stay declared before form, as members are initialised in this order and form is taken
    // from parts. The form is borrowed and lives no longer than parts.
    TEditedLive parts;
    TEqualizerFormRealTime* form;
    int modeChanges = 0;
};

// The engine's latency for the window's size and mode; the mode buttons move the size by three
// entries and tell the rack.
TEST_F(EqualizerWindowShown, SizeModeAndLatency)
{
    QTest::mouseClick(form->BtnModeFFT, Qt::LeftButton);
    ChooseSize(2048);
    EXPECT_EQ(parts.Engine->GetSampleDelay(), 4095);
    ChooseSize(4096);
    // From 4096 three entries down are 2048, 1024 and 512, with a latency of 512 / 2 - 1 = 255.
    // The count of 1 further down also shows that choosing a size does not report a mode change.
    QTest::mouseClick(form->BtnModeFaltung, Qt::LeftButton);
    EXPECT_EQ(form->Mode(), 0);
    EXPECT_EQ(form->Size(), 512);
    EXPECT_EQ(parts.Engine->GetSampleDelay(), 255);
    EXPECT_EQ(modeChanges, 1);
    ChooseSize(64);
    QTest::mouseClick(form->BtnModeFaltung, Qt::LeftButton);
    EXPECT_EQ(modeChanges, 1) << "the mode it is in already";
    // The way back goes up three entries: 64 to 128, 256 and 512.
    QTest::mouseClick(form->BtnModeFFT, Qt::LeftButton);
    EXPECT_EQ(form->Size(), 512);
    EXPECT_EQ(modeChanges, 2);
}

// Answers the name dialog with Name.
void AnswerPresetName(const QString& aName)
{
    // Only arms the answer, so it has to be called before the click that opens the dialog: a modal
    // dialog keeps that click from returning until it is closed. The name is captured by value
    // because the lambda runs after this function has returned.
    AnswerNextModal([aName](QWidget* aDialog) {
        aDialog->findChild<QLineEdit*>("edName")->setText(aName);
        QTest::mouseClick(aDialog->findChild<TVclxButton*>("BtnOk"), Qt::LeftButton);
    });
}

std::string StoredEqualizer(const std::string& aSection, const std::string& aKey)
{
    return TIniFile(ConfigFileName()).ReadString(aSection, aKey, "<none>");
}

// Save under a new name, choose it again after other settings, delete it; built-in names and
// names that would break the settings file are refused with their reason.
TEST_F(EqualizerWindowShown, PresetsAreSavedLoadedAndDeleted)
{
    QTest::mouseClick(form->BtnMax, Qt::LeftButton);
    AnswerPresetName("Warm");
    QTest::mouseClick(form->BtnSave, Qt::LeftButton);
    // A stored point is its frequency and its gain: 0 Hz at 20 dB, where BtnMax put it.
    EXPECT_EQ(StoredEqualizer("Equalizer.Warm", "Slider1"), "0 20");
    EXPECT_EQ(form->GetPresetName(), "Warm");

    QTest::mouseClick(form->BtnReset, Qt::LeftButton);
    EXPECT_EQ(form->Cfg().Sliders[0].Gain, 0);
    EXPECT_EQ(form->cboxPreset->currentIndex(), -1);
    const int warm = form->cboxPreset->findText("Warm");
    ASSERT_GE(warm, 0);
    // Reset left no entry selected, so the keys walk down from index -1 until they reach the saved
    // name.
    while (form->cboxPreset->currentIndex() != warm)
        QTest::keyClick(form->cboxPreset, Qt::Key_Down);
    EXPECT_EQ(form->Cfg().Sliders[0].Gain, 20);

    const QString telephone = QString::fromStdString(form->BuiltInPresetNames()[1]);
    // A built-in name in its frame and in lower case, so neither the frame nor the case gets it
    // past the check; then two names with characters that have a meaning in the settings file's
    // section and key lines.
    for (const QString& refused : {"# " + telephone.toLower() + " #", QString("a]b"), QString("x=y")}) {
        const auto texts = AnswerMessageBoxes({QMessageBox::Ok});
        AnswerPresetName(refused);
        QTest::mouseClick(form->BtnSave, Qt::LeftButton);
        ASSERT_EQ(texts->size(), 1) << refused.toStdString();
        // For the built-in name the message need only hold the bare name, so the frame is left out
        // of the comparison.
        EXPECT_TRUE(texts->front().contains(refused.startsWith("#") ? telephone.toLower() : refused))
            << texts->front().toStdString();
    }
    EXPECT_EQ(EqualizerUserPresets(TIniFile(ConfigFileName())), std::vector<std::string>{"Warm"});

    const auto asked = AnswerMessageBoxes({QMessageBox::Yes});
    // The refused names did not change the chosen preset, so this deletes "Warm"; the window then
    // falls back to the first built-in one, which the second click may not delete.
    QTest::mouseClick(form->BtnDelete, Qt::LeftButton);
    EXPECT_TRUE(EqualizerUserPresets(TIniFile(ConfigFileName())).empty());
    EXPECT_EQ(form->cboxPreset->currentText().toStdString(), FramedEqualizerPresetName(form->BuiltInPresetNames()[0]));
    const auto refusedDelete = AnswerMessageBoxes({QMessageBox::Ok});
    QTest::mouseClick(form->BtnDelete, Qt::LeftButton);
    ASSERT_EQ(refusedDelete->size(), 1);
    EXPECT_TRUE(refusedDelete->front().contains(QString::fromStdString(form->BuiltInPresetNames()[0])));
}

// Saving under a name in use asks first: No leaves that preset as it was, Yes writes over it, and
// the list holds it once. A settings file that cannot be written is told, and the name not listed.
TEST_F(EqualizerWindowShown, AUsedNameIsWrittenOverOnlyAfterAYes)
{
    QTest::mouseClick(form->BtnMax, Qt::LeftButton);
    AnswerPresetName("Warm");
    QTest::mouseClick(form->BtnSave, Qt::LeftButton);
    ASSERT_EQ(StoredEqualizer("Equalizer.Warm", "Slider1"), "0 20");
    QTest::mouseClick(form->BtnReset, Qt::LeftButton);
    // No has to come first: Yes replaces the stored "0 20" with the reset curve, after which an
    // untouched preset could no longer be told from an overwritten one.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        const auto asked = AnswerMessageBoxes({answer});
        AnswerPresetName("Warm");
        QTest::mouseClick(form->BtnSave, Qt::LeftButton);
        ASSERT_EQ(asked->size(), 1);
        EXPECT_TRUE(asked->front().contains("\"Warm\"")) << asked->front().toStdString();
        // Compares two truths: after No the old value must still be there, after Yes it must be
        // gone.
        EXPECT_EQ(StoredEqualizer("Equalizer.Warm", "Slider1") == "0 20", answer == QMessageBox::No);
    }
    QStringList listed;
    for (int i = 0; i < form->cboxPreset->count(); ++i)
        listed << form->cboxPreset->itemText(i);
    EXPECT_EQ(listed.count("Warm"), 1) << listed.join(" | ").toStdString();
    EXPECT_EQ(form->GetPresetName(), "Warm");

    const QString reported = SettingsNotWrittenReport([this] {
        AnswerPresetName("Cold");
        QTest::mouseClick(form->BtnSave, Qt::LeftButton);
    });
    EXPECT_EQ(reported, TTxtRscAdapter(nullptr, "arvequalizer.txr").Text("ErrCannotWriteSettings"));
    EXPECT_EQ(form->cboxPreset->findText("Cold"), -1);
    EXPECT_EQ(form->GetPresetName(), "Warm");
}

TEST_F(EqualizerSettingsFile, ASectionWithoutModeLoadsSize2048)
{
    {
        TCacheIniFile ini(ConfigFileName());
        // Bits alone would mean 512 points; without a Mode key it is passed over, and the window
        // comes up with 2048 in Mode 1.
        ini.WriteInteger("Equalizer", "Bits", 9);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TEqualizerForm form;
    form.LoadPreset("", false);
    EXPECT_EQ(form.Size(), 2048);
    EXPECT_EQ(form.Mode(), 1);
}

// Drags a handle by Dx, Dy pixels in one-pixel moves; the frequencies it passed through.
std::vector<int> Drag(TEqualizerForm& aForm, int aPoint, QPoint aFrom, int aDx, int aDy)
{
    QWidget* box = aForm.Mixer->SliderPaintBox;
    std::vector<int> seen;
    QTest::mousePress(box, Qt::LeftButton, {}, aFrom);
    // The longer axis sets the number of moves, so neither axis jumps more than a pixel at a time.
    // A drag of 40, 0 makes 40 moves; one of 0, 0 makes none and returns an empty list.
    const int steps = std::max(std::abs(aDx), std::abs(aDy));
    for (int s = 1; s <= steps; ++s) {
        QTest::mouseMove(box, aFrom + QPoint(aDx * s / steps, aDy * s / steps));
        seen.push_back(aForm.Cfg().Sliders[size_t(aPoint)].Frequency);
    }
    QTest::mouseRelease(box, Qt::LeftButton, {}, aFrom + QPoint(aDx, aDy));
    return seen;
}

struct ZoomCase {
    const char* Name;
    // Step is the frequency grid in Hz at this zoom and Coarser the grid of the case before it, 0
    // where there is none.
    int Zoom, Step, Coarser;
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.Name; }

class EqualizerMixerDrag : public EqualizerWindowShown, public testing::WithParamInterface<ZoomCase> {};

// The frequency handle moves in the zoom's steps and stops a step before its neighbour.
TEST_P(EqualizerMixerDrag, FrequencyStepsFollowTheZoomAndNeighboursStayApart)
{
    const ZoomCase& c = GetParam();
    form->Mixer->SetZoom(c.Zoom);
    // repaint() paints at once instead of at the next turn of the event loop, so the handle's
    // rectangle is read after the new zoom has been drawn.
    form->Mixer->SliderPaintBox->repaint();
    // Point 3 of 7 (2 kHz) towards point 4 (4 kHz).
    const int point = 2;
    const QPoint handle = form->Mixer->FrequencyRect(point).Centre();
    const std::vector<int> seen = Drag(*form, point, handle, 40 * c.Zoom, 0);
    bool finer = false;
    for (const int f : seen) {
        ASSERT_EQ(f % c.Step, 0) << f;
        // Shows that zooming really refines the grid: at Zoom3 a frequency such as 2050 counts, a
        // multiple of 50 but not of 100. The test for Coarser > 0 comes first to keep the
        // remainder from dividing by zero.
        finer = finer || (c.Coarser > 0 && f % c.Coarser != 0);
    }
    EXPECT_TRUE(c.Coarser == 0 || finer) << "no frequency between the coarser steps";
    form->Mixer->SliderPaintBox->repaint();
    const int next = form->Cfg().Sliders[size_t(point + 1)].Frequency;
    // Pulls a whole box width to the right, far beyond the neighbour, so that only the limit can
    // stop the handle. With the neighbour at 4000 Hz it ends at 3900, 3950 or 3990, depending on
    // the zoom.
    Drag(*form, point, form->Mixer->FrequencyRect(point).Centre(), form->Mixer->SliderPaintBox->width(), 0);
    EXPECT_EQ(form->Cfg().Sliders[size_t(point)].Frequency, next - c.Step);
    EXPECT_EQ(form->Cfg().Sliders[size_t(point + 1)].Frequency, next);
}

INSTANTIATE_TEST_SUITE_P(Zooms, EqualizerMixerDrag,
                         testing::Values(ZoomCase{"Zoom1", 1, 100, 0}, ZoomCase{"Zoom3", 3, 50, 100},
                                         ZoomCase{"Zoom5", 5, 10, 50}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A click on a track steps the gain once; held, it repeats from the fifth tick of 110 ms.
TEST_F(EqualizerWindowShown, TrackClicksStepAndRepeatWhileHeld)
{
    form->Mixer->SliderPaintBox->repaint();
    const int point = 3;
    const TEqualizerMixer::THitRect& track = form->Mixer->TrackRect(point);
    // On the track but clear of the gain handle, so the press counts as a click on the track and
    // not as the start of a drag.
    const QPoint above(track.Centre().x(), form->Mixer->GainRect(point).Top - 20);
    QWidget* box = form->Mixer->SliderPaintBox;
    QTest::mouseClick(box, Qt::LeftButton, {}, above);
    EXPECT_EQ(form->Cfg().Sliders[size_t(point)].Gain, 1);

    QTest::mousePress(box, Qt::LeftButton, {}, above);
    // 380 ms, short of even the fourth tick at 440 ms, which leaves a slow machine some margin
    // before the repeat sets in at about 550 ms. The gain of 2 comes from the press itself.
    QTest::qWait(4 * 110 - 60);
    EXPECT_EQ(form->Cfg().Sliders[size_t(point)].Gain, 2) << "no repeat before the fifth tick";
    QTRY_VERIFY_WITH_TIMEOUT(form->Cfg().Sliders[size_t(point)].Gain >= 4, 2000);
    QTest::mouseRelease(box, Qt::LeftButton, {}, above);
    const int released = form->Cfg().Sliders[size_t(point)].Gain;
    // Longer than two ticks, so a timer still running after the release would show as a changed
    // gain.
    QTest::qWait(250);
    EXPECT_EQ(form->Cfg().Sliders[size_t(point)].Gain, released);
}

// Output of the live engine above full scale blinks the window's alarm for 15 ticks of 200 ms,
// but only while the window shows: what went over while it was hidden is not shown later.
TEST_F(EqualizerWindowShown, TheLevelAlarmBlinksOnlyWhileVisible)
{
    const auto loudBlocks = [this] {
        for (int i = 0; i < 4; ++i) {
            // A new block each round, because ProcessBlock writes its output over the input. Four
            // blocks make 16384 frames, more than the 4095 of latency at size 2048 in Mode 1, so
            // the loud part does reach the output.
            std::vector<TStereoSample> block(4096, TStereoSample{1.5f, -1.5f});
            parts.Engine->ProcessBlock(block);
        }
    };
    form->hide();
    loudBlocks();
    // Takes up the report while the window is hidden. The second call, once it shows, must find
    // nothing left over to raise the alarm with.
    form->FollowReport();
    form->show();
    form->FollowReport();
    EXPECT_FALSE(form->LevelAlarmTimer->isActive());
    loudBlocks();
    form->FollowReport();
    ASSERT_TRUE(form->LevelAlarmTimer->isActive());
    // The panel blinks, so it may be in a dark phase at this moment; the check waits for a lit
    // one.
    QTRY_VERIFY_WITH_TIMEOUT(form->LevelAlarmPanel->isVisible(), 1000);
    // Fifteen ticks of 200 ms are 3 s, and the limit allows one second more. The panel and the
    // image must both be hidden at the end, whichever phase the blinking stopped in.
    QTRY_VERIFY_WITH_TIMEOUT(!form->LevelAlarmTimer->isActive(), 4000);
    EXPECT_FALSE(form->LevelAlarmPanel->isVisible());
    EXPECT_FALSE(form->LevelAlarmImage->isVisible());
}

}   // namespace
