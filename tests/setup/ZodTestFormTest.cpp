#include "setup/ZodTestForm.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

const bool zodTestFormKeys = RegisterTxrKeys("arvsetup.txr", {"FileFails", "DeviceFails", "ZodCodingFails"});
const bool zodTestFormWindow =
    RegisterTxrWindow("TUAC_TestForm", [] { return std::make_unique<TUAC_TestForm>(nullptr); });

constexpr int SampleRate = 44100;

// Tones made by sox, played by a device that writes what it plays into a file.
class ZodTestForm : public testing::Test {
protected:
    void SetUp() override
    {
        ARV_SKIP_UNLESS_TOOLS("sox");
        config.Use(TAlsaTestConfig::DefaultIntoFile(Captured()));
    }

    std::string Captured() const { return config.File("played.raw"); }

    // At -20 dB: a louder tone's coefficients pass the codec's full scale and are clipped.
    std::string Wav(const std::string& aName, int aChannels, double aSeconds)
    {
        const std::string file = dir.File(aName);
        const TToolResult r = SoxTone(file, SampleRate, aChannels, aSeconds, -20);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return file;
    }

    // Loads and starts the way the settings dialog has the window do it.
    static void Start(TUAC_TestForm& aForm, const std::string& aFile, int aKbps)
    {
        aForm.SetDevNr(-1);
        aForm.SetupTest(aFile, aKbps, TWavIOFactoryType::Pcm, false, false, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return aForm.Playing(); }, PatienceMs))
            << aForm.ReasonLabel->text().toStdString();
    }

    static bool WaitUntilReleased(TUAC_TestForm& aForm)
    {
        return QTest::qWaitFor([&] { return !aForm.Playing(); }, PatienceMs);
    }

    TTempDir dir;
    TAlsaTestConfig config;
};

struct RateCase {
    const char* Name;
    int Channels;
    int SetupKbps;
    int PlayedKbps;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.Name; }

class ZodTestFormRate : public ZodTestForm, public testing::WithParamInterface<RateCase> {};

// Started through SetupTest, the file is coded at the rate it was handed (halved for a mono
// file), played to its end with the tone intact, and the buttons come back.
TEST_P(ZodTestFormRate, CodesAtTheRateForTheFileAndPlaysItThrough)
{
    const RateCase& c = GetParam();
    TUAC_TestForm form;
    Start(form, Wav("tone.wav", c.Channels, 1.0), c.SetupKbps);
    EXPECT_FALSE(form.BtnLoad->isEnabled());
    EXPECT_FALSE(form.sedStepsPerFrame->isEnabled());
    EXPECT_EQ(form.cbMono->isEnabled(), c.Channels == 2);
    EXPECT_EQ(form.sedKBPS->Value(), c.PlayedKbps);
    ASSERT_TRUE(WaitUntilReleased(form));

    EXPECT_TRUE(form.ReasonLabel->text().isEmpty()) << form.ReasonLabel->text().toStdString();
    EXPECT_TRUE(form.BtnLoad->isEnabled());
    EXPECT_TRUE(form.sedStepsPerFrame->isEnabled());
    EXPECT_FALSE(form.PlayTimer->isActive());
    EXPECT_FALSE(form.DisplayTimer->isActive());
    EXPECT_EQ(form.ScrollBar->value(), 0);
    // What the frames say of themselves, and what they measured.
    EXPECT_EQ(form.Decoder().kbps(), c.PlayedKbps);
    EXPECT_EQ(form.Decoder().Stereo(), c.Channels == 2);
    EXPECT_EQ(form.Decoder().Frequency(), SampleRate);
    const int measured = form.kbpsPanel->text().section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_NEAR(measured, c.PlayedKbps, 2) << form.kbpsPanel->text().toStdString();
    EXPECT_TRUE(form.bytesPerFramePanel->text().endsWith(QStringLiteral(" byte / frame")));

    // The device plays the coded channels; the tone survives coding and decoding.
    const std::string raw = ReadFileBytes(Captured());
    const size_t frameBytes = 2 * size_t(c.Channels);
    ASSERT_GE(raw.size(), size_t(SampleRate) * frameBytes / 2) << "the device was given less than half the file";
    std::vector<int16_t> pcm(raw.size() / 2);
    std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
    std::vector<float> first;
    for (size_t i = size_t(SampleRate) / 10; i < size_t(SampleRate) / 2; ++i)
        first.push_back(float(pcm[i * size_t(c.Channels)]) / 32768.0f);
    EXPECT_GT(SineSnrDb(first, 440, SampleRate), 20.0);
}

INSTANTIATE_TEST_SUITE_P(Table, ZodTestFormRate,
                         testing::Values(RateCase{"MonoFileHalvesTheRate", 1, 192, 96},
                                         RateCase{"StereoFileKeepsTheRate", 2, 192, 192}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// VBR and FullRate exclude each other the way the codec needs it, and with either the kbps edit
// goes, since neither keeps to a rate.
TEST_F(ZodTestForm, VbrAndFullRateHideTheRate)
{
    TUAC_TestForm form;
    const auto rateShown = [&] { return !form.sedKBPS->isHidden() && !form.lblKBPS->isHidden(); };
    EXPECT_TRUE(rateShown());

    form.cbFullRate->setChecked(true);
    EXPECT_FALSE(form.cbVBR->isEnabled());
    EXPECT_FALSE(rateShown());
    EXPECT_TRUE(form.Encoder().FullRate());

    // Checking VBR (as SetupTest may) clears FullRate, which gives cbVBR back.
    form.cbVBR->setChecked(true);
    EXPECT_FALSE(form.cbFullRate->isChecked());
    EXPECT_TRUE(form.cbVBR->isEnabled());
    EXPECT_FALSE(rateShown());
    EXPECT_TRUE(form.Encoder().VBR());
    EXPECT_FALSE(form.Encoder().FullRate());

    form.cbVBR->setChecked(false);
    EXPECT_TRUE(rateShown());
    EXPECT_FALSE(form.Encoder().VBR());
}

// Moving the scroll bar while playing pauses at once; 500 ms after the last move playing goes on
// from the target, rounded down to a whole step.
TEST_F(ZodTestForm, ScrollBarPausesSeeksToAStepAndResumes)
{
    TUAC_TestForm form;
    const std::string file = Wav("long.wav", 2, 6.0);
    Start(form, file, 192);

    form.ScrollBar->setValue(200);
    EXPECT_FALSE(form.Playing());
    EXPECT_FALSE(form.PlayTimer->isActive());
    // A second move while paused restarts the wait and keeps the resume.
    form.ScrollBar->setValue(500);
    EXPECT_TRUE(form.SeekTimer->isActive());
    EXPECT_EQ(form.SeekTimer->interval(), 500);
    EXPECT_EQ(form.Label1->text().toStdString(), "3 s");

    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playing(); }, PatienceMs));
    EXPECT_FALSE(form.SeekTimer->isActive());
    const int64_t target = std::lrint(0.5 * 6 * SampleRate);
    EXPECT_EQ(form.PlayStart(), target / 1952 * 1952);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.ScrollBar->value() > 500 || !form.Playing(); }, PatienceMs));
    EXPECT_GT(form.ScrollBar->value(), 500) << "the bar follows the device from the target";
    ASSERT_TRUE(WaitUntilReleased(form));
}

// A close while playing is put off: the next play tick stops playing and closes the window.
TEST_F(ZodTestForm, CloseWhilePlayingStopsFirst)
{
    TUAC_TestForm form;
    form.show();
    Start(form, Wav("long.wav", 2, 6.0), 192);

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Playing());
    EXPECT_FALSE(form.DisplayTimer->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, PatienceMs));
    EXPECT_FALSE(form.Playing());
    EXPECT_FALSE(form.PlayTimer->isActive());
    EXPECT_EQ(form.PlayedFrames(), -1) << "the device is closed";
}

// The display shows a step of the tone: its spectrum peaks where 440 Hz lies, band 0 is coded,
// and the histogram shares of each resolution add up to the whole.
TEST_F(ZodTestForm, DisplayAndHistogramFollowTheCoding)
{
    TUAC_TestForm form;
    form.HistogramTimer->setInterval(50);
    Start(form, Wav("long.wav", 2, 6.0), 192);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Shown() != nullptr || !form.Playing(); }, PatienceMs));
    ASSERT_NE(form.Shown(), nullptr);
    const TUAC_TestForm::TStepRecord& r = *form.Shown();
    const auto peak = std::max_element(r.Spectrum.begin(), r.Spectrum.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); });
    // Coefficient k stands for (k + 0.5) * rate / 4096 Hz.
    EXPECT_NEAR(double(peak - r.Spectrum.begin()), 440.0 * 4096 / SampleRate - 0.5, 2.0);
    EXPECT_GT(r.Resolution[0], 0);
    ASSERT_GE(r.Bands, 1);
    for (int b = r.Bands; b < 32; ++b)
        EXPECT_EQ(r.Resolution[size_t(b)], 0) << "band " << b << " was not coded";
    // The drawing shows the bands the step coded, whatever the setting says for the frames to come.
    const int coded = form.Shown()->Bands;
    form.sedSubBands->SetValue(coded == 1 ? 2 : 1);
    EXPECT_EQ(form.DrawnBands(), coded);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(form.Gauge.begin(), form.Gauge.end(), [](QProgressBar* g) { return g->value() > 0; });
        },
        PatienceMs));
    for (int row = 0; row < 5; ++row) {
        int sum = 0;
        for (int f = 0; f < 4; ++f)
            sum += form.Gauge[size_t(4 * row + f)]->value();
        EXPECT_TRUE(sum == 0 || std::abs(sum - 100) <= 2) << "resolution " << row + 2 << ": " << sum << "%";
    }
}

// A device that does not open releases BtnPlay, gives BtnLoad back and says why.
TEST_F(ZodTestForm, DeviceThatWillNotOpenSaysWhy)
{
    config.Use("pcm.!default { type hw card 31 }\n");
    TUAC_TestForm form;
    form.SetupTest(Wav("tone.wav", 2, 1.0), 192, TWavIOFactoryType::Pcm, false, false, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.ReasonLabel->text().isEmpty(); }, PatienceMs));
    EXPECT_FALSE(form.Playing());
    EXPECT_TRUE(form.BtnPlay->isEnabled());
    EXPECT_TRUE(form.BtnLoad->isEnabled());
    EXPECT_FALSE(form.PlayTimer->isActive());
    EXPECT_EQ(form.PlayedFrames(), -1);
}

// A file no loader opens leaves BtnPlay disabled; at start-up the open dialog is offered instead,
// in the test file's folder.
TEST_F(ZodTestForm, UnreadableFileOffersTheOpenDialog)
{
    const std::string bad = dir.File("noise.wav");
    WriteFileBytes(bad, "not a wave file at all");
    TUAC_TestForm form;
    EXPECT_FALSE(form.LoadFile(bad));
    EXPECT_FALSE(form.BtnPlay->isEnabled());
    EXPECT_FALSE(form.ReasonLabel->text().isEmpty());

    const std::string good = Wav("good.wav", 2, 1.0);
    const auto answer = AnswerFileDialog(QStringLiteral("odlg"), good);
    form.SetupTest(bad, 192, TWavIOFactoryType::Pcm, false, false, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->Offered && form.BtnPlay->isEnabled(); }, PatienceMs));
    EXPECT_EQ(answer->Folder, dir.Path().string());
    EXPECT_FALSE(form.Playing());
    EXPECT_TRUE(form.ReasonLabel->text().isEmpty());
}

}   // namespace
