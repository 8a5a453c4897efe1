#pragma once
#include "devices/AudioMixerTree.h"
#include "platform/MixerDevice.h"
#include "platform/WavIOFactoryType.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;
class TAudioMixer;

enum TAudioMixerDialogPage { mdpDevice, mdpWizard, mdpRecord, mdpPlay, mdpConfig, mdpInfo };

// What the mixer needs of its dialog, which lives among the windows. The dialog frees itself
// when it closes and reports its close (DialogClosed) and its end (DialogDestroyed).
class TAudioMixerDialogLink {
public:
    virtual ~TAudioMixerDialogLink() = default;
    virtual void ShowDialog() = 0;
    virtual void CloseDialog() = 0;
    virtual bool IsDialogVisible() const = 0;
    virtual void SetDialogPage(TAudioMixerDialogPage aPage) = 0;   // switches 100 ms later
    virtual TAudioMixerDialogPage DialogPage() const = 0;
    // The mixer's dialog properties (language, position, allowed functions) changed.
    virtual void TakeProperties() = 0;
    // The tree is about to be freed while the dialog stays (the device is being changed):
    // everything bound to it lets go.
    virtual void TreeClosing() = 0;
};
using TAudioMixerDialogFactory = std::function<TAudioMixerDialogLink*(TAudioMixer&)>;

// The one way the program uses a mixer device: opens DevNr, builds the tree, knows the playback
// and recording destination, turns the device's news into the tree's notifications and its own
// events, keeps the per-device choices in ConfigFile, and owns the mixer dialog.
class TAudioMixer : public QObject {
public:
    explicit TAudioMixer(QObject* aParent = nullptr);
    ~TAudioMixer() override;

    int DevNr() const { return devNr; }
    void SetDevNr(int aValue);
    bool Enabled() const { return device.IsOpen(); }
    void SetEnabled(bool aValue);
    TMixerDevice* Handle() { return device.IsOpen() ? &device : nullptr; }
    unsigned Count() const { return unsigned(destinations.size()); }
    const std::string& ConfigFile() const { return configFile; }
    void SetConfigFile(const std::string& aValue);
    const std::string& ConfigSection() const { return configSection; }
    bool AllowWizard() const { return allowWizard; }
    void SetAllowWizard(bool aValue);
    bool AllowChangeDevice() const { return allowChangeDevice; }
    TWavIOFactoryType AudioDriverMode = TWavIOFactoryType::Pcm;
    int DialogLeft() const { return dialogLeft; }
    int DialogTop() const { return dialogTop; }
    void SetDialogLeft(int aValue);
    void SetDialogTop(int aValue);
    std::string GetDialogTitle() const { return device.IsOpen() ? device.ProductName() : std::string(); }
    bool DialogVisible() const { return dialogVisible; }
    void SetDialogPage(TAudioMixerDialogPage aPage);
    int DialogLanguage() const { return dialogLanguage; }
    void SetDialogLanguage(int aValue);
    TAudioMixerDialogLink* DialogForm();   // created on first use
    int DestinationPlayIndex() const { return destinationPlayIndex; }
    int DestinationRecordIndex() const { return destinationRecordIndex; }
    void SetDestinationPlayIndex(int aIndex) { destinationPlayIndex = aIndex; }
    void SetDestinationRecordIndex(int aIndex) { destinationRecordIndex = aIndex; }
    int PlayFlags = 0;
    int RecordFlags = 0;

    std::function<void()> OnChangeDevice;
    std::function<void(TAudioMixerLine&)> OnLineChanged;
    std::function<void(TAudioMixerControl&)> OnControlChanged;
    std::function<void()> OnDialogClose;
    std::function<void()> OnBeginWizard, OnEndWizard;

    // The windows' side gives the mixer its dialog.
    void SetDialogFactory(TAudioMixerDialogFactory aFactory) { dialogFactory = std::move(aFactory); }

    bool OpenMixer();
    // The same from a listing of the mixer devices already taken (TMixerDevice::OpenMixer).
    bool OpenMixer(const std::vector<TSoundDevice>& aMixers);
    void CloseMixer();
    void ChangeDevice(int aDevNr);
    TAudioMixerDestination* GetDestination(int aIndex) const;
    int FindDestination(std::uint32_t aTargetType) const;
    TAudioMixerLine* FindLine(std::uint32_t aLineID) const;
    TAudioMixerControl* FindControl(TAudioMixerControlType aType, int aN, int aDestinationFilter) const;
    TAudioMixerControl* FindControlByID(std::uint32_t aControlID) const;
    void ReadDeviceConfig();
    bool WriteDeviceConfig();   // false when the file could not be written
    void CreateDialog();
    void ShowDialog();
    void CloseDialog();
    // The dialog's reports of its close and of its end.
    void DialogClosed();
    void DialogDestroyed();
    // Routes one of the mixer's messages into the tree (the mixer's own news arrive this way).
    void MixerMessage(const TMixerMessage& aMessage);
    // The mixer identifies itself in its messages by this number.
    std::uintptr_t MessageHandle() const { return reinterpret_cast<std::uintptr_t>(&device); }

private:
    void DeviceNews();
    // Stores a property of the dialog and hands it to a dialog that exists.
    template <typename T, typename TValue>
    void StoreDialogProperty(T& aField, const TValue& aValue)
    {
        aField = aValue;
        if (dialog)
            dialog->TakeProperties();
    }
    std::string DeviceSection() const { return configSection + std::to_string(devNr); }

    TMixerDevice device;
    int devNr = 0;
    std::vector<std::unique_ptr<TAudioMixerDestination>> destinations;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    std::string configFile;
    std::string configSection = "AudioMixer";
    bool allowWizard = true;
    bool allowChangeDevice = true;
    int dialogLeft = 100, dialogTop = 100;
    bool dialogVisible = false;
    int dialogLanguage = 0;
    int destinationPlayIndex = 0, destinationRecordIndex = 0;
    TAudioMixerDialogLink* dialog = nullptr;
    TAudioMixerDialogFactory dialogFactory;
    bool switching = false;
    bool writeNewsQueued = false;
    std::unique_ptr<QTimer> changeDeviceTimer;
};

// The mixer device whose name is Name, letter case ignored; -1 when there is none.
int FindMixerDeviceByName(const std::string& aName);
// The names of the mixer devices, by number.
std::vector<std::string> MixerDeviceNames();
