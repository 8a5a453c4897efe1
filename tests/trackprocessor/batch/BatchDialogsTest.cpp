// The batch element's small windows through their real controls: the copy-song-info dialog
// with its remembered choices, the apply-to-all pop-up and the no-tracks form.
#include "trackprocessor/batch/ArvTrackProcessorBatchApply.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchDlgCopySongInfo.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchNoTracks.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchLayout.h"

#include "controls/VclxSpinEdit.h"
#include "foundation/CacheIniFile.h"
#include "support/Patience.h"
#include "trackprocessor/batch/BatchTestTexts.h"
#include "controls/TxtRscAdapter.h"
#include "support/Patience.h"
#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Registers a factory for each of three windows under its class name, then drives those windows
// with simulated clicks and keys and compares what their accessors report. The copy-song-info test
// runs three dialogs in turn over one ini object, so each starts from what the one before it left
// there. The pop-up test opens one form for each way of closing it and waits until the form is
// destroyed. The no-tracks tests go from a radio button to the mode, the number and the controls
// shown. The bools exist to make the registrations run during static initialisation; the factories
// build widgets, so they must not be called before a QApplication exists.
const bool copyDialogForm = RegisterTxrWindow("TCopySongInfoDialog", [] {
    // Static because Setup hands the ini to a dialog that outlives this call: pressing OK later
    // writes the ticks into it.
    static TCacheIniFile ini(GetProgramFolder() + "no-such-settings.ini");
    auto form = std::make_unique<TCopySongInfoDialog>(nullptr);
    form->Setup(BatchTestTexts(), ini, "Trackprocessor.BatchWizard");
    return form;
});
const bool noTracksForm = RegisterTxrWindow("TTrackProcessorBatchNoTracksForm", [] {
    auto form = std::make_unique<TTrackProcessorBatchNoTracksForm>(nullptr);
    form->Setup(BatchTestTexts());
    return form;
});
const bool applyForm = RegisterTxrWindow("TApplySettingsForm", [] {
    auto form = std::make_unique<TApplySettingsForm>(nullptr);
    // The unique_ptr owns the form here. If closing also deleted it, the object would be destroyed
    // twice.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    TranslateComponent(BatchTestTexts(), form.get(), true);
    return form;
});

constexpr const char* CopySection = "Trackprocessor.BatchWizard";

// Push buttons in their middle, check and radio boxes on their mark.
void ClickOn(QAbstractButton* aButton)
{
    // Anything that is not a QPushButton counts as a box. A check or radio button reacts on its
    // mark and label, so the centre of a widely stretched one can miss. Half the height from the
    // left edge hits the mark: a box of 200 by 20 is clicked at (10, 10).
    const bool box = qobject_cast<QPushButton*>(aButton) == nullptr;
    QTest::mouseClick(aButton, Qt::LeftButton, {},
                      box ? QPoint(aButton->height() / 2, aButton->height() / 2) : aButton->rect().center());
}

// A first run ticks artist, album, comment, year and genre; OK stores the ticks as the user left
// them, and the next dialog shows them; Cancel stores nothing.
TEST(BatchCopySongInfo, DefaultsAndRememberedChoices)
{
    const TTempDir dir;
    const std::string file = dir.File("settings.ini");
    TCacheIniFile ini(file);
    {
        TCopySongInfoDialog dialog(nullptr);
        dialog.Setup(BatchTestTexts(), ini, CopySection);
        const std::vector<bool> ticks{dialog.cbFileName->isChecked(), dialog.cbTitle->isChecked(),
                                      dialog.cbArtist->isChecked(),   dialog.cbAlbum->isChecked(),
                                      dialog.cbComment->isChecked(),  dialog.cbYear->isChecked(),
                                      dialog.cbGenre->isChecked()};
        EXPECT_EQ(ticks, (std::vector<bool>{false, false, true, true, true, true, true}));
        // One bit for each tick: artist 4, album 8, comment 16, year 32 and genre 64 make 124.
        EXPECT_EQ(dialog.CopyMask(), 4 | 8 | 16 | 32 | 64);
        dialog.show();
        ClickOn(dialog.cbTitle);
        ClickOn(dialog.cbYear);
        ClickOn(dialog.BtnOk);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Ticking title adds 2 and unticking year takes away 32, so 124 becomes 94.
        EXPECT_EQ(dialog.CopyMask(), 2 | 4 | 8 | 16 | 64);
    }
    // The ticks so far are in the cached ini; they must be written out before a separate reader
    // can find them in the file.
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(PythonIniValues(file, {"Trackprocessor.BatchWizard.CopySongInfo/FileName",
                                     "Trackprocessor.BatchWizard.CopySongInfo/Title",
                                     "Trackprocessor.BatchWizard.CopySongInfo/Year",
                                     "Trackprocessor.BatchWizard.CopySongInfo/Genre"}),
              (std::vector<std::string>{"0", "1", "0", "1"}));
    {
        TCopySongInfoDialog dialog(nullptr);
        dialog.Setup(BatchTestTexts(), ini, CopySection);
        EXPECT_EQ(dialog.CopyMask(), 2 | 4 | 8 | 16 | 64);
        dialog.show();
        // These are exactly the five boxes the stored mask 94 ticks, so one click on each clears
        // them all. A box that was not restored would be ticked instead and leave its bit in the
        // mask.
        for (QCheckBox* box : {dialog.cbTitle, dialog.cbArtist, dialog.cbAlbum, dialog.cbComment, dialog.cbGenre})
            ClickOn(box);
        EXPECT_EQ(dialog.CopyMask(), 0) << "no box ticked: nothing to copy";
        ClickOn(dialog.BtnCancel);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    TCopySongInfoDialog again(nullptr);
    again.Setup(BatchTestTexts(), ini, CopySection);
    // Still 94 and not 0: the cleared boxes of the cancelled dialog never reached the ini.
    EXPECT_EQ(again.CopyMask(), 2 | 4 | 8 | 16 | 64);
}

// The pop-up's left top corner goes to the button's left edge and just under it: 100 + 20 gives y
// = 120. At x = 900 a width of 200 would end at 1100, past the area's 1000, so x becomes 1000 -
// 200 = 800.
TEST(BatchPlacement, BelowTheButtonInsideTheWorkArea)
{
    const QRect area(0, 0, 1000, 800);
    const QSize size(200, 300);
    EXPECT_EQ(PopupBelow(QRect(100, 100, 80, 20), size, area), QPoint(100, 120));
    EXPECT_EQ(PopupBelow(QRect(900, 100, 80, 20), size, area), QPoint(800, 120)) << "moved left";
    // Below the button the pop-up would end at 600 + 20 + 300 = 920, past 800, so it goes above
    // and its top is 600 - 300 = 300.
    EXPECT_EQ(PopupBelow(QRect(100, 600, 80, 20), size, area), QPoint(100, 300)) << "above the button";
}

// Held by a shared_ptr that the callback copies, so the flag stays valid even if a form that
// failed to close outlives its turn of the loop.
struct TApplyOutcome {
    bool Ran = false;
};

// OK runs the callback and closes; Cancel and a click on another window close without it; a
// closed pop-up is gone.
TEST(BatchApplySettings, OnlyOkRunsTheCallback)
{
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, PatienceMs));
    // 0 presses OK on a form given its own text, 1 presses Cancel on one without, which must then
    // show the default text, and 2 clicks the owner window.
    for (const int answer : {0, 1, 2}) {
        const auto outcome = std::make_shared<TApplyOutcome>();
        QPointer<TApplySettingsForm> form =
            ShowApplySettings(&owner, BatchTestTexts(), owner.mapToGlobal(QPoint(20, 20)),
                              answer == 0 ? std::optional<QString>("Use 48000 Hz for all?") : std::nullopt,
                              [outcome] { outcome->Ran = true; });
        ASSERT_TRUE(form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, PatienceMs));
        EXPECT_TRUE(form->isVisible());
        if (answer == 0) {
            EXPECT_EQ(form->InfoLabel->text(), "Use 48000 Hz for all?");
            ClickOn(form->BtnOk);
        } else if (answer == 1) {
            EXPECT_EQ(form->InfoLabel->text(),
                      QString::fromStdString(BatchTestTexts().GetText("ApplySettingsToAllFiles")));
            ClickOn(form->BtnCancel);
        } else {
            QTest::mouseClick(&owner, Qt::LeftButton, {}, QPoint(250, 180));
        }
        // Closing does not destroy the form at once, so events are processed until the QPointer
        // turns null. The flag is read only after that, when no click can still be pending.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, PatienceMs)) << answer;
        EXPECT_EQ(outcome->Ran, answer == 0) << answer;
    }
}

// One row of the table: the input, then the state expected after the last click. NumTracks is what
// the form reports, which can differ from Typed: 123 gives 12, and 7 gives 1 once the one-track
// choice replaces the fixed number.
struct TNoTracksCase {
    const char* Name;
    std::vector<const char*> Clicks;   // radio buttons, in turn
    int Typed;                         // typed into the number when it shows; 0 none
    TBatchScanMode Mode;
    int NumTracks;
    bool NumberShown, FailModeShown;
};

class BatchNoTracks : public testing::TestWithParam<TNoTracksCase> {};

TEST_P(BatchNoTracks, ChoicesGiveTheirModeAndShowWhatTheyNeed)
{
    const TNoTracksCase& c = GetParam();
    TTrackProcessorBatchNoTracksForm form(nullptr);
    form.Setup(BatchTestTexts());
    int continued = 0;
    form.OnContinue = [&] { ++continued; };
    form.resize(500, 400);
    // isVisible is false for every child of a hidden window, so the form must be shown before the
    // checks on hidden controls mean anything.
    form.show();
    EXPECT_EQ(form.ScanMode(), bsmNone);
    EXPECT_FALSE(form.BtnContinue->isEnabled());
    EXPECT_FALSE(form.sedNumTracks->isVisible());
    EXPECT_FALSE(form.rgTrackScanFailMode->isVisible());
    for (const char* name : c.Clicks) {
        auto* choice = form.findChild<QRadioButton*>(name);
        ASSERT_TRUE(choice) << name;
        ClickOn(choice);
        // Checked after each click, since a choice can show or hide the number. In
        // FixedThenOneTrack the 7 is typed after the first click, and the second hides the field
        // again.
        if (c.Typed && form.sedNumTracks->isVisible()) {
            // Selected first so that the digits replace the number already there instead of being
            // added to it.
            form.sedNumTracks->selectAll();
            QTest::keyClicks(form.sedNumTracks, QString::number(c.Typed));
        }
    }
    EXPECT_EQ(form.ScanMode(), c.Mode);
    EXPECT_EQ(form.NumTracks(), c.NumTracks);
    EXPECT_EQ(form.sedNumTracks->isVisible(), c.NumberShown);
    EXPECT_EQ(form.rgTrackScanFailMode->isVisible(), c.FailModeShown);
    // No row touches the fail mode group, so this is its initial choice, and it reads 1 even while
    // the group is hidden.
    EXPECT_EQ(form.ScanFailMode(), 1);
    // A disabled button ignores clicks, so a count of 1 also shows that the choice enabled
    // Continue, which started disabled.
    ClickOn(form.BtnContinue);
    EXPECT_EQ(continued, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchNoTracks,
    testing::Values(
        TNoTracksCase{"ScanAnyNumber", {"rbNumTracksUnknownUseTrackScan"}, 0, bsmScanAnyNumber, 1, false, false},
        TNoTracksCase{"ScanFixedNumber", {"rbNumTracksFixedUseTrackScan"}, 12, bsmScanFixedNumber, 12, true, true},
        TNoTracksCase{"ByHand", {"rbNumTracksFixedUseTrackByHand"}, 5, bsmFixedNumberByHand, 5, true, false},
        TNoTracksCase{"OneTrack", {"rbNumTracks1"}, 0, bsmOneTrack, 1, false, false},
        TNoTracksCase{
            "FixedThenOneTrack", {"rbNumTracksFixedUseTrackScan", "rbNumTracks1"}, 7, bsmOneTrack, 1, false, false},
        TNoTracksCase{
            "NumberAtMostTwoDigits", {"rbNumTracksFixedUseTrackByHand"}, 123, bsmFixedNumberByHand, 12, true, false}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// The fail mode is the index of the group's choice.
TEST(BatchNoTracksFailMode, IsTheIndexOfTheChosenButton)
{
    TTrackProcessorBatchNoTracksForm form(nullptr);
    form.show();
    // The fail mode buttons are shown only for this choice, so it has to be clicked before them.
    ClickOn(form.rbNumTracksFixedUseTrackScan);
    // The initial index is 1, so 0 is chosen first; going straight to the other button would not
    // show that a click changes anything.
    ClickOn(form.rbTrackScanFailApplyNumTracks);
    EXPECT_EQ(form.ScanFailMode(), 0);
    ClickOn(form.rbTrackScanFailSetNumTrack1);
    EXPECT_EQ(form.ScanFailMode(), 1);
}

}   // namespace
