#pragma once
#include <string>
#include <vector>

// The help's alphabetical index is made at run time from the links of its own pages: a small
// character-level scanner collects every link (text and target) or every named anchor of a set
// of pages, and the index page groups the sorted links by initial letter. Text is UTF-8.

// A link entry is the link's visible text (tags removed, entities decoded), this byte, and the
// link's target. The byte never occurs in UTF-8 text.
constexpr char LinkSeparator = '\xFF';

// Adds the link entries of every file matching Mask (a folder and a name pattern) except the file
// named ExcludeName (name only, any letter case). A target "#anchor" gets the page's file name in
// front; with FullURL a relative target becomes an absolute "file://" URL. An entry equal to one
// in the list (any letter case) is not added again; with Sort the list is sorted afterwards.
void CollectLinks(std::vector<std::string>& aStrings, const std::string& aMask, const std::string& aExcludeName,
                  bool aFullURL, bool aSort = true);
// Adds the names of the named anchors of one file, under the same rules.
void CollectAnchors(std::vector<std::string>& aStrings, const std::string& aFileName, bool aSort = true);
// Sorts like a list of the help: by the user's locale, without regard to letter case.
void SortHelpStrings(std::vector<std::string>& aStrings);

// The index page of a sorted list of link entries: one heading per initial letter (ASCII letters
// upper-cased, umlauts folded to their vowel), a line of letters that jump to the headings, and
// the links of each letter under its heading. Entries without a letter stay with the letter
// before them; those before the first letter go under it.
std::string IndexPageHtml(const std::vector<std::string>& aList, const std::string& aTitle, int aFontSize,
                          const std::string& aBackground);
