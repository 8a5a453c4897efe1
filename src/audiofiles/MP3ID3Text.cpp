/*
 * Converts tag text between its stored encodings and UTF-8, and finds, writes and cleans up
 * strings inside tag data. Everything leaving UTF-8 passes through ForEachCodePoint, and the
 * Latin-1 and UTF-16 readers build their UTF-8 with PutUtf8. Decode picks the reader for an
 * encoding byte, and EncodeTerminated is its counterpart for writing. The functions share no
 * state.
 */
#include "audiofiles/MP3ID3Text.h"

namespace id3text {
namespace {

// Appends one code point as one to four bytes, six bits in each byte after the first. U+00E9 takes
// two: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
void PutUtf8(std::string& aOut, uint32_t c)
{
    if (c < 0x80) {
        aOut += char(c);
    } else if (c < 0x800) {
        aOut += char(0xC0 | (c >> 6));
        aOut += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        aOut += char(0xE0 | (c >> 12));
        aOut += char(0x80 | ((c >> 6) & 0x3F));
        aOut += char(0x80 | (c & 0x3F));
    } else {
        aOut += char(0xF0 | (c >> 18));
        aOut += char(0x80 | ((c >> 12) & 0x3F));
        aOut += char(0x80 | ((c >> 6) & 0x3F));
        aOut += char(0x80 | (c & 0x3F));
    }
}

// The code points of UTF-8 text; a broken sequence gives U+FFFD for its first byte.
template <class F>
void ForEachCodePoint(std::string_view aText, F f)
{
    for (size_t i = 0; i < aText.size();) {
        const auto b = uint8_t(aText[i]);
        // The leading one bits of the first byte tell the length. A stray continuation byte or
        // another impossible start gives 0 and counts as broken.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        uint32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + size_t(len) <= aText.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto n = uint8_t(aText[i + size_t(k)]);
            ok = (n & 0xC0) == 0x80;
            c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            f(0xFFFDu);
            // Only one byte is skipped, so that good characters behind a broken start survive: C3
            // 41 gives U+FFFD and then "A".
            ++i;
        } else {
            f(c);
            i += size_t(len);
        }
    }
}

}   // namespace

std::string Latin1ToUtf8(std::span<const uint8_t> aBytes)
{
    std::string out;
    out.reserve(aBytes.size());
    for (uint8_t b : aBytes)
        PutUtf8(out, b);
    return out;
}

std::vector<uint8_t> Utf8ToLatin1(std::string_view aText)
{
    std::vector<uint8_t> out;
    // A broken sequence also ends up as "?", because its U+FFFD lies above 0xFF. For the same
    // reason FitsLatin1 refuses such text.
    ForEachCodePoint(aText, [&](uint32_t c) { out.push_back(c <= 0xFF ? uint8_t(c) : uint8_t('?')); });
    return out;
}

bool FitsLatin1(std::string_view aText)
{
    bool fits = true;
    ForEachCodePoint(aText, [&](uint32_t c) { fits = fits && c <= 0xFF; });
    return fits;
}

std::string Utf16ToUtf8(std::span<const uint8_t> aBytes, bool BigEndian)
{
    size_t i = 0;
    if (aBytes.size() >= 2 && aBytes[0] == 0xFF && aBytes[1] == 0xFE) {
        BigEndian = false;
        i = 2;
    } else if (aBytes.size() >= 2 && aBytes[0] == 0xFE && aBytes[1] == 0xFF) {
        BigEndian = true;
        i = 2;
    }
    auto unit = [&](size_t at) {
        return BigEndian ? uint32_t(aBytes[at] << 8 | aBytes[at + 1]) : uint32_t(aBytes[at] | aBytes[at + 1] << 8);
    };
    std::string out;
    // An odd byte at the end is ignored, as it makes no full unit.
    for (; i + 1 < aBytes.size(); i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < aBytes.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = U+1F600. The extra step over the low half keeps the loop from reading it
                // again.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        PutUtf8(out, c);
    }
    return out;
}

std::vector<uint8_t> Utf8ToUtf16WithBom(std::string_view aText)
{
    std::vector<uint8_t> out{0xFF, 0xFE};
    auto put = [&](uint32_t u) {
        out.push_back(uint8_t(u));
        out.push_back(uint8_t(u >> 8));
    };
    ForEachCodePoint(aText, [&](uint32_t c) {
        if (c >= 0x10000) {
            // Splits into a surrogate pair, the reverse of Utf16ToUtf8: U+1F600 less 0x10000 is
            // 0xF600, which gives D83D and DE00.
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    });
    return out;
}

std::string Decode(uint8_t aEncoding, std::span<const uint8_t> aBytes)
{
    switch (aEncoding) {
    case 1:
        return Utf16ToUtf8(aBytes, false);
    case 2:
        return Utf16ToUtf8(aBytes, true);
    case 3:
        return std::string(aBytes.begin(), aBytes.end());
    default:
        return Latin1ToUtf8(aBytes);
    }
}

size_t TerminatorEnd(std::span<const uint8_t> aBytes, size_t aFrom, uint8_t aEncoding)
{
    if (aEncoding == 1 || aEncoding == 2) {
        // Steps by whole units from aFrom, so zeros of two neighbouring characters are not taken
        // for a terminator: 41 00 00 01 has two zeros side by side but no zero unit.
        for (size_t i = aFrom; i + 1 < aBytes.size(); i += 2)
            if (aBytes[i] == 0 && aBytes[i + 1] == 0)
                return i + 2;
        return aBytes.size();
    }
    for (size_t i = aFrom; i < aBytes.size(); ++i)
        if (aBytes[i] == 0)
            return i + 1;
    return aBytes.size();
}

std::vector<uint8_t> EncodeTerminated(std::string_view aText, uint8_t aEncoding)
{
    // Any encoding other than 1 is written as Latin-1. In encoding 1 even an empty text takes four
    // bytes, the byte-order mark and the two zeros.
    std::vector<uint8_t> out = aEncoding == 1 ? Utf8ToUtf16WithBom(aText) : Utf8ToLatin1(aText);
    out.push_back(0);
    if (aEncoding == 1)
        out.push_back(0);
    return out;
}

std::string Trim(std::string_view aText)
{
    size_t b = 0, e = aText.size();
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative there and be cut off as blanks.
    while (b < e && uint8_t(aText[b]) <= 32)
        ++b;
    while (e > b && uint8_t(aText[e - 1]) <= 32)
        --e;
    return std::string(aText.substr(b, e - b));
}

std::string BlankControls(std::string aText)
{
    for (char& c : aText)
        if (uint8_t(c) < 32 && c != '\t' && c != '\n' && c != '\r')
            c = ' ';
    return aText;
}

}   // namespace id3text
