#pragma once
// The settings of a multiband engine as its writer gives them, one "section:key=value" a line:
// two engines or two moments compare by what they would keep.
#include "platform/MemIniFile.h"
#include "effects/multiband/MultiBandDynamicCompressor.h"

#include <string>
#include <vector>

inline std::vector<std::string> MultiBandWritten(const TMultiBandDynamicCompressor& aEngine)
{
    TMemIniFile ini;
    aEngine.WriteSettings(ini, MultiBandSection);
    std::vector<std::string> lines;
    for (const std::string& section : ini.ReadSections())
        for (const std::string& line : ini.ReadSectionValues(section))
            lines.push_back(section + ":" + line);
    return lines;
}
