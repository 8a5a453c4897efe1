#pragma once
// Editing the external encoder's parameter texts: a line of tokens (CommandLineTokens), where an
// option is a token beginning with "-" and its argument is the tokens after it up to the next
// option or placeholder ("<inputfile>", "<title>", ...). Options and placeholders are matched as
// whole tokens, so "-b" is never found inside "--vbr-new" or "-V" taken for "-v". A token such as
// "-5" reads as a number, not as an option. An option given more than once counts as it does for
// the encoder: its last occurrence is read, and setting or removing it acts on every occurrence.
// Only the tokens an operation touches change; the rest of the line keeps its spelling.
#include <string>
#include <string_view>
#include <vector>

// A token of a command line, as the external encoder's run and the parameter editing both read
// it: blanks (space, tab, CR, LF) part tokens except inside double quotes, which keep blanks
// together and are no part of the text ("" is an empty token). Pos and Len span the token in
// the line, quotes included.
struct TCommandToken {
    size_t Pos = 0, Len = 0;
    std::string Text;
    size_t End() const { return Pos + Len; }
};
std::vector<TCommandToken> CommandLineTokens(std::string_view aLine);

// Whether Option (or a placeholder) occurs in Line as a token of its own.
bool HasOption(const std::string& aLine, const std::string& aOption);
// The option's argument. When the option is absent, Option and Default are put at the front of
// Line first, so reading a missing option adds it, and Default is the result.
std::string GetOptionValue(std::string& aLine, const std::string& aOption, const std::string& aDefault);
// The argument as an integer; Default when it does not read as one (the line is extended as by
// GetOptionValue).
int GetOptionInt(std::string& aLine, const std::string& aOption, int aDefault);
// Deletes the option with its argument; an absent option leaves the line as it is.
void RemoveOption(std::string& aLine, const std::string& aOption);
// Option, a blank and Value in place of the option and its argument (Value, when it is the token
// right after the option, is taken along rather than doubled), or at the front when absent; the
// line is trimmed.
void SetOption(std::string& aLine, const std::string& aOption, const std::string& aValue);
void SetOptionInt(std::string& aLine, const std::string& aOption, int aValue);
// On sets the option with Argument (which may be empty); Off removes it together with Argument
// where that follows the option as a token of its own (a placeholder is never part of an
// option's argument, so it is named here).
void SwitchOption(std::string& aLine, const std::string& aOption, bool aOn, const std::string& aArgument = {});
