/*
 * Checks the text steps behind showing a search hit: the page is split at the word's offset, the
 * word is replaced by an anchor and a picture, and the page's title is read as plain text. The
 * tests work on short strings and need neither files nor windows.
 */
#include "help/HtmlHelpSearchHit.h"

#include <gtest/gtest.h>

namespace {

struct HitCase {
    const char* Name;
    const char* Page;
    int64_t Offset;
    const char* Word;
    const char* After;
};
class SplitAtHits : public testing::TestWithParam<HitCase> {};

TEST_P(SplitAtHits, EndsTheWordAtTheFirstDelimiter)
{
    const HitCase& c = GetParam();
    const TSearchHit hit = SplitAtHit(c.Page, c.Offset);
    // For the offset 10 in "abc" substr gives the whole page, so a hit past the end leaves
    // everything in Before.
    EXPECT_EQ(hit.Before, std::string(c.Page).substr(0, size_t(c.Offset)));
    EXPECT_EQ(hit.Word, c.Word);
    EXPECT_EQ(hit.After, c.After);
}

// The word runs to a blank, full stop, tag or line end. A comma does not end it, nor does the
// semicolon of an entity.
INSTANTIATE_TEST_SUITE_P(Table, SplitAtHits,
                         testing::Values(HitCase{"CommaBelongsToTheWord", "<p>Filter, then", 3, "Filter,", " then"},
                                         HitCase{"FullStopEndsIt", "<p>Filter. Then", 3, "Filter", ". Then"},
                                         HitCase{"TagEndsIt", "<b>Filter</b>", 3, "Filter", "</b>"},
                                         HitCase{"EntityStaysInTheWord", "x &Auml;rger.", 2, "&Auml;rger", "."},
                                         HitCase{"LineEndEndsIt", "x Wort\nnext", 2, "Wort", "\nnext"},
                                         HitCase{"AtTheEndOfThePage", "x Last", 2, "Last", ""},
                                         HitCase{"PastTheEnd", "abc", 10, "", ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MarkHit, PutsTheAnchorAndThePictureInPlaceOfTheWord)
{
    // The word itself is dropped, since the picture stands for it.
    EXPECT_EQ(MarkHit(SplitAtHit("<p>Filter, then", 3), "<img>"), "<p><a NAME=\"_htmlhelp_16101965_\"></a><img> then");
}

}   // namespace

TEST(PageTitle, IsTheTitleAsText)
{
    EXPECT_EQ(PageTitle("<html><HEAD><Title lang=\"en\">Noise filter\n  (noise&nbsp;profile) &amp; more</TITLE>"),
              "Noise filter (noise profile) & more");
    EXPECT_EQ(PageTitle("<title>Gr&uuml;n</title>"), "Grün");
    EXPECT_EQ(PageTitle("<html><body>No title</body></html>"), "");
    // Without its end tag a title counts as missing.
    EXPECT_EQ(PageTitle("<title>Cut short"), "");
}
