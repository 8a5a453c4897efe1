/*
 * Tests the track wizard from its sources to its track list: scanning for tracks, loading and
 * appending files, editing the track and session lists, and closing. Each wizard test builds a
 * TWizardRig, fills its document or loads files, calls Initialize with a start method and then
 * works the named buttons and fields. Clicks that open a modal window block until it closes, so
 * the answer is always arranged before the click. Results are read from the form's ranges and
 * settings and from the rig's editor. Tests that need outside programs such as sox are skipped
 * without them.
 */
#include "trackprocessor/ArvTrackProcessor.h"

#include "DamagedSource.h"
#include "WizardRig.h"
#include "controls/ArvProgressBar.h"
#include "support/ModalAnswers.h"
#include "support/RecordSide.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"
#include "audiofiles/ArvLoadSave.h"
#include "trackprocessor/ArvTrackProcessorSortFiles.h"
#include "trackprocessor/ArvTrackProcessorWavLoadWrapper.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using SourcesPage = TTrackProcessorPageIndex;
using TRanges = std::vector<std::pair<int64_t, int64_t>>;

// Three tones of 20 s and two gaps of 3 s make 66 s.
constexpr int SideSeconds = 3 * 20 + 2 * 3;

const bool sourcesKeys = RegisterTxrKeys("arvtrackprocessor.txr", {"WarnSourceDamaged", "ErrSourceDamaged"});

// Three 20 s tones with 3 s of digital silence between them, 16-bit stereo at 44.1 kHz, by sox.
std::string MakeSoxSide(const TTempDir& aDir)
{
    const std::string tone = aDir.File("tone.wav"), gap = aDir.File("gap.wav"), side = aDir.File("side.wav");
    const std::vector<std::string> format{"-r", "44100", "-c", "2", "-b", "16"};
    // With -n sox reads no input file, and the format options after it apply to the output named
    // next. The gap takes its copy before the tone's own arguments are added, so both files get
    // the same format and can be joined.
    std::vector<std::string> toneArgs{"-n"};
    toneArgs.insert(toneArgs.end(), format.begin(), format.end());
    std::vector<std::string> gapArgs = toneArgs;
    toneArgs.insert(toneArgs.end(), {tone, "synth", "20", "sine", "440", "vol", "0.5"});
    // Trimming the null input to 3 s gives a file of silence.
    gapArgs.insert(gapArgs.end(), {gap, "trim", "0", "3"});
    // Given several inputs, sox joins them one after the other. If one of the three runs fails the
    // path returned is empty, which the caller has to check.
    if (RunTool("sox", toneArgs).ExitCode != 0 || RunTool("sox", gapArgs).ExitCode != 0 ||
        RunTool("sox", {tone, gap, tone, gap, tone, side}).ExitCode != 0)
        return {};
    return side;
}

// The wizard on the file, at the scan page with the minimum length 10 s and Pause ms typed in.
void OpenOnScanPage(TWizardRig& aRig, const std::string& aFile, int aPause)
{
    // The ASSERT macros return from the function they stand in, which is why this helper returns
    // void.
    ASSERT_TRUE(aRig.Form->LoadSourceFile(aFile));
    // Start method 0 takes the document already in the editor, so Next leads straight to the scan
    // page.
    aRig.Form->Initialize(0, nullptr);
    aRig.Click("BtnNext");
    ASSERT_EQ(aRig.Form->ActivePage(), SourcesPage::Scan);
    aRig.Type("sedMinTrackLen", 10);
    aRig.Type("sedPause", aPause);
}

TEST(WizardScan, FindsTheSoxSidesTracksOnTheGridAndRescansWithoutReading)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "ffmpeg");
    const TTempDir dir;
    const std::string side = MakeSoxSide(dir);
    ASSERT_FALSE(side.empty());
    TWizardRig rig;
    OpenOnScanPage(rig, side, 2000);
    const QString title = ApplicationTitle();
    rig.Click("BtnScan");
    // The percentage shown in the program's title while scanning is gone again.
    EXPECT_EQ(ApplicationTitle(), title);
    const TRanges first = rig.Ranges();
    ASSERT_EQ(first.size(), 3u);
    // The run is to cover every track found.
    EXPECT_EQ(rig.Form->Settings().FromTrack, 1);
    EXPECT_EQ(rig.Form->Settings().ToTrack, 3);
    // A second, independent detector gives the silences as start and end in seconds. With tones at
    // 0-20, 23-43 and 46-66 s it should report two, at about 20-23 and 43-46 s.
    const TSilenceDetect peer = RunSilenceDetect(side, -60, 1.0, SideSeconds);
    ASSERT_EQ(peer.ExitCode, 0) << peer.Err;
    ASSERT_EQ(peer.Silences.size(), 2u);
    for (size_t i = 0; i < first.size(); ++i) {
        // A grid step is 588 samples, 44100 / 75. Range ends are inclusive, so it is the sample
        // after the end that must lie on the grid.
        EXPECT_EQ(first[i].first % 588, 0) << i;
        EXPECT_EQ((first[i].second + 1) % 588, 0) << i;
        if (i > 0) {
            // Tracks join without a hole, and the boundary must fall inside the silence between
            // the tones: track 2 has to start between about 20 and 23 s, samples 882000 to
            // 1014300.
            EXPECT_EQ(first[i].first, first[i - 1].second + 1);
            EXPECT_GE(double(first[i].first) / 44100, peer.Silences[i - 1].first) << i;
            EXPECT_LE(double(first[i].first) / 44100, peer.Silences[i - 1].second) << i;
        }
    }
    EXPECT_EQ(first.front().first, 0);
    // The last track runs to the end but for the last level window and grid step.
    EXPECT_LT(first.back().second, rig.Editor.Doc.NumSamples);
    // The document has 66 * 44100 = 2910600 samples, so the last track must end after sample
    // 2909423, which is two grid steps before the last sample.
    EXPECT_GT(first.back().second, rig.Editor.Doc.NumSamples - 1 - 2 * 588);
    EXPECT_EQ(rig.Editor.Marks.size(), 3u);
    // Polled, since the page may change some time after the click has returned.
    QTRY_COMPARE(rig.Form->ActivePage(), SourcesPage::Track);

    // The levels of the first scan are kept: a scan with another pause must not read the
    // document, so silencing it changes nothing.
    for (int64_t i = 0; i < rig.Editor.Doc.NumSamples; ++i)
        rig.Editor.Doc.Store->PutFrame(i, {});
    rig.Click("BtnPrev");
    ASSERT_EQ(rig.Form->ActivePage(), SourcesPage::Scan);
    rig.Type("sedPause", 2500);
    // Scanning again while tracks exist asks first, and the Yes must be waiting before the click.
    AnswerNextMessageBox([](QMessageBox* aBox) { aBox->button(QMessageBox::Yes)->click(); });
    rig.Click("BtnScan");
    // The reference is a new wizard that reads the untouched file with the same pause. Had the
    // first one read its silenced document again, its ranges could not be expected to agree.
    TWizardRig fresh;
    OpenOnScanPage(fresh, side, 2500);
    fresh.Click("BtnScan");
    EXPECT_EQ(rig.Ranges(), fresh.Ranges());
    // Makes sure that the comparison above was not between two empty results.
    EXPECT_EQ(fresh.Ranges().size(), 3u);
}

TEST(WizardScan, AShortLastPieceThatNoTrackCoversIsShown)
{
    TWizardRig rig;
    // Two 12 s tones and a 4 s one after 3 s pauses: the last piece is too short for a track.
    const int64_t frames = 34 * 44100;
    for (int64_t i = 0; i < frames; ++i) {
        // Whole seconds: sound fills 0-11, 15-26 and 30-33, silence the rest of the 34 s.
        const int64_t second = i / 44100;
        const bool sound = second < 12 || (second >= 15 && second < 27) || second >= 30;
        const float v = sound ? float(0.5 * std::sin(2 * M_PI * 440 * double(i) / 44100)) : 0.0f;
        rig.Editor.Doc.Store->PutFrame(i, {v, v});
    }
    // The frames are written straight to the store, so the length has to be set by hand before the
    // wizard looks at the document.
    rig.Editor.Doc.NumSamples = frames;
    rig.Form->Initialize(0, nullptr);
    rig.Click("BtnNext");
    rig.Type("sedMinTrackLen", 10);
    rig.Click("BtnScan");
    // With a minimum of 10 s the two 12 s tones become tracks and the 4 s piece does not.
    ASSERT_EQ(rig.Form->TrackCount(), 2);
    // isVisibleTo asks whether the label would show if the form did, so the answer does not depend
    // on the form being on screen.
    EXPECT_TRUE(rig.Control<QLabel>("lblUncoveredTail")->isVisibleTo(rig.Form));
    // The placeholder in the label's text must have been replaced.
    EXPECT_FALSE(rig.Control<QLabel>("lblUncoveredTail")->text().contains("<start>"));
}

// A stopped scan frees its splitter: the next scan reads the document again, and one that finds
// nothing leaves the wizard on the scan page, Next enabled.
TEST(WizardScan, StoppedScanForgetsItsLevelsAndAnEmptyResultStaysOnTheScanPage)
{
    TWizardRig rig;
    const int64_t frames = 80 * 44100;
    for (int64_t i = 0; i < frames; ++i) {
        // Each 20 s period has 17 s of tone and 3 s of silence: second 36 sounds (36 % 20 = 16),
        // second 37 does not.
        const float v = (i / 44100) % 20 < 17 ? float(0.5 * std::sin(2 * M_PI * 440 * double(i) / 44100)) : 0.0f;
        rig.Editor.Doc.Store->PutFrame(i, {v, v});
    }
    rig.Editor.Doc.NumSamples = frames;
    rig.Form->Initialize(0, nullptr);
    rig.Click("BtnNext");
    rig.Type("sedMinTrackLen", 10);
    // Due at the scan's first look at its events.
    QTimer::singleShot(0, rig.Form, [&rig] { rig.Click("BtnCancel"); });
    // The click returns when the scan has ended, and the queued Cancel runs within it.
    rig.Click("BtnScan");
    EXPECT_FALSE(rig.Form->Scanning());
    ASSERT_EQ(rig.Form->TrackCount(), 0);
    EXPECT_TRUE(rig.Form) << "Cancel during a scan stops the scan, not the wizard";
    // Cut to 5 s, shorter than a track: read again, nothing is found.
    rig.Editor.Doc.NumSamples = 5 * 44100;
    rig.Click("BtnScan");
    EXPECT_EQ(rig.Form->TrackCount(), 0);
    // A page change can come with a delay, so the test waits before it checks that none came.
    QTest::qWait(150);
    EXPECT_EQ(rig.Form->ActivePage(), SourcesPage::Scan);
    EXPECT_TRUE(rig.Control("BtnNext")->isEnabled());
    // Editing must be possible again after both the stopped and the empty scan.
    EXPECT_TRUE(rig.Editor.EditingEnabled);
}

// The scan page's three buttons show their captions equally wide (spaces appended to the
// narrower ones); the scan button keeps the one-track button's width while it offers the stop.
TEST(WizardScan, ScanButtonsCaptionsAreWidenedToTheWidest)
{
    TWizardRig rig;
    rig.MakeSilentDocument(80 * 44100);
    rig.Form->Initialize(0, nullptr);
    rig.Click("BtnNext");
    ASSERT_EQ(rig.Form->ActivePage(), SourcesPage::Scan);
    const TTxtRscAdapter& t = rig.Form->Texts();
    // Pairs of a button's name and the key of its text, which differ for two of the three.
    const std::pair<const char*, const char*> buttons[] = {
        {"BtnScan", "StartTrackScan"}, {"BtnOnlyOneTrack", "BtnOnlyOneTrack"}, {"BtnGotoEditor1", "BtnGotoEditor"}};
    const QFontMetrics metrics(rig.Control("BtnScan")->font());
    // Measured on the bare texts, before the spaces are appended.
    int widest = 0;
    for (const auto& [name, key] : buttons)
        widest = std::max(widest, metrics.horizontalAdvance(t.Text(key)));
    for (const auto& [name, key] : buttons) {
        const QString caption = rig.Control(name)->text();
        EXPECT_EQ(caption.trimmed(), t.Text(key)) << name;
        EXPECT_GE(metrics.horizontalAdvance(caption), widest) << name;
        // Padding goes in whole spaces, so a caption may exceed the widest by less than one space,
        // with one pixel allowed for rounding.
        EXPECT_LT(metrics.horizontalAdvance(caption), widest + metrics.horizontalAdvance(' ') + 1) << name;
    }
    // Filled in from inside the scan, because the stop caption is gone by the time the click
    // returns.
    QString whileScanning;
    // Due at the scan's first look at its events.
    QTimer::singleShot(0, rig.Form, [&] { whileScanning = rig.Control("BtnScan")->text(); });
    rig.Click("BtnScan");
    EXPECT_EQ(whileScanning.trimmed(), t.Text("CancelTrackScan"));
    EXPECT_GE(metrics.horizontalAdvance(whileScanning), widest);
    EXPECT_EQ(rig.Control("BtnScan")->text().trimmed(), t.Text("StartTrackScan"));
}

// The auto-play switch of the open dialog, changed there, is kept in the settings, also when the
// dialog and the file order around it are cancelled.
TEST(WizardSources, AutoPlayChangedInTheOpenDialogGoesToTheSettings)
{
    TWizardRig rig;
    rig.Form->Initialize(1, nullptr);
    // Set to false so that the box must start unticked and one click has to make the setting true.
    rig.Editor.Cfg.OpenDialogAutoPlay = false;
    bool offered = false;
    // Two modal windows are nested here. The outer handler waits for the file-order window; from
    // inside it the inner answer is arranged first, and then Add opens the file dialog, which
    // blocks until that answer rejects it.
    AnswerModalWhen([](QWidget* aWindow) { return qobject_cast<TArvTrkProSortFiles*>(aWindow) != nullptr; },
                    [&offered](QWidget* aWindow) {
                        auto* order = qobject_cast<TArvTrkProSortFiles*>(aWindow);
                        AnswerNextModal([&offered](QWidget* aDialog) {
                            auto* autoPlay = aDialog->findChild<QCheckBox*>("AutoPlayCheckBox");
                            // True only if the box exists and shows the setting's value, so the
                            // test cannot pass on a dialog that lacks it.
                            offered = autoPlay && !autoPlay->isChecked();
                            if (autoPlay)
                                autoPlay->click();
                            qobject_cast<QDialog*>(aDialog)->reject();
                        });
                        QTest::mouseClick(order->BtnAdd, Qt::LeftButton);
                        EXPECT_EQ(order->ListBox->count(), 0);
                        QTest::mouseClick(order->BtnCancel, Qt::LeftButton);
                    });
    rig.Click("BtnNext");
    EXPECT_TRUE(offered);
    EXPECT_TRUE(rig.Editor.Cfg.OpenDialogAutoPlay);
    // Cancelling the file order leaves the wizard on its first page.
    EXPECT_EQ(rig.Form->ActivePage(), SourcesPage::Welcome);
}

// The wrapper presents its loader's format and frames, under the format type it is given.
TEST(WizardSources, WrapperPassesItsLoaderThroughUnderItsOwnFormatType)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const std::string file = dir.File("tone.wav");
    // A mono tone of 0.25 s at 48000 Hz, which makes 12000 samples.
    ASSERT_EQ(SoxTone(file, 48000, 1, 0.25).ExitCode, 0);
    TWav wav;
    // The document is set up with 44100 Hz, unlike the file, so the 48000 expected below can only
    // come from the loader.
    InitWav(nullptr, wav, file, 44100, 16, true, 1, 1, true);
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(file, wav, loader), OpenOk);
    // A separate loader on the same file provides the reference, since reading through the wrapper
    // uses the first one.
    std::unique_ptr<TWavLoad> second;
    ASSERT_EQ(OpenAudioFile(file, wav, second), OpenOk);
    // The wrapper gets a plain pointer. The loader is declared before it and so is destroyed after
    // it.
    TTrackProcessorWavLoadWrapper wrapper(loader.get());
    EXPECT_EQ(wrapper.Frequency(), 48000);
    EXPECT_FALSE(wrapper.Stereo());
    EXPECT_EQ(wrapper.NumSamples(), 12000);
    EXPECT_EQ(wrapper.FormatType(), loader->FormatType());
    wrapper.SetFormatType(85);
    EXPECT_EQ(wrapper.FormatType(), 85);
    EXPECT_EQ(wrapper.Clone(), nullptr);
    std::vector<TStereoSample> ours(12000), theirs(12000);
    // Both start at sample 100 and read 5000 of the 12000, so the end of the file plays no part in
    // the comparison.
    wrapper.SetPosition(100);
    second->SetPosition(100);
    EXPECT_EQ(wrapper.ReadSamples(ours.data(), 5000), second->ReadSamples(theirs.data(), 5000));
    for (size_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(ours[i].Left, theirs[i].Left) << i;
        ASSERT_EQ(ours[i].Right, theirs[i].Right) << i;
    }
    // Without a loader the wrapper must answer with zeros.
    const TTrackProcessorWavLoadWrapper empty(nullptr);
    EXPECT_EQ(empty.NumSamples(), 0);
    EXPECT_EQ(empty.Frequency(), 0);
    FreeWav(wav);
}

TEST(WizardSources, AppendingSkipsAnUnreadableFileOnIgnore)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const std::string first = dir.File("first.wav"), bad = dir.File("bad.wav"), third = dir.File("third.wav");
    ASSERT_EQ(SoxTone(first, 44100, 2, 1.0, -6).ExitCode, 0);
    ASSERT_EQ(SoxTone(third, 44100, 2, 0.5, -12).ExitCode, 0);
    // Begins with the tag of a wave file, but what follows is plain text.
    WriteFileBytes(bad, "RIFF this is no wave file at all");
    TWizardRig rig;
    // One answer for one box: the single text checked below shows that just the bad file caused a
    // message.
    const auto texts = AnswerMessageBoxes({QMessageBox::Ignore});
    ASSERT_TRUE(rig.Form->AppendSourceFiles({first, bad, third}));
    ASSERT_EQ(texts->size(), 1);
    EXPECT_TRUE(texts->front().contains("bad.wav"));
    EXPECT_EQ(rig.Form->Settings().SourceFiles, (std::vector<std::string>{first, third}));
    // Interleaved samples of the first file followed by the third's, so frame i has its left value
    // at 2 * i and its right one at 2 * i + 1.
    std::vector<int16_t> expected = SoxSamples16(first, false);
    const std::vector<int16_t> tail = SoxSamples16(third, false);
    expected.insert(expected.end(), tail.begin(), tail.end());
    TWav& doc = rig.Editor.Doc;
    ASSERT_EQ(doc.NumSamples * 2, int64_t(expected.size()));
    // 1.0 s and 0.5 s at 44100 Hz; the skipped file leaves no gap.
    EXPECT_EQ(doc.NumSamples, 44100 + 22050);
    // Differences are counted and checked once, so that a failure does not print a line for each
    // of the 132300 values. The tolerance of 1e-4 is about three 16-bit steps of 1/32768.
    int wrong = 0;
    for (int64_t i = 0; i < doc.NumSamples; ++i) {
        const TStereoSample f = doc.Store->GetFrame(i);
        wrong += std::abs(f.Left - expected[size_t(2 * i)] / 32768.0f) > 1e-4f;
        wrong += std::abs(f.Right - expected[size_t(2 * i + 1)] / 32768.0f) > 1e-4f;
    }
    EXPECT_EQ(wrong, 0);
    // The joined document takes a name of its own, not that of a source.
    EXPECT_EQ(doc.FileName, "noname00.wav");
}

// A damaged source loads with what can be read of it, alone or appended, and a warning names it
// and says where the damage is.
TEST(WizardSources, ADamagedSourceLoadsWithAWarningThatNamesIt)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame");
    const TTempDir dir;
    const std::string first = dir.File("first.wav"), damaged = dir.File("damaged.mp3");
    ASSERT_EQ(SoxTone(first, 44100, 2, 1.0, -6).ExitCode, 0);
    ASSERT_TRUE(MakeDamagedMp3(damaged, 2.0));
    // Each way of loading gets its own rig, so the second pass starts with a new document.
    for (const bool append : {false, true}) {
        TWizardRig rig;
        const auto texts = AnswerMessageBoxes({QMessageBox::Ok});
        ASSERT_TRUE(append ? rig.Form->AppendSourceFiles({first, damaged}) : rig.Form->LoadSourceFile(damaged));
        ASSERT_EQ(texts->size(), 1) << append;
        const QString& shown = texts->front();
        EXPECT_TRUE(shown.contains(rig.Form->Texts().Text("WarnSourceDamaged"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromStdString(damaged))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(DamagedMp3Reason)) << shown.toStdString();
        // When appended, the undamaged file alone gives 44100 samples; more than that shows that
        // part of the damaged one was loaded too.
        EXPECT_GT(rig.Editor.Doc.NumSamples, append ? 44100 : 0);
    }
}

TEST(WizardTrackList, DeletingTheLastOfThreeSelectsTheNewLast)
{
    TWizardRig rig;
    rig.MakeSilentDocument(44100);
    rig.Form->Initialize(0, nullptr);
    rig.Form->SetTrackCount(3);
    // Tracks count from 1 and their ends are inclusive: 0-9999, 10000-19999 and 20000-29999.
    for (int i = 1; i <= 3; ++i)
        rig.Form->SetTrackRange(i, (i - 1) * 10000, i * 10000 - 1);
    rig.Form->GotoPage(SourcesPage::Track);
    rig.Form->SelectTrack(3);
    rig.Click("BtnTrackDelete");
    EXPECT_EQ(rig.Form->TrackCount(), 2);
    EXPECT_EQ(rig.Form->GetCurrentTrack(), 2);
    // The marks in the editor follow the track list, one for each remaining track.
    EXPECT_EQ(rig.Editor.Marks.size(), 2u);
    // The Delete key in the list does the same.
    QListWidget* list = rig.Control<QListWidget>("lboxTrackList");
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(rig.Form->TrackCount(), 1);
    EXPECT_EQ(rig.Form->GetCurrentTrack(), 1);
    // Deleting from the end leaves the first track's range as it was.
    EXPECT_EQ(rig.Ranges(), (TRanges{{0, 9999}}));
}

TEST(WizardSessionList, SessionsAreAddedOnceRemovedByKeyAndStartNamesTheMissingRecording)
{
    const TTempDir dir;
    const std::string session = dir.File("side a.ktp");
    // A session with just its ID, so that the name of the recording has to be derived from the
    // session file's.
    WriteFileBytes(session, "[Session]\nID=KTP\n");
    TWizardRig rig;
    rig.Form->Initialize(4, nullptr);
    rig.Click("BtnNext");
    ASSERT_EQ(rig.Form->ActivePage(), SourcesPage::SessionList);
    QListWidget* list = rig.Control<QListWidget>("lbxSessionList");
    // Start needs at least one session; the same is checked again once the list has been emptied.
    EXPECT_FALSE(rig.Control("BtnSessionListStart")->isEnabled());
    // The same file is picked twice. Offered proves that the dialog came up both times, so the
    // single line below means that the second pick was turned down as a duplicate.
    for (int i = 0; i < 2; ++i) {
        const auto offered = AnswerFileDialog("LoadDialog", session);
        rig.Click("BtnSessionListAdd");
        EXPECT_TRUE(offered->Offered);
    }
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), session);
    // Without a SampleFile the session's recording is the WAV file of its name beside it.
    const auto texts = AnswerMessageBoxes({QMessageBox::Ok});
    rig.Click("BtnSessionListStart");
    ASSERT_EQ(texts->size(), 1);
    EXPECT_EQ(texts->front(), QString::fromStdString(session) + "\n\n" + rig.Form->Texts().Text("ErrWaveFileNotFound") +
                                  "\n\n" + QString::fromStdString(dir.File("side a.wav")));
    // After the failed start the wizard is back on its first page with method 4 still chosen, so
    // Next leads to the session list again, where the entry is still there to be removed.
    EXPECT_EQ(rig.Form->ActivePage(), SourcesPage::Welcome);
    EXPECT_EQ(rig.Form->StartMethod(), 4);
    rig.Click("BtnNext");
    ASSERT_EQ(rig.Form->ActivePage(), SourcesPage::SessionList);
    // The Delete key acts on the current row, so one has to be set first.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(rig.Control("BtnSessionListStart")->isEnabled());
}

// A document the wizard built from appended files goes with it; the editor's own stays.
TEST(WizardClose, CloseDropsAnAppendedDocumentWithItsEditor)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const std::string a = dir.File("a.wav"), b = dir.File("b.wav");
    ASSERT_EQ(SoxTone(a, 44100, 2, 0.5).ExitCode, 0);
    ASSERT_EQ(SoxTone(b, 44100, 2, 0.5).ExitCode, 0);
    TWizardRig appended;
    appended.Form->Initialize(1, nullptr);
    ASSERT_TRUE(appended.Form->AppendSourceFiles({a, b}));
    appended.Click("BtnClose");
    // Form becomes null once the form is destroyed. That may happen after the click has returned,
    // so it is polled.
    QTRY_VERIFY(appended.Form.isNull());
    // Closed counts the requests to close the editor: one for the appended document here, none
    // below for a document the editor already had.
    EXPECT_EQ(appended.Editor.Closed, 1);

    TWizardRig own;
    own.MakeSilentDocument(44100);
    own.Form->Initialize(0, nullptr);
    own.Click("BtnClose");
    QTRY_VERIFY(own.Form.isNull());
    EXPECT_EQ(own.Editor.Closed, 0);
    // The form is gone, but the document's store must still be open for the editor.
    EXPECT_TRUE(own.Editor.Doc.Store->Opened());
}

struct TOneTrackCase {
    const char* Name;
    QMessageBox::StandardButton Answer;
    // The expected last sample of the one track, inclusive.
    int64_t Stop;
};
void PrintTo(const TOneTrackCase& c, std::ostream* os) { *os << c.Name; }
class WizardOneTrack : public testing::TestWithParam<TOneTrackCase> {};

TEST_P(WizardOneTrack, SpansTheRecordingCutToTheGridOnYes)
{
    TWizardRig rig;
    rig.MakeSilentDocument(100000);
    // 75 steps a second are 588 samples each at 44100 Hz. The 100000 samples hold 170 whole steps,
    // 170 * 588 = 99960, and 40 samples more, so the length is off the grid and the question is
    // due.
    rig.Editor.Cfg.TimeGrid = 75;
    rig.Editor.Cfg.TimeGridQuery = true;
    rig.Form->Initialize(0, nullptr);
    rig.Click("BtnNext");
    const auto texts = AnswerMessageBoxes({GetParam().Answer});
    rig.Click("BtnOnlyOneTrack");
    // Polled, as the track may be made only after the click has returned.
    QTRY_COMPARE(rig.Form->TrackCount(), 1);
    EXPECT_EQ(texts->size(), 1);
    EXPECT_EQ(rig.Ranges(), (TRanges{{0, GetParam().Stop}}));
    EXPECT_EQ(rig.Form->ActivePage(), SourcesPage::Track);
    // Unticked, the box asks again next time.
    EXPECT_TRUE(rig.Editor.Cfg.TimeGridQuery);
    EXPECT_EQ(rig.Editor.Cfg.TimeGrid, 75);
}

// Yes drops the 40 samples past the last whole step, so the track ends at 99959; No keeps them and
// it ends at 99999.
INSTANTIATE_TEST_SUITE_P(Table, WizardOneTrack,
                         testing::Values(TOneTrackCase{"YesCutsTo170GridSteps", QMessageBox::Yes, 99959},
                                         TOneTrackCase{"NoKeepsTheWholeLength", QMessageBox::No, 99999}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
