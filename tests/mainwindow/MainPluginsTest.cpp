#include "mainwindow/MainForm.h"

#include "mainwindow/MainFormFixture.h"

#include "controls/VclxToolBarButton.h"
#include "filters/catalogue/ArvMainPlugins.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "filters/plugin/TestFilterPlugins.h"
#include "mainwindow/DlgAbout.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Tools.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A run scans the plug-in folders once, when its first window starts: the test plug-ins are there
// before the first test, so every test finds the same list in whatever order the tests run.
const testing::Environment* const testPlugins =
    InstallTestPluginsFirst({"testgain16", "testgainfloat", "testpseudostereo"});

// The main window started with the test gains and the pseudo-stereo plug-in in the user's plug-in
// folder, each as it was first loaded.
class MainPlugins : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        gain16 = InstallTestPlugin("testgain16");
        for (const std::string& path :
             {gain16, InstallTestPlugin("testgainfloat"), InstallTestPlugin("testpseudostereo")})
            ASSERT_NO_FATAL_FAILURE(ResetTestGain(path));
    }
    // The window started on a document of a tone of Seconds on Channels, played by the device
    // Config describes, with the plug-in list open and its entry Name switched on.
    std::unique_ptr<TMainForm> StartWithPluginOn(TAlsaTestConfig& aAlsa, const std::string& aConfig, double aSeconds,
                                                 const QString& aName, int aChannels = 2)
    {
        aAlsa.Use(aConfig);
        cfg.PlaybackDevice = -1;
        Save();
        tone = dir.File("tone.wav");
        EXPECT_EQ(SoxTone(tone, 44100, aChannels, aSeconds).ExitCode, 0);
        auto form = std::make_unique<TMainForm>();
        Start(*form);
        EXPECT_TRUE(form->Documents().LoadDocument(tone, true));
        QTest::mouseClick(Button(*form), Qt::LeftButton);
        const QList<QListWidgetItem*> items =
            form->PluginList()->PluginCheckListBox->findItems(aName, Qt::MatchExactly);
        EXPECT_EQ(items.size(), 1);
        if (!items.isEmpty())
            items.front()->setCheckState(Qt::Checked);
        return form;
    }
    TVclxToolBarButton* Button(TMainForm& aForm) const { return aForm.findChild<TVclxToolBarButton*>("BtnPlugins"); }
    // The row of the list's entry Name.
    static int ListRow(TMainForm& aForm, const QString& aName)
    {
        const QListWidget* entries = aForm.PluginList()->PluginCheckListBox;
        return entries->row(entries->findItems(aName, Qt::MatchExactly).value(0));
    }
    // The window of the list's entry Name, none while it is off or its set-up was not opened.
    static TPluginFilterForm* ListedPlugin(TMainForm& aForm, const QString& aName)
    {
        return aForm.PluginList()->Form(ListRow(aForm, aName));
    }
    // Sets a parameter of the plug-in at Path as its set-up does: its library keeps one set of
    // settings for the entry's engine and every window of it.
    static void SetPluginParameter(const std::string& aPath, int32_t aIndex, int32_t aValue)
    {
        std::string why;
        const TFilterPluginModule* plugin = TLoadedPlugins::Instance().Load(aPath, why);
        ASSERT_NE(plugin, nullptr) << why;
        plugin->Exports().SetParameter(aIndex, aValue);
    }
    QMenu* Menu(TMainForm& aForm) const { return aForm.findChild<QMenu*>("MnuToolsPlugins"); }
    std::string gain16;
    std::string tone;
};

QStringList Captions(const QMenu& aMenu)
{
    QStringList captions;
    for (const QAction* item : aMenu.actions())
        captions << (item->isSeparator() ? "-" : item->text());
    return captions;
}

}   // namespace

TEST_F(MainPlugins, TheButtonOpensTheListInThePanelAndItsOffEntryClosesIt)
{
    TMainForm form;
    Start(form);
    auto* panel = form.findChild<QWidget*>("MasterEffectsPanel");
    auto* title = form.findChild<QLabel*>("MasterEffectsVSplitPanel2");
    EXPECT_FALSE(panel->isVisible());
    QTest::mouseClick(Button(form), Qt::LeftButton);
    TPluginListForm* list = form.PluginList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(Button(form)->Down());
    EXPECT_TRUE(form.Cfg().PluginsOn);
    EXPECT_EQ(list->parentWidget(), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), 130);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), "Plug-ins") << "translated";
    EXPECT_EQ(list->y(), title->height()) << "the list lies under its title";
    EXPECT_EQ(list->width(), panel->width());
    EXPECT_LE(list->height(), panel->height() - title->height());
    // Sorted by short name, the program's own plug-in among the test plug-ins.
    EXPECT_EQ(Captions(*Menu(form)), (QStringList{"Pseudostereo", "RIAA", "Test gain 16", "Test gain 32", "-",
                                                  "Plug-in-Einstellungen", "-", "Plug-ins ausschalten"}));

    form.findChild<QAction*>("MnuToolsPluginsSwitchOff")->trigger();
    EXPECT_EQ(form.PluginList(), nullptr);
    EXPECT_FALSE(Button(form)->Down());
    EXPECT_FALSE(form.Cfg().PluginsOn);
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Menu(form)->actions().isEmpty(); }, PatienceMs))
        << Captions(*Menu(form)).join(", ").toStdString();

    // Opening the menu entry opens the list again; the button closes it.
    emit Menu(form)->aboutToShow();
    ASSERT_NE(form.PluginList(), nullptr);
    EXPECT_TRUE(Button(form)->Down());
    QTest::mouseClick(Button(form), Qt::LeftButton);
    EXPECT_EQ(form.PluginList(), nullptr);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(MainPlugins, AListOpenAtTheLastCloseComesBackAtTheStart)
{
    cfg.PluginsOn = true;
    Save();
    TMainForm form;
    Start(form);
    ASSERT_NE(form.PluginList(), nullptr);
    EXPECT_TRUE(Button(form)->Down());
    EXPECT_TRUE(form.findChild<QWidget*>("MasterEffectsPanel")->isVisible());
}

TEST_F(MainPlugins, APluginThatNoLongerLoadsIsReportedWithTheReasonAndStaysOff)
{
    TMainForm form;
    Start(form);
    QTest::mouseClick(Button(form), Qt::LeftButton);
    TPluginListForm* list = form.PluginList();
    ASSERT_NE(list, nullptr);
    const int row = ListRow(form, "Test gain 16");
    ASSERT_EQ(list->Path(row), gain16);
    // Writable by its group since the list was made: the loader refuses it now.
    fs::permissions(gain16, fs::perms::group_write, fs::perm_options::add);
    QString shown;
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        shown = aBox->text();
        aBox->accept();
    });
    list->PluginCheckListBox->item(row)->setCheckState(Qt::Checked);
    fs::permissions(gain16, fs::perms::group_write, fs::perm_options::remove);
    EXPECT_TRUE(shown.contains("writable by its group")) << shown.toStdString();
    EXPECT_EQ(list->PluginCheckListBox->item(row)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->Form(row), nullptr);
}

TEST_F(MainPlugins, TheAboutBoxListsThePluginFilters)
{
    TMainForm form;
    Start(form);
    QString plugins;
    AnswerNextModal([&](QWidget* aW) {
        auto* about = qobject_cast<TDlgAbout*>(aW);
        if (!about)
            return;
        about->BtnPlugins->click();
        plugins = about->PluginMemo->toPlainText();
        about->close();
    });
    form.MnuHelpAboutClick();
    // After the program's own plug-in, the test plug-ins in the order of their folder.
    for (const QString name : {"Test gain 16", "Test gain 32"})
        EXPECT_TRUE(
            plugins.contains(QRegularExpression("^  [2-4] : " + name + "$", QRegularExpression::MultilineOption)))
            << plugins.toStdString();
}

TEST_F(MainPlugins, PlaybackRunsThroughTheSwitchedOnPluginAndItsRefusalStopsItWithTheReason)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::string played = alsa.File("played.raw");
    const std::unique_ptr<TMainForm> started =
        StartWithPluginOn(alsa, TAlsaTestConfig::DefaultIntoFile(played), 1.0, "Test gain 16");
    TMainForm& form = *started;
    EXPECT_EQ(ListedPlugin(form, "Test gain 16"), nullptr) << "the entry runs with no window made";
    SetPluginParameter(gain16, 2, 500);
    auto* play = form.findChild<TVclxToolBarButton*>("BtnPlay");
    const std::vector<int16_t> source = SoxSamples16(tone, false);
    QTest::mouseClick(play, Qt::LeftButton);
    const std::vector<int16_t> heard = PlayedSamples(form, played, source.size());
    // The device may stop a few frames before the very end: its clock counts whole milliseconds.
    ASSERT_GE(heard.size(), source.size() * 9 / 10);
    // Past the fade-in of a quarter second every sample is the document's at half its level.
    for (size_t i = 2 * 11025; i < std::min(source.size(), heard.size()); ++i)
        ASSERT_NEAR(heard[i], source[i] / 2.0, 1.0) << "sample " << i;

    SetPluginParameter(gain16, 3, 1);
    QString shown;
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        shown = aBox->text();
        aBox->accept();
    });
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, PatienceMs));
    EXPECT_EQ(shown, "Test gain 16: the plug-in stopped processing");
    EXPECT_FALSE(form.Playback().Playing());
    EXPECT_FALSE(play->Down());
}

TEST_F(MainPlugins, ClosingTheListWhilePlayingThroughItGoesOnPlayingWithoutIt)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::unique_ptr<TMainForm> started =
        StartWithPluginOn(alsa, TAlsaTestConfig::DefaultDiscards(), 5.0, "Test gain 16");
    TMainForm& form = *started;
    const QPointer<TPluginListForm> list = form.PluginList();
    QTest::mouseClick(form.findChild<TVclxToolBarButton*>("BtnPlay"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    const int64_t before = form.Playback().PlayTimeMs();
    form.findChild<QAction*>("MnuToolsPluginsSwitchOff")->trigger();
    EXPECT_FALSE(form.Playback().Playing()) << "stopped while the list goes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing() && !list; }, PatienceMs));
    EXPECT_GE(form.Playback().PlayTimeMs(), before) << "it goes on where it was";
}

// A mono document reaches a live plug-in as one channel: a plug-in that mixes its two channels
// hears the document on both and leaves it as it was (with the second channel silent it halved it).
TEST_F(MainPlugins, AMonoDocumentReachesALivePluginAsOneChannel)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::string played = alsa.File("played.raw");
    const std::unique_ptr<TMainForm> started =
        StartWithPluginOn(alsa, TAlsaTestConfig::DefaultIntoFile(played), 1.0, "Test gain 16", 1);
    TMainForm& form = *started;
    SetPluginParameter(gain16, 4, 1);
    const std::vector<int16_t> source = SoxSamples16(tone, false);
    QTest::mouseClick(form.findChild<TVclxToolBarButton*>("BtnPlay"), Qt::LeftButton);
    const std::vector<int16_t> heard = PlayedSamples(form, played, source.size());   // one channel
    ASSERT_GE(heard.size(), source.size() * 9 / 10);
    for (size_t i = 11025; i < std::min(source.size(), heard.size()); ++i)
        ASSERT_EQ(heard[i], source[i]) << "frame " << i;
}

TEST_F(MainPlugins, TheCheckedPseudostereoPluginPlaysAMonoDocumentOnTwoChannels)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::string played = alsa.File("played.raw");
    const std::unique_ptr<TMainForm> started =
        StartWithPluginOn(alsa, TAlsaTestConfig::DefaultIntoFile(played), 1.0, "Pseudostereo", 1);
    TMainForm& form = *started;
    QTest::mouseClick(form.findChild<TVclxToolBarButton*>("BtnPlay"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Playback().Playing(); }, PatienceMs));

    const std::vector<int16_t> source = SoxSamples16(tone, false);
    const std::vector<int16_t> heard = SoxSamples16(played, true);
    ASSERT_GE(heard.size(), 2 * source.size() * 9 / 10) << "two channels reached the device";
    for (size_t i = 11025; i < std::min(source.size(), heard.size() / 2); ++i) {
        ASSERT_EQ(heard[2 * i], source[i]) << "frame " << i;
        ASSERT_EQ(heard[2 * i + 1], source[i]) << "frame " << i;
    }
}
