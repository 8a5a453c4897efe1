/*
 * Drives the track identifier's window with mouse clicks and key presses, against folders the
 * fixture prepares. Shell scripts play the identifier modules: the form starts one, the script
 * renames a result file into place, and the form shows its titles, which the test ticks, numbers
 * and applies. Settings live in the "Trackprocessor.CDDB" section of an ini file that outlasts a
 * single test, so SetUp clears it along with old results. Modules and results work outside the
 * test's own flow, so the tests wait for a visible change, up to PatienceMs, before they check
 * what followed from it.
 */
#include "trackprocessor/ArvTrkProCDDB.h"

#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "help/HtmlHelpContext.h"
#include "platform/UserSocket.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Runs during static initialisation, before any test; the constant gives the call a place at
// namespace scope.
const bool identifierKeys =
    RegisterTxrKeys("arvtrackprocessorcddb.txr",
                    {"ErrPleaseInstallPlugin", "HintBtnStartManu", "Album", "Artist", "Label", "Year", "Genre",
                     "NumTracks", "InvalidChar", "NoChar", "SpaceChar", "Error", "ErrExecutePlugin"});
// The window is built inside the lambda, when that is called: a widget cannot be constructed
// before the QApplication, and this line runs earlier.
const bool identifierWindow =
    RegisterTxrWindow("TArvTrkProCDDBForm", [] { return std::make_unique<TArvTrkProCDDBForm>(nullptr); });

// Made to hit several rules at once: titles 3 and 4 are missing but still get rows, "3:60" is no
// valid length, "AC/DC" has a character that file names cannot hold, and the artist is found only
// in the album line.
const char* const IdentifierResult = "[info]\n"
                                     "album=the band / live at home\n"
                                     "year=1987\n"
                                     "id3g=17\n"
                                     "[track]\n"
                                     "01=first song\n"
                                     "02=AC/DC cover\n"
                                     "05=last one\n"
                                     "[track.length]\n"
                                     "01=3:07\n"
                                     "02=3:60\n";

// Fetches the expected wording from the text file in the program's current language, so the checks
// do not depend on which language that is.
QString IdentifierText(const std::string& aKey)
{
    return TxtRscToQString(TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvtrackprocessorcddb.txr").GetText(aKey));
}

// A program folder of its own with module scripts, the configuration folder of the test's home.
class TrackIdentifierForm : public testing::Test {
protected:
    // Members are initialised in the order they are declared: dir has to stay before program and
    // log, and config before result.
    TTempDir dir;
    const std::string program = dir.File("program") + "/";
    const std::string config = GetConfigFolder();
    const std::string log = dir.File("modules.log");
    const std::string result = TrackIdentifierResultFile(config);

    void SetUp() override
    {
        std::filesystem::create_directories(TrackIdentifierModuleFolder(program));
        // The configuration folder is shared by the tests, and a result left by an earlier one
        // would be shown as soon as the next form opens.
        std::filesystem::remove_all(config + "cddb");
        TCacheIniFile ini(ConfigFileName());
        // Without stored values the form starts from its defaults, so a test sets just the keys it
        // is about.
        ini.EraseSection("Trackprocessor.CDDB");
        ASSERT_TRUE(ini.UpdateFile());
    }

    // A module that notes its start (arguments and folder) and writes Result beside the result
    // file and renames it, as a module replaces its last result.
    void MakeModule(const std::string& aName, const std::string& aResult)
    {
        const std::string path = TrackIdentifierModulePath(program, aName);
        // The log line holds name, number of arguments and working folder, as in "freedb 0 /path".
        // The result stands in single quotes in the script, so it must not contain one itself;
        // printf '%s' writes it without interpreting percent signs. The rename stays within one
        // folder, so a reader finds either the old file or the complete new one.
        std::ofstream(path) << "#!/bin/sh\n"
                            << "echo \"" << aName << " $# $(pwd)\" >> '" << log << "'\n"
                            << "mkdir -p '" << config << "cddb/tracki'\n"
                            << "printf '%s' '" << aResult << "' > '" << result << ".new'\n"
                            << "mv '" << result << ".new' '" << result << "'\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    void WriteResult(const std::string& aText)
    {
        // SetUp removed this folder, so it has to be made again before the file can be written.
        std::filesystem::create_directories(config + "cddb/tracki");
        WriteFileBytes(result, aText);
    }
    static void SetAutostart(int aIndex)
    {
        // To be called before the form is created, so that the index is already in the file when
        // the settings are read.
        TCacheIniFile ini(ConfigFileName());
        ini.WriteInteger("Trackprocessor.CDDB", "Autostart", aIndex);
        ASSERT_TRUE(ini.UpdateFile());
    }
    static void Show(TArvTrkProCDDBForm& aForm)
    {
        aForm.show();
        aForm.activateWindow();
        // Typed keys and the change of focus on Tab need an active window. A failing ASSERT in a
        // helper like this one leaves the helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
    }
    // On the box itself: the button stretches wider than its text.
    static void ClickIndicator(QAbstractButton* aButton)
    {
        QTest::mouseClick(aButton, Qt::LeftButton, {}, QPoint(8, aButton->height() / 2));
    }
    static void ShowPage(TArvTrkProCDDBForm& aForm, QWidget* aPage)
    {
        const int index = aForm.PageControl->indexOf(aPage);
        // Clicks the tab itself, as a user would, so the tab has to be visible. Page and tab share
        // the same index.
        QTest::mouseClick(aForm.PageControl->tabBar(), Qt::LeftButton, {},
                          aForm.PageControl->tabBar()->tabRect(index).center());
        ASSERT_EQ(aForm.PageControl->currentWidget(), aPage);
    }
    static void TickTitle(TArvTrkProCDDBForm& aForm, int aRow)
    {
        // aRow counts from 0 and records count from 1, so row 1 is record 2. The click makes the
        // row current and Space toggles its tick. Item rectangles are given in the viewport's
        // coordinates, so the click goes there and not to the list.
        QListWidget* list = aForm.lboxTitles;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(aRow)).center());
        QTest::keyClick(list, Qt::Key_Space);
    }
    // Typed over the old value and left with Tab, which the spin takes the value on.
    static void TypeNumber(QSpinBox* aSpin, int aValue)
    {
        // A click near the left edge lands in the text and not on the arrows, which would change
        // the value.
        QTest::mouseClick(aSpin, Qt::LeftButton, {}, QPoint(8, aSpin->height() / 2));
        QTest::keyClick(aSpin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(aSpin, QString::number(aValue));
        QTest::keyClick(aSpin, Qt::Key_Tab);
    }
    static std::string Stored(const std::string& aKey)
    {
        return TCacheIniFile(ConfigFileName()).ReadString("Trackprocessor.CDDB", aKey, "<none>");
    }
    static QStringList Lines(const QListWidget* aList)
    {
        QStringList lines;
        for (int i = 0; i < aList->count(); ++i)
            lines << aList->item(i)->text();
        return lines;
    }
};

// "Autostart" past the module list starts "freedb" (by its path, with no arguments, in its folder);
// its new result pops the form up on the titles, which are ticked, numbered and applied.
TEST_F(TrackIdentifierForm, AutostartedModulesResultPopsUpAndIsApplied)
{
    // The wrong choice: if this module were started, its name would be in the log and its title in
    // the list.
    MakeModule("alpha", "[track]\n01=wrong\n");
    MakeModule("freedb", IdentifierResult);
    // With two modules, 7 is past the end, so AutostartModuleIndex falls back to "freedb" at index
    // 1 and not to the first entry.
    SetAutostart(7);
    TArvTrkProCDDBForm form(nullptr, program, config);
    // Replaced by the typed 7 further down; FirstTrackNumber returning 7 at the end shows that the
    // form hands back the user's value.
    form.SetFirstTrackNumber(3);
    ASSERT_EQ(form.Modules(), (std::vector<std::string>{"alpha", "freedb"}));
    Show(form);
    EXPECT_TRUE(form.cbAutoStart->isChecked());
    // The page changes once the new result has been read, so the log and the list are complete
    // from here on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.PageControl->currentWidget() == form.TabTracks; }, PatienceMs));
    EXPECT_EQ(ReadFileBytes(log),
              "freedb 0 " + std::filesystem::canonical(TrackIdentifierModuleFolder(program)).string() + "\n");

    // Number 05 is the highest, so there are five rows, two of them without a title. Once one
    // record has a length, the rows without one show 00:00.
    EXPECT_EQ(Lines(form.lboxTitles), (QStringList{"---   03:07   First Song", "---   00:00   AC/DC Cover",
                                                   "---   00:00   ", "---   00:00   ", "---   00:00   Last One"}));
    EXPECT_TRUE(form.MemoInfo->toPlainText().contains(IdentifierText("NumTracks") + " = 5"));
    EXPECT_TRUE(form.MemoInfo->toPlainText().contains(IdentifierText("Artist") + " = The Band"));
    EXPECT_TRUE(form.MemoInfo->toPlainText().contains("ID3G = 17"));
    // Nothing is ticked yet, so there is nothing to apply.
    EXPECT_FALSE(form.BtnApply->isEnabled());
    EXPECT_EQ(form.Info().Record(1).Length, 187000);

    // Rows 1 and 3 are records 2 and 4. They are numbered in list order from the typed 7, and
    // record 4 takes number 8 although it has no title.
    TickTitle(form, 1);
    TickTitle(form, 3);
    TypeNumber(form.sedFirstTrack, 7);
    EXPECT_EQ(form.lboxTitles->item(1)->text(), "07   00:00   AC/DC Cover");
    EXPECT_EQ(form.lboxTitles->item(3)->text(), "08   00:00   ");
    EXPECT_TRUE(form.lboxTitles->item(0)->text().startsWith("---"));
    // The slash has become a blank, which is the replacement while no other is stored.
    EXPECT_EQ(form.Info().Record(2).FileName, "07 The Band Live At Home AC DC Cover");
    ASSERT_TRUE(form.BtnApply->isEnabled());
    QTest::mouseClick(form.BtnApply, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.FirstTrackNumber(), 7);
    EXPECT_EQ(Stored("LastInfoFile"), result);
}

TEST_F(TrackIdentifierForm, WithoutModulesTheStartPageAsksForOne)
{
    TArvTrkProCDDBForm form(nullptr, program, config);
    Show(form);
    // Nothing is expected to change here, so there is no condition to wait for; the pause lets the
    // form's own start-up steps run before the checks.
    QTest::qWait(50);
    EXPECT_EQ(form.lblStart->text(), IdentifierText("ErrPleaseInstallPlugin"));
    EXPECT_FALSE(form.BtnStartManu->isEnabled());
    EXPECT_FALSE(form.BtnApply->isEnabled());
    EXPECT_FALSE(form.BtnNewQuery->isVisible());
}

// The result there at opening is shown on the start page; "/" as replace character is refused in
// red and the names lose the invalid characters; every setting is written as it changes.
TEST_F(TrackIdentifierForm, ReplaceCharacterSlashIsRefused)
{
    WriteResult(IdentifierResult);
    TArvTrkProCDDBForm form(nullptr, program, config);
    Show(form);
    // Five rows show that the result has been read. The page must still be the first, because a
    // file that was there at opening does not pop up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.lboxTitles->count() == 5; }, PatienceMs));
    EXPECT_EQ(form.PageControl->currentWidget(), form.TabStart);
    ShowPage(form, form.TabTracks);
    // The first number is left at its default of 1, so record 2 gets number 02 in the names below.
    QTest::mouseClick(form.BtnSelectAll, Qt::LeftButton);
    ShowPage(form, form.TabSettings);
    // 47 is the slash. The spin accepts it, but ReplaceChar reports 0 for a refused character, so
    // the slash in the title is removed without a substitute: "AC/DC" becomes "ACDC".
    TypeNumber(form.sedReplaceChar, 47);
    EXPECT_EQ(form.sedReplaceChar->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_TRUE(form.PanelReplaceChar->text().startsWith("/"));
    EXPECT_TRUE(form.PanelReplaceChar->text().contains(IdentifierText("InvalidChar")));
    EXPECT_EQ(form.ReplaceChar(), 0);
    EXPECT_EQ(form.Info().Record(2).FileName, "02 The Band Live At Home ACDC Cover");
    EXPECT_TRUE(form.MemoFileNames->toPlainText().contains("ACDC Cover"));

    // 95 is the underscore, a valid choice: the red goes away, the names are rebuilt at once and
    // the number is stored.
    TypeNumber(form.sedReplaceChar, 95);
    EXPECT_NE(form.sedReplaceChar->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(form.Info().Record(2).FileName, "02 The Band Live At Home AC_DC Cover");
    EXPECT_EQ(Stored("FileNameGeneratorReplaceChar"), "95");

    // Switching the generator off empties the names and hides their page, since there is nothing
    // left to show on it.
    ClickIndicator(form.cbFileNameGenerator);
    EXPECT_FALSE(form.PageControl->isTabVisible(form.PageControl->indexOf(form.TabTrackFileNames)));
    EXPECT_EQ(form.Info().Record(2).FileName, "");
    EXPECT_EQ(Stored("FileNameGeneratorEnabled"), "0");
    // The button's index is also the stored number: 2 stands for Upper, as in
    // CaseConversionFromSetting.
    ClickIndicator(form.rbConvertChar[2]);
    EXPECT_EQ(form.Info().Record(5).Title, "LAST ONE");
    EXPECT_EQ(Stored("ConvertChar"), "2");
}

// A module that holds the socket runs: it cannot be started again, and "New query" asks it to
// come to the front.
TEST_F(TrackIdentifierForm, RunningModuleIsAskedToComeToTheFront)
{
    ARV_SKIP_UNLESS_TOOLS("python3");
    MakeModule("freedb", IdentifierResult);
    std::string why;
    // Binds the very path the form derives from the same name, so the script looks like a running
    // module to it. On failure the path is empty and why holds the reason.
    const std::string socketPath = UserSocketPath(std::string(TrackIdentifierName), why);
    ASSERT_FALSE(socketPath.empty()) << why;
    // The script creates this file after listen, so a connection made once it exists is not
    // refused.
    const std::string ready = dir.File("ready");
    // select waits for a connection or for standard input, whichever comes first, and the loop
    // ends with the latter. A connection that closes without sending anything leaves no trace, so
    // the log holds just the bytes that were sent.
    QProcess module;
    // It lives until the test ends it or goes: then its standard input closes.
    module.start(QString::fromStdString(Python3()),
                 {"-c",
                  QString::fromStdString("import select, socket, sys\n"
                                         "s = socket.socket(socket.AF_UNIX)\n"
                                         "s.bind(sys.argv[1]); s.listen(8)\n"
                                         "open(sys.argv[2], 'w').close()\n"
                                         "while sys.stdin not in select.select([s, sys.stdin], [], [])[0]:\n"
                                         "    c, _ = s.accept()\n"
                                         "    data = c.recv(100)\n"
                                         "    if data:\n"
                                         "        open(sys.argv[3], 'ab').write(data)\n"
                                         "    c.close()\n"),
                  QString::fromStdString(socketPath), QString::fromStdString(ready), QString::fromStdString(log)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(ready); }, PatienceMs));
    {
        // The inner block destroys the form before the script is killed, so it does not see the
        // module go away.
        TArvTrkProCDDBForm form(nullptr, program, config);
        Show(form);
        // The button appears once the form has found the socket in use; starting or choosing a
        // module is locked from then on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.BtnNewQuery->isVisible(); }, PatienceMs));
        EXPECT_FALSE(form.BtnStartManu->isEnabled());
        EXPECT_FALSE(form.lboxModules->isEnabled());
        QTest::mouseClick(form.BtnNewQuery, Qt::LeftButton);
        // The comparison covers the whole log: had the "freedb" script been started too, its own
        // line would be there as well.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFileBytes(log) == "ACTIVATE\n"; }, PatienceMs))
            << ReadFileBytes(log);
    }
    module.kill();
    module.waitForFinished(PatienceMs);
    // A killed process leaves its socket file behind, and a later bind to the same path would fail
    // on it.
    std::filesystem::remove(socketPath);
}

// A module that is there but cannot be run is said, with its path.
TEST_F(TrackIdentifierForm, ModuleThatCannotStartIsSaid)
{
    const std::string path = TrackIdentifierModulePath(program, "broken");
    // The file has an ELF signature but no usable program after it, so it is listed as executable
    // and yet cannot be run. The literal is split because the hex escape would otherwise take the
    // E as another digit.
    WriteFileBytes(path, std::string("\x7f"
                                     "ELF\x01\x02 not a program"));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    TArvTrkProCDDBForm form(nullptr, program, config);
    Show(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.BtnStartManu->isEnabled(); }, PatienceMs));
    // Set up before the click, because a message box is modal and would hold the click until
    // somebody answers it. The texts are collected while the click is being handled.
    const auto texts = AnswerMessageBoxes({QMessageBox::Ok});
    QTest::mouseClick(form.BtnStartManu, Qt::LeftButton);
    ASSERT_EQ(texts->size(), 1);
    EXPECT_TRUE(texts->front().contains(QString::fromStdString(path)));
    EXPECT_TRUE(texts->front().contains(IdentifierText("ErrExecutePlugin")));
}

TEST(TrackIdentifierHelp, FormKeyResolvesInBothLanguages)
{
    // Needed only for its object name, which is the key that the help context files are searched
    // for.
    const TArvTrkProCDDBForm form(nullptr);
    for (const char* folder : {"Help00/", "Help01/"}) {
        const QString base = QString::fromStdString(GetProgramFolder()) + folder;
        // The second file does not exist on purpose, so the page has to come from the help
        // folder's own helpcontext.hcx.
        const THelpContextFiles context(base + "helpcontext.hcx", base + "no-user-file.hcx");
        // The page has the form "file#anchor": the part before the # is opened below, the part
        // after it has to be the section's name.
        const QString page = context.Page(form.objectName());
        ASSERT_EQ(page.section('#', 1), "trackidentifier") << folder;
        const std::string html = ReadFileBytes((base + page.section('#', 0, 0)).toStdString());
        // The search for the result file's name starts at the anchor, so a mention earlier on the
        // page does not count.
        const size_t section = html.find("name=\"trackidentifier\"");
        ASSERT_NE(section, std::string::npos) << folder;
        EXPECT_NE(html.find("AurivestraProTracki.out", section), std::string::npos) << folder;
    }
}

}   // namespace
