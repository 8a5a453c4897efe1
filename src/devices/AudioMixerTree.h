#pragma once
#include "platform/MixerDevice.h"

#include <QEvent>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The mixer as a tree: destinations (playback, recording) holding lines (line 0 the destination
// line itself, then its source lines) holding controls. Each control keeps a copy of its values,
// reads and writes them through the open TMixerDevice and relays the mixer's change news to the
// objects that registered with it. Window thread only.

using TAudioMixerControlClass = std::uint8_t;
enum : TAudioMixerControlClass { mccNone, mccFader, mccSlider, mccMeter, mccBool, mccList };

using TAudioMixerControlType = std::uint8_t;
enum : TAudioMixerControlType {
    mctNone,
    mctFader,
    mctVolume,
    mctBass,
    mctTreble,
    mctEqualizer,
    mctSlider,
    mctPan,
    mctQSoundPan,
    mctBoolMeter,
    mctPeakMeter,
    mctSignedMeter,
    mctUnsignedMeter,
    mctBool,
    mctButton,
    mctLoudness,
    mctMono,
    mctMute,
    mctOnOff,
    mctStereoEnhance,
    mctMixer,
    mctMux,
    mctMultipleSelect,
    mctSingleSelect
};

std::string GetMixerControlClassName(std::uint8_t aClass);
std::string GetMixerControlTypeName(std::uint8_t aType);

// The control kinds as the mixer interface codes them: the top four bits give the class.
namespace MixerControlCode {
constexpr std::uint32_t Volume = 0x50030001, Bass = 0x50030002, Treble = 0x50030003, Mute = 0x20010002,
                        Mixer = 0x71010001, Mux = 0x70010001;
}

// The two kinds of news a mixer sends: a line changed, a control changed.
constexpr std::uint32_t MM_MIXM_LINE_CHANGE = 0x3D0;
constexpr std::uint32_t MM_MIXM_CONTROL_CHANGE = 0x3D1;

struct TMixerMessage {
    std::uint32_t Msg = 0;
    std::uintptr_t WParam = 0;   // the mixer that sends it
    std::uintptr_t LParam = 0;   // the line or control ID
    std::intptr_t Result = 0;
};

// A mixer message posted to a registered object.
class TMixerMessageEvent : public QEvent {
public:
    explicit TMixerMessageEvent(const TMixerMessage& aMessage) : QEvent(EventType()), Message(aMessage) {}
    static QEvent::Type EventType();
    TMixerMessage Message;
};

class TAudioMixerLine;
class TAudioMixerDestination;

// How a control reaches the device: which element, which side, and for a select control the
// element of each item.
struct TAudioMixerBinding {
    enum class TKind { Volume, Mute, ItemSwitches, EnumItem };
    TKind Kind = TKind::Volume;
    int Element = -1;
    TMixerSide Side = TMixerSide::Playback;
    std::vector<int> ItemElements;   // ItemSwitches: one element per item
};

// What the tree builder knows of a control before it exists.
struct TAudioMixerControlInfo {
    std::uint32_t ControlID = 0;
    std::uint32_t ControlType = 0;
    std::int32_t Minimum = 0, Maximum = 0;
    std::string ShortName, LongName;
    int MultipleItems = 0;
    std::vector<std::string> ItemNames;
    TAudioMixerBinding Binding;
};

class TAudioMixerControl {
public:
    TAudioMixerControl(TAudioMixerLine* aLine, TMixerDevice* aMixerHandle, const TAudioMixerControlInfo& aInfo,
                       int aChannels, bool aIsDestinationControl);
    TAudioMixerControl(const TAudioMixerControl&) = delete;
    TAudioMixerControl& operator=(const TAudioMixerControl&) = delete;

    TAudioMixerLine* Owner() const { return line; }

    void Classify();
    void ReadValues();
    void ReadListTexts();
    void WriteValues();
    int GetValueCount() const { return int(Values.size()); }
    int GetValue(int aIndex) const;
    std::string GetListText(int aIndex) const;
    void SetValue(int aIndex, int aValue);
    void SetStereoValue(int aLeft, int aRight);
    void Notify(const TMixerMessage& aMessage);
    void AddNotifyWindow(QObject* aWindow);
    void RemoveNotifyWindow(QObject* aWindow);
    const TAudioMixerBinding& Binding() const { return binding; }

    TMixerDevice* MixerHandle = nullptr;
    bool IsDestinationControl = false;
    bool Stereo = false;
    std::uint32_t ControlID = 0;
    std::uint32_t ControlType = 0;
    std::int32_t Minimum = 0, Maximum = 0;
    std::string ShortName, LongName;
    int ValueCount = 0;
    int Channels = 1;
    int MultipleItems = 0;
    TAudioMixerControlClass ClassCode = mccNone;
    TAudioMixerControlType TypeCode = mctNone;
    std::vector<std::int32_t> Values;
    std::vector<std::string> ListTexts;
    std::function<void(TAudioMixerControl&)> OnChange;
    int LastResult = 0;
    bool SignedPow2 = false;
    std::int32_t SignMask = 0;
    std::vector<QPointer<QObject>> NotifyWindows;

private:
    TAudioMixerLine* line;
    TAudioMixerBinding binding;
    std::vector<std::string> itemNames;
};

// What the tree builder knows of a line before it exists.
struct TAudioMixerLineInfo {
    std::uint32_t LineID = 0;
    std::string ShortName, LongName;
    int Channels = 1;
    int Element = -1;
    std::vector<TAudioMixerControlInfo> Controls;
};

class TAudioMixerLine {
public:
    TAudioMixerLine(TAudioMixerDestination* aDestination, TMixerDevice* aMixerHandle, const TAudioMixerLineInfo& aInfo,
                    bool aIsDestinationControl);
    TAudioMixerLine(const TAudioMixerLine&) = delete;
    TAudioMixerLine& operator=(const TAudioMixerLine&) = delete;

    TAudioMixerDestination* Owner() const { return destination; }
    void Init(TMixerDevice* aMixerHandle, const TAudioMixerLineInfo& aInfo, bool aIsDestinationControl);
    void Clear();
    TAudioMixerControl* GetControl(int aIndex) const;
    int GetControlCount() const { return int(Controls.size()); }
    // The n-th control of the type (n below 0: the first); Filter 0 or 1 also asks IsDestinationControl.
    TAudioMixerControl* FindControl(TAudioMixerControlType aType, int aN, int aDestinationFilter) const;
    void NotifyControls(const TMixerMessage& aMessage);

    TMixerDevice* MixerHandle = nullptr;
    std::uint32_t LineID = 0;
    bool Stereo = false;
    std::vector<std::unique_ptr<TAudioMixerControl>> Controls;
    std::string ShortName, LongName;

private:
    TAudioMixerDestination* destination;
};

class TAudioMixerDestination {
public:
    TAudioMixerDestination(int aIndex, TMixerDevice* aMixerHandle);
    TAudioMixerDestination(const TAudioMixerDestination&) = delete;
    TAudioMixerDestination& operator=(const TAudioMixerDestination&) = delete;

    void Init(TMixerDevice* aMixerHandle, int aIndex);
    void Clear();
    TAudioMixerLine* GetLine(int aIndex) const;
    int GetLineCount() const { return int(Lines.size()); }
    void SetTargetType(std::uint32_t aValue) { TargetType = aValue; }

    TMixerDevice* MixerHandle = nullptr;
    std::vector<std::unique_ptr<TAudioMixerLine>> Lines;
    std::uint32_t TargetType = 0;   // 0 undefined, 1 wave output, 2 wave input
    std::string ShortName, LongName;
};

// The sound system's mixer has two destinations: playback (0) and recording (1).
constexpr int AudioMixerDestinationCount = 2;
