/*
 * Escapes and restores text for settings files, fills placeholders, cuts parts out of names,
 * cleans file names and snaps frame positions to a time grid. The functions keep no state and work
 * byte by byte, so multi-byte UTF-8 sequences pass through whole, and letters match without regard
 * to case just within ASCII. WriteEncodedString and ReadEncodedString are the two ends of one
 * path: what the first trims and escapes, the second decodes. The CleanFileName that takes a
 * single character hands over to the one that takes a text.
 */
#include "trackprocessor/ArvTrackProcessorText.h"

#include "audiofiles/MP3ID3Text.h"
#include "platform/IniFile.h"

#include <cmath>
#include <filesystem>

namespace {

char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameTextAt(std::string_view aText, size_t aAt, std::string_view aPart)
{
    // aAt must not lie past the end, or the unsigned difference wraps round; the loop in
    // ReplaceText keeps to that.
    if (aText.size() - aAt < aPart.size())
        return false;
    for (size_t i = 0; i < aPart.size(); ++i)
        if (LowerAsciiChar(aText[aAt + i]) != LowerAsciiChar(aPart[i]))
            return false;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAsciiChar(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The value of a hexadecimal number 0..255; -1 for anything else.
int ByteOfHex(std::string_view aDigits)
{
    if (aDigits.empty())
        return -1;
    int value = 0;
    for (const char c : aDigits) {
        const int d = HexDigit(c);
        if (d < 0)
            return -1;
        value = value * 16 + d;
        // Checked after each digit, so a long run of digits can't overflow: "FFF" goes 15, 255,
        // 4095 and fails, while "0041" passes as 65.
        if (value > 255)
            return -1;
    }
    return value;
}

// Characters 128..255 of the old 8-bit files go into UTF-8 as the code points of the same number.
void AppendCharacter(std::string& aText, int aCode)
{
    if (aCode < 128) {
        aText += char(aCode);
        return;
    }
    // The two-byte UTF-8 form: code 228 (0xE4) becomes 0xC3 0xA4.
    aText += char(0xC0 | (aCode >> 6));
    aText += char(0x80 | (aCode & 0x3F));
}

}   // namespace

void ReplaceText(std::string& aText, std::string_view aPlaceholder, std::string_view aValue)
{
    // An empty placeholder would match at every position, and the loop would never reach the end
    // of the text.
    if (aPlaceholder.empty())
        return;
    size_t at = 0;
    while (at + aPlaceholder.size() <= aText.size()) {
        if (SameTextAt(aText, at, aPlaceholder)) {
            aText.replace(at, aPlaceholder.size(), aValue);
            at += aValue.size();
        } else {
            ++at;
        }
    }
}

std::string TextInBrackets(std::string_view aText)
{
    const size_t open = aText.find('[');
    if (open == std::string_view::npos)
        return {};
    // Searched from behind the "[", so an earlier "]" doesn't count: "a]b[c]" gives "c".
    const size_t close = aText.find(']', open + 1);
    if (close == std::string_view::npos)
        return {};
    return id3text::Trim(aText.substr(open + 1, close - open - 1));
}

std::string TextBeforeBracket(std::string_view aText) { return id3text::Trim(aText.substr(0, aText.find('['))); }

std::string EncodeControlChars(std::string_view aText)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(aText.size());
    for (const char c : aText) {
        // Unsigned, because a signed char past 127 would be negative and pass for a control
        // character. A tab becomes "<09>".
        const auto code = uint8_t(c);
        // "<" is escaped as well: a text that holds "<41>" must not read back as "A".
        if (code < 32 || c == '<') {
            encoded += '<';
            encoded += Digits[code >> 4];
            encoded += Digits[code & 15];
            encoded += '>';
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::string DecodeControlChars(std::string_view aText)
{
    std::string decoded;
    decoded.reserve(aText.size());
    size_t at = 0;
    while (at < aText.size()) {
        const size_t open = aText.find('<', at);
        if (open == std::string_view::npos)
            break;
        const size_t close = aText.find('>', open + 1);
        if (close == std::string_view::npos)
            break;
        decoded.append(aText.substr(at, open - at));
        // Nothing between the signs, or anything that is not 0..255 in hexadecimal, gives -1. In
        // "<<41>" the first try reads "<41" and fails, the second reads "41", and the result is
        // "<A".
        const int code = close > open + 1 ? ByteOfHex(id3text::Trim(aText.substr(open + 1, close - open - 1))) : -1;
        if (code >= 0) {
            AppendCharacter(decoded, code);
            at = close + 1;
        } else {
            // Not a pair: the "<" stays, and the scan goes on right behind it.
            decoded += '<';
            at = open + 1;
        }
    }
    // The rest behind the last pair, or the whole text when no pair was found.
    decoded.append(aText.substr(at));
    return decoded;
}

void WriteEncodedString(TCustomIniFile& aIni, const std::string& aSection, const std::string& aKey,
                        std::string_view aValue)
{
    const std::string value = EncodeControlChars(id3text::Trim(aValue));
    if (value.empty())
        aIni.DeleteKey(aSection, aKey);
    else
        aIni.WriteString(aSection, aKey, value);
}

std::string ReadEncodedString(const TCustomIniReader& aIni, const std::string& aSection, const std::string& aKey,
                              const std::string& aDefault)
{
    // Whatever ReadString returns is decoded, so a default that holds "<41>" comes out as "A" when
    // it is the one returned.
    return DecodeControlChars(aIni.ReadString(aSection, aKey, aDefault));
}

std::string StripHashes(std::string_view aText)
{
    const std::string trimmed = id3text::Trim(aText);
    // Finds nothing for an empty text and for one made of "#" alone. Past this check the search
    // from the end must succeed as well.
    const size_t first = trimmed.find_first_not_of('#');
    if (first == std::string::npos)
        return {};
    return id3text::Trim(std::string_view(trimmed).substr(first, trimmed.find_last_not_of('#') - first + 1));
}

bool ForbiddenFileNameChar(char aChar)
{
    static constexpr std::string_view Forbidden = "\"%'*/:;<>?\\|";
    return aChar != 0 && Forbidden.find(aChar) != std::string_view::npos;
}

std::string ReplaceCharText(int aValue)
{
    if (aValue < 32 || aValue > 255)
        return {};
    if (aValue < 128)
        return std::string(1, char(aValue));
    return {char(0xC0 | (aValue >> 6)), char(0x80 | (aValue & 0x3F))};
}

// Converted to unsigned first: a signed char past 127 would arrive negative, and ReplaceCharText
// would return an empty text for it.
std::string CleanFileName(std::string_view aText, char aReplacement)
{
    // A name is UTF-8: a replace character past 127 goes in as its two bytes, never as one raw byte.
    return CleanFileName(aText, ReplaceCharText(uint8_t(aReplacement)));
}

std::string CleanFileName(std::string_view aText, std::string_view aReplacement)
{
    std::string cleaned;
    for (const char c : id3text::Trim(aText)) {
        const bool bad = uint8_t(c) < 32 || c == 127 || ForbiddenFileNameChar(c);
        const std::string_view out = bad ? aReplacement : std::string_view(&c, 1);
        // Holds for blanks of the text and for a blank as replacement: "a: b" with " " gives "a
        // b", with "_" it gives "a_ b".
        if (out == " " && !cleaned.empty() && cleaned.back() == ' ')
            continue;
        cleaned += out;
    }
    return cleaned;
}

int64_t SnapToTimeGrid(int64_t aFrame, int32_t aRate, int32_t aGrid)
{
    if (aGrid <= 0 || aRate <= 0)
        return aFrame;
    // The step may be a fraction, hence the rounding at the end: rate 22050 and grid 100 give
    // 220.5 frames, and frame 500 lies past 2 whole steps, so the result is 441.
    const double step = double(aRate) / aGrid;
    return int64_t(std::nearbyint(step * std::trunc(double(aFrame) / step)));
}

bool FolderExists(const std::string& aPath)
{
    // With an error code the check doesn't throw on a file system error; a path that is missing or
    // can't be read counts as no folder.
    std::error_code error;
    return std::filesystem::is_directory(aPath, error);
}
