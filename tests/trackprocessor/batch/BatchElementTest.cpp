// The batch element page offscreen on sox-made files, through its real controls: the speed list,
// the session sections against Python's ini reader, the filter-template choice, the target
// folder, the job it hands over (and its failures, which still end the file), the no-tracks
// page, a batch scan in both fail modes, a scan the user refuses, deleting a track and a click
// into the overview strip.
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"

#include "platform/MemIniFile.h"
#include "foundation/ArvUtils.h"
#include "platform/IniFile.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "support/ModalAnswers.h"
#include "support/NamedChild.h"
#include "support/Patience.h"
#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"
#include "trackprocessor/ArvTrkProCDDB.h"
#include "trackprocessor/BatchJobRig.h"
#include "trackprocessor/DamagedSource.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchApply.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchNoTracks.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchSession.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplate.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplateForm.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoom.h"
#include "trackprocessor/batch/BatchTestTexts.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "controls/VclxSpinEdit.h"
#include "waveview/PaintBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The session section's name; a track's section adds its track number, as in 12345.5.
constexpr int ElementID = 12345;

// The initialiser does the work: the keys are registered while the program's statics are set up,
// before a test runs. The bool only gives the call a place at namespace scope.
const bool elementKeys = RegisterTxrKeys("arvtrackprocessorbatchwizard.txr", {"fitNoFilter",
                                                                              "fitDefault",
                                                                              "fitUser",
                                                                              "fitNew",
                                                                              "noname",
                                                                              "ErrFileNotFound",
                                                                              "ErrFileRead",
                                                                              "ErrFileDamaged",
                                                                              "AudioFormat",
                                                                              "Length",
                                                                              "corrected",
                                                                              "Mono",
                                                                              "Stereo",
                                                                              "Tracks",
                                                                              "Track",
                                                                              "to",
                                                                              "CreateTemplate",
                                                                              "EditTemplate",
                                                                              "ApplySettingsToAllFiles",
                                                                              "DeleteTrack",
                                                                              "DeleteAllTracks",
                                                                              "TrackScanZoom",
                                                                              "SelectTargetDirectory",
                                                                              "PathHistory",
                                                                              "SynonymSavePath",
                                                                              "SynonymLoadPath",
                                                                              "SynonymRecorderPath",
                                                                              "SynonymLastPath",
                                                                              "LogTxtErrLoadFile",
                                                                              "LogTxtErrCreateWavTmp",
                                                                              "LogTxtErrTemplateMissing",
                                                                              "MsgBoxCaptionChangeNumTracks",
                                                                              "MsgBoxQueryChangeNumTracks",
                                                                              "NoTrackSelectedInfoText",
                                                                              "MsgBoxCaptionQueryGotoManualMode",
                                                                              "MsgBoxQueryGotoManualMode",
                                                                              "StartTrackScan",
                                                                              "MsgBoxQueryTrackStart",
                                                                              "MsgBoxCaptionStandardLayout",
                                                                              "MsgBoxQueryDefaultLayout",
                                                                              "InternetCDDBQuery",
                                                                              "MsgBoxQueryApplyTrackLength",
                                                                              "ErrorTrackMarkerOutOfRange",
                                                                              "InfoTrackMarkerOutOfRangeCorrect",
                                                                              "ScanUncoveredTail",
                                                                              "LogTxtErrNoTracks"});
// Registers a factory instead of a window, because no widget can be made before the QApplication
// exists.
const bool elementWindow = RegisterTxrWindow("TTrackProcessorBatchElement", [] {
    // Static, since the element goes on using the configuration it was initialised with and is
    // returned from here; a local one would be gone by then.
    static TTrackProcessorBatchCfg cfg(GetProgramFolder() + "no-such-settings.ini", "Trackprocessor.BatchWizard");
    auto element = std::make_unique<TTrackProcessorBatchElement>(nullptr);
    element->Initialise(BatchTestTexts(), "", ElementID, cfg);
    return element;
});

// On its circle: a radio button takes clicks only on the circle and its text.
void ClickRadio(QRadioButton* aButton)
{
    QTest::mouseClick(aButton, Qt::LeftButton, {}, QPoint(6, aButton->height() / 2));
}

// Resampling on, with the given entries of the rate and bits lists and in mono, as the user sets it.
void ChooseResampling(TTrackProcessorBatchElement& aPage, int aRate, int aBits)
{
    // Both clicks toggle, so the page must come with resampling off and stereo on, and a second
    // call would undo the first. Of the entries used here, rate 7 is 48000 Hz and 9 is 96000 Hz;
    // bits 1 is 24 and 2 is 32.
    QTest::mouseClick(&NamedChild<QCheckBox>(aPage, "cbResample"), Qt::LeftButton);
    NamedChild<QComboBox>(aPage, "coBoxResampleFrequency").setCurrentIndex(aRate);
    NamedChild<QComboBox>(aPage, "coboxResampleBits").setCurrentIndex(aBits);
    QTest::mouseClick(&NamedChild<QCheckBox>(aPage, "cbResampleStereo"), Qt::LeftButton);
}

QString ElementText(const char* aKey) { return QString::fromStdString(BatchTestTexts().GetText(aKey)); }

class BatchElementPage : public testing::Test {
protected:
    // A sine of the given length ("10" seconds, "1000s" frames) made by sox; empty when sox failed.
    std::string Tone(const std::string& aName, int aRate, const std::string& aLength, int aChannels = 2)
    {
        // The path lies in the test's own folder, and a second call with the same name writes the
        // file anew. Callers must check for the empty string, since Open also accepts one and then
        // shows a page without a file.
        const std::string file = dir.File(aName);
        const TToolResult made = RunTool("sox", {"-n", "-r", std::to_string(aRate), "-c", std::to_string(aChannels),
                                                 "-b", "16", file, "synth", aLength, "sine", "440", "vol", "0.5"});
        return made.ExitCode == 0 ? file : std::string();
    }
    // Count tones of 4 s with 3 s of silence between them, mono at 22050 Hz.
    std::string Tones(int aCount)
    {
        // The length follows from the count: 3 tones give 3 * 4 + 2 * 3 = 18 s, 7 tones give 46 s.
        // There is no silence before the first tone or after the last.
        const std::string tone = Tone("one.wav", 22050, "4", 1);
        const std::string gap = dir.File("gap.wav");
        if (tone.empty() ||
            RunTool("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", gap, "trim", "0", "3"}).ExitCode)
            return {};
        std::vector<std::string> parts;
        // sox joins its input files in the order given and writes to the last name, so one tone
        // file and one gap file can be listed as often as needed and the output must be added
        // after the loop.
        for (int i = 0; i < aCount; ++i) {
            if (i > 0)
                parts.push_back(gap);
            parts.push_back(tone);
        }
        const std::string file = dir.File("tones" + std::to_string(aCount) + ".wav");
        parts.push_back(file);
        return RunTool("sox", parts).ExitCode == 0 ? file : std::string();
    }
    // A side of short songs: 23 tones of 4 s, each followed by 3 s of silence, 161 s mono at
    // 8 kHz. With the scan's shortest track of 90 s, the last cut leaves about a minute over.
    std::string ShortSongs()
    {
        const std::string file = dir.File("short-songs.wav");
        // sox's repeat counts the extra plays: 22 of them make 23 in all, and 23 * (4 + 3) = 161
        // s.
        const TToolResult made = RunTool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", file, "synth", "4", "sine",
                                                 "440", "vol", "0.5", "pad", "0", "3", "repeat", "22"});
        return made.ExitCode == 0 ? file : std::string();
    }
    // Replaces the page of an earlier call, so references and pointers into that one are dead
    // afterwards. Tests that click or type need aShow; those that only run a job or read values
    // can do without the window.
    TTrackProcessorBatchElement& Open(const std::string& aFile, bool aShow = true)
    {
        element = std::make_unique<TTrackProcessorBatchElement>(nullptr);
        element->Initialise(BatchTestTexts(), aFile, ElementID, cfg);
        if (aShow) {
            element->resize(900, 700);
            element->show();
            // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
            // function that returns a reference.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(element.get(), PatienceMs));
        }
        return *element;
    }
    // The no-tracks page's choice, a number of tracks and Continue, as the user clicks them.
    void ChooseTracks(const char* aChoice, int aCount, bool aKeepFound = false)
    {
        // Needs a page that still shows its no-tracks form, so it works once after Open. Its
        // ASSERTs leave only this helper, not the test that called it.
        TTrackProcessorBatchNoTracksForm* page = element->NoTracksPage();
        ASSERT_NE(page, nullptr);
        ClickRadio(page->findChild<QRadioButton*>(aChoice));
        if (aKeepFound)
            ClickRadio(page->rbTrackScanFailApplyNumTracks);
        // The spin already holds a number; selecting it makes the typed digits replace it instead
        // of joining it.
        page->sedNumTracks->selectAll();
        QTest::keyClicks(page->sedNumTracks, QString::number(aCount));
        QTest::mouseClick(page->BtnContinue, Qt::LeftButton);
        // The count changes when the page has acted on Continue, so the tests go on only once it
        // matches.
        ASSERT_TRUE(QTest::qWaitFor([&] { return element->NumTracks() == aCount; }, PatienceMs));
    }
    // A copy of the track limits in frames, with Stop as the last frame that belongs to the track.
    // Tests take it before a scan and compare it afterwards.
    std::vector<TBatchTrackSpan> Spans() const
    {
        std::vector<TBatchTrackSpan> spans;
        for (int i = 0; i < element->NumTracks(); ++i)
            spans.push_back({element->Track(i).TrackData().Start, element->Track(i).TrackData().Stop});
        return spans;
    }
    // The track editor's scan form with a shortest track of 2 s, so the 4 s tones count.
    TTrackProcessorBatchScanForm& ScanFormForTones()
    {
        // Uses the track editor without a check, so ChooseTracks must have run. The windows are
        // opened first, then the form is fetched from the editor.
        element->TrackEditor()->OpenScanWindows();
        TTrackProcessorBatchScanForm& form = *element->TrackEditor()->ScanForm();
        // With the scan's own shortest track of 90 s no 4 s tone would count as a track.
        form.sedMinTrackLen->SetValue(2);
        return form;
    }

    // The order matters: the configuration's path comes from dir, and the element uses cfg.
    // Members are destroyed in reverse, so the page goes first, then its configuration, then the
    // folder.
    TTempDir dir;
    TTrackProcessorBatchCfg cfg{dir.File("settings.ini"), "Trackprocessor.BatchWizard"};
    std::unique_ptr<TTrackProcessorBatchElement> element;
};

// Goes through the page's list and spin, where BatchSpeedCorrection tests the bare functions. The
// target and ratio must agree with theirs, and the info line must show the length that follows
// from them.
TEST_F(BatchElementPage, SpeedEntriesSetTheTargetRatioAndCorrectedLength)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    struct TCase {
        int Rate;
        int Entry;
        int UserTarget;   // typed into the spin for the user entry
        int Target;
        double Ratio;
    };
    for (const TCase& c : {TCase{44100, 4, 0, 59535, 44100.0 / 59535}, TCase{44100, 2, 0, 32667, 44100.0 / 32667},
                           TCase{192000, 1, 1000, 1000, 100.0}}) {
        const std::string file = Tone("speed" + std::to_string(c.Rate) + ".wav", c.Rate, "10");
        ASSERT_FALSE(file.empty());
        TTrackProcessorBatchElement& page = Open(file);
        NamedChild<QComboBox>(page, "coboxSpeed").setCurrentIndex(c.Entry);
        // Only entry 1 takes a typed target, and choosing that entry must have enabled the spin.
        if (c.UserTarget) {
            auto& target = NamedChild<TVclxSpinEdit>(page, "sedSpeedUserDestination");
            EXPECT_TRUE(target.isEnabled());
            target.selectAll();
            QTest::keyClicks(&target, QString::number(c.UserTarget));
        }
        EXPECT_EQ(page.Settings().SpeedFrequency, c.Target) << c.Entry;
        EXPECT_NEAR(page.SpeedRatio(), c.Ratio, 1e-9) << c.Entry;
        // In milliseconds: entry 4 has the ratio 0.7407, so 10 s become 13500 ms; entry 2 gives
        // 7407 ms, and the user entry, held at a ratio of 100, gives 100 ms.
        const int64_t corrected = std::llrint(10.0 / c.Ratio * 1000);
        EXPECT_TRUE(page.FileInfo().endsWith(" (" + ElementText("corrected") + " = " +
                                             QString::fromStdString(FormatMinSec(corrected)) + ")"))
            << page.FileInfo().toStdString();
    }
}

// Sets values away from a fresh page's, saves them and reads the file twice: with Python, so that
// an error shared by the program's own writer and reader can't hide, and with a second page.
TEST_F(BatchElementPage, SessionSectionsReadByPythonAndReadBack)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    if (PythonWith("configparser").empty())
        GTEST_SKIP() << "python3 with configparser is not installed";
    const std::string file = Tone("session.wav", 44100, "10");
    ASSERT_FALSE(file.empty());
    TTrackProcessorBatchElement& page = Open(file);
    ChooseTracks("rbNumTracksFixedUseTrackByHand", 3);
    auto& firstTrack = NamedChild<TVclxSpinEdit>(page, "sedFirstTrackNumber");
    // Numbering from 4 makes the three tracks 4, 5 and 6, which tells a track's number from its
    // index in the saved section names.
    firstTrack.selectAll();
    QTest::keyClicks(&firstTrack, "4");
    NamedChild<QComboBox>(page, "coboxSpeed").setCurrentIndex(1);
    auto& speedTarget = NamedChild<TVclxSpinEdit>(page, "sedSpeedUserDestination");
    speedTarget.selectAll();
    QTest::keyClicks(&speedTarget, "47000");
    ChooseResampling(page, 7, 1);
    NamedChild<QComboBox>(page, "coboxAudioFormat").setCurrentIndex(1);
    // The two blanks at the end must not reach the file: Path is expected without them.
    NamedChild<QLineEdit>(page, "edTargetDir").setText(QString::fromStdString(dir.Path().string()) + "  ");
    NamedChild<QComboBox>(page, "coboxFilterTemplate").setCurrentIndex(0);

    const std::string ktb = dir.File("set.ktb");
    {
        // The session is written to disk by UpdateFile and closed at the end of the block, before
        // Python opens the file.
        TCacheIniFile session(ktb);
        page.WriteSession(session);
        ASSERT_TRUE(session.UpdateFile());
    }
    const std::string id = std::to_string(ElementID);
    // The last key asked for is Start in section 12345.5. That is the second track, Track(1),
    // because its number is 5.
    const std::vector<std::string> values = PythonIniValues(
        ktb, {id + "/FileName", id + "/NumTracks", id + "/FirstTrack", id + "/TrackScanMode", id + "/SpeedCorrection",
              id + "/SpeedFrequency", id + "/ResampleFrequency", id + "/ResampleBits", id + "/ResampleStereo",
              id + "/AudioFormat", id + "/Path", id + "/FilterTemplate", id + ".5/Start"});
    // The values follow the order of the keys above: 8 is the scan mode of a fixed number by hand,
    // 48000, 24 and 0 come from ChooseResampling, and (none) is the first entry of the template
    // box.
    EXPECT_EQ(values,
              (std::vector<std::string>{file, "3", "4", "8", "1", "47000", "48000", "24", "0", "1", dir.Path().string(),
                                        "(none)", std::to_string(page.Track(1).TrackData().Start)}));

    TTrackProcessorBatchElement copy(nullptr);
    // Made with another id and no file on purpose: the id given to ReadSession decides which
    // section is read, and the file's name comes from there.
    copy.Initialise(BatchTestTexts(), "", 1, cfg);
    copy.ReadSession(TIniFile(ktb), ElementID);
    copy.show();
    // The page read back holds what was set, and what the plain reader finds in the file.
    const TBatchElementSettings back = copy.Settings();
    EXPECT_EQ(back, page.Settings());
    EXPECT_EQ(back, ReadBatchElementSettings(TIniFile(ktb), ElementID, cfg.SavePath, 2));
    EXPECT_EQ(NamedChild<QComboBox>(copy, "coboxSpeed").currentIndex(), 1);
    EXPECT_EQ(copy.TargetPath(), dir.Path().string() + "/");
    EXPECT_EQ(Spans().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copy.Track(i).TrackData().Stop, page.Track(i).TrackData().Stop) << i;

    // Back to no correction and no resampling: their keys go.
    NamedChild<QComboBox>(copy, "coboxSpeed").setCurrentIndex(0);
    QTest::mouseClick(&NamedChild<QCheckBox>(copy, "cbResample"), Qt::LeftButton);
    // Opened on the file that still holds the old values. Leaving the keys unwritten would not be
    // enough here; WriteSession has to delete them, or a later read would bring the correction and
    // resampling back.
    TCacheIniFile again(ktb);
    copy.WriteSession(again);
    for (const char* key : {"SpeedCorrection", "SpeedFrequency", "ResampleFrequency", "ResampleBits", "ResampleStereo"})
        EXPECT_FALSE(again.ValueExists(id, key)) << key;
}

// A stored name is looked up without regard to case and shown as the settings file spells it. If
// there is no such template the box falls back to no filter, and the page keeps the stored name in
// MissingTemplateName so that it can be reported.
TEST_F(BatchElementPage, SessionTemplateNameInOtherCaseOrMissing)
{
    // Written before a page is initialised, so that the template is there when the page looks for
    // the named ones.
    cfg.IniFile.WriteString("Trackprocessor.BatchWizard.FilterTemplate.0007", "Name", "Vinyl Clean");
    const std::string id = std::to_string(ElementID);
    struct TCase {
        const char* Stored;
        QString Shown;
        std::string Missing;
    };
    for (const TCase& c :
         {TCase{"vinyl CLEAN", "Vinyl Clean", ""}, TCase{"tape hiss", ElementText("fitNoFilter"), "tape hiss"}}) {
        TMemIniFile session;
        session.WriteString(id, "FilterTemplate", c.Stored);
        TTrackProcessorBatchElement page(nullptr);
        page.Initialise(BatchTestTexts(), "", ElementID, cfg);
        page.ReadSession(session, ElementID);
        page.show();
        EXPECT_EQ(NamedChild<QComboBox>(page, "coboxFilterTemplate").currentText(), c.Shown) << c.Stored;
        EXPECT_EQ(page.MissingTemplateName(), c.Missing) << c.Stored;
    }
}

// The file's own template travels in the session, in the section 12345.FilterTemplate. Confirming
// the template form under the offered own-template name must keep it there and add no named
// template to the settings shared by all files.
TEST_F(BatchElementPage, SavingUnderTheOwnTemplateNameStaysWithTheFile)
{
    const std::string id = std::to_string(ElementID);
    TMemIniFile session;
    session.WriteString(id, "FilterTemplate", "(user)");
    TTrackProcessorBatchTemplate own;
    own.AddFilter("fiNotch", "");
    own.WriteTemplate(session, id + ".FilterTemplate");
    TTrackProcessorBatchElement page(nullptr);
    page.Initialise(BatchTestTexts(), "", ElementID, cfg);
    page.ReadSession(session, ElementID);
    page.show();
    // Index 2 is the own template, after no filter and the default filters; (user) in the session
    // must have selected it.
    ASSERT_EQ(NamedChild<QComboBox>(page, "coboxFilterTemplate").currentIndex(), 2);
    ASSERT_TRUE(NamedChild<QPushButton>(page, "BtnFilterTemplate").isEnabled());
    bool offered = false;
    // Set up before the click, because the click opens a modal form and comes back only when that
    // has been closed. The first function waits until OK can be pressed, the second notes the
    // offered name and presses it.
    AnswerModalWhen(
        [](QWidget* aWindow) {
            const auto* form = qobject_cast<TTrackProcessorBatchTemplateForm*>(aWindow);
            return form && form->BtnOk->isEnabled();
        },
        [&offered](QWidget* aWindow) {
            auto* form = qobject_cast<TTrackProcessorBatchTemplateForm*>(aWindow);
            offered = form->TemplateName() == BatchTestTexts().GetText("fitUser");
            QTest::mouseClick(form->BtnOk, Qt::LeftButton);
        });
    QTest::mouseClick(&NamedChild<QPushButton>(page, "BtnFilterTemplate"), Qt::LeftButton);
    EXPECT_TRUE(offered);
    for (const std::string& section : cfg.IniFile.ReadSections())
        EXPECT_EQ(section.find(BatchTemplateSectionPrefix), std::string::npos) << section;
    // Saved into an empty session, so what is found there was written by the page and is not left
    // over from the one it read.
    TMemIniFile written;
    page.WriteSession(written);
    EXPECT_EQ(written.ReadString(id, "FilterTemplate", ""), "(user)");
    TTrackProcessorBatchTemplate back;
    back.ReadTemplate(written, id + ".FilterTemplate");
    EXPECT_EQ(back.FilterNames(), std::vector<std::string>{"fiNotch"});
}

// The path ends in a slash whether or not the folder exists, and a blank inside the name stays. No
// file or visible window is needed for this.
TEST_F(BatchElementPage, TargetPathOfTheEdit)
{
    TTrackProcessorBatchElement& page = Open("", false);
    const std::string existing = dir.Path().string();
    for (const auto& [typed, path] : std::vector<std::pair<std::string, std::string>>{
             {existing, existing + "/"}, {existing + "/no such", existing + "/no such/"}}) {
        NamedChild<QLineEdit>(page, "edTargetDir").setText(QString::fromStdString(typed));
        EXPECT_EQ(page.TargetPath(), path);
    }
}

// What the element raised while its job ran, and the job it handed over.
struct TElementRun {
    std::vector<std::string> Log;
    std::vector<int> Progress;
    // Kind and number: {0, 0} is the speed correction, {1, n} is track n.
    std::vector<std::pair<int, int>> Actions;
    int Done = 0;
    // Kept after the callback has returned, so that a test can look into the job and raise its
    // events itself.
    std::unique_ptr<TTrackProcessorBatchCfgProcessParams> Job;
};

// The callbacks keep a reference to aRun, so it must live as long as the element can report.
// OnProcessFile only stores the job and runs nothing: the test stands in for the batch's workers.
// Log is filled by the function each test passes to StartProcessing.
void WatchElement(TTrackProcessorBatchElement& aElement, TTrackProcessorBatchCfg& aCfg, TElementRun& aRun)
{
    aElement.OnProgress = [&aRun](TTrackProcessorBatchElement*, int aPercent) { aRun.Progress.push_back(aPercent); };
    aElement.OnAction = [&aRun](TTrackProcessorBatchElement*, int aKind, int aNumber) {
        aRun.Actions.emplace_back(aKind, aNumber);
    };
    aElement.OnProcessDone = [&aRun](TTrackProcessorBatchElement*) { ++aRun.Done; };
    aCfg.OnProcessFile = [&aRun](QObject*, std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob) {
        aRun.Job = std::move(aJob);
    };
}

// Whatever stops a job from being made, the batch must still hear that the file has ended: one log
// line, progress 100, one done event and the result Failed, with no job handed over.
TEST_F(BatchElementPage, FileGoneNoStoreOrNoTrackIsLoggedOnceAndFails)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string notAFolder = dir.File("plain-file");
    std::ofstream(notAFolder) << "x";
    for (const char* failure : {"LogTxtErrLoadFile", "LogTxtErrCreateWavTmp", "LogTxtErrNoTracks"}) {
        // Made anew for each failure, as two of the three rounds delete it.
        const std::string file = Tone("job.wav", 44100, "5");
        ASSERT_FALSE(file.empty());
        TTrackProcessorBatchElement& page = Open(file, false);
        // Without tracks the job would write nothing and pass for done.
        if (std::string(failure) != "LogTxtErrNoTracks")
            page.SetSingleTrack();
        const bool noStore = std::string(failure) == "LogTxtErrCreateWavTmp";
        // Changed after the page was opened: the element looks at the configuration when the job
        // is made. A plain file as the temp folder makes the store fail while the sound file
        // itself is fine.
        cfg.TempFiles = noStore ? 1 : 0;
        cfg.TempPath = noStore ? notAFolder : std::string();
        // In the round without tracks the file is gone as well, yet only the missing tracks may be
        // logged, so that check has to come before the file is opened.
        if (!noStore)
            std::filesystem::remove(file);
        TElementRun run;
        WatchElement(page, cfg, run);
        page.StartProcessing([&run](const std::string& aLine) { run.Log.push_back(aLine); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.Done > 0; }, PatienceMs)) << failure;
        EXPECT_EQ(run.Log, std::vector<std::string>{BatchTestTexts().GetText(failure)});
        // A single 100 and no steps before it, so a progress display for the whole batch can count
        // this file as finished.
        EXPECT_EQ(run.Progress, std::vector<int>{100});
        EXPECT_EQ(run.Done, 1);
        EXPECT_FALSE(run.Job);
        EXPECT_EQ(page.ProcessResult().Outcome(), TTaskOutcome::Failed);
    }
}

// StartProcessing returns before the job is handed over, which leaves room for a cancel in
// between. The file then ends as Cancelled, with progress 100 and one done event as usual, but
// without a job and without a log line.
TEST_F(BatchElementPage, CancelBeforeTheJobStartsLeavesTheFileAlone)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = Tone("cancel.wav", 44100, "5");
    ASSERT_FALSE(file.empty());
    TTrackProcessorBatchElement& page = Open(file, false);
    page.SetSingleTrack();
    TElementRun run;
    WatchElement(page, cfg, run);
    int aborts = 0;
    cfg.OnAbort = [&aborts](QObject*) { ++aborts; };
    page.StartProcessing([&run](const std::string& aLine) { run.Log.push_back(aLine); });
    // Called straight after the start, with no event loop run between the two; waiting here could
    // let the job through first.
    page.AbortProcessing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.Done > 0; }, PatienceMs));
    EXPECT_EQ(aborts, 1);
    EXPECT_FALSE(run.Job);
    EXPECT_TRUE(run.Log.empty());
    EXPECT_EQ(run.Progress, std::vector<int>{100});
    EXPECT_EQ(page.ProcessResult().Outcome(), TTaskOutcome::Cancelled);
}

// The first half compares the job with what was set on the page. The second half raises the job's
// events by hand and checks that they come out at the element, which is how a worker's reports
// reach the batch.
TEST_F(BatchElementPage, JobCarriesTracksSettingsAndReportsThroughTheElement)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = Tone("job.wav", 44100, "20");
    ASSERT_FALSE(file.empty());
    TTrackProcessorBatchElement& page = Open(file);
    ChooseTracks("rbNumTracksFixedUseTrackByHand", 2);
    // Typed into the second track's title so that it can be recognised in the output name further
    // down.
    QTest::keyClicks(page.Track(1).edTitle, "Second");
    NamedChild<QComboBox>(page, "coboxSpeed").setCurrentIndex(4);
    ChooseResampling(page, 7, 1);
    NamedChild<QComboBox>(page, "coboxAudioFormat").setCurrentIndex(1);
    NamedChild<QLineEdit>(page, "edTargetDir").setText(QString::fromStdString(dir.Path().string()));
    NamedChild<QComboBox>(page, "coboxFilterTemplate").setCurrentIndex(1);
    // From here on the page is hidden; making the job must not depend on its controls being on
    // screen.
    page.hide();

    TElementRun run;
    WatchElement(page, cfg, run);
    page.StartProcessing([&run](const std::string& aLine) { run.Log.push_back(aLine); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(run.Job); }, PatienceMs));
    const TTrackProcessorBatchCfgProcessParams& job = *run.Job;
    EXPECT_EQ(job.FileName, file);
    ASSERT_TRUE(job.Samples && job.Samples->Opened() && job.Samples->Loader());
    // The job must have a loader of its own: sharing the page's would let the two disturb each
    // other's reading.
    EXPECT_NE(job.Samples->Loader(), page.WaveFormData().Loader);
    EXPECT_EQ(job.Samples->Loader()->NumSamples(), 20 * 44100);
    EXPECT_EQ(job.NumFrames, 20 * 44100);
    EXPECT_EQ(job.SourceRate, 44100);
    EXPECT_EQ(job.SpeedCorrectionRate, 59535);
    EXPECT_EQ(job.TargetRate, 48000);
    EXPECT_EQ(job.Bits, 24);
    EXPECT_FALSE(job.Stereo);
    EXPECT_EQ(job.OutputFormat, 1);
    EXPECT_EQ(job.TargetPath, dir.Path().string() + "/");
    EXPECT_TRUE(job.Template.KeepsDefaultChain());
    ASSERT_EQ(job.Tracks.size(), 2u);
    // 20 s at 44100 Hz are 882000 frames, so the halves are 0 to 440999 and 441000 to 881999.
    const std::vector<TBatchTrackSpan> even = EvenTrackSpread(2, 20 * 44100);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(job.Tracks[i]->Start, even[i].Start);
        EXPECT_EQ(job.Tracks[i]->Stop, even[i].Stop);
        EXPECT_EQ(job.Tracks[i]->OutputName, page.Track(int(i)).TrackData().OutputName);
    }
    EXPECT_NE(job.Tracks[1]->OutputName.find("Second"), std::string::npos) << job.Tracks[1]->OutputName;
    // Handing over the job doesn't end the file; that waits for the job's OnDone.
    EXPECT_EQ(run.Done, 0);

    job.OnSpeedCorrection();
    job.OnTrack(1);
    job.OnProgress(40);
    // OnDone adds the closing 100 to the progress and raises the element's done event, so the
    // progress list reads 40, 100.
    job.OnDone(TTaskResult::Done());
    EXPECT_EQ(run.Actions, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
    EXPECT_EQ(run.Progress, (std::vector<int>{40, 100}));
    EXPECT_EQ(run.Done, 1);
    EXPECT_TRUE(run.Log.empty());
}

// A damaged file shows with its readable part and says so on the page; its job fails at its start
// with the reason, through the element, and writes no track.
TEST_F(BatchElementPage, ADamagedFileIsNamedOnThePageAndItsJobFails)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame");
    const std::string file = dir.File("damaged.mp3");
    ASSERT_TRUE(MakeDamagedMp3(file, 3.0));
    TTrackProcessorBatchElement& page = Open(file, false);
    // Damage doesn't count as a failed load: the readable part is there, and the info line carries
    // the warning with the decoder's reason.
    ASSERT_TRUE(page.FileLoadOk());
    EXPECT_TRUE(page.FileInfo().contains(ElementText("ErrFileDamaged"))) << page.FileInfo().toStdString();
    EXPECT_TRUE(page.FileInfo().contains(DamagedMp3Reason)) << page.FileInfo().toStdString();
    page.SetSingleTrack();
    // A folder of its own, since dir already holds the damaged file and the last check wants to
    // find nothing at all.
    NamedChild<QLineEdit>(page, "edTargetDir").setText(QString::fromStdString(dir.Path().string() + "/out"));
    std::filesystem::create_directories(dir.Path() / "out");

    TElementRun run;
    WatchElement(page, cfg, run);
    std::vector<std::string> jobLog;
    // Two ways to log: the job's lines come through the element's OnLog, while the function given
    // to StartProcessing gets those about making the job.
    page.OnLog = [&jobLog](TTrackProcessorBatchElement*, const std::string& aLine) { jobLog.push_back(aLine); };
    page.StartProcessing([&run](const std::string& aLine) { run.Log.push_back(aLine); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(run.Job); }, PatienceMs));
    // The job's run as the batch's workers run it, here on the window thread.
    const TBatchRigTexts texts;
    // The smallest plan that can run: one WAV output format, a default configuration and a filter
    // factory that returns empty runs. The job has to fail on its source, not for want of a format
    // or filter.
    TBatchJobPlan plan =
        MakeBatchJobPlan(*run.Job, {}, {{"WAV PCM RIFF", false, 1, 1, ".wav"}}, TCfg(), texts.Texts(),
                         [](const TTrackProcessorChainEntry&, int32_t, bool) { return TBatchFilterRun{}; });
    const std::atomic<bool> cancel{false};
    TBatchJobEvents events;
    // Only the log is connected, through the job's own callback, so its lines take the same path
    // to the element as in a batch.
    events.OnLog = run.Job->OnLog;
    // The plan runs to its end inside this call, and its result goes through OnDone into the
    // element's ProcessResult, which the checks below read.
    run.Job->OnDone(RunBatchJobPlan(plan, cancel, events));
    EXPECT_EQ(run.Done, 1);
    EXPECT_EQ(page.ProcessResult().Outcome(), TTaskOutcome::Failed);
    EXPECT_NE(page.ProcessResult().Reason().find(texts.Texts().GetText("ErrSourceDamaged")), std::string::npos)
        << page.ProcessResult().Reason();
    EXPECT_NE(page.ProcessResult().Reason().find(file), std::string::npos) << page.ProcessResult().Reason();
    // The reason is logged once and in the same words as the result gives it.
    EXPECT_EQ(jobLog, std::vector<std::string>{page.ProcessResult().Reason()});
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "out"));
}

// 10000000 / 5 = 2000000 frames for each track. As Stop is the track's last frame, the first one
// ends at 1999999 and the last at 9999999, with no gap or overlap between them.
TEST_F(BatchElementPage, FiveFixedTracksSpreadOverTenMillionFrames)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = Tone("long.wav", 48000, "10000000s", 1);
    ASSERT_FALSE(file.empty());
    Open(file);
    // The even spread stands in until a scan has run: the mode says that one is still due, with
    // five tracks expected.
    ChooseTracks("rbNumTracksFixedUseTrackScan", 5);
    EXPECT_EQ(element->Settings().ScanMode, bsmScanFixedNumber);
    EXPECT_EQ(element->ExpectedTracks(), 5);
    EXPECT_EQ(Spans(),
              (std::vector<TBatchTrackSpan>{
                  {0, 1999999}, {2000000, 3999999}, {4000000, 5999999}, {6000000, 7999999}, {8000000, 9999999}}));
    EXPECT_EQ(NamedChild<QListWidget>(*element, "TrackListBox").item(4)->text(), "Track 05");
}

// Seven tones where five tracks were expected. With keepFound the seven are taken and the mode
// becomes scan done; without it the file falls back to one track over its whole length, to be cut
// by hand. Either way the correction is reported once.
TEST_F(BatchElementPage, BatchScanFindingOtherThanExpectedFollowsTheFailMode)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = Tones(7);
    ASSERT_FALSE(file.empty());
    for (const bool keepFound : {false, true}) {
        Open(file);
        ChooseTracks("rbNumTracksFixedUseTrackScan", 5, keepFound);
        ScanFormForTones();
        int corrected = 0, scanned = 0;
        // Set before the scan starts, so that no report is missed; OnScanDone is what the test
        // waits for.
        element->OnNumTracksCorrected = [&corrected](TTrackProcessorBatchElement*) { ++corrected; };
        element->OnScanDone = [&scanned](TTrackProcessorBatchElement*) { ++scanned; };
        element->StartBatchScan();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scanned > 0; }, PatienceMs));
        EXPECT_EQ(corrected, 1) << keepFound;
        if (keepFound) {
            EXPECT_EQ(element->NumTracks(), 7);
            EXPECT_EQ(element->Settings().ScanMode, bsmScanDone);
        } else {
            EXPECT_EQ(element->NumTracks(), 1);
            EXPECT_EQ(element->Settings().ScanMode, bsmFixedNumberByHand);
            // The single track ends on the last frame, hence the - 1.
            EXPECT_EQ(Spans(), (std::vector<TBatchTrackSpan>{{0, element->FileFrames() - 1}}));
        }
    }
}

// An 18 s file holds no track of the scan's shortest 90 s: a batch scan leaves the tracks the user
// set where they were, with their mode, and raises no correction.
TEST_F(BatchElementPage, BatchScanFindingNoTrackKeepsTheTracks)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = Tones(3);
    ASSERT_FALSE(file.empty());
    struct TCase {
        const char* Choice;
        int Count;
        bool KeepFound;
        int Mode;
    };
    // One case for a scan of any number and one for a fixed number with the found tracks to be
    // kept: finding nothing must not count as a found number in either.
    for (const TCase& c : {TCase{"rbNumTracksUnknownUseTrackScan", 1, false, bsmScanAnyNumber},
                           TCase{"rbNumTracksFixedUseTrackScan", 2, true, bsmScanFixedNumber}}) {
        Open(file);
        ChooseTracks(c.Choice, c.Count, c.KeepFound);
        // The scan form is left alone here, so the shortest track stays at 90 s and the three
        // tones of 4 s are all too short.
        const std::vector<TBatchTrackSpan> before = Spans();
        int corrected = 0, scanned = 0;
        element->OnNumTracksCorrected = [&corrected](TTrackProcessorBatchElement*) { ++corrected; };
        element->OnScanDone = [&scanned](TTrackProcessorBatchElement*) { ++scanned; };
        element->StartBatchScan();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scanned > 0; }, PatienceMs)) << c.Choice;
        EXPECT_TRUE(element->ScanFoundNoTrack()) << c.Choice;
        EXPECT_EQ(element->NumTracks(), c.Count) << c.Choice;
        EXPECT_EQ(Spans(), before) << c.Choice;
        // The page and its track editor each keep a count; the two must still agree after the
        // scan.
        EXPECT_EQ(element->TrackEditor()->TrackCount(), c.Count) << c.Choice;
        EXPECT_EQ(element->Settings().ScanMode, c.Mode) << c.Choice;
        EXPECT_EQ(corrected, 0) << c.Choice;
        // The user's choice stands, so the page that asks for the number of tracks must not come
        // back.
        EXPECT_EQ(element->NoTracksPage(), nullptr) << c.Choice;
    }
}

// The last minute of a side of short songs fits no track of 90 s: the page and the zoom view's
// track assistant say so until the user sets a track there (cursor by a click at the end of the
// strip, the assistant's stop button).
TEST_F(BatchElementPage, EndInNoTrackIsShownUntilATrackCoversIt)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = ShortSongs();
    ASSERT_FALSE(file.empty());
    Open(file);
    ChooseTracks("rbNumTracksUnknownUseTrackScan", 1);
    int scanned = 0;
    element->OnScanDone = [&scanned](TTrackProcessorBatchElement*) { ++scanned; };
    element->StartBatchScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanned > 0; }, PatienceMs));
    ASSERT_EQ(element->NumTracks(), 1);
    EXPECT_FALSE(element->ScanFoundNoTrack());
    const TTrackSplit::TFrameRange tail = element->UncoveredTail();
    // The tail begins on the frame after the last track and runs to the end of the file, both
    // limits included; that is why the length below adds 1.
    EXPECT_EQ(tail.Start, element->Track(0).TrackData().Stop + 1);
    EXPECT_EQ(tail.Stop, element->FileFrames() - 1);
    const double seconds = double(tail.Stop + 1 - tail.Start) / element->FileRate();
    // Over 56 s means the cut came before 161 - 56 = 105 s; under 90 s means the rest is too short
    // for a second track.
    EXPECT_GT(seconds, 56);
    EXPECT_LT(seconds, 90);
    const auto& uncovered = NamedChild<QLabel>(*element, "lblUncoveredTail");
    EXPECT_TRUE(uncovered.isVisible());
    // The text has placeholders for both times. The end is known, 161.0 s, but the start depends
    // on where the scan cut, so only the words after <start>, a mark of 7 characters, are
    // compared.
    QString note = ElementText("ScanUncoveredTail").replace("<stop>", "161.0");
    EXPECT_TRUE(uncovered.text().endsWith(note.mid(note.indexOf("<start>") + 7))) << uncovered.text().toStdString();
    TArvEditorTrackAssistentForm& assistant = element->TrackEditor()->Zoom()->Assistant();
    // isHidden asks for the label's own state. isVisible would also be false when a window around
    // it isn't shown, which would say nothing about the label.
    EXPECT_FALSE(assistant.LabelUncovered->isHidden());

    TPaintBox& strip = NamedChild<TPaintBox>(*element, "WaveFormPaintBox");
    // The rightmost pixel puts the cursor close to the end of the file; the check after it makes
    // sure that it lies inside the tail before a track is set there.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(strip.width() - 1, strip.height() / 2));
    ASSERT_GE(element->TrackEditor()->Position(), tail.Start);
    // The scan is done: editing asks nothing.
    const auto asked = AnswerMessageBoxes({QMessageBox::Yes});
    QTest::mouseClick(assistant.BtnStop, Qt::LeftButton);
    EXPECT_TRUE(asked->isEmpty()) << asked->join(" | ").toStdString();
    DropModalAnswers();
    ASSERT_EQ(element->NumTracks(), 2);
    EXPECT_EQ(element->Track(1).TrackData().Start, tail.Start);
    // A start of -1 means that no tail is left uncovered.
    EXPECT_EQ(element->UncoveredTail().Start, -1);
    EXPECT_FALSE(uncovered.isVisible());
    EXPECT_TRUE(assistant.LabelUncovered->isHidden());
}

// Six tones where four tracks were set. Unlike the batch scan, one started by the button asks the
// user, and a No to the new number must bring back the four tracks with their limits.
TEST_F(BatchElementPage, ScanOfOtherCountRefusedBringsTheTracksBack)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = Tones(6);
    ASSERT_FALSE(file.empty());
    Open(file);
    ChooseTracks("rbNumTracksFixedUseTrackScan", 4);
    const std::vector<TBatchTrackSpan> before = Spans();
    TTrackProcessorBatchScanForm& form = ScanFormForTones();
    int scanned = 0;
    element->OnScanDone = [&scanned](TTrackProcessorBatchElement*) { ++scanned; };
    // The answers are used in order: Yes starts the scan, No refuses its result. They have to be
    // in place before the click that opens the first box.
    const auto asked = AnswerMessageBoxes({QMessageBox::Yes, QMessageBox::No});
    QTest::mouseClick(form.BtnStartTrackScan, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanned > 0; }, PatienceMs));
    // ASSERT, because the two lines below index into the list.
    ASSERT_EQ(asked->size(), 2);
    EXPECT_EQ(asked->at(0), ElementText("MsgBoxQueryTrackStart"));
    // The second question has to name both numbers, the 4 that were set and the 6 that were found.
    EXPECT_TRUE(asked->at(1).contains(" 4 ") && asked->at(1).contains(" 6")) << asked->at(1).toStdString();
    EXPECT_EQ(element->NumTracks(), 4);
    EXPECT_EQ(element->ExpectedTracks(), 4);
    EXPECT_EQ(Spans(), before);
}

// The identifier's titles reach the track forms with the forms' own pattern, not with names the
// identifier filled in by its pattern: a title or artist typed afterwards still shows in the name.
TEST_F(BatchElementPage, IdentifierNamesArePatternsThatFollowLaterEdits)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // The identifier's result is put where the program looks for it, so its form has titles to
    // show. The artist is the part of the album line before the slash, and the two titles match
    // the two tracks chosen below.
    const std::string folder = GetConfigFolder() + "cddb/tracki/";
    std::filesystem::create_directories(folder);
    WriteFileBytes(folder + "AurivestraProTracki.out", "[info]\nalbum=The Band / Home\n[track]\n01=Intro\n02=Song\n");
    const std::string file = Tone("named.wav", 44100, "10");
    ASSERT_FALSE(file.empty());
    Open(file);
    ChooseTracks("rbNumTracksFixedUseTrackByHand", 2);
    QString offeredPattern;
    // Prepared before the button is clicked, since the identifier's form is modal. An ASSERT in
    // here leaves only this function, so the checks after the click decide whether the titles
    // arrived.
    AnswerNextModal([&offeredPattern](QWidget* aDialog) {
        auto* form = qobject_cast<TArvTrkProCDDBForm*>(aDialog);
        ASSERT_TRUE(form);
        // The titles are filled in after the form has opened; selecting and applying too early
        // would hand over nothing.
        ASSERT_TRUE(QTest::qWaitFor([form] { return form->lboxTitles->count() == 2; }, PatienceMs));
        offeredPattern = form->edFileNameGenerator->text();
        QTabBar* tabs = form->PageControl->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          tabs->tabRect(form->PageControl->indexOf(form->TabTracks)).center());
        QTest::mouseClick(form->BtnSelectAll, Qt::LeftButton);
        QTest::mouseClick(form->BtnApply, Qt::LeftButton);
    });
    QTest::mouseClick(&NamedChild<QPushButton>(*element, "BtnSongInfoCDDB"), Qt::LeftButton);
    EXPECT_EQ(offeredPattern.toStdString(), "%N %A - %T");
    ASSERT_EQ(element->NumTracks(), 2);
    // The file name edit must hold the pattern itself, while OutputName has it filled in: %N is
    // the two-digit track number, %A the artist and %T the title.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(element->Track(i).edFileName->text().toStdString(), "%N %A - %T") << i;
    EXPECT_EQ(element->Track(0).TrackData().OutputName, "01 The Band - Intro");
    EXPECT_EQ(element->Track(1).TrackData().OutputName, "02 The Band - Song");

    const TTrackProcessorBatchTrack& second = element->Track(1);
    QListWidget& list = NamedChild<QListWidget>(*element, "TrackListBox");
    // The second track's form has to be on screen before its edits are typed into, and choosing
    // the track in the list brings it up.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isVisible(); }, PatienceMs));
    for (QLineEdit* edit : {second.edTitle, second.edArtist}) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
    }
    QTest::keyClicks(second.edTitle, "Encore");
    QTest::keyClicks(second.edArtist, "Guest");
    // Had the name been stored already filled in, it would still read 02 The Band - Song here.
    EXPECT_EQ(second.TrackData().OutputName, "02 Guest - Encore");
}

// The remaining tracks close the gap in the list, in their own numbers and in the count label. The
// expected number drops to 3 as well, so a later scan is compared with what the user left.
TEST_F(BatchElementPage, DeletingTrackTwoOfFourRenumbersTheRest)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = Tone("four.wav", 44100, "20");
    ASSERT_FALSE(file.empty());
    Open(file);
    ChooseTracks("rbNumTracksFixedUseTrackScan", 4);
    QListWidget& list = NamedChild<QListWidget>(*element, "TrackListBox");
    // The click makes the second row the current one, and the Delete key then acts on that row.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
    QTest::keyClick(&list, Qt::Key_Delete);
    ASSERT_EQ(list.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.item(i)->text(), QStringLiteral("Track 0%1").arg(i + 1));
    EXPECT_EQ(element->Track(2).TrackNumber(), 3);
    EXPECT_EQ(element->ExpectedTracks(), 3);
    EXPECT_EQ(NamedChild<QLabel>(*element, "NumTracksLabel").text(), "3 " + ElementText("Tracks"));
}

TEST_F(BatchElementPage, ClickInTheOverviewMovesTheEditorCursor)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = Tone("overview.wav", 44100, "60");
    ASSERT_FALSE(file.empty());
    Open(file);
    ChooseTracks("rbNumTracks1", 1);
    ASSERT_NE(element->TrackEditor(), nullptr);
    TPaintBox& strip = NamedChild<TPaintBox>(*element, "WaveFormPaintBox");
    // A strip that hasn't been laid out yet could be almost without width, and a quarter of it
    // would then prove little.
    ASSERT_GT(strip.width(), 100);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(strip.width() / 4, strip.height() / 2));
    // The integer division gives the same pixel as the click above, and its share of the width is
    // applied to the frames: with a strip 882 wide, pixel 220 of 2646000 frames is frame 660000.
    const int64_t expected = std::llrint(double(strip.width() / 4) / strip.width() * element->FileFrames());
    EXPECT_EQ(element->TrackEditor()->Position(), expected);
}

// Two halves: the context menu with its confirmation only reports which setting to copy, through
// OnApplyToAll, and ApplySettingFrom does the copying on another page. The test drives them
// separately, with no batch between them.
TEST_F(BatchElementPage, ApplyToAllAsksThenCopiesEachSetting)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = Tone("apply.wav", 44100, "5");
    ASSERT_FALSE(file.empty());
    // Stored before the page is opened, so that its template box already lists the name.
    cfg.IniFile.WriteString("Trackprocessor.BatchWizard.FilterTemplate.0002", "Name", "Tape");
    TTrackProcessorBatchElement& source = Open(file);
    QTest::mouseClick(&NamedChild<QCheckBox>(source, "cbResample"), Qt::LeftButton);
    NamedChild<QComboBox>(source, "coBoxResampleFrequency").setCurrentIndex(9);
    NamedChild<QComboBox>(source, "coboxResampleBits").setCurrentIndex(2);
    NamedChild<QLineEdit>(source, "edTargetDir").setText(QString::fromStdString(dir.Path().string()));
    NamedChild<QComboBox>(source, "coboxAudioFormat").setCurrentIndex(1);
    auto& templates = NamedChild<QComboBox>(source, "coboxFilterTemplate");
    templates.setCurrentIndex(templates.findText("Tape"));

    // The target folder's context menu entry, then OK in the confirmation.
    std::vector<TBatchApplySetting> asked;
    source.OnApplyToAll = [&asked](TTrackProcessorBatchElement*, TBatchApplySetting aWhat) { asked.push_back(aWhat); };
    // Armed before the menu is asked for, because an open menu can hold up the code that asked for
    // it. Down moves to the first entry and Return chooses it; without an open popup the timer
    // does nothing.
    QTimer::singleShot(50, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    // Emits the edit's signal directly, so the test doesn't depend on how the platform turns a
    // right click into a menu request.
    emit NamedChild<QLineEdit>(source, "edTargetDir").customContextMenuRequested(QPoint(5, 5));
    TApplySettingsForm* confirm = nullptr;
    // The confirmation is looked up as a child of the page, and the wait gives it time to appear.
    // Nothing may be reported before its OK.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (confirm = source.findChild<TApplySettingsForm*>()) != nullptr; }, PatienceMs));
    QTest::mouseClick(confirm->BtnOk, Qt::LeftButton);
    EXPECT_EQ(asked, std::vector<TBatchApplySetting>{TBatchApplySetting::TargetPath});

    TTrackProcessorBatchElement other(nullptr);
    // A second page on the same file but with its own id; it starts with none of the source's
    // choices.
    other.Initialise(BatchTestTexts(), file, ElementID + 1, cfg);
    other.show();
    for (const TBatchApplySetting what : {TBatchApplySetting::Resample, TBatchApplySetting::TargetPath,
                                          TBatchApplySetting::Format, TBatchApplySetting::Template})
        other.ApplySettingFrom(source, what);
    const TBatchElementSettings copied = other.Settings();
    EXPECT_EQ(copied.ResampleFrequency, 96000);
    EXPECT_EQ(copied.ResampleBits, 32);
    EXPECT_EQ(other.TargetPath(), source.TargetPath());
    EXPECT_EQ(copied.AudioFormat, 1);
    // The settings hold the template's name in lower case, though the box shows Tape; names are
    // compared without regard to case, so it is still found.
    EXPECT_EQ(copied.FilterTemplate, "tape");
}

}   // namespace
