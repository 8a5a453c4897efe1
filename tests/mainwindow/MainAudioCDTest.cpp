// The main window carries out an import wizard's choice on the simulated drive: ticked tracks into
// editors, into files through the save dialog, into the track processor, and the whole disc as
// one file; the burner command reaches a running burner.
#include "mainwindow/EditorJourney.h"

#include "audiofiles/MP3ID3v2.h"
#include "cdtools/WavLoadAspiCD.h"
#include "controls/ArvProgressBar.h"
#include "editor/WavEditorTrackProcessor.h"
#include "mainwindow/MainAudioCD.h"
#include "support/Patience.h"
#include "support/PeerInstance.h"
#include "support/SimulatedCDDrive.h"
#include "support/TxrCoverage.h"
#include "trackprocessor/ArvTrackProcessor.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>

namespace {

// The initialiser registers the text keys while the program's statics are set up, before a test
// runs. The bool has no other use than to give the call a place at namespace scope.
const bool mainAudioCDKeys = RegisterTxrKeys(
    "arvmain.txr",
    {"WarnEditCDROMOneTrack", "ErrorCreateDirectory", "ImportAudioCDROMTrack", "ImportAudioCDROMTrackToFile", "File",
     "AlreadyExist", "Overwrite", "ErrorFileSave", "PleaseSelectPathFormat", "Tracks", "of", "ImportCDSameFileName",
     "ImportCDUnreadableSectors", "ErrorCDTrackNotAvailable", "WarningTitle", "ErrorWhileLoadingFile"});

// Starts are in sectors of 588 stereo frames (44100 / 75). With the lead-out at 480 the tracks are
// 150, 180 and 150 sectors long, and the whole disc is 480 * 588 = 282240 frames.
const std::vector<int32_t> MainCdStarts{0, 150, 330};
constexpr int32_t MainCdLeadOut = 480;

const std::vector<uint8_t>& MainCdImage()
{
    // Built on the first call and kept for the later tests. SetUp makes that call after its check
    // for sox, which an initialiser at namespace scope would run ahead of.
    static const std::vector<uint8_t> image = SoxDiscImage(MainCdLeadOut);
    return image;
}

// The main window beside a simulated drive holding the sox-made disc, and the wizard's answer for
// its tracks.
class MainCdImport : public EditorJourney {
protected:
    // Puts the same image in two places: into the simulated drive, which the import reads, and
    // into disc.wav, from which TrackBySox cuts the expected samples. A failed assertion here
    // keeps the test body from running, so the tests may use drive and loader without checking
    // them.
    void SetUp() override
    {
        EditorJourney::SetUp();
        ARV_SKIP_UNLESS_TOOLS("sox");
        ASSERT_FALSE(MainCdImage().empty());
        std::vector<TSimulatedCDDrive::TTrack> tracks;
        for (const int32_t s : MainCdStarts)
            tracks.push_back({s});
        // The machine owns the drive; this pointer is for tests that change the drive later, as
        // the medium error test does.
        drive = &machine.Add({});
        drive->SetDisc(MainCdImage(), tracks);
        {
            // The inner scope closes the stream, so the whole image is on disk before sox opens
            // it.
            std::ofstream raw(dir.File("disc.raw"), std::ios::binary);
            raw.write(reinterpret_cast<const char*>(MainCdImage().data()), std::streamsize(MainCdImage().size()));
        }
        // Raw data has no header, so rate, channels, sample type and byte order must be spelled
        // out: CD audio is 44100 Hz stereo in signed 16-bit little-endian samples.
        Sox({"-t", "raw", "-r", "44100", "-c", "2", "-e", "signed-integer", "-b", "16", "-L", dir.File("disc.raw"),
             dir.File("disc.wav")});
        // Opened last, because the track list it gives to Choice comes from the disc set above.
        loader = std::make_unique<TWavLoadAspiCD>();
        ASSERT_TRUE(loader->Open("CD1"));
    }

    // Tracks (numbers from 1) ticked, named "Song n", on an album.
    TCDImportChoice Choice(TCDImportOutput aOutput, const std::vector<int>& aTracks)
    {
        // Needs the loader still in the fixture, so call this before anything invokes TakeLoader:
        // that moves the owner out and leaves the member null. Choice.Loader is a plain pointer to
        // the same object and is good only while the new owner keeps it.
        TCDImportChoice choice;
        choice.Loader = loader.get();
        choice.TakeLoader = [this]() -> std::unique_ptr<TWavLoad> { return std::move(loader); };
        choice.Output = aOutput;
        // The count of tracks on the disc, not of the ticked ones.
        choice.ListCount = loader->GetTrackCount();
        choice.AlbumTitle = "Album";
        choice.AlbumArtist = "Band";
        choice.ExtendedData = "YEAR: 1999 ID3G: 17";
        choice.Year = 1999;
        for (const int n : aTracks) {
            const TAspiCDTrackInfo info = loader->GetTrackInfo(n - 1);
            // Tracks holds the ticked tracks without gaps, while TrackNames is indexed by disc
            // number. For {1, 3}, disc track 3 is Tracks[1] but TrackNames[2].
            choice.Tracks.push_back(
                {n, info.StartFrame, info.FrameCount, "Song " + std::to_string(n), "Title " + std::to_string(n)});
            choice.TrackNames[size_t(n - 1)] = "Song " + std::to_string(n);
        }
        return choice;
    }

    // The samples of disc track N (from 1) as sox cuts them out of the image.
    TSamples TrackBySox(int aNumber)
    {
        // Sectors times 588 give frames. Track 2 runs from 150 * 588 = 88200 up to 330 * 588 =
        // 194040.
        const int64_t start = int64_t(MainCdStarts[size_t(aNumber - 1)]) * 588;
        // The last track has no following start, so it ends at the lead-out: track 3 stops before
        // 480 * 588 = 282240.
        const int64_t end =
            int64_t(size_t(aNumber) < MainCdStarts.size() ? MainCdStarts[size_t(aNumber)] : MainCdLeadOut) * 588;
        const std::string cut = dir.File("sox" + std::to_string(aNumber) + ".wav");
        Sox({dir.File("disc.wav"), cut, "trim", At(start), At(end)});
        return SoxSamples(cut);
    }

    // Declared before the loader and therefore destroyed after it, so a loader still held here
    // goes while its drive exists.
    TSimulatedCDMachine machine;
    TSimulatedCDDrive* drive = nullptr;
    std::unique_ptr<TWavLoadAspiCD> loader;
};

}   // namespace

// Ticks 1 and 3 with a gap between them, so a mix-up of list position and disc number would show
// in the name, the samples or the track tag.
TEST_F(MainCdImport, TickedTracksOpenInEditorsWithTheDiscsSamplesAndTags)
{
    TMainForm form;
    Start(form);
    TCDImportChoice choice = Choice(TCDImportOutput::Edit, {1, 3});
    form.AudioCD().ImportChoice(choice);
    TDocumentSlots& documentSlots = form.Documents().Slots();
    ASSERT_TRUE(documentSlots.EditorMode);
    std::vector<const TWavEditor*> seen;
    for (const int n : {1, 3}) {
        const TWavEditor* editor = nullptr;
        // Looks the editor up by document name, so the test doesn't depend on which slot an import
        // lands in.
        for (int s = 0; s < TDocumentSlots::Count && !editor; ++s)
            if (const TWavEditor* e = form.Documents().SlotEditor(s);
                e && e->Wav->FileName == "Song " + std::to_string(n) + ".wav")
                editor = e;
        ASSERT_NE(editor, nullptr) << "track " << n;
        const TSamples expected = TrackBySox(n);
        // The tolerance is half a step of 16-bit audio, so samples one step apart already count as
        // different; -1 means no difference was found.
        EXPECT_EQ(FirstDifference(DocumentSamples(*editor->Wav), expected, 0.5f / 32768), -1) << "track " << n;
        EXPECT_TRUE(editor->Wav->Modified);
        EXPECT_EQ(editor->Wav->ID3v2->Album(), "Album");
        EXPECT_EQ(editor->Wav->ID3v2->Title(), "Title " + std::to_string(n));
        EXPECT_EQ(editor->Wav->ID3v2->Track(), std::to_string(n));
        seen.push_back(editor);
    }
    EXPECT_NE(seen[0], seen[1]);
    // The 17 comes from the ID3G entry in the choice's ExtendedData.
    EXPECT_EQ(form.AudioCD().Genre(), 17);
}

// A track the disc ends inside is a failure, not a shorter document: its editor is closed and an
// error box names it, while the track imported before it stays.
TEST_F(MainCdImport, ATrackThatRunsPastTheDiscIsNotImportedAndSaysSo)
{
    TMainForm form;
    Start(form);
    TCDImportChoice choice = Choice(TCDImportOutput::Edit, {1, 3});
    // Asks for 5880 frames beyond the lead-out. This must be the last track: a longer track 1
    // would simply read on into track 2.
    choice.Tracks.back().FrameCount += 10 * 588;
    // Set up before the import, because ImportChoice doesn't return while a message box waits for
    // its answer.
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    form.AudioCD().ImportChoice(choice);
    ASSERT_EQ(boxes->size(), 1);
    EXPECT_TRUE(boxes->front().contains("Song 3")) << boxes->front().toStdString();
    EXPECT_TRUE(boxes->front().contains("ended after")) << boxes->front().toStdString();
    std::vector<std::string> names;
    for (int s = 0; s < TDocumentSlots::Count; ++s)
        if (const TWavEditor* e = form.Documents().SlotEditor(s))
            names.push_back(e->Wav->FileName);
    EXPECT_EQ(names, std::vector<std::string>{"Song 1.wav"});
}

// The document covers the whole disc, unticked track 2 included, and the ticks become ranges
// within it. The ranges are checked only after Next has been clicked, when the processor holds its
// two tracks.
TEST_F(MainCdImport, TheTrackProcessorGetsTheTicksFramesAndNamesOverTheWholeDisc)
{
    TMainForm form;
    Start(form);
    TCDImportChoice choice = Choice(TCDImportOutput::TrackProcessor, {1, 3});
    ASSERT_TRUE(form.AudioCD().ImportCDToTrackProcessor(choice, false));
    TWavEditor* editor = form.Documents().SlotEditor(form.Documents().Slots().Current);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->TrackProcessorMode().Open(); }, PatienceMs));
    const TWav& wav = *editor->Wav;
    EXPECT_EQ(wav.FileName, "CDROM: Album");
    EXPECT_EQ(wav.NumSamples, int64_t(MainCdLeadOut) * 588);
    // The document reads the disc: the third track's first frames are the image's.
    const TSamples third = TrackBySox(3);
    // 330 * 588 = 194040, the frame at which TrackBySox(3) begins its cut.
    const int64_t start3 = int64_t(MainCdStarts[2]) * 588;
    for (int64_t i = 0; i < 1000; ++i) {
        const TStereoSample f = wav.Store->GetFrame(start3 + i);
        ASSERT_NEAR(f.Left, third[size_t(i) * 2], 0.5f / 32768) << i;
        ASSERT_NEAR(f.Right, third[size_t(i) * 2 + 1], 0.5f / 32768) << i;
    }
    TTrackProcessorForm* processor = editor->TrackProcessorMode().Processor();
    ASSERT_NE(processor, nullptr);
    auto* next = processor->findChild<QPushButton*>("BtnNext");
    ASSERT_NE(next, nullptr);
    Click(*next);
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->TrackCount() == 2; }, PatienceMs));
    // The processor numbers its tracks without gaps, so its track 2 is disc track 3.
    const struct {
        int Number;
        int Disc;
    } expected[] = {{1, 1}, {2, 3}};
    for (const auto& e : expected) {
        int64_t start = -1, stop = -1;
        processor->GetTrackRange(e.Number, start, stop);
        // Reads through the plain pointer after the import, so the loader must still be alive at
        // this point.
        const TAspiCDTrackInfo info = choice.Loader->GetTrackInfo(e.Disc - 1);
        EXPECT_EQ(start, info.StartFrame);
        // The stop is the last frame inside the track. Disc track 1 has 88200 frames and runs from
        // 0 to 88199.
        EXPECT_EQ(stop, info.StartFrame + info.FrameCount - 1);
        EXPECT_EQ(processor->Tracks().Track(e.Number)->OutputFileName, "Song " + std::to_string(e.Disc));
    }
}

// The user changes their mind while the second ticked track is read: Cancel on the progress
// window, clicked with the mouse, ends the import. The track read before stays as the disc has it,
// the half-read one's editor goes without a question, and nothing says the import failed.
TEST_F(MainCdImport, CancelOnTheProgressWindowKeepsTheTracksReadAndDropsTheOneBeingRead)
{
    TMainForm form;
    Start(form);
    TCDImportChoice choice = Choice(TCDImportOutput::Edit, {1, 3});
    const auto editorNames = [&form] {
        std::vector<std::string> names;
        for (int s = 0; s < TDocumentSlots::Count; ++s)
            if (const TWavEditor* e = form.Documents().SlotEditor(s))
                names.push_back(e->Wav->FileName);
        return names;
    };
    // No box is expected. The answer stands ready so that a wrong one is recorded and closed
    // instead of holding the test.
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    // The import reads on the window thread and lets events through as it reports: the hand
    // moves in between, once the second track's editor and the progress window are up.
    bool clicked = false;
    // With an interval of 0 it fires each time the import lets events through.
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        const std::vector<std::string> names = editorNames();
        // One click is enough, and one made before Song 3 has its editor would cancel during the
        // first track.
        if (clicked || std::find(names.begin(), names.end(), "Song 3.wav") == names.end())
            return;
        const auto windows = form.findChildren<TProgressBarForm*>();
        // Hidden progress windows are found as children too, so visibility decides which one to
        // use.
        const auto shown = std::find_if(windows.begin(), windows.end(), [](auto* p) { return p->isVisible(); });
        if (shown == windows.end())
            return;
        auto* cancel = (*shown)->findChild<QAbstractButton*>(QStringLiteral("BtnCancel"));
        // A failure here leaves only the lambda. The clicked flag then stays false, and the check
        // after the import ends the test.
        ASSERT_NE(cancel, nullptr);
        Click(*cancel);
        clicked = true;
    });
    hand.start(0);
    form.AudioCD().ImportChoice(choice);
    hand.stop();
    ASSERT_TRUE(clicked) << "the second track showed its progress window";

    // Waits, since the dropped editor may still be open when ImportChoice returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editorNames() == std::vector<std::string>{"Song 1.wav"}; }, PatienceMs))
        << editorNames().size() << " editors are open";
    EXPECT_TRUE(boxes->empty()) << "a cancelled import reports nothing: " << boxes->join(" | ").toStdString();
    // Withdraws the answer that was not used.
    DropModalAnswers();
    const auto windows = form.findChildren<TProgressBarForm*>();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](auto* p) { return p->isVisible(); }))
        << "the progress window is gone";
    for (int s = 0; s < TDocumentSlots::Count; ++s) {
        if (const TWavEditor* e = form.Documents().SlotEditor(s)) {
            EXPECT_EQ(FirstDifference(DocumentSamples(*e->Wav), TrackBySox(1), 0.5f / 32768), -1);
        }
    }
}

TEST_F(MainCdImport, FileModeRefusesTwoTracksWithOneNameAndWritesTheOthersAsTheDiscHasThem)
{
    TMainForm form;
    Start(form);
    // Two tracks that would write one file: refused before anything is written, naming both.
    TCDImportChoice twins = Choice(TCDImportOutput::File, {1, 2});
    twins.Tracks[1].FileName = twins.Tracks[0].FileName;
    // Only the folder of this name counts: the files written below are named after their tracks,
    // and any.wav is not among them.
    const std::string target = dir.File("out/any.wav");
    std::filesystem::create_directories(dir.File("out"));
    AnswerFileDialog("WavSaveDialog", target);
    const auto refused = AnswerMessageBoxes({QMessageBox::Ok});
    form.AudioCD().ImportChoice(twins);
    ASSERT_EQ(refused->size(), 1);
    EXPECT_TRUE(refused->front().contains("1: Song 1.wav") && refused->front().contains("2: Song 1.wav"))
        << refused->front().toStdString();
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("out")));

    TCDImportChoice choice = Choice(TCDImportOutput::File, {2, 3});
    // The test creates only "out", so the import has to make this folder itself.
    choice.SubDirectory = "Album/";
    AnswerFileDialog("WavSaveDialog", target);
    form.AudioCD().ImportChoice(choice);
    for (const int n : {2, 3}) {
        const std::string file = dir.File("out/Album/Song " + std::to_string(n) + ".wav");
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(FirstDifference(SoxSamples(file), TrackBySox(n), 0.5f / 32768), -1) << n;
    }
    // The default of 0 differs from the expected 1, so a missing entry fails as well.
    EXPECT_EQ(ReadIntFromFile(ConfigFileName(), "MainForm", "CDImportFileType", 0), 1);
}

TEST_F(MainCdImport, AMediumErrorIsReportedWithItsTrackAtTheEnd)
{
    // Sector 335 lies five sectors into track 3, which starts at 330, so track 1 reads without
    // error.
    drive->InjectRead(MainCdStarts[2] + 5, MainCdStarts[2] + 6, TSimulatedCDDrive::TFault::MediumError);
    TMainForm form;
    Start(form);
    TCDImportChoice choice = Choice(TCDImportOutput::File, {1, 3});
    std::filesystem::create_directories(dir.File("out"));
    AnswerFileDialog("WavSaveDialog", dir.File("out/x.wav"));
    const auto report = AnswerMessageBoxes({QMessageBox::Ok});
    form.AudioCD().ImportChoice(choice);
    ASSERT_EQ(report->size(), 1);
    // The report gives the disc number in two digits, 03, although this is the second ticked
    // track.
    EXPECT_TRUE(report->front().contains("03 Song 3: ")) << report->front().toStdString();
    EXPECT_FALSE(report->front().contains("Song 1")) << report->front().toStdString();
    // The files are there all the same: the sectors read as silence.
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/Song 1.wav")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/Song 3.wav")));
}

TEST_F(MainCdImport, TheWholeDiscAsOneFileEqualsTheImage)
{
    TMainForm form;
    Start(form);
    TCDImportChoice choice = Choice(TCDImportOutput::SaveAsOneTrack, {});
    // With no tracks ticked, this flag and the output kind alone select what is written.
    choice.WholeDisc = true;
    AnswerFileDialog("WavSaveDialog", dir.File("whole.wav"));
    form.AudioCD().ImportChoice(choice);
    EXPECT_EQ(FirstDifference(SoxSamples(dir.File("whole.wav")), SoxSamples(dir.File("disc.wav")), 0.5f / 32768), -1);
}

TEST_F(MainCdImport, TheBurnerButtonBringsARunningBurnerToTheFront)
{
    std::atomic<int> activations = 0, others = 0;
    // Declared after the counters its callback refers to, so it is destroyed before them.
    const TPeer burner("AurivestraCDBurnerMainWindow", [&](const std::string& aRequest) {
        // The conditional picks the counter itself, so a request other than ACTIVATE is counted
        // apart and fails the last check.
        ++(aRequest == "ACTIVATE" ? activations : others);
        return std::string("ok");
    });
    TMainForm form;
    Start(form);
    auto* button = form.findChild<TVclxToolBarButton*>("BtnCDBurn");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    // A button with no visible part would give the mouse nothing to hit, so this fails first and
    // prints the size.
    ASSERT_FALSE(Visible(*button).isEmpty()) << button->width() << " x " << button->height();
    Click(*button);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(others, 0);
}
