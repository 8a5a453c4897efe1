#include "help/HtmlHelpSearchHit.h"

#include <algorithm>
#include <string_view>

const char* const SearchHitAnchor = "_htmlhelp_16101965_";

TSearchHit SplitAtHit(const std::string& aPage, int64_t aOffset)
{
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
