/*
 * Edits a parameter line in place and leaves untouched tokens in their own spelling. Each
 * operation splits the line into tokens, gathers the spans of one option with its argument, then
 * cuts or replaces characters at the positions those tokens recorded. The positions describe the
 * line before any change, so edits go from the back to the front and tokens are built anew for
 * each call. Reading takes the last occurrence; writing keeps the first one's place.
 */
#include "audiofiles/ArvSetupLameExeOptions.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace {

bool IsOptionBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

using TToken = TCommandToken;

std::vector<TToken> Tokens(std::string_view aLine) { return CommandLineTokens(aLine); }

// "-5" and "-.5" are numbers and "-" alone names the standard stream: arguments, not options.
bool IsOptionToken(std::string_view aToken)
{
    return aToken.size() >= 2 && aToken[0] == '-' && !(aToken[1] >= '0' && aToken[1] <= '9') && aToken[1] != '.';
}

// A placeholder ends an argument too: in "-b 128 <inputfile>" the argument is 128 alone.
bool EndsArgument(std::string_view aToken) { return IsOptionToken(aToken) || aToken.starts_with('<'); }

// One occurrence of an option: its token and the last token of its argument, both indices.
struct TSpan {
    size_t First, Last;
};

// Every occurrence of option in line, in order. Tail, when it is the token right after an
// occurrence's argument, belongs to that occurrence.
std::vector<TSpan> Occurrences(std::string_view aLine, const std::vector<TToken>& aTokens, std::string_view aOption,
                               std::string_view aTail = {})
{
    const auto text = [&](size_t i) -> std::string_view { return aTokens[i].Text; };
    std::vector<TSpan> found;
    for (size_t i = 0; i < aTokens.size(); ++i) {
        if (text(i) != aOption)
            continue;
        size_t last = i;
        while (last + 1 < aTokens.size() && !EndsArgument(text(last + 1)))
            ++last;
        // The scan above stops before a placeholder or another option, so a tail such as "<title>"
        // has to be taken here by name.
        if (!aTail.empty() && last + 1 < aTokens.size() && text(last + 1) == aTail)
            ++last;
        found.push_back({i, last});
        i = last;
    }
    return found;
}

void Trim(std::string& aLine)
{
    size_t end = aLine.size();
    while (end > 0 && IsOptionBlank(aLine[end - 1]))
        --end;
    size_t start = 0;
    while (start < end && IsOptionBlank(aLine[start]))
        ++start;
    aLine = aLine.substr(start, end - start);
}

// Deletes the occurrence with the blanks that parted it from the next token, or from the
// previous one when it ends the line.
void Erase(std::string& aLine, const std::vector<TToken>& aTokens, const TSpan& aSpan)
{
    size_t from = aTokens[aSpan.First].Pos;
    size_t to = aTokens[aSpan.Last].End();
    if (aSpan.Last + 1 < aTokens.size())
        to = aTokens[aSpan.Last + 1].Pos;
    else if (aSpan.First > 0)
        from = aTokens[aSpan.First - 1].End();
    // In "-a 1 -b 2 -c" the span of -b runs from 5 to 10 and leaves "-a 1 -c". When a later
    // occurrence is already gone, the recorded end may lie past the line; erase then stops at the
    // line's end.
    aLine.erase(from, to - from);
}

std::string Joined(const std::string& aOption, const std::string& aValue)
{
    return aValue.empty() ? aOption : aOption + ' ' + aValue;
}

// Removes every occurrence after the first (from the back, so positions stay valid) and returns
// the first, if any.
const TSpan* KeepFirst(std::string& aLine, const std::vector<TToken>& aTokens, const std::vector<TSpan>& aSpans)
{
    for (size_t k = aSpans.size(); k > 1; --k)
        Erase(aLine, aTokens, aSpans[k - 1]);
    // The pointer leads into the caller's spans, which must outlive it.
    return aSpans.empty() ? nullptr : &aSpans.front();
}

}   // namespace

std::vector<TCommandToken> CommandLineTokens(std::string_view aLine)
{
    std::vector<TCommandToken> tokens;
    size_t i = 0;
    while (i < aLine.size()) {
        if (IsOptionBlank(aLine[i])) {
            ++i;
            continue;
        }
        TCommandToken token;
        token.Pos = i;
        bool quoted = false;
        // Quotes can open and close within a token: a"b c"d is one token with the text ab cd and a
        // Len of 7. An unclosed quote runs to the end of the line.
        for (; i < aLine.size() && (quoted || !IsOptionBlank(aLine[i])); ++i) {
            if (aLine[i] == '"')
                quoted = !quoted;
            else
                token.Text += aLine[i];
        }
        token.Len = i - token.Pos;
        tokens.push_back(std::move(token));
    }
    return tokens;
}

bool HasOption(const std::string& aLine, const std::string& aOption)
{
    return !Occurrences(aLine, Tokens(aLine), aOption).empty();
}

std::string GetOptionValue(std::string& aLine, const std::string& aOption, const std::string& aDefault)
{
    const std::vector<TToken> tokens = Tokens(aLine);
    const std::vector<TSpan> spans = Occurrences(aLine, tokens, aOption);
    if (spans.empty()) {
        aLine = Joined(aOption, aDefault) + ' ' + aLine;
        Trim(aLine);
        return aDefault;
    }
    const TSpan& last = spans.back();
    // An option present without an argument gives an empty result, not the default.
    if (last.Last == last.First)
        return {};
    const size_t from = tokens[last.First + 1].Pos;
    // Cut from the line rather than joined from token texts, so quotes and inner blanks come back
    // as written.
    return aLine.substr(from, tokens[last.Last].End() - from);
}

int GetOptionInt(std::string& aLine, const std::string& aOption, int aDefault)
{
    const std::string text = GetOptionValue(aLine, aOption, std::to_string(aDefault));
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits an int: "128k" stops short of the end and gives
    // the default.
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : aDefault;
}

void RemoveOption(std::string& aLine, const std::string& aOption) { SwitchOption(aLine, aOption, false); }

void SetOption(std::string& aLine, const std::string& aOption, const std::string& aValue)
{
    const std::vector<TToken> tokens = Tokens(aLine);
    const std::vector<TSpan> spans = Occurrences(aLine, tokens, aOption, aValue);
    if (const TSpan* first = KeepFirst(aLine, tokens, spans)) {
        const size_t from = tokens[first->First].Pos;
        // Setting -b to 192 in "-b 128 -h -b 160" gives "-b 192 -h": the second occurrence is
        // already gone, and the first lies before it, so its positions still hold.
        aLine.replace(from, tokens[first->Last].End() - from, Joined(aOption, aValue));
    } else {
        aLine = Joined(aOption, aValue) + ' ' + aLine;
    }
    Trim(aLine);
}

void SetOptionInt(std::string& aLine, const std::string& aOption, int aValue)
{
    SetOption(aLine, aOption, std::to_string(aValue));
}

void SwitchOption(std::string& aLine, const std::string& aOption, bool aOn, const std::string& aArgument)
{
    if (aOn) {
        SetOption(aLine, aOption, aArgument);
        return;
    }
    const std::vector<TToken> tokens = Tokens(aLine);
    const std::vector<TSpan> spans = Occurrences(aLine, tokens, aOption, aArgument);
    // Switching off with the argument "<title>" turns "--tt <title> -h" into "-h"; without that
    // argument the placeholder would stay behind. An absent option leaves the line untrimmed as
    // well.
    if (const TSpan* first = KeepFirst(aLine, tokens, spans)) {
        Erase(aLine, tokens, *first);
        Trim(aLine);
    }
}
