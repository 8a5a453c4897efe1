#pragma once
// Text of ID3 tags: the tags store 8-bit (ISO-8859-1) or UTF-16 text, the program works in UTF-8.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace id3text {

std::string Latin1ToUtf8(std::span<const uint8_t> Bytes);
// Characters above U+00FF become "?".
std::vector<uint8_t> Utf8ToLatin1(std::string_view Text);
bool FitsLatin1(std::string_view Text);
// UTF-16 with an optional byte-order mark; without one, BigEndian tells the order.
std::string Utf16ToUtf8(std::span<const uint8_t> Bytes, bool BigEndian);
// Little-endian UTF-16 behind a byte-order mark.
std::vector<uint8_t> Utf8ToUtf16WithBom(std::string_view Text);

// Text of an ID3v2 frame in its encoding: 0 ISO-8859-1, 1 UTF-16 with byte-order mark,
// 2 UTF-16 big-endian, 3 UTF-8; other values read as ISO-8859-1.
std::string Decode(uint8_t Encoding, std::span<const uint8_t> Bytes);
// The index just behind the string terminator of the encoding that starts at From (one zero
// byte, or two aligned ones for UTF-16); the end of Bytes when there is none.
size_t TerminatorEnd(std::span<const uint8_t> Bytes, size_t From, uint8_t Encoding);
// A terminated string in encoding 0 (when the text fits) or 1; Encoding tells which.
std::vector<uint8_t> EncodeTerminated(std::string_view Text, uint8_t Encoding);

// Removes blanks and control characters (code 32 and below) at both ends.
std::string Trim(std::string_view Text);
// Control characters other than tab, line feed and carriage return become blanks.
std::string BlankControls(std::string Text);

}   // namespace id3text
