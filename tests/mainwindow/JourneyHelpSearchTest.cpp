// A user looks for a phrase in the help: Help > Search from the menu, the phrase typed a key at a
// time as a person types, Enter; the phrase stays as typed, the pages holding it are listed by
// their titles, and the first is shown at its hit.
#include "mainwindow/MenuJourney.h"

#include "help/HtmlHelp.h"
#include "help/HtmlHelpBrowser.h"
#include "help/HtmlHelpHandler.h"
#include "help/HtmlHelpSearch.h"
#include "help/htmlsearch.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextBrowser>

namespace {

// Keys typed into the window that has them, some 200 ms apart.
void TypeSlowly(QWidget& aWindow, const QString& aText)
{
    for (const QChar c : aText) {
        if (c == ' ')
            QTest::keyClick(aWindow.windowHandle(), Qt::Key_Space, {}, 0);
        else
            QTest::keyClick(aWindow.windowHandle(), c.toLatin1(), {}, 0);
        QTest::qWait(200);
    }
}

QStringList Items(const QComboBox& aBox)
{
    QStringList items;
    for (int i = 0; i < aBox.count(); ++i)
        items << aBox.itemText(i);
    return items;
}

TEST_F(MainFormFixture, JourneyHelpFindsTheHelpPagesOfAPhrase)
{
    cfg.Language = 1;
    Save();
    TMainForm form;
    Start(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, PatienceMs));

    ChooseMenuItem(form, "MnuHelp", "MnuHelpSearch");
    THtmlHelpHandler& handler = form.Help()->Handler();
    TArvHelpSearchForm* search = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            THelpBrowserForm* help = handler.HelpWindow();
            search = help ? help->SearchForm() : nullptr;
            return search && search->Index() && search->IndexList->lineEdit()->hasFocus();
        },
        PatienceMs))
        << "the search page opens with the index built and the word field ready";
    THelpBrowserForm& help = *handler.HelpWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help, PatienceMs));

    TypeSlowly(help, "noise profile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->RefList->count() > 0; }, PatienceMs))
        << "the pages holding both words are listed";
    EXPECT_EQ(search->IndexList->currentText(), "noise profile");
    const QStringList titles = Items(*search->RefList);
    EXPECT_TRUE(titles.contains("Noise filter (noise profile)")) << titles.join(" | ").toStdString();
    for (const QString& title : titles)
        EXPECT_FALSE(title.endsWith(".htm")) << "a page is listed by its title: " << title.toStdString();

    // Enter keeps the phrase and shows the first page at its hit.
    QTest::keyClick(help.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(search->IndexList->currentText(), "noise profile");
    EXPECT_EQ(Items(*search->RefList), titles);
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->Browser->toHtml().contains("_htmlhelp_16101965_"); }, PatienceMs))
        << "the first page is shown at its hit";
}

}   // namespace
