#include "cdtools/CddbHttpInfo.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace {

constexpr int FramesPerSecond = 75;
constexpr int MaxDiscTracks = 99;
constexpr int MaxCategoryLength = 20;
constexpr std::string_view TrackTitlePrefix = "TTITLE";

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trimmed(std::string_view aText)
{
    while (!aText.empty() && IsBlank(aText.front()))
        aText.remove_prefix(1);
    while (!aText.empty() && IsBlank(aText.back()))
        aText.remove_suffix(1);
    return aText;
}

std::string UpperAscii(std::string_view aText)
{
    std::string upper(aText);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return upper;
}

// A whole text as a non-negative decimal number; -1 when it is none or does not fit.
int DecimalValue(std::string_view aText)
{
    int value = -1;
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), value);
    if (aText.empty() || aText.front() == '-' || error != std::errc() || end != aText.data() + aText.size())
        return -1;
    return value;
}

// Valid UTF-8 text trimmed and cut to a field of the entry, with no blank left at the cut.
std::string Fitted(std::string_view aText)
{
    aText = Trimmed(aText);
    int seen = 0;
    for (size_t i = 0; i < aText.size(); ++i) {
        if ((static_cast<unsigned char>(aText[i]) & 0xC0) != 0x80 && seen++ == TCDDBhttpInfo::MaxText) {
            aText = Trimmed(aText.substr(0, i));
            break;
        }
    }
    return std::string(aText);
}

std::string Percent(const std::string& aText)
{
    return QUrl::toPercentEncoding(QString::fromStdString(aText)).toStdString();
}

// The text lines of a reply as received: split like the document, only the line ends removed.
std::vector<std::string_view> RawLines(std::string_view aText)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < aText.size()) {
        size_t end = aText.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = aText.size();
        lines.push_back(aText.substr(start, end - start));
        start = end + (aText.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// A line as the document keeps it: every control character a blank, trimmed.
std::string DocumentLine(std::string_view aRaw)
{
    std::string line(aRaw);
    std::replace_if(line.begin(), line.end(), IsBlank, ' ');
    return std::string(Trimmed(line));
}

// A value as the protocol escapes it (\n, \t a blank in a one-line field, \\ a backslash), with
// every control character a blank, fitted to its field.
std::string FieldValue(std::string_view aJoined)
{
    std::string value;
    for (size_t i = 0; i < aJoined.size(); ++i) {
        char c = aJoined[i];
        if (c == '\\' && i + 1 < aJoined.size() &&
            std::string_view("nt\\").find(aJoined[i + 1]) != std::string_view::npos)
            c = aJoined[++i] == '\\' ? '\\' : ' ';
        value += IsBlank(c) ? ' ' : c;
    }
    return Fitted(value);
}

// The track index of a "TTITLEn" key, n written as the protocol writes it (0..99); -1 otherwise.
int TrackTitleIndex(std::string_view aKey)
{
    if (!aKey.starts_with(TrackTitlePrefix))
        return -1;
    const std::string_view number = aKey.substr(TrackTitlePrefix.size());
    if (number.size() > 1 && number.front() == '0')
        return -1;
    const int n = DecimalValue(number);
    return n < TCDDBhttpInfo::MaxTracks ? n : -1;
}

// The status code of a reply's first document line; -1 when it has none.
int CddbStatusCode(const std::vector<std::string>& aDocument)
{
    if (aDocument.empty())
        return -1;
    const size_t blank = aDocument.front().find(' ');
    return blank == std::string::npos ? -1 : DecimalValue(std::string_view(aDocument.front()).substr(0, blank));
}

bool IsMultiLine(int aCode) { return aCode == 210 || aCode == 211; }

bool Terminated(std::span<const std::string> aLines)
{
    return std::any_of(aLines.begin(), aLines.end(), [](const std::string& l) { return l == "."; });
}

}   // namespace

void TCDDBhttpInfo::Clear()
{
    DTitle.clear();
    Extd.clear();
    for (std::string& t : TrackTitles)
        t.clear();
    Comments.clear();
}

int CddbDigitSum(int64_t aNumber)
{
    int sum = 0;
    for (; aNumber > 0; aNumber /= 10)
        sum += int(aNumber % 10);
    return sum;
}

uint32_t CddbDiscId(int aTrackCount, std::span<const int> aOffsets, int aLeadOut)
{
    if (aTrackCount <= 0 || aOffsets.size() < size_t(aTrackCount))
        return 0;
    int64_t s = 0;
    for (int i = 0; i < aTrackCount; ++i)
        s += CddbDigitSum(aOffsets[i] / FramesPerSecond);
    // The whole seconds of the lead-out less those of the first track, as the servers compute
    // it; the seconds of the difference are one less whenever the first track starts later in
    // its second than the lead-out does, and the id would then match no entry.
    const uint32_t t = uint32_t(aLeadOut / FramesPerSecond - aOffsets[0] / FramesPerSecond);
    return (uint32_t(s % 255) << 24) + (t << 8) + uint32_t(aTrackCount & 0xFF);
}

std::string CddbDiscIdText(uint32_t aId)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, aId >>= 4)
        text[size_t(i)] = Digits[aId & 0xF];
    return text;
}

int CddbGetYear(const TCDDBhttpInfo& aInfo)
{
    const std::string extd = UpperAscii(aInfo.Extd);
    size_t word = extd.find("YEAR");
    if (word == std::string::npos)
        word = extd.find("JAHR");
    if (word == std::string::npos)
        return 0;
    std::string_view rest = Trimmed(std::string_view(extd).substr(word + 4));
    const size_t digit = rest.find_first_of("0123456789");
    if (digit == std::string_view::npos)
        return 0;
    rest = rest.substr(digit);
    const int year = DecimalValue(rest.substr(0, rest.find(' ')));
    return std::max(year, 0);
}

std::string CddbQueryCommand(int aTrackCount, std::span<const int> aOffsets, bool aIgnoreDiscId, int aLeadOut)
{
    if (aTrackCount <= 0 || aTrackCount > MaxDiscTracks || aOffsets.size() < size_t(aTrackCount))
        return {};
    const uint32_t id = aIgnoreDiscId ? 1 : CddbDiscId(aTrackCount, aOffsets, aLeadOut);
    std::string command = "cmd=cddb+query+" + CddbDiscIdText(id) + "+" + std::to_string(aTrackCount);
    for (int i = 0; i < aTrackCount; ++i)
        command += "+" + std::to_string(aOffsets[i]);
    return command + "+" + std::to_string(aLeadOut / FramesPerSecond);
}

std::string CddbReadCommand(std::string_view aCategory, std::string_view aDiscId)
{
    const bool category = !aCategory.empty() && aCategory.size() <= size_t(MaxCategoryLength) &&
                          std::all_of(aCategory.begin(), aCategory.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const bool id = aDiscId.size() == 8 && std::all_of(aDiscId.begin(), aDiscId.end(), [](char c) {
                        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                    });
    if (!category || !id)
        return {};
    return "cmd=cddb+read+" + std::string(aCategory) + "+" + UpperAscii(aDiscId);
}

std::string CddbGreetingText(const TCddbGreeting& aGreeting)
{
    return "&hello=" + Percent(aGreeting.UserName) + "+" + Percent(aGreeting.HostName) + "+" +
           Percent(aGreeting.ClientName) + "+" + Percent(aGreeting.ClientVersion) +
           "&proto=" + std::to_string(aGreeting.ProtocolLevel);
}

std::string CddbReplyText(const QByteArray& aBody, int aProtocolLevel)
{
    return (aProtocolLevel >= 6 ? QString::fromUtf8(aBody) : QString::fromLatin1(aBody)).toStdString();
}

std::vector<std::string> CddbDocumentLines(std::string_view aText)
{
    std::vector<std::string> lines;
    for (const std::string_view raw : RawLines(aText))
        lines.push_back(DocumentLine(raw));
    return lines;
}

bool CddbQueryItems(const std::vector<std::string>& aDocument, std::vector<std::string>& aItems)
{
    aItems.clear();
    const int code = CddbStatusCode(aDocument);
    if (code == 200) {
        aItems.emplace_back(Trimmed(std::string_view(aDocument.front()).substr(aDocument.front().find(' '))));
    } else if (code > 200 && code <= 299) {
        const std::span<const std::string> following = std::span(aDocument).subspan(1);
        if (IsMultiLine(code) && !Terminated(following))
            return false;
        for (const std::string& line : following) {
            if (line.starts_with('.'))
                break;
            aItems.push_back(line);
        }
    }
    return true;
}

bool CddbReadInfo(std::string_view aText, TCDDBhttpInfo& aInfo)
{
    aInfo.Clear();
    const std::vector<std::string_view> raw = RawLines(aText);
    const std::vector<std::string> document = CddbDocumentLines(aText);
    if (IsMultiLine(CddbStatusCode(document)) && !Terminated(std::span(document).subspan(1)))
        return false;
    // The pieces of each key, joined as they come: a server splits a long value over lines.
    std::map<std::string, std::string> values;
    for (size_t i = 1; i < raw.size(); ++i) {
        const std::string& line = document[i];
        if (line.empty())
            continue;
        if (line.front() == '#') {
            if (aInfo.Comments.size() < size_t(TCDDBhttpInfo::MaxComments))
                aInfo.Comments.push_back(Fitted(std::string_view(line).substr(1)));
            continue;
        }
        const size_t equals = raw[i].find('=');
        if (equals != std::string_view::npos)
            values[UpperAscii(Trimmed(raw[i].substr(0, equals)))] += raw[i].substr(equals + 1);
    }
    for (const auto& [key, joined] : values) {
        if (key == "DTITLE")
            aInfo.DTitle = FieldValue(joined);
        else if (key == "EXTD")
            aInfo.Extd = FieldValue(joined);
        else if (const int n = TrackTitleIndex(key); n >= 0)
            aInfo.TrackTitles[size_t(n)] = FieldValue(joined);
    }
    return true;
}
