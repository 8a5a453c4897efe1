#include "mainwindow/MainForm.h"

#include "mainwindow/MainFormFixture.h"

#include "controls/VclxToolBarButton.h"
#include "filters/catalogue/ArvMainPlugins.h"
#include "filters/plugin/TestFilterPlugins.h"
#include "mainwindow/DlgAbout.h"
#include "support/ModalAnswers.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The main window started with the test gains in the user's plug-in folder.
class MainPlugins : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        gain16 = InstallTestPlugin("testgain16");
        InstallTestPlugin("testgainfloat");
    }
    TVclxToolBarButton* Button(TMainForm& aForm) const { return aForm.findChild<TVclxToolBarButton*>("BtnPlugins"); }
    QMenu* Menu(TMainForm& aForm) const { return aForm.findChild<QMenu*>("MnuToolsPlugins"); }
    std::string gain16;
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
    // The program's own plug-in stands first: its short name sorts before the test gains.
    EXPECT_EQ(Captions(*Menu(form)), (QStringList{"RIAA", "Test gain 16", "Test gain 32", "-",
                                                  "Plug-in-Einstellungen", "-", "Plug-ins ausschalten"}));

    form.findChild<QAction*>("MnuToolsPluginsSwitchOff")->trigger();
    EXPECT_EQ(form.PluginList(), nullptr);
    EXPECT_FALSE(Button(form)->Down());
    EXPECT_FALSE(form.Cfg().PluginsOn);
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Menu(form)->actions().isEmpty(); }, 2000))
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
    ASSERT_EQ(list->Path(1), gain16);
    // Writable by its group since the list was made: the loader refuses it now.
    fs::permissions(gain16, fs::perms::group_write, fs::perm_options::add);
    QString shown;
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        shown = aBox->text();
        aBox->accept();
    });
    list->PluginCheckListBox->item(1)->setCheckState(Qt::Checked);
    fs::permissions(gain16, fs::perms::group_write, fs::perm_options::remove);
    EXPECT_TRUE(shown.contains("writable by its group")) << shown.toStdString();
    EXPECT_EQ(list->PluginCheckListBox->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->Form(1), nullptr);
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
    EXPECT_TRUE(plugins.contains("  2 : Test gain 16")) << plugins.toStdString();
    EXPECT_TRUE(plugins.contains("  3 : Test gain 32")) << plugins.toStdString();
}
