#pragma once
#include "platform/SoundDevice.h"

#include <memory>
#include <string>
#include <vector>

// The sound cards' mixers, in card order, named by the card's name and opened by
// "hw:CARD=<id>". Callable from any thread.
std::vector<TSoundDevice> ListMixerDevices();

// One open mixer. Its destinations are the mixer's controls in the mixer's own order; the
// playback destination is the main output control ("Master", else "PCM", else the first
// with a playback volume or switch), the recording destination the main capture control
// ("Capture", else the first with a capture volume or switch). Move-only; closes itself.
// One object belongs to one thread at a time.
class TMixerDevice {
public:
    TMixerDevice();
    ~TMixerDevice();
    TMixerDevice(TMixerDevice&&) noexcept;
    TMixerDevice& operator=(TMixerDevice&&) noexcept;

    int DevNr() const { return devNr; }
    void SetDevNr(int aNumber);   // index into ListMixerDevices; ignored while open

    bool OpenMixer();                             // the card at DevNr; False when there is none
    bool OpenControl(const std::string& aName);   // any control device of the sound system by name
    void CloseMixer();
    bool IsOpen() const;

    // The reason of the last failed open, in the sound system's words.
    const std::string& Why() const { return why; }

    const std::vector<std::string>& Destinations() const { return destinations; }   // empty while closed
    int DestinationPlayIndex() const { return playIndex; }                          // -1: none or closed
    int DestinationRecordIndex() const { return recordIndex; }

private:
    struct THandle;
    std::unique_ptr<THandle> handle;
    int devNr = 0;
    std::string why;
    std::vector<std::string> destinations;
    int playIndex = -1;
    int recordIndex = -1;
};
