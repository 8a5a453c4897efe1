#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "filters/catalogue/EffectRegistry.h"

#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "filters/click/ArvFilterClick.h"
#include "filters/gap/ArvFilterGap.h"
#include "foundation/ArvCfg.h"
#include "controls/VclxSpinEditDouble.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const bool filterCatalogueWindow =
    RegisterTxrWindow("TDlgFilter", [] { return std::make_unique<TDlgFilter>(nullptr); });

// The texts of the language it sets, back to German afterwards.
struct TLanguage {
    explicit TLanguage(int aIndex) { StoreAppLanguage(aIndex); }
    ~TLanguage() { StoreAppLanguage(0); }
};

}   // namespace

TEST(FilterCatalogue, IdsAndDisplayNamesMapBothWaysInEachLanguage)
{
    for (int language : {0, 1}) {
        const TLanguage use(language);
        for (int i = 0; i < BuiltInFilterCount; ++i) {
            const std::string id = BuiltInFilter(i).Id;
            const std::string name = FilterNameFromId(id);
            ASSERT_FALSE(name.empty()) << id;
            EXPECT_EQ(FilterIdFromName(name), id);
            std::string category, shown;
            GetFilterEntry(i, category, shown);
            EXPECT_EQ(shown, name);
            EXPECT_FALSE(category.empty());
        }
    }
    EXPECT_EQ(FilterIdFromName("no such filter"), "");
    EXPECT_EQ(FilterNameFromId("fiNothing"), "");
    std::string category = "x", name = "y";
    GetFilterEntry(GetFilterCount(), category, name);
    EXPECT_TRUE(category.empty() && name.empty()) << "past the end of the catalogue";
    EXPECT_EQ(FilterCategoryKey(5), "caPlugin");
    EXPECT_EQ(FilterCategoryKey(6), "");
}

// A recorder slot or a session keeps the name the user saw: after a switch of language it still
// names its filter, as does the filter's id.
TEST(FilterCatalogue, NamesOfEveryLanguageAndTheIdFindTheFilter)
{
    std::string german;
    {
        const TLanguage use(0);
        german = FilterNameFromId("fiGap");
    }
    const TLanguage use(1);
    const std::string english = FilterNameFromId("fiGap");
    ASSERT_NE(german, english);
    for (const std::string& name : {german, english, std::string("fiGap"), std::string("FIGAP")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FilterIdFromName(name), "fiGap");
        std::string why;
        EXPECT_NE(dynamic_cast<TGapFilterForm*>(CreateFilterFormByName(nullptr, name, &why).get()), nullptr) << why;
    }
    EXPECT_EQ(FilterIdFromName(german + " "), "");
}

TEST(FilterCatalogue, MakesTheFiltersItHasAndNothingForOthers)
{
    const std::unique_ptr<TFilterForm> click = CreateFilterFormById(nullptr, "fiClickPop");
    EXPECT_NE(dynamic_cast<TClickFilter*>(click.get()), nullptr);
    EXPECT_NE(CreateFilterFormByName(nullptr, FilterNameFromId("fiFFTNoise")), nullptr);
    EXPECT_EQ(CreateFilterFormById(nullptr, "fiEcho"), nullptr) << "an effect no one registered";
    EXPECT_EQ(CreateFilterFormById(nullptr, "fiNothing"), nullptr);
    EXPECT_EQ(CreateFilterFormByName(nullptr, "/usr/lib/anything.so"), nullptr) << "a name is never a path";
    for (int i = 0; i < BuiltInFilterCount; ++i) {
        const TFilterCatalogueEntry& entry = BuiltInFilter(i);
        EXPECT_TRUE(entry.Make || *entry.MissingKey) << entry.Id << ": a filter that is missing says why";
    }
}

// The effects library registers its filters at start; the catalogue makes them by id and name.
TEST(FilterCatalogue, MakesTheFilterAnEffectRegistered)
{
    const auto echoEntry = [] {
        for (int i = 0; i < BuiltInFilterCount; ++i)
            if (std::string(BuiltInFilter(i).Id) == "fiEcho")
                return BuiltInFilter(i);
        return BuiltInFilter(0);
    }();
    EXPECT_FALSE(CanMakeFilter(echoEntry));
    // The registry lives as long as the process: the tests after this one find the echo unmade.
    struct TRegistrationTakenBack {
        ~TRegistrationTakenBack() { RegisterEffect("fiEcho", {}); }
    } takenBack;
    RegisterEffect("FIECHO", {[](QWidget* aOwner) { return std::make_unique<TGapFilterForm>(aOwner); }, {}});
    ASSERT_NE(RegisteredEffect("fiEcho"), nullptr) << "ids are found whatever their case";
    EXPECT_TRUE(CanMakeFilter(echoEntry));
    EXPECT_NE(dynamic_cast<TGapFilterForm*>(CreateFilterFormById(nullptr, "fiEcho").get()), nullptr);
    EXPECT_NE(dynamic_cast<TGapFilterForm*>(CreateFilterFormByName(nullptr, FilterNameFromId("fiEcho")).get()),
              nullptr);
    EXPECT_EQ(RegisteredEffect("fiReverb"), nullptr);
}

TEST(FilterCatalogue, ThePageListsACategoryAndMakesTheChosenFilter)
{
    TDlgFilter page(nullptr);
    page.show();
    EXPECT_FALSE(page.BtnApply->isEnabled()) << "nothing chosen yet";
    page.CategoryButtons[0]->click();
    ASSERT_EQ(page.lBoxFilter->count(), 3);
    page.lBoxFilter->setCurrentRow(0);
    EXPECT_NE(dynamic_cast<TClickFilter*>(page.SelectedForm()), nullptr);
    EXPECT_TRUE(page.BtnApply->isEnabled());
    EXPECT_FALSE(page.ExecuteFilter()) << "no document to run on";

    page.SelectCategory(0);
    EXPECT_NE(page.SelectedForm(), nullptr) << "the category shown already keeps its filter";
    page.CategoryButtons[3]->click();
    EXPECT_EQ(page.SelectedForm(), nullptr);
    const QListWidgetItem* echo =
        page.lBoxFilter->findItems(QString::fromStdString(FilterNameFromId("fiEcho")), Qt::MatchExactly).value(0);
    ASSERT_NE(echo, nullptr);
    EXPECT_FALSE(echo->flags() & Qt::ItemIsEnabled) << "listed, but cannot be chosen";
    EXPECT_FALSE(echo->toolTip().isEmpty()) << "and the hint says why";
}

// The editor's page is disabled while its filter is set up or previewed, and the main window
// with every editor while a filter runs; the filter's own window must take input all the same.
TEST(FilterCatalogue, AFilterWindowTakesInputWhileThePageAndTheWindowsAroundItWait)
{
    QWidget mainWindow;
    auto* page = new TDlgFilter(&mainWindow);
    mainWindow.show();
    page->CategoryButtons[0]->click();
    page->lBoxFilter->setCurrentRow(0);
    auto* click = dynamic_cast<TClickFilter*>(page->SelectedForm());
    ASSERT_NE(click, nullptr);

    mainWindow.setEnabled(false);   // as during a filter run
    EXPECT_TRUE(click->isEnabled());
    EXPECT_TRUE(click->BtnPause->isEnabled() && click->BtnCancel->isEnabled()) << "a run can be paused and cancelled";
    mainWindow.setEnabled(true);

    // A whole number reads the same with either decimal mark.
    const int wanted = int(click->sedClickLevel->Value()) % 40 + 3;
    bool usable = false, closedByOk = false;
    double typed = 0;
    AnswerNextModal([&](QWidget* aModal) {
        usable = aModal == click && click->isEnabled() && click->CfgBtnOk->isEnabled();
        click->sedClickLevel->selectAll();
        QTest::keyClicks(click->sedClickLevel, QString::number(wanted));
        typed = click->sedClickLevel->Value();
        QTest::mouseClick(click->CfgBtnOk, Qt::LeftButton);
        closedByOk = QTest::qWaitFor([click] { return !click->isVisible(); }, 2000);
        if (!closedByOk)
            click->reject();   // OK took no click: the test goes on to say so
    });
    page->BtnConfig->click();
    EXPECT_TRUE(usable) << "the settings window and its OK take input while the page waits";
    EXPECT_DOUBLE_EQ(typed, wanted) << "the sensitivity field takes what is typed";
    EXPECT_TRUE(closedByOk);
    EXPECT_TRUE(page->BtnConfig->isEnabled()) << "the page is back";
}

// The filter's settings window takes the activation while it is up; closed, it gives it back to
// the window the page is in, so the user's next keys reach that window.
TEST(FilterCatalogue, ClosingAFilterWindowActivatesTheWindowItCameFrom)
{
    QWidget mainWindow;
    auto* page = new TDlgFilter(&mainWindow);
    mainWindow.show();
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow, PatienceMs));
    page->CategoryButtons[0]->click();
    page->lBoxFilter->setCurrentRow(0);
    TFilterForm* form = page->SelectedForm();
    ASSERT_NE(form, nullptr);
    bool tookIt = false;
    AnswerNextModal([&](QWidget* aModal) {
        tookIt = QTest::qWaitForWindowActive(aModal, PatienceMs);
        form->reject();
    });
    page->BtnConfig->click();
    ASSERT_TRUE(tookIt) << "the settings window was active";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &mainWindow; }, PatienceMs));
}
