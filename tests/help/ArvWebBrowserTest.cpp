/*
 * Checks which panel CreateWebPanel hands back: a TWebBrowserControl for a local page, or a
 * fallback whose button carries the address when the browser is switched off or refuses it. The
 * browser switch and the pending warning outlive a single test, so the tests that touch them
 * restore the switch and read the warning first instead of assuming its value.
 */
#include "help/ArvWebBrowser.h"

#include "controls/VclxButton.h"
#include "help/WebBrowserControl.h"
#include "support/ModalAnswers.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const bool keys = RegisterTxrKeys(
    "arvgeneral.txr", {"ErrorActiveXWebBrowser", "ErrorActiveXtext1", "ErrorActiveXtext2", "ErrorActiveXtext3"});

// Restores the program-wide switch the test changes.
struct TAllowedGuard {
    // Runs also when an ASSERT leaves the test early, so later tests do not inherit a switched-off
    // browser.
    ~TAllowedGuard() { SetWebBrowserAllowed(true); }
};

TEST(CreateWebPanel, WithTheBrowserSwitchedOffShowsTheFallbackPanelWithoutAWarning)
{
    TAllowedGuard guard;
    SetWebBrowserAllowed(false);
    const bool warningPending = ActiveXWarningPending();
    QWidget host;
    int clicks = 0;
    QWidget* panel = CreateWebPanel(&host, QStringLiteral("HTTP://Example.ORG/News"), [&clicks] { ++clicks; });
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(qobject_cast<TWebBrowserControl*>(panel), nullptr);
    auto* button = panel->findChild<TVclxButton*>(QStringLiteral("WebPanelButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("http://example.org/news"));
    EXPECT_FALSE(panel->findChild<QLabel*>(QStringLiteral("WebPanelCaption"))->text().startsWith('?'));
    host.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ActiveXWarningPending(), warningPending);
}

TEST(CreateWebPanel, ShowsALocalPageInTheBrowser)
{
    TTempDir dir;
    WriteFileBytes(dir.File("news.htm"), "<html><body>news of the day</body></html>");
    QWidget host;
    QWidget* panel = CreateWebPanel(&host, QString::fromStdString(dir.File("news.htm")), nullptr);
    auto* browser = qobject_cast<TWebBrowserControl*>(panel);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains("news of the day"));
}

TEST(CreateWebPanel, AnAddressTheBrowserRefusesWarnsOnceAndFallsBack)
{
    QWidget host;
    int boxes = 0;
    // The answer is put in place before the panels are built, and only when a box is expected.
    if (ActiveXWarningPending())
        AnswerNextMessageBox([&boxes](QMessageBox* aBox) {
            ++boxes;
            aBox->accept();
        });
    // Must be read before the first refusal clears it: true here means one box for the two refused
    // addresses, false means none.
    const bool pending = ActiveXWarningPending();
    QWidget* first = CreateWebPanel(&host, QStringLiteral("ftp://127.0.0.1/x"), nullptr);
    QWidget other;
    QWidget* second = CreateWebPanel(&other, QStringLiteral("ftp://127.0.0.1/y"), nullptr);
    EXPECT_EQ(qobject_cast<TWebBrowserControl*>(first), nullptr);
    EXPECT_EQ(qobject_cast<TWebBrowserControl*>(second), nullptr);
    EXPECT_EQ(boxes, pending ? 1 : 0);
    EXPECT_FALSE(ActiveXWarningPending());
}

}   // namespace
