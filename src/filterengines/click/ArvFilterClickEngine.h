#pragma once
// The plain half of the click filter: two scans, one with click and one with pop detectors, walk
// a range; every detected span is repaired in a buffer around it and written back. Optionally
// each repair is confirmed by the user while a before/after picture is shown, or the filter
// leaves only the removed disturbances in the document. Counts repaired clicks and pops.
#include "filterengines/base/ArvFilterFormRun.h"
#include "filterengines/click/ClickFilterScan.h"
#include "filterengines/click/ClickRepair.h"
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
TClickFilterSettings ReadClickFilterSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteClickFilterSettings(TCustomIniFile& aIni, const std::string& aSection, const TClickFilterSettings& aSettings);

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
    void SetCapacity(int32_t aCapacity);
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
    virtual void StatisticsChanged(bool aQuerying) = 0;
    // The repair of a span in Channel is ready; the answer decides whether it is written.
    virtual TAnswer AskRepair(int aChannel, int64_t aBufStart) = 0;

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

    void SetSampleRate(int32_t aRate);
    int32_t SampleRate() const { return sampleRate; }
    const TClickFilterSettings& Settings() const { return settings; }
    // The levels go to both detectors of each scan.
    void SetSettings(const TClickFilterSettings& aValue);
    void SetTexts(TTexts aValue) { texts = std::move(aValue); }
    const TTexts& Texts() const { return texts; }
    // Queries need an observer; a run that must not ask (unattended) clears AskBeforeRepair.
    void SetObserver(TClickFilterObserver* aValue) { observer = aValue; }
    bool AskBeforeRepair = false;

    TTaskResult Run(TFilterRun& aRun);

    const TClickFilterStatistics& Statistics() const { return stats; }
    TClickFilterStatistics& Statistics() { return stats; }
    bool Modified() const { return modified; }
    const TClickFilterShowSignalData& SignalData() const { return signalData; }
    const std::string& StatusText() const { return statusText; }
    const TClickFilterScan& ClickScan() const { return clickScan; }
    const TClickFilterScan& PopScan() const { return popScan; }

private:
    bool ClickDetected(int aChannel, int64_t aStartFrame, int64_t aEndFrame, int64_t aPeakFrame);
    bool PopDetected(int aChannel, int64_t aStartFrame, int64_t aEndFrame, int64_t aPeakFrame);
    bool RepairSpan(int aChannel, int64_t aStartFrame, bool aPop, int64_t aEndFrame, int64_t aPeakFrame);
    bool Query(int aChannel, int64_t aBufStart);
    void Advance(TClickFilterScan& aScan, TFilterRunReader& aReader);
    void PushExtract(TStereoSample aFrame);
    void FlushExtract(int64_t aLimit);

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
