// A user opens the editor's filter page with nothing selected: it says so and offers Select all;
// after that button the catalogue is there, and a category's first click lists its filters.
#include "mainwindow/MenuJourney.h"

#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"

#include <QLabel>
#include <QListWidget>

namespace {

using JourneyFilterPageSelectAll = EditorJourney;

TEST_F(JourneyFilterPageSelectAll, SelectAllShowsTheCatalogueAndACategoryListsItsFiltersAtTheFirstClick)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    TWavEditor* editor = OpenTone(form, "2");
    ASSERT_NE(editor, nullptr);

    ClickTab(*editor->ui.pgc, editor->ui.TabFilter);
    ASSERT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabFilter);
    // Nothing is selected in a document just opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->ui.BtnSelectAll2->isVisible(); }, PatienceMs));
    EXPECT_TRUE(editor->ui.TabFilterNoSelectLabel->isVisible());

    Click(*editor->ui.BtnSelectAll2);
    TDlgFilter* page = editor->FilterDialog();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }, PatienceMs)) << "the catalogue shows";
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabFilter);
    EXPECT_FALSE(editor->ui.BtnSelectAll2->isVisible());
    int64_t start = -1, stop = -1;
    editor->GetSelection(start, stop);
    EXPECT_EQ(std::make_pair(start, stop), std::make_pair(int64_t(0), editor->Wav->NumSamples - 1));

    QListWidget& list = *page->lBoxFilter;
    Click(*page->CategoryButtons[1]);   // noise
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.count() > 0; }, PatienceMs)) << "the category's filters are listed";
    EXPECT_EQ(list.findItems(QString::fromStdString(FilterNameFromId("fiFFTNoise")), Qt::MatchExactly).size(), 1);
    // Shown where the pointer reaches them.
    const QRect first = list.visualItemRect(list.item(0));
    EXPECT_TRUE(Visible(*list.viewport()).contains(first.center())) << "the list shows its rows";
}

}   // namespace
