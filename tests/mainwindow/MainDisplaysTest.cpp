// The display windows from the main window's View menu in each tool-window mode: docked, floating
// and as document windows; where they go, what closing them leaves behind, and their return at
// the next start.
#include "mainwindow/MenuJourney.h"

#include "cdtools/ArvFFTdisplay.h"
#include "cdtools/ArvLissajousDisplay.h"
#include "cdtools/ArvOscilloscope.h"
#include "mainwindow/ArvMainToolDock.h"
#include "support/Patience.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace {

struct TViewDisplay {
    const char* Item;
    const char* Form;
};
constexpr TViewDisplay ViewDisplays[] = {
    {"MnuViewFFT", "FFTDisplayForm"},
    {"MnuViewFFT3D", "FFTDisplay3DForm"},
    {"MnuViewOsci", "OscilloscopeDisplayForm"},
    {"MnuViewLissajous", "LissajousDisplay"},
    {"MnuViewDisco", "DiscoForm"},
};

class DisplaysFixture : public MainFormFixture {
protected:
    QWidget* Display(TMainForm& aForm, const char* aName)
    {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == aName && w->isVisible())
                return w;
        return nullptr;
    }
};

TEST_F(DisplaysFixture, EachViewItemOpensAndClosesItsWindowInEveryMode)
{
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        cfg.ToolWindows = mode;
        Save();
        ASSERT_TRUE(WriteMDIChildMaximized(false));
        TMainForm form;
        Start(form);
        auto* dock = form.findChild<TArvMainToolDockPanel*>();
        ASSERT_NE(dock, nullptr);
        for (const TViewDisplay& d : ViewDisplays) {
            ChooseMenuItem(form, "MnuView", d.Item);
            QWidget* display = Display(form, d.Form);
            ASSERT_NE(display, nullptr) << d.Item;
            EXPECT_TRUE(form.findChild<QAction*>(d.Item)->isChecked());
            EXPECT_TRUE(form.findChild<QAction*>((std::string(d.Item) + "Ex").c_str())->isChecked());
            EXPECT_EQ(dock->IsDocked(display), mode == 0);
            EXPECT_EQ(qobject_cast<QMdiSubWindow*>(display->parentWidget()) != nullptr, mode == 2);
            EXPECT_EQ(display->isWindow(), mode == 1);
        }
        EXPECT_EQ(dock->isVisible(), mode == 0);
        for (const TViewDisplay& d : ViewDisplays) {
            ChooseMenuItem(form, "MnuView", d.Item);
            EXPECT_TRUE(QTest::qWaitFor([&] { return Display(form, d.Form) == nullptr; }, PatienceMs)) << d.Item;
            EXPECT_FALSE(form.findChild<QAction*>(d.Item)->isChecked());
        }
        EXPECT_FALSE(dock->isVisible()) << "the dock goes with its last window";
        QCoreApplication::processEvents();
        for (QMdiSubWindow* sub : form.MDIClient()->subWindowList())
            EXPECT_FALSE(sub->isVisible()) << "no empty document window stays";
    }
}

TEST_F(DisplaysFixture, AMDIPlacementReturnsButAMaximisedCloseStoresNothing)
{
    cfg.ToolWindows = 2;
    cfg.SaveMDIPositions = true;
    Save();
    ASSERT_TRUE(WriteMDIChildMaximized(false));
    ASSERT_TRUE(SaveMDIPlacement("FFT", {30, 40, 320, 180}));
    {
        TMainForm form;
        Start(form);
        ChooseMenuItem(form, "MnuView", "MnuViewFFT");
        QWidget* spectrum = Display(form, "FFTDisplayForm");
        ASSERT_NE(spectrum, nullptr);
        auto* sub = qobject_cast<QMdiSubWindow*>(spectrum->parentWidget());
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->geometry(), QRect(30, 40, 320, 180));
        sub->setGeometry(50, 60, 300, 170);
        ChooseMenuItem(form, "MnuView", "MnuViewFFT");
        TMDIPlacement stored;
        ASSERT_TRUE(ReadMDIPlacement("FFT", stored));
        EXPECT_EQ(stored, (TMDIPlacement{50, 60, 300, 170})) << "a normal document window keeps its place";

        ChooseMenuItem(form, "MnuView", "MnuViewFFT");
        spectrum = Display(form, "FFTDisplayForm");
        ASSERT_NE(spectrum, nullptr);
        sub = qobject_cast<QMdiSubWindow*>(spectrum->parentWidget());
        ASSERT_NE(sub, nullptr);
        sub->showMaximized();
        ChooseMenuItem(form, "MnuView", "MnuViewFFT");
        ASSERT_TRUE(ReadMDIPlacement("FFT", stored));
        EXPECT_EQ(stored, (TMDIPlacement{50, 60, 300, 170})) << "closed maximised, it stores nothing";
    }
}

TEST_F(DisplaysFixture, DisplaysOpenAtCloseComeBackAtTheNextStart)
{
    cfg.ToolWindows = 0;
    Save();
    {
        TMainForm form;
        Start(form);
        ChooseMenuItem(form, "MnuView", "MnuViewFFT");
        ChooseMenuItem(form, "MnuView", "MnuViewLissajous");
        form.close();
    }
    TMainForm form;
    Start(form);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Display(form, "FFTDisplayForm") != nullptr; }, PatienceMs));
    EXPECT_NE(Display(form, "LissajousDisplay"), nullptr);
    EXPECT_EQ(Display(form, "OscilloscopeDisplayForm"), nullptr);
    EXPECT_TRUE(form.findChild<QAction*>("MnuViewFFT")->isChecked());
}

}   // namespace

namespace {

TEST_F(EditorJourney, TenEditorsGiveNineEntriesAndThePicker)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = dir.File("short.wav");
    Sox({"-n", "-r", "8000", "-c", "1", "-b", "16", file, "synth", "0.2", "sine", "300"});
    TMainForm form;
    ASSERT_NE(OpenWithF3(form, file), nullptr);
    for (int i = 1; i < 10; ++i)
        ASSERT_NE(OpenAnotherWithF3(form, file), nullptr) << i;
    ASSERT_EQ(form.MDIClient()->subWindowList().size(), 10);
    auto* select = form.findChild<QAction*>("MnuWindowMdiChildSelect");
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return select->isVisible(); }, PatienceMs)) << "more than nine: the picker";
    for (int n = 1; n <= 9; ++n) {
        auto* item = form.findChild<QAction*>(QString("MnuWindowMdiChild%1").arg(n));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible()) << n;
        EXPECT_TRUE(item->text().startsWith(QString("&%1 ").arg(n))) << item->text().toStdString();
    }
    // The first entry brings the first editor to the front.
    QMdiSubWindow* first = form.MDIClient()->subWindowList().front();
    ChooseMenuItem(form, "MnuWindow", "MnuWindowMdiChild1");
    EXPECT_EQ(form.MDIClient()->activeSubWindow(), first);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return form.findChild<QAction*>("MnuWindowMdiChild1")->isChecked(); }, PatienceMs));
}

}   // namespace

namespace {

TEST_F(DisplaysFixture, TheMemoryDisplayTicksItsEntryUntilItCloses)
{
    Save();
    TMainForm form;
    Start(form);
    auto* item = form.findChild<QAction*>("MnuViewMemoryDisplay");
    ASSERT_NE(item, nullptr);
    ChooseMenuItem(form, "MnuView", "MnuViewMemoryDisplay");
    QWidget* memory = Display(form, "ArvMemoryDisplayForm");
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(memory->windowFlags() & Qt::WindowStaysOnTopHint);
    memory->close();
    EXPECT_FALSE(item->isChecked());
}

}   // namespace
