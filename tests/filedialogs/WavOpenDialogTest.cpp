/*
 * Selects files in the open dialog's list and checks the preview beside it: the description,
 * playing, and when the file is let go. The fixture points the dialog at a temporary folder, sends
 * sound to a device that discards it, and supplies a loading event that opens files and notes
 * their names. The preview appears some time after a selection, so a test calls Show, then Select,
 * then WaitForDescription before it touches Preview(). Tests that depend on the playing position
 * switch to the sound server before showing the dialog.
 */
#include "filedialogs/WavOpenDialog.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3v1.h"
#include "filedialogs/WavOpenDialogPlayer.h"
#include "platform/MP3Decoder.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"
#include "support/AlsaTestConfig.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QCheckBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>

namespace {

namespace fs = std::filesystem;

// The program's own way of opening a file for the preview, recording which files were asked for.
class TLoadLog {
public:
    // The returned function holds a pointer to this log, so the log must outlive the dialog that
    // calls it. The dialog may call it from a thread, which is why the names are guarded by a
    // mutex.
    TWavOpenDialogLoadEvent Event()
    {
        return [this](const std::string& aFileName, std::string& aWhy) {
            {
                // The lock covers the list alone and is released before the file is opened, so
                // Names() never waits for a load.
                const std::scoped_lock guard(m);
                names.push_back(fs::path(aFileName).filename().string());
            }
            TWav wav;
            InitWav(nullptr, wav, aFileName, 44100, 16, true, FileTypeRiff, 1, true);
            std::unique_ptr<TWavLoad> loader;
            // On failure the caller gets a null loader, with the reason in aWhy.
            if (OpenAudioFile(aFileName, wav, loader, &aWhy) != OpenOk)
                loader.reset();
            FreeWav(wav);
            return loader;
        };
    }
    std::vector<std::string> Names() const
    {
        // Returns a copy made under the lock, which stays valid while further loads are noted.
        const std::scoped_lock guard(m);
        return names;
    }

private:
    mutable std::mutex m;
    std::vector<std::string> names;
};

// How many descriptors of this process have the file open.
int OpenHandlesOf(const std::string& aFile)
{
    // Each entry in /proc/self/fd is a link to what the descriptor has open. The comparison is by
    // path text, so aFile must be absolute and without links. With the error code, a descriptor
    // that vanishes during the walk is passed over instead of throwing.
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec))
        if (fs::read_symlink(entry.path(), ec) == fs::path(aFile))
            ++count;
    return count;
}

// The first line is the file's name, which WaitForDescription relies on. Preview() must not be
// null here.
QStringList MemoLines(const TWavOpenDialog& aDialog) { return aDialog.Preview()->Memo->toPlainText().split('\n'); }

class WavOpenDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ARV_SKIP_UNLESS_TOOLS("sox");
        // The default for all tests here; those that need playing at the real rate replace it.
        sound.Use(TAlsaTestConfig::DefaultDiscards());
        dialog.setDirectory(QString::fromStdString(dir.Path().string()));
        dialog.SetOnLoadFromThread(loads.Event());
        dialog.SetLanguage(1);
    }

    // Make the files before Show, which waits for as many list entries as the folder has at that
    // moment.
    std::string Tone(const std::string& aName, double aSeconds)
    {
        const std::string file = dir.File(aName);
        const TToolResult r = SoxTone(file, 44100, 2, aSeconds);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return file;
    }

    // "listView" is the name Qt's own file dialog gives its list.
    QListView* List() const { return dialog.findChild<QListView*>("listView"); }
    // Null if the list works on another kind of model, which Show checks before anything uses it.
    QFileSystemModel* Model() const { return qobject_cast<QFileSystemModel*>(List()->model()); }

    // Shows the dialog and waits until its list holds the folder: while the folder is still
    // being read, the list may move the selection by itself.
    void Show()
    {
        dialog.show();
        ASSERT_NE(List(), nullptr);
        ASSERT_NE(Model(), nullptr);
        const QModelIndex root = Model()->index(QString::fromStdString(dir.Path().string()));
        // Counted on disk, so the wait ends when the model has read the whole folder and not just
        // its first entries.
        const int entries = int(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Model()->rowCount(root) == entries; }, PatienceMs));
        QTest::qWait(100);   // the list sorts what it has read
    }

    // Selects the file in the dialog's list, as the arrow keys or a click do.
    void Select(const std::string& aFile)
    {
        const QModelIndex index = Model()->index(QString::fromStdString(aFile));
        ASSERT_TRUE(index.isValid()) << aFile;
        List()->setCurrentIndex(index);
    }

    // Waits until the preview describes the file.
    void WaitForDescription(const std::string& aFile)
    {
        const QString name = QString::fromStdString(fs::path(aFile).filename().string());
        // The preview may not exist yet, so that is tested before its lines are read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Preview() && MemoLines(dialog).front() == name; }, PatienceMs));
    }

    // Members are destroyed from the last to the first: the dialog goes while the log its event
    // points to, the folder and the sound setup still exist.
    TAlsaTestConfig sound;
    TTempDir dir;
    TLoadLog loads;
    TWavOpenDialog dialog;
};

struct DescribeCase {
    // Serves as the test's name suffix and as part of the picture's file name, so it holds no
    // blanks or punctuation.
    const char* Name;
    int Language;
    // Makes the file in Dir; empty with Skip set when this machine cannot.
    std::function<std::string(const TTempDir& aDir, std::string& aSkip)> Make;
    std::vector<QString> Lines;   // in this order, others may lie between
    std::vector<QString> Absent;
    const char* LengthText;
};

class WavOpenDialogDescribes : public WavOpenDialogTest, public testing::WithParamInterface<DescribeCase> {};

TEST_P(WavOpenDialogDescribes, TheFileTheSelectionRestsOn)
{
    const DescribeCase& c = GetParam();
    std::string skip;
    const std::string file = c.Make(dir, skip);
    // Without a file the case is skipped with the maker's reason, before the dialog is shown.
    if (file.empty())
        GTEST_SKIP() << skip;
    dialog.SetLanguage(c.Language);
    Show();
    Select(file);
    WaitForDescription(file);
    const QStringList lines = MemoLines(dialog);
    // The search goes on behind the last match, so the order is checked and a repeated line must
    // really occur twice. In the Wav case the second empty text has to come after "PCM 16 Bit".
    qsizetype at = 0;
    for (const QString& expected : c.Lines) {
        const qsizetype found = lines.indexOf(expected, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << expected.toStdString() << "\nin:\n"
                            << lines.join('\n').toStdString();
        at = found + 1;
    }
    for (const QString& absent : c.Absent)
        EXPECT_FALSE(lines.contains(absent)) << absent.toStdString();
    EXPECT_EQ(dialog.Preview()->PlayLengthLabel->text(), c.LengthText);
    EXPECT_EQ(dialog.Preview()->PlayPosLabel->text(), "00:00");
    KeepPicture(dialog.grab(), std::string("open-dialog-") + c.Name);
}

std::string MakeWav(const TTempDir& aDir, std::string& aSkip)
{
    const std::string file = aDir.File("tone.wav");
    const TToolResult r = SoxTone(file, 44100, 2, 1.5);
    // Filled even on success, but read only when the returned path is empty.
    aSkip = r.Err;
    return r.ExitCode == 0 ? file : std::string();
}

// Both tags, as lame writes them with --add-id3v2.
std::string MakeTaggedMP3(const TTempDir& aDir, std::string& aSkip)
{
    // Decoder and encoder are checked before any file is made, so a skipped case names what is
    // missing.
    if (std::string why; !TMP3Decoder::Open(2, why)) {
        aSkip = "no MP3 decoder library: " + why;
        return {};
    }
    if (!HaveTool("lame")) {
        aSkip = "lame not installed";
        return {};
    }
    const std::string wav = aDir.File("source.wav");
    const std::string mp3 = aDir.File("song.mp3");
    if (const TToolResult r = SoxTone(wav, 44100, 2, 2.0); r.ExitCode != 0) {
        aSkip = r.Err;
        return {};
    }
    const TToolResult r =
        RunTool("lame", {"--quiet", "-b", "128", "--tt", "Preview Title", "--ta", "Preview Artist", "--tl",
                         "Preview Album", "--ty", "2024", "--tn", "7", "--add-id3v2", wav, mp3});
    // Only the MP3 stays in the folder; the tone was just the encoder's input.
    fs::remove(wav);
    aSkip = r.Err;
    return r.ExitCode == 0 ? mp3 : std::string();
}

// No loader reads it, but it carries a tag.
std::string MakeBroken(const TTempDir& aDir, std::string&)
{
    const std::string file = aDir.File("broken.wav");
    // 3000 letters with no RIFF header, so opening fails, while the ID3v1 tag saved into the file
    // can still be read.
    WriteFileBytes(file, std::string(3000, 'x'));
    TMP3ID3v1 tag;
    tag.SetTitle("Kaputt");
    tag.SetTrack(3);
    tag.SaveToFile(file);
    return file;
}

// The tone of 1.5 seconds has 1.5 x 44100 = 66150 samples, and its length is shown in whole
// seconds, so 00:01. The MP3 carries both tags, yet the ID3v1 heading must be absent because the
// ID3v2 one is shown.
INSTANTIATE_TEST_SUITE_P(Files, WavOpenDialogDescribes,
                         testing::Values(DescribeCase{"Wav",
                                                      1,
                                                      MakeWav,
                                                      {"tone.wav", "", "Audio Format:", "44100 Hz; Stereo",
                                                       "PCM 16 Bit", "", "Length:", "00:01", "66150 Samples"},
                                                      {"Error loading file"},
                                                      "00:01"},
                                         DescribeCase{"TaggedMP3ShowsOnlyItsID3v2",
                                                      1,
                                                      MakeTaggedMP3,
                                                      {"song.mp3", "Audio Format:", "44100 Hz; Stereo",
                                                       "MP3 CBR 128 kbps", "Length:", "00:02", "",
                                                       "ID3v2 Information:", "Preview Title", "Preview Artist",
                                                       "Preview Album", "2024", "Track 7"},
                                                      {"ID3v1 Information:"},
                                                      "00:02"},
                                         DescribeCase{"BrokenFileInGerman",
                                                      0,
                                                      MakeBroken,
                                                      {"broken.wav", "", "Die Datei konnte nicht geladen werden", "",
                                                       "ID3v1 Informationen:", "Kaputt", "Track 3"},
                                                      {"Audio-Format:"},
                                                      "653:00"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WavOpenDialogTest, ABrokenFileSaysWhyAndCannotPlay)
{
    std::string none;
    const std::string file = MakeBroken(dir, none);
    Show();
    Select(file);
    WaitForDescription(file);
    const QStringList lines = MemoLines(dialog);
    const qsizetype error = lines.indexOf("Error loading file");
    ASSERT_GE(error, 0);
    // Makes sure there is a line after the error before it is read.
    ASSERT_GT(lines.size(), error + 1);
    EXPECT_FALSE(lines[error + 1].isEmpty()) << "the reason follows the error";

    // Play has nothing to start: the button gives up again by itself.
    QToolButton* play = dialog.Preview()->BtnPlay;
    play->click();
    // The button goes down at the click and comes up later, when the failed start is noticed, so
    // the second check has to wait.
    EXPECT_TRUE(play->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !play->isChecked(); }, PatienceMs));
}

TEST_F(WavOpenDialogTest, OnlyTheFileTheSelectionRestsOnIsOpened)
{
    const std::string first = Tone("first.wav", 0.2);
    const std::string second = Tone("second.wav", 0.2);
    fs::create_directory(dir.Path() / "folder");
    Show();
    // No events are processed between the two selections, so the first file is never rested on and
    // must not be opened.
    Select(first);
    Select(second);
    WaitForDescription(second);
    EXPECT_EQ(loads.Names(), std::vector<std::string>{"second.wav"});

    // A folder is no file to preview: the description stays.
    Select((dir.Path() / "folder").string());
    // Nothing signals that a load did not happen, so an unwanted one is given 800 ms to show up in
    // the log.
    QTest::qWait(800);
    EXPECT_EQ(loads.Names(), std::vector<std::string>{"second.wav"});
    EXPECT_EQ(MemoLines(dialog).front().toStdString(), "second.wav");
}

TEST_F(WavOpenDialogTest, ClosingEndsThePreviewBeforeTheCallerGetsTheFile)
{
    const std::string file = Tone("long.wav", 5.0);
    // With auto play the button is already down when the description appears, so the dialog is
    // closed during a running preview.
    dialog.SetAutoPlay(true);
    Show();
    Select(file);
    WaitForDescription(file);
    ASSERT_TRUE(dialog.Preview()->BtnPlay->isChecked());
    EXPECT_EQ(OpenHandlesOf(file), 1) << "the preview's loader reads the file";
    // The handle count is taken right after done() with no wait, so the preview must have let go
    // of the file by the time the call returns. A caller can then open or replace it at once.
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(OpenHandlesOf(file), 0);
    EXPECT_EQ(dialog.Preview(), nullptr);

    // Shown again, the same file is described afresh.
    Show();
    Select(file);
    WaitForDescription(file);
    // Cancelling has to release the file just as confirming does.
    dialog.reject();
    EXPECT_EQ(OpenHandlesOf(file), 0);
}

// Through the test's sound server, which plays at the real rate.
TEST_F(WavOpenDialogTest, PlaysTheWavThroughTheSoundServer)
{
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    // Replaces the discarding device before the dialog is shown and the file selected.
    sound.Use(TAlsaTestConfig::DefaultThroughPulse());
    const std::string file = Tone("play.wav", 1.5);
    Show();
    Select(file);
    WaitForDescription(file);
    TWavOpenDialogPlayerFrame& player = *dialog.Preview();
    EXPECT_FALSE(player.BtnPlay->isChecked());

    // Ticking auto play plays the file that is shown, and unticking it leaves it playing; the
    // position comes from the device.
    dialog.AutoPlayCheckBox()->click();
    EXPECT_TRUE(player.BtnPlay->isChecked());
    dialog.AutoPlayCheckBox()->click();
    EXPECT_TRUE(player.BtnPlay->isChecked());
    // A tone of 1.5 seconds shows 00:01 during its last half second, so the label can only get
    // there if the position really advances.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.PlayPosLabel->text() == QString("00:01"); }, PatienceMs));
    // At the end the button comes up by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.BtnPlay->isChecked(); }, PatienceMs));

    // Play again starts from the beginning; confirming meanwhile ends it at once.
    player.BtnPlay->click();
    ASSERT_TRUE(player.BtnPlay->isChecked());
    // The label stood at the end of the first run, so 00:00 shows that the second one started
    // over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.PlayPosLabel->text() == QString("00:00"); }, PatienceMs));
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(OpenHandlesOf(file), 0);
}

struct GoToEndCase {
    const char* Name;
    double Seconds;
    const char* FirstShown;   // the first position other than 00:00 once playing
};

// The case's name alone, so that the test keeps one name from run to run.
void PrintTo(const GoToEndCase& c, std::ostream* os) { *os << c.Name; }

class WavOpenDialogGoToEnd : public WavOpenDialogTest, public testing::WithParamInterface<GoToEndCase> {};

TEST_P(WavOpenDialogGoToEnd, MovesWherePlayBegins)
{
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    sound.Use(TAlsaTestConfig::DefaultThroughPulse());
    const std::string file = Tone("track.wav", GetParam().Seconds);
    Show();
    Select(file);
    WaitForDescription(file);
    TWavOpenDialogPlayerFrame& player = *dialog.Preview();
    // Pressed before playing starts, so it only sets the place from which Play will begin.
    player.BtnNext->click();
    player.BtnPlay->click();
    ASSERT_TRUE(player.BtnPlay->isChecked());
    // The position only grows while playing, so the first one shown tells where play began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.PlayPosLabel->text() != "00:00"; }, PatienceMs));
    EXPECT_EQ(player.PlayPosLabel->text().toStdString(), GetParam().FirstShown);
}

// At 6.0 seconds playing begins at 6 - 3 = 3, so 00:03 comes first. A file of 2.5 seconds is
// shorter than the three-second step and starts at 0, so the first change is to 00:01.
INSTANTIATE_TEST_SUITE_P(Lengths, WavOpenDialogGoToEnd,
                         testing::Values(GoToEndCase{"LongerFileFromThreeSecondsBeforeTheEnd", 6.0, "00:03"},
                                         GoToEndCase{"ShorterFileFromTheStart", 2.5, "00:01"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
