/*
 * Tests the simple browser window against an HTTP server on the loopback interface, plus the
 * function that formats the loading progress. The fixture fills the server with numbered pages and
 * shows the window; tests type addresses or press buttons, then wait for the browser's
 * NavigateComplete or NavigateError signal before they look at the page, the address list and the
 * status bar. Loading runs through the event loop, so checks made before the signal would still
 * see the old page.
 */
#include "help/SimpleWebBrowser.h"

#include "controls/VclxToolBarButton.h"
#include "help/LocalHttpServer.h"
#include "help/WebBrowserControl.h"
#include "support/Patience.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The variable exists for its initialiser, which registers the window's factory during static
// initialisation, before the tests run.
const bool window =
    RegisterTxrWindow("TSimpleWebBrowserForm", [] { return std::make_unique<TSimpleWebBrowserForm>(nullptr); });

struct TProgressCase {
    const char* Name;
    qint64 Progress, Max;
    const char* Text;
};
class ProgressStatusTextTable : public testing::TestWithParam<TProgressCase> {};
TEST_P(ProgressStatusTextTable, FormatsThePercentage)
{
    const TProgressCase& c = GetParam();
    EXPECT_EQ(ProgressStatusText(c.Progress, c.Max), QString::fromLatin1(c.Text));
}
// The text is the share in percent with two decimals: 50 of 200 gives 25.00 and 1 of 3 gives
// 33.33. A progress of -1 marks the end of loading and a total of 0 an unknown size; both give an
// empty text, the latter also avoiding a division by zero.
INSTANTIATE_TEST_SUITE_P(Table, ProgressStatusTextTable,
                         testing::Values(TProgressCase{"Quarter", 50, 200, "25.00"},
                                         TProgressCase{"Third", 1, 3, "33.33"},
                                         TProgressCase{"Done", 200, 200, "100.00"},
                                         TProgressCase{"EndOfLoading", -1, 200, ""},
                                         TProgressCase{"NoTotal", 5, 0, ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

QByteArray Page(const QString& aText) { return ("<html><body><p>" + aText + "</p></body></html>").toUtf8(); }

class TSimpleBrowserTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without a usable port
        // reports a skip and not a failure.
        if (!server.Listening())
            GTEST_SKIP() << "no loopback port for the test server";
        for (int i = 1; i <= 22; ++i)
            server.SetPage(QStringLiteral("/p%1").arg(i), Page(QStringLiteral("page %1").arg(i)));
        form.show();
    }
    // Types the address and presses Enter, as a user does, and waits for the page.
    void Visit(const QString& aPath)
    {
        // Created before Enter is pressed, so that the signal cannot be missed.
        QSignalSpy done(form.WebBrowser, &TWebBrowserControl::NavigateComplete);
        form.URLComboBox->setEditText(server.Url(aPath).toString());
        QTest::keyClick(form.URLComboBox->lineEdit(), Qt::Key_Return);
        ASSERT_TRUE(done.wait(PatienceMs)) << "no page for " << aPath.toStdString();
    }
    QStringList Addresses() const
    {
        QStringList list;
        for (int i = 0; i < form.URLComboBox->count(); ++i)
            list.append(form.URLComboBox->itemText(i));
        return list;
    }

    // Declared before the form and so destroyed after it: the browser is gone before its server.
    TLocalHttpServer server;
    TSimpleWebBrowserForm form{nullptr};
};

TEST_F(TSimpleBrowserTest, KeepsTheLastTwentyAddressesAndIgnoresLetterCaseOnRevisits)
{
    // 21 visits are one more than the list holds, so the oldest, /p1, drops out and /p2 to /p21
    // remain, oldest first.
    for (int i = 1; i <= 21; ++i)
        Visit(QStringLiteral("/p%1").arg(i));
    QStringList list = Addresses();
    ASSERT_EQ(list.size(), TSimpleWebBrowserForm::MaxAddresses);
    EXPECT_EQ(list.front(), server.Url("/p2").toString());
    EXPECT_EQ(list.back(), server.Url("/p21").toString());
    EXPECT_TRUE(form.WebBrowser->toPlainText().contains("page 21"));

    // Differs from a listed address only in letter case. The list keeps its order and the old
    // spelling, while the status bar shows the address as typed; the server finds the page because
    // it lowers the case of paths.
    Visit("/P5");
    EXPECT_EQ(Addresses(), list);
    EXPECT_EQ(form.StatusBar->currentMessage(), server.Url("/P5").toString());
}

TEST_F(TSimpleBrowserTest, BackForwardAndHome)
{
    Visit("/p2");
    Visit("/p3");
    form.HomeURL = server.Url("/p1").toString();
    // One spy serves all three steps, since each wait looks for a further signal.
    QSignalSpy done(form.WebBrowser, &TWebBrowserControl::NavigateComplete);
    QTest::mouseClick(form.BtnBack, Qt::LeftButton);
    ASSERT_TRUE(done.wait(PatienceMs));
    EXPECT_TRUE(form.WebBrowser->toPlainText().contains("page 2"));
    QTest::mouseClick(form.BtnForward, Qt::LeftButton);
    ASSERT_TRUE(done.wait(PatienceMs));
    EXPECT_TRUE(form.WebBrowser->toPlainText().contains("page 3"));
    QTest::mouseClick(form.BtnHome, Qt::LeftButton);
    ASSERT_TRUE(done.wait(PatienceMs));
    EXPECT_TRUE(form.WebBrowser->toPlainText().contains("page 1"));
    EXPECT_EQ(form.URLComboBox->currentText(), server.Url("/p1").toString());
}

TEST_F(TSimpleBrowserTest, ShowsProgressWhileLoadingAndStopKeepsThePageOnDisplay)
{
    Visit("/p1");
    QByteArray slow = Page("slow");
    // Padding the body to exactly 200 bytes and holding it after 50 fixes the progress at 50 of
    // 200, the 25.00 awaited below.
    slow = slow.leftJustified(200, ' ');
    server.SetPage("/slow", slow);
    server.Hold("/slow", 50);
    form.URLComboBox->setEditText(server.Url("/slow").toString());
    QTest::keyClick(form.URLComboBox->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return form.StatusBar->currentMessage() == QLatin1String("25.00"); }, PatienceMs))
        << form.StatusBar->currentMessage().toStdString();
    EXPECT_TRUE(form.WebBrowser->Busy());

    // Stopping takes effect at once, without a wait: the half-loaded page is dropped, and the page
    // and address from before stay.
    QTest::mouseClick(form.BtnStop, Qt::LeftButton);
    EXPECT_FALSE(form.WebBrowser->Busy());
    EXPECT_EQ(form.StatusBar->currentMessage(), QString());
    EXPECT_TRUE(form.WebBrowser->toPlainText().contains("page 1"));
    EXPECT_EQ(form.WebBrowser->LocationURL(), server.Url("/p1"));
    // Sends the rest to the held connection if its socket still exists and empties the server's
    // waiting list.
    server.Release();
}

TEST_F(TSimpleBrowserTest, ARefusedConnectionLeavesTheWindowUnchanged)
{
    Visit("/p1");
    // Listening borrows a free port number from the system; after the close nothing answers there,
    // so the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    const QStringList before = Addresses();

    QSignalSpy failed(form.WebBrowser, &TWebBrowserControl::NavigateError);
    form.URLComboBox->setEditText(nowhere.toString());
    QTest::keyClick(form.URLComboBox->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(failed.wait(PatienceMs));
    EXPECT_TRUE(form.WebBrowser->toPlainText().contains("page 1"));
    EXPECT_EQ(form.WebBrowser->LocationURL(), server.Url("/p1"));
    // The typed address is not kept in the list, nor is it added to the history: both take in
    // pages that arrived, here just /p1.
    EXPECT_EQ(Addresses(), before);
    EXPECT_EQ(form.WebBrowser->History().size(), 1u);
}

TEST_F(TSimpleBrowserTest, RefusesSchemesOtherThanTheWeb)
{
    QSignalSpy failed(form.WebBrowser, &TWebBrowserControl::NavigateError);
    // The refusal comes before any network access, so the error signal has already been sent when
    // Navigate returns and no wait is needed.
    EXPECT_FALSE(form.WebBrowser->Navigate(QUrl(QStringLiteral("ftp://127.0.0.1/x"))));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(form.WebBrowser->History().empty());
}

}   // namespace
