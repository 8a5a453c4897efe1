/*
 * Swaps characters and entities in both directions using one table. HtmlToText and TextToHtml each
 * give ReplaceEach a function that looks at one position and says what stands there and what
 * replaces it.
 */
#include "help/HtmlUmlCvt.h"

#include <string_view>

namespace {

struct TEntity {
    std::string_view Name;
    std::string_view Text;
};

// The order decides which entity a character becomes first when written.
constexpr TEntity Entities[] = {
    {"&auml;", "ä"},  {"&ouml;", "ö"}, {"&uuml;", "ü"}, {"&Auml;", "Ä"}, {"&Ouml;", "Ö"},  {"&Uuml;", "Ü"},
    {"&szlig;", "ß"}, {"&lt;", "<"},   {"&gt;", ">"},   {"&amp;", "&"},  {"&quot;", "\""}, {"&nbsp;", " "},
};

bool StartsAt(const std::string& aText, size_t aPos, std::string_view aPart)
{
    // compare cuts the range at the end of the text, so an entity broken off there simply does not
    // match.
    return aText.compare(aPos, aPart.size(), aPart) == 0;
}

struct TReplacement {
    std::string_view From, To;   // From empty: nothing to replace here
};

// Text scanned once from left to right, each part that Find recognises replaced.
template <typename TFind>
std::string ReplaceEach(const std::string& aText, TFind aFind)
{
    std::string result;
    result.reserve(aText.size());
    for (size_t i = 0; i < aText.size();) {
        const TReplacement r = aFind(i);
        // Skipping all of From keeps the bytes of a two-byte umlaut together; without a match one
        // byte is copied, so the loop moves on either way.
        if (!r.From.empty()) {
            result += r.To;
            i += r.From.size();
        } else
            result += aText[i++];
    }
    return result;
}

}   // namespace

std::string HtmlToText(const std::string& aText)
{
    return ReplaceEach(aText, [&](size_t i) {
        if (aText[i] == '&')
            for (const TEntity& e : Entities)
                if (StartsAt(aText, i, e.Name))
                    return TReplacement{e.Name, e.Text};
        return TReplacement{};
    });
}

std::string TextToHtml(const std::string& aText, bool aNbspForBlank)
{
    return ReplaceEach(aText, [&](size_t i) {
        // Blanks are settled before the table, whose "&nbsp;" row would otherwise turn each one
        // into an entity.
        if (aText[i] == ' ')
            return aNbspForBlank ? TReplacement{" ", "&nbsp;"} : TReplacement{};
        for (const TEntity& e : Entities)
            if (StartsAt(aText, i, e.Text))
                return TReplacement{e.Text, e.Name};
        return TReplacement{};
    });
}
