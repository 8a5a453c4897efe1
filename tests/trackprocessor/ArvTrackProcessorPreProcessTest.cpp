/*
 * Drives the pre-processing page through a fake host and checks what clicks and key presses leave
 * in the session record that the host owns. The fixture hands out that record by reference, so a
 * test can set values before the page acts and read the page's changes afterwards. Two
 * table-driven suites cover the switches and the questions asked on leaving; plain tests cover the
 * speed and curve lists. The modified flag is cleared just before the step under test, so that
 * earlier clicks cannot account for its value.
 */
#include "trackprocessor/ArvTrackProcessorPreProcess.h"

#include "FakeTrackProcessorHost.h"
#include "controls/VclxSpinEditDouble.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "support/ModalAnswers.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The constant exists for its initializer: the registration runs during static initialization,
// before the tests start.
const bool preProcessKeys =
    RegisterTxrKeys("arvtrackprocessor.txr", {"Warning", "Question", "DontShowThisWarningAgain", "AskWarnVolumeScale",
                                              "AskWarnVolumeScaleFinal", "TabPreProcessing"});
const bool preProcessWindow = RegisterTxrWindow(
    "TTrackProcessorPreProcessPage", [] { return std::make_unique<TFakeHostedPage<TTrackProcessorPreProcessPage>>(); });

class TpPreProcessPage : public TFakeHostPageTest<TTrackProcessorPreProcessPage> {
protected:
    // A reference, not a copy: the tests read it again after the page has written to the host's
    // session.
    TPreProcessSettings& Record() { return host.Session.PreProcess; }
};

struct TpSwitchCase {
    const char* Name;
    const char* Box;
    const char* Panel;
    // A pointer to member lets one test body check whichever switch the row names, as in
    // Record().*c.Switch.
    bool TPreProcessSettings::*Switch;
};

class TpPreProcessSwitch : public TpPreProcessPage, public testing::WithParamInterface<TpSwitchCase> {};

// Every switch needs the plug-in: without it the click explains why and the switch stays off.
TEST_P(TpPreProcessSwitch, NeedsThePlugIn)
{
    const TpSwitchCase& c = GetParam();
    QCheckBox* box = Find<QCheckBox>(c.Box);
    QWidget* panel = Find<QWidget>(c.Panel);
    // The refused click comes first, so the same box is then shown to work once the plug-in is
    // present.
    host.FakeEditor.RiaaPluginPresent = false;
    ClickPageButton(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(host.FakeEditor.RiaaPluginMessages, 1);
    EXPECT_FALSE(Record().*c.Switch);
    EXPECT_FALSE(panel->isVisible());

    host.FakeEditor.RiaaPluginPresent = true;
    // Cleared here so that a true value below can only come from the accepted click.
    host.IsModified = false;
    ClickPageButton(box);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(Record().*c.Switch);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(host.IsModified);
    EXPECT_EQ(Record().AutoScalePercent, -1);
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TpPreProcessSwitch,
    testing::Values(TpSwitchCase{"InverseRiaa", "cbInverseRiaa", "InverseRiaaPanel", &TPreProcessSettings::iRIAA},
                    TpSwitchCase{"Speed", "cbSpeedCorrection", "SpeedCorrectionPanel", &TPreProcessSettings::Resample},
                    TpSwitchCase{"Equalization", "cbEqualization", "EqualizationPanel",
                                 &TPreProcessSettings::Equalization}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(TpPreProcessPage, OnlyTheUserEntryShowsTheFactor)
{
    // Qt reports a widget as not visible while an ancestor is hidden, so the switch goes on before
    // visibility is checked.
    ClickPageButton(Find<QCheckBox>("cbSpeedCorrection"));
    QComboBox* speeds = Find<QComboBox>("cbxSpeedCorrection");
    auto* factor = Find<TVclxSpinEditDouble>("sedSpeedCorrectionUser");
    ASSERT_EQ(speeds->count(), 13);
    EXPECT_EQ(speeds->itemText(12), "78 rpm --> 45 rpm");
    EXPECT_TRUE(factor->isVisible());

    // Two steps down from entry 0 reach entry 2, a fixed speed pair, which hides the factor and
    // its percent label.
    QTest::keyClick(speeds, Qt::Key_Down);
    QTest::keyClick(speeds, Qt::Key_Down);
    EXPECT_EQ(Record().ResampleIndex, 2);
    EXPECT_EQ(speeds->currentText(), "16 rpm --> 45 rpm");
    EXPECT_FALSE(factor->isVisible());
    EXPECT_FALSE(Find<QWidget>("lblSpeedCorrectionPercent")->isVisible());

    QTest::keyClick(speeds, Qt::Key_Home);
    EXPECT_EQ(Record().ResampleIndex, 0);
    EXPECT_TRUE(factor->isVisible());
    // With the old text selected, typing replaces it instead of adding to it. The record keeps
    // hundredths: 33.5 becomes 3350.
    factor->selectAll();
    QTest::keyClicks(factor, "33.5");
    EXPECT_EQ(Record().ResamplePercentX100, 3350);
}

// The curve list is filled once, from the editor, with the session's curve chosen; a session
// shown later picks its own curve from the filled list.
TEST_F(TpPreProcessPage, ShowsTheSessionsCurve)
{
    // Set before the list has entries: the click fills it and must then select index 1, "NAB".
    Record().EqualizationType = 1;
    QComboBox* curves = Find<QComboBox>("cbxEqualization");
    EXPECT_EQ(curves->count(), 0);
    ClickPageButton(Find<QCheckBox>("cbEqualization"));
    ASSERT_EQ(curves->count(), 3);
    EXPECT_EQ(curves->currentText(), "NAB");

    // A separate object from the host's record, so the values found in Record() below show that
    // the page carried them over.
    TPreProcessSettings session;
    session.Equalization = true;
    session.EqualizationType = 2;
    session.EqualizationVolume = -7;
    // Showing a session is not an edit, so the flag must still be false afterwards.
    host.IsModified = false;
    page->ShowPreProcess(session);
    EXPECT_EQ(curves->count(), 3);
    EXPECT_EQ(curves->currentText(), "Columbia");
    EXPECT_EQ(Record().EqualizationType, 2);
    EXPECT_EQ(Record().EqualizationVolume, -7);
    EXPECT_FALSE(host.IsModified);

    QTest::keyClick(curves, Qt::Key_Home);
    EXPECT_EQ(Record().EqualizationType, 0);

    // Without the plug-in a session's switches are shown off, without a word.
    host.FakeEditor.RiaaPluginPresent = false;
    // Equalization is still on from above, so all three switches are requested and all three must
    // end up off in the record.
    session.Resample = true;
    session.iRIAA = true;
    page->ShowPreProcess(session);
    EXPECT_FALSE(Find<QCheckBox>("cbEqualization")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("cbSpeedCorrection")->isChecked());
    EXPECT_FALSE(Record().Equalization || Record().Resample || Record().iRIAA);
    EXPECT_EQ(host.FakeEditor.RiaaPluginMessages, 0);
}

struct TpVolumeScaleCase {
    const char* Name;
    bool WarningOn;
    // Given in the order the questions appear; the length is also the number of questions
    // expected.
    std::vector<QMessageBox::StandardButton> Answers;
    bool TickDontAsk;
    bool Leaves;
    bool StartScale, FinalScale;
};

class TpVolumeScale : public TpPreProcessPage, public testing::WithParamInterface<TpVolumeScaleCase> {};

// Leaving the page with a curve on: the warning (unless switched off) may scale every track.
TEST_P(TpVolumeScale, LeavingWithACurve)
{
    const TpVolumeScaleCase& c = GetParam();
    WriteIntToFile(ConfigFileName(), "Trackprocessor.Warning", "VolumeScale", c.WarningOn ? 1 : 0);
    host.MakeTracks(3);
    // Only track 2 starts with FinalSync, to show that final scaling turns it off and that nothing
    // else does.
    host.TrackList.Track(2)->Options.FinalSync = true;
    ClickPageButton(Find<QCheckBox>("cbEqualization"));
    host.IsModified = false;

    // Set up before LeavePage, which puts the questions; the count is read once it has returned.
    const auto asked = AnswerPageQuestions(c.Answers, c.TickDontAsk);
    EXPECT_EQ(page->LeavePage(), c.Leaves);
    EXPECT_EQ(asked->size(), qsizetype(c.Answers.size()));
    for (int i = 1; i <= 3; ++i) {
        const TTrackProcessorTrackOptions& o = host.TrackList.Track(i)->Options;
        EXPECT_EQ(o.StartScale, c.StartScale) << i;
        EXPECT_EQ(o.FinalScale, c.FinalScale) << i;
        // For track 2, "YesYes" sets FinalScale and so clears FinalSync, while "YesNo" keeps it.
        // Tracks 1 and 3 stay false throughout.
        EXPECT_EQ(o.FinalSync, i == 2 && !c.FinalScale) << i;
    }
    // Scaling the tracks is the one change leaving can make here, so the flag follows StartScale.
    EXPECT_EQ(host.IsModified, c.StartScale);
    EXPECT_EQ(ReadBoolFromFile(ConfigFileName(), "Trackprocessor.Warning", "VolumeScale", true),
              c.WarningOn && !c.TickDontAsk);
}

using QB = QMessageBox;
// Cancel at either question keeps the page open. In "YesCancel" the earlier Yes must leave no
// trace: no track is scaled and the session stays unmodified.
INSTANTIATE_TEST_SUITE_P(
    Table, TpVolumeScale,
    testing::Values(TpVolumeScaleCase{"WarningOff", false, {}, false, true, false, false},
                    TpVolumeScaleCase{"YesYes", true, {QB::Yes, QB::Yes}, false, true, true, true},
                    TpVolumeScaleCase{"YesNo", true, {QB::Yes, QB::No}, false, true, true, false},
                    TpVolumeScaleCase{"YesCancel", true, {QB::Yes, QB::Cancel}, false, false, false, false},
                    TpVolumeScaleCase{"No", true, {QB::No}, false, true, false, false},
                    TpVolumeScaleCase{"Cancel", true, {QB::Cancel}, false, false, false, false},
                    TpVolumeScaleCase{"NoAndNeverAgain", true, {QB::No}, true, true, false, false}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Without a curve, or with every track scaled already, nothing is asked.
TEST_F(TpPreProcessPage, NothingToAsk)
{
    // First only speed correction is on, which is no curve. Then inverse RIAA joins it, but both
    // tracks already have StartScale, and that alone is enough to leave without a question.
    host.MakeTracks(2);
    ClickPageButton(Find<QCheckBox>("cbSpeedCorrection"));
    EXPECT_TRUE(page->LeavePage());
    ClickPageButton(Find<QCheckBox>("cbInverseRiaa"));
    for (int i = 1; i <= 2; ++i)
        host.TrackList.Track(i)->Options.StartScale = true;
    host.IsModified = false;
    EXPECT_TRUE(page->LeavePage());
    EXPECT_FALSE(host.IsModified);
}

}   // namespace
