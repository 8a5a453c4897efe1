/*
 * Checks the window that edits four lame command lines (mono, stereo, ID3 tags, other options)
 * through list boxes, radio buttons, check boxes and a spin edit. The tests put texts in through
 * the setters, show the form, operate its controls and compare the texts read back with the
 * expected strings, including the position of each option. Two rules run through the cases:
 * showing a value the controls cannot represent leaves the text as it was, and a changed control
 * edits its own option while the rest of the line stays in place.
 */
#include "setup/ArvSetupLameExe.h"

#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "support/ModalAnswers.h"
#include "support/Pictures.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The registration is the initializer of a namespace-scope constant, so it runs during static
// initialization, before any test body starts.
const bool keys =
    RegisterTxrKeys("arvsetuplameexe.txr",
                    {"FormCaption",    "Bitrate",     "Mono",    "Stereo",        "Quality", "Title",   "Artist",
                     "Album",          "Year",        "Comment", "Genre",         "Track",   "Options", "CopyrightBit",
                     "NonOriginalBit", "ChecksumBit", "Lowpass", "CmdLineParams", "Ok",      "Cancel"});
// The texts are loaded on showing, in the window's language.
const bool setupLameExeWindow = RegisterTxrWindow("TArvSetupLameExeForm", [] {
    // The language is set before the form is shown, because showing is what loads the texts.
    // Ownership of the visible form passes to the caller.
    auto form = std::make_unique<TArvSetupLameExeForm>(nullptr);
    form->SetLanguage(GetAppLanguage());
    form->show();
    return form;
});

// The window as the settings dialog hands it the four texts, shown.
class TSetupLameExeTest : public testing::Test {
protected:
    // Can be called repeatedly within one test. The tag and option texts default to empty, so a
    // call that omits them also clears what an earlier call had set.
    void Show(const std::string& aMono, const std::string& aStereo, const std::string& aID3 = {},
              const std::string& aOptions = {})
    {
        form.hide();   // the texts are read each time the window is shown
        form.SetCmdLineMono(aMono);
        form.SetCmdLineStereo(aStereo);
        form.SetCmdLineID3(aID3);
        form.SetCmdLineOptions(aOptions);
        form.show();
        QApplication::processEvents();
    }
    static void Choose(QComboBox* aBox, const char* aEntry)
    {
        const int i = aBox->findText(QString::fromLatin1(aEntry), Qt::MatchExactly);
        // findText gives -1 for an entry that is not listed, and setting that index would silently
        // clear the selection. The assertion returns from this helper only; the calling test is
        // marked failed but continues.
        ASSERT_GE(i, 0) << aEntry;
        aBox->setCurrentIndex(i);
    }
    // isHidden reports the widget's own hidden state, so the answer does not depend on whether its
    // parents are on screen, as isVisible would.
    static bool Shown(const QWidget* aWidget) { return !aWidget->isHidden(); }

    TArvSetupLameExeForm form;
};

TEST_F(TSetupLameExeTest, ShowingAddsMissingFilesAndMonoModeInOrder)
{
    // Missing parts go in at the front, files first and then the mono mode, so "-b 64" ends up
    // with "-m m" leading. The stereo line gets the files but no mode, which is why the automatic
    // button is checked.
    Show("-b 64", "-b 128");
    EXPECT_EQ(form.CmdLineMono(), "-m m <inputfile> <outputfile> -b 64");
    EXPECT_EQ(form.CmdLineStereo(), "<inputfile> <outputfile> -b 128");
    EXPECT_EQ(form.edCmdLineMono->text(), QString::fromStdString(form.CmdLineMono()));
    EXPECT_EQ(form.edCmdLineStereo->text(), QString::fromStdString(form.CmdLineStereo()));
    EXPECT_TRUE(form.rbAutoStereo->isChecked());
}

TEST_F(TSetupLameExeTest, SettingMonoReadsItAtOnceWithoutWriting)
{
    // The form has not been shown yet, so the added "-m m" and the box's 64 come from the setter
    // alone. The unlisted 150 stays in the text.
    form.SetCmdLineMono("-b 150 <inputfile> <outputfile>");
    EXPECT_EQ(form.CmdLineMono(), "-m m -b 150 <inputfile> <outputfile>");
    EXPECT_EQ(form.coBoxBitrateMono->currentText(), "64");
    form.SetCmdLineStereo("-b 150");
    EXPECT_EQ(form.CmdLineStereo(), "-b 150");   // read only on showing
}

TEST_F(TSetupLameExeTest, UnlistedBitrateShowsDefaultEntryAndKeepsTextUntilChosen)
{
    const TCfgMP3Extern defaults;
    Show("-b 150 -m m <inputfile> <outputfile>", "-b 150 --preset extreme <inputfile> <outputfile>");
    EXPECT_EQ(form.coBoxBitrateMono->currentText(), "64");
    EXPECT_EQ(form.coBoxBitrateStereo->currentText(), "128");
    EXPECT_EQ(form.CmdLineMono(), "-b 150 -m m <inputfile> <outputfile>");
    EXPECT_EQ(form.CmdLineStereo(), "-b 150 --preset extreme <inputfile> <outputfile>");

    // Choosing an entry replaces the bitrate where it stands, so "--preset extreme" after it
    // survives. The "-auto-" entry below removes "-b" together with its value.
    Choose(form.coBoxBitrateStereo, "192");
    EXPECT_EQ(form.CmdLineStereo(), "-b 192 --preset extreme <inputfile> <outputfile>");
    EXPECT_EQ(form.edCmdLineStereo->text(), QString::fromStdString(form.CmdLineStereo()));
    Choose(form.coBoxBitrateMono, "-auto-");
    EXPECT_EQ(form.CmdLineMono(), "-m m <inputfile> <outputfile>");

    // The boxes were left at "-auto-" and 192, so 64 and 128 here prove that showing reads the new
    // texts afresh.
    Show(defaults.MonoParams, defaults.StereoParams);
    EXPECT_EQ(form.coBoxBitrateMono->currentText(), "64");
    EXPECT_EQ(form.coBoxBitrateStereo->currentText(), "128");
    EXPECT_EQ(form.CmdLineMono(), defaults.MonoParams);
    EXPECT_EQ(form.CmdLineStereo(), defaults.StereoParams);
}

TEST_F(TSetupLameExeTest, VBRNewWithQualityTwoReplacesBitrate)
{
    Show("-b 64 -m m <inputfile> <outputfile>", "-b 128 <inputfile> <outputfile>");
    EXPECT_FALSE(Shown(form.coboxVBRStereo));
    EXPECT_FALSE(Shown(form.lblPercentStereo));

    Choose(form.coBoxBitrateStereo, "VBR new");
    EXPECT_TRUE(Shown(form.coboxVBRStereo));
    EXPECT_TRUE(Shown(form.lblQualityStereo));
    EXPECT_FALSE(Shown(form.coboxVBRMono));
    Choose(form.coboxVBRStereo, "2");
    // The VBR options take the place of "-b 128", with the quality in front of the mode. Quality 2
    // reads as 100 - 10 * 2 = 80%.
    EXPECT_EQ(form.CmdLineStereo(), "-V 2 --vbr-new <inputfile> <outputfile>");
    EXPECT_EQ(form.lblPercentStereo->text(), "80%");
    KeepPicture(form.grab(), "setuplameexe-vbr");

    // Switching modes drops "--vbr-new" and puts "--vbr-old" in front, while "-V 2" is kept. A
    // plain bitrate then removes both VBR options.
    Choose(form.coBoxBitrateStereo, "VBR old");
    EXPECT_EQ(form.CmdLineStereo(), "--vbr-old -V 2 <inputfile> <outputfile>");
    Choose(form.coBoxBitrateStereo, "160");
    EXPECT_EQ(form.CmdLineStereo(), "-b 160 <inputfile> <outputfile>");
    EXPECT_FALSE(Shown(form.coboxVBRStereo));
    EXPECT_EQ(form.CmdLineMono(), "-b 64 -m m <inputfile> <outputfile>");
}

TEST_F(TSetupLameExeTest, ReadsVBRModeAndQualityWithPercent)
{
    // Quality 12 lies beyond the list, so the box shows 9 and the label 100 - 90 = 10%, yet the
    // text keeps "-V 12" until the box is changed.
    Show("-v -V 12 -m m <inputfile> <outputfile>", "--vbr-new -V 0 <inputfile> <outputfile>");
    EXPECT_EQ(form.coBoxBitrateMono->currentText(), "VBR old");
    EXPECT_EQ(form.coboxVBRMono->currentText(), "9");
    EXPECT_EQ(form.lblPercentMono->text(), "10%");
    EXPECT_EQ(form.coBoxBitrateStereo->currentText(), "VBR new");
    EXPECT_EQ(form.lblPercentStereo->text(), "100%");
    EXPECT_TRUE(Shown(form.coboxVBRMono));
    EXPECT_EQ(form.CmdLineMono(), "-v -V 12 -m m <inputfile> <outputfile>");

    // The box stands at 9 when the loop begins, so each step, the first included, is a real index
    // change that rewrites the number in place.
    for (int q = 0; q <= 9; ++q) {
        form.coboxVBRMono->setCurrentIndex(q);
        EXPECT_EQ(form.lblPercentMono->text(), QString::number(100 - 10 * q) + "%");
        EXPECT_EQ(form.CmdLineMono(), "-v -V " + std::to_string(q) + " -m m <inputfile> <outputfile>");
    }
    // Leaving VBR takes the short form of the old mode along.
    Choose(form.coBoxBitrateMono, "96");
    EXPECT_EQ(form.CmdLineMono(), "-b 96 -m m <inputfile> <outputfile>");
}

TEST_F(TSetupLameExeTest, ModeButtonsEditStereoLine)
{
    Show("-m m <inputfile> <outputfile>", "-m j -b 128 <inputfile> <outputfile>");
    EXPECT_TRUE(form.rbJointStereo->isChecked());
    // Switching between explicit modes swaps the letter in place. Automatic removes "-m"
    // altogether, and going back to joint stereo inserts it at the front.
    form.rbStereo->click();
    EXPECT_EQ(form.CmdLineStereo(), "-m s -b 128 <inputfile> <outputfile>");
    form.rbAutoStereo->click();
    EXPECT_EQ(form.CmdLineStereo(), "-b 128 <inputfile> <outputfile>");
    form.rbJointStereo->click();
    EXPECT_EQ(form.CmdLineStereo(), "-m j -b 128 <inputfile> <outputfile>");
    EXPECT_EQ(form.CmdLineMono(), "-m m <inputfile> <outputfile>");

    Show("-m m <inputfile> <outputfile>", "-m s <inputfile> <outputfile>");
    EXPECT_TRUE(form.rbStereo->isChecked());
}

TEST_F(TSetupLameExeTest, TagBoxesSwitchOptionsWithPlaceholders)
{
    const TCfgMP3Extern defaults;
    Show(defaults.MonoParams, defaults.StereoParams, defaults.SongInfoParams);
    for (QCheckBox* box :
         {form.cbTitle, form.cbArtist, form.cbAlbum, form.cbYear, form.cbComment, form.cbGenre, form.cbTrack})
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_FALSE(form.cbID3v2->isChecked());

    form.cbTitle->click();
    EXPECT_EQ(form.CmdLineID3(), "--ta <artist> --tl <album> --ty <year> --tc <comment> --tg <genre> --tn <track>");
    form.cbGenre->click();
    form.cbID3v2->click();
    EXPECT_EQ(form.CmdLineID3(), "--add-id3v2 --ta <artist> --tl <album> --ty <year> --tc <comment> --tn <track>");
    // A tag switched on again returns at the front, not at its former position, so the title now
    // precedes "--add-id3v2".
    form.cbTitle->click();
    EXPECT_EQ(form.CmdLineID3(),
              "--tt <title> --add-id3v2 --ta <artist> --tl <album> --ty <year> --tc <comment> --tn <track>");
    EXPECT_EQ(form.edCmdLineID3->text(), QString::fromStdString(form.CmdLineID3()));
}

TEST_F(TSetupLameExeTest, OptionBoxesAndLowpass)
{
    Show("-m m <inputfile> <outputfile>", "<inputfile> <outputfile>", {}, "--lowpass 30 -c --resample 44.1");
    EXPECT_TRUE(form.cbCopyright->isChecked());
    EXPECT_FALSE(form.cbNonOriginal->isChecked());
    EXPECT_TRUE(form.cbLowpass->isChecked());
    EXPECT_TRUE(Shown(form.sedLowpass));
    EXPECT_TRUE(Shown(form.lblKHz));
    // A lowpass of 30 is shown as 22, but the text keeps 30 until the spin edit is set.
    EXPECT_EQ(form.sedLowpass->Value(), 22);
    EXPECT_EQ(form.CmdLineOptions(), "--lowpass 30 -c --resample 44.1");

    form.sedLowpass->SetValue(18);
    EXPECT_EQ(form.CmdLineOptions(), "--lowpass 18 -c --resample 44.1");
    form.cbNonOriginal->click();
    // Each newly set option goes to the front, so "-p", added after "-o", comes first. The unknown
    // "--resample 44.1" is left alone throughout.
    form.cbChecksum->click();
    form.cbCopyright->click();
    EXPECT_EQ(form.CmdLineOptions(), "-p -o --lowpass 18 --resample 44.1");
    form.cbLowpass->click();
    EXPECT_EQ(form.CmdLineOptions(), "-p -o --resample 44.1");
    EXPECT_FALSE(Shown(form.sedLowpass));
    EXPECT_FALSE(Shown(form.lblKHz));
    // The spin edit keeps its 18 while hidden, so checking the box again restores that value, now
    // at the front.
    form.cbLowpass->click();
    EXPECT_EQ(form.CmdLineOptions(), "--lowpass 18 -p -o --resample 44.1");
    EXPECT_EQ(form.edCmdLineOptions->text(), QString::fromStdString(form.CmdLineOptions()));
}

TEST_F(TSetupLameExeTest, OkConfirmsCancelDoesNot)
{
    for (const bool ok : {true, false}) {
        TArvSetupLameExeForm dialog;
        dialog.SetCmdLineMono("-b 64 -m m <inputfile> <outputfile>");
        // The answer has to be arranged before exec, which blocks until the dialog closes.
        AnswerNextModal([&dialog, ok](QWidget*) {
            dialog.coBoxBitrateMono->setCurrentIndex(dialog.coBoxBitrateMono->findText("32"));
            QTest::mouseClick(ok ? dialog.BtnOk : dialog.BtnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(dialog.exec(), ok ? mrOk : mrCancel);
        // Cancel does not roll back the dialog's own text: both rounds end with 32. A caller must
        // look at the result of exec before taking the lines over.
        EXPECT_EQ(dialog.CmdLineMono(), "-b 32 -m m <inputfile> <outputfile>");
        EXPECT_FALSE(dialog.windowTitle().startsWith(u'#'));
    }
}

}   // namespace
