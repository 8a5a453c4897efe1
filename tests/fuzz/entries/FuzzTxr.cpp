#include "FuzzInput.h"

#include "foundation/Txtrsc.h"

// Loads the input as a language file in the first two languages and looks up every key, by
// index and by name, and a caption through it.
TFuzzResult FuzzTxr(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "input.txr");
    size_t chars = 0;
    int count = 0;
    for (int language = 0; language < 2; ++language) {
        const TTxtRsc texts(language, file);
        count = texts.GetCount();
        chars += texts.GetVersion().size();
        for (int i = 1; i <= count; ++i) {   // indexes count from 1
            const std::string name = texts.GetName(i);
            chars += texts.GetTextByIndex(i).size() + texts.GetText(name).size();
            chars += TranslateText(texts, "&#" + name).size();
        }
        if (texts.GetName(count + 1).empty() || texts.GetTextByIndex(0).empty())
            return FuzzBroken("an index out of range gives no marker");
    }
    return FuzzAccepted(std::to_string(count) + " keys, " + std::to_string(chars) + " characters");
}
