/*
 * Parses ini text into ordered sections and values, edits them in memory, and serves typed reads
 * from them. Sections and values live in vectors, each with an index from a case-folded name to a
 * position, so whatever removes an entry must rebuild the index. TIniFile stats its file on each
 * read and parses it again when the stamp differs. The typed reads go through ReadString, which
 * the concrete reader supplies. EncodeIniValue and DecodeIniValue are inverses, so values with
 * line breaks or outer blanks survive the trimming in Parse.
 */
#include "platform/IniFile.h"
#include "platform/TextToInt.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view Blanks = " \t\r\n\v\f";

// Returns a view into the caller's text, so that text must outlive the result. For "  a b " the
// first kept position is 2 and the last is 4, giving 3 characters, "a b".
std::string_view Trim(std::string_view aText)
{
    const auto first = aText.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return aText.substr(first, aText.find_last_not_of(Blanks) - first + 1);
}

bool IsBlank(char c) { return Blanks.find(c) != std::string_view::npos; }

// Closes a file descriptor on every path out.
struct TFd {
    int fd;
    ~TFd()
    {
        // A failed open leaves -1 here, which must not be closed.
        if (fd >= 0)
            ::close(fd);
    }
};

}   // namespace

// Builds the lookup key under which names differing only in case meet. Every index insertion and
// search here goes through it, so changing the folding changes which names count as duplicates.
std::string IniNameKey(std::string_view aName)
{
    const bool ascii = std::all_of(aName.begin(), aName.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(QByteArrayView(aName.data(), qsizetype(aName.size())));
        if (!decoder.hasError())
            return text.toCaseFolded().toStdString();
    }
    // ASCII, or bytes that are no UTF-8: only the ASCII letters fold.
    std::string key(aName);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return key;
}

std::string EncodeIniValue(std::string_view aValue)
{
    // A value that already has outer quotes is quoted again, since decoding would otherwise strip
    // quotes that belong to it.
    const bool quoted = aValue.size() >= 2 && aValue.front() == '"' && aValue.back() == '"';
    // The explicit length 3 keeps the zero byte in the search set; as a plain C string the set
    // would end before it.
    const bool needsQuotes = quoted || aValue.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos ||
                             (!aValue.empty() && (IsBlank(aValue.front()) || IsBlank(aValue.back())));
    if (!needsQuotes)
        return std::string(aValue);
    std::string text = "\"";
    for (const char c : aValue) {
        switch (c) {
        case '\\':
            text += "\\\\";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\0':
            text += "\\0";
            break;
        case '"':
            text += "\\\"";
            break;
        default:
            text += c;
        }
    }
    return text + '"';
}

// Text without a quote at both ends is returned as it stands, backslashes included, which matches
// how EncodeIniValue leaves plain values alone.
std::string DecodeIniValue(std::string_view aText)
{
    if (aText.size() < 2 || aText.front() != '"' || aText.back() != '"')
        return std::string(aText);
    aText = aText.substr(1, aText.size() - 2);
    std::string value;
    value.reserve(aText.size());
    for (std::size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] == '\\' && i + 1 < aText.size()) {
            const char next = aText[i + 1];
            // The two strings are parallel: the position of the escape letter in the first selects
            // the character in the second. For \n the hit is at position 2, which gives a line
            // feed, and the extra step of i skips the letter. An unknown escape, or a backslash at
            // the end, keeps its backslash.
            const char* known = "\\rn0\"";
            const char* decoded = "\\\r\n\0\"";
            if (const char* hit = std::char_traits<char>::find(known, 5, next)) {
                value += decoded[hit - known];
                ++i;
                continue;
            }
        }
        value += aText[i];
    }
    return value;
}

// A line break would split the header line, and a ']' would end the name early, because Parse
// stops at the first one.
bool IniSectionNameFits(std::string_view aSection)
{
    return aSection.find_first_of(std::string_view("\r\n\0]", 4)) == std::string_view::npos;
}

// A leading '[' or ';' would make Parse take the line for a header or a comment, and an '=' would
// move the split between name and value.
bool IniIdentFits(std::string_view aIdent)
{
    return !aIdent.starts_with('[') && !aIdent.starts_with(';') &&
           aIdent.find_first_of(std::string_view("\r\n\0=", 4)) == std::string_view::npos;
}

// The pointer leads into Values, so adding or deleting values in this section can invalidate it.
const TIniValue* TIniSection::Find(std::string_view aIdent) const
{
    const auto it = index.find(IniNameKey(Trim(aIdent)));
    return it == index.end() ? nullptr : &Values[it->second];
}

// Reads line by line and skips what it can't use. On duplicates the first one wins: a repeated
// section is dropped with all its values, and a repeated name keeps its first value.
TIniContents TIniContents::Parse(std::string_view aText)
{
    if (aText.starts_with("\xEF\xBB\xBF"))
        aText.remove_prefix(3);
    TIniContents contents;
    // Null outside sections and in repeated ones; otherwise the newest section, which stays
    // in place until the next AddSection.
    TIniSection* current = nullptr;
    while (!aText.empty()) {
        const auto end = aText.find('\n');
        const std::string_view line = Trim(aText.substr(0, end));
        // The last line may lack a line feed; then the whole rest is consumed, which ends the
        // loop.
        aText.remove_prefix(end == std::string_view::npos ? aText.size() : end + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos)
                continue;
            const std::string name(Trim(line.substr(1, close - 1)));
            current = contents.FindSection(name) ? nullptr : &contents.AddSection(name);
            continue;
        }
        // Only the first '=' splits, so "a=b=c" gives the name "a" and the value "b=c".
        const auto equals = line.find('=');
        if (!current || equals == std::string_view::npos)
            continue;
        const std::string ident(Trim(line.substr(0, equals)));
        // The Find test has to come first, because AddValue overwrites the value of a name it
        // already holds.
        if (!ident.empty() && !current->Find(ident))
            AddValue(*current, ident, DecodeIniValue(Trim(line.substr(equals + 1))));
    }
    return contents;
}

const TIniSection* TIniContents::FindSection(std::string_view aSection) const
{
    const auto it = index.find(IniNameKey(Trim(aSection)));
    return it == index.end() ? nullptr : &sections[it->second];
}

// Null means there is no such value; a value stored as empty gives a pointer to an empty string.
const std::string* TIniContents::FindValue(std::string_view aSection, std::string_view aIdent) const
{
    const TIniSection* s = FindSection(aSection);
    const TIniValue* v = s ? s->Find(aIdent) : nullptr;
    return v ? &v->Value : nullptr;
}

// Returns the existing section, with its first spelling, or appends a new one. Appending may move
// the vector, so references from earlier calls must not be kept across this one.
TIniSection& TIniContents::AddSection(const std::string& aSection)
{
    const auto [it, added] = index.try_emplace(IniNameKey(aSection), sections.size());
    if (added)
        sections.emplace_back().Name = aSection;
    return sections[it->second];
}

// An existing name keeps its place and spelling and only its value changes.
void TIniContents::AddValue(TIniSection& aSection, const std::string& aIdent, const std::string& aValue)
{
    const auto [it, added] = aSection.index.try_emplace(IniNameKey(aIdent), aSection.Values.size());
    if (added)
        aSection.Values.push_back({aIdent, aValue});
    else
        aSection.Values[it->second].Value = aValue;
}

void TIniContents::SetValue(const std::string& aSection, const std::string& aIdent, const std::string& aValue)
{
    AddValue(AddSection(aSection), aIdent, aValue);
}

// Deleting the last value removes the section too. Unknown names change nothing.
void TIniContents::DeleteKey(std::string_view aSection, std::string_view aIdent)
{
    const auto s = index.find(IniNameKey(aSection));
    if (s == index.end())
        return;
    TIniSection& target = sections[s->second];
    const auto v = target.index.find(IniNameKey(aIdent));
    if (v == target.index.end())
        return;
    target.Values.erase(target.Values.begin() + std::ptrdiff_t(v->second));
    if (target.Values.empty()) {
        RemoveSection(s->second);
        return;
    }
    // Values behind the erased one have moved down: after deleting the second of three, the third
    // goes from position 2 to 1, so the old index would point wrongly.
    target.index.clear();
    for (std::size_t i = 0; i < target.Values.size(); ++i)
        target.index.emplace(IniNameKey(target.Values[i].Name), i);
}

void TIniContents::EraseSection(std::string_view aSection)
{
    const auto s = index.find(IniNameKey(aSection));
    if (s != index.end())
        RemoveSection(s->second);
}

// The keys must already be in the form IniNameKey gives. All matches go in one pass, with a single
// index rebuild at the end.
void TIniContents::EraseSections(const std::unordered_set<std::string>& aKeys)
{
    const std::size_t before = sections.size();
    std::erase_if(sections, [&](const TIniSection& s) { return aKeys.contains(IniNameKey(s.Name)); });
    if (sections.size() != before)
        Reindex();
}

// The position is passed by value because Reindex clears the map entry it came from.
void TIniContents::RemoveSection(std::size_t aPosition)
{
    sections.erase(sections.begin() + std::ptrdiff_t(aPosition));
    Reindex();
}

void TIniContents::Reindex()
{
    index.clear();
    for (std::size_t i = 0; i < sections.size(); ++i)
        index.emplace(IniNameKey(sections[i].Name), i);
}

int TCustomIniReader::ReadInteger(const std::string& aSection, const std::string& aIdent, int aDefaultValue) const
{
    return TextToInt(ReadString(aSection, aIdent, {})).value_or(aDefaultValue);
}

bool TCustomIniReader::ReadBool(const std::string& aSection, const std::string& aIdent, bool aDefaultValue) const
{
    return ReadInteger(aSection, aIdent, aDefaultValue ? 1 : 0) != 0;
}

// The whole text must be a number with a decimal point, whatever the locale. "1.5" is read, while
// "1.5x", "1,5", "+1.5" and out-of-range numbers give the default.
double TCustomIniReader::ReadFloat(const std::string& aSection, const std::string& aIdent, double aDefaultValue) const
{
    const std::string text = ReadString(aSection, aIdent, {});
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return text.empty() || error != std::errc() || stop != end ? aDefaultValue : value;
}

bool TCustomIniReader::ValueExists(const std::string& aSection, const std::string& aIdent) const
{
    // No stored value can equal both defaults.
    return ReadString(aSection, aIdent, "?") != "?" || ReadString(aSection, aIdent, "_") != "_";
}

// A section with a header but no values counts as absent.
bool TCustomIniReader::SectionExists(const std::string& aSection) const { return !ReadSection(aSection).empty(); }

void TCustomIniFile::WriteInteger(const std::string& aSection, const std::string& aIdent, int aValue)
{
    WriteString(aSection, aIdent, std::to_string(aValue));
}

void TCustomIniFile::WriteBool(const std::string& aSection, const std::string& aIdent, bool aValue)
{
    WriteString(aSection, aIdent, aValue ? "1" : "0");
}

// Inode and device reveal a file replaced under the same name, and the change time reveals an edit
// whose modification time was set back.
bool TIniFile::TFileStamp::operator==(const TFileStamp& aOther) const
{
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return Exists == aOther.Exists && Device == aOther.Device && Inode == aOther.Inode && Size == aOther.Size &&
           same(Modified, aOther.Modified) && same(Changed, aOther.Changed);
}

TIniFile::TIniFile(const std::string& aFileName) : TCustomIniReader(aFileName) {}

// Returns the cached contents while the stamp matches. A later call may refill the same object, so
// pointers into it must not be kept across calls. A file that can't be opened or read, or isn't
// regular, yields empty contents.
const TIniContents& TIniFile::Contents() const
{
    const auto stampOf = [](const struct stat& st) {
        return TFileStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    };
    struct stat st {};
    const TFileStamp now = ::stat(FileName().c_str(), &st) == 0 ? stampOf(st) : TFileStamp{};
    if (parsed && now == stamp)
        return contents;

    // The stamp kept is the one of the file actually read, so a change during the read
    // shows at the next call.
    parsed = true;
    stamp = now;
    contents = {};
    ++generation;
    // O_NONBLOCK keeps the open from waiting on a named pipe, which the regular-file test then
    // turns away.
    const TFd file{::open(FileName().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return contents;
    stamp = stampOf(st);
    std::string text(std::size_t(st.st_size), '\0');
    std::size_t size = 0;
    for (;;) {
        // Room is needed even when the expected size is filled, since a read of zero bytes would
        // look like the end. A 100-byte file fills the buffer, which grows to 4196; the next read
        // returns 0 and the text is cut back to 100.
        if (size == text.size())
            text.resize(size + 4096);
        const ssize_t n = ::read(file.fd, text.data() + size, text.size() - size);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return contents;
        size += std::size_t(n);
    }
    text.resize(size);
    contents = TIniContents::Parse(text);
    return contents;
}

std::string TIniFile::ReadString(const std::string& aSection, const std::string& aIdent,
                                 const std::string& aDefaultValue) const
{
    const std::string* value = Contents().FindValue(aSection, aIdent);
    return value ? *value : aDefaultValue;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& aSection) const
{
    std::vector<std::string> idents;
    if (const TIniSection* s = Contents().FindSection(aSection))
        for (const TIniValue& v : s->Values)
            idents.push_back(v.Name);
    return idents;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::vector<std::string> names;
    for (const TIniSection& s : Contents().Sections())
        names.push_back(s.Name);
    return names;
}

// Values appear decoded, so these lines can differ from the text in the file.
std::vector<std::string> TIniFile::ReadSectionValues(const std::string& aSection) const
{
    std::vector<std::string> lines;
    if (const TIniSection* s = Contents().FindSection(aSection))
        for (const TIniValue& v : s->Values)
            lines.push_back(v.Name + "=" + v.Value);
    return lines;
}
