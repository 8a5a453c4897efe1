#include "effects/generator/ArvSignalGenerator.h"

#include "controls/VclxToolBarButton.h"
#include "support/CheckMarkClick.h"
#include "support/ModalAnswers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace {

const bool generatorWindow =
    RegisterTxrWindow("TSignalGeneratorForm", [] { return std::make_unique<TSignalGeneratorForm>(nullptr, 1); });

// A shown generator panel at full level with one waveform chosen by its button.
struct SignalGeneratorPanel : testing::Test {
    SignalGeneratorPanel()
    {
        generator.resize(generator.sizeHint());
        generator.show();
        Type(generator.VolumeEdit, "0");
    }
    static void Type(QLineEdit* aEdit, const QString& aText)
    {
        aEdit->selectAll();
        QTest::keyClick(aEdit, Qt::Key_Backspace);
        QTest::keyClicks(aEdit, aText);
    }
    void Choose(TVclxToolBarButton* aButton) { QTest::mouseClick(aButton, Qt::LeftButton); }
    std::vector<TStereoSample> Frames(int aCount)
    {
        std::vector<TStereoSample> frames(size_t(aCount), TStereoSample{});
        for (TStereoSample& f : frames)
            f = generator.NextFrame();
        return frames;
    }
    TSignalGeneratorForm generator{nullptr, 1};
};

// Our phase-0 sine against sox's: both are the same tone, to below -90 dB.
TEST_F(SignalGeneratorPanel, SineNullsAgainstSox)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    const std::string raw = dir.File("sine.raw");
    ASSERT_EQ(RunTool("sox", {"-D", "-r", "44100", "-n", "-e", "floating-point", "-b", "32", "-c", "1", "-t", "raw",
                              raw, "synth", "1", "sine", "1000"})
                  .ExitCode,
              0);
    const std::string bytes = ReadFileBytes(raw);
    std::vector<float> sox(bytes.size() / sizeof(float));
    std::memcpy(sox.data(), bytes.data(), sox.size() * sizeof(float));
    ASSERT_EQ(sox.size(), 44100u);
    Choose(generator.BtnSinus);
    generator.Start();
    double error = 0;
    for (const float expected : sox) {
        const TStereoSample f = generator.NextFrame();
        error += double(f.Left - expected) * (f.Left - expected) + double(f.Right - expected) * (f.Right - expected);
    }
    EXPECT_LT(10 * std::log10(error / (2.0 * double(sox.size())) + 1e-30), -90);
}

// The phase as typed: whole turns fall away, so the sine starts where the phase puts it.
TEST_F(SignalGeneratorPanel, TypedPhasesFoldIntoOneTurn)
{
    Choose(generator.BtnSinus);
    const struct {
        const char* Typed;
        double Phase;
    } cases[] = {{"90", 90}, {"450", 90}, {"-90", 270}, {"720", 360}, {"abc", 360}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        Type(generator.edPhase, c.Typed);
        EXPECT_DOUBLE_EQ(generator.Engine().Phase(), c.Phase);
        generator.Start();
        EXPECT_NEAR(generator.NextFrame().Left, std::sin(c.Phase * M_PI / 180), 1e-6);
    }
}

// At 0 Hz the square and the triangle are silent, and the sine holds sin(phase).
TEST_F(SignalGeneratorPanel, FrequencyZeroSilencesSquareAndTriangle)
{
    Type(generator.edFrequency, "0");
    Type(generator.edPhase, "30");
    for (TVclxToolBarButton* button : {generator.BtnRect, generator.BtnTriangle, generator.BtnSinus}) {
        SCOPED_TRACE(button->objectName().toStdString());
        Choose(button);
        generator.Start();
        const float expected = button == generator.BtnSinus ? 0.5f : 0.0f;
        for (const TStereoSample& f : Frames(500)) {
            ASSERT_NEAR(f.Left, expected, 1e-6);
            ASSERT_NEAR(f.Right, expected, 1e-6);
        }
    }
}

// Square and triangle start with the sine's sign and reach full scale a quarter period in.
TEST_F(SignalGeneratorPanel, SquareAndTriangleFollowTheSine)
{
    Type(generator.edFrequency, "441");   // 100 frames a period
    Choose(generator.BtnRect);
    generator.Start();
    std::vector<TStereoSample> square = Frames(100);
    EXPECT_EQ(square[0].Left, 1.0f);
    EXPECT_EQ(square[49].Left, 1.0f);
    EXPECT_EQ(square[50].Left, -1.0f);
    Choose(generator.BtnTriangle);
    generator.Start();
    std::vector<TStereoSample> triangle = Frames(100);
    EXPECT_NEAR(triangle[0].Left, 0, 1e-6);
    EXPECT_NEAR(triangle[25].Left, 1, 1e-6);
    EXPECT_NEAR(triangle[75].Left, -1, 1e-6);
}

// The noise is bell-shaped over -1..1: mean 0 and deviation 1/3.
TEST_F(SignalGeneratorPanel, NoiseHasMeanZeroAndDeviationOneThird)
{
    Choose(generator.BtnNoise);
    EXPECT_FALSE(generator.edFrequency->isVisible());
    generator.Start();
    const std::vector<TStereoSample> noise = Frames(200000);
    double sum = 0, squares = 0, peak = 0;
    for (const TStereoSample& f : noise) {
        sum += f.Left;
        squares += double(f.Left) * f.Left;
        peak = std::max(peak, std::abs(double(f.Left)));
        ASSERT_EQ(f.Left, f.Right);
    }
    const double mean = sum / double(noise.size());
    EXPECT_NEAR(mean, 0, 0.005);
    EXPECT_NEAR(std::sqrt(squares / double(noise.size()) - mean * mean), 1.0 / 3, 0.005);
    EXPECT_LE(peak, 1.0);
}

// Level and channels: the attenuation typed or pushed, text that is no number is -100 dB,
// and a channel switched off is silent.
TEST_F(SignalGeneratorPanel, VolumeAndChannelSwitches)
{
    const struct {
        const char* Typed;
        int Position;
    } cases[] = {{"6", -6}, {"150", -100}, {"abc", -100}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        Type(generator.VolumeEdit, c.Typed);
        EXPECT_EQ(generator.VolumeScrollBar->value(), c.Position);
        EXPECT_NEAR(generator.Engine().Volume(), std::pow(10.0, c.Position / 20.0), 1e-12);
    }
    generator.VolumeScrollBar->setValue(-20);
    EXPECT_EQ(generator.VolumeEdit->text(), "20");
    Choose(generator.BtnRect);
    ClickCheckMark(generator.cbRight);
    generator.Start();
    const TStereoSample f = generator.NextFrame();
    EXPECT_NEAR(f.Left, 0.1f, 1e-6);
    EXPECT_EQ(f.Right, 0.0f);
}

// Hidden, a generator gives silence and holds its place: shown again, it goes on where it was.
TEST_F(SignalGeneratorPanel, AHiddenGeneratorAddsNothingAndResumes)
{
    Choose(generator.BtnSinus);
    generator.Start();
    TSignalGeneratorForm reference{nullptr, 2};
    reference.show();
    Type(reference.VolumeEdit, "0");
    Choose(reference.BtnSinus);
    reference.Start();
    for (int i = 0; i < 37; ++i)
        ASSERT_EQ(generator.NextFrame().Left, reference.NextFrame().Left);
    generator.hide();
    for (const TStereoSample& f : Frames(1000))
        ASSERT_EQ(f.Left + f.Right, 0.0f);
    EXPECT_EQ(generator.Engine().Counter(), 37);
    generator.show();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(generator.NextFrame().Left, reference.NextFrame().Left);
}

// The frequency bar follows the rate; the edit shows two decimals without a ".00" ending.
TEST_F(SignalGeneratorPanel, FrequencyFollowsTheRate)
{
    generator.SetFrequency(15000.256);
    EXPECT_EQ(generator.edFrequency->text(), "15000.26");
    generator.SetSampleRate(22050);
    EXPECT_EQ(generator.FrequencyScrollBar->maximum(), 11025);
    EXPECT_EQ(generator.FrequencyScrollBar->value(), 11025);
    generator.SetFrequency(20000);
    EXPECT_EQ(generator.edFrequency->text(), "11025");
    Type(generator.edFrequency, "12000");   // above half the rate
    EXPECT_EQ(generator.Engine().Frequency(), 0);
}

// A wave file plays once, then silence; the title names it. A file that does not open says
// why, and its button comes up.
TEST_F(SignalGeneratorPanel, AWaveFilePlaysOnceAndABadOneSaysWhy)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    const std::string wave = dir.File("Tone.wav");
    ASSERT_EQ(SoxTone(wave, 44100, 2, 0.01, 0).ExitCode, 0);
    const std::vector<int16_t> expected = SoxSamples16(wave, false);
    ASSERT_EQ(expected.size(), 2u * 441);
    generator.SetFolder(dir.Path().string());
    const auto offered = AnswerFileDialog("SignalGeneratorOpenDialog", wave);
    Choose(generator.BtnFile);
    EXPECT_TRUE(offered->Offered);
    EXPECT_EQ(offered->Folder, dir.Path().string());
    ASSERT_TRUE(generator.BtnFile->Down());
    EXPECT_TRUE(generator.TitlePanel->text().endsWith(" : tone.wav")) << generator.TitlePanel->text().toStdString();
    EXPECT_TRUE(generator.FilePanel->isVisible());
    for (int pass = 0; pass < 2; ++pass) {
        generator.Start();
        const std::vector<TStereoSample> frames = Frames(441 + 200);
        for (size_t i = 0; i < 441; ++i)
            ASSERT_NEAR(frames[i].Left * 32768, expected[2 * i], 1.01) << i;
        for (size_t i = 441; i < frames.size(); ++i)
            ASSERT_EQ(frames[i].Left, 0.0f) << i;
    }

    const std::string notWave = dir.File("text.wav");
    WriteFileBytes(notWave, "this is no wave file");
    Choose(generator.BtnFile);   // up: the file closes
    EXPECT_FALSE(generator.Engine().FileOpen());
    AnswerFileDialog("SignalGeneratorOpenDialog", notWave);
    const auto told = AnswerMessageBoxes({QMessageBox::Ok});
    Choose(generator.BtnFile);
    ASSERT_EQ(told->size(), 1);
    EXPECT_TRUE(told->front().contains("text.wav")) << told->front().toStdString();
    EXPECT_FALSE(generator.BtnFile->Down());
    EXPECT_EQ(generator.Engine().Waveform(), TSignalWaveform::None);
}

}   // namespace
