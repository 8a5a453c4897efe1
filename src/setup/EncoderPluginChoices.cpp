/*
 * Lists the plug-ins that can encode, finds the list entry for a file extension and writes a
 * chosen entry into the settings. The entries are copies, so positions in the list must not be
 * used as plug-in numbers in the manager.
 */
#include "setup/EncoderPluginChoices.h"

#include "audiofiles/ArvPluginManager.h"
#include "foundation/ArvCfgRecord.h"

#include <algorithm>

namespace {

constexpr size_t StoredExtensionLength = 7;

}   // namespace

std::vector<TEncoderPluginChoice> EncoderPluginChoices(const TArvPluginManager& aManager)
{
    std::vector<TEncoderPluginChoice> choices;
    for (int i = 0; i < aManager.GetCount(); ++i) {
        const TArvPluginManagerInfo& info = aManager.GetInfo(i);
        if (!info.Encoder.empty())
            choices.push_back({info.FileDescription, info.FileExtension, info.FileType});
    }
    return choices;
}

int EncoderPluginChoiceOf(const std::vector<TEncoderPluginChoice>& aChoices, const TArvPluginManager& aManager,
                          const std::string& aExtension)
{
    const int plugin = aManager.IndexOfExtension(aExtension);
    if (plugin < 0)
        return -1;
    // The file type links the two lists, whose positions differ once a plug-in without an encoder
    // is skipped: with the first one skipped, plug-in 2 is entry 1.
    const int32_t type = aManager.GetInfo(plugin).FileType;
    const auto entry = std::find_if(aChoices.begin(), aChoices.end(),
                                    [type](const TEncoderPluginChoice& c) { return c.FileType == type; });
    return entry == aChoices.end() ? -1 : int(entry - aChoices.begin());
}

void ApplyEncoderPluginChoice(const TEncoderPluginChoice& aChoice, TCfg& aCfg)
{
    // An extension of nine characters such as ".abcdefgh" is stored as ".abcdef"; shorter ones
    // stay whole.
    aCfg.AudioPluginExtension = aChoice.Extension.substr(0, StoredExtensionLength);
    aCfg.FileType = aChoice.FileType;
    aCfg.FileFormat = 1;
}
