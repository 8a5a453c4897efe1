/*
 * Checks the table of help texts: lookup by key in any letter case, the built-in entries, and what
 * happens to repeated keys and languages without texts. TranslateHelpText works on marked texts
 * and returns its input when nothing is found, whereas GetHelpText takes the bare key and returns
 * an empty string.
 */
#include "help/HtmlHelpTxtRsc.h"

#include <gtest/gtest.h>

using namespace HtmlHelp;

namespace {

struct HelpTextCase {
    const char* Name;
    int Language;
    const char* Text;
    const char* Expected;
};
// One row per rule; the Name field becomes the test's name, so it must be unique and hold only
// letters and digits.
class TranslateHelpTexts : public testing::TestWithParam<HelpTextCase> {};

TEST_P(TranslateHelpTexts, ByKeyInAnyLetterCase)
{
    const HelpTextCase& c = GetParam();
    EXPECT_EQ(TranslateHelpText(*CreateHelpTexts(c.Language), c.Text), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TranslateHelpTexts,
                         testing::Values(HelpTextCase{"KeyAsWritten", 0, "#Refresh", "Neu zeichnen"},
                                         HelpTextCase{"KeyInLowerCase", 0, "#refresh", "Neu zeichnen"},
                                         HelpTextCase{"KeyInUpperCase", 1, "#BTNSEARCH", "&Search"},
                                         HelpTextCase{"UmlautInGerman", 0, "#HintClose", "Fenster schließen"},
                                         HelpTextCase{"MissingKeyStays", 0, "#Nokey", "#Nokey"},
                                         HelpTextCase{"EmptyLanguageStays", 2, "#Refresh", "#Refresh"},
                                         HelpTextCase{"PlainTextStays", 1, "Refresh", "Refresh"},
                                         HelpTextCase{"LoneHashStays", 1, "#", "#"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HelpTextTable, BuiltInTableHasBothLanguagesOfEveryKey)
{
    const auto table = CreateHelpTexts(0);
    // Adding or removing a built-in text means changing this number.
    ASSERT_EQ(table->Count(), 26);
    for (int i = 0; i < table->Count(); ++i) {
        const TTxtRscString& e = table->Entry(i);
        EXPECT_FALSE(e.GetString(0).empty()) << e.Name;
        EXPECT_FALSE(e.GetString(1).empty()) << e.Name;
        // No entry has a text for a third language, which is why language 2 leaves "#Refresh"
        // untouched in the table above.
        EXPECT_TRUE(e.GetString(2).empty()) << e.Name;
        // Names are stored in lower case; that is what lets "CreatingSearchIndex" be found below.
        EXPECT_EQ(e.Name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << e.Name;
    }
    EXPECT_EQ(table->Entry(0).Name, "helpselectcaption");
    EXPECT_EQ(CreateHelpTexts(1)->GetHelpText("CreatingSearchIndex"), "Creating help search index...");
}

TEST(HelpTextTable, AddingAKeyTwiceKeepsTheFirstPlaceWithTheLaterTexts)
{
    TTxtRsc table;
    table.AddText("One", {"eins", "one"});
    table.AddText("Two", {"zwei", "two"});
    // "ONE" folds to the same name as "One": the count stays 2 and the place stays 0, but the
    // texts are replaced.
    table.AddText("ONE", {"EINS", "ONE"});
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Entry(0).Name, "one");
    EXPECT_EQ(table.Entry(1).Name, "two");
    table.SetLanguage(1);
    EXPECT_EQ(table.GetHelpText("one"), "ONE");
    EXPECT_EQ(table.GetHelpText("three"), "");
    // A language beyond the texts given yields an empty string, with no fallback to another
    // language.
    table.SetLanguage(12);
    EXPECT_EQ(table.GetHelpText("one"), "");
}

}   // namespace
