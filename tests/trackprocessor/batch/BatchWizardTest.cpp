// The batch wizard window on real files made by sox: its session files as Python reads them, the
// checks before a run, the end of a run and the shutdown countdown, through its real controls.
#include "trackprocessor/batch/ArvTrackProcessorBatchWizard.h"

#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "help/HtmlHelpContext.h"
#include "support/ModalAnswers.h"
#include "support/NamedChild.h"
#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"
#include "trackprocessor/batch/BatchTestTexts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Opens real wizard windows on a temporary folder, drives them by mouse clicks and direct calls,
// and judges the session files, message boxes, visible panels and counters that result. The rig
// holds the folder, settings, sound files and wizard of one test. Message boxes are modal, so a
// test lays out its answers with AnswerMessageBoxes before the step that opens them, and counts
// the boxes afterwards. Handlers in the configuration report or take over the stages of a run,
// which moves on only while events are processed. The two constants here register the window's
// texts and a way to make it at program start.
const bool wizardKeys = RegisterTxrKeys("arvtrackprocessorbatchwizard.txr", {"NewSession",
                                                                             "Error",
                                                                             "ProcessCaption",
                                                                             "MsgBoxTrackScanModeNotAdjusted",
                                                                             "MsgBoxNoTracksDefined",
                                                                             "ErrTargetPathNotExist",
                                                                             "ErrDoubleFileName",
                                                                             "Track",
                                                                             "ErrFilesAlreadyExist",
                                                                             "TargetFolders",
                                                                             "DoYouWantOverwriteTheseFiles",
                                                                             "MsgBoxTrackScanNotOkForSomeFiles",
                                                                             "Information",
                                                                             "MsgBoxNoFilesSelected",
                                                                             "SaveChanges",
                                                                             "MsgBoxQuerySaveChanges",
                                                                             "SessionOpenDialogFilter",
                                                                             "Loading",
                                                                             "AllSupportedAudioFormats",
                                                                             "SynonymLoadPath",
                                                                             "SynonymSavePath",
                                                                             "SynonymRecorderPath",
                                                                             "SynonymLastPath",
                                                                             "ErrBatchSessionNotSaved",
                                                                             "ErrBatchSessionNotRead",
                                                                             "ErrBatchSessionTooLarge",
                                                                             "ErrBatchTemplateMissing",
                                                                             "SettingsForSelectedFile"});
// The configuration is made at the first call, not at program start, and is static because the
// window is given a reference to it and outlives the call.
const bool wizardWindow = RegisterTxrWindow("TTrackProcessorBatchWizard", [] {
    static TTrackProcessorBatchCfg cfg(GetProgramFolder() + "no-such-settings.ini", "Trackprocessor.BatchWizard");
    return std::make_unique<TTrackProcessorBatchWizard>(cfg);
});

// A wizard on its own settings file, and three one-second files beside it.
class TBatchWizardRig {
public:
    TBatchWizardRig() : Cfg(Dir.File("settings.ini"), "Trackprocessor.BatchWizard")
    {
        // Set before the wizard is built, so that the window starts out with this folder.
        Cfg.SavePath = Out;
        std::filesystem::create_directory(Out);
        // After one failure no further file is made. A constructor cannot use a fatal assertion,
        // so the result is kept in Made and asserted by the macro below.
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            Made = Made && SoxTone(Dir.File(name), 44100, 2, 1.0).ExitCode == 0;
        Wizard = std::make_unique<TTrackProcessorBatchWizard>(Cfg);
        // Counts instead of switching the computer off; it has to be in place before any run can
        // end.
        Wizard->PowerOff = [this] { ++PowerOffs; };
        // At 2 ms a step the countdown from 60 takes about 0.12 seconds.
        Wizard->ShutdownStepMs = 2;
        Wizard->show();
    }
    std::string File(const char* aName) const { return Dir.File(aName); }
    // The three files, each with a target folder of its own.
    void AddAll()
    {
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            // With -1 the file goes to the end of the list, which is why its element is looked up
            // at ElementCount() - 1.
            ASSERT_TRUE(Wizard->AddFile(File(name), -1)) << name;
            // Separate folders keep the output paths apart whatever the tracks are called, so the
            // check for double file names does not stop a run.
            const std::string target = Out + "/" + name + ".out";
            std::filesystem::create_directory(target);
            NamedChild<QLineEdit>(*Wizard->Element(Wizard->ElementCount() - 1), "edTargetDir")
                .setText(QString::fromStdString(target));
        }
    }
    // Clicks the item's check mark, as a user does.
    void ToggleTick(int aRow) const
    {
        QListWidget* list = Wizard->cbBatchList;
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualItemRect(list->item(aRow));
        // Without this feature the style reserves no room for a check mark and there would be no
        // place to click.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect mark = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        // Item rectangles are in the coordinates of the viewport, and that is also the widget that
        // receives the list's mouse events.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, mark.center());
    }
    // Takes the common base class, so it serves check boxes as well as push buttons. The click
    // goes through the widget's own event handling, so a disabled button does not react.
    static void Click(QAbstractButton* aButton)
    {
        QTest::mouseClick(aButton, Qt::LeftButton, {}, aButton->rect().center());
    }

    // Declared first because Out and Cfg take their paths from it while they are constructed; it
    // is also destroyed last, after the wizard and its settings.
    const TTempDir Dir;
    const std::string Out = Dir.File("out");
    bool Made = true;
    // Stands before Wizard, which is given a reference to it and so must be destroyed first.
    TTrackProcessorBatchCfg Cfg;
    std::unique_ptr<TTrackProcessorBatchWizard> Wizard;
    int PowerOffs = 0;
};

// A macro and not a function, because skipping and a failed ASSERT have to return from the test
// itself. The tools are checked first, since building the rig already runs sox.
#define ARV_BATCH_WIZARD_RIG(rig)                                                                                      \
    ARV_SKIP_UNLESS_TOOLS("sox", "python3");                                                                           \
    TBatchWizardRig rig;                                                                                               \
    ASSERT_TRUE(rig.Made)

TEST(BatchWizardSession, WritesEveryFileAndOnlyTheTicksAndReadsThemBack)
{
    ARV_BATCH_WIZARD_RIG(rig);
    rig.AddAll();
    // Files are ticked when they are added, so one click clears row 1.
    rig.ToggleTick(1);
    ASSERT_FALSE(rig.Wizard->Ticked(1));
    const std::string session = rig.File("set.ktb");
    ASSERT_TRUE(rig.Wizard->SaveSession(session));
    // The id links the parts of the file: Batch/2 holds it, and the section it names holds the
    // second file's settings.
    const int id2 = rig.Wizard->Element(1)->SessionID();
    // Only ticked rows get a line under Select, so the cleared second file has no key there at
    // all, not a 0.
    EXPECT_EQ(PythonIniValues(session, {"Batch/Count", "Batch/2", "Select/1", "Select/2", "Select/3",
                                        std::to_string(id2) + "/FileName"}),
              (std::vector<std::string>{"3", std::to_string(id2), "1", "<none>", "1", rig.File("b.wav")}));
    EXPECT_EQ(rig.Wizard->StatusPanel->text().toStdString(), session);

    TTrackProcessorBatchWizard again(rig.Cfg);
    again.show();
    ASSERT_TRUE(again.LoadSession(session));
    ASSERT_EQ(again.ElementCount(), 3);
    EXPECT_EQ(again.Element(2)->FileName(), rig.File("c.wav"));
    EXPECT_TRUE(again.Ticked(0));
    EXPECT_FALSE(again.Ticked(1));
    EXPECT_TRUE(again.Ticked(2));
    // Right after loading nothing has changed: no question.
    const auto asked = AnswerMessageBoxes({QMessageBox::No});
    // True means the window may close; the empty list of boxes shows that nobody was asked.
    EXPECT_TRUE(again.CheckSessionChanged());
    EXPECT_TRUE(asked->isEmpty());
    // A changed tick asks; No closes without saving.
    TBatchWizardRig::Click(again.BtnSelectAll);
    // Selecting all ticked row 1, the only clear one, so the list now differs from what was
    // loaded.
    EXPECT_TRUE(again.CheckSessionChanged());
    EXPECT_EQ(asked->size(), 1);
}

TEST(BatchWizardSession, SkipsEmptyEntriesAndLeavesOutMissingFiles)
{
    ARV_BATCH_WIZARD_RIG(rig);
    const std::string session = rig.File("hand.ktb");
    // Entry 2 has the id 0 and is passed over, and entry 4 names a file that does not exist.
    // Entries 1 and 3 therefore become rows 0 and 1. Ticks go by entry number and not by row, so
    // 3=1 has to reach row 1.
    WriteFileBytes(session, "[Batch]\nCount=4\n1=11111\n2=0\n3=33333\n4=44444\n[Select]\n3=1\n"
                            "[11111]\nFileName=" +
                                rig.File("a.wav") +
                                "\nNumTracks=0\n"
                                "[33333]\nFileName=" +
                                rig.File("b.wav") +
                                "\nNumTracks=0\n"
                                "[44444]\nFileName=" +
                                rig.File("gone.wav") + "\n");
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::Ok});
    // A missing sound file does not make the load fail: it is reported in a box and the other
    // files are taken.
    ASSERT_TRUE(rig.Wizard->LoadSession(session));
    ASSERT_EQ(rig.Wizard->ElementCount(), 2);
    EXPECT_FALSE(rig.Wizard->Ticked(0));
    EXPECT_TRUE(rig.Wizard->Ticked(1));   // entry 3's tick
    ASSERT_EQ(boxes->size(), 1);
    EXPECT_TRUE(boxes->front().contains("gone.wav"));

    WriteFileBytes(session, "[Batch]\nCount=10001\n1=11111\n[11111]\nFileName=" + rig.File("a.wav") + "\n");
    // A count of 10001 is over the limit. The load still answers true, but the two files from
    // before are gone, none is added, and a second box gives the reason.
    ASSERT_TRUE(rig.Wizard->LoadSession(session));
    EXPECT_EQ(rig.Wizard->ElementCount(), 0);
    ASSERT_EQ(boxes->size(), 2);
    EXPECT_TRUE(boxes->back().startsWith(QString::fromStdString(BatchTestTexts().GetText("ErrBatchSessionTooLarge"))));
}

TEST(BatchWizardSession, AFileThatIsNoSessionIsRefusedAndNeverWrittenOver)
{
    ARV_BATCH_WIZARD_RIG(rig);
    rig.AddAll();
    const std::string session = rig.File("set.ktb");
    // Gives the wizard a session name of its own, which the refused files below must not replace.
    ASSERT_TRUE(rig.Wizard->SaveSession(session));
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
    // No Batch section, no ini text at all, and a Batch section without Count: each of these is
    // enough to refuse the file.
    for (const std::string& content : {std::string("[Other]\nCount=2\n"), std::string("not an ini file at all\n"),
                                       std::string("[Batch]\n1=11111\n")}) {
        const std::string other = rig.File("other.ktb");
        WriteFileBytes(other, content);
        EXPECT_FALSE(rig.Wizard->LoadSession(other)) << content;
        // A refused file leaves the list as it was, unlike the session that is too large, which
        // empties it.
        EXPECT_EQ(rig.Wizard->ElementCount(), 3) << content;
        EXPECT_EQ(rig.Wizard->StatusPanel->text().toStdString(), session);
        // Without a name the wizard saves under the current one. If the refused file had become
        // the current session, this call would write over it.
        ASSERT_TRUE(rig.Wizard->SaveSession({}));
        EXPECT_EQ(ReadFileBytes(other), content);
    }
    // One box for each refused file; the saves in between add none.
    ASSERT_EQ(boxes->size(), 3);
    EXPECT_TRUE(
        boxes->back().startsWith(QString::fromStdString(BatchTestTexts().GetText("ErrBatchSessionNotASession"))));
}

TEST(BatchWizardSession, AFailedSaveSaysWhyAndKeepsTheSnapshot)
{
    ARV_BATCH_WIZARD_RIG(rig);
    rig.AddAll();
    ASSERT_TRUE(rig.Wizard->SaveSession(rig.File("set.ktb")));
    // Changes the ticks after the save, so there is something unsaved to lose.
    TBatchWizardRig::Click(rig.Wizard->BtnSelectNone);
    // Ok answers the error message, No the question about saving the changes.
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::No});
    // a.wav is a file, so no folder of that name can hold the session.
    EXPECT_FALSE(rig.Wizard->SaveSession(rig.File("a.wav/set.ktb")));
    ASSERT_EQ(boxes->size(), 1);
    EXPECT_TRUE(boxes->front().contains("a.wav/set.ktb"));
    // The failed save did not count as saved: closing still asks.
    EXPECT_TRUE(rig.Wizard->CheckSessionChanged());
    // Had the failed save renewed the snapshot, the list would seem unchanged and only the first
    // box would have appeared.
    EXPECT_EQ(boxes->size(), 2);
}

TEST(BatchWizardChecks, NothingTickedStartsNothing)
{
    ARV_BATCH_WIZARD_RIG(rig);
    rig.AddAll();
    int starts = 0;
    // This handler is called when a run gets past its checks, so a count of 0 proves the refusal
    // came earlier.
    rig.Cfg.OnBeforeStart = [&starts](QObject*) { ++starts; };
    TBatchWizardRig::Click(rig.Wizard->BtnSelectNone);
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    // Called directly, so the rule is tested whatever state the buttons are in.
    rig.Wizard->StartBatch(false, true);
    ASSERT_EQ(boxes->size(), 1);
    EXPECT_EQ(boxes->front().toStdString(), BatchTestTexts().GetText("MsgBoxNoFilesSelected"));
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(rig.Wizard->Running());
}

TEST(BatchWizardChecks, TwoFilesWritingOneTrackRefuseTheRunTickedOrNot)
{
    ARV_BATCH_WIZARD_RIG(rig);
    ASSERT_TRUE(rig.Wizard->AddFile(rig.File("a.wav"), -1));
    // The same source again with the same target folder, so that both single tracks get the same
    // output path.
    ASSERT_TRUE(rig.Wizard->AddFile(rig.File("a.wav"), -1));
    for (int i = 0; i < 2; ++i)
        rig.Wizard->Element(i)->SetSingleTrack();
    // The second file takes no part in the run now, yet its output name still counts as a clash.
    rig.ToggleTick(1);
    int starts = 0;
    rig.Cfg.OnBeforeStart = [&starts](QObject*) { ++starts; };
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    TBatchWizardRig::Click(rig.Wizard->BtnProcess);
    ASSERT_EQ(boxes->size(), 1);
    EXPECT_TRUE(boxes->front().startsWith(QString::fromStdString(BatchTestTexts().GetText("ErrDoubleFileName"))));
    EXPECT_EQ(starts, 0);
}

TEST(BatchWizardChecks, ExistingFilesAreNamedWithTheirFolder)
{
    ARV_BATCH_WIZARD_RIG(rig);
    ASSERT_TRUE(rig.Wizard->AddFile(rig.File("a.wav"), -1));
    TTrackProcessorBatchElement& element = *rig.Wizard->Element(0);
    element.SetSingleTrack();
    // Puts the path together from folder, output name and extension. The parts are joined without
    // a separator, so TargetPath() has to end with one.
    const std::string existing =
        element.TargetPath() + element.Track(0).TrackData().OutputName + element.OutputExtension();
    WriteFileBytes(existing, "old");
    int starts = 0;
    rig.Cfg.OnBeforeStart = [&starts](QObject*) { ++starts; };
    // No declines to overwrite, and the run must then not start.
    const auto boxes = AnswerMessageBoxes({QMessageBox::No});
    TBatchWizardRig::Click(rig.Wizard->BtnProcess);
    ASSERT_EQ(boxes->size(), 1);
    EXPECT_TRUE(boxes->front().contains(QString::fromStdString(existing)));
    // The folder has to follow its heading on the very next line, so a box that merely contains
    // both texts somewhere does not pass.
    EXPECT_TRUE(boxes->front().contains(QString::fromStdString(BatchTestTexts().GetText("TargetFolders")) + "\n" +
                                        QString::fromStdString(element.TargetPath())));
    EXPECT_EQ(starts, 0);
}

// A full run (cancelled at once when asked) over files that are one track each, to its end.
void RunToTheEnd(TBatchWizardRig& aRig, bool aCancel)
{
    // Every file needs at least one track, or the check for files without tracks would stop the
    // run.
    for (int i = 0; i < aRig.Wizard->ElementCount(); ++i)
        aRig.Wizard->Element(i)->SetSingleTrack();
    // Shared with the handler, which stays in the configuration after this function returns; a
    // reference to a local counter would then dangle. Each call installs a new counter, so a
    // second run is again awaited from 0.
    auto ends = std::make_shared<int>(0);
    aRig.Cfg.OnAfterLast = [ends](QObject*) { ++*ends; };
    TBatchWizardRig::Click(aRig.Wizard->BtnProcess);
    ASSERT_TRUE(aRig.Wizard->Running());
    // Cancelled before any further events are processed. A cancelled run must still report its end
    // through OnAfterLast, as the wait below depends on it.
    if (aCancel)
        TBatchWizardRig::Click(aRig.Wizard->BtnCancel);
    // Processes events while it waits, without which timers would not fire and the run could not
    // go on.
    QTRY_COMPARE_WITH_TIMEOUT(*ends, 1, 5000);
}

TEST(BatchWizardEnd, AsManyFilesAsTheConfigurationAllowsWorkAtOnce)
{
    ARV_BATCH_WIZARD_RIG(rig);
    rig.AddAll();
    rig.Cfg.ParallelJobs = 2;
    // A receiver that holds each job for a moment, as a worker pool does, and then reports it done.
    std::vector<std::unique_ptr<TTrackProcessorBatchCfgProcessParams>> held;
    std::vector<std::string> files;
    size_t most = 0;
    // The receiver owns each job from here on and ends it by calling OnDone. Keeping the jobs in a
    // list shows how many are out at one time.
    rig.Cfg.OnProcessFile = [&](QObject*, std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob) {
        files.push_back(aJob->FileName);
        held.push_back(std::move(aJob));
        most = std::max(most, held.size());
        // Tied to the wizard, so the callback is dropped if the window is destroyed first.
        QTimer::singleShot(50, rig.Wizard.get(), [&held] {
            // The job leaves the list before it is reported done. OnDone may hand out the next
            // file at once, which would then count as a third and change the list in the middle of
            // this callback.
            std::unique_ptr<TTrackProcessorBatchCfgProcessParams> job = std::move(held.front());
            held.erase(held.begin());
            job->OnDone(TTaskResult::Done());
        });
    };
    RunToTheEnd(rig, false);
    // Exactly 2 of the three files: 1 would mean they ran one after another, 3 that the limit was
    // ignored.
    EXPECT_EQ(most, 2u);
    EXPECT_EQ(files, (std::vector<std::string>{rig.File("a.wav"), rig.File("b.wav"), rig.File("c.wav")}));
    EXPECT_TRUE(rig.Wizard->EndOfProcessPanel->isVisible());
}

TEST(BatchWizardEnd, TheEndPanelLeadsBackToTheList)
{
    ARV_BATCH_WIZARD_RIG(rig);
    rig.AddAll();
    // Selected before the run, so that the return to this row can be checked at the end.
    rig.Wizard->cbBatchList->setCurrentRow(1);
    RunToTheEnd(rig, false);
    EXPECT_TRUE(rig.Wizard->EndOfProcessPanel->isVisible());
    // The list stays locked while the end panel is showing, although the last file is done.
    EXPECT_FALSE(rig.Wizard->BtnAdd->isEnabled());
    TBatchWizardRig::Click(rig.Wizard->BtnEndOfProcess);
    // The wizard may still count as running just after the click, so the test waits for it to
    // finish.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Wizard->Running(), 2000);
    EXPECT_FALSE(rig.Wizard->EndOfProcessPanel->isVisible());
    EXPECT_TRUE(rig.Wizard->BtnAdd->isEnabled());
    EXPECT_EQ(rig.Wizard->cbBatchList->currentRow(), 1);
    EXPECT_TRUE(rig.Wizard->Element(1)->isVisible());
    // The shutdown box was not ticked, so no countdown may have run.
    EXPECT_EQ(rig.PowerOffs, 0);
}

TEST(BatchWizardEnd, CountdownAfterACancelledRunSwitchesOffUnlessCancelled)
{
    ARV_BATCH_WIZARD_RIG(rig);
    rig.AddAll();
    TBatchWizardRig::Click(rig.Wizard->cbShutdownComputer);
    // Cancelling the run does not cancel the shutdown: the countdown comes all the same.
    RunToTheEnd(rig, true);
    EXPECT_TRUE(rig.Wizard->ShutDownPanel->isVisible());
    EXPECT_FALSE(rig.Wizard->SettingsPanel->isVisible());
    // 60 steps of 2 ms are far below the limit of 5 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(rig.PowerOffs, 1, 5000);
    EXPECT_EQ(rig.Wizard->ShutdownLabel->text(), "0");

    // With a second for each step the label still shows 60 when it is read, and there is time to
    // press the cancel button.
    rig.Wizard->ShutdownStepMs = 1000;
    // The shutdown box is not clicked again; its tick lasts from the first run, so this run ends
    // in a countdown too.
    RunToTheEnd(rig, false);
    ASSERT_TRUE(rig.Wizard->ShutDownPanel->isVisible());
    EXPECT_EQ(rig.Wizard->ShutdownLabel->text(), "60");
    TBatchWizardRig::Click(rig.Wizard->BtnCancelShutdown);
    EXPECT_FALSE(rig.Wizard->ShutDownPanel->isVisible());
    EXPECT_TRUE(rig.Wizard->SettingsPanel->isVisible());
    // Still the one from the first countdown; the cancelled one added nothing.
    EXPECT_EQ(rig.PowerOffs, 1);
}

TEST(BatchWizardHelp, TheWindowAndItsDialogsHaveTheirSection)
{
    static TTrackProcessorBatchCfg cfg(GetProgramFolder() + "no-such-settings.ini", "Trackprocessor.BatchWizard");
    const TTrackProcessorBatchWizard wizard(cfg);
    // Both help folders have their own context file and page, so each is checked for itself.
    for (const char* folder : {"Help00/", "Help01/"}) {
        const QString base = QString::fromStdString(GetProgramFolder()) + folder;
        const THelpContextFiles context(base + "helpcontext.hcx", base + "no-user-file.hcx");
        // The window is looked up by its object name and the dialogs by fixed names; a renamed
        // object would lose its help page.
        for (const QString& key : {wizard.objectName(), QString("BatchAddDialog"), QString("BatchSessionSaveDialog"),
                                   QString("BatchSessionOpenDialog")})
            EXPECT_EQ(context.Page(key).toStdString(), "trackprocessorbatch.htm#wizard") << folder << key.toStdString();
        // The context file only names the anchor. It has to exist in the page too, or help would
        // open without going to the section.
        EXPECT_NE(ReadFileBytes((base + "trackprocessorbatch.htm").toStdString()).find("<a name=\"wizard\"></a>"),
                  std::string::npos)
            << folder;
    }
}

}   // namespace
