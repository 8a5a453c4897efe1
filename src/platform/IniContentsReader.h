#pragma once
#include "platform/IniFile.h"

#include <string>
#include <vector>

// A reader over ini contents held in memory (built-in presets, empty defaults, scratch settings).
class TIniContentsReader : public TCustomIniReader {
public:
    TIniContentsReader(const TIniContents& aContents, std::string aFileName);
    std::string ReadString(const std::string& aSection, const std::string& aIdent,
                           const std::string& aDefaultValue) const override;
    std::vector<std::string> ReadSection(const std::string& aSection) const override;
    std::vector<std::string> ReadSections() const override;
    std::vector<std::string> ReadSectionValues(const std::string& aSection) const override;

private:
    const TIniContents* contents;
};
