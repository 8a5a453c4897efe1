/*
 * Drives the codec plug-in page against two plug-in descriptions that share one encoder library,
 * and compares what the controls show with the plug-in records and the files on disk. The fixture
 * builds a plug-in folder, scans it into a manager of its own and only then creates, fills and
 * shows the page on that manager. Tests that provoke a message box queue the answer before the
 * click or choice that opens it, because they read the outcome straight afterwards. Saved settings
 * are read back with Python's configparser, so the check does not lean on the program's own ini
 * code.
 */
#include "setup/SetupCodecPluginPage.h"

#include "audiofiles/CodecPluginBinding.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "support/ModalAnswers.h"
#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The registration is a side effect of initialising the constant, so no test has to call it.
const bool setupCodecPluginPageKeys =
    RegisterTxrKeys("arvsetup.txr", {"QuerySaveChanges", "MsgQuerySaveChanges", "MsgBoxAfterPluginConfig",
                                     "ErrPluginSettingsNotWritten", "ErrPluginConfigProgram"});
// The record is static so that it outlives the factory call: the page built on it is handed out to
// the caller.
const bool setupCodecPluginPageWindow = RegisterTxrWindow("TSetupCodecPluginPage", [] {
    static TCfg copy;
    return std::make_unique<TSetupCodecPluginPage>(copy, nullptr);
});

// A section of an ini file as Python's configparser reads it (no interpolation, letter case
// kept): "key=value" of each key in the file's order, separated by blanks.
std::string ConfigSection(const std::string& aFile, const std::string& aSection)
{
    const std::vector<std::string> values = PythonForEach(
        "configparser",
        "(lambda c: (setattr(c, 'optionxform', str), c.read(t), ' '.join(k + '=' + v for k, v in c.items('" + aSection +
            "')) if c.has_section('" + aSection +
            "') else '<none>')[2])"
            "(configparser.ConfigParser(interpolation=None, strict=False))",
        {aFile});
    return values.empty() ? std::string() : values.front();
}

// Two plug-ins on the FLAC encoder that offer every setting, in a plug-in folder of the user's;
// the first has a configuration program, whose script a test writes.
class SetupCodecPluginPage : public testing::Test {
protected:
    void SetUp() override
    {
        // A folder left by an interrupted run has to go first: copy_file without options fails
        // when its target exists, and stray descriptions would upset the count of two.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string flac = GetProgramFolder() + "plugins/codecs/flac/arvflacencoder.so";
        ASSERT_TRUE(fs::exists(flac)) << "the build puts the FLAC plug-in at " << flac;
        fs::copy_file(flac, folder + "arvflacencoder.so");
        // Both descriptions name the same library and the same setup.ini, which in turn names
        // setup.sh. They differ only in their Description, so tests tell them apart by that text.
        // The defaults 96, 128 and 160 already lie in order, which the order tests take as their
        // starting point.
        for (const char* name : {"first", "second"})
            WriteFileBytes(folder + name + ".plu",
                           std::string("[Info]\nDescription=FLAC ") + name +
                               "\nFileExtension=flac\nPluginConfig=setup.ini\n[DLL]\nEncoder=arvflacencoder.so\n"
                               "[Flags]\nBitrate=1\nBitrateMin=1\nBitrateMax=1\nVBR=1\n"
                               "[Default]\nBitrate=128\nBitrateMin=96\nBitrateMax=160\nVBRQuality=40\n");
        WriteFileBytes(folder + "setup.ini", "[Info]\nDescription=FLAC set-up\nPluginConfig=setup.sh\n");
        WriteScript("#!/bin/sh\n");
        // The scan comes after all files are in place and before the page is built, because the
        // page receives the manager as it stands then. The count is asserted since tests rely on a
        // second row.
        manager.ScanFolder(folder);
        ASSERT_EQ(manager.GetCount(), 2);
        page = std::make_unique<TSetupCodecPluginPage>(copy, nullptr, manager);
        page->Fill();
        page->show();
    }
    void TearDown() override
    {
        // The page goes before the files and the manager it works with. Settings files lie outside
        // the plug-in folder, so their folders are found through the manager's records and removed
        // too; otherwise values saved by one test would be loaded by the next.
        page.reset();
        for (int i = 0; i < manager.GetCount(); ++i)
            fs::remove_all(fs::path(manager.GetInfo(i).ConfigFile).parent_path());
        fs::remove_all(folder);
    }
    void WriteScript(const std::string& aBody)
    {
        WriteFileBytes(folder + "setup.sh", aBody);
        // Writing the bytes does not make the script executable, so the owner's rights are set
        // after each write.
        fs::permissions(folder + "setup.sh", fs::perms::owner_all);
    }
    // Looks the row up by description so that a test need not assume the order of the scan. A
    // missing description records a failure and returns 0, which lets the test go on without an
    // invalid index.
    int RowOf(const char* aDescription)
    {
        for (int i = 0; i < manager.GetCount(); ++i)
            if (manager.GetInfo(i).Description == aDescription)
                return i;
        ADD_FAILURE() << aDescription;
        return 0;
    }
    TArvPluginManagerInfo& Info(int aRow) { return manager.GetInfo(aRow); }
    // The value goes in as text, the way a user's typing arrives, and so passes through the page's
    // reaction to an edited field.
    static void Type(TVclxSpinEdit* aEdit, int aValue) { aEdit->setText(QString::number(aValue)); }

    // The trailing slash matters, as file names are appended directly. The at() throws if there
    // are fewer than two plug-in folders.
    const std::string folder = CodecPluginFolders().at(1) + "setuppage/";
    TArvPluginManager manager;
    TCfg copy;
    // Declared last, so it is destroyed before the manager and the record even if TearDown did not
    // reset it.
    std::unique_ptr<TSetupCodecPluginPage> page;
};

// No settings file exists yet, so the values come from the [Default] section. Both plug-ins carry
// the same defaults, and the test holds whichever of them is listed first.
TEST_F(SetupCodecPluginPage, ShowsTheFirstPluginWithItsSettings)
{
    EXPECT_TRUE(page->HasPlugins());
    EXPECT_EQ(page->Selected(), 0);
    EXPECT_EQ(page->lbxPlugins->count(), 2);
    EXPECT_EQ(page->sedPluginBitrateMin->Value(), 96);
    EXPECT_EQ(page->sedPluginBitrate->Value(), 128);
    EXPECT_EQ(page->sedPluginBitrateMax->Value(), 160);
    EXPECT_EQ(page->lblPluginVBRQuality->text(), "40 %");
    EXPECT_FALSE(page->tbPluginVBRQuality->isEnabled());   // VBR is off
    EXPECT_TRUE(page->BtnPluginSave->isEnabled());
    EXPECT_FALSE(page->BtnPluginConfig->isHidden());
    EXPECT_EQ(page->BtnPluginConfig->toolTip(), "FLAC set-up");
    EXPECT_TRUE(page->cbEnablePlugin->isChecked());
}

// One typed value and the three rates expected afterwards. The field is named by a pointer to
// member because the table is built before any page exists.
struct TOrderCase {
    const char* Name;
    TVclxSpinEdit* TSetupCodecPluginPage::*Edit;
    int Value;
    int Min, Average, Max;
};
// Makes a failing case print its name instead of the raw bytes of the structure.
void PrintTo(const TOrderCase& c, std::ostream* os) { *os << c.Name; }
class SetupCodecPluginOrder : public SetupCodecPluginPage, public testing::WithParamInterface<TOrderCase> {};

// Starting from 96 <= 128 <= 160, a typed value pushes the others so the order holds.
TEST_P(SetupCodecPluginOrder, MinimumAverageAndMaximumStayInOrder)
{
    const TOrderCase& c = GetParam();
    // The page is dereferenced first because unique_ptr has no operator for a pointer to member.
    Type((*page).*c.Edit, c.Value);
    EXPECT_EQ(page->sedPluginBitrateMin->Value(), c.Min);
    EXPECT_EQ(page->sedPluginBitrate->Value(), c.Average);
    EXPECT_EQ(page->sedPluginBitrateMax->Value(), c.Max);
    // The order is checked apart from the table, so a row with wrongly ordered expectations cannot
    // pass.
    EXPECT_LE(page->sedPluginBitrateMin->Value(), page->sedPluginBitrate->Value());
    EXPECT_LE(page->sedPluginBitrate->Value(), page->sedPluginBitrateMax->Value());
}

// The typed field wins and the others move only as far as they must. A minimum of 144 lifts the
// average from 128 to 144 but leaves the maximum at 160, while 192 lifts both. A maximum of 112
// pulls the average down to 112 and leaves the minimum at 96.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupCodecPluginOrder,
    testing::Values(TOrderCase{"AverageAboveMaximum", &TSetupCodecPluginPage::sedPluginBitrate, 200, 96, 200, 200},
                    TOrderCase{"AverageBelowMinimum", &TSetupCodecPluginPage::sedPluginBitrate, 64, 64, 64, 160},
                    TOrderCase{"AverageBetween", &TSetupCodecPluginPage::sedPluginBitrate, 112, 96, 112, 160},
                    TOrderCase{"MinimumAboveBoth", &TSetupCodecPluginPage::sedPluginBitrateMin, 192, 192, 192, 192},
                    TOrderCase{"MinimumAboveAverage", &TSetupCodecPluginPage::sedPluginBitrateMin, 144, 144, 144, 160},
                    TOrderCase{"MaximumBelowMinimum", &TSetupCodecPluginPage::sedPluginBitrateMax, 64, 64, 64, 64},
                    TOrderCase{"MaximumBelowAverage", &TSetupCodecPluginPage::sedPluginBitrateMax, 112, 96, 112, 112}),
    [](const auto& info) { return std::string(info.param.Name); });

// An answer together with its two separate effects: whether the settings file is written and
// whether the selection moves. "No" is the case in which they differ.
struct TQuestionCase {
    const char* Name;
    QMessageBox::StandardButton Answer;
    bool Written;
    bool MovesOn;   // the other plug-in is selected afterwards
};
void PrintTo(const TQuestionCase& c, std::ostream* os) { *os << c.Name; }
class SetupCodecPluginQuestion : public SetupCodecPluginPage, public testing::WithParamInterface<TQuestionCase> {};

// A changed average rate, then another plug-in chosen: the save question and what each answer does.
TEST_P(SetupCodecPluginQuestion, ChoosingAnotherPluginAsksAboutTheChanges)
{
    const TQuestionCase& c = GetParam();
    const int first = RowOf("FLAC first"), second = RowOf("FLAC second");
    page->lbxPlugins->setCurrentRow(first);
    // 200 lies above the maximum of 160 and so pushes that to 200 as well, which is why the
    // written section below holds BitrateMax=200.
    Type(page->sedPluginBitrate, 200);
    QString asked;
    AnswerNextMessageBox([&](QMessageBox* box) {
        asked = box->text();
        ClickMessageBox(box, c.Answer);
    });
    page->lbxPlugins->setCurrentRow(second);
    // The question must name the plug-in being left, not the one just chosen.
    EXPECT_TRUE(asked.startsWith("FLAC first\n\n")) << asked.toStdString();
    const std::string file = Info(first).ConfigFile;
    EXPECT_EQ(fs::exists(file), c.Written);
    if (c.Written) {
        // VBR=0 is written because the description merely offers VBR and nobody ticked it. Fields
        // that were not touched are written too, not just the changed rate.
        EXPECT_EQ(ConfigSection(file, "Config"), "Bitrate=200 BitrateMin=96 BitrateMax=200 VBR=0 VBRQuality=40");
        EXPECT_EQ(Info(first).Bitrate, 200);
    } else {
        // Without a save the record keeps 128, even though after "Cancel" the control still shows
        // 200.
        EXPECT_EQ(Info(first).Bitrate, 128);
    }
    EXPECT_EQ(page->Selected(), c.MovesOn ? second : first);
    // After "Cancel" the list has already moved to the second row and must be set back, or list
    // and page would disagree about the plug-in being edited.
    EXPECT_EQ(page->lbxPlugins->currentRow(), page->Selected());
    // What the controls show: the second plug-in's values, or the first's as they were changed.
    EXPECT_EQ(page->sedPluginBitrate->Value(), c.MovesOn ? 128 : 200);
}

INSTANTIATE_TEST_SUITE_P(Table, SetupCodecPluginQuestion,
                         testing::Values(TQuestionCase{"YesWritesTheConfigSection", QMessageBox::Yes, true, true},
                                         TQuestionCase{"NoDropsTheChanges", QMessageBox::No, false, true},
                                         TQuestionCase{"CancelKeepsSelectionAndValues", QMessageBox::Cancel, false,
                                                       false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SetupCodecPluginPage, OkAsksEvenWithoutAnotherChoiceAndCancelKeepsTheDialog)
{
    EXPECT_TRUE(page->ResolvePendingChanges());   // nothing changed: no question
    // 112 stays below the average of 128, so only the minimum changes and the file later shows
    // 128, 112 and 160.
    Type(page->sedPluginBitrateMin, 112);
    AnswerNextMessageBox([](QMessageBox* box) { ClickMessageBox(box, QMessageBox::Cancel); });
    EXPECT_FALSE(page->ResolvePendingChanges());
    // The cancelled question left the change pending, so the second call asks again; this time the
    // answer saves it.
    AnswerNextMessageBox([](QMessageBox* box) { ClickMessageBox(box, QMessageBox::Yes); });
    EXPECT_TRUE(page->ResolvePendingChanges());
    EXPECT_EQ(ConfigSection(Info(page->Selected()).ConfigFile, "Config"),
              "Bitrate=128 BitrateMin=112 BitrateMax=160 VBR=0 VBRQuality=40");
}

TEST_F(SetupCodecPluginPage, TheEnableBoxWritesTheMarkerAndSaysWhenItTakesEffect)
{
    // Held by reference, so the checks after the click see the record as the page has changed it.
    const TArvPluginManagerInfo& info = Info(page->Selected());
    // The click is aimed near the left edge, on the box's mark, since the middle of a wide widget
    // may lie beyond its caption.
    QTest::mouseClick(page->cbEnablePlugin, Qt::LeftButton, {}, QPoint(4, page->cbEnablePlugin->height() / 2));
    QString told;
    AnswerNextMessageBox([&](QMessageBox* box) {
        told = box->text();
        ClickMessageBox(box, QMessageBox::Ok);
    });
    QTest::mouseClick(page->BtnPluginSave, Qt::LeftButton);
    // Switching off is kept as a marker file beside the settings file: its name with ".off"
    // appended.
    EXPECT_TRUE(fs::exists(info.ConfigFile + ".off"));
    EXPECT_FALSE(info.GetEnabled());
    EXPECT_TRUE(told.contains(QString::fromStdString(info.Description))) << told.toStdString();
}

TEST_F(SetupCodecPluginPage, DefaultsShowTheFactoryValuesWithoutWriting)
{
    // 256 also pushes the maximum from 160 to 256, so the button has two fields to bring back.
    Type(page->sedPluginBitrate, 256);
    QTest::mouseClick(page->BtnPluginDefault, Qt::LeftButton);
    EXPECT_EQ(page->sedPluginBitrate->Value(), 128);
    EXPECT_EQ(page->sedPluginBitrateMax->Value(), 160);
    EXPECT_FALSE(fs::exists(Info(page->Selected()).ConfigFile));
}

TEST_F(SetupCodecPluginPage, AnUnwritableSettingsFileIsReportedWithItsReason)
{
    const TArvPluginManagerInfo& info = Info(page->Selected());
    // A folder of that name makes the write fail even for a user whom file permissions do not
    // stop.
    fs::create_directories(info.ConfigFile);   // a folder where the file should go
    // 144 lies between 96 and 160, so no other field moves.
    Type(page->sedPluginBitrate, 144);
    QString said;
    AnswerNextMessageBox([&](QMessageBox* box) {
        said = box->text();
        ClickMessageBox(box, QMessageBox::Ok);
    });
    QTest::mouseClick(page->BtnPluginSave, Qt::LeftButton);
    EXPECT_TRUE(said.contains(QString::fromStdString(info.ConfigFile))) << said.toStdString();
    EXPECT_EQ(info.Bitrate, 128);   // unsaved: the question comes again
}

// The configuration program runs with the dialog disabled while its events go on; a program that
// fails is reported with its reason.
TEST_F(SetupCodecPluginPage, ConfigurationProgramRunsWhileTheDialogWaits)
{
    // The first script lasts long enough to be observed while it runs; the second ends at once
    // with an error text on its error output and exit code 3.
    struct TRow {
        const char* Script;
        bool Fails;
    } const rows[] = {{"#!/bin/sh\nsleep 0.3\n", false}, {"#!/bin/sh\necho broken >&2\nexit 3\n", true}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Script);
        WriteScript(row.Script);
        bool ranDisabled = false;
        // The timer fires after 0.1 s, inside the script's 0.3 s, and can do so only if events are
        // handled while the program runs. The failing script ends too soon for such a look.
        if (!row.Fails)
            QTimer::singleShot(100, page.get(), [&] { ranDisabled = !page->window()->isEnabled(); });
        QString said;
        AnswerNextMessageBox([&](QMessageBox* box) {
            said = box->text();
            ClickMessageBox(box, QMessageBox::Ok);
        });
        // The click returns after the program has ended and its box is answered, so the locals
        // captured by reference are still alive and the window can be checked at once.
        QTest::mouseClick(page->BtnPluginConfig, Qt::LeftButton);
        EXPECT_TRUE(page->window()->isEnabled());
        if (row.Fails) {
            EXPECT_TRUE(said.contains("broken")) << said.toStdString();
        } else {
            EXPECT_TRUE(ranDisabled);
            EXPECT_TRUE(said.contains("FLAC set-up")) << said.toStdString();
        }
    }
}

}   // namespace
