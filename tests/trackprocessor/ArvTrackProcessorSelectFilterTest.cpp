/*
 * Checks the dialog in which a filter is picked from a tree of categories. One test builds the
 * expected tree from the catalogue functions and compares it with the widget; the other clicks
 * through the tree and follows the OK button, the chosen name and the closing of the dialog.
 */
#include "trackprocessor/ArvTrackProcessorSelectFilter.h"

#include "filters/catalogue/ArvFilter.h"
#include "support/TxrCoverage.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const bool selectFilterForm = RegisterTxrWindow(
    "TTrackProcessorSelectFilterForm", [] { return std::make_unique<TTrackProcessorSelectFilterForm>(nullptr); });

// Scrolls first because a node outside the view has no usable rectangle. The rectangle is in
// viewport coordinates, so the clicks go to the viewport and not to the tree.
void ClickNode(QTreeWidget* aTree, QTreeWidgetItem* aNode, bool aDouble = false)
{
    aTree->scrollToItem(aNode);
    const QPoint at = aTree->visualItemRect(aNode).center();
    QTest::mouseClick(aTree->viewport(), Qt::LeftButton, {}, at);
    if (aDouble)
        QTest::mouseDClick(aTree->viewport(), Qt::LeftButton, {}, at);
}

// The tree holds the catalogue: each category once, in the order of its first filter, with its
// filters in catalogue order below it.
TEST(TpSelectFilter, TreeListsCategoriesWithTheirFiltersInCatalogueOrder)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> expected;
    for (int i = 0; i < GetFilterCount(); ++i) {
        std::string category, name;
        GetFilterEntry(i, category, name);
        // A linear search keeps the categories in the order of their first filter: entries of A,
        // B, A give A with two filters, then B with one.
        auto at = std::find_if(expected.begin(), expected.end(), [&](const auto& aC) { return aC.first == category; });
        if (at == expected.end())
            at = expected.insert(expected.end(), {category, {}});
        at->second.push_back(name);
    }
    // Guards against an almost empty catalogue, with which the comparisons below would prove
    // little.
    ASSERT_GE(expected.size(), 4u);

    TTrackProcessorSelectFilterForm form(nullptr);
    ASSERT_EQ(form.Tree->topLevelItemCount(), int(expected.size()));
    for (int c = 0; c < int(expected.size()); ++c) {
        const QTreeWidgetItem* node = form.Tree->topLevelItem(c);
        EXPECT_EQ(node->text(0).toStdString(), expected[size_t(c)].first);
        std::vector<std::string> names;
        for (int f = 0; f < node->childCount(); ++f)
            names.push_back(node->child(f)->text(0).toStdString());
        EXPECT_EQ(names, expected[size_t(c)].second) << expected[size_t(c)].first;
    }
    EXPECT_EQ(form.Tree->indentation(), 19);
}

// Only a filter can be chosen; a double click on one closes with OK, on a category it does not.
TEST(TpSelectFilter, OnlyAFilterEnablesOkAndADoubleClickChoosesIt)
{
    TTrackProcessorSelectFilterForm form(nullptr);
    form.resize(320, 480);
    form.show();
    EXPECT_FALSE(form.BtnOk->isEnabled());
    QTreeWidgetItem* category = form.Tree->topLevelItem(0);
    QTreeWidgetItem* filter = category->child(0);
    ClickNode(form.Tree, filter);
    EXPECT_TRUE(form.BtnOk->isEnabled());
    EXPECT_EQ(form.FilterName(), filter->text(0).toStdString());
    // Moving from a filter to its category has to take the choice back.
    ClickNode(form.Tree, category, true);
    EXPECT_FALSE(form.BtnOk->isEnabled());
    EXPECT_TRUE(form.FilterName().empty());
    EXPECT_TRUE(form.isVisible());
    ClickNode(form.Tree, filter, true);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    // The name can still be read after the dialog has closed.
    EXPECT_EQ(form.FilterName(), filter->text(0).toStdString());
}

}   // namespace
