// Recording as a user does it: the record button, the start dialog answered through its
// buttons, pause and stop, with a known signal played into a sink of the test's own and recorded
// from its monitor through the test sound server; the files checked with sox afterwards.
#include "mainwindow/MainForm.h"

#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "recorder/ArvRecorderWizard.h"
#include "mainwindow/EditorJourney.h"
#include "mainwindow/JourneyRecordFixture.h"
#include "mainwindow/MainFormFixture.h"
#include "mainwindow/MenuJourney.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvUtils.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"
#include "support/ModalAnswers.h"
#include "support/PacatPlayer.h"
#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/SoundTestServers.h"
#include "support/Signals.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// The call runs while the program's static objects are set up, before the tests start; the bool
// only gives it a place at namespace scope.
const bool recorderMainKeys = RegisterTxrKeys(
    "arvmain.txr", {"Recording", "AlreadyExist", "overwrite", "DontShowThisMsgAgain", "CreateRecorderFile",
                    "PressOkWhenReadyForRecording", "ErrInvalidFrequencyMP3Enc", "ErrAsioPlaybackLoopSameDevice",
                    "Warning", "Error", "ErrNoRecordingSaver", "ErrRecordingStoreOpen", "ErrCreateRecorderFile",
                    "ErrRecordingDeviceStart", "ErrNoRecordingDevice", "ErrRecordingStopped", "WarnRecordingOverruns"});

constexpr int RecRate = RecordJourneyRate;
constexpr int64_t LeadInFrames = RecRate;   // silence first: an idle sink's monitor starts late
// Two seconds of noise after one of silence make a signal of three seconds, the length the split
// test counts its parts by.
constexpr int64_t NoiseFrames = 2 * RecRate;

// 16-bit stereo noise after a second of silence, each sample a whole 16-bit value, so that the
// sink's monitor gives it back exactly.
std::vector<int16_t> KnownSignal(uint32_t aSeed)
{
    // The noise is asked for as single samples, two to a frame, so left and right get different
    // values; the mono test depends on that.
    const std::vector<float> noise = SeededNoise(NoiseFrames * 2, aSeed, 0.5f);
    std::vector<int16_t> samples(size_t(LeadInFrames * 2), 0);
    // Scaling by 32767 keeps a value of 1.0 inside 16 bits. The comparisons below scale by 32768
    // and still match, because they compare with the stored integer: 0.25 becomes 8192 here, reads
    // back as 8192 / 32768 and is 8192 again.
    for (const float v : noise)
        samples.push_back(int16_t(std::lrint(v * 32767.0f)));
    return samples;
}

// Where the noise of Signal begins in Got (interleaved): the first place its first eight
// frames stand; -1 when they do not.
int64_t SignalStart(const TSamples& aGot, const std::vector<int16_t>& aSignal)
{
    // The search skips the lead-in, since its zeros would match the silence before the noise and
    // give a false start.
    const size_t first = size_t(LeadInFrames * 2);
    // Steps of two keep the place on a left sample, and the bound keeps all sixteen values inside
    // Got; a recording shorter than eight frames gives -1. The result counts frames, so a match at
    // sample 600 is frame 300.
    for (size_t at = 0; at + 16 <= aGot.size(); at += 2) {
        bool same = true;
        for (size_t k = 0; k < 16 && same; ++k)
            same = std::lrint(aGot[at + k] * 32768.0f) == aSignal[first + k];
        if (same)
            return int64_t(at / 2);
    }
    return -1;
}

// Frames of Got from Start on that differ from the noise of Signal; -1 when all of it is there.
int64_t NoiseMismatch(const TSamples& aGot, int64_t aStart, const std::vector<int16_t>& aSignal)
{
    const size_t first = size_t(LeadInFrames * 2);
    const size_t count = aSignal.size() - first;
    // Start must not be negative, which is why the callers assert it first: a -1 would wrap round
    // as an unsigned index. When the recording ends before the noise does, the result is the
    // number of frames there are from Start on: 400 samples and a start at 150 give 50.
    if (size_t(aStart * 2) + count > aGot.size())
        return int64_t(aGot.size() / 2) - aStart;
    // The first differing sample decides, and its frame is counted from Start, not from the
    // beginning of Got: k = 7 is the right sample of frame 3.
    for (size_t k = 0; k < count; ++k)
        if (std::lrint(aGot[size_t(aStart * 2) + k] * 32768.0f) != aSignal[first + k])
            return int64_t(k / 2);
    return -1;
}

// One line through aurivestra-remote to this process's window, whose events run meanwhile; its
// printed answer.
std::string RecordRemoteLine(const std::string& aLine)
{
    QProcess remote;
    remote.start(QString::fromStdString(GetProgramFolder() + "aurivestra-remote"),
                 {"--pid", QString::number(QCoreApplication::applicationPid()), QString::fromStdString(aLine)});
    // The wait runs this thread's events, which the remote needs because the window answering it
    // lives in this same process; a blocking wait would hold up both. A remote that fails to start
    // also ends as NotRunning, and its empty output then fails the caller's comparison.
    EXPECT_TRUE(QTest::qWaitFor([&] { return remote.state() == QProcess::NotRunning; }, PatienceMs)) << aLine;
    // Trimming takes off the line end, so callers can compare the bare answer, such as "100".
    return remote.readAllStandardOutput().trimmed().toStdString();
}

TEST_F(JourneyRecord, RecordsAFileFromTheInputPausesAndStopsWithEverySample)
{
    cfg.WaveFormDisplay = true;
    Save();
    TMainForm form;
    StartWindow(form);
    const std::vector<int16_t> signal = KnownSignal(44);
    // The answer is prepared before the menu item is chosen, because the dialog comes up as a
    // result of that choice.
    AnswerStartDialog(true, "Take");
    ChooseMenuItem(form, "MnuRun", "MnuRunRecord");
    ASSERT_TRUE(form.Recorder().IsRecording());
    EXPECT_TRUE(Button(form, "BtnPause")->isVisible());
    EXPECT_FALSE(Button(form, "BtnRecordLevel")->isVisible());
    Play(signal);
    // A fatal failure inside a helper only leaves the helper; the wrapper makes it end the test as
    // well, before later checks run on a signal that was not played out.
    ASSERT_NO_FATAL_FAILURE(WaitPlayed(form));
    // The recording view draws the file as it grows, two points for every 50 frames.
    auto* view = form.findChild<TWavSubEditor*>("RecordView");
    ASSERT_TRUE(view && view->isVisible()) << "no recording view";
    EXPECT_GT(view->NumSamples(), 0);
    // A pause in the silence after the signal: the time stands while it lasts.
    Click(*Button(form, "BtnPause"));
    // The pause comes after the whole signal because frames left out in the middle of the noise
    // would make the comparison at the end fail.
    const int64_t pausedAt = form.Playback().PlayTimeMs();
    QTest::qWait(400);
    // A clock still running would have moved on by about 400 ms; 20 ms leaves room for what passes
    // between the click and the first reading.
    EXPECT_LE(form.Playback().PlayTimeMs() - pausedAt, 20);
    Click(*Button(form, "BtnPause"));
    // Recording goes on for a moment, so that stop ends a running recording and not a paused one.
    QTest::qWait(200);
    PressStop(form);
    EXPECT_FALSE(form.Recorder().IsRecording());
    EXPECT_TRUE(Button(form, "BtnRecordLevel")->isVisible());
    EXPECT_FALSE(Button(form, "BtnRecord")->Down());
    // The view is looked up again by name, since the earlier pointer may not be used once the view
    // is gone.
    EXPECT_FALSE(form.findChild<TWavSubEditor*>("RecordView")) << "the recording view goes with the recording";

    const std::string file = cfg.PathRecorder + "Take.wav";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(form.Documents().Slots().CurrentSlot().FileName, file) << "the recording is loaded";
    const TSamples got = SoxSamples(file);
    // Where the noise lands depends on when recording and playing began, so its start is searched
    // for; from there on each sample has to match.
    const int64_t start = SignalStart(got, signal);
    ASSERT_GE(start, 0) << "the signal's start is not in the recording";
    EXPECT_EQ(NoiseMismatch(got, start, signal), -1);
}

TEST_F(JourneyRecord, TheRecordingWizardRecordsAFileWithTheMouse)
{
    cfg.EnterFileName = true;
    Save();
    TMainForm form;
    StartWindow(form);
    // With the name asked for before each recording, the record button opens the wizard.
    Click(*Button(form, "BtnRecord"));
    TArvRecorderWizardForm* wizard = form.Recorder().RecorderWizard();
    ASSERT_NE(wizard, nullptr) << "the record button opens the recording wizard";
    // The keys below are sent to the wizard's windowHandle(), which exists only once the window
    // has been created, so the test waits until it is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard, PatienceMs));
    // Opening the wizard must not start a recording or press the main window's button down; both
    // happen only with the wizard's own start button.
    EXPECT_FALSE(form.Recorder().IsRecording());
    EXPECT_FALSE(Button(form, "BtnRecord")->Down());
    auto* name = wizard->findChild<QLineEdit*>("edFileName");
    Click(*name);
    // Ctrl+A selects the name already in the field, so the typed one replaces it. The keys go to
    // the window, which hands them to the field focused by the click before.
    QTest::keyClick(wizard->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    for (const char c : std::string("Wizard Take"))
        QTest::keyClick(wizard->windowHandle(), c);
    const std::vector<int16_t> signal = KnownSignal(47);
    Click(*wizard->BtnStart);
    ASSERT_TRUE(form.Recorder().IsRecording()) << "the wizard's record button records";
    EXPECT_TRUE(Button(form, "BtnRecord")->Down());
    EXPECT_FALSE(wizard->BtnExtendedSettings->isEnabled()) << "its settings rest while it records";
    Play(signal);
    ASSERT_NO_FATAL_FAILURE(WaitPlayed(form));
    EXPECT_NE(wizard->TimeLabel->text(), "00:00") << "the wizard shows the recorded time";
    // This time the stop button pressed is the wizard's own, and the main recorder has to stop
    // with it.
    PressStop(form, wizard->BtnStop);
    EXPECT_FALSE(form.Recorder().IsRecording());
    EXPECT_TRUE(wizard->BtnExtendedSettings->isEnabled());
    EXPECT_FALSE(wizard->BtnStart->isChecked());
    const std::string file = cfg.PathRecorder + "Wizard Take.wav";
    ASSERT_TRUE(fs::exists(file));
    const TSamples got = SoxSamples(file);
    const int64_t start = SignalStart(got, signal);
    ASSERT_GE(start, 0) << "the signal's start is not in the recording";
    EXPECT_EQ(NoiseMismatch(got, start, signal), -1);
    // A second click on the record button closes the wizard again.
    Click(*Button(form, "BtnRecord"));
    // The wizard may go a little after the click, so its absence is waited for and not checked at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Recorder().RecorderWizard() == nullptr; }, PatienceMs));
}

TEST_F(JourneyRecord, RecordsIntoTheDocumentInMonoWithEqualChannels)
{
    TMainForm form;
    StartWindow(form);
    // No file name is given, as this recording goes into the document.
    AnswerStartDialog(false, {}, true);
    ChooseMenuItem(form, "MnuRun", "MnuRunRecord");
    ASSERT_TRUE(form.Recorder().IsRecording());
    Play(KnownSignal(45));
    ASSERT_NO_FATAL_FAILURE(WaitPlayed(form));
    PressStop(form);
    const TWav& wav = form.Documents().Slots().CurrentSlot();
    ASSERT_GT(wav.NumSamples, NoiseFrames);
    EXPECT_TRUE(wav.Modified) << "a recording into the document waits to be saved";
    const TSamples samples = DocumentSamples(wav);
    double loud = 0;
    for (size_t i = 0; i < samples.size(); i += 2) {
        // The signal's two channels are different noise, so a stereo recording would fail here
        // within the first noisy frames. The comparison is exact: both channels must hold the same
        // value, not a close one.
        ASSERT_EQ(samples[i], samples[i + 1]) << "frame " << i / 2;
        loud = std::max(loud, double(std::abs(samples[i])));
    }
    // Pure silence has equal channels too and would pass the loop above; the peak shows that the
    // noise, made with a level of 0.5, really arrived.
    EXPECT_GT(loud, 0.1) << "the signal is in the document";
}

TEST_F(JourneyRecord, SplitPartsAreNumberedAndJoinToTheSignal)
{
    cfg.SplitFiles = true;
    // With parts of one second, the two seconds of noise cross at least one edge between parts
    // wherever they start.
    cfg.SplitFileSeconds = 1;
    Save();
    TMainForm form;
    StartWindow(form);
    const std::vector<int16_t> signal = KnownSignal(46);
    AnswerStartDialog(true, "Side");
    ChooseMenuItem(form, "MnuRun", "MnuRunRecord");
    ASSERT_TRUE(form.Recorder().IsRecording());
    Play(signal);
    ASSERT_NO_FATAL_FAILURE(WaitPlayed(form));
    PressStop(form);
    // Split parts are always numbered, from the first on.
    std::vector<std::string> joined;
    // The names run Side001.wav, Side002.wav and so on; the loop ends at the first number missing,
    // so a gap would shorten the list and show up as lost frames or too few parts.
    for (int n = 1; fs::exists(cfg.PathRecorder + "Side" + ZeroPad(n, 3) + ".wav"); ++n)
        joined.push_back(cfg.PathRecorder + "Side" + ZeroPad(n, 3) + ".wav");
    ASSERT_GE(joined.size(), 4u) << "a recording of over three seconds in parts of one";
    // This check has to come before the joined file's name is added to the list, while back() is
    // still the last part.
    EXPECT_EQ(form.Documents().Slots().CurrentSlot().FileName, joined.back()) << "the last part is loaded";
    const std::string whole = dir.File("whole.wav");
    // Sox takes its last argument as the output and puts the inputs before it one after another,
    // so the parts must stand in the order they were recorded.
    joined.push_back(whole);
    Sox(joined);
    const TSamples got = SoxSamples(whole);
    const int64_t start = SignalStart(got, signal);
    ASSERT_GE(start, 0);
    EXPECT_EQ(NoiseMismatch(got, start, signal), -1) << "no frame lost or doubled at the parts' edges";
}

TEST_F(JourneyRecord, ARefusedStartSaysWhyAndTheButtonsAreIdleAgain)
{
    struct TCase {
        const char* Name;
        bool UnloadSink;   // the monitor it was to record from is gone
        int32_t FileType, FileFormat, Rate;
        const char* Told;   // a part of the box's text
    };
    for (const TCase c : {TCase{"a device that will not open", true, 1, 1, RecRate, ""},
                          TCase{"MP3 below 32 kHz", false, 3, 85, 22050, "22050 Hz"}}) {
        // Failures below carry the case's name, as both cases run through the same lines.
        SCOPED_TRACE(c.Name);
        if (c.UnloadSink)
            sink->Unload();
        // Each case sets all three values, so nothing of the format is left over from the turn
        // before.
        cfg.FileType = c.FileType;
        cfg.FileFormat = c.FileFormat;
        cfg.Frequency = c.Rate;
        Save();
        // The window is made anew in each turn and goes at its end, so the idle buttons checked
        // below are not the state of an earlier refusal.
        TMainForm form;
        StartWindow(form);
        AnswerStartDialog(true, "Lost");
        const auto texts = AnswerMessageBoxes({QMessageBox::Ok});
        ChooseMenuItem(form, "MnuRun", "MnuRunRecord");
        // The list is filled when a box is answered, which may be after the menu choice returns.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !texts->isEmpty(); }, PatienceMs)) << "no box said why";
        EXPECT_TRUE(texts->first().contains(c.Told)) << texts->first().toStdString();
        EXPECT_FALSE(form.Recorder().IsRecording());
        EXPECT_FALSE(Button(form, "BtnRecord")->Down());
        EXPECT_FALSE(Button(form, "BtnPause")->isVisible());
        EXPECT_TRUE(Button(form, "BtnRecordLevel")->isVisible());
        EXPECT_TRUE(Button(form, "BtnPlay")->isVisible());
        EXPECT_FALSE(Button(form, "BtnStop")->isVisible());
        EXPECT_FALSE(fs::exists(cfg.PathRecorder + (c.FileType == 3 ? "Lost.mp3" : "Lost.wav")))
            << "no file is made for a refused start";
    }
}

TEST_F(JourneyRecord, TheRecordLevelButtonShowsTheLiveLevelInItsPanel)
{
    TMainForm form;
    StartWindow(form);
    // The master panel's mixer buttons say which side the mixer shows: recording while the input
    // runs, playback again afterwards.
    QAbstractButton* mixerPlay = form.findChild<QAbstractButton*>("BtnMixerPlay");
    QAbstractButton* mixerRecord = form.findChild<QAbstractButton*>("BtnMixerRecord");
    // findChild gives null for a name it does not find, and both pointers are used below.
    ASSERT_TRUE(mixerPlay && mixerRecord);
    Click(*Button(form, "BtnRecordLevel"));
    ASSERT_TRUE(form.Recorder().IsMonitoring());
    EXPECT_TRUE(mixerRecord->isChecked());
    EXPECT_FALSE(mixerPlay->isChecked());
    QWidget* panel = form.findChild<QWidget*>("RecordLevelPanel");
    ASSERT_TRUE(panel && panel->isVisible());
    QWidget* meter = form.findChild<QWidget*>("RecordLevelMeter");
    // The picture to compare with is taken while monitoring already runs but before the signal is
    // played, so a change comes from the input and not from the panel opening.
    const QImage quiet = meter->grab().toImage();
    Play(KnownSignal(47));
    // The noise arrives after the second of silence; the meter shows it while it plays.
    EXPECT_TRUE(QTest::qWaitFor([&] { return meter->grab().toImage() != quiet; }, PatienceMs))
        << "the meter stood still";
    ASSERT_NO_FATAL_FAILURE(WaitPlayed(form));
    Click(*Button(form, "BtnRecordLevel"));
    EXPECT_FALSE(form.Recorder().IsMonitoring());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(mixerPlay->isChecked());
    EXPECT_FALSE(mixerRecord->isChecked());
}

TEST_F(JourneyRecord, ARemoteRecordingNeverReplacesAFileNorLoadsWhatItRecorded)
{
    TMainForm form;
    StartWindow(form);
    const std::string earlier = cfg.PathRecorder + "Remote.wav";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // remote command names the same file. It is no sound file, only bytes to be found unchanged
    // later.
    std::ofstream(earlier) << "an earlier take";
    const std::vector<int16_t> signal = KnownSignal(48);
    EXPECT_EQ(RecordRemoteLine("RECORD FILE \"" + cfg.PathRecorder + "Remote.wav\""), "100");
    ASSERT_TRUE(form.Recorder().IsRecording()) << "no start dialog and no question held it";
    EXPECT_EQ(RecordRemoteLine("STATUS RECORD"), "1");
    Play(signal);
    ASSERT_NO_FATAL_FAILURE(WaitPlayed(form));
    // An answer that is no number makes stoll throw, which fails the test as well.
    EXPECT_GT(std::stoll(RecordRemoteLine("STATUS RECORD TOTALSAMPLES")), NoiseFrames);
    EXPECT_EQ(RecordRemoteLine("STOP"), "100");
    EXPECT_EQ(RecordRemoteLine("STATUS RECORD"), "0");
    EXPECT_EQ(ReadFileBytes(earlier), "an earlier take");
    // The asked name is taken, so the recording goes to the same name with a number added.
    const std::string file = cfg.PathRecorder + "Remote001.wav";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(form.Documents().Slots().CurrentSlot().FileName.empty()) << "a remote recording is not loaded";
    const TSamples got = SoxSamples(file);
    const int64_t start = SignalStart(got, signal);
    ASSERT_GE(start, 0);
    EXPECT_EQ(NoiseMismatch(got, start, signal), -1);
}

// Unsaved work open in an editor: a remote recording into a file goes into its file and makes no
// document; STOP is answered and the editor, its changes and editor mode stay as they were.
TEST_F(JourneyRecord, ARemoteRecordingBesideUnsavedEditorWorkGoesIntoItsFile)
{
    TMainForm form;
    StartWindow(form);
    const std::string work = dir.File("work.wav");
    ASSERT_EQ(SoxTone(work, RecRate, 2, 2.0).ExitCode, 0);
    ASSERT_TRUE(form.Documents().LoadDocument(work, true));
    EXPECT_EQ(RecordRemoteLine("EDIT SELECT 0:00 0:01"), "100");
    // Silencing the first second changes the document without saving it, which is the unsaved work
    // this test needs.
    EXPECT_EQ(RecordRemoteLine("EDIT PROCESS SILENCE"), "100");
    TDocumentSlots& docSlots = form.Documents().Slots();
    // Without a modified document in editor mode the checks after the recording would prove
    // nothing, so the test ends here if the setup failed.
    ASSERT_TRUE(docSlots.EditorMode && docSlots.CurrentSlot().Modified);
    // The slot number is copied, while docSlots is a reference and shows the state after the
    // recording; comparing the two tells whether the current slot moved.
    const int workSlot = docSlots.Current;

    const std::vector<int16_t> signal = KnownSignal(49);
    const std::string target = cfg.PathRecorder + "Beside.wav";
    EXPECT_EQ(RecordRemoteLine("RECORD FILE \"" + target + "\""), "100");
    ASSERT_TRUE(form.Recorder().IsRecording());
    Play(signal);
    ASSERT_NO_FATAL_FAILURE(WaitPlayed(form));
    EXPECT_EQ(RecordRemoteLine("STOP"), "100");
    EXPECT_EQ(RecordRemoteLine("STATUS RECORD"), "0");

    std::vector<std::string> takes;
    // Files are gathered by the start of their name, so a numbered take would count too; exactly
    // one must be there, whichever form its name has.
    for (const fs::directory_entry& entry : fs::directory_iterator(cfg.PathRecorder))
        if (entry.path().filename().string().rfind("Beside", 0) == 0)
            takes.push_back(entry.path().string());
    ASSERT_EQ(takes.size(), 1u) << "the recording went elsewhere";
    const TSamples got = SoxSamples(takes.front());
    const int64_t start = SignalStart(got, signal);
    ASSERT_GE(start, 0);
    EXPECT_EQ(NoiseMismatch(got, start, signal), -1);
    EXPECT_TRUE(docSlots.EditorMode);
    EXPECT_EQ(docSlots.Current, workSlot);
    EXPECT_EQ(docSlots.CurrentSlot().FileName, work);
    EXPECT_TRUE(docSlots.CurrentSlot().Modified) << "the unsaved work is still there";
    // The one editor is that of the work file; a document made for the recording would add a
    // second.
    EXPECT_EQ(form.findChildren<TWavEditor*>().size(), 1) << "no document was made for the recording";
    EXPECT_TRUE(Button(form, "BtnPlay")->isEnabled()) << "the controls are usable again";
}

}   // namespace
