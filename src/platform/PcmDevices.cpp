/*
 * Turns ALSA's device hints into a list for one direction and resolves a device number to the name
 * that opens it. ListPcmDevices sorts the hints into the default, the ordinary devices and "null",
 * joins them to make their names unique, then splits the default off again. PcmDeviceId takes a
 * new listing at each call.
 */
#include "platform/PcmDevices.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>

namespace {

constexpr std::string_view DefaultPcm = "default";
constexpr std::string_view DiscardingPcm = "null";

struct THintsDeleter {
    void operator()(void** aHints) const { snd_device_name_free_hint(aHints); }
};

struct TFreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// One field of a hint; the library hands out copies the caller frees.
std::string HintField(const void* aHint, const char* aField)
{
    const std::unique_ptr<char, TFreeDeleter> value(snd_device_name_get_hint(aHint, aField));
    return value ? std::string(value.get()) : std::string();
}

// A description has a line for the device and one for its use; the name keeps both.
std::string OneLine(std::string aText)
{
    // "Card\nFront" becomes "Card, Front". The replacement holds no line break, so the loop ends.
    for (std::string::size_type at; (at = aText.find('\n')) != std::string::npos;)
        aText.replace(at, 1, ", ");
    return aText;
}

}   // namespace

TPcmDeviceList ListPcmDevices(TSoundDirection aDirection)
{
    const std::string_view wanted = aDirection == TSoundDirection::Playback ? "Output" : "Input";
    // Set up beforehand, so a default is returned even when the hints cannot be read or do not
    // name one.
    TSoundDevice defaultDevice{std::string(DefaultPcm), std::string(DefaultPcm)};
    std::vector<TSoundDevice> devices;
    std::vector<TSoundDevice> discarding;

    void** raw = nullptr;
    if (snd_device_name_hint(-1, "pcm", &raw) >= 0) {
        const std::unique_ptr<void*, THintsDeleter> hints(raw);
        for (void** hint = hints.get(); *hint; ++hint) {
            const std::string ioid = HintField(*hint, "IOID");   // none: both directions
            // ALSA gives IOID only for devices of a single direction, so an empty one fits both.
            if (!ioid.empty() && ioid != wanted)
                continue;
            TSoundDevice device{HintField(*hint, "NAME"), OneLine(HintField(*hint, "DESC"))};
            if (device.Id.empty())
                continue;
            if (device.Id == DefaultPcm)
                defaultDevice.Name = device.Name.empty() ? device.Id : device.Name;
            else
                (device.Id == DiscardingPcm ? discarding : devices).push_back(std::move(device));
        }
    }
    // Named apart from each other together with the default, then the default taken out.
    devices.insert(devices.begin(), std::move(defaultDevice));
    // Appended after the ordinary devices, which puts "null" last; the default at the front is
    // what front() takes out below.
    devices.insert(devices.end(), discarding.begin(), discarding.end());
    MakeDeviceNamesUnique(devices);
    TPcmDeviceList list{std::move(devices.front()), {}};
    list.Devices.assign(std::make_move_iterator(devices.begin() + 1), std::make_move_iterator(devices.end()));
    return list;
}

std::string PcmDeviceId(TSoundDirection aDirection, int aDevNr)
{
    const TPcmDeviceList pcm = ListPcmDevices(aDirection);
    // Any negative number means the default, not just -1.
    if (aDevNr < 0)
        return pcm.Default.Id;
    return size_t(aDevNr) < pcm.Devices.size() ? pcm.Devices[size_t(aDevNr)].Id : std::string();
}
