// A user looks for a phrase in the help: Help > Search from the menu, the phrase typed a key at a
// time as a person types, Enter; the phrase stays as typed, the pages holding it are listed by
// their titles, and the first is shown at its hit.
#include "mainwindow/MenuJourney.h"

#include "help/HtmlHelp.h"
#include "help/HtmlHelpBrowser.h"
#include "help/HtmlHelpHandler.h"
#include "help/HtmlHelpSearch.h"
#include "help/htmlsearch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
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

// The main window in English, and there Help > Search chosen from its menu.
class HelpSearchJourney : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        cfg.Language = 1;
        Save();
    }
    // The search page, once its index is built and its word field has the keys; null (and a
    // failure) when it did not come.
    static TArvHelpSearchForm* OpenHelpSearch(TMainForm& aForm)
    {
        Start(aForm);
        aForm.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&aForm, PatienceMs));
        ChooseMenuItem(aForm, "MnuHelp", "MnuHelpSearch");
        THtmlHelpHandler& handler = aForm.Help()->Handler();
        TArvHelpSearchForm* search = nullptr;
        const bool ready = QTest::qWaitFor(
            [&] {
                THelpBrowserForm* help = handler.HelpWindow();
                search = help ? help->SearchForm() : nullptr;
                return search && search->Index() && search->IndexList->lineEdit()->hasFocus();
            },
            PatienceMs);
        EXPECT_TRUE(ready) << "the search page opens with the index built and the word field ready";
        if (!ready || !QTest::qWaitForWindowExposed(handler.HelpWindow(), PatienceMs))
            return nullptr;
        return search;
    }
};

TEST_F(HelpSearchJourney, JourneyHelpFindsTheHelpPagesOfAPhrase)
{
    TMainForm form;
    TArvHelpSearchForm* search = OpenHelpSearch(form);
    ASSERT_NE(search, nullptr);
    THelpBrowserForm& help = *form.Help()->Handler().HelpWindow();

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

// Esc in a drop-down of the search field closes that drop-down alone: the help window stays, and
// the keys typed next go on into the field, not to the main window behind it.
TEST_F(HelpSearchJourney, JourneyEscapeInTheSearchFieldsDropDownClosesOnlyTheDropDown)
{
    TMainForm form;
    TArvHelpSearchForm* search = OpenHelpSearch(form);
    ASSERT_NE(search, nullptr);
    THtmlHelpHandler& handler = form.Help()->Handler();
    THelpBrowserForm& help = *handler.HelpWindow();
    const QPointer<THelpBrowserForm> stays(&help);
    QComboBox& field = *search->IndexList;

    const struct {
        const char* dropDown;
        QAbstractItemView* (*list)(QComboBox&);
        void (*open)(QWidget&);   // the keys that open it, sent to the window that has them
    } cases[] = {
        {"the completion below the field", [](QComboBox& aBox) { return aBox.completer()->popup(); },
         [](QWidget& aWindow) { TypeSlowly(aWindow, "nois"); }},
        {"the field's own list", [](QComboBox& aBox) { return aBox.view(); },
         [](QWidget& aWindow) { QTest::keyClick(aWindow.windowHandle(), Qt::Key_Down, Qt::AltModifier); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropDown);
        field.clearEditText();
        c.open(help);
        QAbstractItemView& list = *c.list(field);
        // Qt hands the keys to the drop-down once it is the popup that is up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list.isVisible() && QApplication::activePopupWidget() != nullptr; },
                                    PatienceMs))
            << "it opens";
        const QString before = field.currentText();

        QTest::keyClick(help.windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list.isVisible(); }, PatienceMs)) << "Esc closes it";
        // The help closes a little after the key that asks for it: give such a close its time.
        QTest::qWait(4 * THtmlHelp::DeferMs);
        ASSERT_TRUE(stays && help.isVisible()) << "the help window stays";

        QTest::keyClick(help.windowHandle(), Qt::Key_E);
        EXPECT_EQ(field.currentText(), before + "e") << "the next key reaches the field";
        EXPECT_TRUE(field.lineEdit()->hasFocus());
        // Typing may bring the completion back: it is put away for the next case.
        if (QApplication::activePopupWidget())
            QTest::keyClick(help.windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, PatienceMs));
        QTest::qWait(4 * THtmlHelp::DeferMs);
        ASSERT_TRUE(stays && help.isVisible());
    }
}

}   // namespace
