/*
 * Drives the loudness settings dialogs with clicks and typed text and checks them against the
 * TArvLoudness object they edit. Data flows two ways: SetData and UpdateControls show the object
 * and must not fire OnChanged, while user input is written to the object at once and then
 * announced. The object is not copied, so it has to outlive its use by the dialog. Further tests
 * move the panel into another window and end the modal dialog through its buttons.
 */
#include "effects/loudness/ArvLoudnessCfgDlg.h"
#include "effects/loudness/ArvLoudnessCfgDlgFull.h"

#include "controls/VclxSpinEditDouble.h"
#include "effects/loudness/ArvLoudness.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The constant exists for its initialiser, which registers the window before main runs.
const bool panel =
    RegisterTxrWindow("TArvLoudnessConfigDialog", [] { return std::make_unique<TArvLoudnessConfigDialog>(nullptr); });
const bool full = RegisterTxrWindow("TArvLoudnessConfigDialogFull",
                                    [] { return std::make_unique<TArvLoudnessConfigDialogFull>(nullptr); });

// A click on the button's indicator: a box stretched by its layout takes no click in its empty part.
void Click(QAbstractButton* aButton)
{
    QTest::mouseClick(aButton, Qt::LeftButton, {}, QPoint(6, aButton->height() / 2));
}

// The dialog is shown first because isVisible is false for children of a hidden window. Stereo is
// set because a mono object disables rbSyncLR. SetData is left to the tests, so that they can
// prepare the object and place their signal spy.
struct LoudnessPanel : testing::Test {
    LoudnessPanel()
    {
        data.SetStereo(true);
        dialog.show();
    }
    // Declared before the dialog, so it is destroyed after it and the dialog's pointer stays valid
    // to the end.
    TArvLoudness data;
    TArvLoudnessConfigDialog dialog;
};

// What the controls show for the object set as Data, and that showing it is no change.
struct ShowCase {
    const char* Name;
    bool Stereo;
    TArvLoudnessScaleMode Mode;
    bool ScaleChecked, SyncEnabled, VolumeShown, MaintainShown;
};
class LoudnessPanelShows : public testing::TestWithParam<ShowCase> {};

TEST_P(LoudnessPanelShows, TheObjectWithoutFiringChanges)
{
    const ShowCase& c = GetParam();
    TArvLoudness data;
    data.SetStereo(c.Stereo);
    data.SetScaleMode(c.Mode);
    data.SetPeakMode(TArvLoudnessPeakMode::pmAvg);
    data.SetHumanMode(true);
    data.SetMaintainStereoRatio(true);
    TArvLoudnessConfigDialog dialog;
    dialog.show();
    // The spy must exist before SetData, or signals fired while the controls are filled would go
    // unnoticed.
    QSignalSpy changed(&dialog, &TArvLoudnessConfigDialog::OnChanged);
    dialog.SetData(&data);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(dialog.rbScale->isChecked(), c.ScaleChecked);
    EXPECT_EQ(dialog.rbSyncLR->isChecked(), !c.ScaleChecked);
    EXPECT_EQ(dialog.rbSyncLR->isEnabled(), c.SyncEnabled);
    EXPECT_EQ(dialog.sedVolume->isVisible(), c.VolumeShown);
    EXPECT_EQ(dialog.lblVolumeMode->isVisible(), c.VolumeShown);
    EXPECT_EQ(dialog.cbMaintainRatio->isVisible(), c.MaintainShown);
    EXPECT_TRUE(dialog.rbScaleMean->isChecked());
    EXPECT_TRUE(dialog.rbScaleHuman->isChecked());
    EXPECT_TRUE(dialog.cbMaintainRatio->isChecked());
    EXPECT_FALSE(dialog.cbClipProtection->isChecked());
    // Nothing was written back while showing.
    EXPECT_EQ(data.ScaleMode(), c.Mode);
    // No volume was set, so this is the value a new object starts with.
    EXPECT_EQ(data.Volume(), 0.95f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoudnessPanelShows,
    testing::Values(ShowCase{"StereoScale", true, TArvLoudnessScaleMode::smScale, true, true, true, true},
                    ShowCase{"StereoSync", true, TArvLoudnessScaleMode::smSync, false, true, false, false},
                    ShowCase{"MonoAlwaysScales", false, TArvLoudnessScaleMode::smSync, true, false, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Volume and Written are linear factors, Shown and Typed are in the unit of the mode. In decibels
// 0.5 shows as 20 * log10(0.5), about -6.02, and a typed -20 is written as 0.1.
struct VolumeCase {
    const char* Name;
    TArvLoudnessVolumeMode Mode;
    float Volume;
    double Shown;
    const char* Unit;
    const char* Typed;
    float Written;
};
class LoudnessPanelVolume : public testing::TestWithParam<VolumeCase> {};

TEST_P(LoudnessPanelVolume, ShownAndTypedInItsUnit)
{
    const VolumeCase& c = GetParam();
    TArvLoudness data;
    data.SetVolumeMode(c.Mode);
    data.SetVolume(c.Volume);
    TArvLoudnessConfigDialog dialog;
    dialog.show();
    dialog.SetData(&data);
    EXPECT_NEAR(dialog.sedVolume->Value(), c.Shown, 0.05);
    EXPECT_EQ(dialog.lblVolumeMode->text(), QString::fromLatin1(c.Unit));

    QSignalSpy changed(&dialog, &TArvLoudnessConfigDialog::OnChanged);
    // With the old text selected the typed keys replace it instead of being added to it.
    dialog.sedVolume->selectAll();
    QTest::keyClicks(dialog.sedVolume, QString::fromLatin1(c.Typed));
    EXPECT_NEAR(data.Volume(), c.Written, 1e-4f);
    // Typing passes through shorter texts, 8 on the way to 80, which may be announced too, so only
    // a lower bound is checked.
    EXPECT_GE(changed.count(), 1);
}

// Silence has no finite level in decibels and shows as -100; in percent it shows as 1, the lowest
// value of the field.
INSTANTIATE_TEST_SUITE_P(
    Table, LoudnessPanelVolume,
    testing::Values(VolumeCase{"Percent", TArvLoudnessVolumeMode::vmPercent, 0.5f, 50.0, "%", "80", 0.8f},
                    VolumeCase{"PercentNeverBelowOne", TArvLoudnessVolumeMode::vmPercent, 0.0f, 1.0, "%", "5", 0.05f},
                    VolumeCase{"Decibels", TArvLoudnessVolumeMode::vmDB, 0.5f, -6.0, "dB", "-20", 0.1f},
                    VolumeCase{"DecibelsOfSilence", TArvLoudnessVolumeMode::vmDB, 0.0f, -100.0, "dB", "-6", 0.50119f}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LoudnessPanel, TextOutsideTheRangeWritesNothing)
{
    dialog.SetData(&data);
    QSignalSpy changed(&dialog, &TArvLoudnessConfigDialog::OnChanged);
    dialog.sedVolume->selectAll();
    QTest::keyClicks(dialog.sedVolume, QStringLiteral("0"));   // below 1 %
    EXPECT_EQ(data.Volume(), 0.95f);
    EXPECT_EQ(changed.count(), 0);
}

// Every click is written at once and announced once.
TEST_F(LoudnessPanel, ClicksWriteTheObjectAtOnce)
{
    dialog.SetData(&data);
    QSignalSpy changed(&dialog, &TArvLoudnessConfigDialog::OnChanged);
    Click(dialog.rbScaleMean);
    EXPECT_EQ(data.PeakMode(), TArvLoudnessPeakMode::pmAvg);
    Click(dialog.rbScaleHuman);
    EXPECT_TRUE(data.HumanMode());
    Click(dialog.cbClipProtection);
    EXPECT_TRUE(data.ClippingProtection());
    Click(dialog.cbMaintainRatio);
    EXPECT_TRUE(data.MaintainStereoRatio());
    // Choosing a radio button also releases its partner, yet each click counts once: four clicks,
    // four signals.
    EXPECT_EQ(changed.count(), 4);

    Click(dialog.rbSyncLR);
    EXPECT_EQ(data.ScaleMode(), TArvLoudnessScaleMode::smSync);
    EXPECT_FALSE(dialog.sedVolume->isVisible());
    EXPECT_FALSE(dialog.lblVolumeMode->isVisible());
    EXPECT_FALSE(dialog.cbMaintainRatio->isVisible());
    Click(dialog.rbScale);
    EXPECT_EQ(data.ScaleMode(), TArvLoudnessScaleMode::smScale);
    EXPECT_TRUE(dialog.sedVolume->isVisible());
    EXPECT_TRUE(dialog.cbMaintainRatio->isVisible());
    EXPECT_EQ(changed.count(), 6);
}

TEST_F(LoudnessPanel, FixedScaleModeLeavesOnlyTheCheckedOne)
{
    // The mode is set before SetData so that rbSyncLR is the checked button when changes are
    // locked; the lock disables whichever one is not checked.
    data.SetScaleMode(TArvLoudnessScaleMode::smSync);
    dialog.SetData(&data);
    dialog.SetAllowChangeScaleMode(false);
    EXPECT_FALSE(dialog.rbScale->isEnabled());
    EXPECT_TRUE(dialog.rbSyncLR->isEnabled());
    Click(dialog.rbScale);
    EXPECT_EQ(data.ScaleMode(), TArvLoudnessScaleMode::smSync);
    dialog.SetAllowChangeScaleMode(true);
    EXPECT_TRUE(dialog.rbScale->isEnabled());
}

// A change made behind the dialog's back shows after UpdateControls.
TEST_F(LoudnessPanel, UpdateControlsShowsTheObjectAgain)
{
    dialog.SetData(&data);
    // These setters change only the object. The dialog learns of them when UpdateControls reads it
    // again, and 0.1 then shows as -20 dB.
    data.SetVolumeMode(TArvLoudnessVolumeMode::vmDB);
    data.SetVolume(0.1f);
    data.SetScaleMode(TArvLoudnessScaleMode::smSync);
    QSignalSpy changed(&dialog, &TArvLoudnessConfigDialog::OnChanged);
    dialog.UpdateControls();
    EXPECT_NEAR(dialog.sedVolume->Value(), -20.0, 0.05);
    EXPECT_TRUE(dialog.rbSyncLR->isChecked());
    EXPECT_EQ(changed.count(), 0);
}

// The panel moved into another window: still driven there, disabled with the dialog, and it
// goes when the dialog goes; a panel destroyed with that window leaves the dialog harmless.
TEST(LoudnessPanelEmbedded, WorksInAnotherWindowAndLeavesWithTheDialog)
{
    TArvLoudness data;
    data.SetStereo(true);
    QWidget host;
    auto dialog = std::make_unique<TArvLoudnessConfigDialog>();
    QWidget* const panel = dialog->MainPanel();
    panel->setParent(&host);
    panel->move(16, 8);
    host.show();
    // Qt hides a widget when its parent changes, so the panel needs its own show. The dialog
    // itself is never shown in this test.
    panel->show();
    dialog->SetData(&data);
    Click(dialog->rbSyncLR);
    EXPECT_EQ(data.ScaleMode(), TArvLoudnessScaleMode::smSync);
    dialog->SetEnabled(false);
    EXPECT_FALSE(panel->isEnabled());
    // The panel is now a child of host, so Qt would not delete it along with the dialog; the
    // dialog has to do that itself.
    dialog.reset();
    EXPECT_TRUE(host.findChildren<QWidget*>().isEmpty());

    TArvLoudnessConfigDialog other;
    {
        QWidget shortLived;
        other.MainPanel()->setParent(&shortLived);
    }
    // Leaving the block destroys shortLived and its child, the panel. The dialog must notice this
    // and return null rather than a dangling pointer.
    EXPECT_EQ(other.MainPanel(), nullptr);
    // There is nothing to compare here: the three calls only have to get through without a panel.
    other.SetData(&data);
    other.SetEnabled(false);
    other.SetAllowChangeScaleMode(false);
}

TEST(LoudnessDialogFull, OkAndCancelEndTheModalDialog)
{
    for (const bool ok : {true, false}) {
        TArvLoudnessConfigDialogFull dialog;
        // The expected caption comes from the text file in the current language, so the test does
        // not depend on which language is set.
        const std::string caption =
            TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvloudnessconfigdialog.txr").GetText("Caption");
        EXPECT_EQ(dialog.windowTitle().toStdString(), caption);
        // exec blocks until the dialog ends, so the click is queued beforehand and runs once the
        // dialog's event loop has started.
        QTimer::singleShot(0, &dialog, [&dialog, ok] { (ok ? dialog.BtnOk : dialog.BtnCancel)->click(); });
        EXPECT_EQ(dialog.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
}

}   // namespace
