/*
 * Checks how a spin edit for floating point numbers turns text into a value and back. Writing uses
 * the decimal separator of the default locale and the set number of decimals, while reading takes
 * comma and point alike. Texts that cannot be read or break the limits still yield a usable value,
 * but count as invalid until the edit is left and rewrites them.
 */
#include "controls/VclxSpinEditDouble.h"

#include "support/Patience.h"

#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Every test sets the locale it needs and puts the previous one back.
struct SpinEditDoubleFixture : testing::Test {
    ~SpinEditDoubleFixture() override { QLocale::setDefault(saved); }
    // A default-built QLocale takes the default locale of that moment, before the test body
    // changes it, and the destructor puts it back.
    QLocale saved;
    TVclxSpinEditDouble edit;
};

TEST_F(SpinEditDoubleFixture, ShowsTheValueWithCommaDigitsInTheLocaleSeparator)
{
    QLocale::setDefault(QLocale::c());
    edit.SetCommaDigits(2);
    edit.SetValue(1.5);
    EXPECT_EQ(edit.text(), QStringLiteral("1.50"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The value is set again so that the text is written with the separator of the new locale.
    edit.SetValue(1.5);
    EXPECT_EQ(edit.text(), QStringLiteral("1,50"));
    edit.SetCommaDigits(0);
    EXPECT_EQ(edit.text(), QStringLiteral("2"));   // 1.5 written with no decimals
    // More than 20 decimals are cut to 20.
    edit.SetCommaDigits(25);
    EXPECT_EQ(edit.CommaDigits(), 20);
}

TEST_F(SpinEditDoubleFixture, ReadsCommaAndPointAlike)
{
    // No locale is set, because both separators must be read whichever one is in force.
    for (const char* t : {"1,25", "1.25", " 1.25 ", "125E-2"}) {
        edit.setText(QString::fromLatin1(t));
        EXPECT_DOUBLE_EQ(edit.Value(), 1.25) << t;
        EXPECT_TRUE(edit.IsValueValid()) << t;
    }
}

TEST_F(SpinEditDoubleFixture, LimitsAndUnreadableTexts)
{
    edit.SetMinValue(-1.0);
    edit.SetMaxValue(2.5);
    edit.setText(QStringLiteral("abc"));
    // Text that is no number reads as MinValue.
    EXPECT_DOUBLE_EQ(edit.Value(), -1.0);
    EXPECT_FALSE(edit.IsValueValid());
    // Qt's own conversion accepts this as a number, so infinity has to be refused separately.
    edit.setText(QStringLiteral("inf"));
    EXPECT_FALSE(edit.IsValueValid());
    edit.setText(QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(edit.Value(), 2.5);
    EXPECT_FALSE(edit.IsValueValid());
    edit.SetValue(7);
    EXPECT_DOUBLE_EQ(edit.Value(), 2.5);
    // Lowering the limit pulls the present value of 2.5 down with it.
    edit.SetMaxValue(1.0);
    EXPECT_DOUBLE_EQ(edit.Value(), 1.0);
}

TEST_F(SpinEditDoubleFixture, TypingTakesNumberCharactersAndReadsEAsExponent)
{
    QLocale::setDefault(QLocale::c());
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("-1,5e2x"));
    // The small e becomes a capital and the x is dropped; the comma is kept although the locale
    // uses a point.
    EXPECT_EQ(edit.text(), QStringLiteral("-1,5E2"));
    EXPECT_DOUBLE_EQ(edit.Value(), -150.0);
}

TEST_F(SpinEditDoubleFixture, StepsByTheIncrement)
{
    QLocale::setDefault(QLocale::c());
    edit.SetIncrement(0.25);
    edit.SetCommaDigits(2);
    edit.SetValue(1.0);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.text(), QStringLiteral("1.25"));
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.text(), QStringLiteral("0.75"));
}

TEST_F(SpinEditDoubleFixture, LeavingWritesTheNearestValidValue)
{
    QLocale::setDefault(QLocale::c());
    edit.SetMinValue(0.0);
    edit.SetMaxValue(10.0);
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit, PatienceMs));
    edit.setFocus();
    edit.setText(QStringLiteral("12,34"));
    // 12.34 is above the limit of 10, so the error colour shows while the text is still being
    // edited.
    EXPECT_EQ(edit.palette().color(QPalette::Base), edit.ErrorColor());
    // Losing the focus triggers the rewriting to the nearest limit, which is why the window had to
    // be active first.
    edit.clearFocus();
    EXPECT_EQ(edit.text(), QStringLiteral("10.0"));
    EXPECT_EQ(edit.palette().color(QPalette::Base), edit.Color());
}
}   // namespace
