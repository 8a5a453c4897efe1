/*
 * Checks the word index over a folder of HTML pages in two ways: against small pages written into
 * a temporary folder, whose words and offsets are known, and against help folders of the program,
 * where grep supplies the expected pages. The index reads its files while it is constructed, so a
 * test that needs another page writes it before calling Build. Expected offsets come from
 * searching the same page text, so they count bytes from the start of the file, tags included.
 */
#include "help/htmlsearch.h"

#include "foundation/ArvCfg.h"
#include "help/HtmlHelpBrowserTools.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

using TPageHit = THTMLSearchIndex::TPageHit;

// Remembers every report and stops when told to.
class RecordingSink final : public TProgressSink {
public:
    // A negative count, the default, lets the run go on to its end.
    explicit RecordingSink(int aStopAfter = -1) : stopAfter(aStopAfter) {}
    bool Report(const TTaskProgress& aProgress) override
    {
        percents.push_back(aProgress.Percent);
        // Equal texts collapse in the set, so a single element at the end shows that the caption
        // was the same in each report.
        texts.insert(std::string(aProgress.Text));
        // The current report is already counted here: with stopAfter 2 the first call returns true
        // (1 < 2) and the second returns false.
        return stopAfter < 0 || int(percents.size()) < stopAfter;
    }
    std::vector<int> percents;
    std::set<std::string> texts;

private:
    int stopAfter;
};

// Titleword, Headword and Afterbody stand outside the body and must not be indexed. Inside it are
// the awkward cases: umlauts both raw and as entities, words joined by &nbsp;, "end.Stop" without
// a space, single letters, a word starting with a digit, and two words parted only by tags.
const char* const PageA = "<html><head><title>Titleword</title><meta name=\"x\" content=\"Headword\"></head>"
                          "<BODY class=\"x\">Firstword and Ärger with Click-Filter-Übersicht, "
                          "end.Stop x y 7zip Öl &Auml;nderung a&nbsp;b Wort&nbsp;Paar Gr&uuml;&szlig;e "
                          "repeat repeat repeat <i>Bold</i><i>Italic</i>\n</body>Afterbody";
// Shares exactly two words with PageA, repeat and Ärger, in the opposite order.
const char* const PageB = "<html><body><p>repeat <b>Ärger</b></p></body></html>";

class SearchFolder : public testing::Test {
protected:
    SearchFolder()
    {
        WriteFileBytes(dir.File("a.htm"), PageA);
        WriteFileBytes(dir.File("b.htm"), PageB);
        // This page matches the *.htm mask and is kept out only by the second constructor
        // argument; other.txt below is kept out by the mask itself.
        WriteFileBytes(dir.File("excluded.htm"), "<body>Excludedword</body>");
        WriteFileBytes(dir.File("other.txt"), "<body>Textfileword</body>");
    }
    THTMLSearchIndex Build(TProgressSink* aSink = nullptr)
    {
        return THTMLSearchIndex(dir.File("*.htm"), dir.File("excluded.htm"), "Creating", aSink);
    }

    TTempDir dir;
};

TEST_F(SearchFolder, ListsTheWordsOfTheBodiesInCodeOrder)
{
    const THTMLSearchIndex index = Build();
    // Words are listed once, with a capital first letter and the rest small, and umlauts and ß
    // spelled out: Grüße becomes Gruesse. A hyphen holds a word together, while a full stop,
    // &nbsp; or a tag ends it. The single letters and 7zip are left out.
    EXPECT_EQ(index.GetWords(), (std::vector<std::string>{"Aenderung", "Aerger", "And", "Bold",
                                                          "Click-filter-uebersicht", "End", "Firstword", "Gruesse",
                                                          "Italic", "Oel", "Paar", "Repeat", "Stop", "With", "Wort"}));
}

TEST_F(SearchFolder, FindsPagesAndFirstOffsets)
{
    const THTMLSearchIndex index = Build();
    const std::string a = PageA, b = PageB;
    // A hit names the page without its folder and gives the offset of the word's first occurrence
    // there.
    EXPECT_EQ(index.GetPages("aerger"),
              (std::vector<TPageHit>{{"a.htm", int64_t(a.find("Ärger"))}, {"b.htm", int64_t(b.find("Ärger"))}}));
    EXPECT_EQ(index.GetPages("AERGER"), index.GetPages("Ärger"));
    EXPECT_EQ(index.GetWordPosition("repeat", "a.htm"), int64_t(a.find("repeat")));
    EXPECT_EQ(index.GetWordPosition("firstword", "a.htm"), int64_t(a.find("Firstword")));
    EXPECT_EQ(index.GetWordPosition("Wort", "a.htm"), int64_t(a.find("Wort&nbsp;")));
    // Paar gets the offset of Wort: words joined by &nbsp; share the place where the joined run
    // begins.
    EXPECT_EQ(index.GetWordPosition("Paar", "a.htm"), int64_t(a.find("Wort&nbsp;")));
    EXPECT_EQ(index.GetWordPosition("aenderung", "a.htm"), int64_t(a.find("&Auml;")));
    // 0 stands for not found, whether the page or the word is unknown. It can't be mistaken for a
    // hit here, because both pages begin with a tag.
    EXPECT_EQ(index.GetWordPosition("repeat", "missing.htm"), 0);
    EXPECT_EQ(index.GetWordPosition("Titleword", "a.htm"), 0);
    EXPECT_TRUE(index.GetPages("Excludedword").empty());
    EXPECT_FALSE(index.Cancelled());
}

TEST_F(SearchFolder, APhraseFindsThePagesHoldingEveryWord)
{
    const THTMLSearchIndex index = Build();
    const std::string a = PageA, b = PageB;
    // The words need not be adjacent or in this order, since PageA has Ärger long before repeat.
    // The offset is that of the phrase's first word, and the doubled space adds no empty word.
    EXPECT_EQ(index.GetPhrasePages("repeat  ärger"),
              (std::vector<TPageHit>{{"a.htm", int64_t(a.find("repeat"))}, {"b.htm", int64_t(b.find("repeat"))}}));
    EXPECT_EQ(index.GetPhrasePages("Ärger with"), (std::vector<TPageHit>{{"a.htm", int64_t(a.find("Ärger"))}}));
    EXPECT_EQ(index.GetPhrasePages(" Stop "), index.GetPages("Stop"));
    // One unknown word empties the result, even though repeat alone is on both pages.
    EXPECT_TRUE(index.GetPhrasePages("repeat nowhere").empty());
    EXPECT_TRUE(index.GetPhrasePages("  ").empty());
}

TEST_F(SearchFolder, TakesWordsOfAnyLength)
{
    // Far longer than one 4096-byte read block, so the word has to be carried across many of them.
    const std::string longWord(100000, 'q');
    WriteFileBytes(dir.File("long.htm"), "<body>" + longWord + " Qq</body>");
    const THTMLSearchIndex index = Build();
    ASSERT_EQ(index.GetPages(longWord).size(), 1u);
    // 6 is the length of "<body>", the place where the word starts and not where its last block
    // does.
    EXPECT_EQ(index.GetPages(longWord)[0].Offset, 6);
}

TEST_F(SearchFolder, NearestWordOfATypedText)
{
    const THTMLSearchIndex index = Build();
    const std::vector<std::string> words = index.GetWords();
    const auto at = [&](const char* w) { return int(std::find(words.begin(), words.end(), w) - words.begin()); };
    EXPECT_EQ(index.NearestWord("rep"), at("Repeat"));
    EXPECT_EQ(index.NearestWord("Ärg"), at("Aerger"));
    // No word starts with clz; it sorts after Click-filter-uebersicht, so the next word, End, is
    // taken. Past the end of the list, as with zzz, the last word is the answer.
    EXPECT_EQ(index.NearestWord("clz"), at("End"));
    EXPECT_EQ(index.NearestWord("zzz"), at("Wort"));
    // No file matches this mask, and an empty index has no nearest word, hence -1.
    EXPECT_EQ(THTMLSearchIndex(dir.File("*.none"), "", "", nullptr).NearestWord("a"), -1);
}

TEST_F(SearchFolder, ReportsProgressUpToAHundredWithTheCaption)
{
    RecordingSink sink;
    Build(&sink);
    ASSERT_FALSE(sink.percents.empty());
    // Repeated percentages are allowed, falling ones are not.
    EXPECT_TRUE(std::is_sorted(sink.percents.begin(), sink.percents.end()));
    EXPECT_EQ(sink.percents.back(), 100);
    EXPECT_EQ(sink.texts, std::set<std::string>{"Creating"});
}

TEST_F(SearchFolder, CancellingKeepsTheWordsReadSoFar)
{
    // Page a.htm is read first; a second 4096-byte block of it is where the sink says stop.
    WriteFileBytes(dir.File("a.htm"), std::string("<body>Early ") + std::string(5000, ' ') + "Late</body>");
    // "<body>Early " is 12 bytes long, so Late starts at offset 5012, beyond the first 4096 bytes.
    RecordingSink sink(2);
    const THTMLSearchIndex index = Build(&sink);
    EXPECT_TRUE(index.Cancelled());
    // Neither Late nor the words of b.htm appear, so the stop ends the whole run and not just the
    // current page.
    EXPECT_EQ(index.GetWords(), std::vector<std::string>{"Early"});
    EXPECT_EQ(sink.percents.size(), 2u);
}

// The help pages that grep finds for a word are the pages the index lists for it. The words are
// chosen to occur only as whole words in the pages' visible text (grep also reads tags and titles,
// and takes "-" as a word boundary).
struct GrepCase {
    const char* Folder;
    const char* Word;
};
class HelpPagesSearch : public testing::TestWithParam<GrepCase> {};

TEST_P(HelpPagesSearch, FindsThePagesGrepFinds)
{
    ARV_SKIP_UNLESS_TOOLS("grep");
    const std::string folder = GetProgramFolder() + GetParam().Folder + "/";
    const THTMLSearchIndex index(folder + "*.htm", "", "", nullptr);
    std::vector<std::string> pages;
    for (const TPageHit& hit : index.GetPages(GetParam().Word))
        pages.push_back(hit.Page);
    // Both lists are sorted before they are compared, so the order in which the index or grep
    // names the pages doesn't matter.
    std::sort(pages.begin(), pages.end());

    // -l prints just the names of matching files, -i ignores case and -w takes whole words, which
    // mirrors how the index looks a word up.
    std::vector<std::string> args = {"-l", "-i", "-w", GetParam().Word};
    for (const std::string& f : FilesMatching(folder + "*.htm"))
        args.push_back(f);
    const TToolResult r = RunTool("grep", args);
    // grep exits with 1 when nothing matches and with more than 1 on a real error.
    ASSERT_LE(r.ExitCode, 1) << r.Err;
    std::vector<std::string> grepPages;
    std::istringstream lines(r.Out);
    // grep prints the paths as they were passed, so the folder is cut off to match the bare page
    // names of the hits.
    for (std::string line; std::getline(lines, line);)
        grepPages.push_back(line.substr(line.rfind('/') + 1));
    std::sort(grepPages.begin(), grepPages.end());
    // Without this, two empty lists would compare equal and the case would prove nothing.
    EXPECT_FALSE(grepPages.empty()) << GetParam().Word;
    EXPECT_EQ(pages, grepPages);
}

INSTANTIATE_TEST_SUITE_P(Table, HelpPagesSearch,
                         testing::Values(GrepCase{"Help01", "cancel"}, GrepCase{"Help01", "preview"},
                                         GrepCase{"Help01", "encoder"}, GrepCase{"Help00", "Abbrechen"},
                                         GrepCase{"Help00", "Vorschau"}, GrepCase{"Help00", "Einstellungen"}),
                         [](const auto& info) { return std::string(info.param.Folder) + info.param.Word; });

}   // namespace
