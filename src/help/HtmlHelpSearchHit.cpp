/*
 * Cuts a page's bytes at a search hit, rebuilds it with an anchor and a picture in place of the
 * word, and reads the page's title as plain text. MarkHit takes the pieces SplitAtHit returns and
 * drops the word.
 */
#include "help/HtmlHelpSearchHit.h"

#include "help/HtmlUmlCvt.h"

#include <algorithm>
#include <sstream>
#include <string_view>

const char* const SearchHitAnchor = "_htmlhelp_16101965_";

TSearchHit SplitAtHit(const std::string& aPage, int64_t aOffset)
{
    // A negative offset counts as 0 and one past the end as the page's size, which leaves an empty
    // word.
    const size_t start = std::min(size_t(std::max<int64_t>(aOffset, 0)), aPage.size());
    size_t end = start;
    constexpr std::string_view Delimiters = "\"'.:<=";
    while (end < aPage.size() && static_cast<unsigned char>(aPage[end]) > ' ' &&
           Delimiters.find(aPage[end]) == std::string_view::npos)
        ++end;
    return {aPage.substr(0, start), aPage.substr(start, end - start), aPage.substr(end)};
}

std::string MarkHit(const TSearchHit& aHit, const std::string& aPictureTag)
{
    return aHit.Before + "<a NAME=\"" + SearchHitAnchor + "\"></a>" + aPictureTag + aHit.After;
}

std::string PageTitle(const std::string& aPage)
{
    // Only A to Z are folded, byte for byte, so positions found in the copy hold in aPage too.
    std::string lower = aPage;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    const size_t tag = lower.find("<title");
    const size_t start = tag == std::string::npos ? tag : lower.find('>', tag);
    const size_t end = start == std::string::npos ? start : lower.find("</title", start);
    if (end == std::string::npos)
        return {};
    std::istringstream words(HtmlToText(aPage.substr(start + 1, end - start - 1)));
    std::string title;
    for (std::string word; words >> word;)
        title += (title.empty() ? "" : " ") + word;
    return title;
}
