/*
 * Runs the whole track processor wizard against a fake editor; TWizardRig holds both and clicks
 * buttons by name. Most tests call Initialize with a start method, move on with Next or GotoPage,
 * and then compare the active page, the enabled pages, the track ranges or what the editor
 * received. Dialogs are answered by callbacks or prepared answers that must be in place before the
 * step that opens them. Closing the wizard ends in its deletion, so tests that close it wait for
 * rig.Form to become null and use only the editor afterwards. Further tests cover the quick help
 * popup, the help sections and the CD source text.
 */
#include "trackprocessor/ArvTrackProcessor.h"

#include "WizardRig.h"
#include "foundation/ArvCfg.h"
#include "help/HtmlHelpContext.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/SimulatedCDDrive.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"
#include "trackprocessor/ArvTrackProcessorHelp.h"
#include "trackprocessor/ArvTrackProcessorImportCDROMinfo.h"
#include "trackprocessor/TrackProcessorPageRules.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWizard.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using WizardPage = TTrackProcessorPageIndex;

// The form is built on this editor and outlives the function that creates it, so the editor must
// last longer still. As a static inside a function it is made at first use and kept until the
// program ends.
TFakeTrackProcessorEditor& TxrEditor()
{
    static TFakeTrackProcessorEditor editor;
    return editor;
}

const bool wizardKeys = RegisterTxrKeys("arvtrackprocessor.txr", {"TabWelcome",
                                                                  "tbusr",
                                                                  "tbscn",
                                                                  "tbtrk",
                                                                  "tbpar",
                                                                  "TabPreProcessing",
                                                                  "tsTarget",
                                                                  "tbsong",
                                                                  "tsPrepare",
                                                                  "tsReadyForStart",
                                                                  "tbpro",
                                                                  "tsDone",
                                                                  "tbSessionList",
                                                                  "TabBatchWizard",
                                                                  "HintStatusPage0",
                                                                  "HintStatusPage1",
                                                                  "HintStatusPage2",
                                                                  "HintStatusPage3",
                                                                  "HintStatusPage4",
                                                                  "HintStatusPage5",
                                                                  "HintStatusPage6",
                                                                  "HintStatusPage7",
                                                                  "HintStatusPage8",
                                                                  "HintStatusPage9",
                                                                  "HintStatusPage10",
                                                                  "HintStatusPage11",
                                                                  "HintStatusPage13",
                                                                  "HintStatusPage14",
                                                                  "HintStatusPage15",
                                                                  "HelpMemoWelcome1",
                                                                  "HelpMemoScan1",
                                                                  "HelpMemoTrack1",
                                                                  "HelpMemoUser1",
                                                                  "HelpMemoSessionList1",
                                                                  "HelpMemoBatchWizard1",
                                                                  "Tracks",
                                                                  "Error",
                                                                  "Warning",
                                                                  "Question",
                                                                  "AskCorrTimeGrid",
                                                                  "TimeGridInfo",
                                                                  "DontShowThisWarningAgain",
                                                                  "AskCancelProcess",
                                                                  "AskSaveSession",
                                                                  "caption",
                                                                  "CancelTrackScan",
                                                                  "file",
                                                                  "notfound",
                                                                  "ErrInvalidFileFormat",
                                                                  "ErrReadFile",
                                                                  "ErrAppendNextFileTxtInvalidFrequency",
                                                                  "Loading",
                                                                  "ErrLoadAspiCD",
                                                                  "ErrWrongAspiCD",
                                                                  "SupportedWaveFormats",
                                                                  "SynonymLoadPath",
                                                                  "SynonymSavePath",
                                                                  "SynonymRecorderPath",
                                                                  "itmLoadWaveFile",
                                                                  "AskOverwriteTrackList",
                                                                  "HintScanningTracks",
                                                                  "ScanUncoveredTail",
                                                                  "SelectScanMode",
                                                                  "AskUseTimeGrid",
                                                                  "HintStartProcessor1",
                                                                  "HintStartProcessor2",
                                                                  "itmLoadSessionList",
                                                                  "AurivestraTrackProcessorFormat"});
// The body runs when a window is asked for, not at registration. The document is set up first,
// because the form is built and initialised on the editor that holds it.
const bool wizardWindow = RegisterTxrWindow("TTrackProcessorForm", [] {
    InitWav(nullptr, TxrEditor().Doc, "", 44100, 16, true, 1, 1, true);
    auto form = std::make_unique<TTrackProcessorForm>(TxrEditor(), nullptr);
    form->Initialize(0, nullptr);
    return form;
});

// What Next leads to from the welcome page, per start method.
struct TStartCase {
    const char* Name;
    int Method;
    bool WithDocument;
    int CDTracks;   // 0: no CD
    WizardPage FirstPage;
    // Expected after Next: which of the three pages can be reached, and whether Previous is
    // enabled.
    bool User, Scan, Track, Prev;
};
// GoogleTest finds this through the argument's namespace and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const TStartCase& c, std::ostream* os) { *os << c.Name; }

class WizardStartMethod : public testing::TestWithParam<TStartCase> {};

TEST_P(WizardStartMethod, NextLeadsToItsPageWithItsPagesEnabled)
{
    const TStartCase& c = GetParam();
    TWizardRig rig;
    if (c.WithDocument)
        rig.MakeSilentDocument(44100);
    // Declared outside the block because Initialize is handed a plain pointer to it; without a CD
    // the pointer stays null.
    std::unique_ptr<TTrackProcessorImportCDROMinfo> cd;
    if (c.CDTracks > 0) {
        cd = std::make_unique<TTrackProcessorImportCDROMinfo>();
        cd->AlbumTitle = "Album";
        cd->SetTrackCount(c.CDTracks);
        for (int i = 0; i < c.CDTracks; ++i) {
            // The tracks lie end to end, each 5880 frames long, which is ten CD sectors of 588.
            // The CD's tracks count from 0, while the form counts its own from 1.
            cd->SetTrackStart(i, i * 5880);
            cd->SetTrackLength(i, 5880);
            cd->SetTrackTitle(i, "Song " + std::to_string(i + 1));
        }
    }
    rig.Form->Initialize(c.Method, cd.get());
    EXPECT_EQ(rig.Form->ActivePage(), WizardPage::Welcome);
    rig.Click("BtnNext");
    EXPECT_EQ(rig.Form->ActivePage(), c.FirstPage);
    // Holds for each start method in the table: once Next has been pressed, the welcome page is
    // closed off.
    EXPECT_FALSE(rig.Form->IsPageEnabled(WizardPage::Welcome));
    EXPECT_EQ(rig.Form->IsPageEnabled(WizardPage::User), c.User);
    EXPECT_EQ(rig.Form->IsPageEnabled(WizardPage::Scan), c.Scan);
    EXPECT_EQ(rig.Form->IsPageEnabled(WizardPage::Track), c.Track);
    EXPECT_EQ(rig.Control("BtnPrev")->isEnabled(), c.Prev);
    EXPECT_EQ(rig.Form->TrackCount(), c.CDTracks);
    if (c.CDTracks > 0) {
        // The end of a range is its last frame, hence the minus 1: with three tracks the last one
        // runs from 11760 to 17639.
        EXPECT_EQ(rig.Ranges().back(), (std::pair<int64_t, int64_t>{(c.CDTracks - 1) * 5880, c.CDTracks * 5880 - 1}));
        // Taking over the CD's tracks does not count as a change made by the user.
        EXPECT_FALSE(rig.Form->Modified());
        EXPECT_EQ(rig.Form->GetCurrentTrack(), 1);
        EXPECT_TRUE(rig.Control("BtnNext")->isEnabled());
    }
}

// The method number alone does not decide the page. Method 1 with CD tracks goes to the options
// page, while without a CD the navigation test below sees it reach the scan page. Previous is
// enabled only for the session list and the batch page.
INSTANTIATE_TEST_SUITE_P(
    Table, WizardStartMethod,
    testing::Values(TStartCase{"EditorsDocumentScans", 0, true, 0, WizardPage::Scan, false, true, true, false},
                    TStartCase{"WholeFilesOnEmptyEditor", 3, false, 0, WizardPage::User, true, false, false, false},
                    TStartCase{"SessionList", 4, false, 0, WizardPage::SessionList, false, false, false, true},
                    TStartCase{"NewBatch", 5, false, 0, WizardPage::BatchWizard, false, false, false, true},
                    TStartCase{"CDImportGoesToOptions", 1, true, 3, WizardPage::Params, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WizardNavigation, NextPressesItselfAfterTwoSecondsAndTheTracksGoToTheSaveFolder)
{
    TWizardRig rig;
    // The blank at the end and the lacking slash are deliberate input: the session must get the
    // folder trimmed and closed with a slash.
    rig.Editor.Cfg.PathSave = "/music/saved ";
    rig.MakeSilentDocument(44100);
    rig.Form->Initialize(1, nullptr);
    EXPECT_EQ(rig.Form->Settings().TargetFolder, "/music/saved/");
    // Nothing is clicked here, so the page can change only by itself. The limit leaves a second
    // beyond the two the wizard waits.
    QTRY_COMPARE_WITH_TIMEOUT(rig.Form->ActivePage(), WizardPage::Scan, 3000);
}

TEST(WizardNavigation, PreviousFromTheBatchPageReturnsToWelcomeAndNextOpensItAgain)
{
    TWizardRig rig;
    rig.Form->Initialize(-1, nullptr);
    // Set after Initialize, so the method has to take effect when Next is pressed and not only at
    // the start.
    rig.Form->SetStartMethod(5);
    rig.Click("BtnNext");
    ASSERT_EQ(rig.Form->ActivePage(), WizardPage::BatchWizard);
    // The batch page ends this path; from here the page's own button leads on, not Next.
    EXPECT_FALSE(rig.Control("BtnNext")->isEnabled());
    rig.Click("BtnPrev");
    EXPECT_EQ(rig.Form->ActivePage(), WizardPage::Welcome);
    EXPECT_FALSE(rig.Control("BtnPrev")->isEnabled());
    EXPECT_TRUE(rig.Control("BtnNext")->isEnabled());
    rig.Click("BtnNext");
    EXPECT_EQ(rig.Form->ActivePage(), WizardPage::BatchWizard);
    // The batch page's button opens the batch wizard; the main window is locked meanwhile.
    rig.Click("BtnBatchWizardNew");
    TTrackProcessorBatchWizard* wizard = rig.Form->BatchWizard();
    // Checked with ASSERT because the lines below use the pointer.
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_FALSE(rig.Editor.EditorWindow().isEnabled());
    const TTrackProcessorBatchCfg& cfg = wizard->Cfg();
    // The number of jobs run side by side starts out as the thread count Qt reports for the
    // machine.
    EXPECT_EQ(cfg.ParallelJobs, QThread::idealThreadCount());
    // Jobs go to the wizard's worker pool, and a cancel reaches them there.
    EXPECT_TRUE(cfg.OnProcessFile);
    EXPECT_TRUE(cfg.OnAbort);
    ASSERT_NE(cfg.OutputFormats, nullptr);
    EXPECT_FALSE(cfg.OutputFormats->empty());
    EXPECT_TRUE(QString::fromStdString(cfg.OpenFilter).contains("*.wav;*.arv;*.mp3;*.avi"));
    // Closed untouched, it asks nothing (a question would keep it open); the main window comes
    // back and the processor goes.
    QTest::mouseClick(wizard->BtnCancel, Qt::LeftButton);
    // The deletion happens in the event loop, so it has to be waited for. From here on rig.Form
    // must not be used.
    QTRY_VERIFY_WITH_TIMEOUT(rig.Form.isNull(), 3000);
    EXPECT_TRUE(rig.Editor.EditorWindow().isEnabled());
    // The editor is told exactly once that the processor has closed.
    EXPECT_EQ(rig.Editor.Closed, 1);
}

// What the batch wizard could not store (here its place, kept as it closes) is said once it has
// gone, naming the settings file.
TEST(WizardNavigation, BatchSettingsThatCannotBeStoredAreReportedWhenTheWizardCloses)
{
    TWizardRig rig;
    rig.Form->Initialize(-1, nullptr);
    rig.Form->SetStartMethod(5);
    rig.Click("BtnNext");
    rig.Click("BtnBatchWizardNew");
    TTrackProcessorBatchWizard* wizard = rig.Form->BatchWizard();
    ASSERT_NE(wizard, nullptr);
    // The wait belongs inside the action: the report comes only after the wizard has gone, and an
    // action that ended with the click would be over too early.
    const QString reported = SettingsNotWrittenReport([&] {
        QTest::mouseClick(wizard->BtnCancel, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.Form.isNull(); }, PatienceMs));
    });
    EXPECT_TRUE(reported.contains(QString::fromStdString(ConfigFileName()))) << reported.toStdString();
    EXPECT_TRUE(rig.Editor.EditorWindow().isEnabled());
}

TEST(WizardNavigation, StartMethodSixAsksForABatchSessionAtOnce)
{
    TWizardRig rig;
    // Shared with the callback, which runs later from the event loop; both sides keep the string
    // alive.
    auto offered = std::make_shared<QString>();
    // Queued before Initialize, because start method 6 opens the dialog without a further click.
    AnswerNextModal([offered](QWidget* aW) {
        *offered = aW->objectName();
        static_cast<QDialog*>(aW)->reject();
    });
    rig.Form->Initialize(6, nullptr);
    ASSERT_NE(rig.Form->BatchWizard(), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(*offered, QString("BatchSessionOpenDialog"), 3000);
    // Declining the dialog leaves the batch wizard open with an empty list, and the main window
    // stays locked.
    EXPECT_EQ(rig.Form->BatchWizard()->ElementCount(), 0);
    EXPECT_FALSE(rig.Editor.EditorWindow().isEnabled());
}

TEST(WizardNavigation, TopLabelsAndHelpLinesFollowThePage)
{
    TWizardRig rig;
    rig.MakeSilentDocument(44100);
    rig.Form->Initialize(0, nullptr);
    rig.Click("BtnNext");
    // Expected texts come from the form's own resources, so the test does not depend on the
    // language in use.
    const TTxtRscAdapter& t = rig.Form->Texts();
    EXPECT_EQ(rig.Control<QLabel>("lblPage")->text(), t.Text("tbscn"));
    EXPECT_EQ(rig.Control<QLabel>("lblStatus")->text(), t.Text("HintStatusPage2"));
    // Nothing has been scanned yet, so the count reads 0.
    EXPECT_EQ(rig.Control<QLabel>("lblTrackCount")->text(), "0 " + t.Text("Tracks"));
    ASSERT_EQ(rig.Form->HelpLines().size(), 3);
    EXPECT_EQ(rig.Form->HelpLines().front(), t.Text("HelpMemoScan1"));
    EXPECT_TRUE(UntranslatedTexts(rig.Form).empty());
}

TEST(WizardTimeGrid, LeavingTheTrackPageMovesTracksOntoTheGridWithoutAQuestion)
{
    TWizardRig rig;
    rig.MakeSilentDocument(200000);
    rig.Editor.Cfg.TimeGrid = 75;
    // With the query on, leaving the page would bring up a question; switched off, the tracks are
    // moved at once.
    rig.Editor.Cfg.TimeGridQuery = false;
    rig.Form->Initialize(0, nullptr);
    rig.Click("BtnNext");
    // The tracks have to exist before their ranges can be set. Track numbers start at 1.
    rig.Form->SetTrackCount(2);
    rig.Form->SetTrackRange(1, 100, 50000);
    rig.Form->SetTrackRange(2, 50001, 199999);
    rig.Form->GotoPage(WizardPage::Track);
    // Leaving the page through Next is the step that moves the tracks onto the grid.
    rig.Click("BtnNext");
    EXPECT_EQ(rig.Form->ActivePage(), WizardPage::Params);
    // The step is 44100 / 75 = 588 frames. Starts snap down: 100 goes to 0 and 50001 to 85 * 588 =
    // 49980. Ends snap as the frame after them, less one: 200000 goes to 340 * 588 = 199920, so
    // the last frame is 199919. The first track ends at 49979, so the two still meet without gap
    // or overlap.
    const std::vector<std::pair<int64_t, int64_t>> onGrid{{0, 49979}, {49980, 199919}};
    EXPECT_EQ(rig.Ranges(), onGrid);
    // The editor's marks are looked up by track number and must show the moved range as well.
    EXPECT_EQ(rig.Editor.Marks[2], onGrid[1]);
}

// The wizard closed while its run goes on asks whether to stop: Yes stops the run and the wizard
// closes once the run has ended; No lets the run finish and the wizard stays. Cancel asks the
// same and only stops the run. The format box cannot change meanwhile.
struct TCloseInRunCase {
    const char* Name;
    const char* Button;
    QMessageBox::StandardButton Answer;
    bool Closes;
    // Looked at only where the wizard stays open; there it decides between the done and the
    // aborted text, and between two files and none.
    bool Finishes;
};

class WizardCloseDuringRun : public testing::TestWithParam<TCloseInRunCase> {};

TEST_P(WizardCloseDuringRun, AsksAndClosesWhenTheRunHasEnded)
{
    const TCloseInRunCase& c = GetParam();
    // Declared before the rig and so destroyed after it: the folder is still there while the form
    // is being taken down.
    const TTempDir dir;
    TWizardRig rig;
    rig.MakeSilentDocument(200000);
    rig.Form->Initialize(0, nullptr);
    rig.Form->SetTrackCount(2);
    rig.Form->SetTrackRange(1, 0, 99999);
    rig.Form->SetTrackRange(2, 100000, 199999);
    for (int i = 1; i <= 2; ++i)
        rig.Form->Tracks().Track(i)->Filters = {{"fiDCOffs", "", 3}};
    rig.Form->Settings().TargetFolder = dir.Path().string() + "/";
    // Both tracks take part in the run, which is why a finished run must leave two files.
    rig.Form->Settings().ToTrack = 2;
    rig.Form->GotoPage(WizardPage::Process);
    // Copied now, because the form and its texts may be gone when the questions are compared.
    const QString cancelQuestion = rig.Form->Texts().Text("AskCancelProcess");
    // The close question, then (after Yes) whether to save the session: No.
    const auto asked = AnswerMessageBoxes(c.Closes ? std::vector{c.Answer, QMessageBox::No} : std::vector{c.Answer});
    // Starts as true so that the test fails if the timer never catches the run in progress.
    bool formatEnabledInRun = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The form is tested first, as it may already have been deleted when the timer fires.
        // Waiting for track 1 makes sure that the run is really under way.
        if (rig.Form && rig.Form->Processing() && rig.Form->GetCurrentTrack() == 1) {
            // Stopped before the click: the click opens a message box with an event loop of its
            // own, in which the timer would fire again and press the button a second time.
            poll.stop();
            formatEnabledInRun = rig.Control<QWidget>("cboxFormat")->isEnabled();
            rig.Click(c.Button);
        }
    });
    // Started before the run, so that it can fire from the event loop while the tracks are being
    // processed.
    poll.start(1);
    rig.Click("BtnProcess");
    // Either ending will do here: the form has gone, or it stays and shows its last page.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rig.Form.isNull() || rig.Form->ActivePage() == WizardPage::Done; }, PatienceMs));
    EXPECT_FALSE(formatEnabledInRun);
    ASSERT_GE(asked->size(), 1);
    EXPECT_EQ(asked->front(), cancelQuestion);
    if (c.Closes) {
        // The wait above may have ended on the last page with the form still closing, so its
        // deletion is awaited separately.
        QTRY_VERIFY_WITH_TIMEOUT(rig.Form.isNull(), 5000);
        // A stopped run leaves nothing behind in the target folder, not even a part of a track.
        EXPECT_EQ(FileNamesIn(dir.Path()).size(), 0u);
        EXPECT_EQ(asked->size(), 2);
    } else {
        // Gives a late close or a second question time to turn up, so that the checks below can
        // show that neither did.
        QTest::qWait(500);
        ASSERT_FALSE(rig.Form.isNull());
        EXPECT_EQ(rig.Control<QLabel>("lblDone")->text(),
                  "\n" + rig.Form->Texts().Text(c.Finishes ? "done" : "aborted"));
        // One file for each of the two tracks after a full run.
        EXPECT_EQ(FileNamesIn(dir.Path()).size(), c.Finishes ? 2u : 0u);
        // The format box, locked during the run, must be usable again.
        EXPECT_TRUE(rig.Control<QWidget>("cboxFormat")->isEnabled());
        EXPECT_EQ(asked->size(), 1);
    }
}

// The first and the last row give the same answer, Yes, and differ in the button: both stop the
// run, but only BtnClose also closes the wizard.
INSTANTIATE_TEST_SUITE_P(
    Table, WizardCloseDuringRun,
    testing::Values(TCloseInRunCase{"YesStopsAndCloses", "BtnClose", QMessageBox::Yes, true, false},
                    TCloseInRunCase{"NoLetsTheRunFinish", "BtnClose", QMessageBox::No, false, true},
                    TCloseInRunCase{"CancelOnlyStops", "BtnCancel", QMessageBox::Yes, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WizardQuickHelp, PopupWrapsStaysOnTheScreenAndClosesOnEscape)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget owner;
    // 1500 characters in a single line, which must wrap to stay within the width allowed below.
    const QStringList longLine{QString("word ").repeated(300)};
    // The popup deletes itself when closed. The QPointer turns null at that moment, which is how
    // the test sees it, and nothing here deletes the popup.
    QPointer<TTrackProcessorHelp> popup = new TTrackProcessorHelp(&owner);
    popup->ShowLines(screen.right() - 10, screen.bottom(), longLine);
    EXPECT_LE(popup->width(), 640 + 8);
    // The point given lies 10 pixels from the right edge, so the popup has to move left until 20
    // remain free.
    EXPECT_LE(popup->geometry().right(), screen.right() - 20);
    // QRect's bottom() is the last row inside the rectangle, hence the 1. The popup stands above
    // the point it is given, its lower edge reaching it.
    EXPECT_EQ(popup->geometry().bottom() + 1, screen.bottom());
    popup->close();
    QTRY_VERIFY(popup.isNull());

    popup = new TTrackProcessorHelp(&owner);
    // Only 5 pixels lie above this point, too few for two lines, so the popup is held at the top
    // of the screen instead of running off it.
    popup->ShowLines(10, 5, {"one", "two", ""});
    EXPECT_EQ(popup->geometry().top(), screen.top());
    // The empty line at the end is dropped.
    EXPECT_EQ(popup->InfoLabel()->text(), "one\ntwo");
    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(popup.isNull());
}

TEST(WizardHelp, EveryPageOfTheWizardHasItsSectionInBothLanguages)
{
    TWizardRig rig;
    for (const char* folder : {"Help00/", "Help01/"}) {
        const QString base = QString::fromStdString(GetProgramFolder()) + folder;
        const THelpContextFiles context(base + "helpcontext.hcx", base + "no-user-file.hcx");
        // Docked, the wizard and its pages are controls of the editor window.
        EXPECT_FALSE(context.Page("WavEditor." + rig.Form->objectName()).isEmpty()) << folder;
        // A help target is a file name and an anchor joined by '#'; section 0 is the file and
        // section 1 the anchor.
        EXPECT_EQ(context.Page("TrackProcessorHelp").section('#', 1), "quickhelp");
        for (const char* page : {"TabWelcome", "TabUser", "TabScan", "TabTrack", "TabSessionList", "TabBatchWizard"}) {
            const QString key = QString("WavEditor.") + page;
            const QString target = context.Page(key);
            // An empty target would leave no file to read, so the test stops here and names the
            // folder and key.
            ASSERT_FALSE(target.isEmpty()) << folder << key.toStdString();
            const std::string html = ReadFileBytes((base + target.section('#', 0, 0)).toStdString());
            // The anchor must be an empty element directly closed, exactly as spelled here;
            // another way of writing it in the help file would not be found.
            const std::string anchor = "name=\"" + target.section('#', 1).toStdString() + "\"></a>";
            const size_t at = html.find(anchor);
            ASSERT_NE(at, std::string::npos) << folder << key.toStdString();
            // The section has its text: a paragraph follows its heading.
            EXPECT_EQ(html.find("<p>", at), html.find("</h2>", at) + 6) << folder << page;
        }
    }
}

TEST(WizardPageRules, CDSourceTextNeedsEveryPart)
{
    // Blanks around the numbers are ignored. Only the first three bars separate parts, so a bar in
    // the description is kept.
    const auto parsed = ParseCDSourceText("CDROM:disc 1| 2910600 |100|My album|with bar");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->DiscName, "disc 1");
    EXPECT_EQ(parsed->Frames, 2910600);
    EXPECT_EQ(parsed->VolumePercent, 100);
    EXPECT_EQ(parsed->Description, "My album|with bar");
    // The decimal point is a dot whatever the locale; "87,5" is among the refused texts below.
    EXPECT_EQ(ParseCDSourceText("CDROM: sr0 | 12 | 87.5 | x")->VolumePercent, 87.5) << "the C locale's decimal point";
    // Each text breaks one rule: the prefix and all four parts must be there, the disc name must
    // not be empty, and frames and volume must be whole numerals above zero with nothing trailing.
    for (const char* bad : {"", "CDROM:", "CDROM:disc|0|100|x", "CDROM:disc|12|0|x", "CDROM:disc|1x|100|x",
                            "CDROM:disc|12|87,5|x", "CDROM:|12|100|x", "CDROM:disc|12|100"})
        EXPECT_FALSE(ParseCDSourceText(bad)) << bad;
}

TEST(WizardSources, CDSourceAsksForTheDiscUntilTheRightOneIsIn)
{
    // Declared before the rig, so the simulated drive is still there while the form is being
    // destroyed.
    TSimulatedCDMachine machine;
    TSimulatedCDDrive& drive = machine.Add({});
    TWizardRig rig;
    rig.Form->Initialize(0, nullptr);
    {
        // The drive starts without a disc. Retry leads to the same question again, and Cancel then
        // gives up, which makes two texts and a false result.
        const auto texts = AnswerMessageBoxes({QMessageBox::Retry, QMessageBox::Cancel});
        EXPECT_FALSE(rig.Form->LoadCDSource("CDROM:CD1 ARVSIM CD-SIM 2352|2910600|100|Album"));
        ASSERT_EQ(texts->size(), 2);
        EXPECT_EQ(texts->back(), rig.Form->Texts().Text("ErrLoadAspiCD")) << "no disc in the drive";
    }
    // 150 sectors of 2352 bytes, at 4 bytes a stereo frame, make 88200 frames. That is the length
    // the last source text names.
    std::vector<uint8_t> image(size_t(150) * 2352);
    for (size_t i = 0; i < image.size(); i += 2)
        image[i + 1] = uint8_t(i / 2352);   // the high byte of each sample: the sector number
    drive.SetDisc(image, {{0}, {75}});
    {
        // A disc is in the drive now, but it has 88200 frames where the source text asks for
        // 2910600, so it is taken for the wrong one. The message adds the description to tell the
        // user which disc is wanted.
        const auto texts = AnswerMessageBoxes({QMessageBox::Cancel});
        EXPECT_FALSE(rig.Form->LoadCDSource("CDROM:CD1 ARVSIM CD-SIM 2352|2910600|100|Album"));
        ASSERT_EQ(texts->size(), 1);
        EXPECT_EQ(texts->back(), rig.Form->Texts().Text("ErrWrongAspiCD") + "\n\nAlbum");
    }
    // No answers are prepared: the list must stay empty, which shows that the right disc loads
    // without a question.
    const auto none = AnswerMessageBoxes({});
    ASSERT_TRUE(rig.Form->LoadCDSource("CDROM:CD1 ARVSIM CD-SIM 2352|88200|50|Album"));
    EXPECT_TRUE(none->isEmpty());
    const TWav& doc = rig.Editor.Doc;
    EXPECT_EQ(doc.NumSamples, 88200);
    EXPECT_EQ(doc.Frequency, 44100);
    // Frame 100 * 588 is the first of sector 100, where each sample is 100 * 256 = 25600. Divided
    // by 32768 and halved that gives 0.390625, which a float holds exactly, so comparing for
    // equality works.
    EXPECT_EQ(doc.Store->GetFrame(100 * 588).Left, 0.5f * float(100 << 8) / 32768) << "at half volume";

    // A session saved now names the disc again, not a file.
    const TTempDir dir;
    const std::string ktp = dir.File("disc.ktp");
    rig.Form->SetTrackCount(1);
    // Covers the whole document; the end, 88199, is its last frame.
    rig.Form->SetTrackRange(1, 0, 88199);
    rig.Form->GotoPage(WizardPage::Prepare);
    // Prepared before the button is clicked, as the click opens the save dialog.
    const auto offered = AnswerFileDialog("SessionSaveDialog", ktp);
    rig.Click("BtnSaveSession");
    EXPECT_TRUE(offered->Offered);
    // The text is written anew and not copied from the one loaded: blanks stand around the bars
    // and the volume has one decimal, 50.0 for 50. The parser ignores such blanks.
    EXPECT_NE(ReadFileBytes(ktp).find("SampleFile=CDROM: CD1 ARVSIM CD-SIM 2352 | 88200 | 50.0 | Album"),
              std::string::npos)
        << ReadFileBytes(ktp);
}

}   // namespace
