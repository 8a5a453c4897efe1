#pragma once
#include "foundation/TxtRscAbstract.h"

#include <string>
#include <unordered_map>
#include <vector>

// The texts of one language file (".txr") in one language.
//
// File format, one item per line, each line trimmed of blanks and tabs at both ends:
//   ##VERSION            the next line is the version text of the file
//   #REM ...             a remark: the lines up to the next line beginning with "#" are ignored
//   #Key                 a key; the non-empty lines up to the next line beginning with "#" are
//   Text in German       its texts, the first in language 0, the second in language 1, ...
//   Text in English
// In a text, \n stands for a line break (CR LF), \t for a tab and \NNN (000 .. 299) for the
// character with that code modulo 256. A text beginning with "{" and a digit is not translated yet.
//
// Encoding: the files are 8-bit text in the Windows-1252 code page (the code page the German
// and English texts have always been written in); the format has no mark for any other
// encoding, so the program's own files are written in Windows-1252 as well. Texts are handed
// out in UTF-8.
class TTxtRsc : public TTxtRscAbstract {
public:
    TTxtRsc() = default;
    // Loads fileName in the given language.
    TTxtRsc(int aLanguage, const std::string& aFileName);

    // Both reload when the value changes or nothing has been loaded yet.
    void SetFileName(const std::string& aValue) override;
    void SetLanguage(int aValue) override;
    // A missing or unreadable file leaves the table empty.
    void Load() override;
    // Takes the texts from a block in the file format held in memory, in UTF-8, in place of
    // the file (the file name is cleared) and loads them; a change of language reloads from
    // the block, a file name set later replaces it.
    void LoadFromText(std::string aText);

    std::string GetVersion() const override { return version; }
    int GetLanguageCount() const override { return languageCount; }
    int GetCount() const override { return int(keys.size()); }
    // "?(" + index + ")" for an index out of range.
    std::string GetName(int aIndex) const override;
    // "?(" + index + ")" for an index out of range or a text not translated yet.
    std::string GetTextByIndex(int aIndex) const override;
    void Clear() override;
    // The text of the first key equal to key regardless of letter case; "?(" + key + ")" for
    // a missing key or a text not translated yet.
    std::string GetText(const std::string& aKey) const override;

private:
    enum class TCharset { Cp1252, Utf8 };
    void Parse(std::string aContent, TCharset aCharset);

    // The text of one key in the loaded language.
    struct TTextObject {
        std::string Text;
        bool Untranslated = false;
    };

    std::vector<std::string> keys;                        // in file order, repeated keys included
    std::vector<TTextObject> texts;                       // one per key
    std::unordered_map<std::string, size_t> firstIndex;   // folded key -> first position
    std::string version;
    int languageCount = 0;
    std::string block;   // the texts held in memory, when they do not come from a file
};

// The text behind a "#Key" caption: "&" removed, the rest after "#" looked up. A text without
// "#", or one whose key gives nothing or an answer beginning with "?", comes back unchanged.
std::string TranslateText(const TTxtRscAbstract& aTable, const std::string& aText);
