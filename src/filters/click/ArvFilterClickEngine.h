#pragma once
// The plain half of the click filter: two scans, one with click and one with pop detectors, walk
// a range; every detected span is repaired in a buffer around it and written back. Optionally
// each repair is confirmed by the user while a before/after picture is shown, or the filter
// leaves only the removed disturbances in the document. Counts repaired clicks and pops.
#include "filters/base/ArvFilterFormRun.h"
#include "filters/click/ClickFilterScan.h"
#include "filters/click/ClickRepair.h"
#include "dsp/Fifo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;

// Section "ClickFilter" of the settings file.
struct TClickFilterSettings {
    double ClickLevel = 10;   // level of both click detectors
    double PopLevel = 30;     // level of both pop detectors
    bool ClickDetect = true;
    bool PopDetect = true;
    bool MultiPass = true;
    bool Query = false;           // ask before each repair
    bool ExtractClicks = false;   // leave only the removed clicks
    bool operator==(const TClickFilterSettings&) const = default;
};
TClickFilterSettings ReadClickFilterSettings(const TCustomIniReader& Ini, const std::string& Section);
void WriteClickFilterSettings(TCustomIniFile& Ini, const std::string& Section, const TClickFilterSettings& Settings);

// The built-in presets: their names are the texts of these keys, their values stored as text.
struct TClickFilterPreset {
    const char* Key;
    const char* ClickDetect;
    const char* ClickLevel;
    const char* PopDetect;
    const char* PopLevel;
};
extern const std::array<TClickFilterPreset, 4> ClickFilterPresets;

// The samples around the latest repair, before and after, for the picture.
struct TClickFilterShowSignalData {
    std::vector<float> Before, After;
    int32_t StartMark = 0, PeakMark = 0, EndMark = 0;
    int32_t Length = 0;
    bool Valid = false;
    // Both arrays only grow, except to 0; the data is cleared.
    void SetCapacity(int32_t Capacity);
    void Clear();
};

struct TClickFilterStatistics {
    int32_t ClickCount = 0;     // clicks repaired in this run
    int32_t PopCount = 0;       // pops repaired in this run
    int64_t LastPosition = 0;   // peak frame of the latest detection
    int LastChannel = 0;
    bool Dirty = false;   // changed since the window last showed them
};

// What a run asks of its window. A batch job or test may leave it out.
class TClickFilterObserver {
public:
    enum class TAnswer { Yes, No, All, Cancel };
    // The picture is shown or queries are ticked: the engine keeps the picture data.
    virtual bool PictureWanted() const = 0;
    virtual void PictureChanged() = 0;
    // The counters may have changed; the window shows them at its own pace.
    virtual void StatisticsChanged(bool Querying) = 0;
    // The repair of a span in Channel is ready; the answer decides whether it is written.
    virtual TAnswer AskRepair(int Channel, int64_t BufStart) = 0;

protected:
    ~TClickFilterObserver() = default;
};

class TClickFilterEngine {
public:
    struct TTexts {
        std::string Removing = "Removing clicks";
        std::string Extracting = "Extracting clicks";
        std::string Channel = "Channel";
    };

    TClickFilterEngine();

    void SetSampleRate(int32_t Rate);
    int32_t SampleRate() const { return sampleRate; }
    const TClickFilterSettings& Settings() const { return settings; }
    // The levels go to both detectors of each scan.
    void SetSettings(const TClickFilterSettings& Value);
    void SetTexts(TTexts Value) { texts = std::move(Value); }
    // Queries need an observer; a run that must not ask (unattended) clears AskBeforeRepair.
    void SetObserver(TClickFilterObserver* Value) { observer = Value; }
    bool AskBeforeRepair = false;

    TTaskResult Run(TFilterRun& Run);

    const TClickFilterStatistics& Statistics() const { return stats; }
    TClickFilterStatistics& Statistics() { return stats; }
    bool Modified() const { return modified; }
    const TClickFilterShowSignalData& SignalData() const { return signalData; }
    const std::string& StatusText() const { return statusText; }
    const TClickFilterScan& ClickScan() const { return clickScan; }
    const TClickFilterScan& PopScan() const { return popScan; }

private:
    bool ClickDetected(int Channel, int64_t StartFrame, int64_t EndFrame, int64_t PeakFrame);
    bool PopDetected(int Channel, int64_t StartFrame, int64_t EndFrame, int64_t PeakFrame);
    bool RepairSpan(int Channel, int64_t StartFrame, bool Pop, int64_t EndFrame, int64_t PeakFrame);
    bool Query(int Channel, int64_t BufStart);
    void Advance(TClickFilterScan& Scan);
    void PushExtract(TStereoSample Frame);
    void FlushExtract(int64_t Limit);

    TClickFilterSettings settings;
    TTexts texts;
    TClickFilterObserver* observer = nullptr;
    int32_t sampleRate = 44100;
    int32_t popMinLength = 0;
    TClickFilterScan clickScan;
    TClickFilterScan popScan;
    std::unique_ptr<TClickRepair> repair;
    TClickFilterShowSignalData signalData;
    TClickFilterStatistics stats;
    bool modified = false;
    bool allPressed = false;
    std::string statusText;
    TFilterRun* run = nullptr;   // the run in progress
    bool extracting = false;
    int64_t extractCount = 0;
    int32_t extractDelay = 0;
    std::array<TSingleFifo, 2> extractFifo;
};
