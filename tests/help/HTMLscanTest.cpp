/*
 * Runs the link and anchor collectors over a small help folder on disk and checks the index page
 * built from link entries. An entry is one string, the link's text and its target joined by
 * LinkSeparator: CollectLinks appends such strings to a list, and IndexPageHtml takes a list of
 * them. Two tests pass IndexPageHtml lists made by hand, so that odd orders and incomplete entries
 * can be tried; another passes it collected links and has xmllint parse the result.
 */
#include "help/HTMLscan.h"

#include "help/HtmlHelpBrowserTools.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <regex>

namespace {

std::string Entry(const std::string& aText, const std::string& aTarget) { return aText + LinkSeparator + aTarget; }

// A small help folder whose pages hold the cases of the scanner.
class HelpFolder : public testing::Test {
protected:
    HelpFolder()
    {
        // The link around a picture has no text and yields no entry. The tag broken after "<a" and
        // the one behind a doubled "<" are still found, and the CR LF inside "Saving files" counts
        // as one blank.
        WriteFileBytes(dir.File("Intro.htm"), "<html><head><title>Intro</title></head><body>\n"
                                              "<a name=\"top\"></a><A NAME = \"second\">x</A>\n"
                                              "<a href=\"#top\">Back to the top</a>\n"
                                              "<a href=\"play.htm\"><img src=\"play.png\"></a>\n"
                                              "<A HREF=\"play.htm#loop\">Loop <b>playing</b></A> after\n"
                                              "<a\nhref=\"saving.htm\">Saving\r\nfiles</a>\n"
                                              "<a href=\"common.htm\">Common &amp; shared</a>\n"
                                              "<a href=\"http://www.example.org/\">Web site</a>\n"
                                              "<a href=\"notes.htm#a:b\">Colon in the anchor</a>\n"
                                              "<<a href=\"ärger.htm\">ärger</a>\n"
                                              "</body></html>\n");
        // The first link repeats one of Intro.htm and must not be listed twice. The last has
        // another attribute before href and is not expected as an entry.
        WriteFileBytes(dir.File("second.htm"),
                       "<body><a href=\"common.htm\">Common &amp; shared</a>\n"
                       "<a href=\"umlaut.htm\">&Auml;nderungen</a> <a href=\"abc.htm\">Abc</a>\n"
                       "<a class=\"x\" href=\"other.htm\">not recognised</a></body>\n");
        // Matches *.htm but is the page to leave out. Links names it in capitals, so the exclusion
        // must ignore case.
        WriteFileBytes(dir.File("helpindex.htm"), "<a href=\"x.htm\">Excluded</a>");
        WriteFileBytes(dir.File("notes.txt"), "<a href=\"x.htm\">Not a page</a>");
    }

    std::vector<std::string> Links(bool aFullURL)
    {
        std::vector<std::string> links;
        CollectLinks(links, dir.File("*.htm"), "HELPINDEX.HTM", aFullURL);
        return links;
    }

    TTempDir dir;
};

TEST_F(HelpFolder, CollectsEveryLinkOnceWithItsTextAndTarget)
{
    std::vector<std::string> expected = {
        Entry("Back to the top", "Intro.htm#top"),
        Entry("Loop playing", "play.htm#loop"),
        Entry("Saving files", "saving.htm"),
        Entry("Common & shared", "common.htm"),
        Entry("Web site", "http://www.example.org/"),
        Entry("Colon in the anchor", "notes.htm#a:b"),
        Entry("ärger", "ärger.htm"),
        Entry("Änderungen", "umlaut.htm"),
        Entry("Abc", "abc.htm"),
    };
    std::vector<std::string> links = Links(false);
    // Both lists are put into the same order, so this test says nothing about the order
    // CollectLinks gives.
    std::sort(links.begin(), links.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(links, expected);
}

TEST_F(HelpFolder, FullURLsMakeRelativeTargetsAbsolute)
{
    const std::vector<std::string> links = Links(true);
    const std::string folder = FileNameToURL(dir.Path().string() + "/");
    for (const std::string& target : {folder + "Intro.htm#top", folder + "play.htm#loop", folder + "notes.htm#a:b",
                                      std::string("http://www.example.org/")})
        EXPECT_NE(std::find_if(links.begin(), links.end(),
                               [&](const std::string& e) { return e.substr(e.find(LinkSeparator) + 1) == target; }),
                  links.end())
            << target;
}

TEST_F(HelpFolder, UnsortedListKeepsTheOrderOfThePages)
{
    // The entry already in the list differs from the page's first link only in case. It counts as
    // the same link, and its own spelling stays.
    std::vector<std::string> links = {Entry("COMMON & SHARED", "COMMON.HTM")};
    CollectLinks(links, dir.File("second.htm"), "", false, false);
    EXPECT_EQ(links, (std::vector<std::string>{Entry("COMMON & SHARED", "COMMON.HTM"),
                                               Entry("Änderungen", "umlaut.htm"), Entry("Abc", "abc.htm")}));
}

TEST_F(HelpFolder, CollectsNamedAnchors)
{
    std::vector<std::string> anchors;
    CollectAnchors(anchors, dir.File("Intro.htm"));
    EXPECT_EQ(anchors, (std::vector<std::string>{"second", "top"}));
}

// The headings of an index page: their letters in order, one line each.
std::vector<std::string> Headings(const std::string& aPage)
{
    std::vector<std::string> headings;
    // Group 1 is the anchor's number and group 2 the letter, so the heading for A comes out as "65
    // A".
    const std::regex heading("<a NAME=\"([0-9]+)\"></a><b>([^<]*)</b>");
    for (auto it = std::sregex_iterator(aPage.begin(), aPage.end(), heading); it != std::sregex_iterator(); ++it)
        headings.push_back((*it)[1].str() + " " + (*it)[2].str());
    return headings;
}

TEST(IndexPageHtml, OneHeadingPerLetterWithUmlautsFolded)
{
    // Sorted the way a collator may place them: lower-case umlauts apart from their vowel.
    const std::vector<std::string> list = {
        Entry(" blank first", "blank.htm"),
        Entry("Abc", "abc.htm"),
        Entry("Änderungen", "umlaut.htm"),
        Entry("apple", "apple.htm"),
        Entry("Bass", "bass.htm"),
        Entry("ärger", "aerger.htm"),
        Entry("Öl", "oel.htm"),
        Entry("Zebra", "z.htm"),
        Entry("über", "ueber.htm"),
        Entry("Ubuntu", "u.htm"),
        " no separator",
    };
    const std::string page = IndexPageHtml(list, "help index", 2, "");
    // Headings come in the order in which their letters first turn up in the list: Zebra stands
    // before über, so 90 precedes 85. The late ärger adds no second A.
    EXPECT_EQ(Headings(page), (std::vector<std::string>{"65 A", "66 B", "79 O", "90 Z", "85 U"}));
    const size_t a = page.find("<a NAME=\"65\">"), b = page.find("<a NAME=\"66\">");
    // The entry with a leading blank goes under A, not B, and aerger.htm joins the other entries
    // of A although Bass stands before it.
    for (const char* target : {"blank.htm", "abc.htm", "umlaut.htm", "apple.htm", "aerger.htm"}) {
        const size_t at = page.find(std::string("href=\"") + target);
        EXPECT_TRUE(at > a && at < b) << target;
    }
    EXPECT_LT(page.find("blank.htm"), page.find("abc.htm"));
    EXPECT_NE(page.find("&Auml;nderungen</a>"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"#65\">A</a>&nbsp;&nbsp;&nbsp;"), std::string::npos);
    // An entry without LinkSeparator has no target and is left out.
    EXPECT_EQ(page.find("no separator"), std::string::npos);
}

TEST(IndexPageHtml, GrowsPastTwoHundredFiftySixLetters)
{
    std::vector<std::string> list;
    // The range holds Cyrillic capitals and small letters, such as 0x410 and 0x430. All 300 need a
    // heading of their own, so these are not folded together.
    for (char32_t c = 0x400; c < 0x400 + 300; ++c) {
        const QString letter = QString::fromUcs4(&c, 1);
        list.push_back(letter.toStdString() + "x" + LinkSeparator + "p.htm");
    }
    EXPECT_EQ(Headings(IndexPageHtml(list, "t", 2, "")).size(), 300u);
}

TEST_F(HelpFolder, IndexPageIsWellFormedForXmllint)
{
    ARV_SKIP_UNLESS_TOOLS("xmllint");
    const std::string file = dir.File("index-out.html");
    WriteFileBytes(file, IndexPageHtml(Links(true), "help <index>", 3, "file:///a/b%20c.jpg"));
    const TToolResult r = RunTool("xmllint", {"--html", "--noout", file});
    EXPECT_EQ(r.ExitCode, 0);
    // xmllint can exit with 0 after HTML errors it recovered from, so its messages must be empty
    // too.
    EXPECT_EQ(r.Err, "");
}

}   // namespace
