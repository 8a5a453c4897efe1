/*
 * Builds device lists for the three kinds by handing each request to that kind's own listing, and
 * makes display names distinct for lists that need it.
 */
#include "platform/SoundDevice.h"

#include "platform/LowLatencyServers.h"
#include "platform/PcmDevices.h"
#include "platform/SoundServerDevices.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace {

std::string FoldCase(const std::string& s)
{
    std::string folded = s;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return folded;
}

}   // namespace

void MakeDeviceNamesUnique(std::vector<TSoundDevice>& aDevices)
{
    std::map<std::string, int> uses;
    // Counted before any name changes, so that the first of two equal names is still seen as
    // shared: "USB" with Id a and "usb" with Id b become "USB (a)" and "usb (b)".
    for (const TSoundDevice& d : aDevices)
        ++uses[FoldCase(d.Name)];
    for (TSoundDevice& d : aDevices) {
        if (d.Name.empty())
            d.Name = d.Id;
        else if (uses[FoldCase(d.Name)] > 1)
            d.Name += " (" + d.Id + ")";
    }
}

std::vector<TSoundDevice> ListSoundDevices(TWavIOFactoryType aKind, TSoundDirection aDirection)
{
    switch (aKind) {
    case TWavIOFactoryType::SoundServer:
        return ListSoundServerDevices(aDirection);
    case TWavIOFactoryType::LowLatency: {
        std::vector<TSoundDevice> servers;
        // A server has no separate description, so its name serves as Id too.
        for (const std::string& name : ListLowLatencyServers())
            servers.push_back({name, name});
        return servers;
    }
    case TWavIOFactoryType::Pcm:
        break;
    }
    TPcmDeviceList pcm = ListPcmDevices(aDirection);
    // The default arrives apart from the other PCMs and is put at the head.
    pcm.Devices.insert(pcm.Devices.begin(), std::move(pcm.Default));
    return std::move(pcm.Devices);
}
