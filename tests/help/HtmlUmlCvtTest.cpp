#include "help/HtmlUmlCvt.h"

#include "support/Python.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Python(const std::string& aExpression, const std::vector<std::string>& aTexts)
{
    return PythonForEach("html", aExpression, aTexts);
}

// Texts whose entities all lie in the table, so python's full decoder must agree with ours; its
// only difference, the non-breaking space for "&nbsp;", is folded back to the blank.
TEST(HtmlToText, AgreesWithPythonOnTheEntitiesOfTheTable)
{
    ARV_SKIP_UNLESS_TOOLS("python3");
    const std::vector<std::string> texts = {
        "plain text",
        "a&nbsp;b",
        "&auml;&ouml;&uuml;&Auml;&Ouml;&Uuml;&szlig;",
        "&lt;b&gt; &amp; &quot;quoted&quot;",
        "&amp;amp;",
        "&amp;lt;",
        "&amp;&amp;&lt;&lt;",
        "Gr&uuml;&szlig;e aus K&ouml;ln",
    };
    const std::vector<std::string> python = Python("html.unescape(t).replace('\\xa0', ' ')", texts);
    ASSERT_EQ(python.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(HtmlToText(texts[i]), python[i]) << texts[i];
}

// Where we differ from python on purpose: only the table's entities, with their semicolon, are
// decoded, and "&nbsp;" is a plain blank.
TEST(HtmlToText, DecodesOnlyTheTableInOnePass)
{
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"a&nbsp;b", "a b"},      {"&amp;amp;", "&amp;"},   {"&amp;lt;", "&lt;"}, {"&#65;&#x42;", "&#65;&#x42;"},
        {"&eacute;", "&eacute;"}, {"&amp &lt", "&amp &lt"}, {"&AUML;", "&AUML;"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlToText(c.Text), c.Expected) << c.Text;
}

TEST(TextToHtml, PythonDecodesWhatWeWriteBackToTheText)
{
    ARV_SKIP_UNLESS_TOOLS("python3");
    const std::vector<std::string> texts = {"two words",      "<Ä>", "Tom & Jerry's \"Show\"",
                                            "Straße über Öl", "",    "&lt; stays &lt;"};
    std::vector<std::string> withBlanks, withNbsp;
    for (const std::string& t : texts) {
        withBlanks.push_back(TextToHtml(t, false));
        withNbsp.push_back(TextToHtml(t, true));
    }
    EXPECT_EQ(Python("html.unescape(t)", withBlanks), texts);
    std::vector<std::string> nbspTexts;
    for (std::string t : texts) {
        for (size_t p; (p = t.find(' ')) != std::string::npos;)
            t.replace(p, 1, "\xC2\xA0");
        nbspTexts.push_back(t);
    }
    EXPECT_EQ(Python("html.unescape(t)", withNbsp), nbspTexts);
    // ASCII text: the same as python's own escaping, which also writes the apostrophe.
    EXPECT_EQ(Python("html.escape(t).replace('&#x27;', \"'\")", {texts[2]}).at(0), withBlanks[2]);
}

TEST(TextToHtml, WritesTheTableEntities)
{
    EXPECT_EQ(TextToHtml("two words", true), "two&nbsp;words");
    EXPECT_EQ(TextToHtml("two words", false), "two words");
    EXPECT_EQ(TextToHtml("<Ä>", false), "&lt;&Auml;&gt;");
    EXPECT_EQ(TextToHtml("äöüÄÖÜß&\"", false), "&auml;&ouml;&uuml;&Auml;&Ouml;&Uuml;&szlig;&amp;&quot;");
    EXPECT_EQ(TextToHtml("é'", false), "é'");
}

}   // namespace
