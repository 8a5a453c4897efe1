/*
 * Lists the mixers ALSA offers and wraps one open mixer so that callers work with element numbers
 * instead of library pointers. Both ways of opening end in OpenControl, which loads the mixer,
 * numbers its active elements and registers THandle::Changed as their callback. Reads and writes
 * turn a number back into the library's element through THandle. Reports from the library and the
 * object's own successful writes gather in one pending queue, which HandleEvents hands to the
 * caller after the library has returned. While nothing is open, reads, writes and HandleEvents
 * answer -ENODEV.
 */
#include "platform/MixerDevice.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>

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
    // The card is opened by number but listed by its id: card 1 with the id PCH is read through
    // "hw:1" and returned as "hw:CARD=PCH".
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

// The type of a configured control device; empty when it cannot be read.
std::string ControlType(const std::string& aName)
{
    snd_config_t* definition = nullptr;
    // The global tree snd_config has to be loaded by snd_config_update before it can be searched.
    // The definition found is a copy that belongs to this function, hence the delete below.
    if (snd_config_update() < 0 || snd_config_search_definition(snd_config, "ctl", aName.c_str(), &definition) < 0)
        return {};
    std::string type;
    snd_config_t* entry = nullptr;
    const char* text = nullptr;
    // The text points into the definition, so it is copied into a string before the definition is
    // deleted.
    if (snd_config_search(definition, "type", &entry) >= 0 && snd_config_get_string(entry, &text) >= 0)
        type = text;
    snd_config_delete(definition);
    return type;
}

bool ControlOpens(const std::string& aName)
{
    // The plug-in of a serial-line amplifier crashes the process when its line is missing: an
    // amplifier is no mixer of ours, so it is never opened.
    if (ControlType(aName) == "arcam_av")
        return false;
    snd_ctl_t* raw = nullptr;
    // Opened only to see whether it can be; the non-blocking mode keeps a busy device from holding
    // up the listing.
    if (snd_ctl_open(&raw, aName.c_str(), SND_CTL_NONBLOCK) < 0)
        return false;
    snd_ctl_close(raw);
    return true;
}

// The configured control devices that are not bound to one card (those are the cards above),
// with the first line of their description as their name.
std::vector<TSoundDevice> ConfiguredControls()
{
    std::vector<TSoundDevice> controls;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "ctl", &hints) < 0)
        return controls;
    for (void** hint = hints; *hint; ++hint) {
        // The library allocates both texts and may answer null for a missing field. They are
        // copied into strings first and then freed here.
        char* rawName = snd_device_name_get_hint(*hint, "NAME");
        char* rawDescription = snd_device_name_get_hint(*hint, "DESC");
        const std::string name = rawName ? rawName : "";
        std::string description = rawDescription ? rawDescription : "";
        free(rawName);
        free(rawDescription);
        // Without a line break find gives npos, and substr then keeps the whole description.
        description = description.substr(0, description.find('\n'));
        const bool known =
            std::any_of(controls.begin(), controls.end(), [&](const TSoundDevice& d) { return d.Id == name; });
        // The order matters: ControlOpens comes last, so names that are empty, bound to a card by
        // a colon, "null" or already listed are dropped without opening a device.
        if (name.empty() || name.find(':') != std::string::npos || name == "null" || known || !ControlOpens(name))
            continue;
        controls.push_back({name, description});
    }
    snd_device_name_free_hint(hints);
    return controls;
}

// The first element named after one of Preferred that passes Test, else the first that
// passes it; -1 when none does.
template <typename TTest>
int PickDestination(const std::vector<TMixerElement>& aElements, std::initializer_list<const char*> aPreferred,
                    TTest aTest)
{
    // The names form the outer loop, so their order outranks the mixer's: with "PCM" as element 0
    // and "Master" as element 5, the list {"Master", "PCM"} gives 5. A preferred name counts only
    // at index 0; the fallback below takes an element of any index.
    for (const char* name : aPreferred)
        for (std::size_t i = 0; i < aElements.size(); ++i)
            if (aElements[i].Name == std::string_view(name) && aElements[i].Index == 0 && aTest(aElements[i]))
                return int(i);
    const auto found = std::find_if(aElements.begin(), aElements.end(), aTest);
    return found == aElements.end() ? -1 : int(found - aElements.begin());
}

using TChannels = std::vector<snd_mixer_selem_channel_id_t>;

// The element's channels on one side, in ascending order of channel id. This order fixes which
// channel each value of ReadVolume and WriteVolume belongs to. The list is empty when the library
// reports no channel there.
TChannels ChannelsOf(snd_mixer_elem_t* aElement, TMixerSide aSide)
{
    TChannels channels;
    const bool playback = aSide == TMixerSide::Playback;
    if (playback ? snd_mixer_selem_is_playback_mono(aElement) : snd_mixer_selem_is_capture_mono(aElement))
        return {SND_MIXER_SCHN_MONO};
    for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c) {
        const auto channel = snd_mixer_selem_channel_id_t(c);
        if (playback ? snd_mixer_selem_has_playback_channel(aElement, channel)
                     : snd_mixer_selem_has_capture_channel(aElement, channel))
            channels.push_back(channel);
    }
    return channels;
}

}   // namespace

// The library side of an open mixer. It lives on the heap and stays at its address when the
// TMixerDevice owning it is moved, so the pointer given to the callbacks remains valid.
struct TMixerDevice::THandle {
    struct TDeleter {
        void operator()(snd_mixer_t* m) const { snd_mixer_close(m); }
    };
    std::unique_ptr<snd_mixer_t, TDeleter> mixer;
    struct TEntry {
        snd_mixer_elem_t* Element = nullptr;   // null once the driver removed it
        TChannels Playback, Capture;
    };
    // Indexed by element number. A removed element keeps its entry with a null pointer, so the
    // numbers of the others do not shift.
    std::vector<TEntry> entries;
    // The way back from the library's pointer to the element number, needed in the callback.
    std::unordered_map<snd_mixer_elem_t*, int> numbers;
    // In order of arrival and not merged: an element 3 written twice and then removed stands as
    // (3, false), (3, false), (3, true).
    std::vector<std::pair<int, bool>> pending;   // element, removed

    // Null both for a number out of range and for a removed element, so callers need a single test
    // before they answer -ENODEV.
    snd_mixer_elem_t* Element(int aElement) const
    {
        return aElement >= 0 && aElement < int(entries.size()) ? entries[std::size_t(aElement)].Element : nullptr;
    }
    // Does not check the number; callers first get a non-null Element for it.
    const TChannels& Channels(int aElement, TMixerSide aSide) const
    {
        const TEntry& entry = entries[std::size_t(aElement)];
        return aSide == TMixerSide::Playback ? entry.Playback : entry.Capture;
    }

    // Called by the library while it handles events. It only records what happened, so no caller's
    // code runs in the middle of the library's work.
    static int Changed(snd_mixer_elem_t* aElement, unsigned aMask)
    {
        auto* self = static_cast<THandle*>(snd_mixer_elem_get_callback_private(aElement));
        const auto found = self->numbers.find(aElement);
        if (found == self->numbers.end())
            return 0;
        // Compared as a whole and before the bit tests: the removal mask has all bits set and
        // would otherwise pass for a change of value.
        const bool removed = aMask == SND_CTL_EVENT_MASK_REMOVE;
        if (removed) {
            self->entries[std::size_t(found->second)].Element = nullptr;
            self->pending.emplace_back(found->second, true);
            // Forgetting the pointer keeps a later element that the library places at the same
            // address from being taken for this one.
            self->numbers.erase(found);
        } else if (aMask & (SND_CTL_EVENT_MASK_VALUE | SND_CTL_EVENT_MASK_INFO)) {
            self->pending.emplace_back(found->second, false);
        }
        return 0;
    }
};

std::vector<TSoundDevice> ListMixerDevices()
{
    std::vector<TSoundDevice> mixers;
    // snd_card_next sets card to -1 after the last card. A card that cannot be read is left out,
    // so positions are not card numbers: with cards 0 and 2 readable, card 2 is at position 1.
    for (int card = -1; snd_card_next(&card) >= 0 && card >= 0;)
        if (std::optional<TSoundDevice> mixer = CardMixer(card))
            mixers.push_back(std::move(*mixer));
    for (TSoundDevice& control : ConfiguredControls())
        mixers.push_back(std::move(control));
    MakeDeviceNamesUnique(mixers);
    return mixers;
}

// These members are defined here because the unique_ptr needs the complete THandle to destroy it,
// and the header only declares that type.
TMixerDevice::TMixerDevice() = default;
TMixerDevice::~TMixerDevice() = default;
TMixerDevice::TMixerDevice(TMixerDevice&&) noexcept = default;
TMixerDevice& TMixerDevice::operator=(TMixerDevice&&) noexcept = default;

// The number is not checked against a listing here; OpenMixer does that.
void TMixerDevice::SetDevNr(int aNumber)
{
    if (!IsOpen())
        devNr = aNumber;
}

bool TMixerDevice::IsOpen() const { return handle != nullptr; }

bool TMixerDevice::OpenMixer() { return OpenMixer(ListMixerDevices()); }

// A mixer that was open is closed even when the number is out of range. With two mixers listed,
// number 2 fails with "no mixer device 2".
bool TMixerDevice::OpenMixer(const std::vector<TSoundDevice>& aMixers)
{
    if (devNr < 0 || devNr >= int(aMixers.size())) {
        CloseMixer();
        why = "no mixer device " + std::to_string(devNr);
        return false;
    }
    const TSoundDevice& mixer = aMixers[std::size_t(devNr)];
    if (!OpenControl(mixer.Id))
        return false;
    // OpenControl has set the device's id as the product name; the listing's readable name
    // replaces it.
    productName = mixer.Name;
    return true;
}

// Closes the current mixer first, so after a failure the object is closed, with empty lists and
// the reason in why. The new handle stays local until everything is set up.
bool TMixerDevice::OpenControl(const std::string& aName)
{
    CloseMixer();
    auto opened = std::make_unique<THandle>();
    snd_mixer_t* raw = nullptr;
    int error = snd_mixer_open(&raw, 0);
    // Taken over before the error is looked at, so a failure in any later step closes the mixer on
    // return.
    opened->mixer.reset(raw);
    // Attach, register and load build on one another, so each runs only if the one before
    // succeeded, and error keeps the first failure.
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

    for (snd_mixer_elem_t* e = snd_mixer_first_elem(raw); e; e = snd_mixer_elem_next(e)) {
        // Inactive elements get no number, so element numbers count the active ones only.
        if (!snd_mixer_selem_is_active(e))
            continue;
        TMixerElement element;
        element.Name = snd_mixer_selem_get_name(e);
        element.Index = snd_mixer_selem_get_index(e);
        element.PlaybackVolume = snd_mixer_selem_has_playback_volume(e);
        element.PlaybackSwitch = snd_mixer_selem_has_playback_switch(e);
        element.CaptureVolume = snd_mixer_selem_has_capture_volume(e);
        element.CaptureSwitch = snd_mixer_selem_has_capture_switch(e);
        // Ranges are asked for only where a volume exists; elsewhere minimum and maximum stay 0.
        if (element.PlaybackVolume)
            snd_mixer_selem_get_playback_volume_range(e, &element.PlaybackMin, &element.PlaybackMax);
        if (element.CaptureVolume)
            snd_mixer_selem_get_capture_volume_range(e, &element.CaptureMin, &element.CaptureMax);
        element.CaptureExclusive = element.CaptureSwitch && snd_mixer_selem_has_capture_switch_exclusive(e);
        if (element.CaptureExclusive)
            element.CaptureGroup = snd_mixer_selem_get_capture_group(e);
        element.EnumCapture = snd_mixer_selem_is_enumerated(e) && snd_mixer_selem_is_enum_capture(e);
        // The count is 0 unless the element is an enumerated capture source, so other elements
        // keep an empty item list.
        for (int i = 0, n = element.EnumCapture ? snd_mixer_selem_get_enum_items(e) : 0; i < n; ++i) {
            char text[64] = {};
            // One byte less than the buffer is offered, which leaves a terminating zero. A name
            // that cannot be read becomes an empty item instead of being skipped, so positions
            // still match the item numbers of ReadEnumItem and WriteEnumItem.
            if (snd_mixer_selem_get_enum_item_name(e, unsigned(i), sizeof text - 1, text) < 0)
                text[0] = '\0';
            element.EnumItems.emplace_back(text);
        }
        THandle::TEntry entry{e, ChannelsOf(e, TMixerSide::Playback), ChannelsOf(e, TMixerSide::Capture)};
        element.PlaybackChannels = int(entry.Playback.size());
        element.CaptureChannels = int(entry.Capture.size());

        // The second element named "Mic", with index 1, is shown as "Mic,1"; index 0 adds nothing.
        std::string label = element.Name;
        if (element.Index)
            label += "," + std::to_string(element.Index);
        destinations.push_back(std::move(label));
        // The size before the push is the new element's number. destinations, entries and elements
        // each grow by one per round, so one number fits all three.
        opened->numbers[e] = int(opened->entries.size());
        opened->entries.push_back(std::move(entry));
        elements.push_back(std::move(element));
        // The callback finds its THandle through this pointer, so it is set before the callback
        // is.
        snd_mixer_elem_set_callback_private(e, opened.get());
        snd_mixer_elem_set_callback(e, &THandle::Changed);
    }
    playIndex = PickDestination(elements, {"Master", "PCM"},
                                [](const TMixerElement& e) { return e.PlaybackVolume || e.PlaybackSwitch; });
    recordIndex = PickDestination(elements, {"Capture"},
                                  [](const TMixerElement& e) { return e.CaptureVolume || e.CaptureSwitch; });
    handle = std::move(opened);
    productName = aName;
    why.clear();
    return true;
}

// May be called when already closed. The device number, the write listener and why are kept, so
// the reason of a failed open outlives the closing.
void TMixerDevice::CloseMixer()
{
    handle.reset();
    destinations.clear();
    elements.clear();
    productName.clear();
    playIndex = recordIndex = -1;
}

// On an error the values of the channels read before it remain in aValues.
int TMixerDevice::ReadVolume(int aElement, TMixerSide aSide, std::vector<long>& aValues) const
{
    aValues.clear();
    snd_mixer_elem_t* const e = handle ? handle->Element(aElement) : nullptr;
    if (!e)
        return -ENODEV;
    for (const snd_mixer_selem_channel_id_t channel : handle->Channels(aElement, aSide)) {
        long value = 0;
        const int error = aSide == TMixerSide::Playback ? snd_mixer_selem_get_playback_volume(e, channel, &value)
                                                        : snd_mixer_selem_get_capture_volume(e, channel, &value);
        if (error < 0)
            return error;
        aValues.push_back(value);
    }
    return 0;
}

int TMixerDevice::WriteVolume(int aElement, TMixerSide aSide, const std::vector<long>& aValues)
{
    snd_mixer_elem_t* const e = handle ? handle->Element(aElement) : nullptr;
    if (!e)
        return -ENODEV;
    const TChannels& channels = handle->Channels(aElement, aSide);
    // The shorter list sets the end: one value for a stereo element changes its first channel
    // only, and surplus values are ignored.
    for (std::size_t i = 0; i < channels.size() && i < aValues.size(); ++i) {
        const int error = aSide == TMixerSide::Playback
                              ? snd_mixer_selem_set_playback_volume(e, channels[i], aValues[i])
                              : snd_mixer_selem_set_capture_volume(e, channels[i], aValues[i]);
        if (error < 0)
            return error;
    }
    return Written(aElement, 0);
}

int TMixerDevice::ReadSwitch(int aElement, TMixerSide aSide, bool& aOn) const
{
    aOn = false;
    snd_mixer_elem_t* const e = handle ? handle->Element(aElement) : nullptr;
    if (!e)
        return -ENODEV;
    const TChannels& channels = handle->Channels(aElement, aSide);
    // The first channel stands for the whole element, whereas WriteSwitch sets all channels. With
    // no channel listed, the mono channel is asked.
    const snd_mixer_selem_channel_id_t channel = channels.empty() ? SND_MIXER_SCHN_MONO : channels.front();
    int on = 0;
    const int error = aSide == TMixerSide::Playback ? snd_mixer_selem_get_playback_switch(e, channel, &on)
                                                    : snd_mixer_selem_get_capture_switch(e, channel, &on);
    aOn = on != 0;
    return error < 0 ? error : 0;
}

int TMixerDevice::WriteSwitch(int aElement, TMixerSide aSide, bool aOn)
{
    snd_mixer_elem_t* const e = handle ? handle->Element(aElement) : nullptr;
    if (!e)
        return -ENODEV;
    const int error = aSide == TMixerSide::Playback ? snd_mixer_selem_set_playback_switch_all(e, aOn ? 1 : 0)
                                                    : snd_mixer_selem_set_capture_switch_all(e, aOn ? 1 : 0);
    return Written(aElement, error);
}

int TMixerDevice::ReadEnumItem(int aElement, unsigned& aItem) const
{
    aItem = 0;
    snd_mixer_elem_t* const e = handle ? handle->Element(aElement) : nullptr;
    if (!e)
        return -ENODEV;
    const int error = snd_mixer_selem_get_enum_item(e, SND_MIXER_SCHN_MONO, &aItem);
    return error < 0 ? error : 0;
}

int TMixerDevice::WriteEnumItem(int aElement, unsigned aItem)
{
    snd_mixer_elem_t* const e = handle ? handle->Element(aElement) : nullptr;
    if (!e)
        return -ENODEV;
    const int error = snd_mixer_selem_set_enum_item(e, SND_MIXER_SCHN_MONO, aItem);
    return Written(aElement, error);
}

// The common end of the writes: passes an error on, else queues the element as changed. Needs an
// open handle, which the writers have checked. Queued before the listener is called, so a listener
// that calls HandleEvents already finds it.
int TMixerDevice::Written(int aElement, int aError)
{
    if (aError < 0)
        return aError;
    handle->pending.emplace_back(aElement, false);
    if (writeListener)
        writeListener();
    return 0;
}

std::vector<int> TMixerDevice::PollDescriptors() const
{
    if (!handle)
        return {};
    const int count = snd_mixer_poll_descriptors_count(handle->mixer.get());
    // A negative count is an error code and is taken as no descriptors.
    std::vector<pollfd> descriptors(std::size_t(std::max(count, 0)));
    const int filled =
        snd_mixer_poll_descriptors(handle->mixer.get(), descriptors.data(), unsigned(descriptors.size()));
    std::vector<int> result;
    for (int i = 0; i < filled; ++i)
        result.push_back(descriptors[std::size_t(i)].fd);
    return result;
}

int TMixerDevice::HandleEvents(const TElementChange& aChanged)
{
    if (!handle)
        return -ENODEV;
    snd_mixer_t* const mixer = handle->mixer.get();
    // Some control devices (a sound server's) learn of their news only from the poll answer.
    const int count = snd_mixer_poll_descriptors_count(mixer);
    std::vector<pollfd> descriptors(std::size_t(std::max(count, 0)));
    const int filled = snd_mixer_poll_descriptors(mixer, descriptors.data(), unsigned(descriptors.size()));
    // The timeout of 0 only collects what is already there, so the call does not wait.
    if (filled > 0 && poll(descriptors.data(), nfds_t(filled), 0) >= 0) {
        unsigned short revents = 0;
        snd_mixer_poll_descriptors_revents(mixer, descriptors.data(), unsigned(filled), &revents);
    }
    const int error = snd_mixer_handle_events(mixer);
    std::vector<std::pair<int, bool>> changes;
    // The queue is emptied before the handler runs. The handler may then close the mixer, and a
    // write it makes is told by the next HandleEvents rather than extending this loop.
    changes.swap(handle->pending);
    for (const auto& [element, removed] : changes)
        aChanged(element, removed);
    // An error of the library is answered only after the collected changes have been told.
    return error < 0 ? error : 0;
}
