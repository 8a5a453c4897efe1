#pragma once
#include "platform/SoundDevice.h"

// The system's PCM devices (kind 0), as the sound system's own device hints list them:
// named by their description (the PCM name when there is none), opened by their PCM name.
// The system's default device ("default") stands apart: it is device -1 of the settings, and
// Devices counts from 0 without it, so no device is listed twice. "null", which discards
// everything, comes last. Entries meant only for the other direction are left out. Names are
// unique among the devices and the default together. Callable from any thread.
struct TPcmDeviceList {
    TSoundDevice Default;
    std::vector<TSoundDevice> Devices;
};
TPcmDeviceList ListPcmDevices(TSoundDirection aDirection);

// What opens device number DevNr of the settings: -1 the default device, 0 and up the list's
// devices; empty when there is no such device.
std::string PcmDeviceId(TSoundDirection aDirection, int aDevNr);
