// Scheduled recordings as a user sets them up: the clock button opens the list editor, two rows
// are added and typed in, and the window records both while nobody touches it; the second
// takes the next free number.
#include "mainwindow/JourneyRecordFixture.h"
#include "mainwindow/MenuJourney.h"

#include "devices/ArvTimerTypes.h"
#include "mainwindow/DocumentSlots.h"
#include "recorder/ArvTimerEditOne.h"
#include "support/Patience.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include <chrono>
#include <cmath>
#include <filesystem>

namespace {

const bool timerMainKeys =
    RegisterTxrKeys("arvmain.txr", {"NextAudioTimer", "MnuToolsAudioTimer", "HintBtnAudioTimer"});

// A quiet 440 Hz tone of 16 seconds, in stereo, for the sink.
std::vector<int16_t> TimerJourneyTone()
{
    std::vector<int16_t> samples;
    for (int i = 0; i < RecordJourneyRate * 16; ++i) {
        const auto v = int16_t(std::lrint(8000.0 * std::sin(2 * M_PI * 440.0 * i / RecordJourneyRate)));
        samples.insert(samples.end(), {v, v});
    }
    return samples;
}

void TypeTimerField(QLineEdit* aEdit, const std::string& aText)
{
    aEdit->selectAll();
    QTest::keyClicks(aEdit, QString::fromStdString(aText));
}

// Types one row: today's date, the times, the name.
void TypeRow(TArvTimerEditOneForm& aRow, TDateTime aStart, TDateTime aStop, const char* aName)
{
    TypeTimerField(aRow.edStartDate, DateText(aStart));
    TypeTimerField(aRow.edStopDate, DateText(aStop));
    TypeTimerField(aRow.edStartTime, TimeText(aStart));
    TypeTimerField(aRow.edStopTime, TimeText(aStop));
    TypeTimerField(aRow.edFileName, aName);
}

double DecodedSeconds(const std::string& aMp3, const std::string& aWav)
{
    const TToolResult decoded = RunTool("mpg123", {"-q", "-w", aWav, aMp3});
    EXPECT_EQ(decoded.ExitCode, 0) << decoded.Err;
    const TToolResult length = RunTool("soxi", {"-D", aWav});
    return length.ExitCode == 0 ? std::stod(length.Out) : -1;
}

}   // namespace

TEST_F(JourneyRecord, ScheduledShowsRecordToTheirFilesWhileNobodyWatches)
{
    ARV_SKIP_UNLESS_TOOLS("mpg123", "soxi");
    TMainForm form;
    StartWindow(form);
    Play(TimerJourneyTone());

    const TDateTime start = NowDateTime() + 4.0 / 86400;
    AnswerNextModal([start](QWidget* aEditor) {
        Click(*aEditor->findChild<QPushButton*>("BtnAdd"));
        Click(*aEditor->findChild<QPushButton*>("BtnAdd"));
        const auto rows = aEditor->findChildren<TArvTimerEditOneForm*>();
        ASSERT_EQ(rows.size(), 2);
        TypeRow(*rows[0], start, start + 5.0 / 86400, "show");
        TypeRow(*rows[1], start + 7.0 / 86400, start + 11.0 / 86400, "show");
        Click(*aEditor->findChild<QRadioButton*>("rbMP3"));
        Click(*aEditor->findChild<QCheckBox*>("cbEnable"));
        Click(*aEditor->findChild<QPushButton*>("BtnOk"));
    });
    Click(*Button(form, "BtnAudioTimer"));
    EXPECT_TRUE(Button(form, "BtnAudioTimer")->Down());
    auto* panel = form.findChild<QLabel*>("AudioTimerStatusPanel");
    ASSERT_TRUE(panel);
    // After the scheduler's first look at the clock, the panel names the next show.
    EXPECT_TRUE(
        QTest::qWaitFor([panel] { return panel->isVisible() && panel->text().contains("show.mp3"); }, PatienceMs))
        << panel->text().toStdString();

    const std::string first = cfg.PathRecorder + "show.mp3", second = cfg.PathRecorder + "show001.mp3";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Recorder().IsRecording(); }, PatienceMs)) << "the show did not start";
    // The server may take seconds under load to deliver the first sound after the recording
    // starts, so the length to expect runs from the moment the first frames are seen written to
    // the last moment the show is seen still recording: every frame in between must be in the file.
    using std::chrono::steady_clock;
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Recorder().RecordedFrames() > 0; }, PatienceMs))
        << "the show records no sound";
    const steady_clock::time_point soundSeen = steady_clock::now();
    steady_clock::time_point lastSeenRecording = soundSeen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!form.Recorder().IsRecording())
                return true;
            lastSeenRecording = steady_clock::now();
            return false;
        },
        PatienceMs))
        << "the first show did not end";
    const double seenSeconds = std::chrono::duration<double>(lastSeenRecording - soundSeen).count();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::filesystem::exists(second) && !form.Recorder().IsRecording() &&
                   NowDateTime() > start + 12.0 / 86400;
        },
        PatienceMs))
        << "the second show did not end; the folder holds " << ::testing::PrintToString(FileNamesIn(dir.Path()))
        << ", the status line says " << form.StatusPanel(0)->text().toStdString();
    ASSERT_TRUE(std::filesystem::exists(first));
    const TToolResult check = RunTool("mpg123", {"-q", "-t", first});
    EXPECT_EQ(check.ExitCode, 0) << check.Err;
    EXPECT_EQ(check.Err.find("error"), std::string::npos) << check.Err;
    // A five-second window: the poll may start it up to 750 ms late. Half a second allows for the
    // server's last transfer before the stop and for the encoder's frames.
    const double firstSeconds = DecodedSeconds(first, dir.File("show.wav"));
    EXPECT_GT(firstSeconds, seenSeconds - 0.5) << "sound delivered while the show recorded is missing from its file";
    EXPECT_LT(firstSeconds, 5.8);
    // The second starts while the device of the first has just closed: it may begin later.
    const double secondSeconds = DecodedSeconds(second, dir.File("show001.wav"));
    EXPECT_GT(secondSeconds, 1.0);
    EXPECT_LT(secondSeconds, 5.0);

    EXPECT_TRUE(form.Documents().Slots().CurrentSlot().FileName.empty()) << "a scheduled recording is not loaded";
}
