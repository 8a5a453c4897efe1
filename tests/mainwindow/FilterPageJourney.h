#pragma once
// The editor's filter page as a user drives it: the whole document chosen in the Edit menu, a
// filter clicked in the list of a category, Apply, and the end of the run awaited.
#include "mainwindow/MenuJourney.h"

#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"

#include <QListWidget>

// Runs the catalogue's filter Id from category button Category over the whole document of
// Editor, the current one of Form; true once it has ended and changed the document.
inline bool ApplyToWholeDocument(TMainForm& aForm, TWavEditor& aEditor, int aCategory, const char* aId)
{
    ChooseMenuItem(aForm, "MnuEdit", "MnuEditSelectAll");
    ClickTab(*aEditor.ui.pgc, aEditor.ui.TabFilter);
    TDlgFilter* page = aEditor.FilterDialog();
    EXPECT_NE(page, nullptr) << "the filter page opens";
    if (!page)
        return false;
    const bool shown = QTest::qWaitFor([&] { return page->isVisible(); });
    EXPECT_TRUE(shown) << "the catalogue shows over the selection";
    if (!shown)
        return false;
    Click(*page->CategoryButtons[size_t(aCategory)]);
    QListWidget& list = *page->lBoxFilter;
    const QList<QListWidgetItem*> found =
        list.findItems(QString::fromStdString(FilterNameFromId(aId)), Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << aId;
    if (found.size() != 1)
        return false;
    list.scrollToItem(found.front());
    Click(*list.viewport(), list.visualItemRect(found.front()).center());
    const bool ready = QTest::qWaitFor([&] { return page->BtnApply->isEnabled(); }, 5000);
    EXPECT_TRUE(ready) << aId << " can be applied";
    if (!ready)
        return false;
    Click(*page->BtnApply);
    const bool ended = QTest::qWaitFor(
        [&] { return aEditor.ui.BtnSelectAll->isEnabled() && !page->Executing() && aEditor.Wav->Modified; }, 30000);
    EXPECT_TRUE(ended) << aId << " ran and changed the document";
    return ended;
}
