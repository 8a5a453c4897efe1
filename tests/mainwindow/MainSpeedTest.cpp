// The master speed and pitch: the boxes' answers and the hold-pitch button.
#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainFormFixture.h"
#include "mainwindow/MainSpeed.h"
#include "support/ModalAnswers.h"
#include "support/Tools.h"

#include <QAction>
#include <QInputDialog>
#include <QTest>

namespace {

// The tables call the parsers directly, without a window. Values out of range are clamped, while
// text without a number gives nullopt, which the caller can tell apart from a real value.
TEST(MainSpeedInput, BoxesReadClampOrIgnore)
{
    // Speeds are held to 10..200 percent, so 5 becomes 10 and 250 becomes 200. Blanks around the
    // number are dropped.
    const std::pair<const char*, std::optional<int>> speeds[] = {
        {"5", 10}, {"250", 200}, {" 70 ", 70}, {"x", std::nullopt}, {"", std::nullopt}};
    for (const auto& [text, want] : speeds)
        EXPECT_EQ(VarioSpeedInput(text), want) << text;
    // A leading b or B means flat and makes the number negative, and # means sharp. Results stay
    // within an octave either way, so "#14" becomes 12, and a bare "#" has no number to read.
    const std::pair<const char*, std::optional<int>> pitches[] = {
        {"b3", -3}, {"B3", -3}, {"#14", 12}, {"-20", -12}, {"7", 7}, {"x", std::nullopt}, {"#", std::nullopt}};
    for (const auto& [text, want] : pitches)
        EXPECT_EQ(PitchInput(text), want) << text;
    // Octaves must be exact. The rounded factor 1.059463094 raised to the 12th power falls just
    // short of 2.0, so this comparison would fail if octaves went through it.
    EXPECT_EQ(SemitoneRatio(12), 2.0);
    EXPECT_EQ(SemitoneRatio(-12), 0.5);
    EXPECT_DOUBLE_EQ(SemitoneRatio(7), std::pow(1.059463094, 7));
    EXPECT_DOUBLE_EQ(SemitoneRatio(-7), 1 / std::pow(1.059463094, 7));
}

// The box's text is typed and accepted.
void AnswerSpeedBox(const QString& aText)
{
    // This must be called before the action that opens the box, because a modal box holds up
    // trigger() until it is answered. The text is captured by copy since the answer runs after
    // this function has returned.
    AnswerNextModal([aText](QWidget* aBox) {
        auto* box = qobject_cast<QInputDialog*>(aBox);
        ASSERT_NE(box, nullptr);
        box->setTextValue(aText);
        box->accept();
    });
}

TEST_F(MainFormFixture, SpeedAndPitchBoxesAndHoldPitchSetTheBars)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string source = dir.File("tone.wav");
    ASSERT_EQ(
        RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "2", "sine", "1000", "gain", "-6"})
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
    // The speed command is followed by a question in a message box. It is answered with No here,
    // so the hold button must still be up afterwards.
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
    // The right click also releases the hold button, not just the bar's position.
    QTest::mouseClick(speed, Qt::RightButton);
    EXPECT_EQ(speed->Pos(), 100);
    EXPECT_FALSE(hold->Down());
}

}   // namespace
