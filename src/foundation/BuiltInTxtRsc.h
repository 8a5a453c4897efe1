#pragma once
// A language-text table built into the program: rows of a key (with its "#") and a German and an
// English text. Windows that must work without any language file ask it for texts like any
// other table.

#include "foundation/TxtRscAbstract.h"

#include <span>
#include <string>

struct TBuiltInTxtRow {
    const char* Key;
    const char* German;
    const char* English;
};

class TBuiltInTxtRsc : public TTxtRscAbstract {
public:
    // The rows stay the caller's (a table with static storage).
    TBuiltInTxtRsc(std::span<const TBuiltInTxtRow> aRows, int aLanguage);
    // Every language other than German reads English.
    void SetLanguage(int aValue) override;
    std::string GetVersion() const override { return "1.0"; }
    int GetLanguageCount() const override { return 1; }
    int GetCount() const override { return int(rows.size()); }
    // Row index counted from 0; empty outside the table.
    std::string GetName(int aIndex) const override;
    std::string GetTextByIndex(int aIndex) const override;
    // Nothing to load or clear.
    void Clear() override {}
    // The first row whose key equals "#" + Key in any letter case; "?(Key)" when none.
    std::string GetText(const std::string& aKey) const override;

private:
    std::span<const TBuiltInTxtRow> rows;
};
