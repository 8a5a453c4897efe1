// The display windows from the main window's View menu in each tool-window mode: docked, floating
// and as document windows; where they go, what closing them leaves behind, where the keys go,
// their double-click, the tool dock's height, and their return at the next start.
#include "mainwindow/MenuJourney.h"

#include "displays/ArvFFTDisplayMini.h"
#include "displays/ArvFFTdisplay.h"
#include "displays/ArvLissajousDisplay.h"
#include "displays/ArvOscilloscope.h"
#include "foundation/ArvCfg.h"
#include "mainwindow/ArvMainToolDock.h"
#include "mainwindow/MainDisplays.h"
#include "recorder/ArvRecorderWizard.h"
#include "support/Patience.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Ties a View menu action to the window it opens. Both strings are Qt object names used for
// lookups, so renaming an action or a form means changing its row here as well.
struct TViewDisplay {
    const char* Item;
    const char* Form;
};
// A row added here runs through the mode test, which also looks up a second action named after
// Item plus "Ex", for example MnuViewFFTEx. A display without that twin action would make the test
// dereference a null pointer.
constexpr TViewDisplay ViewDisplays[] = {
    {"MnuViewFFT", "FFTDisplayForm"},
    {"MnuViewFFT3D", "FFTDisplay3DForm"},
    {"MnuViewOsci", "OscilloscopeDisplayForm"},
    {"MnuViewLissajous", "LissajousDisplay"},
    {"MnuViewDisco", "DiscoForm"},
};

// Base of the display tests. Opening and closing go through the View menu, where choosing an entry
// toggles its window, and windows are then looked up by object name. Settings have to be saved
// before a TMainForm is constructed, which is why the helpers and tests change cfg first.
class DisplaysFixture : public MainFormFixture {
protected:
    // Searches the widgets of the whole application instead of the main window's children, because
    // a floating display is a top-level window. A hidden widget counts as closed, so nullptr means
    // "not on the screen" and not necessarily "destroyed". A floating display left open by an
    // earlier step would be found too.
    QWidget* Display(TMainForm& aForm, const char* aName)
    {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == aName && w->isVisible())
                return w;
        return nullptr;
    }
    // The display Name opened by the View entry Item in a document window of a window started
    // with display windows as document windows; none when it opened anywhere else.
    QWidget* OpenAsDocumentWindow(TMainForm& aForm, const char* aItem, const char* aName)
    {
        // The choice toggles, so the display must be closed beforehand; otherwise this closes it
        // and the result is nullptr. A widget set into a document window has the QMdiSubWindow as
        // its parent, which is what the cast below tests.
        ChooseMenuItem(aForm, "MnuView", aItem);
        QWidget* display = Display(aForm, aName);
        return display && qobject_cast<QMdiSubWindow*>(display->parentWidget()) ? display : nullptr;
    }
    // Has to run before the TMainForm is constructed. The ASSERT inside leaves this helper and not
    // the calling test, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    void UseDocumentWindows()
    {
        cfg.ToolWindows = 2;
        Save();
        ASSERT_TRUE(WriteMDIChildMaximized(false));
    }
};

// Runs every display through open and close in the three modes: 0 docked, 1 floating, 2 as a
// document window. A new main window is built per mode after the setting is saved, and all five
// displays are open together before the first one is closed.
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
            // The three checks exclude one another: in mode 0 the dock holds the display, in mode
            // 1 it is a window of its own, and in mode 2 its parent is a QMdiSubWindow. For mode 1
            // they therefore expect false, false, true.
            EXPECT_EQ(dock->IsDocked(display), mode == 0);
            EXPECT_EQ(qobject_cast<QMdiSubWindow*>(display->parentWidget()) != nullptr, mode == 2);
            EXPECT_EQ(display->isWindow(), mode == 1);
        }
        EXPECT_EQ(dock->isVisible(), mode == 0);
        for (const TViewDisplay& d : ViewDisplays) {
            ChooseMenuItem(form, "MnuView", d.Item);
            // Choosing the checked entry again closes the window. The wait allows for a close that
            // finishes in the event loop instead of within the menu choice.
            EXPECT_TRUE(QTest::qWaitFor([&] { return Display(form, d.Form) == nullptr; }, PatienceMs)) << d.Item;
            EXPECT_FALSE(form.findChild<QAction*>(d.Item)->isChecked());
        }
        EXPECT_FALSE(dock->isVisible()) << "the dock goes with its last window";
        // Lets events still queued by the closing run before the document area is searched for
        // leftovers.
        QCoreApplication::processEvents();
        for (QMdiSubWindow* sub : form.MDIClient()->subWindowList())
            EXPECT_FALSE(sub->isVisible()) << "no empty document window stays";
    }
}

// Compares pixels of the open menu, so it proves that the mark is really drawn, which the action's
// isChecked() alone would not show.
TEST_F(DisplaysFixture, TheViewMenuMarksTheEntryOfAnOpenDisplay)
{
    TMainForm form;
    Start(form);
    ChooseMenuItem(form, "MnuView", "MnuViewOsci");
    QMenu* view = OpenMainMenu(form, "MnuView");
    ASSERT_NE(view, nullptr);
    // One picture serves all rows, so the strips compared below come from the same moment and the
    // same state of the menu.
    const QImage picture = view->grab().toImage();
    // The side bar beside an entry, where its check mark goes.
    const auto side = [&](const char* aItem) {
        // actionGeometry() gives the row in the menu's own coordinates, which are also those of
        // the grabbed picture, so the strip can be cut out directly.
        const QRect row = view->actionGeometry(form.findChild<QAction*>(aItem));
        return picture.copy(row.left(), row.top(), 20, row.height());
    };
    // The control for the next check: two unmarked rows must have equal strips, otherwise a
    // difference between the marked and an unmarked row would say nothing about the check mark.
    EXPECT_EQ(side("MnuViewFFT"), side("MnuViewLissajous")) << "closed displays' entries look alike";
    EXPECT_NE(side("MnuViewOsci"), side("MnuViewFFT")) << "the open display's entry carries a mark";
    view->close();
}

// Follows one stored placement through open, normal close, reopen and maximised close. The four
// menu choices alternate between opening and closing, so their order matters.
TEST_F(DisplaysFixture, AMDIPlacementReturnsButAMaximisedCloseStoresNothing)
{
    cfg.ToolWindows = 2;
    cfg.SaveMDIPositions = true;
    Save();
    ASSERT_TRUE(WriteMDIChildMaximized(false));
    // Stored before the main window exists, in the order x, y, width, height, so the first opening
    // should give QRect(30, 40, 320, 180).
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
        // All four numbers differ from the preset ones, so reading 50, 60, 300, 170 afterwards
        // shows that the close wrote them and not that the old entry survived.
        sub->setGeometry(50, 60, 300, 170);
        ChooseMenuItem(form, "MnuView", "MnuViewFFT");
        TMDIPlacement stored;
        ASSERT_TRUE(ReadMDIPlacement("FFT", stored));
        EXPECT_EQ(stored, (TMDIPlacement{50, 60, 300, 170})) << "a normal document window keeps its place";

        ChooseMenuItem(form, "MnuView", "MnuViewFFT");
        // Both pointers are looked up again, since the ones from before the close may refer to
        // destroyed widgets.
        spectrum = Display(form, "FFTDisplayForm");
        ASSERT_NE(spectrum, nullptr);
        sub = qobject_cast<QMdiSubWindow*>(spectrum->parentWidget());
        ASSERT_NE(sub, nullptr);
        sub->showMaximized();
        ChooseMenuItem(form, "MnuView", "MnuViewFFT");
        // The entry must still hold the values of the earlier normal close. Had the maximised
        // geometry been stored, the next opening would start with the size of the whole document
        // area.
        ASSERT_TRUE(ReadMDIPlacement("FFT", stored));
        EXPECT_EQ(stored, (TMDIPlacement{50, 60, 300, 170})) << "closed maximised, it stores nothing";
    }
}

void DoubleClick(const QWidget& aWidget)
{
    // The event goes to the native window with the position converted to window coordinates, so Qt
    // finds the widget under the pointer as it does for a real mouse. The window must have been
    // shown, because windowHandle() is null before the native window exists.
    QTest::mouseDClick(aWidget.window()->windowHandle(), Qt::LeftButton, {},
                       InWindow(aWidget, aWidget.rect().center()));
}

TEST_F(DisplaysFixture, ADocumentWindowDoubleClickedFillsTheScreenAndTheNextDoubleClickClosesIt)
{
    // Storing placements is switched on so that the missing entry at the end means something: with
    // the setting off, nothing would be expected there anyway.
    cfg.SaveMDIPositions = true;
    ASSERT_NO_FATAL_FAILURE(UseDocumentWindows());
    TMainForm form;
    Start(form);
    QWidget* spectrum = OpenAsDocumentWindow(form, "MnuViewFFT", "FFTDisplayForm");
    ASSERT_NE(spectrum, nullptr);

    DoubleClick(*spectrum->findChild<QWidget*>("FFTPaintBox"));
    // Both conditions are needed: isWindow() shows that the display has left its document window
    // and isFullScreen() that it then covers the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spectrum->isWindow() && spectrum->isFullScreen(); }, PatienceMs))
        << "the whole screen, not the document area";
    EXPECT_TRUE(spectrum->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(spectrum->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(spectrum->findChild<QWidget*>("BtnClose")->isVisible()) << "borderless: its own close button";
    QCoreApplication::processEvents();
    for (QMdiSubWindow* sub : form.MDIClient()->subWindowList())
        EXPECT_FALSE(sub->isVisible()) << "no empty document window stays behind";

    // QPointer becomes null when the widget is destroyed, so the wait below sees a real deletion
    // and not just a hidden window. The plain pointer must not be used after the second
    // double-click.
    QPointer<QWidget> open(spectrum);
    DoubleClick(*spectrum->findChild<QWidget*>("FFTPaintBox"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, PatienceMs)) << "the second double-click closes it";
    EXPECT_FALSE(form.findChild<QAction*>("MnuViewFFT")->isChecked());
    TMDIPlacement stored;
    EXPECT_FALSE(ReadMDIPlacement("FFT", stored)) << "closed from the whole screen, it stores no placement";
}

// The 3-D spectrum keeps its place on a double-click, docked small; the X/Y display as a document
// window makes its picture, not its window, 256 pixels square.
TEST_F(DisplaysFixture, The3DSpectrumRefusesFullScreenAndTheXYPictureIs256Square)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        cfg.ToolWindows = mode;
        Save();
        TMainForm form;
        Start(form);
        ChooseMenuItem(form, "MnuView", "MnuViewFFT3D");
        QWidget* waterfall = Display(form, "FFTDisplay3DForm");
        ASSERT_NE(waterfall, nullptr);
        if (mode == 0) {
            EXPECT_EQ(waterfall->width(), 250) << "docked at its small width";
        }
        const QRect before = waterfall->geometry();
        DoubleClick(*waterfall->findChild<QWidget*>("PaintBox"));
        // A fixed wait, because there is no event to wait for when nothing is supposed to happen.
        // It gives an unwanted switch to full screen time to show itself before the geometry is
        // compared.
        QTest::qWait(200);
        EXPECT_FALSE(waterfall->isFullScreen());
        EXPECT_EQ(waterfall->isWindow(), mode == 1);
        EXPECT_EQ(waterfall->geometry(), before);
    }
    ASSERT_NO_FATAL_FAILURE(UseDocumentWindows());
    TMainForm form;
    Start(form);
    QWidget* xy = OpenAsDocumentWindow(form, "MnuViewLissajous", "LissajousDisplay");
    ASSERT_NE(xy, nullptr);
    EXPECT_EQ(xy->findChild<QWidget*>("PaintBox")->size(), QSize(256, 256));
}

// The keys stay where the user works: with the main window's focus holder, or with the recording
// wizard while it is open.
TEST_F(DisplaysFixture, AFloatingDisplayGivesTheKeysBack)
{
    cfg.ToolWindows = 1;
    Save();
    TMainForm form;
    Start(form);
    // Focus checks need an active main window: without an active window of this program,
    // QApplication::focusWidget() is null.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, PatienceMs));
    // Gives an empty name when nothing has the focus, so the comparison fails with a readable
    // message instead of crashing.
    const auto focusedName = [] {
        const QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QString();
    };
    ChooseMenuItem(form, "MnuView", "MnuViewFFT");
    ASSERT_NE(Display(form, "FFTDisplayForm"), nullptr);
    // Showing a floating window can take the activation at first, so the test waits for it to come
    // back instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, PatienceMs));
    EXPECT_EQ(focusedName(), "FocusDummy");

    ChooseMenuItem(form, "MnuFile", "MnuFileRecorder");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Recorder().RecorderWizard() != nullptr; }, PatienceMs));
    QWidget* wizard = form.Recorder().RecorderWizard();
    // The main window is made active on purpose so that its menu can be used. After the display
    // opens, the activation is expected at the wizard, not at the window that was active just
    // before.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, PatienceMs));
    ChooseMenuItem(form, "MnuView", "MnuViewOsci");
    ASSERT_NE(Display(form, "OscilloscopeDisplayForm"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == wizard; }, PatienceMs))
        << "the recording wizard has the keys again";
    form.Recorder().RecorderWizard()->close();
    // Floating windows outlive the main window in a test program that goes on.
    for (const char* item : {"MnuViewFFT", "MnuViewOsci"})
        ChooseMenuItem(form, "MnuView", item);
    EXPECT_EQ(Display(form, "FFTDisplayForm"), nullptr);
    EXPECT_EQ(Display(form, "OscilloscopeDisplayForm"), nullptr);
}

TEST_F(DisplaysFixture, ADraggedToolDockHeightIsKeptForTheNextStart)
{
    TMainForm form;
    Start(form);
    ChooseMenuItem(form, "MnuView", "MnuViewFFT");   // docked, as by default
    auto* dock = form.findChild<TArvMainToolDockPanel*>();
    auto* splitter = form.findChild<QSplitter*>("ToolDockPanelTopSplitter");
    ASSERT_TRUE(dock && splitter && dock->isVisible());
    // Dragged over the splitter, which stays where it is while its handle moves.
    const QPoint handle = splitter->handle(1)->geometry().center();
    const int before = dock->height();
    // The drag goes 40 pixels upwards, and the dock below the handle gains what the part above
    // loses: a height of 100 would become about 140.
    Drag(*splitter, handle, handle - QPoint(0, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->height() > before; }, PatienceMs))
        << "the dock grows: " << before << " " << dock->height();
    EXPECT_NEAR(dock->height(), before + 40, 2);
    // Read while the main window is still open, so the height must be stored by the drag itself
    // and not at closing.
    EXPECT_EQ(ReadToolDockHeight(), dock->height());
}

// The inner block closes and destroys the first main window before the second one starts, as two
// runs of the program would. The last lookup is the counterpart: a display that was not open must
// not appear.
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
    // The displays may return after Start() has finished, so the first one is waited for; the
    // second is expected to be there by then.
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
    // Nine more openings of the same file make ten editors, one more than the menu has numbered
    // entries. An already open file therefore has to get another editor instead of bringing up the
    // existing one.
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
        // The ampersand makes the digit the entry's mnemonic, so entry 3 has to begin with "&3 ".
        EXPECT_TRUE(item->text().startsWith(QString("&%1 ").arg(n))) << item->text().toStdString();
    }
    // The first entry brings the first editor to the front.
    QMdiSubWindow* first = form.MDIClient()->subWindowList().front();
    ChooseMenuItem(form, "MnuWindow", "MnuWindowMdiChild1");
    EXPECT_EQ(form.MDIClient()->activeSubWindow(), first);
    // The activation is checked at once above, but the check mark is waited for, since the menu
    // may catch up later.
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
    // Its figures may widen it a little once it shows.
    EXPECT_LE((memory->geometry().center() - form.geometry().center()).manhattanLength(), 20)
        << "a first memory display opens in the middle of the main window, not in a corner: at "
        << memory->geometry().x() << "," << memory->geometry().y();
    EXPECT_TRUE(memory->windowFlags() & Qt::WindowStaysOnTopHint);
    // Closed through the window itself and not through the menu. The entry is checked right
    // afterwards without a wait, so it has to be cleared within close().
    memory->close();
    EXPECT_FALSE(item->isChecked());
}

}   // namespace

namespace {

// Counts the paints a widget gets.
class TPaintCounter : public QObject {
public:
    // Works as an event filter, so it counts without replacing the widget's own painting;
    // eventFilter() returns false to let each event through.
    explicit TPaintCounter(QWidget* aWidget) { aWidget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* aEvent) override
    {
        Paints += aEvent->type() == QEvent::Paint;
        return false;
    }
};

// The mini spectrum beside the level meter is fed at the play position's pace: a feed that lights
// the same LEDs paints nothing, and one that changes them shows on the screen what the spectrum
// engine paints.
TEST(MainMiniSpectrum, PaintsOnlyWhatChangesItsLeds)
{
    // TMainDisplays is built on a plain QWidget here, without a main window. The window must be
    // exposed before counting starts, because a window that is not exposed gets no paint events.
    QWidget window;
    TCfg cfg;
    TMainDisplays displays(window, cfg);
    QWidget* box = displays.BuildMiniSpectrum(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TPaintCounter counter(box);
    // Gets the same frames as the box under test, so it supplies the expected LEDs and picture at
    // each step.
    TFFTDisplayMini reference;
    // Bin 12 of 512, half scale, then silence, which lets the band fall a little.
    std::vector<TStereoSample> tone(512), silence(512);
    for (size_t i = 0; i < tone.size(); ++i) {
        // Exactly 12 periods fit into the 512 frames, so the block starts and ends at the same
        // phase. The peak is 0.5, half of full scale.
        const auto v = float(0.5 * std::sin(2 * M_PI * 12 * double(i) / 512));
        tone[i] = {v, v};
    }
    // A feed paints at once when the last paint is at least the paint's pace (20 ms) ago.
    const auto feedWhenDue = [&](const std::vector<TStereoSample>& aFrames) {
        // The timer starts with the call, so at least 25 ms pass before each feed. A feed sent
        // sooner could have its paint put off, and the paint counts below would then depend on
        // timing.
        QElapsedTimer since;
        since.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return since.elapsed() > 25; }, PatienceMs));
        displays.FeedMini(aFrames);
        reference.FeedFromBuffer(aFrames.data(), int64_t(aFrames.size()));
    };
    const auto shows = [&] {
        // Both pictures are brought to RGB32 because QImage compares unequal when the formats
        // differ.
        QImage expected(TFFTDisplayMini::PictureWidth, TFFTDisplayMini::PictureHeight, QImage::Format_RGB32);
        reference.Paint(expected);
        return box->grab().toImage().convertToFormat(QImage::Format_RGB32) == expected;
    };
    feedWhenDue(tone);
    // Without a lit LED the checks after it would compare one dark picture with another and pass
    // for the wrong reason.
    ASSERT_NE(reference.LitRows(), (std::array<int, TFFTDisplayMini::Bands>{})) << "the tone lit nothing";
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.Paints > 0; }, PatienceMs));
    EXPECT_TRUE(shows());
    // Taken after shows(), because its grab() makes the box paint itself and so raises the counter
    // too. Reading the count earlier would blame that paint on the next feed.
    const int paints = counter.Paints;
    feedWhenDue(tone);
    // Delivers a repaint that was merely scheduled, so that it would be counted before the
    // comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Paints, paints) << "the same LEDs were painted again";
    feedWhenDue(silence);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.Paints > paints; }, PatienceMs));
    EXPECT_TRUE(shows());
}

}   // namespace
