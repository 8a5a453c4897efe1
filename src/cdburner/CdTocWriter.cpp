/*
 * Builds the text that tells the engine what to write: a CD-TEXT block for the disc, then for each
 * track its own block, an optional pause and its WAV file. Titles, artists and file names all pass
 * through CdTocString, which takes UTF-8 apart one code point at a time and writes quoted Latin-1.
 */
#include "cdburner/CdTocWriter.h"

#include <cstdio>
#include <optional>

namespace {

// The code point of the UTF-8 sequence at the start of Text, taken off it; none for a byte
// that starts no valid sequence, which is taken off alone.
std::optional<char32_t> TakeCodePoint(std::string_view& aText)
{
    const auto lead = static_cast<unsigned char>(aText.front());
    // The top bits of the first byte give the length; 0 stands for a byte that cannot start a
    // sequence.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || size_t(length) > aText.size()) {
        aText.remove_prefix(1);
        return std::nullopt;
    }
    // The mask keeps the payload bits of the first byte. For C3 A9 it leaves 3, and 3 shifted by
    // six with 29 hex added gives E9, the letter é.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(aText[size_t(i)]);
        if ((next >> 6) != 0x2) {
            // Dropping the first byte alone lets the next call begin at the following one, so C3
            // followed by "A" gives "?A" and the letter is kept.
            aText.remove_prefix(1);
            return std::nullopt;
        }
        code = code << 6 | (next & 0x3F);
    }
    aText.remove_prefix(size_t(length));
    return code;
}

void AppendCdText(std::string& aToc, const char* aItem, const std::string& aValue, const char* aIndent)
{
    aToc += aIndent;
    aToc += aItem;
    aToc += ' ';
    aToc += CdTocString(aValue);
    aToc += '\n';
}

void AppendLanguageBlock(std::string& aToc, const std::string& aTitle, const std::string& aArtist, const char* aIndent)
{
    const std::string inner = std::string(aIndent) + "  ";
    aToc += std::string(aIndent) + "LANGUAGE 0 {\n";
    AppendCdText(aToc, "TITLE", aTitle, inner.c_str());
    AppendCdText(aToc, "PERFORMER", aArtist, inner.c_str());
    aToc += std::string(aIndent) + "}\n";
}

}   // namespace

std::string CdTocString(std::string_view aUtf8)
{
    std::string quoted = "\"";
    while (!aUtf8.empty()) {
        const std::optional<char32_t> code = TakeCodePoint(aUtf8);
        if (!code || *code > 0xFF) {
            quoted += '?';
        } else if (*code < 0x20 || *code == 0x7F || (*code >= 0x80 && *code < 0xA0)) {
            // A line break or other control character from a tag would otherwise end up inside the
            // quoted string.
            continue;
        } else if (*code == '"' || *code == '\\') {
            quoted += '\\';
            quoted += char(*code);
        } else if (*code >= 0x80) {
            char octal[5];
            // E9 becomes \351. Values here run from A0 to FF, so three digits suffice, and the
            // buffer holds the backslash, the digits and the closing zero.
            std::snprintf(octal, sizeof octal, "\\%03o", unsigned(*code));
            quoted += octal;
        } else {
            quoted += char(*code);
        }
    }
    return quoted + "\"";
}

std::string CdTocText(const std::string& aDiscTitle, const std::string& aDiscArtist,
                      const std::vector<TCdTocTrack>& aTracks, bool aPauses)
{
    // CD-TEXT items given for one track must be given for every track and for the disc.
    std::string toc = "CD_DA\n\nCD_TEXT {\n  LANGUAGE_MAP {\n    0 : EN\n  }\n";
    AppendLanguageBlock(toc, aDiscTitle, aDiscArtist, "  ");
    toc += "}\n";
    for (size_t i = 0; i < aTracks.size(); ++i) {
        const TCdTocTrack& track = aTracks[i];
        toc += "\nTRACK AUDIO\nCD_TEXT {\n";
        AppendLanguageBlock(toc, track.Title, track.Artist, "  ");
        toc += "}\n";
        // The pause is written as minutes, seconds and frames, so this is two seconds.
        if (aPauses && i > 0)
            toc += "PREGAP 0:2:0\n";
        toc += "FILE " + CdTocString(track.WavFile) + " 0\n";
    }
    return toc;
}
