/*
 * Works the settings dialog the way a user does, with clicks, chosen items and typed keys, closes
 * it with OK or Cancel, and then checks the dialog's own copy of the settings or the configuration
 * file. Open builds a new dialog and copies cfg and the page indexes of the fixture into it, so
 * whatever a test prepares must be set before that call. OK leaves the changed settings in the
 * dialog's copy, and a test that wants them in the file saves that copy itself. The file is then
 * read back through Python, apart from the program's own reader.
 */
#include "setup/DlgSetupFixture.h"
#include "setup/FilterSetUpGivenUp.h"

#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfgKeys.h"
#include "setup/SetupFilterPage.h"
#include "setup/SetupGeneralPages.h"
#include "setup/SetupVstPage.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Python.h"
#include "support/TxrCoverage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace {

// The registration runs as the initialiser of this constant, before the first test starts.
const bool dlgSetupKeys =
    RegisterTxrKeys("arvsetup.txr", {"Error", "PathInvalid", "BkImage", "BtnBkColor", "AudioDevices", "ErrDirectX",
                                     "ErrNoAsioDrivers", "PathPleaseSetupCaption", "PathPleaseSetup1",
                                     "PathPleaseSetup2", "PathPleaseSetup3", "PathQueryDefault", "LoadPath"});
const bool dlgSetupWindow = RegisterTxrWindow("TDlgSetup", [] { return std::make_unique<TDlgSetup>(nullptr); });

// Acts on the dialog; the folder is the test's own.
using TAct = std::function<void(TDlgSetup&, const std::string& aFolder)>;

// Brings up the pages that hold a control, as the user does before using it.
void ShowPageOf(QWidget* aControl)
{
    // Qt keeps a tab page inside a stack widget whose parent is the QTabWidget, so w is a page
    // when its grandparent is a tab widget. The walk goes on to the top after a match, because tab
    // widgets are nested here: for a control on an audio page it first turns pgcAudio and then
    // pgcMain.
    for (QWidget* w = aControl; w; w = w->parentWidget())
        if (QWidget* stack = w->parentWidget(); stack && qobject_cast<QTabWidget*>(stack->parentWidget()))
            static_cast<QTabWidget*>(stack->parentWidget())->setCurrentWidget(w);
    // Handles what the page change has queued, so that the page is up before a click is aimed at a
    // position in it.
    QCoreApplication::processEvents();
}

// A failed ASSERT leaves only this helper, not the calling test; the test is marked as failed but
// its next lines still run. The same holds for the two helpers below.
void ClickControl(TDlgSetup& aDialog, const char* aName)
{
    auto* button = aDialog.findChild<QAbstractButton*>(QString::fromLatin1(aName));
    ASSERT_NE(button, nullptr) << aName;
    ShowPageOf(button);
    ClickButton(button);
}

void ChooseItem(TDlgSetup& aDialog, const char* aName, int aItem)
{
    auto* list = aDialog.findChild<QComboBox*>(QString::fromLatin1(aName));
    ASSERT_NE(list, nullptr) << aName;
    ShowPageOf(list);
    // Items are counted from 0. Choosing the item that is already current sends no change signal,
    // so a case has to pick another one.
    list->setCurrentIndex(aItem);
}

// Also serves the numeric fields such as sedCPUAudio, which are found here as line edits.
void TypeText(TDlgSetup& aDialog, const char* aName, const QString& aText)
{
    auto* edit = aDialog.findChild<QLineEdit*>(QString::fromLatin1(aName));
    ASSERT_NE(edit, nullptr) << aName;
    ShowPageOf(edit);
    // The first key replaces the selected text; without the selection the new characters would be
    // added to the old value.
    edit->selectAll();
    // Real key events pass through the field's input checks and its handling of edits, which
    // setText would go round.
    QTest::keyClicks(edit, aText);
}

// One control changed on the dialog, OK pressed and the settings written: the key it stands for.
struct TControlCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* Name;
    TAct Act;
    const char* Key;        // Section/Key
    std::string Expected;   // "{dir}" stands for the test's folder, "{temp}" for the default temporary folder
};

class DlgSetupControls : public DlgSetupFixture, public testing::WithParamInterface<TControlCase> {};

// Each case gets a fresh dialog on default settings, changes one control and expects one key.
// Closing with OK changes only the dialog's copy, so the test has to save that copy before the
// file can be read.
TEST_P(DlgSetupControls, WriteTheirKeyOnOk)
{
    const TControlCase& c = GetParam();
    // Needed by SaveFolderKeepsItsCase, which types this folder as the save path; OK does not
    // close the dialog on a folder that is missing.
    std::filesystem::create_directory(dir.File("Mixed"));
    // Gives BkImageDefault a picture of its own to replace, so that the default name in the file
    // proves the click had an effect.
    cfg.FilesBkImage = dir.File("picture.jpg");
    ASSERT_TRUE(Open());
    c.Act(*dialog, dir.Path().string());
    ASSERT_TRUE(PressOk());
    ASSERT_TRUE(SaveConfig(dialog->Cfg));
    std::string expected = c.Expected;
    // A mark that does not occur leaves the text alone. With the test folder /tmp/t, "{dir}Mixed/"
    // becomes "/tmp/t/Mixed/"; the slash after the folder comes from the value, so the table must
    // not repeat it.
    for (const auto& [mark, value] : {std::pair{std::string("{dir}"), dir.Path().string() + "/"},
                                      std::pair{std::string("{temp}"), DefaultTempFolder()}})
        if (const size_t at = expected.find(mark); at != std::string::npos)
            expected.replace(at, mark.size(), value);
    const std::vector<std::string> read = PythonIniValues(ConfigFileName(), {c.Key});
    // Guards the access to read[0] below.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DlgSetupControls,
    testing::Values(
        TControlCase{"Language", [](auto& d, auto&) { ChooseItem(d, "coboxLanguage", 1); }, "Default/Language", "1"},
        TControlCase{"Priority", [](auto& d, auto&) { ChooseItem(d, "cbxPriority", 0); }, "Default/Priority", "0"},
        TControlCase{"PriorityAudio", [](auto& d, auto&) { ChooseItem(d, "cbxPriorityAudio", 3); },
                     "Default/PriorityAudio", "3"},
        TControlCase{"WelcomeScreen", [](auto& d, auto&) { ClickControl(d, "cbWelcomeScreen"); },
                     "Window/WelcomeScreen", "0"},
        TControlCase{"LoadLastEditors", [](auto& d, auto&) { ClickControl(d, "cbLoadLastEditors"); },
                     "Flags/ReloadLastEditors", "0"},
        TControlCase{"NoWriteCacheTickedStoresFalse",
                     [](auto& d, auto&) {
                         // The box means the opposite of its key and is ticked when the dialog
                         // opens. One click unticks it and stores 1, as the next case shows; the
                         // second click here ticks it again and stores 0.
                         ClickControl(d, "cbWindowsWriteCache");
                         ClickControl(d, "cbWindowsWriteCache");
                     },
                     "Flags/WindowsWriteCache", "0"},
        TControlCase{"NoWriteCacheUntickedStoresTrue", [](auto& d, auto&) { ClickControl(d, "cbWindowsWriteCache"); },
                     "Flags/WindowsWriteCache", "1"},
        TControlCase{"HelpOnTop", [](auto& d, auto&) { ClickControl(d, "cbHelpAsForeGroundWindow"); },
                     "Flags/HelpOnTop", "0"},
        TControlCase{"CpuLimit", [](auto& d, auto&) { TypeText(d, "sedCPUAudio", "55"); }, "Default/CPUaudio", "55"},
        TControlCase{"TempFiles", [](auto& d, auto&) { ClickControl(d, "rbBufferTempFile"); }, "Flags/TempFiles", "1"},
        TControlCase{"TempFileLimit", [](auto& d, auto&) { TypeText(d, "sedBufferLimit", "2048"); },
                     "Flags/TempFileLimit", "2048"},
        TControlCase{"ToolWindows", [](auto& d, auto&) { ChooseItem(d, "coboxToolWindowType", 2); },
                     "Flags/ToolWindows", "2"},
        TControlCase{"ProgressBar", [](auto& d, auto&) { ChooseItem(d, "cbxProgressBarPosition", 1); },
                     "Flags/ProgressBarPosition", "1"},
        TControlCase{"BkColorSystem", [](auto& d, auto&) { ClickControl(d, "rbBkColorSystem"); }, "Flags/BkColorSystem",
                     "1"},
        TControlCase{"BkImageDefault", [](auto& d, auto&) { ClickControl(d, "BtnBkImageDefault"); }, "Files/BkImage",
                     "bkws.jpg"},
        TControlCase{"PeakFiles", [](auto& d, auto&) { TypeText(d, "sedPeakFiles", "7"); }, "Flags/PeakFiles", "7"},
        TControlCase{"SaveFolderKeepsItsCase",
                     [](auto& d, auto& f) { TypeText(d, "edSavePath", QString::fromStdString(f + "/Mixed")); },
                     "Path/Save", "{dir}Mixed/"},
        TControlCase{"PeakFolderBox", [](auto& d, auto&) { ClickControl(d, "cbUseWinTmpPk"); }, "Path/Peak", "{temp}"},
        TControlCase{"PlaybackRate", [](auto& d, auto&) { ChooseItem(d, "cbxGrpPlayFrequency", 5); },
                     "Playback/Frequency", "48000"},
        TControlCase{"PlaybackRateMax",
                     [](auto& d, auto&) {
                         // The limit is switched on before its rate is chosen. The key holds the
                         // rate itself, 96000, and not the item number 3, unlike keys such as
                         // Default/Language.
                         ClickControl(d, "cbPlaybackFrequencyNotHigherThan");
                         ChooseItem(d, "cbxGrpPlayFrequencyMax", 3);
                     },
                     "Playback/FrequencyMax", "96000"},
        TControlCase{"PlayBits", [](auto& d, auto&) { ChooseItem(d, "cbxGrpPlayResolution", 2); }, "Default/PlayBits",
                     "24"},
        TControlCase{"PlayStereo", [](auto& d, auto&) { ClickControl(d, "cbGrpPlayStereo"); }, "Default/PlayStereo",
                     "0"},
        TControlCase{"PlaybackBuffer", [](auto& d, auto&) { TypeText(d, "sedPlayBuffer", "4"); }, "Playback/Buffer",
                     "4"},
        TControlCase{"RecorderBuffer", [](auto& d, auto&) { TypeText(d, "sedRecorderBuffer", "9"); }, "Recorder/Buffer",
                     "9"},
        TControlCase{"CDBurner", [](auto& d, auto&) { ClickControl(d, "rbCDBurnNero"); }, "CDBurn/Typ", "1"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Mode 2 and 3 open one page and keep the user there; the pages of last time come back in mode 0.
struct TModeCase {
    const char* Name;
    int Mode;
    // Object name of the one audio page that stays visible in this mode.
    const char* Page;
};

class DlgSetupModes : public DlgSetupFixture, public testing::WithParamInterface<TModeCase> {};

TEST_P(DlgSetupModes, ShowOnlyTheirPageAndRefuseOthers)
{
    // Both flags are false, so that the mode alone decides which pages are shown.
    ASSERT_TRUE(Open(GetParam().Mode, false, false));
    const auto visibleTabs = [](QTabWidget* aPages) {
        std::vector<std::string> names;
        // count includes hidden tabs, so each one has to be asked whether it is visible.
        for (int i = 0; i < aPages->count(); ++i)
            if (aPages->isTabVisible(i))
                names.push_back(aPages->widget(i)->objectName().toStdString());
        return names;
    };
    EXPECT_EQ(visibleTabs(dialog->pgcMain), std::vector<std::string>{"TabAudio"});
    EXPECT_EQ(visibleTabs(dialog->pgcAudio), std::vector<std::string>{GetParam().Page});
    // setCurrentWidget reaches pages whose tabs are hidden, so these two calls try to leave the
    // allowed page in a way a mouse could not; the dialog has to turn back by itself.
    dialog->pgcMain->setCurrentWidget(dialog->TabPath);
    dialog->pgcAudio->setCurrentWidget(dialog->TabAudioDevices);
    EXPECT_EQ(dialog->pgcMain->currentWidget(), dialog->TabAudio);
    EXPECT_EQ(dialog->pgcAudio->currentWidget()->objectName().toStdString(), GetParam().Page);
    EXPECT_FALSE(dialog->Cfg.DeviceWizardOk) << "the device page was never entered";
}

INSTANTIATE_TEST_SUITE_P(Table, DlgSetupModes,
                         testing::Values(TModeCase{"Recorder", TDlgSetup::omRecorderPages, "TabAudioRecorder"},
                                         TModeCase{"Editor", TDlgSetup::omEditorPage, "TabAudioEditor"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DlgSetupFixture, ThePagesOfLastTimeComeBackAndAreKeptAtEveryClose)
{
    // The fixture's page indexes are still -1 here, which stands for no remembered page, so the
    // dialog opens on the general page.
    ASSERT_TRUE(Open());
    EXPECT_EQ(dialog->pgcMain->currentWidget(), dialog->TabGeneral);
    dialog->pgcMain->setCurrentWidget(dialog->TabAudio);
    EXPECT_TRUE(dialog->Cfg.DeviceWizardOk) << "entering the audio pages enters the device page";
    dialog->pgcAudio->setCurrentWidget(dialog->TabAudioCodecs);
    ClickButton(dialog->CancelBtn);
    // The indexes are brought up to date on Cancel too, not only on OK.
    EXPECT_EQ(dialog->MainPageIndex, 2);
    EXPECT_EQ(dialog->AudioPageIndex, dialog->pgcAudio->indexOf(dialog->TabAudioCodecs));
    // The second Open makes a new dialog, which knows the last pages only through these two fields
    // of the fixture.
    mainPageIndex = dialog->MainPageIndex;
    audioPageIndex = dialog->AudioPageIndex;
    ASSERT_TRUE(Open());
    EXPECT_EQ(dialog->pgcMain->currentWidget(), dialog->TabAudio);
    EXPECT_EQ(dialog->pgcAudio->currentWidget(), dialog->TabAudioCodecs);
    dialog->pgcMain->setCurrentWidget(dialog->TabPath);
    EXPECT_EQ(dialog->pgcMain->currentWidget(), dialog->TabPath) << "all pages are free in mode 0";
}

TEST_F(DlgSetupFixture, CancelDropsTheChangesOfTheCopy)
{
    ASSERT_TRUE(Open());
    ChooseItem(*dialog, "coboxLanguage", 1);
    // A change reaches the dialog's copy at once, before OK. Dropping it is left to the caller,
    // who learns from the Rejected result not to take the copy over.
    EXPECT_EQ(dialog->Cfg.Language, 1);
    ClickButton(dialog->CancelBtn);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(DlgSetupFixture, StoredValuesOutOfRangeShowAsTheEditsAllowAndTheCopyHoldsThem)
{
    // None of the three values is allowed: the unknown mode 5 shows as automatic, and the limit
    // 500 is raised to 1024. The buffer 30 becomes 3, which is not simply the nearest bound, since
    // the PlaybackBuffer case above stores a typed 4.
    cfg.TempFiles = 5;
    cfg.TempFileLimit = 500;
    cfg.PlaybackBuffer = 30;
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Control<QRadioButton>("rbBufferAuto")->isChecked());
    EXPECT_EQ(Control<TVclxSpinEdit>("sedBufferLimit")->Value(), 1024);
    // The copy is corrected as soon as the dialog is open, without an edit or OK, so a caller that
    // takes it over gets the values shown.
    EXPECT_EQ(dialog->Cfg.TempFileLimit, 1024);
    EXPECT_EQ(Control<TVclxSpinEdit>("sedPlayBuffer")->Value(), 3);
    EXPECT_EQ(dialog->Cfg.PlaybackBuffer, 3);
}

}   // namespace

// OK with a split time that is no time: the dialog stays open on the recorder pages with the
// field in front and focused; once the time is put right, OK closes.
TEST_F(DlgSetupFixture, AnInvalidSplitTimeKeepsTheDialogOpenOnItsField)
{
    // Has to be set before Open, which copies cfg into the dialog.
    cfg.SplitFiles = true;
    ASSERT_TRUE(Open());
    auto* splitTime = Control<QLineEdit>("edSplitTime");
    ASSERT_NE(splitTime, nullptr);
    TypeText(*dialog, "edSplitTime", "later");
    // Moves away from the field, so that the refused OK must bring back the main page, the audio
    // page and the field's own tab.
    dialog->pgcMain->setCurrentWidget(dialog->TabGeneral);
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->pgcMain->currentWidget(), dialog->TabAudio);
    EXPECT_EQ(dialog->pgcAudio->currentWidget(), dialog->TabAudioRecorder);
    EXPECT_TRUE(splitTime->isVisible()) << "the field's own tab is in front";
    EXPECT_EQ(QApplication::focusWidget(), splitTime);
    // Typing replaces the wrong text, and the same dialog is then closed, which shows that the
    // refusal left it usable.
    TypeText(*dialog, "edSplitTime", "5:00");
    EXPECT_TRUE(PressOk());
}

// The dither options live beside the settings copy: they are written once OK closes the dialog,
// not when a check keeps it open and the user then cancels.
TEST_F(DlgSetupFixture, DitherIsWrittenOnlyWhenOkClosesTheDialog)
{
    // Written as raw bytes and later compared as a whole, so any rewriting of the file shows, even
    // one that keeps the values.
    constexpr char stored[] = "[Dither]\nVisible=1\nEnabled=1\nNoiseShaping=1\nNoiseType=1\n";
    // SetUp removes only the file, so its folder may not exist yet.
    std::filesystem::create_directories(std::filesystem::path(ConfigFileName()).parent_path());
    WriteFileBytes(ConfigFileName(), stored);
    const std::string folder = cfg.PathLoad;
    // A load folder that does not exist makes OK complain and stay open; the good path is kept in
    // folder for the second half.
    cfg.PathLoad = dir.File("missing") + "/";
    ASSERT_TRUE(Open());
    // Noise shaping is stored as 1, so this click switches it off in the dialog while the file
    // must still say 1.
    ClickControl(*dialog, "cbNoiseShaping");
    // The answer has to be arranged before OK is pressed: the message box is modal, and the click
    // does not return until the box is closed.
    AnswerNextMessageBox([](QMessageBox* aBox) { ClickMessageBox(aBox, QMessageBox::Ok); });
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(ReadFileBytes(ConfigFileName()), stored) << "the missing folder kept the dialog open";
    ClickButton(dialog->CancelBtn);
    EXPECT_EQ(ReadFileBytes(ConfigFileName()), stored);

    cfg.PathLoad = folder;
    ASSERT_TRUE(Open());
    ClickControl(*dialog, "cbNoiseShaping");
    EXPECT_TRUE(PressOk());
    // No SaveConfig call comes before this check: unlike the settings copy, the dither options are
    // written by the dialog itself when OK closes it.
    EXPECT_EQ(PythonIniValues(ConfigFileName(), {"Dither/NoiseShaping"}), std::vector<std::string>{"0"});
}

// The user left the dialog on the effect plug-in page: it opens there again with the stored list.
TEST_F(DlgSetupFixture, TheEffectPageOfLastTimeComesBackWithItsList)
{
    TVSTPluginList stored;
    // Names and Files belong together by position, so both need the same number of entries.
    stored.Names = {"First effect", "Second effect"};
    stored.Files = {"urn:test:first", "urn:test:second"};
    std::filesystem::create_directories(std::filesystem::path(ConfigFileName()).parent_path());
    ASSERT_TRUE(WriteVSTPluginList(stored));
    ASSERT_TRUE(Open());
    // This first dialog only serves to obtain the indexes of the effect page; Cancel is enough,
    // since the indexes are kept at every close.
    dialog->pgcMain->setCurrentWidget(dialog->TabAudio);
    dialog->pgcAudio->setCurrentWidget(dialog->TabVstPlugins);
    ClickButton(dialog->CancelBtn);
    mainPageIndex = dialog->MainPageIndex;
    audioPageIndex = dialog->AudioPageIndex;

    ASSERT_TRUE(Open());
    // The opening page being up does not yet mean that the effect page is, so it gets its own wait
    // before the list is counted.
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog->VstPage->isVisible(); }, PatienceMs));
    EXPECT_EQ(dialog->VstPage->lbxVstPlugins->count(), 2);
    // Filling the list from the stored entries must not count as a change by the user.
    EXPECT_FALSE(dialog->VstListChanged());
}

// A filter window opened from the filter page goes when the user turns to another audio page.
TEST_F(DlgSetupFixture, TurningToAnotherPageGivesUpAFilterBeingSetUp)
{
    ASSERT_TRUE(Open());
    dialog->pgcMain->setCurrentWidget(dialog->TabAudio);
    dialog->pgcAudio->setCurrentWidget(dialog->TabAudioFilter);
    // The catalogue is asked for after the filter page has been brought up, and the check for null
    // guards the dereference below.
    TDlgFilter* catalogue = dialog->FilterPage->Catalogue();
    ASSERT_NE(catalogue, nullptr);
    // The page change is passed as an action, because it has to happen while the filter is being
    // set up and not before.
    EXPECT_TRUE(
        FilterSetUpGivenUpBy(*catalogue, [this] { dialog->pgcAudio->setCurrentWidget(dialog->TabAudioEditor); }));
    EXPECT_EQ(dialog->pgcAudio->currentWidget(), dialog->TabAudioEditor);
    // Only the filter's window may go; the settings dialog stays open on the page turned to.
    EXPECT_TRUE(dialog->isVisible());
}
