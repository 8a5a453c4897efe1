// A user takes three recordings through the batch wizard to finished track files: Tools › Track
// processor › New and the start forms open the wizard, its Add button and file dialog take the
// three files, each file's no-tracks page says how its tracks are found, one file is corrected
// from 45 to 33 1/3 rpm, the track forms get artist and title, the track scan and the run go
// through the wizard's buttons, and the files in the target folder are read back with sox's
// soxi and mid3v2.
//
// The scan's own defaults (a pause of 2 s, tracks of at least 90 s) cannot split recordings of a
// few seconds, so the scanned file's pause and minimum length are typed into its scan window;
// the other two files take a fixed number of tracks set by hand, spread evenly over the file.
#include "mainwindow/TrackProcessorJourney.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "platform/MP3Encoder.h"
#include "support/NamedChild.h"
#include "support/Patience.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchNoTracks.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchProcess.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Tones of two seconds at half scale with one second of silence between them, stereo, 16 bits.
std::string SoxTonesWithPauses(const TTempDir& aDir, const std::string& aName, int aRate, int aTones)
{
    const std::vector<std::string> format = {"-r", std::to_string(aRate), "-c", "2", "-b", "16"};
    const auto make = [&](const std::string& aFile, std::vector<std::string> aEffects) {
        std::vector<std::string> args = {"-n"};
        args.insert(args.end(), format.begin(), format.end());
        args.push_back(aFile);
        args.insert(args.end(), aEffects.begin(), aEffects.end());
        Sox(args);
    };
    const std::string pause = aDir.File(aName + "-pause.wav");
    make(pause, {"trim", "0", "1"});
    std::vector<std::string> parts;
    for (int i = 0; i < aTones; ++i) {
        const std::string tone = aDir.File(aName + "-tone" + std::to_string(i) + ".wav");
        make(tone, {"synth", "2", "sine", std::to_string(440 + 110 * i), "vol", "0.5"});
        if (i > 0)
            parts.push_back(pause);
        parts.push_back(tone);
    }
    const std::string file = aDir.File(aName + ".wav");
    parts.push_back(file);
    Sox(parts);
    return file;
}

int64_t SoxiFigure(const std::string& aFlag, const std::string& aFile)
{
    const TToolResult told = RunTool("soxi", {aFlag, aFile});
    EXPECT_EQ(told.ExitCode, 0) << aFile << ": " << told.Err;
    return told.ExitCode == 0 ? std::stoll(told.Out) : -1;
}

std::string BatchText(const char* aKey)
{
    return TTxtRscAdapter(nullptr, "arvtrackprocessorbatchwizard.txr").GetText(aKey);
}

// What one source file is to give: the artist and one title per track.
struct TSongs {
    std::string Artist;
    std::vector<std::string> Titles;
};

class BatchWizardJourney : public EditorJourney {
protected:
    // Tools › Track processor › New, "Many files in a batch", "New batch": the wizard.
    TTrackProcessorBatchWizard* OpenWizard(TMainForm& aForm)
    {
        const std::string side = dir.File("side.wav");
        Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", side, "synth", "1", "sine", "440"});
        if (!OpenWithF3(aForm, side))
            return nullptr;
        return OpenNewBatch(aForm, std::make_shared<std::vector<std::string>>());
    }
    // Add, and the files chosen together in its dialog.
    static void AddFiles(TTrackProcessorBatchWizard& aWizard, const std::vector<std::string>& aFiles)
    {
        QString typed;
        for (const std::string& file : aFiles)
            typed += "\"" + QString::fromStdString(file) + "\" ";
        auto offered = std::make_shared<bool>(false);
        AnswerNextModal([offered, typed](QWidget* aWindow) {
            auto* dialog = qobject_cast<QFileDialog*>(aWindow);
            *offered = dialog && dialog->objectName() == "BatchAddDialog";
            if (*offered)
                ChooseFileInDialog(dialog, typed.trimmed());
        });
        Click(*aWizard.BtnAdd);
        EXPECT_TRUE(*offered) << "Add opens its file dialog";
    }
    // The file's row clicked in the list: its page, once it shows.
    static TTrackProcessorBatchElement& ShowFile(TTrackProcessorBatchWizard& aWizard, int aRow)
    {
        ClickRow(*aWizard.cbBatchList, aRow);
        TTrackProcessorBatchElement& element = *aWizard.Element(aRow);
        EXPECT_TRUE(QTest::qWaitFor([&] { return element.isVisible(); }, PatienceMs)) << "page of row " << aRow;
        return element;
    }
    // On the file's no-tracks page: the choice Choice (with Count tracks where it asks), Continue.
    static void ChooseHowTracksAreFound(TTrackProcessorBatchElement& aElement,
                                        QRadioButton* TTrackProcessorBatchNoTracksForm::*aChoice, int aCount)
    {
        TTrackProcessorBatchNoTracksForm* page = aElement.NoTracksPage();
        ASSERT_NE(page, nullptr) << "a file without tracks asks how they are found";
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible() && page->isEnabled(); }, PatienceMs));
        QRadioButton& choice = *(page->*aChoice);
        Click(choice, QPoint(choice.height() / 2, choice.height() / 2));
        ASSERT_TRUE(choice.isChecked()) << choice.objectName().toStdString();
        if (page->sedNumTracks->isVisible())
            TypeOver(*page->sedNumTracks, std::to_string(aCount));
        Click(*page->BtnContinue);
        ASSERT_TRUE(QTest::qWaitFor([&] { return aElement.NumTracks() == aCount; }, PatienceMs))
            << aElement.FileName() << " has " << aElement.NumTracks() << " tracks";
    }
    // Artist and title typed into each track's form, the track chosen in the page's track list.
    static void NameTracks(TTrackProcessorBatchWizard& aWizard, TTrackProcessorBatchElement& aElement,
                           const TSongs& aSongs)
    {
        ASSERT_EQ(aElement.NumTracks(), int(aSongs.Titles.size())) << aElement.FileName();
        for (int i = 0; i < aElement.NumTracks(); ++i) {
            ClickRow(NamedChild<QListWidget>(aElement, "TrackListBox"), i);
            const TTrackProcessorBatchTrack& track = aElement.Track(i);
            ASSERT_TRUE(QTest::qWaitFor([&] { return track.isVisible(); }, PatienceMs)) << "form of track " << i + 1;
            ActivateForTyping(aWizard);
            TypeOver(*track.edArtist, aSongs.Artist);
            TypeOver(*track.edTitle, aSongs.Titles[size_t(i)]);
        }
    }
    // A window manager activates the window the user clicks into; the offscreen platform does
    // not, and a floating window shown last keeps the keys.
    static void ActivateForTyping(QWidget& aWindow)
    {
        if (QGuiApplication::focusWindow() == aWindow.windowHandle())
            return;
        aWindow.activateWindow();
        // A tool window of its own counts as active for the window; the keys would go there.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == aWindow.windowHandle(); }, PatienceMs))
            << aWindow.objectName().toStdString() << " takes the keys";
    }
    // A run started with Button, to its end panel: the total gauge's values as they came, the log,
    // and the texts of any box that asked (answered No, or OK where there is no No).
    struct TRunSeen {
        std::vector<int> Total;
        QString Log;
        std::shared_ptr<QStringList> Asked = std::make_shared<QStringList>();
    };
    static TRunSeen RunToTheEnd(TTrackProcessorBatchWizard& aWizard, QPushButton& aButton)
    {
        TRunSeen seen;
        const auto armed = std::make_shared<bool>(true);
        const auto asked = seen.Asked;
        AnswerModalWhen(
            [armed](QWidget* aW) { return *armed && qobject_cast<QMessageBox*>(aW); },
            [asked](QWidget* aW) {
                auto* box = static_cast<QMessageBox*>(aW);
                asked->append(box->text());
                Click(*(box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok)));
            });
        Click(aButton);
        *armed = false;
        // Found by name: the form declares no meta-object of its own to cast to.
        const QPointer<TTrackProcessorBatchProcessForm> run(static_cast<TTrackProcessorBatchProcessForm*>(
            aWizard.findChild<QWidget*>("TrackProcessorBatchProcessForm")));
        if (run.isNull()) {
            ADD_FAILURE() << "the run window shows; asked: " << seen.Asked->join(" | ").toStdString();
            return seen;
        }
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (run && (seen.Total.empty() || seen.Total.back() != run->TotalGauge->value()))
                seen.Total.push_back(run->TotalGauge->value());
        });
        watch.start(5);
        EXPECT_TRUE(QTest::qWaitFor([&] { return aWizard.EndOfProcessPanel->isVisible(); }, PatienceMs))
            << "the run ends; log:\n"
            << (run ? run->Memo->toPlainText().toStdString() : std::string());
        watch.stop();
        if (run) {
            seen.Total.push_back(run->TotalGauge->value());
            seen.Log = run->Memo->toPlainText();
        }
        Click(*aWizard.BtnEndOfProcess);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !aWizard.Running(); }, PatienceMs)) << "OK ends the run";
        return seen;
    }
    // The length in frames of each of the file's tracks, as the wizard hands them on to be cut.
    static std::vector<int64_t> TrackLengths(const TTrackProcessorBatchElement& aElement)
    {
        std::vector<int64_t> lengths;
        for (int i = 0; i < aElement.NumTracks(); ++i) {
            const TTrackProcessorTrackData& data = aElement.Track(i).TrackData();
            lengths.push_back(data.Stop - data.Start + 1);
        }
        return lengths;
    }
};

// The total gauge rose during the run and stands full at its end. (Each file's gauge starts
// again for every step of its job, so the total may dip between two looks; that is not asked.)
void ExpectTotalRoseToFull(const std::vector<int>& aTotal)
{
    ASSERT_FALSE(aTotal.empty());
    EXPECT_LT(aTotal.front(), aTotal.back());
    EXPECT_EQ(aTotal.back(), 100);
}

}   // namespace

TEST_F(BatchWizardJourney, ThreeRecordingsBecomeNamedTrackFilesOfTheirLengthsWithTheSpeedCorrected)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi");
    const bool mp3 = LoadMP3EncoderDll(0) && HaveTool("mid3v2");
    if (!mp3)
        std::cout << "the MP3 encoder or mid3v2 is missing: every file is written as WAV, tags go unchecked\n";
    const std::string scanned = SoxTonesWithPauses(dir, "scanned", 44100, 3);   // 8 s
    const std::string band = SoxTonesWithPauses(dir, "band", 48000, 2);         // 5 s
    const std::string record = SoxTonesWithPauses(dir, "record", 44100, 2);     // 5 s, at 45 rpm
    const std::filesystem::path target = dir.Path() / "tracks";
    std::filesystem::create_directories(target);
    const TSongs scannedSongs{"Alto", {"One", "Two", "Three"}};
    const TSongs bandSongs{"Brass Band", {"March", "Waltz"}};
    const TSongs recordSongs{"Cellist", {"Prelude", "Gigue"}};

    TMainForm form;
    TTrackProcessorBatchWizard* wizard = OpenWizard(form);
    ASSERT_NE(wizard, nullptr) << "the batch wizard shows";
    ActivateForTyping(*wizard);
    AddFiles(*wizard, {scanned, band, record});
    ASSERT_EQ(wizard->ElementCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(wizard->Ticked(row)) << "row " << row;

    // The scanned file: its tracks left to the scan, which is told of short pauses and tracks.
    TTrackProcessorBatchElement& first = ShowFile(*wizard, 0);
    ASSERT_NO_FATAL_FAILURE(
        ChooseHowTracksAreFound(first, &TTrackProcessorBatchNoTracksForm::rbNumTracksUnknownUseTrackScan, 1));
    TTrackProcessorBatchWaveFormEditor* strip = first.TrackEditor();
    ASSERT_NE(strip, nullptr) << "the track editor comes with the first track";
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->BtnTrackScanZoom->isVisible(); }, PatienceMs))
        << "the track editor and its scan button show";
    Click(*strip->BtnTrackScanZoom);
    TTrackProcessorBatchScanForm* scanWindow = strip->ScanForm();
    ASSERT_NE(scanWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanWindow->isVisible(); }, PatienceMs)) << "the scan window shows";
    ActivateForTyping(*scanWindow);
    TypeOver(*scanWindow->sedPause, "500");
    TypeOver(*scanWindow->sedMinTrackLen, "1");
    ActivateForTyping(*wizard);
    TypeOver(NamedChild<QLineEdit>(first, "edTargetDir"), target.string());

    // The band at 48 kHz: two tracks by hand, as MP3 where the encoder is at hand.
    TTrackProcessorBatchElement& second = ShowFile(*wizard, 1);
    ASSERT_NO_FATAL_FAILURE(
        ChooseHowTracksAreFound(second, &TTrackProcessorBatchNoTracksForm::rbNumTracksFixedUseTrackByHand, 2));
    ActivateForTyping(*wizard);
    if (mp3)
        ChooseInCombo(NamedChild<QComboBox>(second, "coboxAudioFormat"), "MP3 Encoder intern");
    TypeOver(NamedChild<QLineEdit>(second, "edTargetDir"), target.string());
    ASSERT_NO_FATAL_FAILURE(NameTracks(*wizard, second, bandSongs));

    // The record played at 45 rpm instead of 33 1/3: two tracks by hand, and the speed corrected.
    TTrackProcessorBatchElement& third = ShowFile(*wizard, 2);
    ASSERT_NO_FATAL_FAILURE(
        ChooseHowTracksAreFound(third, &TTrackProcessorBatchNoTracksForm::rbNumTracksFixedUseTrackByHand, 2));
    ActivateForTyping(*wizard);
    ChooseInCombo(NamedChild<QComboBox>(third, "coboxSpeed"), "45,00 --> 33,33");
    TypeOver(NamedChild<QLineEdit>(third, "edTargetDir"), target.string());
    ASSERT_NO_FATAL_FAILURE(NameTracks(*wizard, third, recordSongs));

    // The track scan finds the first file's three tones; the others keep their tracks.
    const TRunSeen scan = RunToTheEnd(*wizard, *wizard->BtnTrackScan);
    EXPECT_TRUE(scan.Asked->isEmpty()) << scan.Asked->join(" | ").toStdString();
    ExpectTotalRoseToFull(scan.Total);
    EXPECT_TRUE(scan.Log.contains(QString::fromStdString("3 " + BatchText("Tracks")))) << scan.Log.toStdString();
    ASSERT_EQ(first.NumTracks(), 3) << scan.Log.toStdString();
    EXPECT_EQ(second.NumTracks(), 2);
    EXPECT_EQ(third.NumTracks(), 2);
    ASSERT_NO_FATAL_FAILURE(NameTracks(*wizard, ShowFile(*wizard, 0), scannedSongs));

    // Start: the tracks are cut, named and saved.
    const std::vector<int64_t> scannedLengths = TrackLengths(first);
    const TRunSeen run = RunToTheEnd(*wizard, *wizard->BtnProcess);
    EXPECT_TRUE(run.Asked->isEmpty()) << run.Asked->join(" | ").toStdString();
    ExpectTotalRoseToFull(run.Total);
    EXPECT_FALSE(run.Log.contains(QString::fromStdString(BatchText("LogTxtFilesFailed")))) << run.Log.toStdString();

    // Cancel closes the wizard: the changed batch is offered for saving (not now), and the main
    // window comes back.
    const QPointer<TTrackProcessorBatchWizard> closing(wizard);
    const auto closeAsked = AnswerMessageBoxes({QMessageBox::No});
    Click(*wizard->BtnCancel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, PatienceMs)) << "the wizard goes";
    EXPECT_EQ(closeAsked->size(), 1);
    EXPECT_TRUE(form.isEnabled());

    // Every track under its name, and nothing else.
    const auto nameOf = [](const TSongs& aSongs, size_t aTrack, const char* aExtension) {
        return "0" + std::to_string(aTrack + 1) + " " + aSongs.Artist + " - " + aSongs.Titles[aTrack] + aExtension;
    };
    const char* bandExtension = mp3 ? ".mp3" : ".wav";
    std::set<std::string> expected, written;
    for (size_t t = 0; t < 3; ++t)
        expected.insert(nameOf(scannedSongs, t, ".wav"));
    for (size_t t = 0; t < 2; ++t) {
        expected.insert(nameOf(bandSongs, t, bandExtension));
        expected.insert(nameOf(recordSongs, t, ".wav"));
    }
    for (const auto& entry : std::filesystem::directory_iterator(target))
        written.insert(entry.path().filename().string());
    ASSERT_EQ(written, expected) << run.Log.toStdString();
    const auto path = [&](const std::string& aName) { return (target / aName).string(); };

    // The scan cut in the pauses: the first track ends between two and three seconds, the
    // second between five and six, and the third at the end of the recording (the detector's
    // last level window and its time grid may leave out a few hundredths of a second).
    int64_t sum = 0;
    std::vector<int64_t> ends;
    for (size_t t = 0; t < 3; ++t) {
        const std::string file = path(nameOf(scannedSongs, t, ".wav"));
        const int64_t frames = SoxiFigure("-s", file);
        EXPECT_EQ(frames, scannedLengths[t]) << file;
        sum += frames;
        ends.push_back(sum);
    }
    EXPECT_GT(ends[0], 2 * 44100);
    EXPECT_LT(ends[0], 3 * 44100);
    EXPECT_GT(ends[1], 5 * 44100);
    EXPECT_LT(ends[1], 6 * 44100);
    EXPECT_LE(ends[2], 8 * 44100);
    EXPECT_GT(ends[2], 8 * 44100 - 44100 / 20);

    // The band's halves at 48 kHz; an MP3 carries its tags and the encoder's delay and padding.
    for (size_t t = 0; t < 2; ++t) {
        const std::string file = path(nameOf(bandSongs, t, bandExtension));
        EXPECT_EQ(SoxiFigure("-r", file), 48000) << file;
        if (!mp3) {
            EXPECT_EQ(SoxiFigure("-s", file), 5 * 48000 / 2) << file;
            continue;
        }
        EXPECT_NEAR(double(SoxiFigure("-s", file)), 5 * 48000 / 2, 0.1 * 48000) << file;
        const TToolResult tags = RunTool("mid3v2", {"-l", file});
        ASSERT_EQ(tags.ExitCode, 0) << tags.Err;
        EXPECT_NE(tags.Out.find("TPE1=" + bandSongs.Artist), std::string::npos) << tags.Out;
        EXPECT_NE(tags.Out.find("TIT2=" + bandSongs.Titles[t]), std::string::npos) << tags.Out;
    }

    // The corrected record plays 59535 / 44100 times as long, still at 44.1 kHz.
    for (size_t t = 0; t < 2; ++t) {
        const std::string file = path(nameOf(recordSongs, t, ".wav"));
        EXPECT_EQ(SoxiFigure("-r", file), 44100) << file;
        const double half = 5.0 * 44100 / 2;
        EXPECT_NEAR(double(SoxiFigure("-s", file)), half * 59535 / 44100, 2) << file;
    }
}
