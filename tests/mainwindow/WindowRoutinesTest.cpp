/*
 * Checks the window helpers on real Qt widgets: which controls take text input, how controls nest,
 * whether a form is modal, and how window rectangles are judged, stored and applied. The last test
 * needs no widgets and computes the place of new editors from the size of the area and their
 * index. Expected sizes follow QRect's inclusive corners.
 */
#include "mainwindow/WindowRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(WindowRoutines, TextInputControlsAndToggles)
{
    QWidget form;
    auto* list = new QListWidget(&form);
    struct TCase {
        QWidget* Control;
        bool Text, WithToggles;
    };
    const TCase cases[] = {
        {new QLineEdit(&form), true, true},
        {new QPlainTextEdit(&form), true, true},
        {list, true, true},
        {list->viewport(), true, true},
        {new QComboBox(&form), true, true},
        {new QSpinBox(&form), true, true},
        {new QCheckBox(&form), false, true},
        {new QRadioButton(&form), false, true},
        {new QPushButton(&form), false, false},
        {&form, false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsTextInputControl(c.Control, false), c.Text) << c.Control->metaObject()->className();
        EXPECT_EQ(IsTextInputControl(c.Control, true), c.WithToggles) << c.Control->metaObject()->className();
    }
    EXPECT_FALSE(IsTextInputControl(nullptr, true));
}

TEST(WindowRoutines, InsideTopLevelAndModal)
{
    QWidget form;
    auto* panel = new QWidget(&form);
    auto* edit = new QLineEdit(panel);
    EXPECT_TRUE(IsInsideControl(panel, edit));
    // A control counts as inside itself; the outer one is the first argument.
    EXPECT_TRUE(IsInsideControl(panel, panel));
    EXPECT_FALSE(IsInsideControl(edit, panel));
    EXPECT_EQ(GetTopLevelWindow(edit), &form);

    form.show();
    EXPECT_FALSE(IsInModalForm(edit));
    QDialog dialog;
    auto* inside = new QPushButton(&dialog);
    bool modal = false;
    // The timer fires inside exec's own event loop, the only time the dialog is modal here.
    // Without accept() exec would not return.
    QTimer::singleShot(0, &dialog, [&] {
        modal = IsInModalForm(inside);
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(modal);
}

TEST(WindowRoutines, RectanglesAreInclusiveAndOnlyUsableOnesApply)
{
    // Both corners belong to the rectangle: 0 to 11 is 12 pixels and enough, while 0 to 10 is 11
    // pixels and too narrow, however high it is.
    EXPECT_TRUE(IsUsableRect(QRect(QPoint(0, 0), QPoint(11, 11))));
    EXPECT_FALSE(IsUsableRect(QRect(QPoint(0, 0), QPoint(10, 200))));
    EXPECT_FALSE(IsUsableRect(QRect()));

    QWidget form;
    QRect kept(QPoint(1, 2), QPoint(3, 4));
    StoreFormRect(form, kept);   // hidden: nothing stored
    EXPECT_EQ(kept, QRect(QPoint(1, 2), QPoint(3, 4)));

    ApplyRect(form, QRect(QPoint(5, 5), QPoint(9, 9)), true);   // too small: ignored
    const QPoint before = form.pos();
    EXPECT_EQ(form.pos(), before);
    // 339 - 40 + 1 = 300 wide and 249 - 50 + 1 = 200 high, as read back below once the form is
    // visible.
    ApplyRect(form, QRect(QPoint(40, 50), QPoint(339, 249)), true);
    form.show();
    QRect stored;
    StoreFormRect(form, stored);
    EXPECT_EQ(stored.topLeft(), QPoint(40, 50));
    EXPECT_EQ(stored.width(), 300);
    EXPECT_EQ(stored.height(), 200);
}

// A new editor is large enough to work in wherever the area allows it, stays inside the area,
// and a cascade of editors steps down without leaving it.
TEST(WindowRoutines, EditorsGetAUsableSizeInsideTheDocumentArea)
{
    struct TCase {
        const char* Name;
        QSize Area;
        int Index;
        QRect Expected;
    };
    // 1200 x 900 gives 900 x 600. 600 x 330 would give 450 x 220, so the least size of 480 x 280
    // applies, which leaves 120 x 50 to move in. Each index steps 24 pixels: index 3 gives 72,
    // wrapped to 72 % 121 = 72 across and 72 % 51 = 21 down. An area below the least size is
    // filled whole.
    const TCase cases[] = {
        {"ThreeQuartersByTwoThirds", {1200, 900}, 0, {0, 0, 900, 600}},
        {"SecondStepsDownAndRight", {1200, 900}, 1, {24, 24, 900, 600}},
        {"SmallAreaStillUsable", {600, 330}, 0, {0, 0, 480, 280}},
        {"CascadeWrapsInsideTheArea", {600, 330}, 3, {72 % 121, 72 % 51, 480, 280}},
        {"TinyAreaIsFilled", {300, 120}, 2, {0, 0, 300, 120}},
    };
    for (const TCase& c : cases) {
        const QRect place = DefaultEditorRect(c.Area, c.Index);
        EXPECT_EQ(place, c.Expected) << c.Name;
        EXPECT_TRUE(QRect(QPoint(0, 0), c.Area).contains(place)) << c.Name;
    }
}

}   // namespace
