#pragma once
#include "platform/SoundDevice.h"

#include <functional>
#include <string>
#include <vector>

// Names of the sound devices of each driver mode (0 the system's PCM devices, 1 the desktop
// sound server, 2 the low-latency servers) and of the mixers. The settings keep every device
// by index and by name, and the name wins on reading, so a device keeps its setting when the
// system numbers its devices anew. An index without a device has an empty name. The devices
// are listed on first need and the lists kept until RefreshAudioDevices. Window thread only.

// Playback and recording device names; in mode 0 index -1 is the system's default device.
std::string GetPlaybackDeviceName(int aIndex, int aMode);
std::string GetRecordDeviceName(int aIndex, int aMode);

// Fills whichever outputs are given: the lists are cleared, in mode 0 each begins with the
// "WaveMapper" text (device -1, not counted), then the devices follow from index 0, the
// recording devices first.
void ListAudioDevices(int aMode, std::vector<std::string>* aRecordingNames, std::vector<std::string>* aPlaybackNames,
                      int* aRecordingCount, int* aPlaybackCount);

// The index of the device whose name equals name regardless of letter case, -1 when none.
// In mode 0 blanks around the name are ignored and an empty name finds nothing.
int FindPlaybackDevice(const std::string& aName, int aMode);
int FindRecordDevice(const std::string& aName, int aMode);

// The mixer devices as listed on first need and kept until RefreshAudioDevices; the index of
// the one named exactly name (letter case counts), -1 when none; the name of one.
const std::vector<TSoundDevice>& ListedMixerDevices();
int FindMixerDevice(const std::string& aName);
std::string GetMixerDeviceName(int aIndex);
// The recording or playback destination the mixer reports; -1 for an index without a mixer
// or a mixer that cannot be opened. The mixer is opened from a listing of its own, or from
// the listing given, where the index came from.
int GetMixerDestinationIndex(int aMixerIndex, bool aRecording);
int GetMixerDestinationIndex(int aMixerIndex, bool aRecording, const std::vector<TSoundDevice>& aMixers);

// The low-latency servers of mode 2, listed on first need and kept: a listing that finds
// none is repeated at the next need.
const std::vector<std::string>& LowLatencyServerList();
// Who lists the low-latency servers (the platform's own listing unless replaced, as a test
// does to stand for a machine without any); returns the previous lister and forgets the list.
using TLowLatencyServerLister = std::function<std::vector<std::string>()>;
TLowLatencyServerLister SetLowLatencyServerLister(TLowLatencyServerLister aLister);

// What the full settings reader and writer remember between runs: the driver mode of the
// last device listing with its counts, and the tool-window mode of the last full read or write.
struct TDeviceListCache {
    bool Listed = false;   // no device listing since start-up
    int DriverMode = 0;
    int PlaybackCount = 0;
    int RecordCount = 0;
    bool ToolWindowsModeKnown = false;
    int ToolWindowsMode = 0;
};
TDeviceListCache& DeviceListCache();
// Lists the devices of mode and keeps the counts with it.
void RefreshDeviceListCache(int aMode);
// Forgets every device list (and the counts of the last listing), so that the next need lists
// the devices anew: for the settings dialog as it opens and for a change of the system's devices.
void RefreshAudioDevices();
// Back to the state at start-up: the lists are forgotten and so is the tool-window mode.
void ResetDeviceListCache();
