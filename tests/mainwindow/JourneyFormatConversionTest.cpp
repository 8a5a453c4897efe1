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
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace {

void ClickFormatItem(QGroupBox& aGroup, int aIndex)
{
    QRadioButton* item = aGroup.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).at(aIndex);
    ASSERT_TRUE(QTest::qWaitFor([item] { return item->isVisible() && item->isEnabled(); }, PatienceMs));
    Click(*item, QPoint(6, item->height() / 2));
    ASSERT_TRUE(item->isChecked()) << item->text().toStdString();
}

// Answers the next message box with Yes once it is up and has the keys, as a person does.
void AnswerYesWhenActive()
{
    AnswerNextMessageBox([](QMessageBox* aBox) {
        EXPECT_TRUE(QTest::qWaitFor([aBox] { return QApplication::activeWindow() == aBox; }, PatienceMs));
        aBox->button(QMessageBox::Yes)->click();
    });
}

std::string Soxi(const std::string& aOption, const std::string& aFile)
{
    const TToolResult read = RunTool("soxi", {aOption, aFile});
    EXPECT_EQ(read.ExitCode, 0) << read.Err;
    return read.Out.substr(0, read.Out.find('\n'));
}

TEST_F(EditorJourney, HalfRateMonoChosenOnTheFormatPageIsSaved)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi");
    const std::string file = dir.File("tones.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", file, "synth", "1.5", "sine", "440", "sine", "1000", "vol", "0.5"});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, file);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    const int64_t length = wav.NumSamples;

    ClickTab(*editor->ui.pgc, editor->ui.TabFmtCvt);
    ASSERT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabFmtCvt);
    ASSERT_NO_FATAL_FAILURE(ClickFormatItem(*editor->ui.rgDesFrequency, 3));   // 22050 Hz
    ASSERT_NO_FATAL_FAILURE(ClickFormatItem(*editor->ui.rgDesSound, 0));       // mono
    AnswerYesWhenActive();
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

    ClickTab(*editor->ui.pgc, editor->ui.TabFmtSpeed);
    ASSERT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabFmtSpeed);
    Click(*editor->ui.BtnFmtVinyl);
    ASSERT_EQ(editor->ui.pgcSpeed->currentWidget(), editor->ui.tsFmtVinyl);
    ASSERT_NO_FATAL_FAILURE(ClickFormatItem(*editor->ui.rgSrcVinyl, 1));   // 33 rpm
    ASSERT_NO_FATAL_FAILURE(ClickFormatItem(*editor->ui.rgDesVinyl, 2));   // 45 rpm
    AnswerYesWhenActive();
    Click(*editor->ui.BtnFmtSpeedStart);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return wav.NumSamples != length && editor->ui.BtnSelectAll->isEnabled(); }, PatienceMs))
        << "the conversion ends";
    EXPECT_EQ(wav.NumSamples, std::llround(double(length) * 45000 / 33333));

    const auto asked = AnswerMessageBoxes({QMessageBox::No, QMessageBox::Yes});
    Key(form, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wav.Modified; }, PatienceMs)) << "F2 saved the document";
    EXPECT_EQ(Soxi("-r", file), "44100");
    EXPECT_EQ(Soxi("-s", file), std::to_string(wav.NumSamples));
}

}   // namespace
