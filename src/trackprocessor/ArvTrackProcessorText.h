#pragma once
// The small text routines that the track processor's pages, its session files and its output
// names share: placeholders, bracketed parts, control characters kept in settings files,
// profile names, file names and the time grid of track boundaries.
#include <cstdint>
#include <string>
#include <string_view>

class TCustomIniFile;
class TCustomIniReader;

// Every occurrence of Placeholder (compared without regard to case) becomes Value; the search
// goes on behind the inserted value, so a value holding the placeholder is inserted unchanged.
void ReplaceText(std::string& aText, std::string_view aPlaceholder, std::string_view aValue);
// The trimmed text between the first "[" and the next "]"; empty when either is missing.
std::string TextInBrackets(std::string_view aText);
// The trimmed text before the first "["; the whole trimmed text without one.
std::string TextBeforeBracket(std::string_view aText);

// Characters below 32, and "<" itself, become "<" + two upper-case hexadecimal digits + ">".
std::string EncodeControlChars(std::string_view aText);
// Each "<" with a ">" behind it and something between them whose trimmed text is a hexadecimal
// number 0..255 becomes that character; everything else stays as it is.
std::string DecodeControlChars(std::string_view aText);
// The trimmed, encoded value; an empty one deletes the key.
void WriteEncodedString(TCustomIniFile& aIni, const std::string& aSection, const std::string& aKey,
                        std::string_view aValue);
std::string ReadEncodedString(const TCustomIniReader& aIni, const std::string& aSection, const std::string& aKey,
                              const std::string& aDefault);

// Trimmed, without leading and trailing "#", trimmed again.
std::string StripHashes(std::string_view aText);
// A replace character (a Latin-1 code) as the cleaning inserts it: empty below 32, else its
// UTF-8 form.
std::string ReplaceCharText(int aValue);
// Trimmed; control characters, 127 and " % ' * / : ; < > ? \ | become Replacement, a Latin-1
// code (or go when it is a control character); runs of blanks shrink to one.
std::string CleanFileName(std::string_view aText, char aReplacement);
// The same with a replacement text (empty: those characters go), for a replacement that is more
// than one byte in UTF-8.
std::string CleanFileName(std::string_view aText, std::string_view aReplacement);
// One of " % ' * / : ; < > ? \ | , which a file name of the track processor never holds.
bool ForbiddenFileNameChar(char aChar);
// Frame snapped down onto the grid of Rate / Grid frames: round(step * trunc(frame / step)) with
// step = Rate / Grid. Unchanged without a grid or a rate.
int64_t SnapToTimeGrid(int64_t aFrame, int32_t aRate, int32_t aGrid);
bool FolderExists(const std::string& aPath);
