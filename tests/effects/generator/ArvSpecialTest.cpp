#include "effects/generator/ArvSpecial.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/VclxToolBarButton.h"
#include "effects/generator/ArvSignalGenerator.h"
#include "effects/generator/ArvWobble.h"
#include "samplestore/WavTmpDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/WavIOFactoryType.h"
#include "support/AlsaTestConfig.h"
#include "support/FileSizeLimit.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/SinkMonitor.h"
#include "support/ScopedEnv.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/CheckMarkClick.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

const bool specialsKeys = RegisterTxrKeys("arvspecial.txr", {"ErrSoundOutput", "ErrDiskOutput", "ErrTimeLimit",
                                                             "NoSaver", "ErrorTitle", "SignalGenerator", "WaveFile",
                                                             "ErrWaveFile", "OpenWaveFile", "HintBtnWobbleGen"});
const bool specialsWindow = RegisterTxrWindow("TSpecialsForm", [] { return std::make_unique<TSpecialsForm>(); });

// The level of Frequency in interleaved 16-bit stereo at 44.1 kHz (left channel), as a fraction
// of full scale: a single-bin Fourier sum over the frames.
double SpecialsToneLevel(const std::vector<int16_t>& aSamples, double aFrequency)
{
    double re = 0, im = 0;
    const size_t frames = aSamples.size() / 2;
    for (size_t n = 0; n < frames; ++n) {
        const double w = 2 * std::numbers::pi * aFrequency * double(n) / 44100;
        re += aSamples[2 * n] * std::cos(w);
        im += aSamples[2 * n] * std::sin(w);
    }
    return 2 * std::hypot(re, im) / double(frames) / 32768;
}

struct SpecialsWindow : testing::Test {
    SpecialsWindow()
    {
        form = new TSpecialsForm;
        form->OnBusy = [this](bool aIdle) { busy.push_back(aIdle); };
        form->OnCloseNotify = [this] { ++closed; };
        form->ExecuteSaveDialog = [this](QWidget* aParent, int aRate, bool aStereo, int32_t& aType, int32_t& aFormat,
                                         TWavSaveOptions&) {
            EXPECT_EQ(aParent, form.data()) << "the dialog opens over the window that stays on top";
            askedRate = aRate;
            askedStereo = aStereo;
            EXPECT_EQ(aType, FileTypeRiff);
            EXPECT_EQ(aFormat, 1);
            return target;
        };
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form, PatienceMs));
    }
    ~SpecialsWindow() override { delete form.data(); }
    static void Press(QWidget* aWidget) { QTest::mouseClick(aWidget, Qt::LeftButton); }
    void ChooseDisk(const QString& aLimit)
    {
        Press(form->BtnSignalDisk);
        form->edTimeLimit->selectAll();
        QTest::keyClicks(form->edTimeLimit, aLimit);
    }
    // Presses the run button and waits until generation has ended by itself.
    void RunToEnd()
    {
        Press(form->BtnSigGenApply);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Generating(); }, PatienceMs));
        EXPECT_FALSE(form->BtnSigGenApply->Down());
    }
    // The sound card of the settings: the system library's device Device.
    static void UseSoundDevice(int aDevice)
    {
        // Only the sound card changes: a whole fresh record would also switch the language of
        // every window the tests after this one open.
        TCfg cfg;
        LoadConfig(cfg);
        cfg.DriverMode = uint8_t(TWavIOFactoryType::Pcm);
        cfg.PlaybackDevice = aDevice;
        cfg.PlayBits = 16;
        ASSERT_TRUE(SaveConfig(cfg));
    }

    TTempDir dir;
    std::string target = dir.File("signal.wav");
    QPointer<TSpecialsForm> form;
    std::vector<bool> busy;
    int closed = 0;
    int askedRate = 0;
    bool askedStereo = false;
};

// 2.5 s at 44.1 kHz: 861 blocks of 128 frames; the block that reaches the limit is not written.
TEST_F(SpecialsWindow, DiskOutputStopsAtTheLimitOnABlock)
{
    ARV_SKIP_UNLESS_TOOLS("soxi", "sox");
    Press(form->BtnSigGen[0]);
    ASSERT_TRUE(form->Generator(1)->isVisible());
    ChooseDisk("2.5");
    EXPECT_TRUE(form->edTimeLimit->isVisible());
    RunToEnd();
    EXPECT_EQ(askedRate, 44100);
    EXPECT_EQ(busy, (std::vector<bool>{false, true}));
    EXPECT_EQ(form->TimeLabel->text(), "2.5 s");
    EXPECT_TRUE(form->BtnSignalDisk->isEnabled());
    const TToolResult frames = RunTool("soxi", {"-s", target});
    ASSERT_EQ(frames.ExitCode, 0) << frames.Err;
    EXPECT_EQ(std::stol(frames.Out), 110208);
    // Generator 1 alone: its 1 kHz sine at -20 dB; 2 kHz (generator 2's) is absent.
    const std::vector<int16_t> samples = SoxSamples16(target, false);
    EXPECT_NEAR(SpecialsToneLevel(samples, 1000), 0.1, 0.005);
    EXPECT_LT(SpecialsToneLevel(samples, 2000), 0.001);
    EXPECT_TRUE(askedStereo) << "generator 1 sounds on both channels";

    ClickCheckMark(form->Generator(1)->cbRight);
    RunToEnd();
    EXPECT_FALSE(askedStereo) << "on the left alone one channel holds all";
}

// Starts that cannot go on leave generation stopped with the run button up and the busy state
// released, and say why: a limit that is no number, a file that cannot be made, a full disk.
TEST_F(SpecialsWindow, AFailingDiskStartOrWriteStopsAndSaysWhy)
{
    Press(form->BtnSigGen[0]);
    const auto told = AnswerMessageBoxes({QMessageBox::Ok});
    ChooseDisk("ten");
    RunToEnd();
    ASSERT_EQ(told->size(), 1);
    EXPECT_TRUE(told->front().contains("ten"));
    EXPECT_EQ(askedRate, 0) << "no file is asked for";

    target = dir.File("missing/signal.wav");
    const auto toldOpen = AnswerMessageBoxes({QMessageBox::Ok});
    ChooseDisk("1");
    RunToEnd();
    ASSERT_EQ(toldOpen->size(), 1);
    EXPECT_TRUE(toldOpen->front().contains("missing/signal.wav")) << toldOpen->front().toStdString();

    target = dir.File("full.wav");
    const auto toldFull = AnswerMessageBoxes({QMessageBox::Ok});
    {
        const TFileSizeLimit limit(300000);
        ASSERT_TRUE(limit.Set());
        ChooseDisk("0");   // until the run button comes up
        RunToEnd();
    }
    ASSERT_EQ(toldFull->size(), 1);
    EXPECT_TRUE(toldFull->front().contains("\n")) << "the saver's reason follows";
    EXPECT_EQ(busy, (std::vector<bool>{false, true, false, true, false, true}));
    EXPECT_TRUE(form->BtnSigGenApply->isEnabled());
}

// Generators 1 and 2 play 1 and 2 kHz together into the sound server's sink; what the sink
// plays holds both tones.
TEST_F(SpecialsWindow, SoundOutputPlaysTheSumIntoTheSink)
{
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    TPulseTestSink sink{"arv_specials"};
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    const TScopedEnv defaultSink{"PULSE_SINK", sink.Name().c_str()};
    UseSoundDevice(-1);
    Press(form->BtnSigGen[0]);
    Press(form->BtnSigGen[1]);
    EXPECT_FALSE(form->edTimeLimit->isVisible());
    TSinkMonitor monitor(sink);
    ASSERT_TRUE(monitor.Why().empty()) << monitor.Why();
    Press(form->BtnSigGenApply);
    ASSERT_TRUE(form->Generating());
    EXPECT_FALSE(form->BtnSignalDisk->isEnabled());
    // A second of what the sink heard, from a tenth of a second after its first sound on (the
    // server may miss the very start of the stream), however late the server delivers it.
    std::vector<int16_t> heard;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<int16_t>& all = monitor.Samples();
            const auto first = std::find_if(all.begin(), all.end(), [](int16_t aSample) { return aSample != 0; });
            if (all.end() - first < 2 * (44100 + 4410))
                return false;
            heard.assign(first + 2 * 4410, first + 2 * (44100 + 4410));
            return true;
        },
        PatienceMs));
    Press(form->BtnSigGenApply);
    EXPECT_FALSE(form->Generating());
    EXPECT_EQ(busy, (std::vector<bool>{false, true}));
    EXPECT_NEAR(SpecialsToneLevel(heard, 1000), 0.1, 0.02);
    EXPECT_NEAR(SpecialsToneLevel(heard, 2000), 0.1, 0.02);
    EXPECT_LT(SpecialsToneLevel(heard, 1500), 0.01);
}

// A device that does not open is let go at once: the busy state is released and the reason shown.
TEST_F(SpecialsWindow, AFailingDeviceReleasesBusyAndSaysWhy)
{
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    UseSoundDevice(999);
    const auto told = AnswerMessageBoxes({QMessageBox::Ok});
    Press(form->BtnSigGenApply);
    EXPECT_FALSE(form->Generating());
    EXPECT_FALSE(form->BtnSigGenApply->Down());
    EXPECT_EQ(busy, (std::vector<bool>{false, true}));
    ASSERT_EQ(told->size(), 1);
    EXPECT_TRUE(told->front().contains("\n")) << "the device's reason follows";
    EXPECT_TRUE(form->BtnSignalSound->isEnabled());
}

// A device that takes everything at once never fills up: the window still answers its button.
TEST_F(SpecialsWindow, ADeviceThatNeverFillsLeavesTheWindowResponsive)
{
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    UseSoundDevice(-1);
    Press(form->BtnSigGen[0]);
    Press(form->BtnSigGenApply);
    ASSERT_TRUE(form->Generating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->TimeLabel->text() != "0 s"; }, PatienceMs));
    Press(form->BtnSigGenApply);
    EXPECT_FALSE(form->Generating());
    EXPECT_EQ(busy, (std::vector<bool>{false, true}));
}

// Closing while generating stops first and closes a moment later; the file is finished.
TEST_F(SpecialsWindow, ClosingWhileGeneratingStopsAndClosesLater)
{
    ARV_SKIP_UNLESS_TOOLS("soxi");
    Press(form->BtnSigGen[2]);
    ChooseDisk("0");
    Press(form->BtnSigGenApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->TimeLabel->text() != "0 s"; }, PatienceMs));
    form->close();
    ASSERT_FALSE(form.isNull());
    EXPECT_FALSE(form->Generating());
    EXPECT_EQ(busy, (std::vector<bool>{false, true}));
    EXPECT_FALSE(form->BtnSigGen[2]->Down());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, PatienceMs));
    EXPECT_EQ(closed, 1);
    const TToolResult frames = RunTool("soxi", {"-s", target});
    ASSERT_EQ(frames.ExitCode, 0) << frames.Err;
    EXPECT_GT(std::stol(frames.Out), 0);
    EXPECT_EQ(std::stol(frames.Out) % 128, 0);
}

// Generators stack upwards from the bottom at the page's right edge, start as sines at 1000 x
// their number Hz, and a generator that closes itself puts its button up.
TEST_F(SpecialsWindow, GeneratorButtonsPlaceShowAndFollowTheirGenerators)
{
    Press(form->BtnSigGen[2]);
    TSignalGeneratorForm* third = form->Generator(3);
    ASSERT_TRUE(third->isVisible());
    EXPECT_EQ(third->x(), form->TabSignalGenerator->width() - third->width());
    EXPECT_EQ(third->y(), form->TabSignalGenerator->height() - 2 * third->height());
    EXPECT_TRUE(third->BtnSinus->Down());
    EXPECT_EQ(third->Engine().Frequency(), 3000);
    Press(third->BtnClose);
    EXPECT_FALSE(third->isVisible());
    EXPECT_FALSE(form->BtnSigGen[2]->Down());
    EXPECT_FALSE(third->BtnSinus->Down());
}

// Zero crossings per second of mono 16-bit samples at 44.1 kHz from First over Count samples:
// twice the frequency of a sine.
double SpecialsCrossingRate(const std::vector<int16_t>& aSamples, size_t aFirst, size_t aCount)
{
    int crossings = 0;
    for (size_t n = aFirst + 1; n < aFirst + aCount; ++n)
        crossings += (aSamples[n - 1] < 0) != (aSamples[n] < 0);
    return crossings * 44100.0 / double(aCount);
}

// The wobble button opens the wobble window and starts the run at once; its sweep goes into the
// file and rises from 1 Hz by half the rate over its 10 s period. Releasing the button closes
// the window.
TEST_F(SpecialsWindow, TheWobbleButtonSweepsIntoTheFileAndClosesItsWindow)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TWav document;
    document.Frequency = 44100;
    document.BitsPerSample = 16;
    form->SetDocument(&document);
    ChooseDisk("2");
    Press(form->BtnWobbleGen);
    QPointer<TWobbleGeneratorForm> wobble = form->Wobble();
    ASSERT_TRUE(wobble);
    EXPECT_TRUE(wobble->isVisible());
    EXPECT_TRUE(wobble->BtnMon->Down());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Generating(); }, PatienceMs));
    EXPECT_EQ(busy, (std::vector<bool>{false, false, true}));

    const TToolResult raw = RunTool("sox", {target, "-c", "1", "-t", "raw", "-e", "signed", "-b", "16", "-"});
    ASSERT_EQ(raw.ExitCode, 0) << raw.Err;
    std::vector<int16_t> samples(raw.Out.size() / 2);
    std::memcpy(samples.data(), raw.Out.data(), samples.size() * 2);
    ASSERT_GT(samples.size(), 88000u);
    // The frequency at time t is 1 + 22049 t / 10 Hz: on average 221 Hz over the first
    // 0.2 s and 4190 Hz over the last.
    EXPECT_NEAR(SpecialsCrossingRate(samples, 0, 8820) / 2, 221, 20);
    EXPECT_NEAR(SpecialsCrossingRate(samples, 79380, 8820) / 2, 4190, 100);

    Press(form->BtnWobbleGen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wobble.isNull(); }, PatienceMs));
    EXPECT_FALSE(form->BtnWobbleGen->Down());
    EXPECT_EQ(busy.back(), true);
}

// Without a sound output only the disk can be chosen.
TEST_F(SpecialsWindow, WithoutSoundOutputOnlyTheDiskRemains)
{
    form->SetSoundOutputAvailable(false);
    EXPECT_FALSE(form->BtnSignalSound->isEnabled());
    EXPECT_TRUE(form->BtnSignalDisk->Down());
    EXPECT_TRUE(form->edTimeLimit->isVisible());
}

}   // namespace
