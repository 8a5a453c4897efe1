#pragma once
#include "platform/WavIOFactoryType.h"

#include <string>
#include <vector>

// A sound device as the device lists of the three kinds give it. Every listing may be called
// from any thread and waits at most a short, fixed time for a server that does not answer.
enum class TSoundDirection { Playback, Capture };

struct TSoundDevice {
    std::string Id;     // what the device layer opens: PCM name, sink/source name, server name
    std::string Name;   // what the user sees and the settings store; unique within its list

    bool operator==(const TSoundDevice&) const = default;
};

// Gives every device a name that no other device of the list shares, letter case ignored:
// a device without a description is named by its Id, and devices sharing a name get their
// Id appended as "Name (Id)". Names that are already unique stay as they are.
void MakeDeviceNamesUnique(std::vector<TSoundDevice>& aDevices);

// The devices of one kind, the system's default device first:
// ALSA PCMs, PulseAudio sinks or sources, or the reachable JACK servers (the same list for
// both directions, since a JACK server is the device and its ports are its channels).
std::vector<TSoundDevice> ListSoundDevices(TWavIOFactoryType aKind, TSoundDirection aDirection);
