// The master speed and pitch: the boxes' answers, the hold-pitch button, the cue speeds, and
// what playing into a file makes of a tone at a changed pitch or speed.
#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainFormFixture.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainSpeed.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QAction>
#include <QInputDialog>
#include <QTest>

#include <cstring>
#include <vector>

namespace {

TEST(MainSpeedInput, BoxesReadClampOrIgnore)
{
    const std::pair<const char*, std::optional<int>> speeds[] = {
        {"5", 10}, {"250", 200}, {" 70 ", 70}, {"x", std::nullopt}, {"", std::nullopt}};
    for (const auto& [text, want] : speeds)
        EXPECT_EQ(VarioSpeedInput(text), want) << text;
    const std::pair<const char*, std::optional<int>> pitches[] = {
        {"b3", -3}, {"B3", -3}, {"#14", 12}, {"-20", -12}, {"7", 7}, {"x", std::nullopt}, {"#", std::nullopt}};
    for (const auto& [text, want] : pitches)
        EXPECT_EQ(PitchInput(text), want) << text;
    EXPECT_EQ(SemitoneRatio(12), 2.0);
    EXPECT_EQ(SemitoneRatio(-12), 0.5);
    EXPECT_DOUBLE_EQ(SemitoneRatio(7), std::pow(1.059463094, 7));
    EXPECT_DOUBLE_EQ(SemitoneRatio(-7), 1 / std::pow(1.059463094, 7));
}

// The box's text is typed and accepted.
void AnswerSpeedBox(const QString& aText)
{
    AnswerNextModal([aText](QWidget* aBox) {
        auto* box = qobject_cast<QInputDialog*>(aBox);
        ASSERT_NE(box, nullptr);
        box->setTextValue(aText);
        box->accept();
    });
}

// Zero crossings per second over the middle half of a mono float file made by sox.
double ToneFrequency(const TTempDir& aDir, const std::string& aFile, int64_t& aFrames)
{
    const std::string raw = aDir.File("tone.f32");
    EXPECT_EQ(RunTool("sox", {aFile, "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1", raw}).ExitCode, 0);
    const std::string bytes = ReadFileBytes(raw);
    std::vector<float> x(bytes.size() / sizeof(float));
    std::memcpy(x.data(), bytes.data(), x.size() * sizeof(float));
    aFrames = int64_t(x.size());
    int crossings = 0;
    for (size_t i = x.size() / 4 + 1; i < x.size() * 3 / 4; ++i)
        crossings += (x[i - 1] < 0) != (x[i] < 0);
    return crossings / 2.0 / (double(x.size()) / 2 / 44100);
}

TEST_F(MainFormFixture, SpeedAndPitchChangeWhatPlaysIntoAFile)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    cfg.TransposerMode = 0;
    Save();
    const std::string source = dir.File("tone.wav");
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "2", "sine", "1000", "gain", "-6"})
                  .ExitCode,
              0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(source, true));
    auto* speed = form.findChild<TVclxHTrackBar*>("MasterSpeedTrackBar");
    auto* pitch = form.findChild<TVclxHTrackBar*>("MasterPitchTrackBar");
    auto* hold = form.findChild<TVclxToolBarButton*>("BtnMasterSpeedTranspose");
    ASSERT_TRUE(speed && pitch && hold);

    // The boxes, through the Run menu.
    AnswerSpeedBox("250");
    AnswerNextMessageBox([](QMessageBox* aBox) { ClickMessageBox(aBox, QMessageBox::No); });
    form.findChild<QAction*>("MnuRunPlayVarioSpeed")->trigger();
    EXPECT_EQ(speed->Pos(), 200);
    EXPECT_FALSE(hold->Down());
    AnswerSpeedBox("x");
    form.findChild<QAction*>("MnuRunPlayVarioSpeed")->trigger();
    EXPECT_EQ(speed->Pos(), 200);
    AnswerSpeedBox("b3");
    form.findChild<QAction*>("MnuRunPlayPitch")->trigger();
    EXPECT_EQ(pitch->Pos(), -3);
    form.findChild<QAction*>("MnuRunPlayPitchNo")->trigger();
    EXPECT_EQ(pitch->Pos(), 0);

    // Hold pitch pulls a slow speed up to 50 %; a right click puts the bar back to 100 %.
    speed->SetPos(30);
    ASSERT_TRUE(hold->isEnabled());
    QTest::mouseClick(hold, Qt::LeftButton);
    EXPECT_TRUE(hold->Down());
    EXPECT_EQ(speed->Pos(), 50);
    QTest::mouseClick(speed, Qt::RightButton);
    EXPECT_EQ(speed->Pos(), 100);
    EXPECT_FALSE(hold->Down());

    auto* playFile = form.findChild<QAction*>("MnuRunPlayFile");
    const auto playInto = [&](const std::string& aTarget) {
        AnswerFileDialog("WavSaveDialog", aTarget);
        playFile->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Playback().Playing(); }, 30000));
    };
    // An octave up: 2 kHz over the range's length.
    pitch->SetPos(12);
    const std::string up = dir.File("up.wav");
    playInto(up);
    int64_t frames = 0;
    EXPECT_NEAR(ToneFrequency(dir, up, frames), 2000, 20);
    EXPECT_EQ(frames, 2 * 44100);
    // Half speed with the pitch held: still 1 kHz, twice as long.
    pitch->SetPos(0);
    speed->SetPos(50);
    QTest::mouseClick(hold, Qt::LeftButton);
    ASSERT_TRUE(hold->Down());
    const std::string slow = dir.File("slow.wav");
    playInto(slow);
    EXPECT_NEAR(ToneFrequency(dir, slow, frames), 1000, 10);
    EXPECT_NEAR(double(frames), 4 * 44100, 4);
}

}   // namespace
