/*
 * Tests how recording settings become file names and format items, first through plain functions
 * and then through the dialog that starts a recording. Each dialog test prepares a settings
 * record, has Run load it into a fresh form, works the controls and reads the outcome back through
 * Config. Qt emits activated only for a user's choice, so after setting a combo box index from
 * code the tests emit it themselves.
 */
#include "recorder/ArvRecorderStart.h"
#include "recorder/RecorderStartRules.h"

#include "foundation/ArvCfgRecord.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// The bools matter only for their initialisers, which register the text keys and the window before
// the tests run.
const bool recorderStartKeys =
    RegisterTxrKeys("arvrecorderstart.txr", {"CapSelectFileName", "ErrorEmptyFileName", "ErrorInvalidFileName",
                                             "ErrorWrongFileExt", "ErrorFileEnum"});
const bool recorderStartWindow =
    RegisterTxrWindow("TArvRecorderStartForm", [] { return std::make_unique<TArvRecorderStartForm>(nullptr); });

TEST(RecorderStartRules, TheFileTakesTheFirstFreeNumber)
{
    TTempDir dir;
    TCfg cfg;
    cfg.PathRecorder = dir.File("rec/");
    std::filesystem::create_directories(cfg.PathRecorder);
    for (const char* present : {"Take001.wav", "Take002.wav"})
        std::ofstream(cfg.PathRecorder + present) << "x";
    cfg.EnumFiles = true;
    // Numbers are counted for each extension apart: Take001 and Take002 exist as wav, so wav gets
    // 003, while mp3 below starts at 001.
    cfg.FileType = 1;
    EXPECT_EQ(MakeRecordFileName("Take", cfg), cfg.PathRecorder + "Take003.wav");
    cfg.FileType = 3;
    EXPECT_EQ(MakeRecordFileName("Take", cfg), cfg.PathRecorder + "Take001.mp3");
    cfg.EnumFiles = false;
    cfg.FileType = 2;
    EXPECT_EQ(MakeRecordFileName("Side A", cfg), cfg.PathRecorder + "Side A.arv");
}

TEST(RecorderStartRules, NamesThatCannotBeFiles)
{
    struct TCase {
        const char* Name;
        bool Valid;
    };
    // The empty name is valid here although the dialog keeps Start disabled for it, so a caller
    // that needs a name must test for emptiness itself. Spaces are refused only at the ends, not
    // inside.
    for (const TCase c : {TCase{"Take", true}, TCase{"Side A (1979) 2", true}, TCase{"", true}, TCase{"a:b", false},
                          TCase{"a|b", false}, TCase{" Take", false}, TCase{"Take ", false}, TCase{"a/b", false},
                          TCase{"a\\b", false}, TCase{"50%", false}, TCase{"what?", false}, TCase{"tab\there", false},
                          TCase{"del\x7f", false}, TCase{"\"q\"", false}})
        EXPECT_EQ(IsValidRecordFileName(c.Name), c.Valid) << "[" << c.Name << "]";
}

TEST(RecorderStartRules, FormatItemsAndTheirSettings)
{
    struct TCase {
        int32_t FileType, FileFormat;
        int Item;
    };
    for (const TCase c :
         {TCase{1, 1, 0}, TCase{3, 85, 1}, TCase{2, 3, 2}, TCase{2, 2, 3}, TCase{2, 1, 4}, TCase{2, 7, 4}}) {
        EXPECT_EQ(RecorderFixedFormatItem(c.FileType, c.FileFormat), c.Item) << c.FileType << "/" << c.FileFormat;
        // Formats 1 and 7 of type 2 share item 4, so the way back from that item can give only one
        // of them. It gives 1, and 7 is left out of the round trip.
        if (c.FileFormat != 7) {
            EXPECT_EQ(RecorderFixedFormat(c.Item).FileType, c.FileType);
            EXPECT_EQ(RecorderFixedFormat(c.Item).FileFormat, c.FileFormat);
        }
    }
    EXPECT_FALSE(RecorderFixedFormatItem(0, 1)) << "the document's buffer has no format item";
    EXPECT_FALSE(RecorderFixedFormatItem(9, 1)) << "a plug-in's type is looked up by its extension";
    // The unit matches whatever its case: "44100 Hz" with "hz" gives 44100. A text without a
    // number gives no value.
    EXPECT_EQ(RecorderItemNumber("44100 Hz", "hz"), 44100);
    EXPECT_EQ(RecorderItemNumber("24 Bit", "bit"), 24);
    EXPECT_FALSE(RecorderItemNumber("#Mono", "hz"));
}

class RecorderStartDialog : public testing::Test {
protected:
    // The starting point is a wav recording to a named file. A test that needs other settings
    // changes cfg before it calls Run, which loads the record as it then stands.
    void SetUp() override
    {
        cfg.PathRecorder = dir.File("");
        cfg.FileType = 1;
        cfg.EnterFileName = true;
    }
    // Shows the dialog loaded with the settings, lets Act work in it and closes it with Cancel.
    void Run(const std::function<void(TArvRecorderStartForm&)>& aAct)
    {
        // The form lives only as long as this call, so checks on it belong inside aAct.
        TArvRecorderStartForm form(nullptr);
        form.SetConfig(cfg);
        form.show();
        // If the window never appears, the assertion leaves Run before aAct, and none of the
        // caller's checks are made.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, PatienceMs));
        aAct(form);
    }
    TTempDir dir;
    TCfg cfg;
};

TEST_F(RecorderStartDialog, ARateNotListedSelectsNothingAndAChoiceWritesItsNumber)
{
    cfg.Frequency = 22000;
    Run([](TArvRecorderStartForm& aForm) {
        // 22000 is not in the list, so no item is selected, yet the setting keeps its value until
        // the user picks one.
        EXPECT_EQ(aForm.coboxFrequency->currentIndex(), -1);
        EXPECT_EQ(aForm.Config().Frequency, 22000);
        const int item = aForm.coboxFrequency->findText("22050 Hz");
        aForm.coboxFrequency->setCurrentIndex(item);
        emit aForm.coboxFrequency->activated(item);
        EXPECT_EQ(aForm.Config().Frequency, 22050);
        EXPECT_TRUE(aForm.CfgChanged());
    });
}

TEST_F(RecorderStartDialog, TheCompressorLoadedKeepsTheBitsButChosenByHandDisablesThem)
{
    // Type 2 with format 3 is item 2 of the format list, the same item that is chosen by hand
    // further down.
    cfg.FileType = 2;
    cfg.FileFormat = 3;
    Run([](TArvRecorderStartForm& aForm) {
        EXPECT_EQ(aForm.coboxFileFormat->currentText(), "ARV Audio Compressor");
        EXPECT_TRUE(aForm.coboxBits->isEnabled());
        EXPECT_EQ(aForm.coboxBits->currentText(), "16 Bit");
        // Going to item 0 first makes the return to item 2 a real change of format. The settings
        // end as they began, 2 and 3, but the bits are now disabled with nothing selected.
        aForm.coboxFileFormat->setCurrentIndex(0);
        emit aForm.coboxFileFormat->activated(0);
        aForm.coboxFileFormat->setCurrentIndex(2);
        emit aForm.coboxFileFormat->activated(2);
        EXPECT_FALSE(aForm.coboxBits->isEnabled());
        EXPECT_EQ(aForm.coboxBits->currentIndex(), -1);
        EXPECT_EQ(aForm.Config().FileType, 2);
        EXPECT_EQ(aForm.Config().FileFormat, 3);
    });
}

TEST_F(RecorderStartDialog, StartWaitsForAFileNameItCanMake)
{
    Run([this](TArvRecorderStartForm& aForm) {
        struct TCase {
            const char* Name;
            bool Start;
        };
        // The last name has to be a valid one, because the label check after the loop reads the
        // path built from it.
        for (const TCase c : {TCase{"Take", true}, TCase{"a:b", false}, TCase{"", false}, TCase{" x", false},
                              TCase{"Side 2 (live)", true}}) {
            // Selecting and deleting empties the field before each name. For the empty case no
            // keys follow, so the deletion alone must disable Start.
            aForm.edFileName->selectAll();
            QTest::keyClick(aForm.edFileName, Qt::Key_Delete);
            QTest::keyClicks(aForm.edFileName, c.Name);
            EXPECT_EQ(aForm.BtnStart->isEnabled(), c.Start) << "[" << c.Name << "]";
            // The Tag property marks the field: 0 for a name that Start accepts, 1 for one that it
            // refuses.
            EXPECT_EQ(aForm.edFileName->property("Tag").toInt(), c.Start ? 0 : 1) << c.Name;
        }
        EXPECT_EQ(aForm.lblFullFileName->text().toStdString(), cfg.PathRecorder + "Side 2 (live).wav");
        EXPECT_TRUE(aForm.FileNameEdited());
        // Into the document, no name is needed.
        aForm.edFileName->clear();
        // Target item 0 is the document itself, which turns the file type to 0 and hides the name
        // field.
        aForm.coboxTarget->setCurrentIndex(0);
        emit aForm.coboxTarget->activated(0);
        EXPECT_TRUE(aForm.BtnStart->isEnabled());
        EXPECT_FALSE(aForm.edFileName->isVisibleTo(&aForm));
        EXPECT_EQ(aForm.Config().FileType, 0);
    });
}

TEST_F(RecorderStartDialog, ANumberedNameEndingInADigitWarnsOnceAndYesDropsTheDigits)
{
    // With numbering on, a base name ending in a digit would run into its number: Take3 would give
    // Take3001.
    cfg.EnumFiles = true;
    Run([](TArvRecorderStartForm& aForm) {
        aForm.edFileName->clear();
        // The answer is arranged before the keys are typed, since the box opens by itself once the
        // timer runs out.
        const auto texts = AnswerMessageBoxes({QMessageBox::Yes});
        QTest::keyClicks(aForm.edFileName, "Take3");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !texts->isEmpty(); }, PatienceMs));
        EXPECT_EQ(aForm.edFileName->text(), "Take");
        QTest::keyClicks(aForm.edFileName, "7");
        // A warning that would come again comes when its timer runs out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !aForm.EnumFileWarningTimer->isActive(); }, PatienceMs));
        EXPECT_EQ(texts->size(), 1) << "it warns once";
        EXPECT_EQ(aForm.edFileName->text(), "Take7");
    });
}

}   // namespace
