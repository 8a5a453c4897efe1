// A user converts a sox-made stereo file to half its rate in mono: the editor's format page is
// chosen by its tab, the new rate and the mono item with the mouse, the conversion is started and
// its question answered through its button, and F2 saves the file in place, its questions answered
// through their buttons. soxi reads the result. The same road through the speed page changes a
// record's turntable speed.
#include "mainwindow/EditorJourney.h"

#include "controls/VclxButton.h"
#include "support/Patience.h"

#include <QApplication>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST_F(EditorJourney, HalfRateMonoChosenOnTheFormatPageIsSaved)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi");
    const std::string file = dir.File("tones.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", file, "synth", "1.5", "sine", "440", "sine", "1000", "vol",
         "0.5"});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, file);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    const int64_t length = wav.NumSamples;

    ClickTab(*editor->ui.pgc, editor->ui.TabFmtCvt);
    ASSERT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabFmtCvt);
    ASSERT_NO_FATAL_FAILURE(ClickRadioItem(*editor->ui.rgDesFrequency, 3));   // 22050 Hz
    ASSERT_NO_FATAL_FAILURE(ClickRadioItem(*editor->ui.rgDesSound, 0));       // mono
    AnswerWhenActive(QMessageBox::Yes);
    Click(*editor->ui.BtnFmtCvtStart);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return wav.Frequency == 22050 && editor->ui.BtnSelectAll->isEnabled(); }, PatienceMs))
        << "the conversion ends";
    EXPECT_FALSE(wav.Stereo);
    EXPECT_EQ(wav.NumSamples, std::llround(length / 2.0));
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor) << "the editor page is back";

    // F2 asks whether to cut the length to the time grid (No keeps it all) and whether to write
    // over the file (Yes).
    const auto asked = AnswerMessageBoxes({QMessageBox::No, QMessageBox::Yes});
    Key(form, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wav.Modified; }, PatienceMs)) << "F2 saved the document";
    EXPECT_EQ(asked->size(), 2);
    EXPECT_EQ(Soxi("-r", file), "22050");
    EXPECT_EQ(Soxi("-c", file), "1");
    EXPECT_EQ(Soxi("-s", file), std::to_string(wav.NumSamples));
}

// The speed page's record-speed sheet: 33 and 45 rpm chosen with the mouse, Apply answered
// through the question, and the saved file is as long as 45 over 33 1/3 makes it, at the same rate.
TEST_F(EditorJourney, ARecordSpeedChosenOnTheSpeedPageIsSaved)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi");
    const std::string file = dir.File("record.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", file, "synth", "1.5", "sine", "1000", "vol", "0.5"});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, file);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    const int64_t length = wav.NumSamples;

    ASSERT_NO_FATAL_FAILURE(ChangeRecordSpeedFrom33To45(*editor));
    EXPECT_EQ(wav.NumSamples, std::llround(double(length) * 45000 / 33333));

    const auto asked = AnswerMessageBoxes({QMessageBox::No, QMessageBox::Yes});
    Key(form, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wav.Modified; }, PatienceMs)) << "F2 saved the document";
    EXPECT_EQ(Soxi("-r", file), "44100");
    EXPECT_EQ(Soxi("-s", file), std::to_string(wav.NumSamples));
}

}   // namespace
