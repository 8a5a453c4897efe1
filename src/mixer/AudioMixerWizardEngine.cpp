/*
 * Finds which recording lines of a mixer destination carry a signal, then turns one line's level
 * until its held peaks sit near a target. BuildLineList has to run first: it saves the control
 * values, decides how a source is picked (select control or mute switches) and fills the list that
 * ScanStep and AdjustStep index into. Both steppers do a small piece of work per call, keep their
 * place in a state number and hear the signal through the one shared input, so they are meant to
 * run one after the other. Negative states end a run, and the call that finds one closes the input
 * and reports the end. Clock must be set before stepping.
 */
#include "mixer/AudioMixerWizardEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Both times count from the same scanStart, so a line is ignored for its first 250 ms and then
// measured until 750 ms, which leaves about 500 ms of measuring.
constexpr int64_t DiscardMs = 250;
constexpr int64_t MeasureMs = 750;
// Pause after each level change in the adjustment, so that the next decision rests on peaks heard
// at the new level.
constexpr int64_t SettleMs = 500;
// How long the scan waits for an input's first frames: a sound server delivers them up to a
// second and a half after the start, and a line measured before them would count as silent.
constexpr int64_t FirstFramesMs = 3000;
// Fall of a held peak per tick: at 10 ms ticks 10 dB a second, or about 5 dB within SettleMs. The
// adjustment also uses it as the margin below the target in which it leaves the level alone.
constexpr float HoldFallDb = 0.1f;

bool VolumeLike(const TAudioMixerControl& aControl)
{
    return aControl.TypeCode == mctFader || aControl.TypeCode == mctVolume || aControl.TypeCode == mctSlider;
}

// The lambda takes unsigned char because std::tolower is undefined for the negative values a plain
// char can hold.
std::string Lower(std::string aText)
{
    std::transform(aText.begin(), aText.end(), aText.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return aText;
}

// Returns the first match in control order, or null for a line without a level. The line keeps
// ownership.
TAudioMixerControl* FirstVolumeLike(const TAudioMixerLine& aLine)
{
    for (const auto& control : aLine.Controls)
        if (VolumeLike(*control))
            return control.get();
    return nullptr;
}

}   // namespace

TAudioMixerWizardEngine::TAudioMixerWizardEngine(TAudioMixer& aMixer) : mixer(aMixer) {}

TAudioMixerWizardEngine::~TAudioMixerWizardEngine()
{
    input.reset();
    if (!applied)
        RestoreSnapshot();
}

void TAudioMixerWizardEngine::RestoreSnapshot()
{
    for (auto& [control, values] : snapshot) {
        // Two values go out in one stereo write; any other count is written value by value.
        if (values.size() == 2)
            control->SetStereoValue(values[0], values[1]);
        else
            for (size_t i = 0; i < values.size(); ++i)
                control->SetValue(int(i), values[i]);
    }
    // Emptied so that a second restore does nothing and no pointer into the old destination is
    // kept.
    snapshot.clear();
}

// Stores raw control pointers, so the destination must outlive the snapshot. Controls without
// values are left out, since there is nothing to write back.
void TAudioMixerWizardEngine::TakeSnapshot()
{
    for (const auto& line : destination->Lines)
        for (const auto& control : line->Controls)
            if (control->GetValueCount() > 0)
                snapshot.emplace_back(control.get(), control->Values);
}

void TAudioMixerWizardEngine::SetBoth(TAudioMixerControl* aControl, int aValue)
{
    if (aControl)
        aControl->SetStereoValue(aValue, aValue);
}

void TAudioMixerWizardEngine::BuildLineList(int aDestination)
{
    // Restoring comes first: otherwise the new snapshot would save the minimum levels set for the
    // previous list as if they were the user's.
    RestoreSnapshot();
    muteMode = false;
    masterLine = nullptr;
    masterVolume = masterMute = nullptr;
    selectControl = nullptr;
    lines.clear();
    active.clear();
    loudest = -1;
    destination = aDestination >= 0 ? mixer.GetDestination(aDestination) : nullptr;
    if (!destination)
        return;
    TakeSnapshot();
    // The recording source is chosen through a MUX, else a mixer control, of the first line that has one.
    for (const auto& line : destination->Lines) {
        selectControl = line->FindControl(mctMux, -1, -1);
        if (!selectControl)
            selectControl = line->FindControl(mctMixer, -1, -1);
        if (selectControl)
            break;
    }
    if (!selectControl) {
        // Without one, a single volume over lines that each have a mute switch is a mixer that
        // records the lines left unmuted.
        int volumes = 0, mutes = 0;
        for (const auto& line : destination->Lines)
            for (const auto& control : line->Controls) {
                // With several volumes these pointers end at the last one found. They only mean
                // something when the count is exactly 1, and are cleared below otherwise.
                if (VolumeLike(*control)) {
                    ++volumes;
                    masterVolume = control.get();
                    masterLine = line.get();
                }
                mutes += control->TypeCode == mctMute;
            }
        // One volume and three mutes give mute mode; two volumes, or a single mute, do not.
        muteMode = volumes == 1 && mutes > 1;
        if (muteMode) {
            masterMute = masterLine->FindControl(mctMute, -1, -1);
        } else {
            masterLine = nullptr;
            masterVolume = nullptr;
        }
    }
    for (int l = 0, n = 0; l < destination->GetLineCount(); ++l) {
        const TAudioMixerLine& line = *destination->GetLine(l);
        TAudioMixerControl* control = FirstVolumeLike(line);
        if (!control && muteMode)
            control = line.FindControl(mctMute, -1, -1);
        if (!control)
            continue;
        const int bit = n++ % 32;
        if (!(unsigned(mixer.RecordFlags) >> bit & 1u))
            continue;
        // The entry stores positions, not pointers; ControlOf turns them back into the control.
        const auto index = int(std::find_if(line.Controls.begin(), line.Controls.end(),
                                            [control](const auto& c) { return c.get() == control; }) -
                               line.Controls.begin());
        lines.push_back({line.LongName + " - " + control->LongName, l, index});
    }
    // With the listed levels down, a line that the scan raises is heard without the others.
    for (const TMixerWizardEntry& entry : lines) {
        TAudioMixerControl* control = ControlOf(entry);
        SetBoth(control, control->Minimum);
    }
}

TAudioMixerControl* TAudioMixerWizardEngine::ControlOf(const TMixerWizardEntry& aEntry) const
{
    return destination->GetLine(aEntry.Line)->GetControl(aEntry.Control);
}

int TAudioMixerWizardEngine::FindSelectItem(const TAudioMixerLine& aLine) const
{
    if (!selectControl)
        return -1;
    const std::string shortName = Lower(aLine.ShortName), longName = Lower(aLine.LongName);
    // An item matches when its text begins the line's short or long name, ignoring case: "Mic"
    // fits "Microphone". The first match wins. Empty items are passed over because an empty prefix
    // would match every line.
    for (int i = 0; i < selectControl->GetValueCount(); ++i) {
        const std::string item = Lower(selectControl->GetListText(i));
        if (!item.empty() &&
            (shortName.compare(0, item.size(), item) == 0 || longName.compare(0, item.size(), item) == 0))
            return i;
    }
    return -1;
}

int TAudioMixerWizardEngine::FindMuteIndex(const TAudioMixerLine& aLine)
{
    for (int i = 0; i < aLine.GetControlCount(); ++i)
        if (aLine.GetControl(i)->TypeCode == mctMute)
            return i;
    return -1;
}

void TAudioMixerWizardEngine::SelectItem(int aIndex)
{
    if (!selectControl)
        return;
    // On a mixer control the items are all set to 0 first, so the wanted one is left as the only
    // source. On a MUX only the wanted item is written.
    if (selectControl->TypeCode == mctMixer)
        for (int i = 0; i < selectControl->GetValueCount(); ++i)
            selectControl->SetValue(i, 0);
    selectControl->SetValue(aIndex, 1);
}

void TAudioMixerWizardEngine::MuteOtherLines(int aValue)
{
    // Only lines without a level control are touched. The master line has one, so its own mute is
    // handled separately through masterMute.
    for (const auto& line : destination->Lines)
        if (!FirstVolumeLike(*line))
            for (const auto& control : line->Controls)
                if (control->TypeCode == mctMute)
                    control->SetValue(0, aValue);
}

// aIndex has two meanings: with aMute it is a control position within aLine, otherwise an item of
// the select control.
void TAudioMixerWizardEngine::ApplySelect(const TAudioMixerLine& aLine, int aIndex, bool aMute)
{
    // A line without a select item is recorded by unmuting it.
    if (aMute)
        aLine.GetControl(aIndex)->SetValue(0, 0);
    else
        SelectItem(aIndex);
}

TAudioMixerControl* TAudioMixerWizardEngine::ScanVolume(const TMixerWizardEntry& aEntry) const
{
    // In mute mode the entries share the master volume, so raising "the line" raises the master.
    return muteMode ? masterVolume : ControlOf(aEntry);
}

void TAudioMixerWizardEngine::Measure(const std::function<void(std::span<const TStereoSample>)>& aFrames)
{
    if (input)
        input->Pump([&](std::span<const TStereoSample> aBlock) {
            // Stays set once a block with frames has come, so the long wait for first frames
            // happens once per opened input, not once per line.
            heard = heard || !aBlock.empty();
            aFrames(aBlock);
        });
}

TAudioMixerWizardEngine::TScanEvent TAudioMixerWizardEngine::ScanStep(bool aAbort)
{
    // An abort does not replace DeviceFailed, so the failure is still reported and the snapshot
    // restored.
    if (aAbort && scanState != DeviceFailed)
        scanState = Idle;
    // A state that sets Idle or DeviceFailed is reported by the following call. Stepping while
    // already idle returns Ended again.
    if (scanState < 0) {
        const bool failed = scanState == DeviceFailed;
        EndScan(aAbort);
        return failed ? TScanEvent::DeviceFailed : TScanEvent::Ended;
    }
    const int64_t now = Clock();
    switch (scanState) {
    case 0:
        if (lines.empty()) {
            scanState = Idle;
            return TScanEvent::NoLines;
        }
        // inputStart keeps its value for the whole scan, while scanStart is set anew for each
        // line.
        scanStart = inputStart = now;
        lineLevel = bestLevel = SilenceDb;
        loudest = -1;
        scanIndex = 0;
        active.clear();
        input = OpenInput ? OpenInput() : nullptr;
        heard = false;
        scanState = input && input->Open() ? 1 : DeviceFailed;
        return TScanEvent::None;
    case 1:
        // Reset here so that the previous line's peak cannot count for this one.
        lineLevel = SilenceDb;
        scanState = 2;
        return TScanEvent::LineChosen;
    case 2: {
        const TAudioMixerLine& line = *destination->GetLine(lines[size_t(scanIndex)].Line);
        selectIndex = FindSelectItem(line);
        selectMute = selectIndex < 0;
        if (selectMute)
            selectIndex = FindMuteIndex(line);
        scanState = 3;
        break;
    }
    case 3:
        // A line that can be neither selected nor unmuted is skipped with its level still down,
        // and does not become active.
        if (selectIndex < 0) {
            scanState = 9;
            break;
        }
        // Muting must come before ApplySelect: the other way round it could mute the very line
        // just opened.
        if (selectMute) {
            MuteOtherLines(1);
            if (masterMute)
                masterMute->SetValue(0, 0);
        }
        ApplySelect(*destination->GetLine(lines[size_t(scanIndex)].Line), selectIndex, selectMute);
        scanState = 4;
        break;
    case 4: {
        TAudioMixerControl* volume = ScanVolume(lines[size_t(scanIndex)]);
        // Measured at full level, so that the lines are compared at the same end of their range.
        SetBoth(volume, volume ? volume->Maximum : 0);
        scanStart = now;
        scanState = 5;
        break;
    }
    case 5:
        // The frames are fetched and dropped, so that sound from before the change does not turn
        // up in the measuring state.
        Measure([](std::span<const TStereoSample>) {});
        // Moving scanStart along makes the 250 ms begin with the first frames. If they arrive 1200
        // ms after the start, measuring begins at about 1450 ms; if none arrive, the scan goes on
        // at about 3250 ms.
        if (!heard && now - inputStart < FirstFramesMs)
            scanStart = now;
        if (now - scanStart >= DiscardMs)
            scanState = 6;
        break;
    case 6: {
        float peak = 0;
        Measure([&peak](std::span<const TStereoSample> aFrames) {
            for (const TStereoSample& f : aFrames)
                peak = std::max({peak, std::abs(f.Left), std::abs(f.Right)});
        });
        // Rounded to whole dB: a peak of 0.056 gives -25.04, hence -25, and just reaches the
        // default detection level, while 0.05 gives -26 and does not. A zero peak has no logarithm
        // and counts as SilenceDb.
        const double level = peak > 0 ? std::nearbyint(20 * std::log10(double(peak))) : SilenceDb;
        lineLevel = std::max(lineLevel, level);
        if (now - scanStart > MeasureMs)
            scanState = 7;
        break;
    }
    case 7: {
        TAudioMixerControl* volume = ScanVolume(lines[size_t(scanIndex)]);
        SetBoth(volume, volume ? volume->Minimum : 0);
        scanState = 8;
        break;
    }
    case 8:
        // active holds indexes into lines, loudest a position within active. Levels of -40, -20
        // and -12 at the default threshold give active {1, 2} and loudest 1. Of equal levels the
        // first stays the loudest.
        if (lineLevel >= DetectionLevel) {
            active.push_back(scanIndex);
            if (lineLevel > bestLevel) {
                bestLevel = lineLevel;
                loudest = int(active.size()) - 1;
            }
        }
        scanState = 9;
        break;
    case 9:
        if (scanIndex < int(lines.size()) - 1) {
            ++scanIndex;
            scanState = 1;
        } else {
            scanState = 10;
        }
        break;
    case 10:
        // Closes the line that the last measurement left unmuted.
        MuteOtherLines(1);
        scanState = Idle;
        break;
    default:
        scanState = Idle;
    }
    return TScanEvent::None;
}

void TAudioMixerWizardEngine::EndScan(bool aAborted)
{
    // Read before the state is overwritten. After an abort together with a failure the listed
    // controls first go to 0 and the snapshot is written last, so the saved values win.
    const bool failed = scanState == DeviceFailed;
    scanState = Idle;
    input.reset();
    if (aAborted)
        for (const TMixerWizardEntry& entry : lines)
            SetBoth(ControlOf(entry), 0);
    if (failed)
        RestoreSnapshot();
}

TAudioMixerWizardEngine::TAdjustEvent TAudioMixerWizardEngine::AdjustStep(const TAdjustSettings& aSettings, bool aAbort)
{
    // Going back to state 2 takes up new start values while the input stays open.
    if (reinitialise && adjustState > 2)
        adjustState = 2;
    if (aAbort && adjustState != DeviceFailed)
        adjustState = Idle;
    if (adjustState < 0) {
        const bool failed = adjustState == DeviceFailed;
        EndAdjust();
        return failed ? TAdjustEvent::DeviceFailed : TAdjustEvent::Ended;
    }
    const int64_t now = Clock();
    const int lo = adjustControl ? adjustControl->Minimum : 0, hi = adjustControl ? adjustControl->Maximum : 0;
    if (adjustState > 2) {
        for (float& h : held)
            h = std::max(float(SilenceDb), h - HoldFallDb);
        // The floor is one 16-bit step, about -90.3 dB, which keeps the logarithm finite in
        // silence.
        std::array<float, 2> peak{1.0f / 32767, 1.0f / 32767};
        Measure([&](std::span<const TStereoSample> aFrames) {
            if (OnFrames)
                OnFrames(aFrames);
            for (const TStereoSample& f : aFrames) {
                peak[0] = std::max(peak[0], std::abs(f.Left));
                peak[1] = std::max(peak[1], std::abs(f.Right));
            }
        });
        // Without Each both channels follow the louder one, so the balance stays even.
        if (!aSettings.Each)
            peak[0] = peak[1] = std::max(peak[0], peak[1]);
        for (size_t c = 0; c < 2; ++c)
            held[c] = std::max(held[c], float(20 * std::log10(double(peak[c]))));
        if (now < adjustTick)   // the counter wrapped
            adjustTick = now;
    }
    const auto write = [&] {
        if (!aSettings.Each)
            current[0] = current[1] = std::max(current[0], current[1]);
        adjustControl->SetStereoValue(current[0], current[1]);
        adjustTick = now;
    };
    switch (adjustState) {
    case 0: {
        reinitialise = true;
        const TMixerWizardEntry& entry = lines[size_t(adjustEntry)];
        adjustLine = destination->GetLine(entry.Line);
        adjustControl = ControlOf(entry);
        // The chosen entry's mute is opened first, because adjustControl is then redirected to the
        // master volume. With adjustSelect at -1, state 2 makes no further selection.
        if (muteMode) {
            MuteOtherLines(1);
            if (adjustControl->TypeCode == mctMute)
                adjustControl->SetValue(0, 0);
            adjustLine = masterLine;
            adjustControl = masterVolume;
            if (masterMute)
                masterMute->SetValue(0, 0);
            adjustSelect = -1;
            adjustState = adjustControl ? 1 : Idle;
        } else {
            adjustSelect = FindSelectItem(*adjustLine);
            adjustSelectMute = adjustSelect < 0;
            if (adjustSelectMute)
                adjustSelect = FindMuteIndex(*adjustLine);
            // PageShown is returned even when the line cannot be selected; the next call then
            // returns Ended.
            adjustState = adjustSelect < 0 ? Idle : 1;
        }
        return TAdjustEvent::PageShown;
    }
    case 1:
        input = OpenInput ? OpenInput() : nullptr;
        adjustState = input && input->Open() ? 2 : DeviceFailed;
        break;
    case 2:
        if (reinitialise) {
            reinitialise = false;
            // Peaks heard at the old level must not steer the new run.
            held.fill(float(SilenceDb));
            // A stored start outside the control's range is taken to its nearest end.
            current[0] = aSettings.StartL >= 0 ? std::clamp(aSettings.StartL, lo, std::max(lo, hi)) : hi;
            current[1] = aSettings.StartR >= 0 ? std::clamp(aSettings.StartR, lo, std::max(lo, hi)) : hi;
            // A twentieth of the range: 0 to 65535 gives 3276.
            step = (hi - lo) / 20;
            if (adjustSelect >= 0)
                ApplySelect(*adjustLine, adjustSelect, adjustSelectMute);
            adjustControl->SetStereoValue(current[0], current[1]);
        }
        adjustTick = now;
        adjustState = 3;
        break;
    // Lowers a channel by a full step whenever its held peak is above the target, for example from
    // 65535 to 62259. Once neither is above, raising takes over, but only if both channels are
    // below their maximum; at full level this state keeps watching.
    case 3: {
        if (!aSettings.Auto || now - adjustTick <= SettleMs)
            break;
        bool above = false;
        for (size_t c = 0; c < 2; ++c)
            if (held[c] > float(aSettings.Target)) {
                above = true;
                current[c] = std::max(lo, current[c] - step);
            }
        if (above)
            write();
        else if (current[0] < hi && current[1] < hi)
            adjustState = 4;
        break;
    }
    case 4: {
        if (!aSettings.Auto || now - adjustTick <= SettleMs)
            break;
        bool raised = false;
        for (size_t c = 0; c < 2; ++c)
            if (held[c] < float(aSettings.Target) - HoldFallDb) {
                raised = true;
                // Raises in much finer steps than it lowers: a step of 3276 gives 328. The added 1
                // keeps the value moving when the step is below 10.
                current[c] = std::min(hi, current[c] + step / 10 + 1);
            }
        if (current[0] >= hi || current[1] >= hi) {
            step = (hi - lo) / 20;
            adjustState = 3;
        } else if (raised) {
            write();
        } else {
            adjustState = 5;
        }
        break;
    }
    case 5:
        // Each round halves the step, down to a thousandth of the range but at least 1: 3276,
        // 1638, 819, 409, 204, 102, then 65 for a range of 65535.
        step = std::max(step / 2, std::max(1, (hi - lo) / 1000));
        adjustState = 3;
        break;
    default:
        adjustState = Idle;
    }
    return TAdjustEvent::None;
}

// Leaves the level as it was found; only the snapshot takes it back.
void TAudioMixerWizardEngine::EndAdjust()
{
    adjustState = Idle;
    input.reset();
}
