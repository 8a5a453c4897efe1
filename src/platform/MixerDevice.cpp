#include "platform/MixerDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace {

struct TControlDeleter {
    void operator()(snd_ctl_t* c) const { snd_ctl_close(c); }
};
struct TCardInfoDeleter {
    void operator()(snd_ctl_card_info_t* i) const { snd_ctl_card_info_free(i); }
};

// The card's id and name, read through its control device; nothing when it cannot be read.
std::optional<TSoundDevice> CardMixer(int aCard)
{
    snd_ctl_t* rawControl = nullptr;
    if (snd_ctl_open(&rawControl, ("hw:" + std::to_string(aCard)).c_str(), 0) < 0)
        return std::nullopt;
    const std::unique_ptr<snd_ctl_t, TControlDeleter> control(rawControl);
    snd_ctl_card_info_t* rawInfo = nullptr;
    if (snd_ctl_card_info_malloc(&rawInfo) < 0)
        return std::nullopt;
    const std::unique_ptr<snd_ctl_card_info_t, TCardInfoDeleter> info(rawInfo);
    if (snd_ctl_card_info(control.get(), info.get()) < 0)
        return std::nullopt;
    return TSoundDevice{std::string("hw:CARD=") + snd_ctl_card_info_get_id(info.get()),
                        snd_ctl_card_info_get_name(info.get())};
}

using TElementTest = std::function<bool(snd_mixer_elem_t*)>;

// The first control named after one of Preferred that passes Test, else the first that
// passes it; -1 when none does.
int PickDestination(const std::vector<snd_mixer_elem_t*>& aElements, std::initializer_list<const char*> aPreferred,
                    const TElementTest& aTest)
{
    for (const char* name : aPreferred)
        for (std::size_t i = 0; i < aElements.size(); ++i)
            if (snd_mixer_selem_get_name(aElements[i]) == std::string_view(name) && aTest(aElements[i]))
                return int(i);
    const auto found = std::find_if(aElements.begin(), aElements.end(), aTest);
    return found == aElements.end() ? -1 : int(found - aElements.begin());
}

}   // namespace

struct TMixerDevice::THandle {
    struct TDeleter {
        void operator()(snd_mixer_t* m) const { snd_mixer_close(m); }
    };
    std::unique_ptr<snd_mixer_t, TDeleter> mixer;
};

std::vector<TSoundDevice> ListMixerDevices()
{
    std::vector<TSoundDevice> mixers;
    for (int card = -1; snd_card_next(&card) >= 0 && card >= 0;)
        if (std::optional<TSoundDevice> mixer = CardMixer(card))
            mixers.push_back(std::move(*mixer));
    MakeDeviceNamesUnique(mixers);
    return mixers;
}

TMixerDevice::TMixerDevice() = default;
TMixerDevice::~TMixerDevice() = default;
TMixerDevice::TMixerDevice(TMixerDevice&&) noexcept = default;
TMixerDevice& TMixerDevice::operator=(TMixerDevice&&) noexcept = default;

void TMixerDevice::SetDevNr(int aNumber)
{
    if (!IsOpen())
        devNr = aNumber;
}

bool TMixerDevice::IsOpen() const { return handle != nullptr; }

bool TMixerDevice::OpenMixer()
{
    const std::vector<TSoundDevice> mixers = ListMixerDevices();
    if (devNr < 0 || devNr >= int(mixers.size())) {
        CloseMixer();
        why = "no mixer device " + std::to_string(devNr);
        return false;
    }
    return OpenControl(mixers[std::size_t(devNr)].Id);
}

bool TMixerDevice::OpenControl(const std::string& aName)
{
    CloseMixer();
    auto opened = std::make_unique<THandle>();
    snd_mixer_t* raw = nullptr;
    int error = snd_mixer_open(&raw, 0);
    opened->mixer.reset(raw);
    if (error >= 0)
        error = snd_mixer_attach(raw, aName.c_str());
    if (error >= 0)
        error = snd_mixer_selem_register(raw, nullptr, nullptr);
    if (error >= 0)
        error = snd_mixer_load(raw);
    if (error < 0) {
        why = aName + ": " + snd_strerror(error);
        return false;
    }

    std::vector<snd_mixer_elem_t*> elements;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(raw); e; e = snd_mixer_elem_next(e)) {
        if (!snd_mixer_selem_is_active(e))
            continue;
        elements.push_back(e);
        std::string label = snd_mixer_selem_get_name(e);
        if (const unsigned index = snd_mixer_selem_get_index(e))
            label += "," + std::to_string(index);
        destinations.push_back(std::move(label));
    }
    playIndex = PickDestination(elements, {"Master", "PCM"}, [](snd_mixer_elem_t* e) {
        return snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_playback_switch(e);
    });
    recordIndex = PickDestination(elements, {"Capture"}, [](snd_mixer_elem_t* e) {
        return snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e);
    });
    handle = std::move(opened);
    why.clear();
    return true;
}

void TMixerDevice::CloseMixer()
{
    handle.reset();
    destinations.clear();
    playIndex = recordIndex = -1;
}
