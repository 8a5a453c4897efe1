// The program's RIAA plug-in has no set-up window of its own: the program keeps its RIAA
// settings with the record pre-processing. Tools > Plug-ins > the plug-in's set-up entry switches
// it on and opens them, and what OK takes over is what the pre-processing reads next.
#include "mainwindow/MainForm.h"

#include "mainwindow/MainFormFixture.h"
#include "mainwindow/MenuJourney.h"

#include "editor/ArvEditorPreProcess.h"
#include "editor/ArvEditorPreProcessConfig.h"
#include "filters/catalogue/ArvMainPlugins.h"
#include "support/ModalAnswers.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class RiaaSetupJourney : public MainFormFixture {};

TEST_F(RiaaSetupJourney, ThePluginMenusSetUpEntryOpensThePreProcessingSettingsAndOkKeepsThem)
{
    TMainForm form;
    Start(form);
    QMenu* tools = OpenMainMenu(form, "MnuTools");
    ASSERT_NE(tools, nullptr);
    QMenu* plugins = OpenSubmenu(form, *tools, "MnuToolsPlugins");
    ASSERT_NE(plugins, nullptr);
    ASSERT_NE(form.PluginList(), nullptr) << "opening the plug-ins menu opens the list";
    QMenu* setups = OpenSubmenu(form, *plugins, "ConfigMenu");
    ASSERT_NE(setups, nullptr);
    QAction* riaa = nullptr;
    for (QAction* item : setups->actions())
        if (item->text() == "RIAA")
            riaa = item;
    ASSERT_NE(riaa, nullptr) << "the program's RIAA plug-in is in the build's plug-in folder";

    auto shown = std::make_shared<bool>(false);
    AnswerNextModal([shown](QWidget* aW) {
        auto* settings = qobject_cast<TWavEditorPreProcessConfigForm*>(aW);
        if (!settings) {
            aW->close();
            return;
        }
        *shown = settings->isVisible() && settings->BtnOk->isEnabled();
        Click(*settings->cbInverseRIAA, QPoint(6, settings->cbInverseRIAA->height() / 2));
        Click(*settings->BtnOk);
    });
    Click(*setups, setups->actionGeometry(riaa).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return *shown; }, PatienceMs)) << "the settings window came up";
    DropModalAnswers();

    EXPECT_TRUE(ReadBoolFromFile(ConfigFileName(), PreProcessSection, "iRIAA", false));
    // The entry is on, as every set-up entry leaves its plug-in.
    const QListWidget* entries = form.PluginList()->PluginCheckListBox;
    const int row = entries->row(entries->findItems("RIAA", Qt::MatchExactly).value(0));
    EXPECT_NE(form.PluginList()->Form(row), nullptr);
}

}   // namespace
