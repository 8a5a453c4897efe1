/*
 * Tests the progress strip shown over the main window and the animated panel inside it. The
 * fixture shows a main window with a tool bar and builds the strip on it; the tests then set
 * progress, click Cancel or look at geometry and focus. Timers found by object name are mostly
 * fired by hand, so start-up, placement and animation advance one tick at a time without waiting.
 * The application title is shared by the whole process, and the strip puts the product name back
 * when it is freed.
 */
#include "controls/ArvProgressBar.h"

#include "foundation/ArvCfg.h"
#include "controls/FireTimer.h"
#include "controls/Handman.h"
#include "controls/VclxButton.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {
const bool progressBarKeys = RegisterTxrKeys("arvgeneral.txr", {"Cancel"});
const bool progressBarWindow =
    RegisterTxrWindow("TProgressBarForm", [] { return std::make_unique<TProgressBarForm>(nullptr); });

QString Product() { return QString::fromStdString(ProductName()); }

struct ProgressFixture : testing::Test {
    ProgressFixture()
    {
        main.setObjectName(QStringLiteral("MainForm"));
        main.setGeometry(100, 100, 800, 500);
        // The strip is given only the main window, so it has to reach this bar through it.
        toolBar = new QWidget(&main);
        toolBar->setObjectName(QStringLiteral("ToolBarPanel"));
        toolBar->setGeometry(0, 0, 800, 60);
        main.show();
        main.activateWindow();
        // Kept instead of asserted, because ASSERT cannot be used in a constructor. The placement
        // test, which depends on an active main window, checks it.
        active = QTest::qWaitForWindowActive(&main, PatienceMs);
        form = std::make_unique<TProgressBarForm>(&main, &main, 0);
    }
    QTimer* Timer(const char* aName) const { return form->findChild<QTimer*>(QString::fromLatin1(aName)); }

    QWidget main;
    QWidget* toolBar;
    bool active = false;
    // Declared after main, so it is freed while the window it was built on still exists. Tests can
    // also free it early with reset().
    std::unique_ptr<TProgressBarForm> form;
};

TEST_F(ProgressFixture, TitleShowsThePercentageWhileBetweenTheEnds)
{
    form->SetProgress(1);
    // The display name has a blank before the number, where ProgressTitle puts a line break.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), Product() + QStringLiteral(" 1%"));
    form->SetProgress(99);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), Product() + QStringLiteral(" 99%"));
    // At rest the title is the product name, which the desktop does not add to every window's.
    form->SetProgress(100);
    EXPECT_EQ(ApplicationTitle(), Product());
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "");
    form->SetProgress(0);
    EXPECT_EQ(ApplicationTitle(), Product());
    EXPECT_EQ(form->Progress(), 0);
}

TEST_F(ProgressFixture, TheSameProgressTwiceLeavesTheTitleAlone)
{
    form->SetProgress(42);
    // A marker: if the second call set the title again, this text would be gone.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("untouched"));
    form->SetProgress(42);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("untouched"));
    form.reset();   // freeing restores the product name
    EXPECT_EQ(ApplicationTitle(), Product());
}

TEST_F(ProgressFixture, TheUserCannotCloseIt)
{
    form->ShowProgress();
    // close() returns false when the window refuses the close event.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ProgressFixture, NeverTakesTheFocus)
{
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(form->testAttribute(Qt::WA_ShowWithoutActivating));
    form->ShowProgress();
    EXPECT_NE(QApplication::activeWindow(), form.get());
}

// A window system that activates the strip anyway (the offscreen one does, a moment after it is
// shown) has the activation handed back: the keys stay with the window that had them, also once
// the strip is gone.
TEST_F(ProgressFixture, TheWindowThatHadTheKeysKeepsThem)
{
    // A second window takes the activation from main, so the strip must give it back to whichever
    // window had it, not simply to its main window.
    QWidget owner;
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, PatienceMs));
    form->ShowProgress();
    // Leaves time for the late activation and for handing it back.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &owner) << "while it is up";
    form.reset();
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &owner) << "once it is gone";
}

TEST_F(ProgressFixture, CancelButtonSetsCanceledUntilReset)
{
    auto* cancel = form->findChild<TVclxButton*>(QStringLiteral("BtnCancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->size(), QSize(83, 30));
    // Translated from the general language file: no key and no missing-text mark shows.
    EXPECT_FALSE(cancel->text().startsWith(u'#'));
    EXPECT_FALSE(cancel->text().startsWith(u'?'));
    EXPECT_FALSE(form->Canceled());
    form->ShowProgress();
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(form->Canceled());
    // Neither time nor a read of Canceled() clears the flag here; the caller has to reset it
    // before the next job.
    form->ResetCanceled();
    EXPECT_FALSE(form->Canceled());
}

TEST_F(ProgressFixture, LayoutEndsThreePixelsBelowTheGauge)
{
    form->SetCaption(QStringLiteral("saving x.wav ..."));
    EXPECT_EQ(form->Caption(), QStringLiteral("saving x.wav ..."));
    auto* gauge = form->findChild<QWidget*>(QStringLiteral("Gauge"));
    auto* mainPanel = form->findChild<QWidget*>(QStringLiteral("MainPanel"));
    ASSERT_NE(gauge, nullptr);
    // The width comes to 420. The gauge's bottom() is 16 + 13 - 1 = 28, so the panel is 28 + 1 + 3
    // = 32 high.
    EXPECT_EQ(gauge->geometry(), QRect(3, 16, 590 - 72 - 91 - 3 - 4, 13));
    EXPECT_EQ(mainPanel->height(), gauge->geometry().bottom() + 1 + 3);
    EXPECT_EQ(form->width(), 592);
}

TEST_F(ProgressFixture, StartUpTicksCreateShowAndStartTheAnimation)
{
    form->ShowProgress();
    QTimer* startup = Timer("StartupTimer");
    ASSERT_TRUE(startup->isActive());
    EXPECT_EQ(startup->interval(), 110);
    // The start is spread over three ticks: the first creates the hidden panel, the second shows
    // it, and the third starts the animation, stops this timer and hands over to WindowPosTimer.
    FireTimer(startup);
    ASSERT_NE(form->AnimationPanel(), nullptr);
    EXPECT_FALSE(form->AnimationPanel()->isVisible());
    FireTimer(startup);
    EXPECT_TRUE(form->AnimationPanel()->isVisible());
    FireTimer(startup);
    EXPECT_FALSE(startup->isActive());
    EXPECT_TRUE(Timer("WindowPosTimer")->isActive());
    EXPECT_EQ(Timer("WindowPosTimer")->interval(), 500);
    EXPECT_TRUE(form->AnimationPanel()->Active());
    form->SetCaption(QStringLiteral("Speichere take1.wav ..."));
    form->SetProgress(42);
    KeepPicture(form->grab(), "progress");
}

TEST_F(ProgressFixture, LiesOverTheToolBarAndLeavesTheScreenWhileMinimised)
{
    ASSERT_TRUE(active);
    form->ShowProgress();
    QTimer* place = Timer("WindowPosTimer");
    FireTimer(place);
    const QRect bar(toolBar->mapToGlobal(QPoint(0, 0)), toolBar->size());
    EXPECT_EQ(form->x(), bar.left());
    EXPECT_EQ(form->width(), bar.width());
    // Centred on the height of the bar: with 60 and 32 pixels the strip starts 30 - 16 = 14 below
    // the bar's top.
    EXPECT_EQ(form->y(), bar.top() + bar.height() / 2 - form->height() / 2);

    main.showMinimized();
    FireTimer(place);
    // The strip is moved far off the screen, and the next tick after restoring brings it back.
    EXPECT_EQ(form->pos(), QPoint(-9999, -9999));
    main.showNormal();
    main.activateWindow();
    // The tick below has to find the main window active again, or the strip need not return.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, PatienceMs));
    FireTimer(place);
    EXPECT_EQ(form->x(), bar.left());
}

TEST(ProgressBarForm, WithoutAMainWindowItIsCentredOnTheScreen)
{
    TProgressBarForm form(nullptr);
    form.ShowProgress();
    const QRect work = form.screen()->availableGeometry();
    EXPECT_EQ(form.geometry().center().x(), work.center().x());
    EXPECT_EQ(form.width(), 592);
}

TEST(HandManPanel, AnimatesOnlyWhenAFrameIsDueAndRestsWhenStopped)
{
    QWidget holder;
    holder.resize(72, 32);
    THandleManPanel panel(&holder);
    panel.setGeometry(holder.rect());
    int64_t now = 1000;
    // The panel reads the time through this reference to now, so the test decides how much time
    // passes between two ticks.
    panel.SetClock([&] { return now; });
    panel.SetPictures(MakeHandManPicture(),
                      {MakeTapePicture(0), MakeTapePicture(1), MakeTapePicture(2), MakeTapePicture(3)});
    holder.show();
    panel.SetActive(true);
    auto* timer = panel.findChild<QTimer*>(QStringLiteral("AnimationTimer"));
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 55);
    now = 1030;
    FireTimer(timer);
    EXPECT_EQ(panel.Crank().Position(), 12);   // not more than 30 ms yet
    now = 1031;
    FireTimer(timer);
    // 31 ms after the start a frame is due; at exactly 30 it was not.
    EXPECT_EQ(panel.Crank().Position(), 13);
    now = 1100;
    FireTimer(timer);
    // 69 ms have passed since the last frame, yet the crank moves by one step: missed frames are
    // not made up.
    EXPECT_EQ(panel.Crank().Position(), 14);
    // The position is 14, so the crank is looked for at row 14 + 10 = 24.
    EXPECT_EQ(panel.Bitmap().pixelColor(39, 24), QColor(Qt::black));   // crank at p + 10
    panel.SetActive(false);
    EXPECT_FALSE(timer->isActive());
    // Stopping returns the crank and the tape to their rest position, so the next start begins
    // from the same picture.
    EXPECT_EQ(panel.Crank().Position(), 12);
    EXPECT_EQ(panel.Crank().TapeFrame(), 0);
}

TEST(HandManPanel, Pictures)
{
    EXPECT_EQ(MakeHandManPicture().size(), QSize(11, 28));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(MakeTapePicture(i).size(), QSize(32, 20));
    // Equal neighbouring frames would make the tape appear to stand still.
    EXPECT_NE(MakeTapePicture(0), MakeTapePicture(1));
}
}   // namespace
