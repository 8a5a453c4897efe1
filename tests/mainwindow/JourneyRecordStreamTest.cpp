// Internet radio recorded with the mouse: Play - Record internet radio, the address typed into
// the stream dialog, Stop; the stand-in streamer decodes a 22050 Hz mono MP3 in real time. Also
// the streamer's own entries of the File, Play and Tools menus.
#include "mainwindow/MainForm.h"

#include "displays/ArvDisplayFrame.h"
#include "displays/ArvFFTdisplay.h"
#include "controls/VclxToolBarButton.h"
#include "recorder/ArvRecorderStartStream.h"
#include "mainwindow/JourneyRecordFixture.h"
#include "mainwindow/MainFormFixture.h"
#include "mainwindow/MainRecorder.h"
#include "mainwindow/MenuJourney.h"
#include "setup/DlgSetup.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/StreamerDouble.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace {

const bool streamerMainKeys =
    RegisterTxrKeys("arvmain.txr", {"MnuFileInternetRadioStreamer", "MnuRunRecordStream", "MnuRecordSettings",
                                    "MnuToolsStreamer", "ErrStreamerStart", "ErrNoStreamerProgram"});
const bool streamerDialog = RegisterTxrWindow("TArvRecorderStartStreamForm",
                                              [] { return std::make_unique<TArvRecorderStartStreamForm>(nullptr); });

// The figure after Label in what `sox <file> -n <effects> <effect>` prints (the effect stat or
// stats); -1 when there is none.
double SoxFigure(const std::string& aFile, const std::vector<std::string>& aEffects, const std::string& aEffect,
                 const std::string& aLabel)
{
    std::vector<std::string> args{aFile, "-n"};
    args.insert(args.end(), aEffects.begin(), aEffects.end());
    args.push_back(aEffect);
    const TToolResult figures = RunTool("sox", args);
    std::smatch found;
    if (figures.ExitCode != 0 || !std::regex_search(figures.Err, found, std::regex(aLabel + R"(:?\s+(-?[0-9.]+))")))
        return -1;
    return std::stod(found[1].str());
}

// The largest absolute sample, as a fraction of full scale.
double SoxPeakOf(const std::string& aFile, const std::vector<std::string>& aEffects)
{
    return SoxFigure(aFile, aEffects, "stats", "Max level");
}

class JourneyRecordStream : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        RecordWaveFilesWithoutAsking(cfg);
        Save();
    }
    // Starts the window, in front.
    void StartWindow(TMainForm& aForm)
    {
        Start(aForm);
        aForm.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
    }
    // A station's stream: ten seconds of a 440 Hz tone at an eighth of full scale, 22050 Hz mono.
    std::string RadioMp3()
    {
        const std::string mp3 = dir.File("radio.mp3");
        EXPECT_EQ(RunTool("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-ar",
                                     "22050", "-ac", "1", "-b:a", "64k", mp3})
                      .ExitCode,
                  0);
        return mp3;
    }
    // Play - Record internet radio, the address typed into the stream dialog, Start.
    static void RecordStream(TMainForm& aForm, const std::string& aAddress)
    {
        AnswerNextModal([&](QWidget* aW) {
            auto* url = aW->findChild<QLineEdit*>("edFileName");
            url->selectAll();
            QTest::keyClicks(url, QString::fromStdString(aAddress));
            Click(*aW->findChild<QPushButton*>("BtnStart"));
        });
        ChooseMenuItem(aForm, "MnuRun", "MnuRunRecordStream");
    }
    // Whether the stream reaches the mini spectrum, however late a busy machine brings it.
    static bool StreamArrives(const TDisplayPaintBox& aMini)
    {
        return QTest::qWaitFor([&] { return CountPixels(aMini.Bitmap, qRgb(150, 230, 255)) > 0; }, PatienceMs);
    }
};

}   // namespace

TEST_F(JourneyRecordStream, RecordsTheStreamFromTheRunMenuIntoAStereoFileOfItsLength)
{
    ARV_SKIP_UNLESS_TOOLS("python3", "ffmpeg", "sox", "soxi");
    const std::string mp3 = RadioMp3();
    TStreamerDouble streamer(TMainRecorder::StreamerInstanceId(), dir.File("requests"));
    ASSERT_TRUE(streamer.Started());
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWindow(form));
    const auto* mini = form.findChild<TDisplayPaintBox*>("FFTMiniPaintBox");
    ASSERT_NE(mini, nullptr);

    RecordStream(form, mp3);
    ASSERT_TRUE(form.Recorder().IsRecording());
    ASSERT_TRUE(StreamArrives(*mini)) << "the stream never arrived";
    // Two seconds more by the recording's own clock, which the stream and the floor for its
    // stalls drive.
    const int64_t arrived = form.Recorder().RecordedTimeMs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Recorder().RecordedTimeMs() >= arrived + 2000; }, PatienceMs));
    const int64_t counted = form.Recorder().RecordedFrames();
    Click(*form.findChild<TVclxToolBarButton*>("BtnStop"));
    ASSERT_FALSE(form.Recorder().IsRecording());

    const std::string file = form.Documents().Slots().CurrentSlot().FileName;
    ASSERT_FALSE(file.empty()) << "the recording is loaded";
    EXPECT_EQ(RunTool("soxi", {"-r", file}).Out, "44100\n");
    EXPECT_EQ(RunTool("soxi", {"-c", file}).Out, "2\n");
    EXPECT_GE(std::stoll(RunTool("soxi", {"-s", file}).Out), counted) << "every frame recorded before the stop is kept";
    EXPECT_GT(SoxPeakOf(file, {}), 0.08) << "the tone (an eighth of full scale) came through";
    EXPECT_NEAR(SoxFigure(file, {"remix", "1", "trim", "-1"}, "stat", "Rough\\s+frequency"), 440, 5)
        << "the stream's seconds are the file's";
    // Left and right are equal; only the faint floor before the stream arrived, drawn for each
    // channel on its own, may differ by its two steps.
    EXPECT_LE(SoxPeakOf(file, {"remix", "1,2i"}), 2.0 / 32768) << "left and right differ";
    EXPECT_EQ(ReadLastRadioURL(), mp3) << "the address is offered again";
    // A machine too busy to bring the stream within three seconds has the program ask again.
    const std::vector<std::string> requests = streamer.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], "URL " + mp3);
    EXPECT_TRUE(std::all_of(requests.begin() + 1, requests.end(), [](const std::string& r) { return r == "RUN"; }))
        << requests.back();
}

// The streamer's input feeds the mini spectrum as any input does, but never the spectrum window.
TEST_F(JourneyRecordStream, TheStreamersInputLeavesTheSpectrumWindowUnfed)
{
    ARV_SKIP_UNLESS_TOOLS("python3", "ffmpeg");
    const std::string mp3 = RadioMp3();
    TStreamerDouble streamer(TMainRecorder::StreamerInstanceId(), dir.File("requests"));
    ASSERT_TRUE(streamer.Started());
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWindow(form));
    ChooseMenuItem(form, "MnuView", "MnuViewFFT");
    const auto* spectrum = form.findChild<TFFTDisplayForm*>("FFTDisplayForm");
    const auto* mini = form.findChild<TDisplayPaintBox*>("FFTMiniPaintBox");
    ASSERT_TRUE(spectrum && mini);
    const QImage before = spectrum->Bitmap().copy();

    RecordStream(form, mp3);
    ASSERT_TRUE(form.Recorder().IsRecording());
    EXPECT_TRUE(StreamArrives(*mini)) << "the stream never reached the displays";
    EXPECT_EQ(spectrum->Bitmap(), before) << "the spectrum window followed the streamer";
    Click(*form.findChild<TVclxToolBarButton*>("BtnStop"));
    EXPECT_FALSE(form.Recorder().IsRecording());
}

// Without a streamer program both of its commands say so in a box that names where it was
// looked for, and nothing records.
TEST_F(JourneyRecordStream, WithoutAStreamerProgramBothCommandsSaySoAndNothingRecords)
{
    ASSERT_FALSE(std::filesystem::exists(StreamerProgramPath()));
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWindow(form));
    const auto told = AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::Ok});
    ChooseMenuItem(form, "MnuFile", "MnuFileInternetRadioStreamer");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told->size() == 1; }, PatienceMs)) << "no box";
    EXPECT_FALSE(form.Recorder().IsRecording());
    ChooseMenuItem(form, "MnuTools", "MnuToolsStreamer");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told->size() == 2; }, PatienceMs)) << "no box";
    EXPECT_FALSE(form.findChild<QAction*>("MnuToolsStreamer")->isChecked());
    // In German, the fixture's language.
    const QString program = QString::fromStdString(StreamerProgramPath());
    for (const QString& text : *told)
        EXPECT_TRUE(text.startsWith("Kein Streamer-Programm gefunden") && text.contains(program)) << text.toStdString();
    EXPECT_FALSE(form.Recorder().IsRecording());
    EXPECT_TRUE(form.Documents().Slots().CurrentSlot().FileName.empty()) << "a recording was begun";
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().extension(), ".wav") << entry.path();
}

// Tools - Streamer is ticked while this instance's streamer runs, and choosing it then closes
// the streamer. Play - Recording settings opens the settings on the recorder pages.
TEST_F(JourneyRecordStream, ToolsStreamerClosesARunningStreamerAndRecordingSettingsOpenTheRecorderPages)
{
    ARV_SKIP_UNLESS_TOOLS("python3");
    TStreamerDouble streamer(TMainRecorder::StreamerInstanceId(), dir.File("requests"));
    ASSERT_TRUE(streamer.Started());
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWindow(form));
    auto* item = form.findChild<QAction*>("MnuToolsStreamer");
    ASSERT_NE(item, nullptr);
    QMenu* tools = OpenMainMenu(form, "MnuTools");
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(item->isChecked()) << "the streamer runs";
    Click(*tools, tools->actionGeometry(item).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return streamer.Requests() == std::vector<std::string>{"CLOSE"}; }, PatienceMs));
    EXPECT_FALSE(item->isChecked()) << "the streamer is gone";

    // The recorder pages alone: every other tab of both page controls is hidden.
    int openMode = -1;
    bool lockedToRecorder = false;
    AnswerNextModal([&](QWidget* aW) {
        if (auto* setup = qobject_cast<TDlgSetup*>(aW)) {
            openMode = setup->OpenMode;
            const auto onlyTab = [](QTabWidget* aPages, QWidget* aTab) {
                for (int i = 0; i < aPages->count(); ++i)
                    if (aPages->isTabVisible(i) != (aPages->widget(i) == aTab))
                        return false;
                return aPages->currentWidget() == aTab;
            };
            lockedToRecorder = QTest::qWaitFor(
                [&] {
                    return onlyTab(setup->pgcMain, setup->TabAudio) &&
                           onlyTab(setup->pgcAudio, setup->TabAudioRecorder);
                },
                PatienceMs);
            Click(*setup->CancelBtn);
        }
    });
    ChooseMenuItem(form, "MnuRun", "MnuRecordSettings");
    EXPECT_EQ(openMode, TDlgSetup::omRecorderPages);
    EXPECT_TRUE(lockedToRecorder) << "the recorder page alone shows";
}
