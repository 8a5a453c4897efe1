// Every window fits the screen it opens on, in both languages: the main window (maximised too),
// a new editor (large enough to work in) and the split tracks' editors.
#include "mainwindow/MainForm.h"

#include "mainwindow/MainFormFixture.h"
#include "mainwindow/ScreenOfSize.h"

#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "support/AlsaTestConfig.h"
#include "support/Tools.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr int ScreenWidth = 1280, ScreenHeight = 800;

}   // namespace

TEST_F(MainFormFixture, EveryWindowFitsTheScreenItOpensOn)
{
    if (!OnScreenOfSize(dir, "MainFormFixture.EveryWindowFitsTheScreenItOpensOn", ScreenWidth, ScreenHeight))
        return;
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    // A document deep in folders of long names: the status line shows its whole name.
    const std::string folder = dir.File(std::string(120, 'f') + "/" + std::string(120, 'g'));
    std::filesystem::create_directories(folder);
    const std::string tone = folder + "/tone.wav";
    ASSERT_EQ(SoxTone(tone, 44100, 2, 2.0).ExitCode, 0);
    for (const int language : {0, 1}) {
        SCOPED_TRACE("language " + std::to_string(language));
        cfg.Language = language;
        // The window stored wider than the screen, as a larger screen left it.
        cfg.Position = {0, 0, 1700, 1000};
        Save();
        TMainForm form;
        Start(form);
        const QRect screen = form.screen()->geometry();
        ASSERT_EQ(screen.width(), ScreenWidth) << "the child runs on the screen it was given";
        ASSERT_TRUE(form.Documents().LoadDocument(tone, true));
        QTest::qWait(50);
        EXPECT_LE(form.minimumSizeHint().width(), screen.width());
        ExpectInside(screen, form.frameGeometry(), "the main window");
        form.showMaximized();
        QTest::qWait(50);
        ExpectInside(screen, form.frameGeometry(), "the maximised main window");
        form.showNormal();
        QTest::qWait(50);

        QTest::mouseClick(form.findChild<TVclxToolBarButton*>("BtnEdit"), Qt::LeftButton);
        TWavEditor* editor = form.Documents().SlotEditor(form.Documents().Slots().Current);
        ASSERT_NE(editor, nullptr);
        const QRect area = form.MDIClient()->viewport()->rect();
        ExpectInside(area, editor->geometry(), "a new editor");
        EXPECT_GE(editor->height(), std::min(280, area.height())) << "a new editor is no strip";
        EXPECT_GE(editor->width(), std::min(480, area.width()));

        // Split into its channels: the new editors are cascaded, each large enough to work in.
        auto* split = editor->findChild<QAbstractButton*>("BtnSplitLR");
        ASSERT_NE(split, nullptr);
        split->click();
        ASSERT_EQ(form.MDIClient()->subWindowList().size(), 3);
        for (QMdiSubWindow* window : form.MDIClient()->subWindowList()) {
            ExpectInside(area, window->geometry(), window->windowTitle().toStdString());
            EXPECT_GE(window->height(), std::min(280, area.height())) << window->windowTitle().toStdString();
        }
    }
}
