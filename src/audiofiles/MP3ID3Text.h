#pragma once
// Text of ID3 tags: the tags store 8-bit (ISO-8859-1) or UTF-16 text, the program works in UTF-8.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace id3text {

std::string Latin1ToUtf8(std::span<const uint8_t> aBytes);
// Characters above U+00FF become "?".
std::vector<uint8_t> Utf8ToLatin1(std::string_view aText);
bool FitsLatin1(std::string_view aText);
// UTF-16 with an optional byte-order mark; without one, BigEndian tells the order.
std::string Utf16ToUtf8(std::span<const uint8_t> aBytes, bool aBigEndian);
// Little-endian UTF-16 behind a byte-order mark.
std::vector<uint8_t> Utf8ToUtf16WithBom(std::string_view aText);

// Text of an ID3v2 frame in its encoding: 0 ISO-8859-1, 1 UTF-16 with byte-order mark,
// 2 UTF-16 big-endian, 3 UTF-8; other values read as ISO-8859-1.
std::string Decode(uint8_t aEncoding, std::span<const uint8_t> aBytes);
// The index just behind the string terminator of the encoding that starts at From (one zero
// byte, or two aligned ones for UTF-16); the end of Bytes when there is none.
size_t TerminatorEnd(std::span<const uint8_t> aBytes, size_t aFrom, uint8_t aEncoding);
// A terminated string in encoding 0 (when the text fits) or 1; Encoding tells which.
std::vector<uint8_t> EncodeTerminated(std::string_view aText, uint8_t aEncoding);

// Removes blanks and control characters (code 32 and below) at both ends.
std::string Trim(std::string_view aText);
// Control characters other than tab, line feed and carriage return become blanks.
std::string BlankControls(std::string aText);

}   // namespace id3text
