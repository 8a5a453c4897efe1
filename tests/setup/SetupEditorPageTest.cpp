/*
 * Checks the editor page: that each control writes its setting into the record cfg, how odd undo
 * depths are shown, how a clash between zero snapping and the time grid is settled, and when
 * editor colours reach the settings file. Most settings are changed in cfg at once, while colours
 * stay with the page until WriteOnOk() puts them in the file. Tests therefore set up cfg or the
 * file first, call Filled() to get a page filled from it, and queue the answer to a dialog before
 * the click that opens it.
 */
#include "setup/SetupEditorPage.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "setup/SetupPageFixture.h"
#include "support/Python.h"
#include "support/ModalAnswers.h"
#include "support/TestEnv.h"
#include "waveview/ArvEditorColorSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

const bool setupEditorPageWindow = RegisterFilledPage<TSetupEditorPage>("TSetupEditorPage");
const bool setupEditorPageKeys = RegisterTxrKeys(
    "arvsetup.txr", {"MsgConflictZeroSnapTimeGrid", "QueryDisableTimeGrid", "QueryDisableZeroSnapCursor"});

// The settings file starts empty.
class EditorPage : public TSetupPageTest<TSetupEditorPage> {
protected:
    void SetUp() override
    {
        // No colours from an earlier test may remain. The folder is created as well, because some
        // tests write the file themselves.
        std::filesystem::remove(ConfigFileName());
        std::filesystem::create_directories(std::filesystem::path(ConfigFileName()).parent_path());
    }
};

// One control by its object name, an optional preparation of the record, and the condition that
// must hold after the control was used.
struct EditorControlCase {
    const char* Name;
    const char* Control;
    std::function<void(TCfg&)> Stored;
    std::function<bool(const TCfg&)> Holds;
};
class EditorControl : public EditorPage, public testing::WithParamInterface<EditorControlCase> {};

// A click on a box, or the fifth depth of the list.
TEST_P(EditorControl, WritesItsSettingIntoTheCopy)
{
    const EditorControlCase& c = GetParam();
    // Rows that need no preparation pass nullptr, which makes an empty std::function; calling that
    // would throw.
    if (c.Stored)
        c.Stored(cfg);
    // 4 is a zero-based index, so the list's fifth entry is chosen; the table expects it to store
    // a depth of 20.
    UseControl(Filled(), c.Control, 4);
    EXPECT_TRUE(c.Holds(cfg));
}
// Redo and the work range menu are on by default, so one click must switch them off. The zero snap
// row clears the time grid first, otherwise the conflict question would appear.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorControl,
    testing::Values(EditorControlCase{"UndoOff", "cbUndo", nullptr, [](const TCfg& c) { return c.Undo == 0; }},
                    EditorControlCase{"UndoDepth", "coboxUndo", nullptr, [](const TCfg& c) { return c.Undo == 20; }},
                    EditorControlCase{"Redo", "cbRedo", nullptr, [](const TCfg& c) { return !c.Redo; }},
                    EditorControlCase{"Hints", "cbExtraEditorHints", nullptr,
                                      [](const TCfg& c) { return c.ExtraEditorHints; }},
                    EditorControlCase{"ZeroSnap", "cbSnapCursorToZero", [](TCfg& c) { c.TimeGrid = 0; },
                                      [](const TCfg& c) { return c.ZeroSnapCursor && c.TimeGrid == 0; }},
                    EditorControlCase{"WorkRangeMenu", "cbWorkrangeMenu", nullptr,
                                      [](const TCfg& c) { return !c.WorkRangeContextMenu; }}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(EditorPage, AnUnlistedDepthShowsNoItemUntilUndoIsSwitchedOnAgain)
{
    // 3 is not among the listed depths, yet undo is on. Filling the page must leave the stored 3
    // alone and select nothing in the list.
    cfg.Undo = 3;
    TSetupEditorPage& p = Filled();
    EXPECT_TRUE(p.cbUndo->isChecked());
    EXPECT_EQ(p.coboxUndo->currentIndex(), -1);
    EXPECT_FALSE(p.NumUndoPanel->isHidden());
    EXPECT_EQ(cfg.Undo, 3);
    p.cbUndo->click();
    EXPECT_EQ(cfg.Undo, 0);
    EXPECT_TRUE(p.NumUndoPanel->isHidden());
    p.cbUndo->click();
    // Switching undo off stored 0 and lost the 3, so switching it on again falls back to 10.
    EXPECT_EQ(p.coboxUndo->currentText(), "10x");
    EXPECT_EQ(cfg.Undo, 10);

    cfg.Undo = -4;
    // The page is filled anew to read the changed record. Unlike the unlisted 3, a negative depth
    // is corrected to 0 during filling.
    TSetupEditorPage& negative = Filled();
    EXPECT_FALSE(negative.cbUndo->isChecked());
    EXPECT_EQ(cfg.Undo, 0) << "held as shown: no undo";
}

// The answer, and the state of the snap box and the time grid it must leave behind.
struct ConflictCase {
    const char* Name;
    QMessageBox::StandardButton Answer;
    bool Snapping;
    int Grid;
};
class EditorZeroSnapConflict : public EditorPage, public testing::WithParamInterface<ConflictCase> {};

// Snapping to zero crossings switched on while the time grid is set asks which one to keep.
TEST_P(EditorZeroSnapConflict, KeepsWhatTheAnswerSays)
{
    // Any grid other than 0 clashes with snapping. 25 must survive unchanged unless the answer is
    // "Yes", which sets it to 0.
    cfg.TimeGrid = 25;
    TSetupEditorPage& p = Filled();
    QString asked;
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        asked = aBox->text();
        ClickMessageBox(aBox, GetParam().Answer);
    });
    p.cbSnapCursorToZero->click();
    EXPECT_TRUE(asked.contains(TTxtRscAdapter(nullptr, "arvsetup.txr").Text("QueryDisableTimeGrid")));
    EXPECT_EQ(p.cbSnapCursorToZero->isChecked(), GetParam().Snapping);
    EXPECT_EQ(cfg.ZeroSnapCursor, GetParam().Snapping);
    EXPECT_EQ(cfg.TimeGrid, GetParam().Grid);
}
INSTANTIATE_TEST_SUITE_P(Table, EditorZeroSnapConflict,
                         testing::Values(ConflictCase{"YesDropsTheGrid", QMessageBox::Yes, true, 0},
                                         ConflictCase{"NoKeepsTheGrid", QMessageBox::No, false, 25},
                                         ConflictCase{"CancelKeepsTheGrid", QMessageBox::Cancel, false, 25}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// The colour dialog, answered: the "Black" preset chosen and OK, or Cancel.
void AnswerColors(bool aBlack, int* aShownPreset = nullptr)
{
    // The handler runs later, when the dialog opens, so aShownPreset must still be valid then. The
    // preset is read before it is changed, to report what the dialog started with.
    AnswerNextModal([aBlack, aShownPreset](QWidget* aWindow) {
        auto* dialog = qobject_cast<TWavEditorColorSetup*>(aWindow);
        ASSERT_NE(dialog, nullptr);
        if (aShownPreset)
            *aShownPreset = dialog->cbxSchema->currentIndex();
        if (!aBlack) {
            dialog->BtnCancel->click();
            return;
        }
        dialog->cbxSchema->setCurrentIndex(ecpBlack);
        dialog->BtnOk->click();
    });
}

TEST_F(EditorPage, ColoursAreEditedOnTheCopyAndWrittenOnlyOnOk)
{
    WriteFileBytes(ConfigFileName(), "[EditorColors]\nCursorWidth=7\n");
    TSetupEditorPage& p = Filled();
    // The first round is cancelled and must leave the page without pending colours.
    AnswerColors(false);
    p.BtnEditorColors->click();
    EXPECT_FALSE(p.EditorColorsChanged());

    AnswerColors(true);
    p.BtnEditorColors->click();
    EXPECT_TRUE(p.EditorColorsChanged());
    EXPECT_EQ(ReadFileBytes(ConfigFileName()), "[EditorColors]\nCursorWidth=7\n") << "nothing before OK";
    // -1 is no preset that the test expects, so the check below also fails if the dialog never
    // opened.
    int shown = -1;
    AnswerColors(false, &shown);
    p.BtnEditorColors->click();
    EXPECT_EQ(shown, ecpBlack) << "the dialog starts from the page's colours, not the stored ones";
    EXPECT_TRUE(p.EditorColorsChanged());

    p.WriteOnOk();
    // Read back from the file and not from the page, to prove that WriteOnOk() really stored the
    // preset.
    const std::vector<std::string> stored =
        PythonIniValues(ConfigFileName(), {"EditorColors/LeftBkColorRGB", "EditorColors/RightBkColorRGB"});
    EXPECT_EQ(stored, (std::vector<std::string>{"00000000", "00000000"})) << "black backgrounds";
}

TEST_F(EditorPage, UnchangedColoursAreNotWritten)
{
    WriteFileBytes(ConfigFileName(), "[EditorColors]\nCursorWidth=7\n");
    TSetupEditorPage& p = Filled();
    p.WriteOnOk();
    // The file is compared byte for byte, so even adding default colours or rewriting it in
    // another layout would count as a change.
    EXPECT_EQ(ReadFileBytes(ConfigFileName()), "[EditorColors]\nCursorWidth=7\n");
}

TEST_F(EditorPage, ColoursThatCannotBeWrittenAreSaid)
{
    // The colours must be changed first: unchanged ones are not written, and there would be no
    // failure to report.
    AnswerColors(true);
    Filled().BtnEditorColors->click();
    const QString said = SaidWhenTheSettingsCannotBeWritten();
    EXPECT_TRUE(said.contains(QString::fromStdString(ConfigFileName()))) << said.toStdString();
}

}   // namespace
