#pragma once
// Settings held in memory only, in the form of an ini file: scratch copies of settings (band
// caches, restore points, built-in presets) that any reader of settings can read and any writer
// can write, and that never touch a disk.
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "platform/IniFile.h"

class TMemIniFile final : public TCustomIniFile {
public:
    explicit TMemIniFile(std::string aName = "memory");
    TMemIniFile(const TMemIniFile&) = delete;   // the reader points into this object's contents
    TMemIniFile& operator=(const TMemIniFile&) = delete;

    std::string ReadString(const std::string& aSection, const std::string& aIdent,
                           const std::string& aDefaultValue) const override;
    std::vector<std::string> ReadSection(const std::string& aSection) const override;
    std::vector<std::string> ReadSections() const override;
    std::vector<std::string> ReadSectionValues(const std::string& aSection) const override;

    void WriteString(const std::string& aSection, const std::string& aIdent, const std::string& aValue) override;
    void DeleteKey(const std::string& aSection, const std::string& aIdent) override;
    void EraseSection(const std::string& aSection) override;
    // Nothing to bring up to date: always true.
    bool UpdateFile() override { return true; }
    // Everything written so far, in the order written.
    const TIniContents& Contents() const { return contents; }

private:
    TIniContents contents;
    TIniContentsReader reader;
};
