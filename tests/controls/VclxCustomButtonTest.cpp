/*
 * Checks how TVclxButton behaves under mouse and keyboard rather than how it looks. ButtonWindow
 * covers groups, clicks and focus in a plain window; its buttons are added first and then shown
 * together by Show. ButtonDialog runs a real modal dialog and checks which result ends it. As
 * exec() blocks, Exec queues the action beforehand and runs it from inside the dialog's event
 * loop, and StaysOpenAfter builds on Exec for the cases in which nothing may close.
 */
#include "controls/VclxButton.h"

#include "support/Patience.h"

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// A shown, active window with buttons on it.
class ButtonWindow : public testing::Test {
protected:
    TVclxButton* AddButton(const QString& aCaption, int x = 0)
    {
        // The window is the parent and deletes the button, so the tests never do.
        auto* b = new TVclxButton(&window);
        b->setText(aCaption);
        b->move(x, 10);
        return b;
    }
    void Show()
    {
        window.resize(400, 60);
        window.show();
        // Focus needs an active window. Without this wait, hasFocus() and the Tab key would depend
        // on how fast the window system is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, PatienceMs));
    }
    QWidget window;
};

TEST_F(ButtonWindow, WithoutGroupNeverDown)
{
    TVclxButton* b = AddButton("A");
    // Group index 0 is the default here, and with it neither a write nor a click can latch the
    // button.
    b->SetDown(true);
    EXPECT_FALSE(b->Down());
    Show();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->Down());
}

TEST_F(ButtonWindow, GroupKeepsOneButtonDown)
{
    // The steps of 80 pixels keep the buttons from overlapping.
    TVclxButton* b[3] = {AddButton("A", 0), AddButton("B", 80), AddButton("C", 160)};
    for (auto* button : b)
        button->SetGroupIndex(1);
    // Starts with one button down, so that the click on the second has something to release.
    b[0]->SetDown(true);
    Show();

    QTest::mouseClick(b[1], Qt::LeftButton);
    EXPECT_FALSE(b[0]->Down());
    EXPECT_TRUE(b[1]->Down());
    EXPECT_FALSE(b[2]->Down());
    // A second click, and a plain write, cannot release it without AllowAllUp.
    QTest::mouseClick(b[1], Qt::LeftButton);
    EXPECT_TRUE(b[1]->Down());
    // Unlike a click, this asks directly for "up". The group rule still wins, as otherwise no
    // button of the group would be down.
    b[1]->SetDown(false);
    EXPECT_TRUE(b[1]->Down());
    // The space key toggles the focused button like a click.
    b[2]->setFocus();
    QTest::keyClick(b[2], Qt::Key_Space);
    EXPECT_TRUE(b[2]->Down());
    EXPECT_FALSE(b[1]->Down());
}

TEST_F(ButtonWindow, AllowAllUpReleasesOnSecondClickAndSpreadsOverTheGroup)
{
    TVclxButton* b[3] = {AddButton("A", 0), AddButton("B", 80), AddButton("C", 160)};
    for (auto* button : b)
        button->SetGroupIndex(1);
    TVclxButton* other = AddButton("Other group", 240);
    other->SetGroupIndex(2);
    // Set on one button after all have joined their groups. The setting belongs to the group as a
    // whole, so the other two members take it over and group 2 does not.
    b[0]->SetAllowAllUp(true);
    EXPECT_TRUE(b[1]->AllowAllUp());
    EXPECT_TRUE(b[2]->AllowAllUp());
    EXPECT_FALSE(other->AllowAllUp());
    Show();

    QTest::mouseClick(b[1], Qt::LeftButton);
    EXPECT_TRUE(b[1]->Down());
    QTest::mouseClick(b[1], Qt::LeftButton);
    EXPECT_FALSE(b[1]->Down());
    // With the last one released, no other member takes its place.
    for (auto* button : b)
        EXPECT_FALSE(button->Down());
}

TEST_F(ButtonWindow, DoubleClickClicksTwice)
{
    TVclxButton* b = AddButton("A");
    b->SetGroupIndex(1);
    // Without this the second click could not release the button, and it would end up down.
    b->SetAllowAllUp(true);
    QSignalSpy clicks(b, &QAbstractButton::clicked);
    Show();
    // What a double click delivers: press, release, press, double click, release.
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mousePress(b, Qt::LeftButton);
    QTest::mouseDClick(b, Qt::LeftButton);
    QTest::mouseRelease(b, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_FALSE(b->Down());   // toggled twice
}

// A button held down says so when the mouse goes down and when it comes up again, before the
// click: what acts while a button is held (cueing) starts and stops with it.
TEST_F(ButtonWindow, PressAndReleaseAreReportedAroundTheClick)
{
    TVclxButton* b = AddButton("A");
    Show();
    // One list for the three signals records their order, which separate counters could not show.
    std::vector<std::string> heard;
    QObject::connect(b, &QAbstractButton::pressed, [&] { heard.push_back("pressed"); });
    QObject::connect(b, &QAbstractButton::released, [&] { heard.push_back("released"); });
    QObject::connect(b, &QAbstractButton::clicked, [&] { heard.push_back("clicked"); });
    QTest::mousePress(b, Qt::LeftButton);
    EXPECT_EQ(heard, std::vector<std::string>{"pressed"});
    QTest::mouseRelease(b, Qt::LeftButton);
    // The range below starts two entries before the end, so a shorter list must stop the test
    // here.
    ASSERT_GE(heard.size(), 3u);
    // Only the last two entries are compared: what counts is that the release is reported before
    // the click.
    EXPECT_EQ(std::vector<std::string>(heard.end() - 2, heard.end()),
              (std::vector<std::string>{"released", "clicked"}));
    // Let go outside the button: released, and no click.
    heard.clear();
    QTest::mousePress(b, Qt::LeftButton);
    // The position is relative to the button, so (-5, -5) lies beyond its top left corner.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(heard, (std::vector<std::string>{"pressed", "released"}));
}

TEST_F(ButtonWindow, DisabledButtonDoesNotClick)
{
    TVclxButton* b = AddButton("A");
    b->setEnabled(false);
    QSignalSpy clicks(b, &QAbstractButton::clicked);
    Show();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(ButtonWindow, NoFocusStyleIsSkippedByTabAndByClicks)
{
    TVclxButton* first = AddButton("First", 0);
    TVclxButton* never = AddButton("Never", 80);
    TVclxButton* last = AddButton("Last", 160);
    // bfNone takes the button out of the focus order but leaves it clickable, and the test checks
    // both halves.
    never->SetFocusStyle(TVclxButtonFocusStyle::bfNone);
    QSignalSpy clicks(never, &QAbstractButton::clicked);
    Show();
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(last->hasFocus());
    // The focus is on the last button by now and has to stay there, though the click itself still
    // counts.
    QTest::mouseClick(never, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(last->hasFocus());
    EXPECT_FALSE(never->CanFocus());
}

// A dialog with a line edit, a default OK, a Cancel answering Escape and a third button.
class ButtonDialog : public testing::Test {
protected:
    ButtonDialog()
    {
        dialog.resize(400, 80);
        edit = new QLineEdit(&dialog);
        edit->move(0, 40);
        // The & marks the accelerator letter, which the Alt case in KeysClickTheirButtons relies
        // on for &Retry.
        ok = Button("&OK", 0, mrOk);
        ok->SetDefault(true);
        cancel = Button("Cancel", 80, mrCancel);
        cancel->SetCancel(true);
        other = Button("&Retry", 160, mrRetry);
    }
    TVclxButton* Button(const QString& aCaption, int x, TModalResult aResult)
    {
        auto* b = new TVclxButton(&dialog);
        b->setText(aCaption);
        b->move(x, 0);
        b->SetModalResult(aResult);
        return b;
    }
    // Runs the dialog modally while action runs on the shown dialog; its result.
    int Exec(std::function<void()> aAction)
    {
        // exec() does not return until the dialog closes, so the action is queued first. The zero
        // timer fires once the dialog's event loop is running.
        QTimer::singleShot(0, &dialog, [this, aAction] {
            if (!QTest::qWaitForWindowActive(&dialog, PatienceMs)) {
                // The result tells the failures apart: -1 if the window never became active, -2 if
                // the action left it open.
                dialog.done(-1);
                return;
            }
            aAction();
            // Closes a dialog the action left open, so a failing test cannot hang.
            QTimer::singleShot(2000, &dialog, [this] {
                if (dialog.isVisible())
                    dialog.done(-2);
            });
        });
        // Returns whatever was passed to done(), by a button or by the timers above.
        return dialog.exec();
    }
    // Whether the dialog is still open shortly after action; it is closed afterwards.
    bool StaysOpenAfter(std::function<void()> aAction)
    {
        // Read while the dialog is still running, because after exec() returns it is closed in any
        // case.
        bool open = false;
        Exec([&] {
            aAction();
            // Gives a close that is only queued 50 ms to take effect; checked at once, the dialog
            // might still look open.
            QTest::qWait(50);
            open = dialog.isVisible();
            // Ends exec() without waiting for the two second limit. If the dialog has already
            // closed, open has recorded that.
            dialog.done(mrNo);
        });
        return open;
    }
    QDialog dialog;
    QLineEdit* edit;
    TVclxButton* ok;
    TVclxButton* cancel;
    TVclxButton* other;
};

TEST_F(ButtonDialog, ClickClosesWithTheModalResult)
{
    EXPECT_EQ(Exec([this] { QTest::mouseClick(other, Qt::LeftButton); }), mrRetry);
}

TEST_F(ButtonDialog, ZeroModalResultKeepsTheDialogOpen)
{
    other->SetModalResult(mrNone);
    dialog.setResult(mrYes);
    EXPECT_TRUE(StaysOpenAfter([this] {
        QTest::mouseClick(other, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), mrNone);
    }));
}

TEST_F(ButtonDialog, ClickHandlerMayKeepTheDialogOpen)
{
    // The handler runs before the button's result takes effect, so putting it back to mrNone calls
    // off the closing. The button must therefore look at the result again after its handlers have
    // run, instead of closing first.
    QObject::connect(ok, &QAbstractButton::clicked, &dialog, [this] { dialog.setResult(mrNone); });
    EXPECT_TRUE(StaysOpenAfter([this] { QTest::mouseClick(ok, Qt::LeftButton); }));
}

TEST_F(ButtonDialog, KeysClickTheirButtons)
{
    // Focus is the widget that gets the key, Result the modal result of the button expected to
    // answer it.
    struct TCase {
        const char* Name;
        QWidget* Focus;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        TModalResult Result;
    };
    // The results differ, so each one tells which button was clicked. For Escape this matters
    // most: QDialog alone would also close, but with Rejected, which is 0, and not with mrCancel.
    const TCase cases[] = {
        {"Enter in an edit: the default button", edit, Qt::Key_Return, {}, mrOk},
        {"Enter on another button: that one", other, Qt::Key_Return, {}, mrRetry},
        {"Escape: the cancel button", edit, Qt::Key_Escape, {}, mrCancel},
        {"Alt and the accelerator", edit, Qt::Key_R, Qt::AltModifier, mrRetry},
    };
    // The same dialog is run again for each row. Capturing c by reference is fine because Exec
    // returns only after the action has run or been given up.
    for (const auto& c : cases)
        EXPECT_EQ(Exec([&c] {
                      // Sets the focus anew, since the dialog keeps the one left by the row
                      // before.
                      c.Focus->setFocus();
                      QTest::keyClick(c.Focus, c.Key, c.Modifiers);
                  }),
                  c.Result)
            << c.Name;
}

TEST_F(ButtonDialog, DisabledDefaultIgnoresEnter)
{
    // No other button may step in as the default, so Enter in the edit has to leave the dialog
    // open.
    ok->setEnabled(false);
    EXPECT_TRUE(StaysOpenAfter([this] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
    }));
}
}   // namespace
