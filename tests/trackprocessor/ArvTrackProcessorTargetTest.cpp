/*
 * Drives the target page of the track processor through a fake host: clicks and keystrokes go to
 * the page's own widgets, and the checks read the host's session, its modified flag and its count
 * of burn list marks. The page reads and writes the session that the host holds, so a test that
 * changes the session directly has the page show it again before going on. The table of output
 * modes runs one test body over seven combinations of mode and format box. The constants at the
 * top register the page's text keys and its window while the program starts up.
 */
#include "trackprocessor/ArvTrackProcessorTarget.h"

#include "FakeTrackProcessorHost.h"
#include "audiofiles/ArvPluginManager.h"
#include "foundation/ArvCfgKeys.h"
#include "support/ModalAnswers.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Only the initialiser matters: it registers the keys during static initialisation, before a test
// runs.
const bool targetKeys = RegisterTxrKeys(
    "arvtrackprocessor.txr", {"tsTarget", "PathHistory", "SynonymSavePath", "SynonymLoadPath", "SynonymRecorderPath"});
const bool targetWindow = RegisterTxrWindow(
    "TTrackProcessorTargetPage", [] { return std::make_unique<TFakeHostedPage<TTrackProcessorTargetPage>>(); });

class TpTargetPage : public TFakeHostPageTest<TTrackProcessorTargetPage> {
protected:
    // Reads what the user sees, not what the session holds. The tests compare the two separately,
    // since typing reaches them at different moments.
    std::string Field() const { return Find<QLineEdit>("edTargetDir")->text().toStdString(); }
};

TEST(TpTargetFolderText, TrimmedWithOneSlash)
{
    EXPECT_EQ(TargetFolderText(""), "");
    // Blanks alone must stay empty. A slash added after trimming would turn them into the root
    // folder.
    EXPECT_EQ(TargetFolderText("   "), "");
    // Trimming touches the ends only; the blank inside "side a" belongs to the folder name.
    EXPECT_EQ(TargetFolderText(" /music/side a "), "/music/side a/");
    EXPECT_EQ(TargetFolderText("/music/"), "/music/");
}

// The default button takes the configured save folder; the session counts as changed only when
// the folder really changed, and names that differ in case are different folders here.
TEST_F(TpTargetPage, DefaultButtonTakesTheSaveFolder)
{
    // Given without a closing slash, so the checks below also show that the page adds one.
    host.FakeEditor.Cfg.PathSave = "/srv/Records";
    auto* button = Find<QPushButton>("BtnTargetDirDefault");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(Field(), "/srv/Records/");
    EXPECT_EQ(host.Session.TargetFolder, "/srv/Records/");
    EXPECT_TRUE(host.IsModified);
    EXPECT_EQ(host.BurnListMarks, 1);

    // Cleared by hand, so that the second click can show that an unchanged folder neither sets the
    // flag again nor adds a mark.
    host.IsModified = false;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(host.IsModified);
    EXPECT_EQ(host.BurnListMarks, 1);

    // Differs from the folder already set in one letter's case. A comparison that ignores case
    // would see no change and leave the marks at 1.
    host.FakeEditor.Cfg.PathSave = "/srv/records/";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(Field(), "/srv/records/");
    EXPECT_EQ(host.BurnListMarks, 2);
}

TEST_F(TpTargetPage, TypedFolderEndsWithSlash)
{
    auto* edit = Find<QLineEdit>("edTargetDir");
    // The session is checked before Return and the field after it: the session follows the typing,
    // trimmed and with its slash, while the field has to show that form once Return has been
    // handled.
    QTest::keyClicks(edit, "  /music/side a ");
    EXPECT_EQ(host.Session.TargetFolder, "/music/side a/");
    EXPECT_TRUE(host.IsModified);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Field(), "/music/side a/");
}

TEST_F(TpTargetPage, FolderChooserSetsTheTarget)
{
    const TTempDir dir;
    const std::filesystem::path chosen = dir.Path() / "Side A";
    std::filesystem::create_directory(chosen);
    host.Session.TargetFolder = dir.Path().string() + "/";
    // The session was changed without the page's knowledge, so the page has to take it over before
    // its button is used.
    page->ShowSettings();
    // Set up before the click, because the click is what opens the dialog.
    const auto answer = AnswerFileDialog("TargetDirSaveDialog", chosen.string());
    QTest::mouseClick(Find<QPushButton>("BtnTargetDir"), Qt::LeftButton);
    ASSERT_TRUE(answer->Offered);
    // The chooser starts in the session's folder, handed over without the closing slash.
    EXPECT_EQ(answer->Folder, dir.Path().string());
    EXPECT_EQ(host.Session.TargetFolder, chosen.string() + "/");
    EXPECT_EQ(Field(), chosen.string() + "/");
    // The chosen folder also moves to the front of the path history, in the same form with its
    // slash.
    EXPECT_EQ(LoadPathHistory().front(), chosen.string() + "/");
    EXPECT_EQ(host.BurnListMarks, 1);
}

TEST_F(TpTargetPage, FormatBoxOffersTheOutputFormats)
{
    auto* formats = Find<QComboBox>("cboxFormat");
    // The expected list comes from the plugin manager, so the test holds whatever formats the
    // plugins add. It checks the order as well as the texts.
    const std::vector<TTrackOutputFormat> expected = TrackOutputFormats(CodecPluginManager());
    ASSERT_EQ(formats->count(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(formats->itemText(int(i)).toStdString(), expected[i].Text);
    // One step down from the first entry stores 1: the session keeps the row of the box, counted
    // from 0.
    QTest::keyClick(formats, Qt::Key_Down);
    EXPECT_EQ(host.Session.FileFormat, 1);
    EXPECT_EQ(host.BurnListMarks, 1);
}

struct TpModeCase {
    const char* Name;
    bool FileMode;
    const char* Mode;   // the output mode clicked; none: left as it is
    // Both input and expectation: true has the test tick the box, and the session must hold the
    // same value afterwards.
    bool UseOutputFormat;
    bool FormatShown, FolderShown;
};

class TpTargetModes : public TpTargetPage, public testing::WithParamInterface<TpModeCase> {};

// In file mode the output mode decides whether the tracks get a format and a folder of their own.
TEST_P(TpTargetModes, FormatAndFolderFollowTheOutputMode)
{
    const TpModeCase& c = GetParam();
    // Set before PageShown, which brings the page in line with the session's file mode.
    host.Session.FileMode = c.FileMode;
    page->PageShown();
    EXPECT_EQ(Find<QWidget>("rgOverwriteFiles")->isVisible(), c.FileMode);
    if (c.Mode)
        ClickPageButton(Find<QRadioButton>(c.Mode));
    if (c.UseOutputFormat)
        ClickPageButton(Find<QCheckBox>("cbUseOutputFormat"));
    EXPECT_EQ(host.Session.UseOutputFormat, c.UseOutputFormat);
    EXPECT_EQ(Find<QWidget>("cboxFormat")->isVisible(), c.FormatShown);
    EXPECT_EQ(Find<QWidget>("edTargetDir")->isVisible(), c.FolderShown);
}

// Backup hides both format and folder, and ticking the format box brings back the format only.
// CopyNames keeps the folder, so with the box ticked both are shown.
INSTANTIATE_TEST_SUITE_P(Table, TpTargetModes,
                         testing::Values(TpModeCase{"Ranges", false, nullptr, false, true, true},
                                         TpModeCase{"NewTracks", true, "itmNewTracks", false, true, true},
                                         TpModeCase{"Backup", true, "itmBackup", false, false, false},
                                         TpModeCase{"BackupInFormat", true, "itmBackup", true, true, false},
                                         TpModeCase{"Overwrite", true, "itmOverwrite", false, false, false},
                                         TpModeCase{"CopyNames", true, "itmCopyFileNames", false, false, true},
                                         TpModeCase{"CopyNamesInFormat", true, "itmCopyFileNames", true, true, true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(TpTargetPage, ResamplingBoxes)
{
    auto* resample = Find<QCheckBox>("cbFormatResample");
    EXPECT_FALSE(Find<QWidget>("FormatResamplePanel")->isVisible());
    ClickPageButton(resample);
    EXPECT_TRUE(host.Session.Resample);
    EXPECT_TRUE(Find<QWidget>("FormatResamplePanel")->isVisible());
    auto* rate = Find<QComboBox>("cboxResampleFrequency");
    EXPECT_EQ(rate->currentText(), "44100");
    EXPECT_EQ(Find<QComboBox>("cboxResampleBits")->currentText(), "16");
    EXPECT_EQ(Find<QComboBox>("cboxResampleChannels")->currentText(), "Stereo");
    // End takes the last entry of the box and Home the first, so the values checked below also pin
    // the ends of the three lists: 192000 last, 8 bits and mono first.
    QTest::keyClick(rate, Qt::Key_End);
    QTest::keyClick(Find<QComboBox>("cboxResampleBits"), Qt::Key_Home);
    QTest::keyClick(Find<QComboBox>("cboxResampleChannels"), Qt::Key_Home);
    EXPECT_EQ(host.Session.ResampleFrequency, 192000);
    EXPECT_EQ(host.Session.ResampleBits, 8);
    EXPECT_FALSE(host.Session.ResampleStereo);
    // One mark for ticking the box and one for each of the three selections, 1 + 3 = 4.
    EXPECT_EQ(host.BurnListMarks, 4);
}

}   // namespace
