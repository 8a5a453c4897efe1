#pragma once
// The codec plug-ins a recording can be written with, as the recorder's format page offers them
// after its own formats: every plug-in with an encoder library, in the manager's order.
#include <cstdint>
#include <string>
#include <vector>

class TArvPluginManager;
struct TCfg;

struct TEncoderPluginChoice {
    std::string Text;        // the plug-in's file description
    std::string Extension;   // its file extension
    int32_t FileType;        // its file type
};
std::vector<TEncoderPluginChoice> EncoderPluginChoices(const TArvPluginManager& aManager);

// The entry of the switched-on plug-in that writes files of Extension; -1 when no such plug-in
// is offered.
int EncoderPluginChoiceOf(const std::vector<TEncoderPluginChoice>& aChoices, const TArvPluginManager& aManager,
                          const std::string& aExtension);

// What choosing an entry stores: the extension (at most seven characters, as the settings file
// keeps it) and the file type of the plug-in, with the format of a plug-in file.
void ApplyEncoderPluginChoice(const TEncoderPluginChoice& aChoice, TCfg& aCfg);
