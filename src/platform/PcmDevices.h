#pragma once
#include "platform/SoundDevice.h"

// The system's PCM devices (kind 0), as the sound system's own device hints list them:
// named by their description (the PCM name when there is none), opened by their PCM name.
// "default" always comes first, so index 0 is the system's default device and a fresh
// setting plays where the desktop plays; "null", which discards everything, comes last.
// Entries meant only for the other direction are left out. Callable from any thread.
std::vector<TSoundDevice> ListPcmDevices(TSoundDirection direction);

// The system's default device (the settings' index -1): the first entry of the list.
TSoundDevice DefaultPcmDevice(TSoundDirection direction);
