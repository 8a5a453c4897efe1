/*
 * Lists the sound devices of each driver mode and translates between their names and indexes. Mode
 * 0 takes the PCM devices, mode 1 those of the sound server and mode 2 the low-latency servers;
 * other modes have none. Lookups go through DeviceNames, which picks the kept listing and has it
 * filled on first need; mixers are kept apart in a similar way. RefreshAudioDevices drops what is
 * kept, so references handed out earlier must not be used after it. DeviceListCache records the
 * mode and counts found by the last RefreshDeviceListCache.
 */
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

TSoundDirection DirectionOf(bool aRecording)
{
    return aRecording ? TSoundDirection::Capture : TSoundDirection::Playback;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::string TrimBlanks(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(' ') + 1 - first);
}

std::vector<std::string> NamesOf(const std::vector<TSoundDevice>& aDevices)
{
    std::vector<std::string> names;
    names.reserve(aDevices.size());
    for (const TSoundDevice& d : aDevices)
        names.push_back(d.Name);
    return names;
}

// The devices of mode 0 or 1 and one direction as one listing found them: mode 0's default
// device (-1) apart, the others in index order.
struct TListing {
    std::string Default;
    std::vector<std::string> Names;
};

TListing ListDevices(int aMode, bool aRecording)
{
    switch (aMode) {
    case 0: {
        const TPcmDeviceList pcm = ListPcmDevices(DirectionOf(aRecording));
        return {pcm.Default.Name, NamesOf(pcm.Devices)};
    }
    case 1:
        return {{}, NamesOf(ListSoundServerDevices(DirectionOf(aRecording)))};
    default:
        return {};
    }
}

// What was listed, kept until RefreshAudioDevices: listing asks the sound system (and the
// desktop sound server over new connections) every time.
struct TDeviceLists {
    std::map<std::pair<int, bool>, TListing> Sound;   // by mode and recording
    std::optional<std::vector<TSoundDevice>> Mixers;
};

TDeviceLists& Lists()
{
    static TDeviceLists lists;
    return lists;
}

// A sound server listing that found nothing (a server that did not answer) is not kept but
// repeated at the next need.
const TListing& Listing(int aMode, bool aRecording)
{
    std::map<std::pair<int, bool>, TListing>& sound = Lists().Sound;
    const std::pair<int, bool> key{aMode, aRecording};
    auto found = sound.find(key);
    // An empty mode 0 listing is kept like a full one; only mode 1 asks again. Adding to a
    // std::map moves no other entry, so a reference to one listing survives the making of another.
    if (found == sound.end() || (aMode == 1 && found->second.Names.empty()))
        found = sound.insert_or_assign(key, ListDevices(aMode, aRecording)).first;
    return found->second;
}

// The low-latency servers keep a list of their own.
const std::vector<std::string>& DeviceNames(int aMode, bool aRecording)
{
    return aMode == 2 ? LowLatencyServerList() : Listing(aMode, aRecording).Names;
}

std::string DeviceName(int aIndex, int aMode, bool aRecording)
{
    // Only mode 0 gives -1 a meaning; elsewhere it fails the range check below and gives an empty
    // name.
    if (aMode == 0 && aIndex == -1)
        return Listing(aMode, aRecording).Default;
    const std::vector<std::string>& names = DeviceNames(aMode, aRecording);
    return aIndex >= 0 && size_t(aIndex) < names.size() ? names[size_t(aIndex)] : std::string();
}

int IndexOfName(const std::vector<std::string>& aNames, const std::string& aName)
{
    for (size_t i = 0; i < aNames.size(); ++i)
        if (SameNameIgnoringCase(aNames[i], aName))
            return int(i);
    return -1;
}

int FindDevice(const std::string& aName, int aMode, bool aRecording)
{
    if (aMode != 0)
        return IndexOfName(DeviceNames(aMode, aRecording), aName);
    const std::string trimmed = TrimBlanks(aName);
    // A blank or unknown name gives -1, which DeviceName takes as the default device in this mode.
    // Only the name sought is trimmed, not the listed ones.
    return trimmed.empty() ? -1 : IndexOfName(DeviceNames(aMode, aRecording), trimmed);
}

struct TServerList {
    TLowLatencyServerLister lister = [] { return ListLowLatencyServers(); };
    // Empty also means not asked yet, so LowLatencyServerList asks again at each call until a
    // server is found.
    std::vector<std::string> servers;
};

TServerList& Servers()
{
    static TServerList list;
    return list;
}

}   // namespace

std::string GetPlaybackDeviceName(int aIndex, int aMode) { return DeviceName(aIndex, aMode, false); }

std::string GetRecordDeviceName(int aIndex, int aMode) { return DeviceName(aIndex, aMode, true); }

void ListAudioDevices(int aMode, std::vector<std::string>* aRecordingNames, std::vector<std::string>* aPlaybackNames,
                      int* aRecordingCount, int* aPlaybackCount)
{
    std::string waveMapper;
    if (aMode == 0)
        waveMapper = TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr").GetText("WaveMapper");
    const auto fill = [&](bool aRecording, std::vector<std::string>* aList, int* aCount) {
        // A direction nobody asks about is not listed at all, which spares the query to the sound
        // system.
        if (!aList && !aCount)
            return;
        const std::vector<std::string>& names = DeviceNames(aMode, aRecording);
        if (aList) {
            aList->clear();
            // This entry goes before the devices but is not counted: 3 devices make a list of 4
            // and a count of 3, so a device's index is its list position less 1 and the first
            // entry matches -1.
            if (aMode == 0)
                aList->push_back(waveMapper);
            aList->insert(aList->end(), names.begin(), names.end());
        }
        if (aCount)
            *aCount = int(names.size());
    };
    fill(true, aRecordingNames, aRecordingCount);
    fill(false, aPlaybackNames, aPlaybackCount);
}

int FindPlaybackDevice(const std::string& aName, int aMode) { return FindDevice(aName, aMode, false); }

int FindRecordDevice(const std::string& aName, int aMode) { return FindDevice(aName, aMode, true); }

const std::vector<TSoundDevice>& ListedMixerDevices()
{
    std::optional<std::vector<TSoundDevice>>& mixers = Lists().Mixers;
    // The optional tells an empty listing from none, so a machine without mixers is asked only
    // once until the next RefreshAudioDevices.
    if (!mixers)
        mixers = ListMixerDevices();
    return *mixers;
}

int FindMixerDevice(const std::string& aName)
{
    const std::vector<TSoundDevice>& mixers = ListedMixerDevices();
    // Unlike in FindDevice, upper and lower case differ here and blanks are not trimmed.
    for (size_t i = 0; i < mixers.size(); ++i)
        if (mixers[i].Name == aName)
            return int(i);
    return -1;
}

std::string GetMixerDeviceName(int aIndex)
{
    const std::vector<TSoundDevice>& mixers = ListedMixerDevices();
    return aIndex >= 0 && size_t(aIndex) < mixers.size() ? mixers[size_t(aIndex)].Name : std::string();
}

int GetMixerDestinationIndex(int aMixerIndex, bool aRecording)
{
    if (aMixerIndex < 0 || size_t(aMixerIndex) >= ListedMixerDevices().size())
        return -1;
    // The range check uses the kept list, while the mixer is opened from a fresh one made for this
    // call.
    return GetMixerDestinationIndex(aMixerIndex, aRecording, ListMixerDevices());
}

int GetMixerDestinationIndex(int aMixerIndex, bool aRecording, const std::vector<TSoundDevice>& aMixers)
{
    TMixerDevice mixer;
    mixer.SetDevNr(aMixerIndex);
    if (!mixer.OpenMixer(aMixers))
        return -1;
    const int destination = aRecording ? mixer.DestinationRecordIndex() : mixer.DestinationPlayIndex();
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

TLowLatencyServerLister SetLowLatencyServerLister(TLowLatencyServerLister aLister)
{
    TServerList& list = Servers();
    // Servers found by the old lister are dropped so that the next query asks the new one. The old
    // lister is returned, so the caller can put it back later.
    list.servers.clear();
    return std::exchange(list.lister, std::move(aLister));
}

TDeviceListCache& DeviceListCache()
{
    static TDeviceListCache cache;
    return cache;
}

void RefreshDeviceListCache(int aMode)
{
    TDeviceListCache& cache = DeviceListCache();
    // Only counts are asked for, and they come from the kept listings where there are any;
    // RefreshAudioDevices has to run first for a new look at the devices.
    ListAudioDevices(aMode, nullptr, nullptr, &cache.RecordCount, &cache.PlaybackCount);
    cache.DriverMode = aMode;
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
    // Goes further than RefreshAudioDevices, which leaves the counts and mode as they were, by
    // restoring their defaults. The lister set by SetLowLatencyServerLister stays in both cases.
    DeviceListCache() = TDeviceListCache();
}
