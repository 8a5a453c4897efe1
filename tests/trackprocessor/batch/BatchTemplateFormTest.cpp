// The filter template editor through its real controls: the name prompt and its refusals, the
// fixed entries, the filter list with its profiles and buttons, duplicates and saving.
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplateForm.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplateNames.h"

#include "filters/catalogue/ArvFilter.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"
#include "trackprocessor/PickFilterWhenAsked.h"
#include "trackprocessor/batch/BatchTestTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const bool templateFormKeys = RegisterTxrKeys(
    "arvtrackprocessorbatchwizard.txr",
    {"fitNoFilter", "fitDefault", "fitUser", "fitNew", "fitNoFilterInfoText", "fitDefaultInfoText",
     "EnterNewFilterTemplateName", "Name", "Error", "ErrorFilterNameReserved", "ErrorInvalidFilterName", "CorrectTo",
     "MsgBoxQueryCorrectFilterName", "ErrorFilterNameAlreadyExists", "ErrFilterAlreadyInList"});
const bool templateForm = RegisterTxrWindow("TTrackProcessorBatchTemplateForm", [] {
    auto form = std::make_unique<TTrackProcessorBatchTemplateForm>(nullptr);
    form->Setup(BatchTestTexts(), "Live", {"Live"});
    return form;
});

QString BatchText(const char* aKey) { return QString::fromStdString(BatchTestTexts().GetText(aKey)); }

std::vector<std::string> ListLines(const QListWidget* aList)
{
    std::vector<std::string> lines;
    for (int i = 0; i < aList->count(); ++i)
        lines.push_back(aList->item(i)->text().toStdString());
    return lines;
}

void ClickButton(QPushButton* aButton) { QTest::mouseClick(aButton, Qt::LeftButton, {}, aButton->rect().center()); }

void ClickListRow(QListWidget* aList, int aRow)
{
    QTest::mouseClick(aList->viewport(), Qt::LeftButton, {}, aList->visualItemRect(aList->item(aRow)).center());
}

// Types Name into the next name prompt and presses OK.
void TypeTemplateName(const QString& aName)
{
    AnswerModalWhen([](QWidget* aW) { return qobject_cast<QInputDialog*>(aW) != nullptr; },
                    [aName](QWidget* aW) {
                        auto* edit = aW->findChild<QLineEdit*>();
                        ASSERT_TRUE(edit);
                        edit->selectAll();
                        QTest::keyClicks(edit, aName);
                        QTest::keyClick(edit, Qt::Key_Return);
                    });
}

struct TNameCase {
    const char* Typed;
    const char* Cleaned;   // what cleaning leaves
    bool Reserved;
};

TEST(BatchTemplateNames, ReservedAndCleanedNames)
{
    const std::vector<std::string> fixed{"(no filter)", "(track processor's default filters)", "(own)"};
    const std::vector<TNameCase> cases{{"Live / Studio?", "Live Studio", false},
                                       {"(Default)", "(Default)", true},
                                       {"(NONE)", "(NONE)", true},
                                       {"(user)", "(user)", true},
                                       {"(No Filter)", "(No Filter)", true},
                                       {"  Vinyl  #1  ", "Vinyl 1", false},
                                       {"a\tb\x7f\"c", "abc", false},
                                       {"#$%'*,./:;<=>?@[\\]^`{|}~", "", false},
                                       {"Küche & Bad", "Küche & Bad", false}};
    for (const TNameCase& c : cases) {
        EXPECT_EQ(CleanTemplateName(c.Typed), c.Cleaned) << c.Typed;
        EXPECT_EQ(IsReservedTemplateName(c.Typed, fixed), c.Reserved) << c.Typed;
    }
    EXPECT_TRUE(TemplateNameListed("LIVE", {"Studio", "live"}));
    EXPECT_FALSE(TemplateNameListed("Live 2", {"Studio", "live"}));
}

class BatchTemplateForm : public testing::Test {
protected:
    void Open(const std::string& aName, bool aNew)
    {
        form.Setup(BatchTestTexts(), aName, {"Live", "Studio"});
        form.OnTemplateChosen = [this](const std::string& aChosen, TTrackProcessorBatchTemplate& aTemplate) {
            chosen.push_back(aChosen);
            aTemplate.ReadTemplate(ini, "T." + aChosen);
        };
        form.OnTemplateDeleted = [this](const std::string& aName) { deleted.push_back(aName); };
        if (aNew)
            form.NewTemplate();
        else
            form.LoadTemplate(ini, "T." + aName);
        form.show();
    }

    TTempDir dir;
    TCacheIniFile ini{dir.File("settings.ini")};
    TTrackProcessorBatchTemplateForm form{nullptr};
    // Template "Live": the click filter with its profile "Vinyl", then an effect by its URI.
    void WriteLiveTemplate()
    {
        ini.WriteString("T.Live", "NumFilter", "2");
        ini.WriteString("T.Live", "Filter01", "fiClickPop");
        ini.WriteString("T.Live", "FilterUserProfile01", "Vinyl");
        ini.WriteString("T.Live", "Filter02", "VST:urn:example");
    }

    std::vector<std::string> chosen, deleted;
};

// A new template opens with the name prompt: a reserved name is refused and asked again, a name
// with bad characters is offered cleaned, a name already listed is refused; the cleaned one is
// taken and OK enabled.
TEST_F(BatchTemplateForm, NewTemplateAsksUntilANameIsTaken)
{
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::No, QMessageBox::Ok, QMessageBox::Yes});
    TypeTemplateName("(Default)");
    Open("noname", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes->size() == 1; }, PatienceMs));
    EXPECT_EQ(boxes->at(0), BatchText("ErrorFilterNameReserved"));
    TypeTemplateName("Live / Studio?");
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes->size() == 2; }, PatienceMs));
    EXPECT_EQ(boxes->at(1), BatchText("ErrorInvalidFilterName") + "\n\n\nLive / Studio?\n\n" + BatchText("CorrectTo") +
                                "\n\nLive Studio\n\n\n" + BatchText("MsgBoxQueryCorrectFilterName"));
    TypeTemplateName("STUDIO");
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes->size() == 3; }, PatienceMs));
    EXPECT_EQ(boxes->at(2), BatchText("ErrorFilterNameAlreadyExists"));
    TypeTemplateName("Live / Studio?");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.TemplateName() == "Live Studio"; }, PatienceMs));
    EXPECT_EQ(boxes->size(), 4);
    EXPECT_TRUE(form.BtnOk->isEnabled());
    EXPECT_TRUE(form.BtnDeleteTemplate->isEnabled());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.BtnAddFilter->isEnabled());
    EXPECT_TRUE(chosen.empty());
}

// A new name given while a template is listed takes its filters along, edits included.
TEST_F(BatchTemplateForm, NewNameKeepsTheListedFilters)
{
    WriteLiveTemplate();
    Open("Live", false);
    ClickListRow(form.lboxFilter, 1);
    ClickButton(form.BtnDelFilter);
    const std::vector<std::string> edited = ListLines(form.lboxFilter);
    ASSERT_EQ(edited.size(), 1u);
    TypeTemplateName("Live 2");
    ClickButton(form.BtnNewTemplate);
    EXPECT_EQ(form.TemplateName(), "Live 2");
    EXPECT_EQ(ListLines(form.lboxFilter), edited);
    EXPECT_TRUE(form.BtnOk->isEnabled());
}

// Cancelling the first prompt of a new template closes the dialog as cancelled.
TEST_F(BatchTemplateForm, NoNameForANewTemplateCancelsTheDialog)
{
    AnswerModalWhen([](QWidget* aW) { return qobject_cast<QInputDialog*>(aW) != nullptr; },
                    [](QWidget* aW) { static_cast<QDialog*>(aW)->reject(); });
    Open("noname", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, PatienceMs));
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// The fixed entries of no filter and of the default chain explain themselves in the list and
// leave every filter button off; a named template lists its filters with their profiles.
TEST_F(BatchTemplateForm, FixedEntriesExplainThemselvesNamedOnesListTheirFilters)
{
    WriteLiveTemplate();
    Open("Live", false);
    const std::string clicks = FilterNameFromId("fiClickPop");
    EXPECT_EQ(ListLines(form.lboxFilter), (std::vector<std::string>{clicks + " [Vinyl]", "VST:urn:example"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.BtnOk->isEnabled(); }, PatienceMs));
    EXPECT_TRUE(form.BtnDeleteTemplate->isEnabled());

    for (const char* fixed : {"fitNoFilter", "fitDefault"}) {
        form.coboxTemplate->setCurrentIndex(form.coboxTemplate->findText(BatchText(fixed)));
        EXPECT_EQ(ListLines(form.lboxFilter),
                  std::vector<std::string>{
                      BatchText(fixed == std::string("fitNoFilter") ? "fitNoFilterInfoText" : "fitDefaultInfoText")
                          .toStdString()});
        for (const QPushButton* button :
             {form.BtnAddFilter, form.BtnCfgFilter, form.BtnDelFilter, form.BtnUpFilter, form.BtnDownFilter})
            EXPECT_FALSE(button->isEnabled()) << fixed << " " << button->objectName().toStdString();
        EXPECT_FALSE(form.FilterPanel->isEnabled());
        EXPECT_FALSE(form.BtnDeleteTemplate->isEnabled());
        EXPECT_TRUE(form.BtnOk->isEnabled());
    }
    EXPECT_EQ(chosen.size(), 2u);
}

// Saving writes what the list shows: ids of built-in filters, plug-in names as they stand,
// profiles from the brackets; the default entry as "(default)"; no filter as an empty template.
TEST_F(BatchTemplateForm, SaveWritesTheListAndTheFixedEntries)
{
    WriteLiveTemplate();
    Open("Live", false);
    form.SaveTemplate(ini, "Out.Named");
    form.coboxTemplate->setCurrentIndex(form.coboxTemplate->findText(BatchText("fitDefault")));
    form.SaveTemplate(ini, "Out.Default");
    form.coboxTemplate->setCurrentIndex(form.coboxTemplate->findText(BatchText("fitNoFilter")));
    form.SaveTemplate(ini, "Out.None");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(PythonIniValues(ini.FileName(),
                              {"Out.Named/NumFilter", "Out.Named/Filter01", "Out.Named/FilterUserProfile01",
                               "Out.Named/Filter02", "Out.Named/FilterUserProfile02", "Out.Default/NumFilter",
                               "Out.Default/Filter01", "Out.Default/FilterUserProfile01", "Out.None/NumFilter"}),
              (std::vector<std::string>{"2", "fiClickPop", "Vinyl", "VST:urn:example", "<none>", "1", "(default)",
                                        "(default)", "0"}));
}

// Adding a filter already listed asks once; Yes adds it and is not asked again. Profiles, moves
// and deletes rewrite and keep the lines as the buttons say.
TEST_F(BatchTemplateForm, FilterListEditing)
{
    ini.WriteString("T.Live", "NumFilter", "1");
    ini.WriteString("T.Live", "Filter01", "fiClickPop");
    ini.WriteString("T.Live", "FilterUserProfile01", "Vinyl");
    {
        // The click filter's user profile "Vinyl", where its settings manager keeps it.
        TCacheIniFile settings(ConfigFileName());
        settings.WriteString("ClickFilter.Vinyl", "Threshold", "5");
    }
    Open("Live", false);
    const std::string clicks = FilterNameFromId("fiClickPop");
    const std::string equalizer = FilterNameFromId("fiEqu");

    PickFilterWhenAsked(QString::fromStdString(equalizer));
    ClickButton(form.BtnAddFilter);
    PickFilterWhenAsked(QString::fromStdString(equalizer));
    const auto first = AnswerMessageBoxes({QMessageBox::No});
    ClickButton(form.BtnAddFilter);
    ASSERT_EQ(first->size(), 1);
    EXPECT_EQ(first->at(0), QString::fromStdString(equalizer) + "\n\n" + BatchText("ErrFilterAlreadyInList"));
    EXPECT_EQ(ListLines(form.lboxFilter), (std::vector<std::string>{clicks + " [Vinyl]", equalizer}));
    PickFilterWhenAsked(QString::fromStdString(clicks));
    const auto second = AnswerMessageBoxes({QMessageBox::Yes});
    ClickButton(form.BtnAddFilter);
    EXPECT_EQ(second->size(), 1);
    PickFilterWhenAsked(QString::fromStdString(equalizer));
    ClickButton(form.BtnAddFilter);
    EXPECT_EQ(ListLines(form.lboxFilter),
              (std::vector<std::string>{clicks + " [Vinyl]", equalizer, clicks, equalizer}));
    EXPECT_EQ(second->size(), 1) << "asked only once";

    // The profile box of the first line holds its profile choices with "---" first; "---" drops
    // the profile from the line.
    ClickListRow(form.lboxFilter, 0);
    ASSERT_TRUE(form.coboxUserProfile->isEnabled());
    EXPECT_EQ(form.coboxUserProfile->itemText(0), "---");
    EXPECT_EQ(form.coboxUserProfile->currentText(), "Vinyl");
    form.coboxUserProfile->setCurrentIndex(0);
    EXPECT_EQ(ListLines(form.lboxFilter)[0], clicks);
    EXPECT_FALSE(form.BtnUpFilter->isEnabled());
    EXPECT_TRUE(form.BtnDownFilter->isEnabled());

    ClickButton(form.BtnDownFilter);
    EXPECT_EQ(ListLines(form.lboxFilter), (std::vector<std::string>{equalizer, clicks, clicks, equalizer}));
    EXPECT_EQ(form.lboxFilter->currentRow(), 1);
    ClickListRow(form.lboxFilter, 3);
    EXPECT_FALSE(form.BtnDownFilter->isEnabled());
    ClickButton(form.BtnDelFilter);
    EXPECT_EQ(form.lboxFilter->currentRow(), -1) << "no line left at that place";
    EXPECT_FALSE(form.BtnDelFilter->isEnabled());
    ClickListRow(form.lboxFilter, 0);
    ClickButton(form.BtnDelFilter);
    EXPECT_EQ(ListLines(form.lboxFilter), (std::vector<std::string>{clicks, clicks}));
    EXPECT_EQ(form.lboxFilter->currentRow(), 0) << "the same place stays selected";
}

// A preset chosen in the profile box is written into the line without its marks, and the line
// selects it again.
TEST_F(BatchTemplateForm, PresetProfilesLoseTheirMarksInTheLine)
{
    ini.WriteString("T.Live", "NumFilter", "1");
    ini.WriteString("T.Live", "Filter01", "fiClickPop");
    Open("Live", false);
    ClickListRow(form.lboxFilter, 0);
    int preset = -1;
    for (int i = 0; i < form.coboxUserProfile->count() && preset < 0; ++i)
        if (form.coboxUserProfile->itemText(i).startsWith("# "))
            preset = i;
    ASSERT_GE(preset, 0) << "the click filter offers its presets";
    const QString marked = form.coboxUserProfile->itemText(preset);
    const QString bare = marked.mid(2, marked.size() - 4).trimmed();
    form.coboxUserProfile->setCurrentIndex(preset);
    EXPECT_EQ(ListLines(form.lboxFilter)[0], FilterNameFromId("fiClickPop") + " [" + bare.toStdString() + "]");
    ClickListRow(form.lboxFilter, 0);
    EXPECT_EQ(form.coboxUserProfile->currentText(), marked);
}

// The settings button opens the line's filter with the line's profile; after OK the line holds
// the profile the filter then reports.
TEST_F(BatchTemplateForm, SettingsButtonOpensTheLinesFilterWithItsProfile)
{
    WriteLiveTemplate();
    {
        TCacheIniFile settings(ConfigFileName());
        settings.WriteString("ClickFilter.Vinyl", "Threshold", "5");
    }
    Open("Live", false);
    ClickListRow(form.lboxFilter, 0);
    std::string handedIn, afterOk;
    AnswerNextModal([&](QWidget* aW) {
        auto* filter = qobject_cast<TFilterForm*>(aW);
        ASSERT_NE(filter, nullptr);
        handedIn = filter->GetProfileName();
        auto* ok = filter->findChild<QAbstractButton*>("CfgBtnOk");
        ASSERT_NE(ok, nullptr);
        ok->click();
        afterOk = filter->GetProfileName();
    });
    ClickButton(form.BtnCfgFilter);
    EXPECT_EQ(handedIn, "Vinyl");
    EXPECT_EQ(ListLines(form.lboxFilter)[0], TemplateLine(FilterNameFromId("fiClickPop"), afterOk));
    EXPECT_EQ(ListLines(form.lboxFilter)[1], "VST:urn:example");
}

// Deleting a named template removes it from the box, chooses nothing, disables OK and tells the
// element; fixed entries cannot be deleted.
TEST_F(BatchTemplateForm, DeletingANamedTemplate)
{
    Open("Studio", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.BtnDeleteTemplate->isEnabled(); }, PatienceMs));
    ClickButton(form.BtnDeleteTemplate);
    EXPECT_EQ(deleted, (std::vector<std::string>{"Studio"}));
    EXPECT_EQ(form.coboxTemplate->findText("Studio"), -1);
    EXPECT_EQ(form.coboxTemplate->currentIndex(), -1);
    EXPECT_FALSE(form.BtnOk->isEnabled());
    EXPECT_FALSE(form.BtnDeleteTemplate->isEnabled());
    form.coboxTemplate->setCurrentIndex(form.coboxTemplate->findText(BatchText("fitUser")));
    EXPECT_FALSE(form.BtnDeleteTemplate->isEnabled());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

}   // namespace
