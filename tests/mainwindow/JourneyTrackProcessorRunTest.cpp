// A user takes a record side through the track processor to finished track files: the editor's
// track-processor button, the scan with its settings typed in, final scaling without filters, the
// target folder and format, a name pattern and a title per track, the run with its log; the files
// are then read back with the outside tools.
#include "mainwindow/TrackProcessorJourney.h"

#include "audiofiles/CdBurnerLink.h"
#include "controls/TxtRscAdapter.h"
#include "editor/WavEditorTrackProcessor.h"
#include "foundation/ArvCfg.h"
#include "platform/MP3Encoder.h"
#include "support/Patience.h"
#include "support/PeerInstance.h"
#include "support/Python.h"
#include "trackprocessor/ArvTrackProcessor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using TRunPage = TTrackProcessorPageIndex;

// Three tones of 6 s, 2 s of silence between them, at half scale.
std::string SoxRecordSide(const TTempDir& aDir)
{
    const std::vector<std::string> rate = {"-r", "44100", "-c", "2", "-b", "16"};
    std::vector<std::string> parts;
    for (const char* tone : {"440", "550", "660"}) {
        const std::string file = aDir.File(std::string("tone") + tone + ".wav");
        std::vector<std::string> args = {"-n"};
        args.insert(args.end(), rate.begin(), rate.end());
        args.insert(args.end(), {file, "synth", "6", "sine", tone, "vol", "0.5"});
        Sox(args);
        parts.push_back(file);
    }
    const std::string pause = aDir.File("pause.wav");
    std::vector<std::string> silence = {"-n"};
    silence.insert(silence.end(), rate.begin(), rate.end());
    silence.insert(silence.end(), {pause, "trim", "0", "2"});
    Sox(silence);
    const std::string side = aDir.File("side.wav");
    Sox({parts[0], pause, parts[1], pause, parts[2], side});
    return side;
}

// The figure a sox stats line Label shows for both channels together.
double StatsFigure(const std::string& aStats, const std::string& aLabel)
{
    const size_t at = aStats.find(aLabel);
    if (at == std::string::npos)
        return 1e9;
    return std::stod(aStats.substr(at + aLabel.size()));
}

class TrackProcessorRunJourney : public EditorJourney {
protected:
    template <typename T>
    T& Find(const char* aName)
    {
        T* found = processor->findChild<T*>(aName);
        EXPECT_NE(found, nullptr) << aName;
        return *found;
    }
    // Next clicked until the page Page shows.
    void NextUntil(TRunPage aPage)
    {
        auto& next = Find<QPushButton>("BtnNext");
        for (int step = 0; processor->ActivePage() != aPage; ++step) {
            ASSERT_LT(step, 12) << "page " << int(aPage) << " comes";
            ASSERT_TRUE(QTest::qWaitFor([&] { return next.isEnabled(); }, PatienceMs))
                << "Next waits on page " << int(processor->ActivePage());
            const TRunPage before = processor->ActivePage();
            Click(next);
            ASSERT_TRUE(QTest::qWaitFor([&] { return processor->ActivePage() != before; }, PatienceMs))
                << "Next leaves page " << int(before);
        }
    }
    // File opened with F3, and the editor's track-processor button docking the processor; the
    // editor, or null (after a failure) when the processor did not show.
    TWavEditor* OpenProcessor(TMainForm& aForm, const std::string& aFile)
    {
        TWavEditor* editor = OpenWithF3(aForm, aFile);
        if (!editor)
            return nullptr;
        ScrollIntoView(*qobject_cast<QScrollArea*>(editor->ui.EditControlPanel), *editor->ui.BtnTrackMode);
        Click(*editor->ui.BtnTrackMode);
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->TrackProcessorMode().Open(); }, PatienceMs));
        processor = editor->TrackProcessorMode().Processor();
        const bool shown = processor && QTest::qWaitFor([&] { return processor->isVisible(); }, 2000);
        EXPECT_TRUE(shown) << "the processor shows";
        return shown ? editor : nullptr;
    }
    void ChooseTrack(int aNumber)
    {
        auto& list = Find<QListWidget>("lboxTrackList");
        ASSERT_TRUE(QTest::qWaitFor([&] { return list.isVisible() && list.count() >= aNumber; }, PatienceMs));
        QListWidgetItem* row = list.item(aNumber - 1);
        list.scrollToItem(row);
        Click(*list.viewport(), list.visualItemRect(row).center());
        ASSERT_EQ(processor->GetCurrentTrack(), aNumber);
    }
    // The side opened in the processor, and the scan with a short minimum length and a pause of
    // one second typed in, to its three tracks; the side's editor is kept in Scanned.
    void ScanSideInTheProcessor(TMainForm& aForm, const std::string& aSide)
    {
        Scanned = OpenProcessor(aForm, aSide);
        ASSERT_NE(Scanned, nullptr);
        NextUntil(TRunPage::Scan);
        TypeOver(Find<QSpinBox>("sedPause"), "1000");
        TypeOver(Find<QSpinBox>("sedMinTrackLen"), "3");
        EXPECT_EQ(Find<QSpinBox>("sedPause").value(), 1000);
        EXPECT_EQ(Find<QSpinBox>("sedMinTrackLen").value(), 3);
        Click(Find<QPushButton>("BtnScan"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !processor->Scanning() && processor->TrackCount() == 3; }, PatienceMs))
            << "three tracks, found " << processor->TrackCount();
    }
    TTrackProcessorForm* processor = nullptr;
    TWavEditor* Scanned = nullptr;
};

}   // namespace

TEST_F(TrackProcessorRunJourney, ARecordSideBecomesOneScaledTaggedFilePerTrackWithTheLog)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "ffprobe");
    const std::string side = SoxRecordSide(dir);
    const std::filesystem::path target = dir.Path() / "tracks";
    std::filesystem::create_directories(target);
    const bool mp3 = LoadMP3EncoderDll(0);

    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(ScanSideInTheProcessor(form, side));

    // Options for every track: final scaling at 95 %, no filters.
    NextUntil(TRunPage::Params);
    SetTicked(Find<QCheckBox>("cbOptionsToAllTracks"), true);
    SetTicked(Find<QCheckBox>("cbVolFinal"), true);
    TypeOver(Find<QWidget>("sedVolFinal"), "95");
    SetTicked(Find<QCheckBox>("cbUseFilters"), false);

    // The target folder typed in, MP3 where the encoder is at hand.
    NextUntil(TRunPage::Target);
    TypeOver(Find<QLineEdit>("edTargetDir"), target.string());
    ChooseInCombo(Find<QComboBox>("cboxFormat"), mp3 ? "MP3 Encoder intern" : "WAV PCM RIFF");

    // A name pattern and a title for each track.
    NextUntil(TRunPage::SongInfo);
    const std::vector<std::string> titles = {"Morning", "Noon", "Evening"};
    for (int track = 1; track <= 3; ++track) {
        ChooseTrack(track);
        if (mp3)
            SetTicked(Find<QCheckBox>("cbSongInfoID3v2"), true);
        TypeOver(Find<QLineEdit>("edSongInfoFileName"), "%N - %T");
        if (mp3)
            TypeOver(Find<QLineEdit>("edSonginfoTitle"), titles[size_t(track - 1)]);
    }
    SetTicked(Find<QCheckBox>("cbSongInfoUseTrackNr"), true);

    // The preparation asks whether to keep the session first: not now.
    NextUntil(TRunPage::Prepare);
    auto asked = std::make_shared<bool>(false);
    AnswerNextMessageBox([asked](QMessageBox* aBox) {
        *asked = true;
        Click(*aBox->button(QMessageBox::No));
    });
    NextUntil(TRunPage::ReadyForStart);
    EXPECT_TRUE(*asked);
    const QString targets = Find<QPlainTextEdit>("TargetFileMemo").toPlainText();
    const std::string extension = mp3 ? ".mp3" : ".wav";
    std::vector<std::string> names;
    for (int track = 1; track <= 3; ++track) {
        // Without tags the title is empty, and the name's trailing blank goes.
        const std::string number = "000" + std::to_string(track);
        names.push_back(number + (mp3 ? " - " + titles[size_t(track - 1)] : std::string(" -")) + extension);
        EXPECT_TRUE(targets.contains(QString::fromStdString(names.back()))) << targets.toStdString();
    }

    // The tracks as they are cut, after any move onto the time grid.
    std::vector<int64_t> lengths;
    for (int track = 1; track <= 3; ++track) {
        int64_t start = 0, stop = 0;
        processor->GetTrackRange(track, start, stop);
        lengths.push_back(stop - start + 1);   // Stop is the last frame
    }
    NextUntil(TRunPage::Process);
    SetTicked(Find<QCheckBox>("cbLogFile"), true);
    Click(Find<QPushButton>("BtnProcess"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->ActivePage() == TRunPage::Done; }, PatienceMs))
        << Find<QPlainTextEdit>("StatusMemo").toPlainText().toStdString();

    for (size_t i = 0; i < names.size(); ++i) {
        const std::string file = (target / names[i]).string();
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        const TToolResult probe =
            RunTool("ffprobe", {"-v", "error", "-show_entries", "format=duration:format_tags=title", "-of",
                                "default=noprint_wrappers=1", file});
        ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
        const double seconds = StatsFigure(probe.Out, "duration=");
        // An MP3 carries the encoder's delay and padding on top of the track.
        EXPECT_NEAR(seconds, double(lengths[i]) / 44100.0, mp3 ? 0.1 : 0.001) << names[i];
        if (mp3) {
            EXPECT_NE(probe.Out.find("TAG:title=" + titles[i]), std::string::npos) << probe.Out;
        }
        const TToolResult stats = RunTool("sox", {file, "-n", "stats"});
        ASSERT_EQ(stats.ExitCode, 0) << stats.Err;
        // 95 % is -0.45 dBFS; lossy coding takes up to half a decibel off a pure tone's peak.
        EXPECT_NEAR(StatsFigure(stats.Err, "Pk lev dB"), -0.45, mp3 ? 0.5 : 0.05) << stats.Err;
    }
    size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target))
        written += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(written, names.size()) << "one file per track and nothing else";
    const std::string log = ReadFileBytes(cfg.PathSave + "Aurivestra.log");
    EXPECT_NE(log.find("LOGFILE"), std::string::npos);
    const std::string done = TTxtRscAdapter(nullptr, "arvtrackprocessor.txr").GetText("done");
    EXPECT_NE(log.find(done), std::string::npos) << "the log ends the run " << done << ":\n" << log;
}

// A user saves the session of a scanned side on the preparation page, closes the processor, and
// takes the session up again from Tools › Track processor › New with "load a saved session": the
// new editor holds the recording again, with the same tracks and options.
TEST_F(TrackProcessorRunJourney, ASavedSessionIsTakenUpAgainFromTheToolsMenu)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string side = SoxRecordSide(dir);
    const std::string session = dir.File("evening.ktp");

    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(ScanSideInTheProcessor(form, side));
    TWavEditor* const first = Scanned;
    NextUntil(TRunPage::Params);
    SetTicked(Find<QCheckBox>("cbOptionsToAllTracks"), true);
    SetTicked(Find<QCheckBox>("cbUseFilters"), false);
    std::vector<std::pair<int64_t, int64_t>> ranges(3);
    for (int track = 1; track <= 3; ++track)
        processor->GetTrackRange(track, ranges[size_t(track - 1)].first, ranges[size_t(track - 1)].second);

    NextUntil(TRunPage::Prepare);
    const auto offered = AnswerFileDialog("SessionSaveDialog", session);
    Click(Find<QPushButton>("BtnSaveSession"));
    ASSERT_TRUE(offered->Offered);
    ASSERT_TRUE(std::filesystem::exists(session));
    EXPECT_EQ(Find<QPushButton>("BtnSaveSession").property("Tag").toInt(), 1);
    Click(Find<QPushButton>("BtnClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->TrackProcessorMode().Open(); }, PatienceMs))
        << "a saved session closes unasked";

    // Tools › Track processor › New: one recording, then "load a saved session".
    for (const auto& [name, choice] : {std::pair{"TrackProcessorWelcome", 1}, std::pair{"TrackProcessorWelcome2", 2}})
        AnswerModalWhen(
            [name](QWidget* aWindow) { return aWindow->objectName() == name; },
            [choice](QWidget* aWindow) { Click(*aWindow->findChild<QWidget*>(QString("BitBtn%1").arg(choice))); });
    AnswerModalWhen([](QWidget* aWindow) { return aWindow->objectName() == "SessionLoadDialog"; },
                    [session](QWidget* aWindow) {
                        ChooseFileInDialog(static_cast<QFileDialog*>(aWindow), QString::fromStdString(session));
                    });
    TWavEditor* editor = NewProcessorEditor(form, first);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->TrackProcessorMode().TrackStartMethod, 2);
    processor = editor->TrackProcessorMode().Processor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->ActivePage() == TRunPage::Track; }, PatienceMs))
        << "Next presses itself and the session is loaded";
    EXPECT_EQ(editor->Wav->NumSamples, first->Wav->NumSamples);
    ASSERT_EQ(processor->TrackCount(), 3);
    for (int track = 1; track <= 3; ++track) {
        std::pair<int64_t, int64_t> range;
        processor->GetTrackRange(track, range.first, range.second);
        EXPECT_EQ(range, ranges[size_t(track - 1)]) << "track " << track;
        EXPECT_FALSE(processor->Tracks().Track(track)->Options.UseFilters);
    }
    EXPECT_EQ(processor->Caption().toStdString(), session);
    EXPECT_FALSE(processor->Modified());
    // However often the editors' titles changed, the main window names the maximised one once.
    ASSERT_TRUE(editor->isMaximized());
    EXPECT_EQ(form.windowTitle().toStdString(), "Aurivestra - [" + editor->windowTitle().toStdString() + "]");
}

// The same side for a CD and the player: the burner, running on its socket, lists its drive and
// speeds, the burn list is saved where the user chooses, the tracks go into a new song list, and
// the run, starting the burn by itself, first asks about the disc and at its end hands the saved
// list to the burner.
TEST_F(TrackProcessorRunJourney, TheTracksGoIntoABurnListASongListAndToTheBurner)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string side = SoxRecordSide(dir);
    const std::filesystem::path target = dir.Path() / "cd";
    std::filesystem::create_directories(target);
    const std::string burnList = dir.File("evening.kcd");
    std::mutex m;
    std::vector<std::vector<std::string>> commands;
    const TPeer burner("AurivestraCDBurnerMainWindow", [&](const std::string& aRequest) {
        const std::optional<std::vector<std::string>> request = CdBurnerRequestArguments(aRequest);
        if (!request)
            return std::string("ok");
        const std::vector<std::string>& args = *request;
        const std::map<std::string, std::string> answers{{"-devicelist", "0,0,0 CD WRITER\n"},
                                                         {"-speedlist", "8x\n24x\n"},
                                                         {"-time", "79:59.00\n"},
                                                         {"-disk", "1\n"},
                                                         {"-empty", "1\n"}};
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (const auto answer = answers.find(args[i]); answer != answers.end()) {
                WriteFileBytes(args[i + 1] + ".part", answer->second);
                std::filesystem::rename(args[i + 1] + ".part", args[i + 1]);
            }
        }
        const std::scoped_lock lock(m);
        commands.push_back(args);
        return std::string("ok");
    });

    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(ScanSideInTheProcessor(form, side));
    NextUntil(TRunPage::Params);
    SetTicked(Find<QCheckBox>("cbOptionsToAllTracks"), true);
    SetTicked(Find<QCheckBox>("cbUseFilters"), false);
    NextUntil(TRunPage::Target);
    TypeOver(Find<QLineEdit>("edTargetDir"), target.string());

    NextUntil(TRunPage::Prepare);
    SetTicked(Find<QCheckBox>("cbCDBurn"), true);
    EXPECT_EQ(Find<QComboBox>("cbxCDBurnDrive").currentText(), "0,0,0 CD WRITER");
    EXPECT_EQ(Find<QComboBox>("cbxCDBurnSpeed").currentText(), "24x");
    const auto saved = AnswerFileDialog("CDBurnListSaveDialog", burnList);
    Click(Find<QPushButton>("BtnCDBurnExport"));
    EXPECT_TRUE(saved->Offered);
    const std::string track1 = (target / "track0001.wav").string(), track3 = (target / "track0003.wav").string();
    EXPECT_EQ(PythonIniValues(burnList, {"Track01/File", "Track03/File", "Track04/File"}),
              (std::vector<std::string>{track1, track3, "<none>"}));

    AnswerModalWhen([](QWidget* aWindow) { return aWindow->objectName() == "TrackProcessorExportSongListForm"; },
                    [](QWidget* aWindow) {
                        AnswerModalWhen([](QWidget* aQuery) { return qobject_cast<QInputDialog*>(aQuery) != nullptr; },
                                        [](QWidget* aQuery) {
                                            QLineEdit* name = aQuery->findChild<QLineEdit*>();
                                            ASSERT_NE(name, nullptr);
                                            QTest::keyClicks(name, "Evening [Set]");
                                            QTest::keyClick(name, Qt::Key_Return);
                                        });
                        Click(*aWindow->findChild<QPushButton*>("BtnNew"));
                    });
    Click(Find<QPushButton>("BtnSongListExport"));
    EXPECT_EQ(PythonIniValues(SongListFileName(), {"Evening Set/_001", "Evening Set/_003"}),
              (std::vector<std::string>{track1, track3}));

    AnswerNextMessageBox([](QMessageBox* aBox) { Click(*aBox->button(QMessageBox::No)); });
    NextUntil(TRunPage::Process);
    Click(Find<QPushButton>("BtnProcess"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->ActivePage() == TRunPage::Done; }, PatienceMs));
    EXPECT_TRUE(std::filesystem::exists(track3));
    const std::scoped_lock lock(m);
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[commands.size() - 2][2], "-time") << "the disc was asked about before the run";
    EXPECT_EQ(commands.back(), (std::vector<std::string>{"-nosplash", "-device", "0,0,0 CD WRITER", "-speed", "24",
                                                         "-autostart", burnList}));
}
