// A user opens File > Settings from the menu with the mouse, goes to the folders page, types a
// new save folder, presses OK, and finds it in the settings file.
#include "mainwindow/EditorJourney.h"

#include "setup/DlgSetup.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Python.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST_F(EditorJourney, SettingsChangeTheSaveFolderByTyping)
{
    const std::string folder = dir.File("Neue Lieder");
    std::filesystem::create_directory(folder);
    TMainForm form;
    Start(form);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, PatienceMs));

    bool typed = false;
    AnswerModalWhen(
        [](QWidget* aW) {
            auto* d = qobject_cast<TDlgSetup*>(aW);
            return d && d->pgcMain->isVisible();
        },
        [&](QWidget* aW) {
            auto& dialog = *static_cast<TDlgSetup*>(aW);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, PatienceMs));
            QTabBar* tabs = dialog.pgcMain->tabBar();
            Click(*tabs, tabs->tabRect(dialog.pgcMain->indexOf(dialog.TabPath)).center());
            ASSERT_EQ(dialog.pgcMain->currentWidget(), dialog.TabPath);
            auto* save = dialog.findChild<QLineEdit*>("edSavePath");
            Click(*save);
            QWindow* window = dialog.windowHandle();
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            for (const char c : folder)
                QTest::keyClick(window, c);
            typed = save->text().toStdString() == folder;
            Click(*dialog.OKBtn);
        });
    QMenuBar* menus = form.menuBar();
    auto* file = form.findChild<QMenu*>("MnuFile");
    ASSERT_NE(file, nullptr);
    Click(*menus, menus->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, PatienceMs));
    Click(*file, file->actionGeometry(form.findChild<QAction*>("MnuFileSetup")).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget() && !file->isVisible(); }, PatienceMs));
    EXPECT_TRUE(typed) << "the keys reached the folder field";
    EXPECT_EQ(PythonIniValues(ConfigFileName(), {"Path/Save"}), std::vector<std::string>{folder + "/"});
}

}   // namespace
