/*
 * Tests the welcome dialogs that lead to a start method, first as a chain and then as windows. The
 * chain runs without a window: ChooseStartMethod calls a function for each form, and the test's
 * function records the kind asked for and plays back a prepared answer. The window tests open real
 * forms through the fixture and answer them with keys and clicks. Both halves use the same
 * numbers: choices count from 1, and 0 stands for a cancel.
 */
#include "trackprocessor/ArvTrackProcessorWelcome.h"

#include "controls/VclxToolBarButton.h"
#include "support/Patience.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace {

using enum TTrackProcessorWelcomeKind;

// One constant carries both registrations; the second runs only after the first has returned true.
const bool welcomeForms =
    RegisterTxrWindow("TTrackProcessorWelcome",
                      [] { return std::make_unique<TTrackProcessorWelcome>(Welcome2, nullptr); }) &&
    RegisterTxrWindow("TTrackProcessorWelcome4",
                      [] { return std::make_unique<TTrackProcessorWelcome>(Welcome4, nullptr); });

struct TChainCase {
    std::vector<int> Answers;   // each form's choice in the order shown, 0 a cancel
    std::vector<TTrackProcessorWelcomeKind> Shown;
    // Empty when the user cancelled on some form along the way.
    std::optional<int> Method;
};

// A form that is open, shown offscreen: what a user sees and answers.
class WelcomeFormTest : public testing::Test {
protected:
    void Open(TTrackProcessorWelcomeKind aKind)
    {
        // The new form replaces the one held before, so a test may call Open several times and
        // each time starts with a fresh Choice.
        form = std::make_unique<TTrackProcessorWelcome>(aKind, nullptr);
        form->show();
        form->activateWindow();
        // Keys are sent to the application's focus widget, which exists only while one of its
        // windows is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), PatienceMs));
    }
    // A key typed on the form's focused button.
    void Type(Qt::Key aKey) { QTest::keyClick(QApplication::focusWidget(), aKey); }

    std::unique_ptr<TTrackProcessorWelcome> form;
};

}   // namespace

TEST(TrackProcessorWelcomeChain, EachPathLeadsToItsStartMethodAndACancelToNone)
{
    // The choice on the last form is not the method number: 1, 1, 2 ends in method 3, while 1, 2
    // ends in method 2. Each cancel row stops at a different form.
    const std::vector<TChainCase> cases = {
        {{1, 1, 1}, {Welcome, Welcome2, Welcome3}, 1},
        {{1, 1, 2}, {Welcome, Welcome2, Welcome3}, 3},
        {{1, 2}, {Welcome, Welcome2}, 2},
        {{1, 3}, {Welcome, Welcome2}, 4},
        {{2, 1}, {Welcome, Welcome4}, 5},
        {{2, 2}, {Welcome, Welcome4}, 6},
        {{0}, {Welcome}, std::nullopt},
        {{1, 0}, {Welcome, Welcome2}, std::nullopt},
        {{1, 1, 0}, {Welcome, Welcome2, Welcome3}, std::nullopt},
        {{2, 0}, {Welcome, Welcome4}, std::nullopt},
    };
    for (const TChainCase& c : cases) {
        std::deque<int> answers(c.Answers.begin(), c.Answers.end());
        std::vector<TTrackProcessorWelcomeKind> shown;
        const std::optional<int> method = ChooseStartMethod([&](TTrackProcessorWelcomeKind aKind) {
            shown.push_back(aKind);
            // Once the prepared answers run out, further forms are cancelled. A chain that asks
            // too often therefore still ends, and the extra form shows up in the list compared
            // below.
            const int answer = answers.empty() ? 0 : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return answer;
        });
        // All rows share one test, so the message names the answers that failed.
        EXPECT_EQ(method, c.Method) << "answers " << testing::PrintToString(c.Answers);
        EXPECT_EQ(shown, c.Shown) << "answers " << testing::PrintToString(c.Answers);
    }
}

TEST_F(WelcomeFormTest, ADigitBeyondTheChoicesDoesNothingAndAChoicesDigitChoosesIt)
{
    Open(Welcome);
    ASSERT_EQ(form->Buttons.size(), 2u);
    EXPECT_EQ(QApplication::focusWidget(), form->Buttons.front());
    // This form has two choices, so 3 must leave it open with nothing chosen.
    Type(Qt::Key_3);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Choice, 0);
    Type(Qt::Key_2);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->Choice, 2);
}

TEST_F(WelcomeFormTest, AClickOnAButtonChoosesItsNumberAndEscCancels)
{
    Open(Welcome2);
    ASSERT_EQ(form->Buttons.size(), 3u);
    // The list counts from 0 and the choices from 1, so the button at index 2 gives choice 3.
    QTest::mouseClick(form->Buttons[2], Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->Choice, 3);

    Open(Welcome3);
    Type(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(form->Choice, 0);
}

TEST_F(WelcomeFormTest, EveryChoiceShowsItsCaptionAndHint)
{
    for (const auto& [kind, choices] : {std::pair{Welcome, 2}, {Welcome2, 3}, {Welcome3, 2}, {Welcome4, 2}}) {
        Open(kind);
        EXPECT_EQ(int(form->Buttons.size()), choices);
        for (int i = 1; i <= choices; ++i) {
            const auto* caption = form->findChild<QLabel*>(QString("Label%1").arg(i));
            // Hints are numbered ten above their captions: choice 2 has Label2 and Label12.
            const auto* hint = form->findChild<QLabel*>(QString("Label%1").arg(10 + i));
            ASSERT_TRUE(caption && hint) << form->objectName().toStdString() << " choice " << i;
            EXPECT_FALSE(caption->text().isEmpty());
            EXPECT_FALSE(hint->text().isEmpty());
        }
        EXPECT_TRUE(UntranslatedTexts(form.get()).empty()) << form->objectName().toStdString();
    }
}
