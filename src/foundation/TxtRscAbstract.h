#pragma once
#include <string>

// A table of the language texts of one file: keys, each with one text in the chosen language.
class TTxtRscAbstract {
public:
    virtual ~TTxtRscAbstract() = default;

    const std::string& FileName() const { return fileName; }
    virtual void SetFileName(const std::string& aValue) { fileName = aValue; }
    // Index of the text within a key's block: 0 German, 1 English.
    int Language() const { return language; }
    virtual void SetLanguage(int aValue) { language = aValue; }
    virtual void Load() {}

    virtual std::string GetVersion() const = 0;
    virtual int GetLanguageCount() const = 0;
    virtual int GetCount() const = 0;
    // Key and text by a 1-based index.
    virtual std::string GetName(int aIndex) const = 0;
    virtual std::string GetTextByIndex(int aIndex) const = 0;
    virtual void Clear() = 0;
    virtual std::string GetText(const std::string& aKey) const = 0;

protected:
    std::string fileName;
    int language = 0;
};
