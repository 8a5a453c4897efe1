/*
 * Follows whole sessions through the wizard: saving one, loading it again, being asked about it on
 * closing, and running several from a list. Each test builds a wizard rig, lays out the answers to
 * the coming file dialogs and message boxes, clicks the wizard's buttons by name and then reads
 * pages, tracks and files. Where a ready-made session is needed, it is written straight to disk
 * with WriteSessionFile, past the wizard. Tests whose sessions need real sound make it with sox
 * and are skipped where that tool is missing.
 */
#include "trackprocessor/ArvTrackProcessor.h"

#include "WizardRig.h"
#include "audiofiles/MP3ID3v2.h"
#include "support/FileSizeLimit.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"
#include "trackprocessor/ArvTrackProcessorDefaults.h"
#include "trackprocessor/TrackProcessorSession.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using SessionPage = TTrackProcessorPageIndex;
using SessionRanges = std::vector<std::pair<int64_t, int64_t>>;

const bool sessionKeys = RegisterTxrKeys(
    "arvtrackprocessor.txr", {"BtnSaveSession", "itmSaveSession", "itmLoadSession", "AskSaveSession", "LoadingSession",
                              "ErrInvalidControlFile", "ErrReadSessionFile", "ErrSessionTooLarge",
                              "ErrSessionNotWritten", "AskSaveSamplesToWaveFile", "ErrWaveFileNotFound", "ErrNoTracks",
                              "ErrSessionListSameTarget", "AskContinueAnyway", "TargetDirectory", "Track"});

// A second of tone at 44.1 kHz, in stereo, by sox.
std::string SessionTone(const TTempDir& aDir, const std::string& aName)
{
    // Gives an empty path when sox fails, which the callers assert on. The tone has 44100 samples,
    // hence the last sample 44099 in the ranges below.
    const std::string file = aDir.File(aName);
    return SoxTone(file, 44100, 2, 1.0).ExitCode == 0 ? file : std::string();
}

TEST(WizardSessionFile, SavedOnThePreparePageAndTakenUpByStartMethodTwo)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const std::string wav = SessionTone(dir, "side.wav");
    ASSERT_FALSE(wav.empty());
    const std::string ktp = dir.File("evening.ktp");
    {
        // The first wizard lives in a block of its own and is gone before the second one loads, so
        // only the file can carry the session over.
        TWizardRig rig;
        ASSERT_TRUE(rig.Form->LoadSourceFile(wav));
        rig.Form->Initialize(0, nullptr);
        rig.Click("BtnNext");
        rig.Form->SetTrackCount(2);
        // The two ranges halve the 44100 samples without a gap: 22050 each, with inclusive ends.
        rig.Form->SetTrackRange(1, 0, 22049);
        rig.Form->SetTrackRange(2, 22050, 44099);
        rig.Form->Tracks().Track(2)->Filters = {{"fiNotch", "vinyl", 2}};
        // The tab in the title checks that a control character survives the way through the text
        // file.
        rig.Form->Tracks().Track(2)->ID3v2->SetTitle("Two\tWords");
        rig.Form->GotoPage(SessionPage::Prepare);
        const auto offered = AnswerFileDialog("SessionSaveDialog", ktp);
        rig.Click("BtnSaveSession");
        EXPECT_TRUE(offered->Offered);
        // The button's Tag tells whether the session was saved: 1 here, still 0 after the failed
        // save further down.
        EXPECT_EQ(rig.Control("BtnSaveSession")->property("Tag").toInt(), 1);
        EXPECT_FALSE(rig.Form->Modified());
        EXPECT_EQ(rig.Form->Caption().toStdString(), ktp);
        // The sound file lies beside the session file and is entered by its bare name, without the
        // folder.
        EXPECT_NE(ReadFileBytes(ktp).find("SampleFile=side.wav"), std::string::npos);
    }
    TWizardRig again;
    // With start method 2 the Next button asks for a session file instead of going straight on.
    again.Form->Initialize(2, nullptr);
    const auto offered = AnswerFileDialog("SessionLoadDialog", ktp);
    again.Click("BtnNext");
    EXPECT_TRUE(offered->Offered);
    EXPECT_EQ(again.Form->ActivePage(), SessionPage::Track);
    EXPECT_EQ(again.Ranges(), (SessionRanges{{0, 22049}, {22050, 44099}}));
    EXPECT_EQ(again.Editor.Doc.NumSamples, 44100);
    // The editor of the second wizard gets its marks from the loaded tracks, one for each.
    EXPECT_EQ(again.Editor.Marks.size(), 2u);
    EXPECT_EQ(again.Form->Tracks().Track(2)->Filters, (TTrackProcessorChain{{"fiNotch", "vinyl", 2}}));
    EXPECT_EQ(again.Form->Tracks().Track(2)->ID3v2->Title(), "Two\tWords");
    EXPECT_FALSE(again.Form->Modified());
    EXPECT_EQ(again.Form->GetCurrentTrack(), 1);
}

TEST(WizardSessionFile, LoadingRefusesAFileOfAnotherKindAndKeepsTheWelcomePage)
{
    const TTempDir dir;
    const std::string other = dir.File("batch.ktp");
    // Section and track count look like a session; the ID is what has to make the wizard refuse
    // it.
    WriteFileBytes(other, "[Session]\nID=KTB\nNumTracks=3\n");
    TWizardRig rig;
    rig.Form->Initialize(2, nullptr);
    const auto offered = AnswerFileDialog("SessionLoadDialog", other);
    const auto texts = AnswerMessageBoxes({QMessageBox::Ok});
    rig.Click("BtnNext");
    ASSERT_EQ(texts->size(), 1);
    EXPECT_TRUE(texts->front().endsWith(rig.Form->Texts().Text("ErrInvalidControlFile")));
    EXPECT_EQ(rig.Form->ActivePage(), SessionPage::Welcome);
    // The 3 tracks that the file announces must not have been taken over before the refusal.
    EXPECT_EQ(rig.Form->TrackCount(), 0);
}

// A session that cannot be written is said so, with the reason; the session stays unsaved.
TEST(WizardSessionFile, AFailedSaveSaysWhyAndKeepsTheSessionUnsaved)
{
    const TTempDir dir;
    const std::filesystem::path target = dir.Path() / "s.ktp";
    TWizardRig rig;
    rig.MakeSilentDocument(44100);
    rig.Form->Initialize(0, nullptr);
    rig.Click("BtnNext");
    rig.Form->SetTrackCount(1);
    rig.Form->GotoPage(SessionPage::Prepare);
    AnswerFileDialog("SessionSaveDialog", target.string());
    // The document has no file: its question is answered No, then the failure is shown.
    const auto texts = AnswerMessageBoxes({QMessageBox::No, QMessageBox::Ok});
    {
        // Makes the writing fail, for this block only. Where the limit cannot be set the test ends
        // here, since the save would then succeed.
        const TFileSizeLimit fullDisk(64);
        ASSERT_TRUE(fullDisk.Set());
        rig.Click("BtnSaveSession");
    }
    ASSERT_EQ(texts->size(), 2);
    EXPECT_TRUE(texts->back().startsWith(rig.Form->Texts().Text("ErrSessionNotWritten")))
        << texts->back().toStdString();
    // Beyond the known text and the path more than 4 characters have to follow, so a message that
    // merely ends in punctuation does not count as giving a reason.
    EXPECT_GT(texts->back().size(), rig.Form->Texts().Text("ErrSessionNotWritten").size() + target.string().size() + 4)
        << "the reason follows";
    EXPECT_EQ(rig.Control("BtnSaveSession")->property("Tag").toInt(), 0);
    EXPECT_TRUE(rig.Form->Modified());
    // What had been written before the failure must not stay behind as a broken session.
    EXPECT_FALSE(std::filesystem::exists(target));
}

// A session of whole files empties the editor's document and goes on at the file list.
TEST(WizardSessionFile, AWholeFilesSessionOpensTheFileList)
{
    const TTempDir dir;
    const TTrackProcessorDefaults defaults;
    TTrackProcessorSettings settings = SettingsFromDefaults(defaults, {});
    settings.FileMode = true;
    TTrackProcessorTracks tracks;
    tracks.SetTrackCount(2, defaults);
    // Neither file is created: loading such a session takes over the names alone.
    tracks.Track(1)->FileName = dir.File("one.wav");
    tracks.Track(2)->FileName = dir.File("two.wav");
    const std::string ktp = dir.File("files.ktp");
    // An empty result means that the file was written. No sound file is passed, since the tracks
    // are files themselves.
    ASSERT_EQ(WriteSessionFile(ktp, settings, tracks, {}), "");
    TWizardRig rig;
    rig.Form->Initialize(2, nullptr);
    const auto offered = AnswerFileDialog("SessionLoadDialog", ktp);
    rig.Click("BtnNext");
    EXPECT_TRUE(offered->Offered);
    EXPECT_EQ(rig.Form->ActivePage(), SessionPage::User);
    // The wizard was opened with start method 2, and loading the session moves it to 3.
    EXPECT_EQ(rig.Form->StartMethod(), 3);
    EXPECT_EQ(rig.Editor.Doc.NumSamples, 0);
    ASSERT_EQ(rig.Form->TrackCount(), 2);
    EXPECT_EQ(rig.Form->Tracks().Track(2)->FileName, dir.File("two.wav"));
    EXPECT_TRUE(rig.Control<QListWidget>("lboxTrackList")->isEnabled());
}

// A burn list made stale by edits of one session says nothing about the next one loaded: its
// preparation page is left without the warning that the list must be made again.
TEST(WizardSessionFile, LoadingASessionTakesItsBurnListAsCurrent)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const std::string wav = SessionTone(dir, "side.wav");
    ASSERT_FALSE(wav.empty());
    const TTrackProcessorDefaults defaults;
    std::vector<std::string> sessions;
    for (const char* name : {"first", "second"}) {
        TTrackProcessorSettings settings = SettingsFromDefaults(defaults, {});
        // Each session has a burn list of its own, while both share the target folder and the
        // sound file.
        settings.KCDFile = dir.File(std::string(name) + ".kcd");
        settings.TargetFolder = dir.Path().string() + "/";
        TTrackProcessorTracks tracks;
        tracks.SetTrackCount(1, defaults);
        tracks.SetTrackRange(1, 0, 44099);
        sessions.push_back(dir.File(std::string(name) + ".ktp"));
        ASSERT_EQ(WriteSessionFile(sessions.back(), settings, tracks, {{wav}}), "");
    }
    TWizardRig rig;
    rig.Form->Initialize(2, nullptr);
    AnswerFileDialog("SessionLoadDialog", sessions[0]);
    rig.Click("BtnNext");
    ASSERT_EQ(rig.Form->ActivePage(), SessionPage::Track);
    rig.Form->GotoPage(SessionPage::Target);
    auto* folder = rig.Control<QLineEdit>("edTargetDir");
    folder->setFocus();
    // Typing into the folder changes the target after the list was made, which is what turns the
    // list stale.
    QTest::keyClicks(folder, "more");
    // Without a stale list at this point the rest of the test would pass for no reason.
    ASSERT_TRUE(rig.Form->Settings().BurnListStale) << "the first session's list no longer fits";

    // Loaded directly into the same wizard, without going back to the welcome page, so that a mark
    // left over from the first session would show.
    ASSERT_TRUE(rig.Form->LoadSession(sessions[1], false));
    EXPECT_FALSE(rig.Form->Modified());
    rig.Form->GotoPage(SessionPage::Prepare);
    // No box is expected. The answer is there so that an unwanted one is recorded and closed
    // instead of blocking the test.
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    rig.Click("BtnNext");
    EXPECT_TRUE(boxes->isEmpty()) << boxes->join(" | ").toStdString();
    EXPECT_NE(rig.Form->ActivePage(), SessionPage::Prepare);
}

// Closing with unsaved tracks asks to save: Cancel keeps the wizard, and so does a save whose
// file dialog is cancelled; No closes.
TEST(WizardSessionFile, CloseAsksToSaveTheChangedSession)
{
    TWizardRig rig;
    rig.MakeSilentDocument(44100);
    rig.Form->Initialize(0, nullptr);
    rig.Click("BtnNext");
    rig.Form->SetTrackCount(1);
    ASSERT_TRUE(rig.Form->Modified());
    auto texts = AnswerMessageBoxes({QMessageBox::Cancel});
    rig.Click("BtnClose");
    ASSERT_EQ(texts->size(), 1);
    EXPECT_EQ(texts->front(), rig.Form->Texts().Text("AskSaveSession"));
    // The rig's pointer to the form becomes null once the form is deleted, so it tells whether the
    // wizard is still there.
    ASSERT_FALSE(rig.Form.isNull());

    AnswerMessageBoxes({QMessageBox::Yes});
    // Yes leads on to the save dialog, and this handler cancels it. Both answers have to be
    // waiting before the click.
    AnswerModalWhen([](QWidget* w) { return w->objectName() == "SessionSaveDialog"; },
                    [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    rig.Click("BtnClose");
    // Gives a deferred deletion time to happen; without the wait a wizard that closes wrongly
    // could still look alive.
    QTest::qWait(50);
    ASSERT_FALSE(rig.Form.isNull());

    texts = AnswerMessageBoxes({QMessageBox::No});
    rig.Click("BtnClose");
    // The form may be deleted only when events are processed, so the check is repeated until it
    // holds.
    QTRY_VERIFY(rig.Form.isNull());
}

// Two sessions on one target folder run one after the other once the check has asked; the list
// is empty at the end and each session's tracks are written.
TEST(WizardSessionList, ChecksAllThenRunsEachSession)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    std::filesystem::create_directories(dir.Path() / "out");
    const TTrackProcessorDefaults defaults;
    std::vector<std::string> sessions;
    for (const char* name : {"a", "b"}) {
        const std::string wav = SessionTone(dir, std::string(name) + ".wav");
        ASSERT_FALSE(wav.empty());
        TTrackProcessorSettings settings = SettingsFromDefaults(defaults, {});
        settings.TargetFolder = dir.File("out") + "/";
        // The prefixes keep the outputs apart in the shared folder: a0001.wav and b0001.wav.
        settings.TrackPrefix = name;
        TTrackProcessorTracks tracks;
        tracks.SetTrackCount(1, defaults);
        tracks.Track(1)->Stop = 44099;
        tracks.Track(1)->Filters.clear();
        sessions.push_back(dir.File(std::string(name) + ".ktp"));
        ASSERT_EQ(WriteSessionFile(sessions.back(), settings, tracks, {{wav}}), "");
    }
    TWizardRig rig;
    rig.Form->Initialize(4, nullptr);
    rig.Click("BtnNext");
    QListWidget* list = rig.Control<QListWidget>("lbxSessionList");
    for (const std::string& session : sessions) {
        // An answer serves one dialog, so each click on Add needs a new one.
        AnswerFileDialog("LoadDialog", session);
        rig.Click("BtnSessionListAdd");
    }
    ASSERT_EQ(list->count(), 2);
    // The sessions share a folder, which brings up one question for the whole list; Yes lets the
    // run begin.
    const auto texts = AnswerMessageBoxes({QMessageBox::Yes});
    rig.Click("BtnSessionListStart");
    ASSERT_EQ(texts->size(), 1);
    EXPECT_TRUE(texts->front().contains(rig.Form->Texts().Text("ErrSessionListSameTarget")));
    // The click returns with the first session already under way, and the info page names its
    // file.
    EXPECT_EQ(rig.Form->ActivePage(), SessionPage::SessionListInfo);
    EXPECT_EQ(rig.Control<QLabel>("SessionListInfoLabel")->text().toStdString(), sessions.front());
    // Between the sessions the run shows no end.
    bool endBetween = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Looks at every turn of the wait, because a done page shown for a moment between two
            // sessions would be gone at the end. The list still holding entries is what tells such
            // a page from the real end.
            endBetween = endBetween || (rig.Form->ActivePage() == SessionPage::Done && list->count() > 0);
            return std::filesystem::exists(dir.File("out/b0001.wav"));
        },
        PatienceMs));
    EXPECT_FALSE(endBetween);
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/a0001.wav")));
    // The second output exists as soon as it is begun, so the end of the run has to be waited for
    // separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.Form->ActivePage() == SessionPage::Done; }, PatienceMs));
    // Finished sessions leave the list.
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(rig.Form->SessionListRunning());
}

}   // namespace
