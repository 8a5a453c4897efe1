/*
 * Drives the audio options page through its controls and checks where each setting ends up. Grid,
 * snapping and transposer choices go straight into the cfg copy, while dither options stay in the
 * page until WriteOnOk puts them into the settings file. The fixture writes that file first; a
 * test then adjusts cfg or the file, and only afterwards calls Filled() to get the page showing
 * those values. Tables of cases cover the single controls, and separate tests cover the interplay
 * between them.
 */
#include "setup/SetupAudioOptionsPage.h"

#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "setup/SetupPageFixture.h"
#include "support/Python.h"
#include "support/ModalAnswers.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// The initialiser runs before main, so the page is registered by the time a test asks for it.
const bool setupAudioOptionsPageWindow = RegisterFilledPage<TSetupAudioOptionsPage>("TSetupAudioOptionsPage");

// All four values are 1, so a case that expects "0" sees a real change.
constexpr char StoredDither[] = "[Dither]\nVisible=1\nEnabled=1\nNoiseShaping=1\nNoiseType=1\n";

// The settings file holds dither options of its own.
class AudioOptionsPage : public TSetupPageTest<TSetupAudioOptionsPage> {
protected:
    void SetUp() override
    {
        // The folder may not exist yet on a fresh test home, and the file could not be created
        // without it.
        std::filesystem::create_directories(std::filesystem::path(ConfigFileName()).parent_path());
        WriteFileBytes(ConfigFileName(), StoredDither);
    }
};

// Stored prepares cfg before the page is filled and may be empty; Holds tests cfg after the
// control was used.
struct OptionCase {
    const char* Name;
    const char* Control;
    int Item;   // for a list
    std::function<void(TCfg&)> Stored;
    std::function<bool(const TCfg&)> Holds;
};
class AudioOption : public AudioOptionsPage, public testing::WithParamInterface<OptionCase> {};

TEST_P(AudioOption, WritesItsSettingIntoTheCopy)
{
    // A nullptr in the table makes an empty std::function, and calling that would throw. The
    // preparation has to come before Filled(), which takes the page's values from cfg.
    if (GetParam().Stored)
        GetParam().Stored(cfg);
    UseControl(Filled(), GetParam().Control, GetParam().Item);
    EXPECT_TRUE(GetParam().Holds(cfg));
    // These settings live in cfg alone, so using them must not mark the dither options for
    // writing.
    EXPECT_FALSE(page->DitherOptionsChanged());
}
// Item 6 of the grid list stands for 25 steps a second and item 0 for no grid. Rows for a button
// or radio button first store a different value, such as TransposerMode 1 before choosing the one
// that stores 0, so that a default cannot pass for a click.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioOption,
    testing::Values(OptionCase{"Grid", "coboxTimeGrid", 6, nullptr, [](const TCfg& c) { return c.TimeGrid == 25; }},
                    OptionCase{"NoGrid", "coboxTimeGrid", 0, nullptr, [](const TCfg& c) { return c.TimeGrid == 0; }},
                    OptionCase{"CdGrid", "BtnTimeGridCDROM", 0, [](TCfg& c) { c.TimeGrid = 0; },
                               [](const TCfg& c) { return c.TimeGrid == 75; }},
                    OptionCase{"GridQuery", "cbQueryCorrTimeGrid", 0, nullptr,
                               [](const TCfg& c) { return !c.TimeGridQuery; }},
                    OptionCase{"OwnTransposer", "rbTransposeAurivestra", 0, [](TCfg& c) { c.TransposerMode = 1; },
                               [](const TCfg& c) { return c.TransposerMode == 0; }},
                    OptionCase{"RubberBand", "rbTransposeDiracLE", 0, [](TCfg& c) { c.TransposerMode = 0; },
                               [](const TCfg& c) { return c.TransposerMode == 1; }},
                    OptionCase{"Quality", "cbxTransposerQuality", 3, nullptr,
                               [](const TCfg& c) { return c.TransposerQuality == 3; }}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Key is the entry in the file's Dither section and Written the text it must hold after OK.
struct DitherCase {
    const char* Name;
    const char* Control;
    int Item;
    const char* Key;
    const char* Written;
};
class DitherOption : public AudioOptionsPage, public testing::WithParamInterface<DitherCase> {};

// Each dither control changes the options, which reach the settings file on OK.
TEST_P(DitherOption, IsWrittenToTheSettingsFileOnOk)
{
    UseControl(Filled(), GetParam().Control, GetParam().Item);
    EXPECT_TRUE(page->DitherOptionsChanged());
    EXPECT_EQ(ReadFileBytes(ConfigFileName()), StoredDither) << "nothing before OK";
    page->WriteOnOk();
    // The file is read back by Python's parser instead of the program's own code, so a mistake
    // shared by its reader and writer would still show.
    EXPECT_EQ(PythonIniValues(ConfigFileName(), {std::string("Dither/") + GetParam().Key}),
              std::vector<std::string>{GetParam().Written});
}
INSTANTIATE_TEST_SUITE_P(Table, DitherOption,
                         testing::Values(DitherCase{"Disabled", "cbDither", 0, "Enabled", "0"},
                                         DitherCase{"NoiseShaping", "cbNoiseShaping", 0, "NoiseShaping", "0"},
                                         DitherCase{"WhiteNoise", "cbxNoiseType", 0, "NoiseType", "0"},
                                         DitherCase{"Hidden", "cbDitherVisible", 0, "Visible", "0"}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(AudioOptionsPage, TheStoredDitherIsShownAndLeftAloneWhenUntouched)
{
    // Replaces the file from SetUp before the page is filled. NoiseShaping is left out on purpose,
    // to see the default.
    WriteFileBytes(ConfigFileName(), "[Dither]\nEnabled=1\nNoiseType=0\nVisible=0\n");
    TSetupAudioOptionsPage& p = Filled();
    EXPECT_TRUE(p.cbDither->isChecked());
    EXPECT_TRUE(p.cbNoiseShaping->isChecked()) << "the default";
    EXPECT_TRUE(p.cbNoiseShaping->isEnabled());
    EXPECT_EQ(p.cbxNoiseType->currentIndex(), 0);
    EXPECT_FALSE(p.cbDitherVisible->isChecked());
    p.WriteOnOk();
    // The bytes must be unchanged: writing the shown values regardless would add the missing
    // NoiseShaping line.
    EXPECT_EQ(ReadFileBytes(ConfigFileName()), "[Dither]\nEnabled=1\nNoiseType=0\nVisible=0\n");

    // The click switches dither off, and the controls that depend on it go grey with it.
    p.cbDither->click();
    EXPECT_FALSE(p.cbNoiseShaping->isEnabled());
    EXPECT_FALSE(p.cbxNoiseType->isEnabled());
}

TEST_F(AudioOptionsPage, DitherThatCannotBeWrittenIsSaid)
{
    // Something has to be changed first, since untouched dither options are not written and so
    // could not fail.
    Filled().cbDitherVisible->click();
    const QString said = SaidWhenTheSettingsCannotBeWritten();
    EXPECT_TRUE(said.contains(QString::fromStdString(ConfigFileName()))) << said.toStdString();
}

// ShownItem, Grid and Snapping are the state expected after the answer, not the starting state.
struct GridConflictCase {
    const char* Name;
    QMessageBox::StandardButton Answer;
    int ShownItem, Grid;
    bool Snapping;
};
class TimeGridConflict : public AudioOptionsPage, public testing::WithParamInterface<GridConflictCase> {};

// A grid chosen while the cursor snaps to zero crossings asks which one to keep.
TEST_P(TimeGridConflict, KeepsWhatTheAnswerSays)
{
    cfg.ZeroSnapCursor = true;
    cfg.TimeGrid = 0;
    TSetupAudioOptionsPage& p = Filled();
    QString asked;
    // The answer must be arranged before the index changes, because the message box opens inside
    // that call and would otherwise wait for a user.
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        asked = aBox->text();
        ClickMessageBox(aBox, GetParam().Answer);
    });
    p.coboxTimeGrid->setCurrentIndex(6);
    EXPECT_TRUE(asked.contains(TTxtRscAdapter(nullptr, "arvsetup.txr").Text("QueryDisableZeroSnapCursor")));
    EXPECT_EQ(p.coboxTimeGrid->currentIndex(), GetParam().ShownItem);
    EXPECT_EQ(cfg.TimeGrid, GetParam().Grid);
    EXPECT_EQ(cfg.ZeroSnapCursor, GetParam().Snapping);
}
// Yes keeps item 6, which is 25 steps, and turns snapping off. No and Cancel both return the list
// to item 0 and leave snapping on.
INSTANTIATE_TEST_SUITE_P(Table, TimeGridConflict,
                         testing::Values(GridConflictCase{"YesStopsSnapping", QMessageBox::Yes, 6, 25, false},
                                         GridConflictCase{"NoDropsTheGrid", QMessageBox::No, 0, 0, true},
                                         GridConflictCase{"CancelDropsTheGrid", QMessageBox::Cancel, 0, 0, true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(AudioOptionsPage, AGridDroppedOnTheEditorPageShowsWhenThePageIsShownAgain)
{
    cfg.TimeGrid = 50;
    TSetupAudioOptionsPage& p = Filled();
    p.show();
    EXPECT_EQ(p.coboxTimeGrid->currentText(), "1 / 50");
    // Showing a widget that is already visible does nothing in Qt, so the page is hidden first to
    // make the next show() count.
    p.hide();
    cfg.TimeGrid = 0;   // as the editor page stores it
    p.show();
    EXPECT_EQ(p.coboxTimeGrid->currentText(), "---");
}

TEST_F(AudioOptionsPage, TheRubberBandQualityIsRememberedWhileHidden)
{
    cfg.TransposerMode = 1;
    cfg.TransposerQuality = 1;
    TSetupAudioOptionsPage& p = Filled();
    EXPECT_FALSE(p.cbxTransposerQuality->isHidden());
    // Quality starts at 1, so the 3 found at the end must be this choice, kept while the list was
    // hidden.
    p.cbxTransposerQuality->setCurrentIndex(3);
    p.rbTransposeAurivestra->click();
    EXPECT_TRUE(p.cbxTransposerQuality->isHidden());
    p.rbTransposeDiracLE->click();
    EXPECT_EQ(p.cbxTransposerQuality->currentIndex(), 3);
    EXPECT_EQ(cfg.TransposerQuality, 3);
}

TEST_F(AudioOptionsPage, StoredValuesOutOfRangeAreHeldAsShown)
{
    cfg.TimeGrid = 3;
    cfg.TransposerMode = 5;
    cfg.TransposerQuality = 9;
    // Filling the page also corrects cfg, without any click: grid 3 is not listed and becomes 0,
    // mode 5 becomes 0, and quality 9 is brought down to 3.
    TSetupAudioOptionsPage& p = Filled();
    EXPECT_EQ(p.coboxTimeGrid->currentText(), "---");
    EXPECT_EQ(cfg.TimeGrid, 0);
    EXPECT_TRUE(p.rbTransposeAurivestra->isChecked());
    EXPECT_EQ(cfg.TransposerMode, 0);
    EXPECT_EQ(p.cbxTransposerQuality->currentIndex(), 3);
    EXPECT_EQ(cfg.TransposerQuality, 3);
}

}   // namespace
