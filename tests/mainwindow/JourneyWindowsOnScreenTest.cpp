// On a 1600 x 1000 screen the windows a user opens lie wholly on it: the help window in the
// work area's bottom-right corner, the noise filter's window set up from the editor's wizard
// page, the manual click repair window of the editor's Clicks button, wide enough for its
// title and its text, and the windows that come back where a larger screen left them. The main
// window's title names only the documents that are open.
#include "mainwindow/MenuJourney.h"
#include "mainwindow/ScreenOfSize.h"

#include "editor/ArvEditorManualClickRepair.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "editor/WavEditorWizardPage.h"
#include "help/HtmlHelp.h"
#include "help/HtmlHelpBrowser.h"
#include "help/HtmlHelpHandler.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace {

// The visible window of that name, wherever it hangs; null while there is none.
QWidget* ShownWindow(const char* aName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == aName && w->isVisible())
            return w;
    return nullptr;
}

TEST_F(EditorJourney, JourneyWindowsOpenWhollyOnTheScreen)
{
    if (!OnScreenOfSize(dir, "EditorJourney.JourneyWindowsOpenWhollyOnTheScreen", 1600, 1000))
        return;
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string first = dir.File("first.wav"), second = dir.File("second.wav");
    for (const std::string& file : {first, second})
        Sox({"-n", "-r", "44100", "-c", "2", file, "synth", "2", "sine", "440", "vol", "0.3"});
    // The displays float as windows of their own.
    cfg.ToolWindows = 1;
    Save();
    TMainForm form;
    ASSERT_NE(OpenWithF3(form, first), nullptr);
    TWavEditor* editor = OpenAnotherWithF3(form, second);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(form.screen()->geometry().size(), QSize(1600, 1000)) << "the run has the screen it was given";
    const QRect area = form.screen()->availableGeometry();

    // The title names the document on show and nothing that is gone.
    ASSERT_TRUE(editor->isMaximized());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.windowTitle() == "Aurivestra - [" + editor->windowTitle() + "]"; },
                                PatienceMs))
        << form.windowTitle().toStdString();
    ChooseMenuItem(form, "MnuFile", "MnuFileClose");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QMdiSubWindow* shown = form.MDIClient()->currentSubWindow();
            return shown && form.windowTitle() == "Aurivestra - [" + shown->windowTitle() + "]";
        },
        PatienceMs))
        << form.windowTitle().toStdString();
    EXPECT_FALSE(form.windowTitle().contains("second.wav")) << form.windowTitle().toStdString();
    editor = form.Documents().SlotEditor(form.Documents().Slots().Current);
    ASSERT_NE(editor, nullptr);

    // Help > Contents.
    ChooseMenuItem(form, "MnuHelp", "MnuHelpContent");
    THtmlHelpHandler& handler = form.Help()->Handler();
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.HelpWindow() && handler.HelpWindow()->isVisible(); }, PatienceMs));
    THelpBrowserForm& help = *handler.HelpWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help, PatienceMs));
    ExpectInside(area, help.frameGeometry(), "the help window");
    EXPECT_EQ(help.frameGeometry().bottomRight(), area.bottomRight()) << "in the corner";
    Click(*help.BtnClose);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.HelpWindow() == nullptr; }, PatienceMs));

    // The wizard page's noise set-up, left with Escape.
    ClickTab(*editor->ui.pgc, editor->ui.TabWizard);
    TWavEditorWizardPage& page = editor->WizardPage();
    QRect noise;
    AnswerNextModal([&](QWidget* aWindow) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(aWindow, PatienceMs));
        noise = aWindow->frameGeometry();
        QTest::keyClick(aWindow->windowHandle(), Qt::Key_Escape);
    });
    Click(*page.BtnWizardNoiseSetup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !noise.isNull() && !QApplication::activeModalWidget(); }, PatienceMs));
    ExpectInside(area, noise, "the noise filter's window");

    // The Clicks button of the editor's tool bar.
    ClickTab(*editor->ui.pgc, editor->ui.TabEditor);
    auto* toolBar = qobject_cast<QScrollArea*>(editor->ui.EditControlPanel);
    ASSERT_NE(toolBar, nullptr);
    ASSERT_NO_FATAL_FAILURE(ScrollIntoView(*toolBar, *editor->ui.BtnManualClick));
    Click(*editor->ui.BtnManualClick);
    TWavEditorManualClickRepairForm* repair = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            repair = editor->findChild<TWavEditorManualClickRepairForm*>();
            return repair && repair->isVisible();
        },
        PatienceMs));
    ExpectInside(area, repair->frameGeometry(), "the manual click repair window");
    EXPECT_GE(repair->width(), repair->fontMetrics().horizontalAdvance(repair->windowTitle()));
    const QLabel& text = *repair->ErrorLabel;
    EXPECT_FALSE(text.text().isEmpty());
    EXPECT_GE(text.height(), text.heightForWidth(text.width())) << "the whole text shows";

    // Windows that come back where a larger screen left them, partly beyond this one's corner.
    const struct {
        const char* item;   // of the View menu
        const char* section;
        const char* window;
    } stored[] = {
        {"MnuViewMemoryDisplay", "MemoryDisplay", "ArvMemoryDisplayForm"},
        {"MnuViewOsci", "OscilloscopeDisplay", "OscilloscopeDisplayForm"},
        {"MnuViewLissajous", "LissajousDisplay", "LissajousDisplay"},
    };
    for (const auto& w : stored) {
        SCOPED_TRACE(w.window);
        ASSERT_TRUE(WriteRectToFile(ConfigFileName(), w.section, "Window", {1450, 880, 1749, 1179}));
        ChooseMenuItem(form, "MnuView", w.item);
        QWidget* shown = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (shown = ShownWindow(w.window)) != nullptr; }, PatienceMs));
        ExpectInside(area, shown->frameGeometry(), w.window);
    }
}

}   // namespace
