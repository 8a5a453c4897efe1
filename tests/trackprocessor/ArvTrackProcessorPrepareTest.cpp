/*
 * Checks how the last page before the start stores defaults in the settings file, resets them, and
 * decides whether it may be left. The fixture begins with no settings file and reloads the shared
 * defaults from that state, so a key found later was written by the test itself. Tests change the
 * host's session, act on the page, then compare the file, the session and the host's counters. A
 * table covers the save question on leaving, and a final test ties the pages to their help
 * sections.
 */
#include "trackprocessor/ArvTrackProcessorPrepare.h"

#include "trackprocessor/ArvTrackProcessorPreProcess.h"
#include "trackprocessor/ArvTrackProcessorTarget.h"

#include "FakeTrackProcessorHost.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "support/TestEnv.h"
#include "support/ModalAnswers.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const bool prepareKeys =
    RegisterTxrKeys("arvtrackprocessor.txr", {"tsPrepare", "CDBurnList", "temporary", "AskResetDefaults",
                                              "AskSaveSessionBeforeStart", "cbUseParamsAsDefault", "BtnSaveSession"});
const bool prepareWindow = RegisterTxrWindow(
    "TTrackProcessorPreparePage", [] { return std::make_unique<TFakeHostedPage<TTrackProcessorPreparePage>>(); });

std::string SettingsKey(const std::string& aSection, const std::string& aKey)
{
    return TCacheIniFile(ConfigFileName()).ReadString(aSection, aKey, "<none>");
}

class TpPreparePage : public TFakeHostPageTest<TTrackProcessorPreparePage> {
protected:
    TpPreparePage()
    {
        // The file must go before Load, or defaults saved by an earlier test would be read back
        // in.
        std::filesystem::remove(ConfigFileName());
        TCacheIniFile ini(ConfigFileName());
        TrackProcessorDefaults().Load(ini, true);
    }
    // A session that differs from the built-in defaults everywhere the test looks.
    void ChangeSession()
    {
        host.Session.FileFormat = 2;
        host.Session.TrackPrefix = "side";
        host.Session.PreProcess.iRIAA = true;
        host.Session.PreProcess.EqualizationType = 2;
        host.MakeTracks(2);
        // The filter sits on track 1 and StartScale on track 2, the current one, so the saved
        // defaults show which track each part came from.
        host.TrackList.Track(1)->Filters = {{"fiNotch", "vinyl", 2}};
        host.TrackList.Track(2)->Options.StartScale = true;
        host.Current = 2;
    }
};

TEST_F(TpPreparePage, BurnListIsTemporary)
{
    // Expected form: the list name, " = (", some text, then the word for temporary and ")". Only
    // the two ends are compared.
    const QString label = Find<QLabel>("lblCDBurnList")->text();
    EXPECT_TRUE(label.startsWith(host.Texts().Text("CDBurnList") + " = (")) << label.toStdString();
    EXPECT_TRUE(label.endsWith(host.Texts().Text("temporary") + ")")) << label.toStdString();
}

// Saving writes the session, the current track's options and the first track's chain as the
// defaults, and its pre-processing; resetting takes all of that back to the built-in values.
TEST_F(TpPreparePage, SaveThenResetTheDefaults)
{
    ChangeSession();
    QTest::mouseClick(Find<QPushButton>("BtnSaveDefaults"), Qt::LeftButton);
    EXPECT_EQ(SettingsKey("Trackprocessor", "FileFormat"), "2");
    EXPECT_EQ(SettingsKey("Trackprocessor", "TrackPrefix"), "side");
    // Taken from track 2, the current track, while the filter keys below come from track 1. Filter
    // keys are numbered from 01.
    EXPECT_EQ(SettingsKey("Trackprocessor", "StartScale"), "1");
    EXPECT_EQ(SettingsKey("Trackprocessor", "NumFilter"), "1");
    EXPECT_EQ(SettingsKey("Trackprocessor", "Filter01"), "fiNotch");
    EXPECT_EQ(SettingsKey("Trackprocessor", "FilterUserProfile01"), "vinyl");
    EXPECT_EQ(SettingsKey("Trackprocessor.Preprocess", "iRIAA"), "1");
    EXPECT_EQ(SettingsKey("Trackprocessor.Preprocess", "EqualizationType"), "2");
    // This value is left out of the file although its section is written.
    EXPECT_EQ(SettingsKey("Trackprocessor.Preprocess", "AutoScalePercent"), "<none>");

    // Switched on and shown first, so that the unticked box at the end is the work of the reset.
    host.Session.UseAsDefault = true;
    page->ShowSettings();
    // Answering No must change neither the session nor the file.
    const auto asked = AnswerMessageBoxes({QMessageBox::No});
    QTest::mouseClick(Find<QPushButton>("BtnResetDefaults"), Qt::LeftButton);
    ASSERT_EQ(asked->size(), 1);
    EXPECT_EQ(host.Session.FileFormat, 2);
    EXPECT_EQ(SettingsKey("Trackprocessor", "FileFormat"), "2");

    const auto confirmed = AnswerMessageBoxes({QMessageBox::Yes});
    QTest::mouseClick(Find<QPushButton>("BtnResetDefaults"), Qt::LeftButton);
    ASSERT_EQ(confirmed->size(), 1);
    EXPECT_EQ(confirmed->front(), host.Texts().Text("AskResetDefaults"));
    // The whole sections must be gone, not just the keys looked at above.
    const TCacheIniFile after(ConfigFileName());
    EXPECT_FALSE(after.SectionExists("Trackprocessor"));
    EXPECT_FALSE(after.SectionExists("Trackprocessor.Preprocess"));
    EXPECT_EQ(host.Session.FileFormat, 0);
    EXPECT_EQ(host.Session.TrackPrefix, "track");
    EXPECT_EQ(host.Session.PreProcess.iRIAA, false);
    EXPECT_EQ(host.Session.PreProcess.AutoScalePercent, -1);
    // The count spans both clicks on the reset button, so 1 means that the refused one did not
    // refresh the session settings.
    EXPECT_EQ(host.SessionSettingsShown, 1);
    EXPECT_FALSE(Find<QCheckBox>("UseAsDefault")->isChecked());
    // The tracks keep their options: only new tracks take the defaults.
    EXPECT_TRUE(host.TrackList.Track(2)->Options.StartScale);
}

TEST_F(TpPreparePage, DefaultsThatCannotBeWrittenAreReported)
{
    // A folder where the settings file should be: the file cannot be replaced.
    const std::string file = ConfigFileName();
    // The fixture may have left a file here, and a folder cannot be created over it.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    const auto said = AnswerMessageBoxes({QMessageBox::Ok});
    QTest::mouseClick(Find<QPushButton>("BtnSaveDefaults"), Qt::LeftButton);
    // Removed before the assertions: a failing ASSERT leaves the test at once, and the folder
    // would then block the settings file for later tests.
    std::filesystem::remove(file);
    ASSERT_EQ(said->size(), 1);
    EXPECT_TRUE(said->front().contains(QString::fromStdString(file))) << said->front().toStdString();
}

// The click alone writes the key, with no save of the defaults. Switching off stores "0" rather
// than deleting the key.
TEST_F(TpPreparePage, UseAsDefaultIsWrittenWhenItChanges)
{
    ClickPageButton(Find<QCheckBox>("UseAsDefault"));
    EXPECT_TRUE(host.Session.UseAsDefault);
    EXPECT_EQ(SettingsKey("Trackprocessor", "UseAsDefault"), "1");
    ClickPageButton(Find<QCheckBox>("UseAsDefault"));
    EXPECT_EQ(SettingsKey("Trackprocessor", "UseAsDefault"), "0");
}

// BoxOn is the box before leaving; TickInQuestion flips it from within the question. SaveFails
// comes last with a default, so that rows can omit it.
struct TpLeaveCase {
    const char* Name;
    bool Modified;
    bool BoxOn;
    std::vector<QMessageBox::StandardButton> Answers;   // the question, then a note
    bool TickInQuestion;
    bool Leaves;
    bool DefaultsSaved;
    bool SaveFails = false;
};

class TpPrepareLeave : public TpPreparePage, public testing::WithParamInterface<TpLeaveCase> {};

TEST_P(TpPrepareLeave, AsksBeforeTheStart)
{
    const TpLeaveCase& c = GetParam();
    ChangeSession();
    if (c.BoxOn)
        ClickPageButton(Find<QCheckBox>("UseAsDefault"));
    // Set after the changes and the click, so that LeavePage sees the row's value whatever those
    // steps did to the flag.
    host.IsModified = c.Modified;
    host.SaveSucceeds = !c.SaveFails;
    const auto asked = AnswerPageQuestions(c.Answers, c.TickInQuestion);
    EXPECT_EQ(page->LeavePage(), c.Leaves);
    ASSERT_EQ(asked->size(), qsizetype(c.Answers.size()));
    if (!asked->isEmpty()) {
        EXPECT_EQ(asked->front(), host.Texts().Text("AskSaveSessionBeforeStart"));
    }
    // Works as an exclusive or: on and then flipped in the question gives off, as in
    // "NoUntickedNotAsDefaults".
    const bool boxOn = c.BoxOn != c.TickInQuestion;
    EXPECT_EQ(Find<QCheckBox>("UseAsDefault")->isChecked(), boxOn);
    EXPECT_EQ(SettingsKey("Trackprocessor", "UseAsDefault"),
              c.BoxOn || c.TickInQuestion ? (boxOn ? "1" : "0") : "<none>");
    // The prefix "side" from ChangeSession serves as the mark that the defaults were written.
    EXPECT_EQ(SettingsKey("Trackprocessor", "TrackPrefix"), c.DefaultsSaved ? "side" : "<none>");
    // Only Yes makes the host save. The attempt is counted even when it fails, but the button's
    // Tag becomes 1 only after a successful save.
    const bool saveAsked = !c.Answers.empty() && c.Answers.front() == QMessageBox::Yes;
    EXPECT_EQ(host.SessionSaves, saveAsked ? 1 : 0);
    EXPECT_EQ(Find<QPushButton>("BtnSaveSession")->property("Tag").toInt(), saveAsked && !c.SaveFails ? 1 : 0);
}

using QMB = QMessageBox;
// An unmodified session leaves without a question, yet still writes the defaults if the box is on.
// Cancel and a failed save both keep the page open, and neither writes the defaults although the
// box is on in both rows.
INSTANTIATE_TEST_SUITE_P(
    Table, TpPrepareLeave,
    testing::Values(TpLeaveCase{"Unchanged", false, false, {}, false, true, false},
                    TpLeaveCase{"UnchangedAsDefaults", false, true, {}, false, true, true},
                    TpLeaveCase{"No", true, false, {QMB::No}, false, true, false},
                    TpLeaveCase{"NoTickedAsDefaults", true, false, {QMB::No}, true, true, true},
                    TpLeaveCase{"NoUntickedNotAsDefaults", true, true, {QMB::No}, true, true, false},
                    TpLeaveCase{"Cancel", true, true, {QMB::Cancel}, false, false, false},
                    TpLeaveCase{"YesSavesThenGoesOn", true, false, {QMB::Yes}, false, true, false},
                    TpLeaveCase{"YesNotSavedStays", true, true, {QMB::Yes}, false, false, false, true}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Builds the help key from the widget's object name, so renaming a page means changing its entry
// in both help folders.
std::string Docked(const QWidget& aPage) { return "WavEditor." + aPage.objectName().toStdString(); }

// Help on a page finds the page's section in either language.
TEST(TpPageHelp, EveryPageHasItsSection)
{
    // Declared before the pages that refer to it, so it is destroyed after them.
    TFakeTrackProcessorHost host;
    const TTrackProcessorPreProcessPage preProcessing(host, nullptr);
    const TTrackProcessorTargetPage target(host, nullptr);
    const TTrackProcessorPreparePage prepare(host, nullptr);
    for (const char* folder : {"Help00/", "Help01/"}) {
        const std::string base = GetProgramFolder() + folder;
        const TIniFile context(base + "helpcontext.hcx");
        // The pages are docked in the editor; the target's folder chooser is a window of its own.
        for (const auto& [key, anchor] : {std::pair<std::string, std::string>{Docked(preProcessing), "preprocessing"},
                                          {Docked(target), "target"},
                                          {Docked(prepare), "prepare"},
                                          {"TargetDirSaveDialog", "target"}}) {
            EXPECT_EQ(context.ReadString("helpcontext", key, ""), "trackprocessor.htm#" + anchor) << folder << key;
            const std::string html = ReadFileBytes(base + "trackprocessor.htm");
            const size_t at = html.find("<a name=\"" + anchor + "\"></a>");
            // Must stop here if the anchor is missing, because the searches below start from its
            // position.
            ASSERT_NE(at, std::string::npos) << folder << anchor;
            // The section holds text of its own before the next one begins.
            EXPECT_NE(html.find("<p>", at), std::string::npos);
            // The next "<h2>" marks the end of the section, so an anchor has to stand inside or
            // after its own heading, not before it. In the last section find returns npos, the
            // largest size_t, and the comparison still holds.
            EXPECT_LT(html.find("<p>", at), html.find("<h2>", at + 1)) << folder << anchor;
        }
    }
}

}   // namespace
