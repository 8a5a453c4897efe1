#pragma once
#include <cstdint>
#include <string>

// The search page shows a page with the hit marked: an anchor to scroll to, then a picture of the
// word in place of the word itself.

// The name of the anchor put in front of a hit.
extern const char* const SearchHitAnchor;

// A page cut at a hit: the bytes before it, the word (up to a blank, a control character, a
// quote, an apostrophe, ".", ":", "<" or "=", so a comma behind it belongs to it), and the rest,
// from the delimiter on.
struct TSearchHit {
    std::string Before;
    std::string Word;
    std::string After;
};
TSearchHit SplitAtHit(const std::string& aPage, int64_t aOffset);

// Page with the anchor and PictureTag in place of the hit's word.
std::string MarkHit(const TSearchHit& aHit, const std::string& aPictureTag);

// The page's title as text (entities decoded, runs of blanks as one); empty when it has none.
std::string PageTitle(const std::string& aPage);
