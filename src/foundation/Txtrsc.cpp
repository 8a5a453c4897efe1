/*
 * Reads a language file or a block of text in memory into a list of keys with one text each, and
 * answers lookups by position or by key. Load empties the table and passes the raw bytes with
 * their charset to Parse, which splits them into lines and stores the decoded parts as UTF-8. The
 * table holds only the texts of the current language, so a change of language parses the source
 * again. The vectors keys and texts run in parallel and firstIndex holds positions into both, so
 * the three must change together.
 */
#include "foundation/Txtrsc.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {
// Windows-1252 0x80 .. 0x9F; the five unassigned codes keep their C1 control value.
constexpr char32_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 0x80 to 0x9F the byte value already is the code point; inside, 0x80 gives 0x20AC.
char32_t Cp1252ToUnicode(unsigned char c) { return c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : char32_t(c); }

std::u32string DecodeCp1252(std::string_view aBytes)
{
    std::u32string s;
    s.reserve(aBytes.size());
    for (const char c : aBytes)
        s.push_back(Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return s;
}

std::u32string DecodeUtf8(std::string_view aBytes)
{
    return QString::fromUtf8(aBytes.data(), qsizetype(aBytes.size())).toStdU32String();
}

// Code points below 0x80 take one byte, the others two to four. For example, 0xE4 becomes 0xC3
// (0xC0 | 3) followed by 0xA4 (0x80 | 0x24).
std::string EncodeUtf8(std::u32string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (const char32_t c : s) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {   // only a block held in memory reaches beyond the basic plane
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// \n, \t and \NNN over the text as it was before any replacement; other backslashes stay.
std::u32string ReplaceEscapes(const std::u32string& s)
{
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == U'\\' && i + 1 < s.size()) {
            const char32_t next = s[i + 1];
            if (next == U'n') {
                out += U"\r\n";
                i += 2;
                continue;
            }
            if (next == U't') {
                out += U'\t';
                i += 2;
                continue;
            }
            // All three digits must be present, otherwise the backslash is copied as it stands.
            // "\065" gives 65, an "A"; "\299" gives 299 % 256 = 43, a "+".
            if (next >= U'0' && next <= U'2' && i + 3 < s.size() && IsDigit(s[i + 2]) && IsDigit(s[i + 3])) {
                const int code = int(next - U'0') * 100 + int(s[i + 2] - U'0') * 10 + int(s[i + 3] - U'0');
                // The code goes through the Windows-1252 table even when the text came from a
                // UTF-8 block, so "\128" gives 0x20AC in both cases.
                out += Cp1252ToUnicode(static_cast<unsigned char>(code % 256));
                i += 4;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

std::string_view TrimBlanksAndTabs(std::string_view s)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters in a key
// stay intact.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string FoldCase(std::string_view s)
{
    std::string folded(s);
    std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
    return folded;
}

bool StartsWithNoCase(std::string_view s, std::string_view aPrefix)
{
    return s.size() >= aPrefix.size() && FoldCase(s.substr(0, aPrefix.size())) == FoldCase(aPrefix);
}

// The trimmed lines of a file; lines end in CR LF, LF or CR.
class TLineReader {
public:
    explicit TLineReader(std::string aContent) : data(std::move(aContent)) {}

    bool Next(std::string& aLine)
    {
        if (pos >= data.size())
            return false;
        size_t end = data.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = data.size();
        aLine = TrimBlanksAndTabs(std::string_view(data).substr(pos, end - pos));
        pos = end;
        // CR LF is skipped as one line end; taken singly, it would yield an extra empty line.
        if (pos < data.size())
            pos += data.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
        return true;
    }

private:
    std::string data;
    size_t pos = 0;
};

std::string MissingText(const std::string& aWhat) { return "?(" + aWhat + ")"; }
}   // namespace

TTxtRsc::TTxtRsc(int aLanguage, const std::string& aFileName)
{
    // The fields are set directly so that one Load sees both; SetLanguage and SetFileName would
    // each start a load while languageCount is 0.
    this->language = aLanguage;
    this->fileName = aFileName;
    Load();
}

void TTxtRsc::SetFileName(const std::string& aValue)
{
    // Compared before the assignment below, which would otherwise hide the change.
    const bool reload = aValue != fileName || languageCount == 0;
    fileName = aValue;
    // Load prefers the block to the file, so a new name takes effect only once the block is gone.
    // An empty name keeps the block.
    if (!aValue.empty())
        block.clear();
    if (reload)
        Load();
}

void TTxtRsc::SetLanguage(int aValue)
{
    const bool reload = aValue != language || languageCount == 0;
    language = aValue;
    if (reload)
        Load();
}

// Leaves fileName, language and block alone, because Load calls this first and then reads from
// them.
void TTxtRsc::Clear()
{
    keys.clear();
    texts.clear();
    firstIndex.clear();
    version.clear();
    languageCount = 0;
}

void TTxtRsc::LoadFromText(std::string aText)
{
    fileName.clear();
    block = std::move(aText);
    Load();
}

void TTxtRsc::Load()
{
    Clear();
    if (!block.empty()) {
        Parse(block, TCharset::Utf8);
        return;
    }
    if (fileName.empty())
        return;
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return;
    Parse(std::string(std::istreambuf_iterator<char>(file), {}), TCharset::Cp1252);
}

void TTxtRsc::Parse(std::string aContent, TCharset aCharset)
{
    const auto decode = [aCharset](std::string_view aBytes) {
        return aCharset == TCharset::Utf8 ? DecodeUtf8(aBytes) : DecodeCp1252(aBytes);
    };
    TLineReader reader(std::move(aContent));

    int fewestTexts = INT_MAX;
    std::string current, line;
    const auto isHash = [](const std::string& s) { return !s.empty() && s[0] == '#'; };
    // Reads up to the next line beginning with "#", which becomes the current line.
    const auto readBlock = [&](auto&& aOnLine) {
        // Stays empty when the input ends before another "#" line, which lets the main loop run
        // into its end.
        current.clear();
        while (reader.Next(line)) {
            if (isHash(line)) {
                current = line;
                return;
            }
            aOnLine(line);
        }
    };
    for (;;) {
        // Skips lines until one begins with "#". A line left here by readBlock is handled without
        // reading on, so no key is lost between blocks.
        if (!isHash(current)) {
            if (!reader.Next(current))
                break;
            continue;
        }
        // Tested ahead of the key case, since this line also begins with "#" and would be stored
        // as a key.
        if (current.size() > 8 && StartsWithNoCase(current, "##VERSION")) {
            version = reader.Next(line) ? EncodeUtf8(decode(line)) : "0.0";
            current.clear();
            continue;
        }
        // The name must end there or be followed by a blank or control character: "#REM old" is a
        // remark, "#REMOTE" is a key.
        if (StartsWithNoCase(current, "#REM") &&
            (current.size() == 4 || static_cast<unsigned char>(current[4]) <= ' ')) {
            readBlock([](const std::string&) {});
            continue;
        }
        const std::string key = EncodeUtf8(decode(std::string_view(current).substr(1)));
        int count = 0;
        std::u32string kept;
        bool haveKept = false;
        readBlock([&](const std::string& aText) {
            if (aText.empty())
                return;
            // A key with too few texts gets no entry: in language 1, a key with a single text is
            // left out, yet its count of 1 still enters fewestTexts.
            if (count == language) {
                kept = ReplaceEscapes(decode(aText));
                haveKept = true;
            }
            ++count;
        });
        if (count > 0)
            fewestTexts = std::min(fewestTexts, count);
        if (!haveKept)
            continue;
        TTextObject object;
        // Such an entry keeps its place and index but stores no text; the lookups answer it like a
        // missing one.
        object.Untranslated = kept.size() > 1 && kept[0] == U'{' && IsDigit(kept[1]);
        if (!object.Untranslated)
            object.Text = EncodeUtf8(kept);
        // Must run before the push_back, while keys.size() is still the new entry's position. A
        // repeated key leaves the first position in place.
        firstIndex.try_emplace(FoldCase(key), keys.size());
        keys.push_back(key);
        texts.push_back(std::move(object));
    }
    // The smallest number of texts found for a key that has some. Zero means nothing was loaded
    // and makes the setters try again.
    languageCount = fewestTexts == INT_MAX ? 0 : fewestTexts;
}

std::string TTxtRsc::GetName(int aIndex) const
{
    if (aIndex < 1 || aIndex > GetCount())
        return MissingText(std::to_string(aIndex));
    return keys[aIndex - 1];
}

std::string TTxtRsc::GetTextByIndex(int aIndex) const
{
    if (aIndex < 1 || aIndex > GetCount() || texts[aIndex - 1].Untranslated)
        return MissingText(std::to_string(aIndex));
    return texts[aIndex - 1].Text;
}

std::string TTxtRsc::GetText(const std::string& aKey) const
{
    const auto found = firstIndex.find(FoldCase(aKey));
    if (found == firstIndex.end() || texts[found->second].Untranslated)
        return MissingText(aKey);
    return texts[found->second].Text;
}

std::string TranslateText(const TTxtRscAbstract& aTable, const std::string& aText)
{
    if (aText.empty() || aText[0] != '#')
        return aText;
    std::string key = aText.substr(1);
    // With "#&Open" the lookup asks for "Open"; if that fails, the caller gets "#&Open" back with
    // its mark.
    key.erase(std::remove(key.begin(), key.end(), '&'), key.end());
    const std::string found = aTable.GetText(key);
    return !found.empty() && found[0] != '?' ? found : aText;
}
