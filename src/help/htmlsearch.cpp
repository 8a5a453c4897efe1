#include "help/htmlsearch.h"

#include "help/HtmlHelpBrowserTools.h"
#include "help/HtmlUmlCvt.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr size_t BlockSize = 4096;

// The German letters that are word characters beside the ASCII ones, and how the index spells them.
struct TUmlaut {
    std::string_view Text;
    std::string_view Expanded;
};
constexpr TUmlaut Umlauts[] = {{"Ä", "Ae"}, {"ä", "ae"}, {"Ö", "Oe"}, {"ö", "oe"},
                               {"Ü", "Ue"}, {"ü", "ue"}, {"ß", "ss"}};

bool AsciiWordChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '&' || c == '-' ||
           c == ';';
}

bool AsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The number of bytes of the UTF-8 character whose first byte is c.
size_t Utf8Length(unsigned char c) { return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }

size_t CodePointCount(const std::string& aText)
{
    return size_t(std::count_if(aText.begin(), aText.end(),
                                [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string ExpandUmlauts(const std::string& aWord)
{
    std::string result;
    for (size_t i = 0; i < aWord.size();) {
        const auto u = std::find_if(std::begin(Umlauts), std::end(Umlauts),
                                    [&](const TUmlaut& x) { return aWord.compare(i, x.Text.size(), x.Text) == 0; });
        if (u != std::end(Umlauts)) {
            result += u->Expanded;
            i += u->Text.size();
        } else
            result += aWord[i++];
    }
    return result;
}

std::string FormatIndexWord(const std::string& aKey)
{
    std::string word = aKey;
    for (size_t i = 1; i < word.size(); ++i)
        if (word[i] >= 'A' && word[i] <= 'Z')
            word[i] = char(word[i] - 'A' + 'a');
    return word;
}

}   // namespace

std::string IndexWordKey(const std::string& aWord)
{
    std::string key = ExpandUmlauts(aWord);
    for (char& c : key) {
        const unsigned char u = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        c = u <= ' ' ? '!' : u > 'Z' ? 'Z' : char(u);
    }
    return key;
}

// Reads the words of one page: tags are skipped, only words inside the body count, and runs of
// blanks, control characters and characters that are not word characters separate words.
class THTMLSearchIndex::TPageReader {
public:
    TPageReader(std::string aBytes, THTMLSearchIndex& aIndex) : bytes(std::move(aBytes)), index(aIndex) {}

    // The next word of the body, decoded, with the offset of its first byte; false at the end.
    bool ReadWord(std::string& aWord, int64_t& aOffset)
    {
        aWord.clear();
        std::string c;
        while (aWord.empty()) {
            do
                c = ReadWordChar();
            while (c == " ");
            if (c.empty())
                return false;
            aOffset = int64_t(pos - c.size());
            for (; !c.empty() && c != " "; c = ReadWordChar())
                if (inBody)
                    aWord += c;
        }
        aWord = HtmlToText(aWord);
        return true;
    }

private:
    // The next byte, control bytes as blanks, a blank after a blank skipped; -1 at the end or once
    // the build is cancelled.
    int ReadChar()
    {
        for (;;) {
            if (pos >= bytes.size() || index.cancelled)
                return -1;
            if (pos % BlockSize == 0 &&
                !index.Report(index.done += int64_t(std::min(BlockSize, bytes.size() - pos)), -1))
                return -1;
            const unsigned char c = static_cast<unsigned char>(bytes[pos++]);
            const int result = c < ' ' ? ' ' : c;
            if (result == ' ' && previousBlank)
                continue;
            previousBlank = result == ' ';
            return result;
        }
    }

    // The next character outside tags, a tag standing for a blank (so "<td>one</td><td>two" gives two
    // words and a word's offset is that of its own first letter); a "<BODY" or "</BODY" tag (any
    // letter case) moves in or out of the body.
    int ReadTextChar()
    {
        int c = ReadChar();
        if (c != '<')
            return c;
        std::string tag;
        for (; c != -1 && c != '>'; c = ReadChar())
            if (tag.size() < 6)
                tag += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (tag.compare(0, 5, "<BODY") == 0)
            inBody = true;
        else if (tag == "</BODY")
            inBody = false;
        return c == -1 ? -1 : ' ';
    }

    // The next character as UTF-8: a word character as it is, any other as a blank; empty at the end.
    std::string ReadWordChar()
    {
        const int c = ReadTextChar();
        if (c == -1)
            return {};
        if (c < 0x80)
            return AsciiWordChar(static_cast<unsigned char>(c)) ? std::string(1, char(c)) : " ";
        std::string ch(1, char(c));
        for (size_t n = Utf8Length(static_cast<unsigned char>(c)); ch.size() < n;) {
            const int next = ReadChar();
            if (next == -1)
                return {};
            ch += char(next);
        }
        const bool umlaut =
            std::any_of(std::begin(Umlauts), std::end(Umlauts), [&](const TUmlaut& u) { return u.Text == ch; });
        return umlaut ? ch : " ";
    }

    std::string bytes;
    THTMLSearchIndex& index;
    size_t pos = 0;
    bool previousBlank = false;
    bool inBody = false;
};

THTMLSearchIndex::THTMLSearchIndex(const std::string& aMask, const std::string& aExcludeFile,
                                   const std::string& aCaption, TProgressSink* aSink)
    : caption(aCaption), sink(aSink)
{
    std::vector<std::string> files;
    for (const std::string& file : FilesMatching(aMask))
        if (file != aExcludeFile) {
            files.push_back(file);
            std::error_code error;
            const auto size = std::filesystem::file_size(file, error);
            total += error ? 0 : int64_t(size);
        }
    for (const std::string& file : files) {
        if (cancelled)
            break;
        std::ifstream in(file, std::ios::binary);
        if (!in)
            continue;
        TPageReader reader(std::string(std::istreambuf_iterator<char>(in), {}), *this);
        IndexFile(reader, std::filesystem::path(file).filename().string());
    }
    // Listing the words is the second half of the work.
    const size_t count = words.size();
    size_t passed = 0;
    for (auto it = words.begin(); it != words.end() && !cancelled; ++it)
        if (++passed % 256 == 0 || passed == count)
            Report(done, int(std::lround(double(passed) / double(count) * 50 + 50)));
}

bool THTMLSearchIndex::Report(int64_t aPosition, int aPercent)
{
    if (cancelled)
        return false;
    const int percent = aPercent >= 0 ? aPercent
                        : total > 0   ? int(std::lround(double(aPosition) / double(total) * 50))
                                      : 0;
    if (sink && !sink->Report({caption, aPosition, std::min(percent, 100)}))
        cancelled = true;
    return !cancelled;
}

void THTMLSearchIndex::IndexFile(TPageReader& aReader, const std::string& aPage)
{
    std::string word;
    int64_t offset = 0;
    while (aReader.ReadWord(word, offset)) {
        std::istringstream parts(word);
        for (std::string part; parts >> part;)
            AddIndexWord(part, aPage, offset);
    }
}

void THTMLSearchIndex::AddIndexWord(const std::string& aWord, const std::string& aPage, int64_t aOffset)
{
    // The first letter is judged with the umlauts written out, so German words that begin
    // with one (Ärger, Übersicht) are found too.
    if (CodePointCount(aWord) < 2 || !AsciiLetter(ExpandUmlauts(aWord)[0]))
        return;
    std::vector<TPageHit>& pages = words[IndexWordKey(aWord)];
    if (std::none_of(pages.begin(), pages.end(), [&](const TPageHit& h) { return h.Page == aPage; }))
        pages.push_back({aPage, aOffset});
}

std::vector<std::string> THTMLSearchIndex::GetWords() const
{
    std::vector<std::string> list;
    list.reserve(words.size());
    for (const auto& w : words)
        list.push_back(FormatIndexWord(w.first));
    return list;
}

std::vector<THTMLSearchIndex::TPageHit> THTMLSearchIndex::GetPages(const std::string& aWord) const
{
    const auto found = words.find(IndexWordKey(aWord));
    return found != words.end() ? found->second : std::vector<TPageHit>();
}

std::vector<THTMLSearchIndex::TPageHit> THTMLSearchIndex::GetPhrasePages(const std::string& aText) const
{
    std::istringstream parts(aText);
    std::vector<std::string> phrase{std::istream_iterator<std::string>(parts), std::istream_iterator<std::string>()};
    if (phrase.empty())
        return {};
    std::vector<TPageHit> pages = GetPages(phrase.front());
    for (auto word = phrase.begin() + 1; word != phrase.end() && !pages.empty(); ++word) {
        const std::vector<TPageHit> holding = GetPages(*word);
        std::erase_if(pages, [&](const TPageHit& aPage) {
            return std::none_of(holding.begin(), holding.end(),
                                [&](const TPageHit& aHit) { return aHit.Page == aPage.Page; });
        });
    }
    return pages;
}

int64_t THTMLSearchIndex::GetWordPosition(const std::string& aWord, const std::string& aPage) const
{
    for (const TPageHit& hit : GetPages(aWord))
        if (hit.Page == aPage)
            return hit.Offset;
    return 0;
}

int THTMLSearchIndex::NearestWord(const std::string& aText) const
{
    if (words.empty())
        return -1;
    const auto after = words.lower_bound(IndexWordKey(aText));
    return after == words.end() ? int(words.size()) - 1 : int(std::distance(words.begin(), after));
}
