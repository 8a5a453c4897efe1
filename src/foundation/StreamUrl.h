#pragma once
// The addresses a stream may be opened from: plain web addresses and nothing a program started
// with them could read as something else.
#include <string>
#include <string_view>

// True for a name that begins with "http://" or "https://" in any case: it names a stream, not a file.
bool IsStreamAddress(std::string_view aName);

// True for a stream address with a server, written only in the printable ASCII characters an
// address may hold: no blank, quote, control character or byte above 127. Why receives the
// reason of a refusal.
bool StreamUrlAcceptable(std::string_view aUrl, std::string& aWhy);
