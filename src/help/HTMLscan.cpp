/*
 * Collects links or named anchors from HTML files and writes an index page from such a list. A
 * scanner reduces each page to a stream of characters and stops at every tag that fits; the
 * collecting loop turns the finds into entries, drops repeats and sorts on request. The page
 * writer then files the entries under letters and splits each one again at the separator byte.
 * Anchor entries carry a bare name without that byte.
 */
#include "help/HTMLscan.h"

#include "foundation/ArvCfg.h"
#include "help/HtmlHelpBrowserTools.h"
#include "help/HtmlUmlCvt.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

// Touches ASCII letters alone, so the bytes of longer UTF-8 characters pass unchanged and the
// locale plays no part.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string LowerAscii(std::string aText)
{
    std::transform(aText.begin(), aText.end(), aText.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return aText;
}

std::string Trimmed(const std::string& aText)
{
    const size_t first = aText.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // A first non-blank exists here, so a last one does too. For two blanks, "a" and a blank,
    // first and last are both 2 and the length is 1.
    return aText.substr(first, aText.find_last_not_of(" \t") - first + 1);
}

// A page read character by character: a line end or a tab is a blank, the end of the file 0.
class TPageScanner {
public:
    explicit TPageScanner(const std::string& aText)
    {
        text.reserve(aText.size());
        for (size_t i = 0; i < aText.size(); ++i) {
            const char c = aText[i];
            // The CR of a CR LF pair is dropped so that the pair gives one blank instead of two; a
            // CR by itself still becomes a blank below.
            if (c == '\r' && i + 1 < aText.size() && aText[i + 1] == '\n')
                continue;
            text += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
        }
    }

    // The position stays at the end once it is reached, so further calls keep answering 0 and the
    // loops built on this can end.
    char Next() { return pos < text.size() ? text[pos++] : '\0'; }
    char NextNonBlank()
    {
        char c;
        // Without the cast, bytes above 127 would be negative where char is signed and would be
        // skipped as blanks.
        do
            c = Next();
        while (c != '\0' && static_cast<unsigned char>(c) <= ' ');
        return c;
    }

    // The next link (Keyword "HREF") or named anchor ("NAME"): false at the end of the page.
    // Value is the attribute's value; Text the link's text (decoded, empty when the link shows
    // none) or "OK" for an anchor with a value.
    bool NextAnchor(const std::string& aKeyword, std::string& aText, std::string& aValue)
    {
        // Lives outside the loop because a failed try hands its last character to the next one: if
        // that was "<", the search for a tag is skipped.
        char c = '\0';
        for (;;) {
            if (c != '<') {
                c = NextNonBlank();
                while (c != '\0' && c != '<')
                    c = NextNonBlank();
            }
            if (c == '\0')
                return false;
            // A mismatching "<" starts the next try itself, so "<<a" is not missed.
            if (UpperAscii(c = NextNonBlank()) != 'A' || UpperAscii(c = NextNonBlank()) != aKeyword[0])
                continue;
            bool rest = true;
            // The first letter may follow blanks, but the remaining ones must be adjacent, hence
            // Next here. The keyword has to be the tag's first attribute: after "<a", a "class"
            // already fails on its "c".
            for (size_t k = 1; k < aKeyword.size() && rest; ++k)
                rest = UpperAscii(c = Next()) == aKeyword[k];
            if (!rest || (c = NextNonBlank()) != '=' || (c = NextNonBlank()) != '"')
                continue;
            aValue.clear();
            // An angle bracket also ends the value, so a missing closing quote does not swallow
            // the rest of the page. After ">" the link still counts; after "<" the search starts
            // again from there.
            for (c = Next(); c != '\0' && c != '"' && c != '<' && c != '>'; c = Next())
                aValue += c;
            while (c != '\0' && c != '<' && c != '>')
                c = NextNonBlank();
            if (c != '>')
                continue;
            // Read for anchors as well, which moves the position behind their end tag before the
            // next try.
            aText = LinkText();
            if (aKeyword == "NAME") {
                if (!aValue.empty()) {
                    aText = "OK";
                    return true;
                }
                continue;
            }
            if (aText.empty())
                continue;
            aText = HtmlToText(aText);
            // Text that decodes to nothing or starts with a control character is handed back
            // empty, and the collecting loop skips it. Index 0 of an empty std::string may be read
            // and gives the zero.
            if (static_cast<unsigned char>(aText[0]) < ' ')
                aText.clear();
            return true;
        }
    }

private:
    // The visible text after an opening tag, up to the closing "</a>" in any letter case.
    std::string LinkText()
    {
        // The tag restarts at each "<" and gathers its characters without blanks or ">". For
        // "<b>Go</b></a>" it becomes "<b", "</b" and "</a" in turn, and the link is "Go". Depth
        // counts open "<" and stays at 0 for a stray ">" in the text.
        std::string link, tag;
        int depth = 0;
        for (char c = Next(); c != '\0'; c = Next()) {
            if (c == '<') {
                tag = "<";
                ++depth;
            } else if (c == '>')
                depth = std::max(depth - 1, 0);
            else if (depth > 0) {
                if (static_cast<unsigned char>(c) > ' ')
                    tag += c;
            } else
                link += c;
            // Tested at depth 0, so the ">" of the end tag has been consumed when the loop stops.
            // Without an end tag the text runs to the end of the page.
            if (depth == 0 && LowerAscii(tag) == "</a")
                break;
        }
        return link;
    }

    std::string text;
    size_t pos = 0;
};

std::string ReadFile(const std::string& aFileName, bool& aOk)
{
    std::ifstream in(aFileName, std::ios::binary);
    // The flag tells a file that cannot be opened from one that is empty; both give an empty
    // string.
    aOk = bool(in);
    return aOk ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

bool SameText(const std::string& a, const std::string& b) { return LowerAscii(a) == LowerAscii(b); }

// Compares with the whole list at each call. Case is ignored for ASCII letters alone, so entries
// that differ in the case of an umlaut both stay.
void AddUnique(std::vector<std::string>& aStrings, const std::string& aEntry)
{
    if (std::none_of(aStrings.begin(), aStrings.end(), [&](const std::string& s) { return SameText(s, aEntry); }))
        aStrings.push_back(aEntry);
}

// A target that names a page of the help itself, not another place.
bool IsRelativeTarget(const std::string& aTarget)
{
    const size_t colon = aTarget.find(':');
    // A colon marks a scheme only before the first "/", "#" or "?". In "page.htm#a:b" the "#" is
    // at 8 and the colon at 10, so it is relative; in "mailto:x" nothing precedes the colon, so it
    // is not.
    const bool scheme = colon != std::string::npos && colon < aTarget.find_first_of("/#?");
    return !aTarget.empty() && aTarget[0] != '/' && !scheme;
}

void ScanHtmlFiles(std::vector<std::string>& aStrings, const std::string& aMask, const std::string& aExcludeName,
                   bool aFullURL, bool aAnchorMode, bool aSort)
{
    const std::string folder = AddTrailingBackslash(std::filesystem::path(aMask).parent_path().string());
    for (const std::string& file : FilesMatching(aMask)) {
        const std::string name = std::filesystem::path(file).filename().string();
        if (SameText(name, aExcludeName))
            continue;
        bool ok = false;
        TPageScanner scanner(ReadFile(file, ok));
        if (!ok)
            continue;
        std::string text, value;
        while (scanner.NextAnchor(aAnchorMode ? "NAME" : "HREF", text, value)) {
            if (text.empty() || value.empty())
                continue;
            if (aAnchorMode) {
                AddUnique(aStrings, Trimmed(value));
                continue;
            }
            // Has to come before the full URL is made: "#top" in page.htm becomes "page.htm#top",
            // which then counts as relative and can be joined to the folder.
            if (value[0] == '#')
                value = name + value;
            if (aFullURL && IsRelativeTarget(value))
                value = JoinURL(folder, value);
            AddUnique(aStrings, Trimmed(text + LinkSeparator + value));
        }
    }
    if (aSort)
        SortHelpStrings(aStrings);
}

// The first character of an entry, as a code point; 0 for an empty entry.
char32_t FirstCodePoint(const std::string& aText)
{
    if (aText.empty())
        return 0;
    // Four bytes hold the longest UTF-8 character. The cut may split the character after a shorter
    // one, which does no harm as only the first code point is used.
    const QString first = QString::fromUtf8(aText.substr(0, std::min<size_t>(aText.size(), 4)));
    return first.isEmpty() ? 0 : char32_t(first.toUcs4().value(0));
}

// The letter an entry is filed under; 0 when it has none.
char32_t IndexLetter(const std::string& aEntry)
{
    const char32_t c = FirstCodePoint(aEntry);
    if (c <= ' ')
        return 0;
    switch (c) {
    case U'Ä':
    case U'ä':
        return U'A';
    case U'Ö':
    case U'ö':
        return U'O';
    case U'Ü':
    case U'ü':
        return U'U';
    default:
        // Anything else stands for itself: "3D" is filed under 3, and é gets a heading apart from
        // E.
        return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    }
}

std::string Utf8(char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); }

}   // namespace

void CollectLinks(std::vector<std::string>& aStrings, const std::string& aMask, const std::string& aExcludeName,
                  bool aFullURL, bool aSort)
{
    ScanHtmlFiles(aStrings, aMask, aExcludeName, aFullURL, false, aSort);
}

void CollectAnchors(std::vector<std::string>& aStrings, const std::string& aFileName, bool aSort)
{
    ScanHtmlFiles(aStrings, aFileName, {}, false, true, aSort);
}

void SortHelpStrings(std::vector<std::string>& aStrings)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Entries that compare equal keep the order in which they were collected, because the sort is
    // stable.
    std::stable_sort(aStrings.begin(), aStrings.end(), [&](const std::string& a, const std::string& b) {
        return collator.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    });
}

std::string IndexPageHtml(const std::vector<std::string>& aList, const std::string& aTitle, int aFontSize,
                          const std::string& aBackground)
{
    struct TGroup {
        char32_t Letter;
        std::vector<size_t> Entries;
    };
    // One group per letter, in the order the letters first occur, however the list is sorted.
    std::vector<TGroup> groups;
    // Maps a letter to its position in the group list. Positions stay valid while that list grows,
    // which pointers to its elements would not.
    std::map<char32_t, size_t> groupOf;
    std::vector<size_t> beforeFirst;
    for (size_t i = 0; i < aList.size(); ++i) {
        const char32_t letter = IndexLetter(aList[i]);
        if (letter != 0) {
            // The size is the position the new group is about to take. A known letter keeps its
            // old position: for Apple, Bar, avocado the positions are 0, 1 and 0.
            const auto [it, added] = groupOf.emplace(letter, groups.size());
            if (added)
                groups.push_back({letter, {}});
            groups[it->second].Entries.push_back(i);
        } else if (groups.empty())
            beforeFirst.push_back(i);
        else
            groups.back().Entries.push_back(i);
    }
    // Put in front in their own order. With no group at all there is no heading to put them under,
    // and the page has no links.
    if (!groups.empty())
        groups.front().Entries.insert(groups.front().Entries.begin(), beforeFirst.begin(), beforeFirst.end());

    std::ostringstream page;
    page << "<html>\n<head>\n  <title>" << TextToHtml(aTitle, false) << "</title>\n</head>\n";
    page << "<body background=\"" << TextToHtml(aBackground, false) << "\" nosave>\n";
    page << "<font face=\"Arial,Helvetica\"><font size=" << aFontSize << ">\n";
    // The letter's code point in decimal names the jump target, so A links to "#65" and its
    // heading below carries the name "65". This keeps the names plain ASCII for umlauts and other
    // scripts too.
    for (const TGroup& g : groups)
        page << "<a href=\"#" << uint32_t(g.Letter) << "\">" << TextToHtml(Utf8(g.Letter), false)
             << "</a>&nbsp;&nbsp;&nbsp;\n";
    page << "<br><br><hr WIDTH=\"100%\">\n";
    for (const TGroup& g : groups) {
        page << "<br><br><br><a NAME=\"" << uint32_t(g.Letter) << "\"></a><b>" << TextToHtml(Utf8(g.Letter), false)
             << "</b><br>\n";
        for (const size_t i : g.Entries) {
            // An entry without the separator has no target and gives no line.
            const size_t sep = aList[i].find(LinkSeparator);
            if (sep != std::string::npos)
                page << "<br><a href=\"" << TextToHtml(aList[i].substr(sep + 1), false) << "\">"
                     << TextToHtml(aList[i].substr(0, sep), false) << "</a>\n";
        }
    }
    page << "</font></font>\n";
    // The blank lines give the last groups room to scroll to the top of the window when their
    // letter is clicked.
    for (int i = 0; i < 100; ++i)
        page << "<br>\n";
    page << "</body>\n</html>\n";
    return page.str();
}
