/*
 * Checks the life of the filter catalogue that the settings page embeds: it is made when the page
 * is first entered, reused on later entries, told to give up a filter being set up when the page
 * is left, and freed on closing. The tests call Entered, Leaving and Closing themselves on a page
 * without a parent, in the order a dialog would.
 */
#include "setup/SetupFilterPage.h"
#include "setup/FilterSetUpGivenUp.h"

#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "filters/catalogue/DlgFilter.h"
#include "foundation/ArvCfgRecord.h"
#include "support/ModalAnswers.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const bool setupFilterPageWindow = RegisterTxrWindow("TSetupFilterPage", [] {
    // Static, so that the record outlives the page handed back to the caller.
    static TCfg copy;
    auto page = std::make_unique<TSetupFilterPage>(copy, nullptr);
    // Without this the window would be checked without its catalogue, which does not exist before
    // the page is entered.
    page->Entered();
    return page;
});

class FilterPage : public testing::Test {
protected:
    // Declared before the page, so it is built first and destroyed last.
    TCfg cfg;
    TSetupFilterPage page{cfg, nullptr};
};

TEST_F(FilterPage, EmbedsTheCatalogueOnFirstEntryWithoutApplyPreviewOrWindowBox)
{
    EXPECT_EQ(page.findChild<TDlgFilter*>(), nullptr) << "nothing before the page is entered";
    page.Entered();
    TDlgFilter* catalogue = page.AudioFilterPanel->findChild<TDlgFilter*>();
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(catalogue, page.Catalogue());
    // Qt reports a child as visible only once its parents are shown; before this the checks for
    // hidden buttons would prove nothing.
    page.show();
    EXPECT_TRUE(catalogue->isVisible());
    EXPECT_TRUE(catalogue->BtnConfig->isVisible());
    EXPECT_FALSE(catalogue->BtnApply->isVisible());
    EXPECT_FALSE(catalogue->BtnPreview->isVisible());
    EXPECT_FALSE(catalogue->cbFilterWindowsVisible->isVisible());
    ASSERT_EQ(catalogue->Document, &page.Document());
    EXPECT_EQ(catalogue->Document->Frequency, 44100);
    EXPECT_EQ(catalogue->Document->BitsPerSample, 16);
    EXPECT_TRUE(catalogue->Document->Stereo);

    page.Entered();
    EXPECT_EQ(page.AudioFilterPanel->findChildren<TDlgFilter*>().size(), 1) << "later entries show the same catalogue";
    EXPECT_EQ(page.Catalogue(), catalogue);
}

TEST_F(FilterPage, LeavingThePageGivesUpAFilterBeingSetUp)
{
    page.Entered();
    page.show();
    TDlgFilter* catalogue = page.Catalogue();
    EXPECT_TRUE(FilterSetUpGivenUpBy(*catalogue, [this] { page.Leaving(); }));
    EXPECT_TRUE(catalogue->isEnabled()) << "the catalogue takes input again";
}

TEST_F(FilterPage, ClosingFreesTheCatalogueAndAnotherEntryMakesItAgain)
{
    page.Entered();
    QPointer<TDlgFilter> first = page.Catalogue();
    page.Closing();
    EXPECT_EQ(page.Catalogue(), nullptr);
    // No event loop runs here, so a deletion put off with deleteLater happens only when its event
    // is sent by hand. The QPointer then turns null by itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    page.Entered();
    EXPECT_NE(page.Catalogue(), nullptr);
}

}   // namespace
