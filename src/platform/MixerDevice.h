#pragma once
#include "platform/SoundDevice.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The mixers the sound system offers: the sound cards' mixers in card order, named by the card's
// name and opened by "hw:CARD=<id>", then every other configured control device that opens (a
// sound server's, for one), named by its description. Callable from any thread.
std::vector<TSoundDevice> ListMixerDevices();

enum class TMixerSide { Playback, Capture };

// One control of the mixer as the sound system's simple mixer shows it: a name with up to a
// volume and a switch on each side.
struct TMixerElement {
    std::string Name;
    unsigned Index = 0;   // elements of the same name count from 0
    bool PlaybackVolume = false, PlaybackSwitch = false;
    bool CaptureVolume = false, CaptureSwitch = false;
    int PlaybackChannels = 0, CaptureChannels = 0;   // 1 for a mono control
    long PlaybackMin = 0, PlaybackMax = 0, CaptureMin = 0, CaptureMax = 0;
    // Capture switches of one group exclude each other: switching one on switches the rest off.
    bool CaptureExclusive = false;
    int CaptureGroup = -1;
    // An enumerated recording source: the item chosen is what is recorded.
    bool EnumCapture = false;
    std::vector<std::string> EnumItems;
};

// One open mixer. Its destinations are the mixer's controls in the mixer's own order; the
// playback destination is the main output control ("Master", else "PCM", else the first
// with a playback volume or switch), the recording destination the main capture control
// ("Capture", else the first with a capture volume or switch). Move-only; closes itself.
// One object belongs to one thread at a time.
//
// The values are read and written by element number (the order of Elements()); every read and
// write answers 0 or the sound system's negative error code. An element the driver removed
// is never touched again: its reads and writes answer -ENODEV.
class TMixerDevice {
public:
    TMixerDevice();
    ~TMixerDevice();
    TMixerDevice(TMixerDevice&&) noexcept;
    TMixerDevice& operator=(TMixerDevice&&) noexcept;

    int DevNr() const { return devNr; }
    void SetDevNr(int aNumber);   // index into ListMixerDevices; ignored while open

    bool OpenMixer();   // the mixer at DevNr; False when there is none
    // The same from a listing already taken: each listing asks the sound system (and a sound
    // server) anew, so a caller opening several mixers in a row lists once.
    bool OpenMixer(const std::vector<TSoundDevice>& aMixers);
    bool OpenControl(const std::string& aName);   // any control device of the sound system by name
    void CloseMixer();
    bool IsOpen() const;

    // The reason of the last failed open, in the sound system's words.
    const std::string& Why() const { return why; }
    // The mixer's product name (the card's name or the control device's description).
    const std::string& ProductName() const { return productName; }

    const std::vector<std::string>& Destinations() const { return destinations; }   // empty while closed
    int DestinationPlayIndex() const { return playIndex; }                          // -1: none or closed
    int DestinationRecordIndex() const { return recordIndex; }

    const std::vector<TMixerElement>& Elements() const { return elements; }             // empty while closed
    int ReadVolume(int aElement, TMixerSide aSide, std::vector<long>& aValues) const;   // one per channel
    int WriteVolume(int aElement, TMixerSide aSide, const std::vector<long>& aValues);
    int ReadSwitch(int aElement, TMixerSide aSide, bool& aOn) const;
    int WriteSwitch(int aElement, TMixerSide aSide, bool aOn);
    int ReadEnumItem(int aElement, unsigned& aItem) const;
    int WriteEnumItem(int aElement, unsigned aItem);

    // The descriptors that become readable when the mixer has news; empty while closed.
    std::vector<int> PollDescriptors() const;
    // Takes in what the mixer reported and tells each element that changed or was removed, in
    // order, after the sound system is done with them (so the handler may close the mixer).
    using TElementChange = std::function<void(int aElement, bool aRemoved)>;
    int HandleEvents(const TElementChange& aChanged);
    // Called after each write that went through. A control device need not report the writes of
    // its own user, so a written element counts among the changes HandleEvents tells of next.
    void SetWriteListener(std::function<void()> aListener) { writeListener = std::move(aListener); }

private:
    int Written(int aElement, int aError);

    struct THandle;
    std::unique_ptr<THandle> handle;
    int devNr = 0;
    std::string why;
    std::string productName;
    std::vector<std::string> destinations;
    std::vector<TMixerElement> elements;
    int playIndex = -1;
    int recordIndex = -1;
    std::function<void()> writeListener;
};
