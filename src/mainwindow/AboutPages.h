#pragma once
// The text pages of the about box, line by line: the plug-in lists and the memory figures.
// Their labels come from the about box's language texts.
#include "platform/MemoryStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TTxtRscAbstract;
struct TVSTPluginList;

// A codec plug-in as the plug-in page lists it.
struct TCodecPluginLine {
    std::string Name;
    bool Enabled = true;
};

// The language as two digits before the extension of fileName: ("news.htm", 1) gives "news01.htm".
std::string InsertLanguageNumber(const std::string& aFileName, int aLanguage);

// The filter plug-ins (entries beginning with "VST:" left out, the others numbered by their place
// in filterNames), the effect plug-ins with their files, and the enabled and disabled codec plug-ins.
std::vector<std::string> PluginPageLines(const std::vector<std::string>& aFilterNames,
                                         const TVSTPluginList& aVSTPlugins,
                                         const std::vector<TCodecPluginLine>& aCodecPlugins,
                                         const TTxtRscAbstract& aTexts);

// Whole MiB followed by " MB".
std::string MegabyteText(uint64_t aBytes);
// The label padded with blanks to 53 characters.
std::string PadMemoryLabel(const std::string& aLabel);
// The value right-aligned in 10 characters.
std::string PadMemoryValue(const std::string& aValue);
// The machine's memory and this process's, each when known.
std::vector<std::string> MemoryPageLines(const std::optional<TMemoryStatusEx>& aStatus,
                                         const std::optional<TProcessMemoryCounters>& aProcess,
                                         const TTxtRscAbstract& aTexts);
