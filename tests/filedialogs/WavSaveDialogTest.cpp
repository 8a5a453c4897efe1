/*
 * Drives the save dialog the way a user would and checks what its panels and option records hold
 * afterwards. Choosing a filter entry decides which option panel the dialog embeds, and the panel
 * exchanges its values with records in the dialog that outlast it. Some tests show the dialog
 * directly. Others run it through Execute and register the answer beforehand, because the callback
 * has to act while Execute is still waiting for the dialog to close.
 */
#include "filedialogs/WavSaveDialog.h"

#include "support/ModalAnswers.h"
#include "support/Pictures.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class WavSaveDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Filter entries count from 1, so the three indexes below name the first, second and third
        // string here. The remaining five entries have no panel of their own.
        dialog.setNameFilters({"RIFF PCM (*.wav)", "RIFF codec (*.wav)", "MP3 (*.mp3)", "MP3 external (*.mp3)",
                               "Own compressed (*.arv)", "Own ADPCM (*.arv)", "Own PCM (*.arv)", "Plug-in (*.tst)"});
        dialog.PCMFilterIndex = 1;
        dialog.ACMFilterIndex = 2;
        dialog.MP3FilterIndex = 3;
        dialog.setDirectory(QString::fromStdString(dir.Path().string()));
        dialog.setWindowTitle("Save");
    }
    // Null when there is no panel or the current one is of another kind, so callers select entry 2
    // first.
    TWavSaveDialogACMForm* ACMForm() const { return qobject_cast<TWavSaveDialogACMForm*>(dialog.SubForm()); }
    // Picks the last format of the driver listed at Entry of the codec panel.
    void PickFormat(int aEntry)
    {
        auto* drivers = ACMForm()->findChild<QComboBox*>("cbxDriver");
        auto* formats = ACMForm()->findChild<QComboBox*>("cbxFormat");
        // The driver has to be set before the format count is read, as the list of formats belongs
        // to the driver chosen.
        drivers->setCurrentIndex(aEntry);
        formats->setCurrentIndex(formats->count() - 1);
    }
    // Declared before the dialog and therefore destroyed after it, so the folder outlives the
    // dialog pointed at it.
    TTempDir dir;
    TWavSaveDialog dialog;
};

TEST_F(WavSaveDialogTest, EachEntryShowsItsOptions)
{
    enum Kind { None, PCM, ACM, MP3 };
    // One item per round: entries 1 to 8 in order, then entry 1 again. The ninth round (i = 8,
    // index 1) checks that a panel comes back after entries that have none.
    const Kind expected[] = {PCM, ACM, MP3, None, None, None, None, None, PCM};
    dialog.show();
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const int index = i < 8 ? i + 1 : 1;
        SCOPED_TRACE(index);
        dialog.SetFilterIndex(index);
        ASSERT_EQ(dialog.FilterIndex(), index);
        QWidget* form = dialog.SubForm();
        EXPECT_EQ(qobject_cast<TWavSaveDialogPCMForm*>(form) != nullptr, expected[i] == PCM);
        EXPECT_EQ(qobject_cast<TWavSaveDialogACMForm*>(form) != nullptr, expected[i] == ACM);
        EXPECT_EQ(qobject_cast<TWavSaveDialogMP3Form*>(form) != nullptr, expected[i] == MP3);
        // Searched by object name through the whole dialog, so a codec panel that was merely
        // hidden or detached from view would still be counted.
        EXPECT_EQ(dialog.findChildren<QWidget*>("WavSaveDialogACMForm").size(), expected[i] == ACM ? 1 : 0)
            << "a panel of another kind is freed";
        if (form) {
            EXPECT_TRUE(form->isVisible());
            KeepPicture(dialog.grab(), "savedialog-" + std::to_string(index));
        }
    }
}

TEST_F(WavSaveDialogTest, OptionObjectsOutliveShowingsAndFollowThePanels)
{
    // PCM: the panel starts from the stored record and writes its changes back.
    dialog.PCMData.BuildFormat(48000, 24, false, false, false);
    dialog.SetFilterIndex(1);
    dialog.show();
    auto* pcm = qobject_cast<TWavSaveDialogPCMForm*>(dialog.SubForm());
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(pcm->Format, dialog.PCMData.Format);
    pcm->BuildFormat(22050, 8, false, false, 2);
    // The test changes the panel's values in code rather than through its controls, so it raises
    // the notification itself before reading the dialog's record.
    pcm->OnOptionsChange();
    EXPECT_EQ(dialog.PCMData.Format.SamplesPerSec, 22050u);

    // MP3: what the caller stored between showings is what the panel shows.
    dialog.SetFilterIndex(3);
    auto* mp3 = qobject_cast<TWavSaveDialogMP3Form*>(dialog.SubForm());
    ASSERT_NE(mp3, nullptr);
    mp3->Values.Bitrate = 320;
    mp3->OnOptionsChange();
    EXPECT_EQ(dialog.MP3Data.Bitrate, 320);
    dialog.hide();
    dialog.MP3Data.Bitrate = 96;
    dialog.show();
    // Looked up again instead of reusing the earlier pointer, since a panel need not survive
    // hiding and showing.
    mp3 = qobject_cast<TWavSaveDialogMP3Form*>(dialog.SubForm());
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(mp3->Values.Bitrate, 96);
    // The PCM record keeps its value although its panel has since given way to the MP3 one.
    EXPECT_EQ(dialog.PCMData.Format.SamplesPerSec, 22050u);

    // A language change rebuilds the panel with the new texts at the next showing.
    dialog.SetFilterIndex(2);
    EXPECT_EQ(ACMForm()->findChild<QLabel*>("Label1")->text(), "Treiber:");
    dialog.hide();
    dialog.SetLanguage(1);
    // The old panel is dropped at once, and none exists until the dialog is shown again.
    EXPECT_EQ(dialog.SubForm(), nullptr);
    dialog.show();
    ASSERT_NE(ACMForm(), nullptr);
    EXPECT_EQ(ACMForm()->findChild<QLabel*>("Label1")->text(), "Driver:");
    EXPECT_EQ(dialog.FolderPanel()->Label()->text(), "Folders:");
}

TEST_F(WavSaveDialogTest, DitherPanelFollowsItsOptions)
{
    auto* panel = dialog.findChild<QWidget*>("DitherPanel");
    auto* enabled = dialog.findChild<QCheckBox*>("cbDitherEnabled");
    auto* shaping = dialog.findChild<QCheckBox*>("cbDitherNoiseShaping");
    auto* type = dialog.findChild<QComboBox*>("coboxNoiseType");
    ASSERT_TRUE(panel && enabled && shaping && type);
    dialog.DitherOptions.Visible = false;
    dialog.show();
    EXPECT_FALSE(panel->isVisible());
    dialog.hide();

    // Set while the dialog is hidden, so that the next showing carries the values into the
    // controls. The triangle noise appears as index 1 of the list, the white noise as index 0.
    dialog.DitherOptions = {false, true, TWavQuantizerNoiseType::ntTriangleNoise, true};
    dialog.show();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(enabled->isChecked());
    EXPECT_TRUE(shaping->isChecked());
    EXPECT_EQ(type->currentIndex(), 1);
    // With dithering off both controls are disabled, yet noise shaping keeps its check mark.
    EXPECT_FALSE(shaping->isEnabled() || type->isEnabled());
    enabled->setChecked(true);
    type->setCurrentIndex(0);
    shaping->setChecked(false);
    EXPECT_TRUE(shaping->isEnabled() && type->isEnabled());
    const TWavSaveDialogDitherOptions expected{true, false, TWavQuantizerNoiseType::ntWhiteNoise, true};
    EXPECT_EQ(dialog.DitherOptions, expected);
}

TEST_F(WavSaveDialogTest, CancelRestoresTheCodecFormatAndConfirmKeepsIt)
{
    dialog.SetFilterIndex(2);
    dialog.show();
    PickFormat(0);
    dialog.hide();
    const TWavSaveDialogACMData before = dialog.ACMData;
    // The comparison below needs a real format to return to, not an empty record.
    ASSERT_TRUE(before.FormatChosen());

    // Cancelling comes first because it leaves the stored format equal to the one saved above. A
    // confirmed round replaces it, and a later cancel would then return to that newer format.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        TWaveFormat picked;
        AnswerNextModal([&](QWidget*) {
            PickFormat(1);
            // Copied while the dialog is still open, because cancelling puts the earlier format
            // back.
            picked = dialog.ACMData.Format;
            if (confirm) {
                dialog.findChild<QLineEdit*>("fileNameEdit")->setText("coded.wav");
                dialog.accept();
            } else {
                dialog.reject();
            }
        });
        EXPECT_EQ(dialog.Execute(), confirm);
        // Shows that the pick did change the format; otherwise the restore check would pass
        // without proving anything.
        EXPECT_NE(picked, before.Format);
        EXPECT_EQ(dialog.ACMData.Format, confirm ? picked : before.Format);
    }
}

TEST_F(WavSaveDialogTest, TheCodecEntryIsRefusedWithoutAFormat)
{
    dialog.SetLanguage(1);
    dialog.SetFilterIndex(2);
    // Stored, but no codec here writes it.
    dialog.ACMData.Format = {0x0055, 2, 44100, 16000, 1, 0, {}};
    QString boxText, boxTitle;
    bool openAfterBox = false;
    AnswerNextModal([&](QWidget*) {
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText("coded.wav");
        auto* formats = ACMForm()->findChild<QComboBox*>("cbxFormat");
        // A stored format that matches nothing in the list leaves the list without a selection.
        EXPECT_EQ(formats->currentIndex(), -1);
        // Registered inside the dialog's own answer and before accept, because the box opens
        // during that call.
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            boxText = aBox->text();
            boxTitle = aBox->windowTitle();
            EXPECT_EQ(aBox->icon(), QMessageBox::Critical);
            ClickMessageBox(aBox, QMessageBox::Ok);
        });
        dialog.accept();
        // The refusal must leave the dialog open, so that a format can be picked and the second
        // accept can succeed.
        openAfterBox = dialog.isVisible();
        PickFormat(0);
        dialog.accept();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(openAfterBox);
    EXPECT_EQ(boxText, "Please select a valid Audio Format for the Audio Compression Manager first.");
    EXPECT_EQ(boxTitle, "Error Save");
    EXPECT_TRUE(dialog.ACMData.FormatChosen());
    EXPECT_TRUE(dialog.selectedFiles().value(0).endsWith("/coded.wav"));
}

// A bare name is checked with the extension of the chosen entry, the name that is written: an
// existing file is replaced only on Yes, and Return on the question keeps it.
TEST_F(WavSaveDialogTest, AnExistingFileIsReplacedOnlyOnYes)
{
    WriteFileBytes(dir.File("take.wav"), "RIFF");
    dialog.SetLanguage(1);
    dialog.SetFilterIndex(1);
    QStringList asked;
    bool openAfterReturn = false;
    AnswerNextModal([&](QWidget*) {
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText("take");
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            asked << aBox->text();
            // Return presses the default button, so this is what makes the key press below
            // decline.
            EXPECT_EQ(aBox->defaultButton(), aBox->button(QMessageBox::No));
            QTest::keyClick(aBox, Qt::Key_Return);
        });
        dialog.accept();
        openAfterReturn = dialog.isVisible();
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            asked << aBox->text();
            ClickMessageBox(aBox, QMessageBox::Yes);
        });
        dialog.accept();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(openAfterReturn) << "Return keeps the file";
    const QString question =
        "\"" + QString::fromStdString(dir.File("take.wav")) + "\" already exists.\n\nOverwrite it ?";
    // Two accepts give two identical questions, each naming the full path with the extension
    // added: "take" became "take.wav".
    EXPECT_EQ(asked, QStringList({question, question}));
    EXPECT_EQ(dialog.selectedFiles().value(0).toStdString(), dir.File("take.wav"));

    // The same bare name on the MP3 entry is a new file: no question.
    dialog.SetFilterIndex(3);
    bool questioned = false;
    AnswerNextModal([&](QWidget*) {
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText("take");
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            questioned = true;
            ClickMessageBox(aBox, QMessageBox::No);
        });
        dialog.accept();
    });
    EXPECT_TRUE(dialog.Execute());
    // The box answer went unused and refers to locals of this test, so it is discarded before they
    // go out of scope.
    DropModalAnswers();
    EXPECT_FALSE(questioned);
    EXPECT_EQ(dialog.selectedFiles().value(0).toStdString(), dir.File("take.mp3"));
}

}   // namespace
