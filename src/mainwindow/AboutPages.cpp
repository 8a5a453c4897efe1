/*
 * Builds the text pages of an about box as lists of lines. Both page builders append section by
 * section to one list, taking their captions from the language texts by key. Small padding helpers
 * count characters rather than bytes and give the columns their width, so the columns line up only
 * in a fixed-width font. A separate function puts a language number into a file name.
 */
#include "mainwindow/AboutPages.h"

#include "foundation/ArvCfgKeys.h"
#include "foundation/TxtRscAbstract.h"

#include <algorithm>
#include <cctype>

namespace {

const std::string Rule(52, '-');
constexpr size_t MemoryIndent = 9;
constexpr size_t MemoryLabelWidth = 53;
constexpr size_t MemoryValueWidth = 10;

// Characters, not bytes, so that labels with umlauts line up.
size_t TextLength(const std::string& aText)
{
    // A UTF-8 continuation byte has the top bits 10 and is left out of the count: "für" is four
    // bytes long but counts as 3.
    return size_t(std::count_if(aText.begin(), aText.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

std::string PadRight(const std::string& aText, size_t aWidth)
{
    const size_t length = TextLength(aText);
    // A text that is too long is returned whole, not cut, and pushes the rest of its line to the
    // right. The test also keeps the unsigned subtraction from wrapping round.
    return length >= aWidth ? aText : aText + std::string(aWidth - length, ' ');
}

std::string PadLeft(const std::string& aText, size_t aWidth)
{
    const size_t length = TextLength(aText);
    return length >= aWidth ? aText : std::string(aWidth - length, ' ') + aText;
}

std::string Numbered(size_t aNumber, const std::string& aText)
{
    return PadLeft(std::to_string(aNumber), 3) + " : " + aText;
}

void AddHeading(std::vector<std::string>& aLines, const std::string& aHeading)
{
    aLines.insert(aLines.end(), {Rule, aHeading, Rule});
}

bool IsVSTEntry(const std::string& aName)
{
    // substr stops at the end of the name, so a name shorter than four characters, even an empty
    // one, merely fails the comparison.
    std::string prefix = aName.substr(0, 4);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return prefix == "VST:";
}

}   // namespace

std::string InsertLanguageNumber(const std::string& aFileName, int aLanguage)
{
    const std::string number = (aLanguage < 10 ? "0" : "") + std::to_string(aLanguage);
    const size_t dot = aFileName.rfind('.');
    const size_t slash = aFileName.rfind('/');
    // A dot before the last slash belongs to a folder, so "help.d/news" with 1 gives
    // "help.d/news01" and the folder name stays as it is.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return aFileName + number;
    return aFileName.substr(0, dot) + number + aFileName.substr(dot);
}

std::vector<std::string> PluginPageLines(const std::vector<std::string>& aFilterNames,
                                         const TVSTPluginList& aVSTPlugins,
                                         const std::vector<TCodecPluginLine>& aCodecPlugins,
                                         const TTxtRscAbstract& aTexts)
{
    std::vector<std::string> lines;
    AddHeading(lines, aTexts.GetText("PluginFilter"));
    // The number is the place in the whole list, so skipped entries leave gaps: with a VST entry
    // second of three, the others are 1 and 3.
    for (size_t i = 0; i < aFilterNames.size(); ++i)
        if (!IsVSTEntry(aFilterNames[i]))
            lines.push_back(Numbered(i + 1, aFilterNames[i]));

    lines.insert(lines.end(), 2, "");
    AddHeading(lines, aTexts.GetText("VstPluginFilter"));
    size_t fileWidth = 0;
    for (const std::string& file : aVSTPlugins.Files)
        fileWidth = std::max(fileWidth, TextLength(file));
    for (size_t i = 0; i < aVSTPlugins.Files.size(); ++i) {
        // Names is matched to Files by index and may be shorter; a file without a name still gets
        // its line, with nothing after the blanks.
        const std::string name = i < aVSTPlugins.Names.size() ? aVSTPlugins.Names[i] : std::string();
        lines.push_back(Numbered(i + 1, PadRight(aVSTPlugins.Files[i], fileWidth) + "   " + name));
    }

    const std::string codec = aTexts.GetText("PluginCodec");
    for (const bool enabled : {true, false}) {
        lines.insert(lines.end(), 2, "");
        AddHeading(lines, codec + " (" + aTexts.GetText(enabled ? "Enabled" : "Disabled") + ")");
        size_t number = 0;
        for (const TCodecPluginLine& plugin : aCodecPlugins)
            if (plugin.Enabled == enabled)
                lines.push_back(Numbered(++number, plugin.Name));
    }
    return lines;
}

std::string MegabyteText(uint64_t aBytes) { return std::to_string(aBytes / 1048576) + " MB"; }

std::string PadMemoryLabel(const std::string& aLabel) { return PadRight(aLabel, MemoryLabelWidth); }

std::string PadMemoryValue(const std::string& aValue) { return PadLeft(aValue, MemoryValueWidth); }

std::vector<std::string> MemoryPageLines(const std::optional<TMemoryStatusEx>& aStatus,
                                         const std::optional<TProcessMemoryCounters>& aProcess,
                                         const TTxtRscAbstract& aTexts)
{
    const std::string indent(MemoryIndent, ' ');
    const auto value = [&](const char* aKey, uint64_t aBytes) {
        return indent + PadMemoryLabel(aTexts.GetText(aKey)) + ":" + PadMemoryValue(MegabyteText(aBytes));
    };
    // The page opens with four empty lines, which are all it holds when neither set of figures is
    // known.
    std::vector<std::string> lines(4);
    if (aStatus) {
        // A load of 37 gives "63 % "; the blank after the sign makes the ending as long as " MB",
        // so the digits end in the same column as those above.
        const int freePercent = 100 - int(aStatus->MemoryLoad);
        lines.insert(
            lines.end(),
            {value("GlobMemTotalPhys", aStatus->TotalPhys), value("GlobMemAvailPhys", aStatus->AvailPhys),
             indent + std::string(MemoryLabelWidth, ' ') + " " + PadMemoryValue(std::to_string(freePercent) + " % "),
             "", value("GlobMemTotalPageFile", aStatus->TotalPageFile),
             value("GlobMemAvailPageFile", aStatus->AvailPageFile), "",
             value("GlobMemTotalVirtual", aStatus->TotalVirtual), value("GlobMemAvailVirtual", aStatus->AvailVirtual)});
    }
    if (aProcess)
        lines.insert(lines.end(), {"", "", indent + "--- " + aTexts.GetText("MemoryAurivestra") + " ------------", "",
                                   value("AppMemWorkingSetSize", aProcess->WorkingSetSize),
                                   value("AppMemPeakWorkingSetSize", aProcess->PeakWorkingSetSize), "",
                                   value("AppMemPagefileUsage", aProcess->PagefileUsage),
                                   value("AppMemPeakPagefileUsage", aProcess->PeakPagefileUsage)});
    return lines;
}
