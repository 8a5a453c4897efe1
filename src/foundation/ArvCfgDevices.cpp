#include "foundation/ArvCfgDevices.h"

#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"
#include "platform/LowLatencyServers.h"
#include "platform/MixerDevice.h"
#include "platform/PcmDevices.h"
#include "platform/SoundDevice.h"
#include "platform/SoundServerDevices.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>

namespace {

TSoundDirection DirectionOf(bool recording) { return recording ? TSoundDirection::Capture : TSoundDirection::Playback; }

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::string TrimBlanks(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(' ') + 1 - first);
}

std::vector<std::string> NamesOf(const std::vector<TSoundDevice>& devices)
{
    std::vector<std::string> names;
    names.reserve(devices.size());
    for (const TSoundDevice& d : devices)
        names.push_back(d.Name);
    return names;
}

// The devices of mode 0 or 1 and one direction as one listing found them: mode 0's default
// device (-1) apart, the others in index order.
struct TListing {
    std::string Default;
    std::vector<std::string> Names;
};

TListing ListDevices(int mode, bool recording)
{
    switch (mode) {
    case 0: {
        const TPcmDeviceList pcm = ListPcmDevices(DirectionOf(recording));
        return {pcm.Default.Name, NamesOf(pcm.Devices)};
    }
    case 1:
        return {{}, NamesOf(ListSoundServerDevices(DirectionOf(recording)))};
    default:
        return {};
    }
}

// What was listed, kept until RefreshAudioDevices: listing asks the sound system (and the
// desktop sound server over new connections) every time.
struct TDeviceLists {
    std::map<std::pair<int, bool>, TListing> Sound;   // by mode and recording
    std::optional<std::vector<std::string>> Mixers;
};

TDeviceLists& Lists()
{
    static TDeviceLists lists;
    return lists;
}

// A sound server listing that found nothing (a server that did not answer) is not kept but
// repeated at the next need.
const TListing& Listing(int mode, bool recording)
{
    std::map<std::pair<int, bool>, TListing>& sound = Lists().Sound;
    const std::pair<int, bool> key{mode, recording};
    auto found = sound.find(key);
    if (found == sound.end() || (mode == 1 && found->second.Names.empty()))
        found = sound.insert_or_assign(key, ListDevices(mode, recording)).first;
    return found->second;
}

const std::vector<std::string>& MixerNames()
{
    std::optional<std::vector<std::string>>& mixers = Lists().Mixers;
    if (!mixers)
        mixers = NamesOf(ListMixerDevices());
    return *mixers;
}

// The low-latency servers keep a list of their own.
const std::vector<std::string>& DeviceNames(int mode, bool recording)
{
    return mode == 2 ? LowLatencyServerList() : Listing(mode, recording).Names;
}

std::string DeviceName(int index, int mode, bool recording)
{
    if (mode == 0 && index == -1)
        return Listing(mode, recording).Default;
    const std::vector<std::string>& names = DeviceNames(mode, recording);
    return index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : std::string();
}

int IndexOfName(const std::vector<std::string>& names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (SameNameIgnoringCase(names[i], name))
            return int(i);
    return -1;
}

int FindDevice(const std::string& name, int mode, bool recording)
{
    if (mode != 0)
        return IndexOfName(DeviceNames(mode, recording), name);
    const std::string trimmed = TrimBlanks(name);
    return trimmed.empty() ? -1 : IndexOfName(DeviceNames(mode, recording), trimmed);
}

struct TServerList {
    TLowLatencyServerLister lister = [] { return ListLowLatencyServers(); };
    std::vector<std::string> servers;
};

TServerList& Servers()
{
    static TServerList list;
    return list;
}

}   // namespace

std::string GetPlaybackDeviceName(int index, int mode) { return DeviceName(index, mode, false); }

std::string GetRecordDeviceName(int index, int mode) { return DeviceName(index, mode, true); }

void ListAudioDevices(int mode, std::vector<std::string>* recordingNames, std::vector<std::string>* playbackNames,
                      int* recordingCount, int* playbackCount)
{
    std::string waveMapper;
    if (mode == 0)
        waveMapper = TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr").GetText("WaveMapper");
    const auto fill = [&](bool recording, std::vector<std::string>* list, int* count) {
        if (!list && !count)
            return;
        const std::vector<std::string>& names = DeviceNames(mode, recording);
        if (list) {
            list->clear();
            if (mode == 0)
                list->push_back(waveMapper);
            list->insert(list->end(), names.begin(), names.end());
        }
        if (count)
            *count = int(names.size());
    };
    fill(true, recordingNames, recordingCount);
    fill(false, playbackNames, playbackCount);
}

int FindPlaybackDevice(const std::string& name, int mode) { return FindDevice(name, mode, false); }

int FindRecordDevice(const std::string& name, int mode) { return FindDevice(name, mode, true); }

int FindMixerDevice(const std::string& name)
{
    const std::vector<std::string>& mixers = MixerNames();
    for (size_t i = 0; i < mixers.size(); ++i)
        if (mixers[i] == name)
            return int(i);
    return -1;
}

std::string GetMixerDeviceName(int index)
{
    const std::vector<std::string>& mixers = MixerNames();
    return index >= 0 && size_t(index) < mixers.size() ? mixers[size_t(index)] : std::string();
}

int GetMixerDestinationIndex(int mixerIndex, bool recording)
{
    if (mixerIndex < 0 || size_t(mixerIndex) >= MixerNames().size())
        return -1;
    TMixerDevice mixer;
    mixer.SetDevNr(mixerIndex);
    if (!mixer.OpenMixer())
        return -1;
    const int destination = recording ? mixer.DestinationRecordIndex() : mixer.DestinationPlayIndex();
    mixer.CloseMixer();
    return destination;
}

const std::vector<std::string>& LowLatencyServerList()
{
    TServerList& list = Servers();
    if (list.servers.empty())
        list.servers = list.lister();
    return list.servers;
}

TLowLatencyServerLister SetLowLatencyServerLister(TLowLatencyServerLister lister)
{
    TServerList& list = Servers();
    list.servers.clear();
    return std::exchange(list.lister, std::move(lister));
}

TDeviceListCache& DeviceListCache()
{
    static TDeviceListCache cache;
    return cache;
}

void RefreshDeviceListCache(int mode)
{
    TDeviceListCache& cache = DeviceListCache();
    ListAudioDevices(mode, nullptr, nullptr, &cache.RecordCount, &cache.PlaybackCount);
    cache.DriverMode = mode;
    cache.Listed = true;
}

void RefreshAudioDevices()
{
    Lists() = TDeviceLists();
    Servers().servers.clear();
    DeviceListCache().Listed = false;
}

void ResetDeviceListCache()
{
    RefreshAudioDevices();
    DeviceListCache() = TDeviceListCache();
}
