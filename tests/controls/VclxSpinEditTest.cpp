/*
 * Checks the whole-number spin edit through typing, pasting, stepping and its limits. Text is
 * filtered character by character as it is typed and judged as a number only afterwards, so the
 * edit can hold text that is invalid. Value() then gives a substitute within the limits, the
 * background shows the error colour, and leaving the edit writes the corrected value. Keys,
 * buttons and direct calls step alike.
 */
#include "controls/VclxSpinEdit.h"

#include "support/Patience.h"
#include "support/Pictures.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <ostream>

#include <limits>

namespace {
struct SpinEditFixture : testing::Test {
    SpinEditFixture()
    {
        edit.resize(80, 24);
        edit.show();
        edit.activateWindow();
        // The result is kept because ASSERT_TRUE cannot be used in a constructor; tests that
        // depend on the focus assert it themselves.
        focused = QTest::qWaitForWindowActive(&edit, PatienceMs);
        edit.setFocus();
        // Selects the initial text so that the first typed character replaces it.
        edit.selectAll();
    }
    // The edit signals an invalid text through the base colour of its palette.
    QColor Shown() const { return edit.palette().color(QPalette::Base); }
    TVclxSpinEdit edit;
    bool focused = false;
};

struct TypingCase {
    const char* Name;
    const char* Typed;
    const char* Expect;
};
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.Name; }
class SpinEditTyping : public testing::TestWithParam<TypingCase> {};

TEST_P(SpinEditTyping, KeepsOnlyCharactersOfANumber)
{
    TVclxSpinEdit edit;
    edit.clear();
    QTest::keyClicks(&edit, QString::fromLatin1(GetParam().Typed));
    EXPECT_EQ(edit.text(), QString::fromLatin1(GetParam().Expect));
}

// The filter looks at single characters and not at the whole: "-+7" stays although it is no
// number, and "1.5" turns into 15 because only the point is dropped.
INSTANTIATE_TEST_SUITE_P(Table, SpinEditTyping,
                         testing::Values(TypingCase{"Digits", "1234", "1234"}, TypingCase{"Signs", "-+7", "-+7"},
                                         TypingCase{"LettersRefused", "1a2b3", "123"},
                                         TypingCase{"DecimalPointRefused", "1.5", "15"},
                                         TypingCase{"ExponentRefused", "1e5", "15"},
                                         TypingCase{"BlankRefused", "1 2", "12"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SpinEditFixture, EnterIsRefusedAndBackspaceEdits)
{
    edit.setText(QStringLiteral("42"));
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.text(), QStringLiteral("42"));
    // Moves the cursor behind the last digit without selecting, so Backspace takes just the 2.
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("4"));
}

TEST_F(SpinEditFixture, TextBeyondTheLimitsShowsTheErrorColourUntilLeft)
{
    ASSERT_TRUE(focused);
    edit.SetMaxValue(100);
    const QColor normal = edit.Color();
    QTest::keyClicks(&edit, QStringLiteral("150"));
    EXPECT_EQ(edit.text(), QStringLiteral("150"));
    EXPECT_FALSE(edit.IsValueValid());
    EXPECT_EQ(Shown(), edit.ErrorColor());
    // The value is already limited while the text still reads 150.
    EXPECT_EQ(edit.Value(), 100);
    edit.clearFocus();
    EXPECT_EQ(edit.text(), QStringLiteral("100"));
    EXPECT_EQ(Shown(), normal);
}

TEST_F(SpinEditFixture, EqualLimitsMeanNoLimit)
{
    // The smallest int is written as a subtraction because 2147483648 does not fit into an int
    // before the sign is applied. With both limits left equal, the whole int range must be
    // accepted.
    for (const int v : {-2147483647 - 1, -5, 0, 123456, 2147483647}) {
        edit.setText(QString::number(v));
        EXPECT_TRUE(edit.IsValueValid()) << v;
        EXPECT_EQ(edit.Value(), v);
    }
}

TEST_F(SpinEditFixture, UnreadableTextReadsAsMinValue)
{
    edit.SetMinValue(-3);
    edit.SetMaxValue(9);
    // The last text is a number too large for int. It counts as unreadable and gives MinValue, -3,
    // rather than being cut to MaxValue, 9.
    for (const char* t : {"abc", "", "-", "99999999999"}) {
        edit.setText(QString::fromLatin1(t));
        EXPECT_EQ(edit.Value(), -3) << t;
        EXPECT_FALSE(edit.IsValueValid()) << t;
    }
}

TEST_F(SpinEditFixture, LoweringMaxValueLowersTheValueFirst)
{
    edit.SetValue(50);
    edit.SetMaxValue(10);
    EXPECT_EQ(edit.text(), QStringLiteral("10"));
    // MinValue now lies above MaxValue, and the lower limit decides: the value rises from 10 to
    // 20.
    edit.SetMinValue(20);
    EXPECT_EQ(edit.Value(), 20);
}

TEST_F(SpinEditFixture, ArrowKeysAndButtonsStepByIncrementWithinTheLimits)
{
    edit.SetMaxValue(20);
    edit.SetIncrement(7);
    edit.SetValue(10);
    // The spy starts after SetValue(10), so it counts the steps alone.
    QSignalSpy changes(&edit, &TVclxSpinEdit::OnChange);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.Value(), 17);
    QTest::keyClick(&edit, Qt::Key_Up);
    // 17 + 7 = 24 is cut to 20, and the next step down starts from there: 20 - 7 = 13.
    EXPECT_EQ(edit.Value(), 20);
    QTest::mouseClick(edit.DownButton(), Qt::LeftButton);
    EXPECT_EQ(edit.Value(), 13);
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::keyClick(&edit, Qt::Key_Down);
    // 13 goes to 6, and then 6 - 7 = -1 is cut to 0. A shortened step still signals a change.
    EXPECT_EQ(edit.Value(), 0);
    QTest::mouseClick(edit.UpButton(), Qt::LeftButton);
    EXPECT_EQ(edit.Value(), 7);
    EXPECT_EQ(changes.count(), 6);   // 17, 20, 13, 6, 0, 7
}

TEST_F(SpinEditFixture, SteppingSaturatesAtTheIntegerLimits)
{
    edit.SetIncrement(10);
    edit.SetValue(std::numeric_limits<int>::max() - 3);
    // Adding 10 to a value 3 below the largest int must stop at that limit instead of wrapping
    // round.
    edit.UpClick();
    EXPECT_EQ(edit.Value(), std::numeric_limits<int>::max());
    EXPECT_TRUE(edit.IsValueValid());
    edit.SetValue(std::numeric_limits<int>::min() + 3);
    edit.DownClick();
    EXPECT_EQ(edit.Value(), std::numeric_limits<int>::min());
    // Taking away the smallest int means adding 2147483648, one more than int can hold, so even
    // negating the increment would overflow. The step down from 0 has to end at the largest int.
    edit.SetIncrement(std::numeric_limits<int>::min());
    edit.SetValue(0);
    edit.DownClick();
    EXPECT_EQ(edit.Value(), std::numeric_limits<int>::max());
}

TEST_F(SpinEditFixture, ReadOnlyDoesNotStep)
{
    edit.SetValue(5);
    edit.setReadOnly(true);
    QTest::keyClick(&edit, Qt::Key_Up);
    // Calls the step directly as well, so a check in the key handling alone would not be enough.
    edit.UpClick();
    EXPECT_EQ(edit.Value(), 5);
}

TEST_F(SpinEditFixture, WithTheEditorDisabledOnlyStepsChangeTheValue)
{
    ASSERT_TRUE(focused);
    edit.SetValue(5);
    edit.SetEditorEnabled(false);
    // The cursor is put at the end for Backspace and later at the start for Delete, so that either
    // key would have a digit to remove if it were let through.
    edit.end(false);
    QTest::keyClicks(&edit, QStringLiteral("12"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    edit.home(false);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QApplication::clipboard()->setText(QStringLiteral("99"));
    // With the text selected, a paste would replace the 5 and a cut would remove it.
    edit.selectAll();
    QTest::keySequence(&edit, QKeySequence::Paste);
    QTest::keySequence(&edit, QKeySequence::Cut);
    EXPECT_EQ(edit.text(), QStringLiteral("5"));
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.Value(), 6);
}

TEST_F(SpinEditFixture, PasteWorksWhileTheEditorIsEnabled)
{
    ASSERT_TRUE(focused);
    QApplication::clipboard()->setText(QStringLiteral("x9"));
    edit.selectAll();
    QTest::keySequence(&edit, QKeySequence::Paste);
    // Pasted text does not pass the filter for typed characters, so the x gets in and the error
    // colour is what reports it.
    EXPECT_EQ(edit.text(), QStringLiteral("x9"));
    EXPECT_EQ(Shown(), edit.ErrorColor());
}

TEST_F(SpinEditFixture, RendersWithItsButtons)
{
    edit.SetValue(42);
    const QImage img = edit.grab().toImage();
    KeepPicture(img, "spinedit");
    // The up button's parent is the panel holding the buttons; it must lie wholly inside the edit
    // and in its right half.
    const QRect buttons = edit.UpButton()->parentWidget()->geometry();
    EXPECT_TRUE(edit.rect().contains(buttons));
    EXPECT_GT(buttons.left(), edit.width() / 2);
}
}   // namespace
