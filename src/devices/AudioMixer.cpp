/*
 * Keeps a tree of destinations, lines and controls over one mixer device and reports its changes
 * to listeners. OpenMixer builds the tree, watches the device's descriptors and picks the play and
 * record destinations; CloseMixer takes all that down, and switching the device goes through both.
 * Outside changes arrive through the notifiers and the program's own writes through a queued call;
 * both end in DeviceNews, which passes them to MixerMessage control by control. The dialog is made
 * on demand and must report its end through DialogClosed or DialogDestroyed, which drop the
 * pointer to it.
 */
#include "devices/AudioMixer.h"

#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <set>

TAudioMixer::TAudioMixer(QObject* aParent) : QObject(aParent) {}

TAudioMixer::~TAudioMixer()
{
    CloseMixer();
    // The pointer is cleared before the call, so a DialogDestroyed that follows from it finds no
    // dialog and reports nothing.
    if (dialog)
        std::exchange(dialog, nullptr)->CloseDialog();
}

void TAudioMixer::SetDevNr(int aValue)
{
    if (aValue == devNr)
        return;
    // Both states are read first because CloseMixer resets them.
    const bool wasVisible = dialogVisible;
    const bool wasEnabled = Enabled();
    CloseMixer();
    devNr = aValue;
    if (wasEnabled)
        OpenMixer();
    if (Enabled() && wasVisible)
        ShowDialog();
}

void TAudioMixer::SetEnabled(bool aValue)
{
    if (aValue == Enabled())
        return;
    CloseMixer();
    if (aValue)
        OpenMixer();
}

void TAudioMixer::SetConfigFile(const std::string& aValue) { StoreDialogProperty(configFile, aValue); }

void TAudioMixer::SetAllowWizard(bool aValue) { StoreDialogProperty(allowWizard, aValue); }

void TAudioMixer::SetDialogLeft(int aValue) { StoreDialogProperty(dialogLeft, aValue); }

void TAudioMixer::SetDialogTop(int aValue) { StoreDialogProperty(dialogTop, aValue); }

// The page goes to an existing dialog only; nothing is remembered for one made later.
void TAudioMixer::SetDialogPage(TAudioMixerDialogPage aPage)
{
    if (dialog)
        dialog->SetDialogPage(aPage);
}

// Languages outside 0..1 go to the nearer end: 5 is stored as 1, -3 as 0.
void TAudioMixer::SetDialogLanguage(int aValue) { StoreDialogProperty(dialogLanguage, std::clamp(aValue, 0, 1)); }

TAudioMixerDialogLink* TAudioMixer::DialogForm()
{
    CreateDialog();
    return dialog;
}

bool TAudioMixer::OpenMixer() { return OpenMixer(ListMixerDevices()); }

bool TAudioMixer::OpenMixer(const std::vector<TSoundDevice>& aMixers)
{
    CloseMixer();
    device.SetDevNr(devNr);
    if (!device.OpenMixer(aMixers)) {
        CloseMixer();
        return false;
    }
    // Kind 0 is playback and kind 1 recording. A side the device lacks gets no entry, so a
    // position in the list is not a kind: on a device that only records, the recording destination
    // sits at 0. That is why the indices below are looked up by target type.
    for (int kind = 0; kind < AudioMixerDestinationCount; ++kind)
        if ((kind == 0 ? device.DestinationPlayIndex() : device.DestinationRecordIndex()) >= 0)
            destinations.push_back(std::make_unique<TAudioMixerDestination>(kind, &device));
    // The news of the program's own writes come like those of any other: posted.
    device.SetWriteListener([this] {
        // A burst of writes, such as a dragged slider, shares one queued call.
        if (writeNewsQueued)
            return;
        writeNewsQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the news is handled, so that a write made by a listener queues a
                // call of its own. The mixer may have been closed since the call was queued, hence
                // the test.
                writeNewsQueued = false;
                if (device.IsOpen())
                    DeviceNews();
            },
            Qt::QueuedConnection);
    });
    for (const int descriptor : device.PollDescriptors()) {
        auto notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, [this] { DeviceNews(); });
        notifiers.push_back(std::move(notifier));
    }
    destinationPlayIndex = FindDestination(1);
    destinationRecordIndex = FindDestination(2);
    // Without a destination of type 1, the first one of type 0 is retyped and serves as the
    // playback destination.
    if (destinationPlayIndex < 0)
        if (const int undefined = FindDestination(0); undefined >= 0) {
            destinations[std::size_t(undefined)]->SetTargetType(1);
            destinationPlayIndex = undefined;
        }
    ReadDeviceConfig();
    return true;
}

void TAudioMixer::CloseMixer()
{
    // The dialog is told first, while the tree it shows still exists. During ChangeDevice it only
    // hears that the tree goes, and stays open.
    if (dialog) {
        if (switching) {
            dialog->TreeClosing();
        } else {
            dialogVisible = false;
            dialog->CloseDialog();
        }
    }
    // Taken down in the reverse order of use: no more news, then the tree, whose destinations hold
    // a pointer to the device, then the device.
    notifiers.clear();
    destinations.clear();
    device.CloseMixer();
}

void TAudioMixer::ChangeDevice(int aDevNr)
{
    switching = true;
    CloseMixer();
    // The mixer is closed here, so this only stores the number and the next line does the opening.
    SetDevNr(aDevNr);
    OpenMixer();
    switching = false;
    // Replacing the timer drops one still pending, so two switches within 100 ms give a single
    // OnChangeDevice.
    changeDeviceTimer = std::make_unique<QTimer>();
    changeDeviceTimer->setSingleShot(true);
    connect(changeDeviceTimer.get(), &QTimer::timeout, this, [this] {
        // This runs inside the timer's own signal, so the timer must not be deleted on the spot.
        // Giving it up before the event also lets the listener call ChangeDevice again.
        changeDeviceTimer.release()->deleteLater();
        if (OnChangeDevice)
            OnChangeDevice();
    });
    changeDeviceTimer->start(100);
}

TAudioMixerDestination* TAudioMixer::GetDestination(int aIndex) const
{
    return aIndex >= 0 && aIndex < int(destinations.size()) ? destinations[std::size_t(aIndex)].get() : nullptr;
}

int TAudioMixer::FindDestination(std::uint32_t aTargetType) const
{
    for (std::size_t i = 0; i < destinations.size(); ++i)
        if (destinations[i]->TargetType == aTargetType)
            return int(i);
    return -1;
}

TAudioMixerLine* TAudioMixer::FindLine(std::uint32_t aLineID) const
{
    for (const auto& destination : destinations)
        for (const auto& line : destination->Lines)
            if (line->LineID == aLineID)
                return line.get();
    return nullptr;
}

// The number aN goes unchanged to each line, so it counts within a line and not across the tree.
TAudioMixerControl* TAudioMixer::FindControl(TAudioMixerControlType aType, int aN, int aDestinationFilter) const
{
    for (const auto& destination : destinations)
        for (const auto& line : destination->Lines)
            if (TAudioMixerControl* control = line->FindControl(aType, aN, aDestinationFilter))
                return control;
    return nullptr;
}

TAudioMixerControl* TAudioMixer::FindControlByID(std::uint32_t aControlID) const
{
    for (const auto& destination : destinations)
        for (const auto& line : destination->Lines)
            for (const auto& control : line->Controls)
                if (control->ControlID == aControlID)
                    return control.get();
    return nullptr;
}

// Stored positions replace the defaults found by OpenMixer only where they make sense. One past
// the end falls back to its default, while a negative one is kept as no destination. If both name
// the same destination, both defaults return: with defaults 0 and 1, a file holding only
// PlayChannel=1 makes both 1, and the result is 0 and 1 again.
void TAudioMixer::ReadDeviceConfig()
{
    const int p0 = destinationPlayIndex, r0 = destinationRecordIndex;
    int p = p0, r = r0;
    const int count = int(destinations.size());
    if (configFile.empty() || configSection.empty()) {
        PlayFlags = RecordFlags = -1;
    } else {
        const TIniFile ini(configFile);
        const std::string section = DeviceSection();
        p = ini.ReadInteger(section, "PlayChannel", p0);
        if (p >= count)
            p = p0;
        r = ini.ReadInteger(section, "RecordChannel", r0);
        if (r >= count)
            r = r0;
        PlayFlags = ini.ReadInteger(section, "PlayFlags", -1);
        RecordFlags = ini.ReadInteger(section, "RecordFlags", -1);
    }
    if (p >= 0 && r >= 0 && p == r) {
        p = p0;
        r = r0;
    } else {
        p = std::min(p, count - 1);
        r = std::min(r, count - 1);
    }
    destinationPlayIndex = p;
    destinationRecordIndex = r;
}

bool TAudioMixer::WriteDeviceConfig()
{
    // Having nowhere to store the settings counts as success.
    if (configFile.empty() || configSection.empty())
        return true;
    TCacheIniFile ini(configFile);
    const std::string section = DeviceSection();
    ini.WriteInteger(section, "PlayChannel", destinationPlayIndex);
    ini.WriteInteger(section, "RecordChannel", destinationRecordIndex);
    ini.WriteInteger(section, "PlayFlags", PlayFlags);
    ini.WriteInteger(section, "RecordFlags", RecordFlags);
    return ini.UpdateFile();
}

void TAudioMixer::CreateDialog()
{
    if (!dialog && dialogFactory)
        dialog = dialogFactory(*this);
}

void TAudioMixer::ShowDialog()
{
    if (!Enabled())
        return;
    CreateDialog();
    if (!dialog)
        return;
    dialog->ShowDialog();
    dialogVisible = true;
}

void TAudioMixer::CloseDialog()
{
    if (dialog && dialog->IsDialogVisible())
        dialog->CloseDialog();
    dialogVisible = false;
}

void TAudioMixer::DialogClosed()
{
    // Forgotten before the event, so a listener that shows the dialog again gets a new one.
    dialog = nullptr;
    dialogVisible = false;
    if (OnDialogClose)
        OnDialogClose();
}

void TAudioMixer::DialogDestroyed()
{
    // A dialog that reported its close was forgotten then: one close, one event.
    if (dialog)
        DialogClosed();
}

void TAudioMixer::MixerMessage(const TMixerMessage& aMessage)
{
    // Messages that carry another mixer's handle are ignored. Below, LParam is a line's ID or a
    // control's ID, depending on the message.
    if (aMessage.WParam != MessageHandle())
        return;
    if (aMessage.Msg == MM_MIXM_LINE_CHANGE) {
        if (TAudioMixerLine* line = FindLine(std::uint32_t(aMessage.LParam))) {
            line->NotifyControls(aMessage);
            if (OnLineChanged)
                OnLineChanged(*line);
        }
    } else if (aMessage.Msg == MM_MIXM_CONTROL_CHANGE) {
        if (TAudioMixerControl* control = FindControlByID(std::uint32_t(aMessage.LParam))) {
            control->Notify(aMessage);
            if (OnControlChanged)
                OnControlChanged(*control);
        }
    }
}

void TAudioMixer::DeviceNews()
{
    std::set<int> changed;
    bool removed = false;
    device.HandleEvents([&](int aElement, bool aRemoved) {
        removed = removed || aRemoved;
        changed.insert(aElement);
    });
    if (removed) {
        // An element that is gone is never touched again: the device is closed and that reported.
        CloseMixer();
        if (OnChangeDevice)
            OnChangeDevice();
        return;
    }
    // The IDs are gathered before any message goes out, because a listener may close or rebuild
    // the tree and so end this walk's pointers. MixerMessage looks each ID up anew and skips one
    // that is gone.
    std::vector<std::uint32_t> controls;
    for (const auto& destination : destinations)
        for (const auto& line : destination->Lines)
            for (const auto& control : line->Controls) {
                const TAudioMixerBinding& binding = control->Binding();
                const bool concerned = changed.count(binding.Element) > 0 ||
                                       std::any_of(binding.ItemElements.begin(), binding.ItemElements.end(),
                                                   [&](int e) { return changed.count(e) > 0; });
                if (concerned)
                    controls.push_back(control->ControlID);
            }
    for (const std::uint32_t id : controls)
        MixerMessage({MM_MIXM_CONTROL_CHANGE, MessageHandle(), id, 0});
}

// Gives the position in the current device list, ignoring case; the first of equal names wins, and
// -1 means none.
int FindMixerDeviceByName(const std::string& aName)
{
    auto lower = [](std::string s) {
        // Taken as unsigned char because tolower is undefined for negative values, which bytes
        // beyond ASCII can be.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    const std::vector<TSoundDevice> mixers = ListMixerDevices();
    for (std::size_t i = 0; i < mixers.size(); ++i)
        if (lower(mixers[i].Name) == lower(aName))
            return int(i);
    return -1;
}

// In the order of ListMixerDevices, the same one FindMixerDeviceByName counts in.
std::vector<std::string> MixerDeviceNames()
{
    std::vector<std::string> names;
    for (const TSoundDevice& mixer : ListMixerDevices())
        names.push_back(mixer.Name);
    return names;
}
