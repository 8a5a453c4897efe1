/*
 * Turns the flat element list of an open mixer device into a tree of destinations, lines and
 * controls, and carries values between those controls and the device. A destination's Init picks
 * the elements of its side, describes each as a line with its controls, and constructs the lines,
 * which construct their controls. A control classifies itself from its numeric type code, sizes
 * its value array and does a first read while still being constructed. After that, setters change
 * the cached values and write them out, while Notify reads them afresh and then tells the
 * listeners. The outcome of the last device access stays in the control's LastResult, where 0
 * means success.
 */
#include "devices/AudioMixerTree.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace {

// Indexed by the mcc constants, so the order has to follow that enum.
constexpr std::array<const char*, 6> ClassNames = {"mccNone",  "mccFader", "mccSlider",
                                                   "mccMeter", "mccBool",  "mccList"};
// Shares its index with TypeCodes and the mct constants; a type added to one has to be added at
// the same place in the others.
constexpr std::array<const char*, 24> TypeNames = {
    "mctNone",          "mctFader",         "mctVolume",    "mctBass",      "mctTreble",         "mctEqualizer",
    "mctSlider",        "mctPan",           "mctQSoundPan", "mctBoolMeter", "mctPeakMeter",      "mctSignedMeter",
    "mctUnsignedMeter", "mctBool",          "mctButton",    "mctLoudness",  "mctMono",           "mctMute",
    "mctOnOff",         "mctStereoEnhance", "mctMixer",     "mctMux",       "mctMultipleSelect", "mctSingleSelect"};

// The exact interface codes of the types 1..23, in type order.
constexpr std::array<std::uint32_t, 24> TypeCodes = {
    0,          0x50030000, 0x50030001, 0x50030002, 0x50030003, 0x50030004, 0x40020000, 0x40020001,
    0x40020002, 0x10010000, 0x10020001, 0x10020000, 0x10030000, 0x20010000, 0x21010000, 0x20010004,
    0x20010003, 0x20010002, 0x20010001, 0x20010005, 0x71010001, 0x70010001, 0x71010000, 0x70010000};

TAudioMixerControlClass ClassOf(std::uint32_t aControlType)
{
    // The class is the top hex digit: 0x50030001 gives 5, a fader, and 0x20010002 gives 2, a bool.
    switch (aControlType >> 28) {
    case 0x5:
        return mccFader;
    case 0x4:
        return mccSlider;
    case 0x1:
        return mccMeter;
    case 0x2:
        return mccBool;
    case 0x7:
        return mccList;
    default:
        return mccNone;
    }
}

// Relies on the four list types standing together at the end of the enum.
bool IsListType(TAudioMixerControlType aType) { return aType >= mctMixer && aType <= mctSingleSelect; }

}   // namespace

std::string GetMixerControlClassName(std::uint8_t aClass)
{
    // The top bit is dropped before the lookup, so 0x85 reads as 5 and gives "mccList", while 6
    // gives "unknown".
    const unsigned masked = aClass & 0x7F;
    return masked < ClassNames.size() ? ClassNames[masked] : "unknown";
}

std::string GetMixerControlTypeName(std::uint8_t aType)
{
    const unsigned masked = aType & 0x7F;
    return masked < TypeNames.size() ? TypeNames[masked] : "unknown";
}

QEvent::Type TMixerMessageEvent::EventType()
{
    // Registered once, on first use; later calls return the same number, so receivers can compare
    // an event's type with it.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// --- TAudioMixerControl ---

TAudioMixerControl::TAudioMixerControl(TAudioMixerLine* aLine, TMixerDevice* aMixerHandle,
                                       const TAudioMixerControlInfo& aInfo, int aChannels, bool aIsDestinationControl)
    : MixerHandle(aMixerHandle), IsDestinationControl(aIsDestinationControl), ControlID(aInfo.ControlID),
      ControlType(aInfo.ControlType), Minimum(aInfo.Minimum), Maximum(aInfo.Maximum),
      ShortName(aInfo.ShortName.substr(0, 15)), LongName(aInfo.LongName.substr(0, 63)), Channels(aChannels),
      MultipleItems(aInfo.MultipleItems), line(aLine), binding(aInfo.Binding), itemNames(aInfo.ItemNames)
{
    ValueCount = MultipleItems > 0 ? MultipleItems * Channels : Channels;
    // Finds ranges that are signed with a power of two above the maximum. A Maximum of 127 matches
    // n = 7, as 1 << 7 is 128, and gives the mask -128 (0xFFFFFF80). The 64-bit arithmetic keeps
    // Maximum + 1 from overflowing at 0x7FFFFFFF.
    if (Minimum < 0)
        for (int n = 0; n <= 31; ++n)
            if ((std::int64_t(1) << n) == std::int64_t(Maximum) + 1) {
                SignedPow2 = true;
                SignMask = std::int32_t(-(std::int64_t(1) << n));
                break;
            }
    Classify();
}

// Derives class, type and value count from ControlType and then reads the device. It rebuilds
// Values and ListTexts from scratch, so it can run again after Channels has changed.
void TAudioMixerControl::Classify()
{
    ClassCode = ClassOf(ControlType);
    // Entry 0 is skipped because it stands for no type. A code that isn't in the table gets
    // mctNone but keeps the class its top digit gave.
    const auto exact = std::find(TypeCodes.begin() + 1, TypeCodes.end(), ControlType);
    TypeCode =
        exact == TypeCodes.end() ? TAudioMixerControlType(mctNone) : TAudioMixerControlType(exact - TypeCodes.begin());
    // Switches and lists hold one value per item, not per channel: a selector of 3 items on a
    // stereo line has 3 values, not 6.
    if (ClassCode == mccBool || ClassCode == mccList)
        Channels = 1;
    ValueCount = MultipleItems > 0 ? MultipleItems * Channels : Channels;
    Values.assign(std::size_t(ValueCount), 0);
    ListTexts.clear();
    if (IsListType(TypeCode)) {
        ListTexts.resize(std::size_t(ValueCount));
        // Has to come before ReadValues: it sets LastResult to 0, which would hide a failed read
        // of the values.
        ReadListTexts();
    }
    Stereo = Channels > 1;
    ReadValues();
    // A tone control that refuses per-channel access becomes a uniform one.
    if (Stereo && LastResult != 0 && (TypeCode == mctBass || TypeCode == mctTreble)) {
        // With one channel the second pass finds Stereo false, so the recursion ends after one
        // level.
        Channels = 1;
        Classify();
    }
}

void TAudioMixerControl::ReadValues()
{
    // Zeroed first, so that a failed read leaves zeros rather than old values.
    std::fill(Values.begin(), Values.end(), 0);
    if (!MixerHandle) {
        LastResult = -1;
        return;
    }
    int result = 0;
    switch (binding.Kind) {
    case TAudioMixerBinding::TKind::Volume: {
        // The device may report another number of channels than Values holds: surplus ones are
        // dropped and absent ones stay 0.
        std::vector<long> read;
        result = MixerHandle->ReadVolume(binding.Element, binding.Side, read);
        if (result == 0)
            for (std::size_t i = 0; i < Values.size() && i < read.size(); ++i)
                Values[i] = std::int32_t(read[i]);
        break;
    }
    case TAudioMixerBinding::TKind::Mute: {
        // The device's switch says whether sound passes, the control whether it is muted, hence
        // the inversion here and again in WriteValues.
        bool on = false;
        result = MixerHandle->ReadSwitch(binding.Element, binding.Side, on);
        if (result == 0 && !Values.empty())
            Values[0] = on ? 0 : 1;
        break;
    }
    case TAudioMixerBinding::TKind::ItemSwitches: {
        // Collected in a local vector, so that a failure halfway leaves all values 0 instead of a
        // partial picture.
        std::vector<std::int32_t> read(Values.size(), 0);
        for (std::size_t i = 0; i < read.size() && i < binding.ItemElements.size() && result == 0; ++i) {
            bool on = false;
            result = MixerHandle->ReadSwitch(binding.ItemElements[i], TMixerSide::Capture, on);
            read[i] = on ? 1 : 0;
        }
        if (result == 0)
            Values = read;
        break;
    }
    case TAudioMixerBinding::TKind::EnumItem: {
        // The device gives an item number, the control keeps one flag per item: item 2 of 4
        // becomes 0, 0, 1, 0. A number beyond the items leaves all flags 0.
        unsigned item = 0;
        result = MixerHandle->ReadEnumItem(binding.Element, item);
        if (result == 0 && item < Values.size())
            Values[item] = 1;
        break;
    }
    }
    LastResult = result;
}

void TAudioMixerControl::ReadListTexts()
{
    // Items without a name get an empty text, so ListTexts keeps the length of Values.
    for (std::size_t i = 0; i < ListTexts.size(); ++i)
        ListTexts[i] = i < itemNames.size() ? itemNames[i].substr(0, 63) : std::string();
    LastResult = 0;
}

// Sends the cached values out as they stand and doesn't read them back; if the device refuses,
// Values keeps what was asked for and LastResult tells of the failure.
void TAudioMixerControl::WriteValues()
{
    if (!MixerHandle) {
        LastResult = -1;
        return;
    }
    int result = 0;
    switch (binding.Kind) {
    case TAudioMixerBinding::TKind::Volume:
        result =
            MixerHandle->WriteVolume(binding.Element, binding.Side, std::vector<long>(Values.begin(), Values.end()));
        break;
    case TAudioMixerBinding::TKind::Mute:
        // 0 means not muted and so switches the element on; an empty value list counts as not
        // muted too.
        result = MixerHandle->WriteSwitch(binding.Element, binding.Side, Values.empty() || Values[0] == 0);
        break;
    case TAudioMixerBinding::TKind::ItemSwitches:
        // The items of a selector switch each other off, so only the chosen one is written; a
        // mixer's items are each written as they stand.
        for (std::size_t i = 0; i < Values.size() && i < binding.ItemElements.size() && result == 0; ++i)
            if (TypeCode != mctMux || Values[i] != 0)
                result = MixerHandle->WriteSwitch(binding.ItemElements[i], TMixerSide::Capture, Values[i] != 0);
        break;
    case TAudioMixerBinding::TKind::EnumItem: {
        // The first flag that is set names the item. With none set nothing is written and the
        // result stays 0.
        const auto chosen = std::find_if(Values.begin(), Values.end(), [](std::int32_t v) { return v != 0; });
        if (chosen != Values.end())
            result = MixerHandle->WriteEnumItem(binding.Element, unsigned(chosen - Values.begin()));
        break;
    }
    }
    LastResult = result;
}

int TAudioMixerControl::GetValue(int aIndex) const
{
    if (aIndex < 0 || aIndex >= int(Values.size()))
        return 0;
    // Extends the sign of a raw value when the range asked for it. With the mask -128, 255 has bit
    // 7 set and becomes -1, while 100 has no masked bit and stays 100.
    const std::int32_t value = Values[std::size_t(aIndex)];
    return SignedPow2 && (value & SignMask) != 0 ? (value | SignMask) : value;
}

std::string TAudioMixerControl::GetListText(int aIndex) const
{
    return aIndex >= 0 && aIndex < int(ListTexts.size()) ? ListTexts[std::size_t(aIndex)] : std::string();
}

void TAudioMixerControl::SetValue(int aIndex, int aValue)
{
    // An unchanged value causes no device access.
    if (aIndex < 0 || aIndex >= int(Values.size()) || Values[std::size_t(aIndex)] == aValue)
        return;
    // Keeps a selector at one choice. Setting item 2 of 0, 1, 0 gives 0, 0, 1; clearing the chosen
    // item 1 turns the 0 back into 1, so the choice stays and is written again.
    if (TypeCode == mctMux || TypeCode == mctSingleSelect) {
        if (Values[std::size_t(aIndex)] != 0 && aValue == 0)
            aValue = 1;
        std::fill(Values.begin(), Values.end(), 0);
    }
    Values[std::size_t(aIndex)] = aValue;
    WriteValues();
}

void TAudioMixerControl::SetStereoValue(int aLeft, int aRight)
{
    if (Values.empty())
        return;
    // Both values are stored before the single write, so the device doesn't get the new left with
    // the old right. A control with one value takes aLeft and ignores aRight.
    bool changed = Values[0] != aLeft;
    Values[0] = aLeft;
    if (Values.size() >= 2) {
        changed = changed || Values[1] != aRight;
        Values[1] = aRight;
    }
    if (changed)
        WriteValues();
}

void TAudioMixerControl::Notify(const TMixerMessage& aMessage)
{
    // Read first, so that listeners find the new values in the control.
    ReadValues();
    // Objects destroyed since they registered have become null pointers and are removed before
    // posting.
    std::erase_if(NotifyWindows, [](const QPointer<QObject>& w) { return w.isNull(); });
    // Each object gets its own event, since Qt's queue takes ownership of a posted one. These
    // arrive later through the event loop, whereas OnChange runs at once.
    for (const QPointer<QObject>& window : NotifyWindows)
        QCoreApplication::postEvent(window.data(), new TMixerMessageEvent(aMessage));
    if (OnChange)
        OnChange(*this);
}

void TAudioMixerControl::AddNotifyWindow(QObject* aWindow)
{
    // A null or an already registered object is ignored, so one message brings an object one
    // event.
    if (aWindow && std::find(NotifyWindows.begin(), NotifyWindows.end(), aWindow) == NotifyWindows.end())
        NotifyWindows.emplace_back(aWindow);
}

void TAudioMixerControl::RemoveNotifyWindow(QObject* aWindow)
{
    std::erase_if(NotifyWindows, [&](const QPointer<QObject>& w) { return w.isNull() || w == aWindow; });
}

// --- TAudioMixerLine ---

TAudioMixerLine::TAudioMixerLine(TAudioMixerDestination* aDestination, TMixerDevice* aMixerHandle,
                                 const TAudioMixerLineInfo& aInfo, bool aIsDestinationControl)
    : destination(aDestination)
{
    if (aMixerHandle)
        Init(aMixerHandle, aInfo, aIsDestinationControl);
}

void TAudioMixerLine::Init(TMixerDevice* aMixerHandle, const TAudioMixerLineInfo& aInfo, bool aIsDestinationControl)
{
    // Frees the controls of an earlier Init; pointers to them from GetControl or FindControl
    // become invalid.
    Clear();
    MixerHandle = aMixerHandle;
    LineID = aInfo.LineID;
    ShortName = aInfo.ShortName.substr(0, 15);
    LongName = aInfo.LongName.substr(0, 63);
    Stereo = aInfo.Channels > 1;
    // The order here is the index order of GetControl. Each control reads its values from the
    // device as it is constructed.
    for (const TAudioMixerControlInfo& control : aInfo.Controls)
        Controls.push_back(
            std::make_unique<TAudioMixerControl>(this, aMixerHandle, control, aInfo.Channels, aIsDestinationControl));
}

void TAudioMixerLine::Clear()
{
    Controls.clear();
    MixerHandle = nullptr;
    LineID = 0;
    ShortName.clear();
    LongName.clear();
}

TAudioMixerControl* TAudioMixerLine::GetControl(int aIndex) const
{
    return aIndex >= 0 && aIndex < int(Controls.size()) ? Controls[std::size_t(aIndex)].get() : nullptr;
}

TAudioMixerControl* TAudioMixerLine::FindControl(TAudioMixerControlType aType, int aN, int aDestinationFilter) const
{
    // Counts only the controls that passed both tests, so aN 1 returns the second match, and too
    // few matches give null.
    int seen = 0;
    for (const auto& control : Controls) {
        if (control->TypeCode != aType)
            continue;
        if (aDestinationFilter >= 0 && int(control->IsDestinationControl) != aDestinationFilter)
            continue;
        if (aN < 0 || seen == aN)
            return control.get();
        ++seen;
    }
    return nullptr;
}

void TAudioMixerLine::NotifyControls(const TMixerMessage& aMessage)
{
    // Passes the message to each control whatever ID it carries; choosing the line is up to the
    // caller.
    for (const auto& control : Controls)
        control->Notify(aMessage);
}

// --- TAudioMixerDestination ---

namespace {

std::string LabelOf(const TMixerElement& aElement)
{
    // The index tells elements of the same name apart: "Mic" with index 1 becomes "Mic,1", with
    // index 0 it stays "Mic".
    return aElement.Index ? aElement.Name + "," + std::to_string(aElement.Index) : aElement.Name;
}

bool NameHas(const std::string& aName, const char* aWord) { return aName.find(aWord) != std::string::npos; }

TAudioMixerControlInfo VolumeInfo(const TMixerElement& aElement, int aNumber, TMixerSide aSide)
{
    const bool playback = aSide == TMixerSide::Playback;
    TAudioMixerControlInfo info;
    // The tone type comes from a case-sensitive search in the name, with "Bass" tried before
    // "Treble". It matters later, as Classify lets tone controls fall back to one channel.
    info.ControlType = NameHas(aElement.Name, "Bass")     ? MixerControlCode::Bass
                       : NameHas(aElement.Name, "Treble") ? MixerControlCode::Treble
                                                          : MixerControlCode::Volume;
    info.Minimum = std::int32_t(playback ? aElement.PlaybackMin : aElement.CaptureMin);
    info.Maximum = std::int32_t(playback ? aElement.PlaybackMax : aElement.CaptureMax);
    info.ShortName = "Volume";
    info.LongName = LabelOf(aElement) + " Volume";
    info.Binding = {TAudioMixerBinding::TKind::Volume, aNumber, aSide, {}};
    return info;
}

TAudioMixerControlInfo MuteInfo(const TMixerElement& aElement, int aNumber, TMixerSide aSide)
{
    TAudioMixerControlInfo info;
    info.ControlType = MixerControlCode::Mute;
    info.Maximum = 1;
    info.ShortName = "Mute";
    info.LongName = LabelOf(aElement) + " Mute";
    info.Binding = {TAudioMixerBinding::TKind::Mute, aNumber, aSide, {}};
    return info;
}

// The recording source: capture switches that exclude each other (one group) make a selector,
// switches that do not a mixer of sources; an enumerated source control a selector of its items.
std::optional<TAudioMixerControlInfo> SelectInfo(const std::vector<TMixerElement>& aElements,
                                                 const std::vector<int>& aSources)
{
    // Tries exclusive capture switches, then independent ones, then an enumerated control, and
    // returns nothing if none is found.
    TAudioMixerControlInfo info;
    info.Maximum = 1;
    info.ShortName = "Source";
    info.LongName = "Capture Source";
    info.Binding.Kind = TAudioMixerBinding::TKind::ItemSwitches;
    info.Binding.Side = TMixerSide::Capture;
    // The first exclusive source sets the group, -1 meaning none yet. With sources in groups 0, 0
    // and 1 the selector takes the first two; the third isn't listed and so keeps its own mute
    // control.
    int group = -1;
    for (const int source : aSources) {
        const TMixerElement& e = aElements[std::size_t(source)];
        if (!e.CaptureSwitch || !e.CaptureExclusive || (group >= 0 && e.CaptureGroup != group))
            continue;
        group = e.CaptureGroup;
        info.Binding.ItemElements.push_back(source);
        info.ItemNames.push_back(LabelOf(e));
    }
    info.ControlType = MixerControlCode::Mux;
    if (info.ItemNames.empty()) {
        for (const int source : aSources)
            if (const TMixerElement& e = aElements[std::size_t(source)]; e.CaptureSwitch && !e.CaptureExclusive) {
                info.Binding.ItemElements.push_back(source);
                info.ItemNames.push_back(LabelOf(e));
            }
        info.ControlType = MixerControlCode::Mixer;
    }
    if (info.ItemNames.empty()) {
        // Searches all elements, as an enumerated control need not have a volume or switch that
        // would make it a source. ItemElements stays empty here, so the sources keep their mute
        // controls.
        const auto enumerated =
            std::find_if(aElements.begin(), aElements.end(), [](const TMixerElement& e) { return e.EnumCapture; });
        if (enumerated == aElements.end() || enumerated->EnumItems.empty())
            return std::nullopt;
        info.ControlType = MixerControlCode::Mux;
        info.ItemNames = enumerated->EnumItems;
        info.Binding.Kind = TAudioMixerBinding::TKind::EnumItem;
        // The position in the element list is the number by which the device is addressed.
        info.Binding.Element = int(enumerated - aElements.begin());
    }
    // Gives the control one value per item when it is classified.
    info.MultipleItems = int(info.ItemNames.size());
    return info;
}

}   // namespace

TAudioMixerDestination::TAudioMixerDestination(int aIndex, TMixerDevice* aMixerHandle)
{
    if (aMixerHandle)
        Init(aMixerHandle, aIndex);
}

void TAudioMixerDestination::Init(TMixerDevice* aMixerHandle, int aIndex)
{
    Clear();
    MixerHandle = aMixerHandle;
    const bool playback = aIndex == 0;
    const TMixerSide side = playback ? TMixerSide::Playback : TMixerSide::Capture;
    // A negative number means the device has no such destination; Init then leaves the destination
    // without lines or names.
    const int first = playback ? aMixerHandle->DestinationPlayIndex() : aMixerHandle->DestinationRecordIndex();
    if (aIndex < 0 || aIndex >= AudioMixerDestinationCount || first < 0)
        return;
    ShortName = playback ? "Playback" : "Recording";
    LongName = ShortName;
    TargetType = playback ? 1 : 2;

    const std::vector<TMixerElement>& elements = aMixerHandle->Elements();
    auto hasVolume = [&](const TMixerElement& e) { return playback ? e.PlaybackVolume : e.CaptureVolume; };
    auto hasSwitch = [&](const TMixerElement& e) { return playback ? e.PlaybackSwitch : e.CaptureSwitch; };
    // The sources are the other elements with a volume or a switch on this side; the destination's
    // own element is kept out so that it doesn't appear twice.
    std::vector<int> sources;
    for (int i = 0; i < int(elements.size()); ++i)
        if (i != first && (hasVolume(elements[std::size_t(i)]) || hasSwitch(elements[std::size_t(i)])))
            sources.push_back(i);

    std::vector<int> lineElements{first};
    lineElements.insert(lineElements.end(), sources.begin(), sources.end());
    const std::optional<TAudioMixerControlInfo> select = playback ? std::nullopt : SelectInfo(elements, sources);
    for (std::size_t n = 0; n < lineElements.size(); ++n) {
        const int number = lineElements[n];
        const TMixerElement& e = elements[std::size_t(number)];
        TAudioMixerLineInfo info;
        info.LineID = std::uint32_t(aIndex) << 16 | std::uint32_t(n);
        info.LongName = LabelOf(e);
        info.ShortName = info.LongName;
        // At least one channel, because the channel count sizes the controls' value arrays.
        info.Channels = std::max(1, playback ? e.PlaybackChannels : e.CaptureChannels);
        info.Element = number;
        if (hasVolume(e))
            info.Controls.push_back(VolumeInfo(e, number, side));
        // On the recording side the sources' switches belong to the source selector.
        const bool selected =
            select && std::count(select->Binding.ItemElements.begin(), select->Binding.ItemElements.end(), number) > 0;
        if (hasSwitch(e) && !selected)
            info.Controls.push_back(MuteInfo(e, number, side));
        // The selector concerns the whole recording side and so hangs on the destination line.
        if (n == 0 && select)
            info.Controls.push_back(*select);
        for (std::size_t c = 0; c < info.Controls.size(); ++c)
            info.Controls[c].ControlID = info.LineID << 8 | std::uint32_t(c);
        Lines.push_back(std::make_unique<TAudioMixerLine>(this, aMixerHandle, info, n == 0));
    }
}

void TAudioMixerDestination::Clear()
{
    // Frees the lines with their controls, so pointers into the tree must be dropped beforehand.
    // TargetType keeps its value.
    Lines.clear();
    MixerHandle = nullptr;
    ShortName.clear();
    LongName.clear();
}

TAudioMixerLine* TAudioMixerDestination::GetLine(int aIndex) const
{
    return aIndex >= 0 && aIndex < int(Lines.size()) ? Lines[std::size_t(aIndex)].get() : nullptr;
}
