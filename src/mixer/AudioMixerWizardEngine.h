#pragma once
// The recording-level wizard without a window: on the recording destination of a mixer it lists
// the candidate lines, finds by measuring which of them carry a signal (the scan), and turns the
// chosen line's level until the held peaks of the input sit just below a target (the adjustment).
// Both are state machines stepped by the window's 10 ms timers on a clock the caller gives. Every
// change to the mixer is undone when the engine goes, unless the result was applied.
#include "devices/AudioMixer.h"
#include "dsp/StereoSample.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Where the wizard hears the input: opened and started by Open, then each Pump hands what came
// in since to Frames.
class TMixerWizardInput {
public:
    virtual ~TMixerWizardInput() = default;
    // False when the device did not start.
    virtual bool Open() = 0;
    virtual void Pump(const std::function<void(std::span<const TStereoSample>)>& aFrames) = 0;
};

// One candidate line: its entry text and where its level control is.
struct TMixerWizardEntry {
    std::string Text;
    int Line = 0;
    int Control = 0;
    int Object() const { return Line * 65536 + Control; }
};

class TAudioMixerWizardEngine {
public:
    static constexpr int Idle = -1;
    static constexpr int DeviceFailed = -2;
    static constexpr double SilenceDb = -90;

    explicit TAudioMixerWizardEngine(TAudioMixer& aMixer);
    // Restores the snapshot unless the result was applied.
    ~TAudioMixerWizardEngine();
    TAudioMixerWizardEngine(const TAudioMixerWizardEngine&) = delete;
    TAudioMixerWizardEngine& operator=(const TAudioMixerWizardEngine&) = delete;

    std::function<int64_t()> Clock;
    std::function<std::unique_ptr<TMixerWizardInput>()> OpenInput;

    // Restores the previous snapshot, takes one of Destination (none below 0), chooses its select
    // control or mute mode, lists the candidate lines that RecordFlags allows and turns their
    // levels to the minimum.
    void BuildLineList(int aDestination);
    TAudioMixerDestination* Destination() const { return destination; }
    const std::vector<TMixerWizardEntry>& Lines() const { return lines; }
    bool MuteMode() const { return muteMode; }
    TAudioMixerControl* SelectControl() const { return selectControl; }
    void RestoreSnapshot();
    void SetApplied(bool aApplied) { applied = aApplied; }

    int FindSelectItem(const TAudioMixerLine& aLine) const;
    static int FindMuteIndex(const TAudioMixerLine& aLine);
    void SelectItem(int aIndex);
    void MuteOtherLines(int aValue);

    // The scan. What the window shows follows its events.
    enum class TScanEvent { None, NoLines, LineChosen, Ended, DeviceFailed };
    int DetectionLevel = -25;
    void StartScan() { scanState = 0; }
    int ScanState() const { return scanState; }
    int ScanIndex() const { return scanIndex; }
    // One tick; Abort forces the end (every listed control then goes to 0).
    TScanEvent ScanStep(bool aAbort);
    const std::vector<int>& Active() const { return active; }   // indexes into Lines
    int Loudest() const { return loudest; }                     // index into Active

    // The adjustment of Lines()[Entry].
    enum class TAdjustEvent { None, PageShown, Ended, DeviceFailed };
    struct TAdjustSettings {
        bool Auto = true;
        bool Each = false;
        int Target = -2;   // dB
        int StartL = -1, StartR = -1;
    };
    void StartAdjust(int aEntry) { adjustState = 0, adjustEntry = aEntry; }
    int AdjustState() const { return adjustState; }
    // Starts again from the stored start values (Reset, a mode or target change).
    void Reinitialise() { reinitialise = true; }
    TAdjustEvent AdjustStep(const TAdjustSettings& aSettings, bool aAbort);
    // The line and control adjusted (the master's in mute mode); none before the page shows.
    TAudioMixerLine* AdjustLine() const { return adjustLine; }
    TAudioMixerControl* AdjustControl() const { return adjustControl; }
    float HeldPeak(int aChannel) const { return held[size_t(aChannel)]; }
    int Value(int aChannel) const { return current[size_t(aChannel)]; }
    int Step() const { return step; }
    // The newest frames measured, for the meter.
    std::function<void(std::span<const TStereoSample>)> OnFrames;

private:
    void TakeSnapshot();
    void EndScan(bool aAborted);
    TAudioMixerControl* ScanVolume(const TMixerWizardEntry& aEntry) const;
    static void SetBoth(TAudioMixerControl* aControl, int aValue);
    TAudioMixerControl* ControlOf(const TMixerWizardEntry& aEntry) const;
    void ApplySelect(const TAudioMixerLine& aLine, int aIndex, bool aMute);
    void Measure(const std::function<void(std::span<const TStereoSample>)>& aFrames);
    void EndAdjust();

    TAudioMixer& mixer;
    TAudioMixerDestination* destination = nullptr;
    TAudioMixerControl* selectControl = nullptr;
    std::vector<std::pair<TAudioMixerControl*, std::vector<std::int32_t>>> snapshot;
    bool muteMode = false;
    TAudioMixerLine* masterLine = nullptr;
    TAudioMixerControl* masterVolume = nullptr;
    TAudioMixerControl* masterMute = nullptr;
    std::vector<TMixerWizardEntry> lines;
    bool applied = false;

    std::unique_ptr<TMixerWizardInput> input;
    bool heard = false;   // the input has delivered frames since it was opened
    int64_t inputStart = 0;
    int scanState = Idle;
    int scanIndex = 0;
    int selectIndex = -1;
    bool selectMute = false;
    int64_t scanStart = 0;
    double lineLevel = SilenceDb, bestLevel = SilenceDb;
    std::vector<int> active;
    int loudest = -1;

    int adjustState = Idle;
    int adjustEntry = -1;
    bool reinitialise = false;
    TAudioMixerLine* adjustLine = nullptr;
    TAudioMixerControl* adjustControl = nullptr;
    int adjustSelect = -1;
    bool adjustSelectMute = false;
    int step = 1;
    std::array<int, 2> current{};
    std::array<float, 2> held{float(SilenceDb), float(SilenceDb)};
    int64_t adjustTick = 0;
};
